# table and locate warn on stderr about names left unformed in their paths,
# naming the keys to pass, and exit with 1 under --strict. (Regular expressions
# here match ";" with ".": CMake would split a property value at a ";".)
set(placeholder_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cachepath-placeholders)
# A directory named by a key no option but --key sets, and a file without any name.
file(WRITE ${placeholder_cli_dir}/keyed.xml
  "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
  "<CacheDirectoryType Type=\"MEDIA_ROOT\"/><Directory Key=\"CHANNEL\">"
  "<CacheDirectoryType Type=\"DVD_ROOT\"/><File><CacheFileType Type=\"VERSION_FILE\"/></File>"
  "</Directory></Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n")

set(placeholder_warnings
  "cachepath: warning: the output holds the placeholder '\\*': none of the keys SPMAJOR, SPMINOR, TRANSACTIONID, REVISIONID is set. pass --version\n"
  "cachepath: warning: the output holds the placeholder 'BUILD': the key BUILD is set nowhere. pass --version\n"
  "cachepath: warning: the output holds the placeholder 'CUNUMBER': the key CUNUMBER is set nowhere. pass --version\n"
  "cachepath: warning: the output holds the placeholder 'MEDIAROOT': the key MEDIAROOT is set nowhere. pass --root DIR\n"
  "cachepath: warning: the output holds the placeholder 'VERSION': the key VERSION is set nowhere. pass --version\n")
string(CONCAT placeholder_warnings ${placeholder_warnings})

cachepath_case(table_placeholders err "^${placeholder_warnings}rc=0\n$"
  table --layout dc-new --os WinX64)
cachepath_case(table_placeholders_strict err
  "^${placeholder_warnings}cachepath: --strict: the output holds unresolved placeholders \\(see the warnings above\\)\nrc=1\n$"
  table --layout dc-new --os WinX64 --strict)
cachepath_case(table_placeholders_strict_output out "\nDirectories\n  MEDIA_ROOT +MEDIAROOT\n.*rc=1\n$"
  table --layout dc-new --os WinX64 --strict)
cachepath_case(locate_placeholder_root both
  "^MEDIAROOT/OxMedia/11\\.0\\.0/SP16_1234_R0/Unix/version\ncachepath: warning: the output holds the placeholder 'MEDIAROOT': the key MEDIAROOT is set nowhere. pass --root DIR\nrc=0\n$"
  locate --file VERSION_FILE --layout local-sbs --os linux-x8664 --version V11B80SP16_1234)
# Left by a File without a name, or by one whose format the reader refuses.
set(file_name_warning
  "cachepath: warning: the output holds the placeholder '\\*\\.\\*': a file name could not be formed \\(a File without Name, Key or Variable, or a format error. --log FILE shows which\\)\n")
cachepath_case(locate_placeholder_key err
  "^${file_name_warning}cachepath: warning: the output holds the placeholder 'CHANNEL': the key CHANNEL is set nowhere. pass --key CHANNEL=VALUE\ncachepath: --strict: [^\n]*\nrc=1\n$"
  locate --file VERSION_FILE --layout-file ${placeholder_cli_dir}/keyed.xml --root /r --strict)
# A file name whose format the reader refuses leaves "*.*" as well.
file(WRITE ${placeholder_cli_dir}/refused.xml
  "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
  "<CacheDirectoryType Type=\"MEDIA_ROOT\"/><File Key=\"MEDIAROOT\" formatString=\"%T%%s\">"
  "<CacheFileType Type=\"VERSION_FILE\"/></File></Directory></FolderStruct></UpdatePatches_CacheHierarchy>\n")
cachepath_case(locate_placeholder_format_error both
  "^/r/\\*\\.\\*\n${file_name_warning}rc=0\n$"
  locate --file VERSION_FILE --layout-file ${placeholder_cli_dir}/refused.xml --root /r)
cachepath_case(locate_resolved_is_quiet err "^rc=0\n$"
  locate --file VERSION_FILE --layout local-sbs --root /r --os linux-x8664 --version V11B80SP16_1234 --strict)
cachepath_case(locate_json_unresolved out
  "\"unresolved\": \\[\n    {\n      \"placeholder\": \"MEDIAROOT\",\n      \"keys\": \\[\n        \"MEDIAROOT\"\n      \\],\n      \"hint\": \"pass --root DIR\"\n    }\n  \\]\n}\nrc=0\n$"
  locate --json --folder DVD_ROOT --layout local-sbs --os linux-x8664 --version V11B80SP16_1234)
