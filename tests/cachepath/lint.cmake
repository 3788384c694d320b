# cachepath lint and cachepath schema from the command line: the compilers'
# line form, --json, and the exit codes (0 clean, 1 errors or, with --strict,
# warnings, 2 an unreadable file). A ';' would split an expected expression
# into alternatives that pass alone, so '.' stands for it.
set(lint_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cachepath-lint)
file(WRITE ${lint_cli_dir}/warning.xml
  "<UpdatePatches_CacheHierarchy>\n  <FolderStruct>\n    <Directory Key=\"MEDIAROOT\">\n"
  "      <Directory Key=\"VERSOIN\" formatString=\"%s.0.0\"/>\n"
  "    </Directory>\n  </FolderStruct>\n</UpdatePatches_CacheHierarchy>\n")
file(WRITE ${lint_cli_dir}/error.xml
  "<UpdatePatches_CacheHierarchy>\n  <FolderStruct>\n    <Directory Key=\"MEDIAROOT\">\n"
  "      <File Nmae=\"version\"/>\n    </Directory>\n  </FolderStruct>\n</UpdatePatches_CacheHierarchy>\n")

set(versoin "[^\n]*/warning.xml:4:18: warning: key 'VERSOIN' is neither a query key, a default value of the document nor MEDIAROOT. did you mean 'VERSION'\\? \\[FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]\\]")
cachepath_case(lint_warning out "^${versoin}\n[^\n]*warning.xml:1:1: info: no element carries the role 'MEDIA_ROOT'.*\nrc=0\n$"
  lint ${lint_cli_dir}/warning.xml)
cachepath_case(lint_warning_strict out "^${versoin}\n.*\nrc=1\n$"
  lint --strict ${lint_cli_dir}/warning.xml)
cachepath_case(lint_error out
  "^[^\n]*/error.xml:4:7: warning: 'File' has no Name, Key or Variable: its file name is '\\*\\.\\*' \\[FolderStruct\\[0\\]/Directory\\[0\\]/File\\[0\\]\\]\n[^\n]*/error.xml:4:13: error: unknown attribute 'Nmae' of 'File'. did you mean 'Name'\\? \\[FolderStruct\\[0\\]/Directory\\[0\\]/File\\[0\\]\\]\n.*rc=1\n$"
  lint ${lint_cli_dir}/error.xml)
# An unreadable file is named on stderr; the others are still linted.
cachepath_case(lint_unreadable both
  "cachepath: [^\n]*/missing.xml: No such file or directory\n.*/warning.xml:4:18: warning: .*rc=2\n$"
  lint ${lint_cli_dir}/missing.xml ${lint_cli_dir}/warning.xml)
cachepath_case(lint_json out
  "^{\n  \"files\": \\[\n    {\n      \"file\": \"[^\"]*/error.xml\",\n      \"readable\": true,\n      \"errors\": 1,\n      \"warnings\": 1,\n      \"infos\": 25,\n      \"findings\": \\[\n        {\n          \"line\": 4,\n          \"column\": 7,\n          \"severity\": \"warning\",\n          \"path\": \"FolderStruct\\[0\\]/Directory\\[0\\]/File\\[0\\]\",\n.*\n    {\n      \"file\": \"[^\"]*/missing.xml\",\n      \"readable\": false,\n      \"reason\": \"No such file or directory\"\n    }\n  \\]\n}\nrc=2\n$"
  lint --json ${lint_cli_dir}/error.xml ${lint_cli_dir}/missing.xml)

# Every built-in layout lints clean under --strict.
foreach(layout local local-sbs dc dc-sbs dc-new)
  add_test(NAME cachepath_lint_builtin_${layout}
    COMMAND sh -c "\"$0\" show $1 --xml >\"$2\" || exit; out=$(\"$0\" lint --strict \"$2\"); rc=$?; printf '%s\\n' \"$out\" | grep -v ': info: '; echo rc=$rc"
            $<TARGET_FILE:cachepath> ${layout} ${lint_cli_dir}/${layout}.xml)
  # Nothing but infos, and exit 0.
  set_tests_properties(cachepath_lint_builtin_${layout} PROPERTIES PASS_REGULAR_EXPRESSION "^rc=0\n$")
endforeach()

# cachepath schema prints the schema that the build writes and installs.
add_test(NAME cachepath_schema
  COMMAND sh -c "\"$0\" schema | cmp - \"$1\" && echo same" $<TARGET_FILE:cachepath> ${OXICU_LAYOUT_SCHEMA})
set_tests_properties(cachepath_schema PROPERTIES PASS_REGULAR_EXPRESSION "^same\n$")
