# cachepath layouts / show
add_test(NAME cachepath_layouts COMMAND cachepath layouts)
set_tests_properties(cachepath_layouts PROPERTIES
  PASS_REGULAR_EXPRESSION "local +local cache, traditional.*\ndc-new +download centre, new format")
add_test(NAME cachepath_show_tree COMMAND cachepath show LOCAL-SBS)
set_tests_properties(cachepath_show_tree PROPERTIES
  PASS_REGULAR_EXPRESSION "  Directory Key=\"MEDIAROOT\"  -> MEDIA_ROOT\n    File Name=\"FeatureReleasesInfo.xml\"  -> FEATURE_RELEASES_INFO_FILE\n")
add_test(NAME cachepath_show_xml COMMAND cachepath show dc --xml)
set_tests_properties(cachepath_show_xml PROPERTIES
  PASS_REGULAR_EXPRESSION "^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>\n<UpdatePatches_CacheHierarchy>")
# Usage errors exit with 2; a wrapper checks the code and the message together.
add_test(NAME cachepath_show_unknown_layout
  COMMAND sh -c "$<TARGET_FILE:cachepath> show nope 2>&1; echo rc=$?")
set_tests_properties(cachepath_show_unknown_layout PROPERTIES
  PASS_REGULAR_EXPRESSION "unknown layout 'nope'. valid layouts: local, local-sbs, dc, dc-sbs, dc-new\nrc=2")

# An empty layout name or file, as an unset shell variable gives, is a usage
# error naming the option, never the default layout. ("\\c" is the empty
# argument: CMake drops empty list items, run.sh's printf %b turns it into one.)
set(empty_layout_table --root /r --os x)
set(empty_layout_locate --root /r --os x --file VERSION_FILE)
set(empty_layout_verify --root /r --os x --version V11B80SP16_1234)
set(empty_layout_which --root /r /r/OxMedia)
set(empty_layout_inventory --root /r)
foreach(command table locate verify which inventory)
  cachepath_case(${command}_empty_layout err
    "^cachepath: --layout: an empty name names no layout. valid layouts: local, local-sbs, dc, dc-sbs, dc-new\nrc=2\n$"
    ${command} --layout "\\c" ${empty_layout_${command}})
  cachepath_case(${command}_empty_layout_file err
    "^cachepath: --layout-file: an empty path names no file. give a layout document\nrc=2\n$"
    ${command} --layout-file "\\c" ${empty_layout_${command}})
endforeach()
