# cachepath locate / table: the reader's answers from the command line.
set(OXICU_WORKED --layout local-sbs --root /var/cache --os linux-x8664
    --version V11B80SP16_1234:UP7_0 --revision 5)

add_test(NAME cachepath_locate_version_file
         COMMAND cachepath locate --file version_file ${OXICU_WORKED})
set_tests_properties(cachepath_locate_version_file PROPERTIES PASS_REGULAR_EXPRESSION
  "^/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/version\n$")

add_test(NAME cachepath_locate_relative
         COMMAND cachepath locate --file VERSION_FILE ${OXICU_WORKED} --relative)
set_tests_properties(cachepath_locate_relative PROPERTIES PASS_REGULAR_EXPRESSION
  "^OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/version\n$")

add_test(NAME cachepath_locate_folder_windows
         COMMAND cachepath locate --folder OS_BINARIES_ROOT --layout local-sbs --root /var/cache
                 --os WinX64 --version V11B80SP16_1234 --revision 5)
set_tests_properties(cachepath_locate_folder_windows PROPERTIES PASS_REGULAR_EXPRESSION
  "^/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Windows/BinaryPayload\n$")

add_test(NAME cachepath_locate_all
         COMMAND cachepath locate --all BINARY_INFO_FILE ${OXICU_WORKED} --separator ::)
set_tests_properties(cachepath_locate_all PROPERTIES PASS_REGULAR_EXPRESSION
  "^/var/cache::OxMedia::11\\.0\\.0::SP16_1234_R5::Unix::pkg\\.xml\n/var/cache::OxMedia::11\\.0\\.0::SP16_1234_R5::Unix::linux-x8664::BinaryInfo\\.xml\n$")

add_test(NAME cachepath_locate_name_keys
         COMMAND cachepath locate --name binaryinfo.xml --layout dc --key MEDIAROOT=/m
                 --key VERSION=9 --key BUILD=3 --key SPMAJOR=4 --os WinX64)
set_tests_properties(cachepath_locate_name_keys PROPERTIES PASS_REGULAR_EXPRESSION
  "^/m/OxMedia/9\\.0\\.0/BUILD3/SP4DVD/Windows/BinaryInfo\\.xml\n$")

# Unknown role: the valid names and exit code 2.
add_test(NAME cachepath_locate_unknown_role
         COMMAND sh -c "\"$0\" locate --folder NOPE --os x 2>&1; echo \"exit=$?\"" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_locate_unknown_role PROPERTIES PASS_REGULAR_EXPRESSION
  "cachepath: unknown directory role 'NOPE'; valid roles: MEDIA_ROOT, DVD_ROOT, .*, LOOSEUPDATES_ROOT\nexit=2\n")

# Nothing found: a message on stderr, nothing on stdout, exit code 1.
add_test(NAME cachepath_locate_nothing_found
         COMMAND sh -c "\"$0\" locate --file DVDINFO_FILE --os linux-x8664 2>&1 >/dev/null; echo \"exit=$?\"" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_locate_nothing_found PROPERTIES PASS_REGULAR_EXPRESSION
  "^cachepath: no file of role DVDINFO_FILE for OS 'linux-x8664' in layout local-sbs\nexit=1\n$")

add_test(NAME cachepath_locate_two_queries
         COMMAND sh -c "\"$0\" locate --file VERSION_FILE --name version 2>&1; echo \"exit=$?\"" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_locate_two_queries PROPERTIES PASS_REGULAR_EXPRESSION "exit=2\n$")

add_test(NAME cachepath_table_worked
         COMMAND cachepath table ${OXICU_WORKED})
set_tests_properties(cachepath_table_worked PROPERTIES PASS_REGULAR_EXPRESSION
  "Directories\n  MEDIA_ROOT +/var/cache\n.*  OS_BINARIES_ROOT +/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/linux-x8664\n.*Files\n  VERSION_FILE +/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/version\n")

add_test(NAME cachepath_table_json
         COMMAND cachepath table --layout dc-new --root /r --os WinX64 --json)
set_tests_properties(cachepath_table_json PROPERTIES PASS_REGULAR_EXPRESSION
  "\"version\": null,.*\"directories\": \\{\n +\"MEDIA_ROOT\": \"/r\",.*\"files\": \\{\n +\"VERSION_FILE\": \"/r/OxMedia/VERSION/BUILD/\\*/Windows/version\\.txt\",")

# Every file of a role: the first on the role's line, the others below it.
cachepath_case(table_every_file out
  "\n  BINARY_INFO_FILE +/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/pkg\\.xml\n +/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/linux-x8664/BinaryInfo\\.xml\n  HOTFIXES_CONFIG_FILE .*rc=0\n$"
  table ${OXICU_WORKED})
cachepath_case(table_json_every_file out
  "\n  \"fileLocations\": {\n.*\n    \"BINARY_INFO_FILE\": \\[\n      \"/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/pkg\\.xml\",\n      \"/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/linux-x8664/BinaryInfo\\.xml\"\n    \\],\n.*rc=0\n$"
  table --json ${OXICU_WORKED})
cachepath_case(locate_json out
  "^{\n  \"layout\": \"local-sbs\",\n  \"os\": \"linux-x8664\",\n  \"version\": \"V11B80SP16_1234:UP7_0\",\n  \"revision\": 5,\n  \"separator\": \"/\",\n  \"relative\": false,\n  \"query\": {\n    \"kind\": \"file\",\n    \"value\": \"VERSION_FILE\"\n  },\n  \"paths\": \\[\n    \"/var/cache/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/version\"\n  \\],\n  \"unresolved\": \\[\\]\n}\nrc=0\n$"
  locate --json --file VERSION_FILE ${OXICU_WORKED})
