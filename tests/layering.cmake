# Fails when an #include points the wrong way. The code is layered
#   tool -> public headers -> reader -> versions, layouts -> message layer, platform
# (search and the XML file reader sit beside the reader, on the platform), and
# each area may include only the public headers of its own layer and those
# below. A quoted include names a file of the same directory; nothing reaches
# into another directory with a relative path.
#   cmake -DROOT=<source tree> -P layering.cmake

cmake_minimum_required(VERSION 3.20)

# What each area may include from <OxInstallCommonUtils/...>, as a regex.
set(platform "^(Export\\.h|platform/.*)$")
set(allowed_include_platform "${platform}")
set(allowed_src_platform "${platform}")
set(allowed_src_version "^(Export\\.h|platform/.*|FullVersion\\.h|SPVersion\\.h)$")
# The layout texts are declared in the interface header, beside the reader's slots.
set(allowed_src_layouts "^(Export\\.h|platform/.*|IFolderStruct\\.h|FullVersion\\.h|SPVersion\\.h)$")
set(allowed_src_search "^(Export\\.h|platform/.*|FileSearcher\\.h)$")
set(allowed_src_xmlfile "^(Export\\.h|platform/.*|XmlFileTool\\.h)$")
set(allowed_src_reader ".*")
set(allowed_tools ".*")

set(areas include_platform src_platform src_version src_layouts src_search src_xmlfile
          src_reader tools)
set(dir_include_platform include/OxInstallCommonUtils/platform)
set(dir_src_platform src/platform)
set(dir_src_version src/version)
set(dir_src_layouts src/layouts)
set(dir_src_search src/search)
set(dir_src_xmlfile src/xmlfile)
set(dir_src_reader src/reader)
set(dir_tools tools)

set(faults "")
set(checked 0)
foreach(area IN LISTS areas)
  file(GLOB_RECURSE files "${ROOT}/${dir_${area}}/*.h" "${ROOT}/${dir_${area}}/*.cpp"
       "${ROOT}/${dir_${area}}/*.inc")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      # Each MATCHES resets CMAKE_MATCH_1, so the name is kept first.
      if(line MATCHES "<OxInstallCommonUtils/([^>]+)>")
        set(name "${CMAKE_MATCH_1}")
        if(NOT name MATCHES "${allowed_${area}}")
          string(APPEND faults "${rel}: includes <OxInstallCommonUtils/${name}>, "
                               "which belongs to a higher layer\n")
        endif()
      elseif(line MATCHES "\"([^\"]+)\"")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "/")
          string(APPEND faults "${rel}: includes \"${name}\" from another directory\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source found under ${ROOT}: wrong directory?")
endif()
if(faults)
  message(FATAL_ERROR "includes against the layering:\n${faults}")
endif()
message(STATUS "${checked} files include only their own layer and those below")
