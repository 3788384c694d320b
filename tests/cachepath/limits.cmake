# The reader's bounds on paths from the command line: the hostile probe's
# layout, 250 nested Directory elements named by "%4000s" around 500 files of
# one role (45 KB), once made table print half a gigabyte. Its paths are
# refused now: table shows the role without a path and says why on stderr.
set(limits_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cachepath-limits)
string(REPEAT "<Directory Key=\"VERSION\" formatString=\"%4000s\">" 250 nested_open)
string(REPEAT "</Directory>" 250 nested_close)
set(probe_files "")
foreach(i RANGE 499)
  string(APPEND probe_files "<File Name=\"f${i}\"><CacheFileType Type=\"VERSION_FILE\"/></File>")
endforeach()
file(WRITE ${limits_cli_dir}/deep.xml
  "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
  "${nested_open}${probe_files}${nested_close}</Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n")

# The refusal quotes the path's first 256 bytes: the root and 253 blanks of the first name.
string(REPEAT " " 253 limits_blanks)
set(limits_refusal
  "cachepath: warning: the reader refused a path: Path \\[/r/${limits_blanks}\\.\\.\\.\\] rejected: longer than 4095 bytes\n")
set(limits_probe table --layout-file ${limits_cli_dir}/deep.xml --root /r --os linux --version V11B80SP16_1234)
cachepath_case(limits_probe_table out
  "^[^\n]*/deep.xml, OS 'linux', version V11B80SP16_1234:UP0_0, revision 0\nDirectories\nFiles\n  VERSION_FILE  -\nrc=0\n$"
  ${limits_probe})
cachepath_case(limits_probe_table_warning err
  "^${limits_refusal}rc=0\n$"
  ${limits_probe})
cachepath_case(limits_probe_table_json out
  "\"files\": {\n    \"VERSION_FILE\": null\n  },\n  \"fileLocations\": {\n    \"VERSION_FILE\": \\[\\]\n  },\n  \"unresolved\": \\[\\]\n}\nrc=0\n$"
  ${limits_probe} --json)
cachepath_case(limits_probe_locate both
  "^${limits_refusal}cachepath: no file of role VERSION_FILE for OS 'linux' in [^\n]*/deep.xml\nrc=1\n$"
  locate --all VERSION_FILE --layout-file ${limits_cli_dir}/deep.xml --root /r --os linux --version V11B80SP16_1234)
