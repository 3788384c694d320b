# cachepath find / read, on a small tree written at configure time.
set(files_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cachepath-files)
file(REMOVE_RECURSE ${files_cli_dir})
file(WRITE ${files_cli_dir}/tree/a.xml "a")
file(WRITE ${files_cli_dir}/tree/sub/a.xml "a")
file(WRITE ${files_cli_dir}/tree/sub/b.xml "b")
file(WRITE ${files_cli_dir}/version.xml
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdatePatches_SPVersion Major=\"16\" Minor=\"1\" FriendlyName=\"SP16a\"/>\n")
file(WRITE ${files_cli_dir}/broken.xml "<UpdatePatches_SPVersion Major=\"16\"")
file(WRITE ${files_cli_dir}/duplicate.xml
  "<UpdatePatches_CacheHierarchy>\n  <FolderStruct>\n    <Directory Key=\"MEDIAROOT\" Key=\"VERSION\"/>\n"
  "  </FolderStruct>\n</UpdatePatches_CacheHierarchy>\n")

# Runs cachepath with the given arguments and appends "rc=<exit code>" to its
# output, so that one expression checks the text and the code together.
function(files_cli_case name regex)
  add_test(NAME cachepath_files_${name}
    COMMAND sh -c "\"$0\" \"$@\" 2>&1; echo rc=$?" $<TARGET_FILE:cachepath> ${ARGN})
  set_tests_properties(cachepath_files_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}")
endfunction()

files_cli_case(find_depth1 "^${files_cli_dir}/tree/a.xml\nrc=0\n$"
  find ${files_cli_dir}/tree a.xml)
files_cli_case(find_depth2 "^${files_cli_dir}/tree/sub/b.xml\nrc=0\n$"
  find ${files_cli_dir}/tree/ b.xml --depth 2)
files_cli_case(find_none "no entry named 'A.xml' at depth 1 in [^\n]*/tree\nrc=1\n$"
  find ${files_cli_dir}/tree A.xml)
files_cli_case(find_missing_dir "cachepath: [^\n]*/nowhere: No such file or directory\nrc=2\n$"
  find ${files_cli_dir}/nowhere a.xml)
files_cli_case(find_file_as_dir "cachepath: [^\n]*/version.xml: Not a directory\nrc=2\n$"
  find ${files_cli_dir}/version.xml a.xml)
files_cli_case(find_bad_depth "rc=2\n$"
  find ${files_cli_dir}/tree a.xml --depth deep)
files_cli_case(read "^UpdatePatches_SPVersion\n.*<UpdatePatches_SPVersion Major=\"16\" Minor=\"1\" FriendlyName=\"SP16a\"/>\nrc=0\n$"
  read ${files_cli_dir}/version.xml)
files_cli_case(read_missing "cachepath: [^\n]*/missing.xml: No such file or directory\nrc=2\n$"
  read ${files_cli_dir}/missing.xml)
files_cli_case(read_directory "cachepath: [^\n]*/tree: Is a directory\nrc=2\n$"
  read ${files_cli_dir}/tree)
files_cli_case(read_broken "cachepath: [^\n]*/broken.xml: Failed to unserialize XML\nrc=1\n$"
  read ${files_cli_dir}/broken.xml)
# The decoder's reason comes first, in the compilers' form.
files_cli_case(read_broken_reason
  "^[^\n]*/broken.xml:1:35: error: the document ends inside a start tag\ncachepath: [^\n]*/broken.xml: Failed to unserialize XML\nrc=1\n$"
  read ${files_cli_dir}/broken.xml)
files_cli_case(layout_file_reason
  "^[^\n]*/duplicate.xml:3:32: error: attribute 'Key' appears twice on 'Directory'\ncachepath: [^\n]*/duplicate.xml: Failed to unserialize XML\nrc=1\n$"
  table --layout-file ${files_cli_dir}/duplicate.xml --root /r)

# A FIFO without a writer (or reader) once made read, --layout-file and --log
# wait forever; anything that is not a regular file is a usage error at once.
# The timeout turns a wait into a failure rather than a stalled run.
execute_process(COMMAND mkfifo ${files_cli_dir}/fifo RESULT_VARIABLE fifo_made)
if(NOT fifo_made EQUAL 0)
  message(FATAL_ERROR "mkfifo ${files_cli_dir}/fifo failed")
endif()
files_cli_case(read_fifo "^cachepath: [^\n]*/fifo is not a regular file\nrc=2\n$"
  read ${files_cli_dir}/fifo)
files_cli_case(read_device "^cachepath: /dev/null is not a regular file\nrc=2\n$"
  read /dev/null)
files_cli_case(layout_file_fifo "^cachepath: [^\n]*/fifo is not a regular file\nrc=2\n$"
  table --layout-file ${files_cli_dir}/fifo)
files_cli_case(log_fifo "^cachepath: [^\n]*/fifo is not a regular file\nrc=2\n$"
  table --log ${files_cli_dir}/fifo)
files_cli_case(log_device "^cachepath: /dev/zero is not a regular file\nrc=2\n$"
  table --log /dev/zero)
set_tests_properties(cachepath_files_read_fifo cachepath_files_layout_file_fifo
                     cachepath_files_log_fifo PROPERTIES TIMEOUT 10)

# Files whose first bytes say why no document can be read from them: two bytes
# FF FE (which the library takes for the start of a UTF-32 mark) and a UTF-16BE
# mark. read fails with 1, lint counts them unreadable (2).
foreach(file short:\\377\\376 utf16be:\\376\\377\\0<\\0a\\0/\\0>)
  string(REPLACE ":" ";" parts "${file}")
  list(GET parts 0 kind)
  list(GET parts 1 bytes)
  if(kind STREQUAL "short")
    set(reason "too short to hold a document .2 bytes, the first two a UTF-16LE byte-order mark.")
  else()
    set(reason "a UTF-16BE file .byte-order mark FE FF., which is not read. save it as UTF-8 or UTF-16LE")
  endif()
  foreach(command read lint)
    set(code 1)
    if(command STREQUAL "lint")
      set(code 2)
    endif()
    add_test(NAME cachepath_files_${command}_${kind}
      COMMAND sh -c "printf '${bytes}' > \"$1\" && \"$0\" ${command} \"$1\" 2>&1; echo rc=$?"
              $<TARGET_FILE:cachepath> ${files_cli_dir}/${command}-${kind}.xml)
    set_tests_properties(cachepath_files_${command}_${kind} PROPERTIES PASS_REGULAR_EXPRESSION
                         "^cachepath: [^\n]*/${command}-${kind}.xml: ${reason}\nrc=${code}\n$")
  endforeach()
endforeach()
