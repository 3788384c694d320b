# cachepath version parse | compare

add_test(NAME cachepath_version_parse_settings
         COMMAND cachepath version parse SP16a_1234)
set_tests_properties(cachepath_version_parse_settings PROPERTIES PASS_REGULAR_EXPRESSION
  "form: service-pack settings form\n.*  2 VF_SPMAJOR +16\n  3 VF_SPMINOR +a\n.*  5 VF_TRANSACTIONID +1234\n.*  0 FS_SP_DOTTED +16\\.1\n.*  9 FS_FULL +V0B0SP16a_1234:UP0_0\n 10 FS_VERSION_SP +0\\.16\n")

add_test(NAME cachepath_version_parse_full
         COMMAND cachepath version parse V11B80SP16a_1234:UP2_5678)
set_tests_properties(cachepath_version_parse_full PROPERTIES PASS_REGULAR_EXPRESSION
  "form: full form\nfields:\n  0 VF_VERSION +11\n  1 VF_BUILD +80\n.*  8 VF_CUNUMBER +2\n  9 VF_UP_TRANSACTIONID +5678\n.*  6 FS_SP_FULL_PREFIXED_UP +SP16a_1234:UP2_5678\n  7 FS_UP_REGISTRY +2_5678\n")

add_test(NAME cachepath_version_parse_dotted
         COMMAND cachepath version parse 16.2)
set_tests_properties(cachepath_version_parse_dotted PROPERTIES PASS_REGULAR_EXPRESSION
  "form: dotted form\n.*  2 FS_SP_SHORT_PREFIXED +SP16b\n")

# A text that is no version: a clear message on stderr and exit code 2.
add_test(NAME cachepath_version_parse_not_a_version
         COMMAND sh -c "\"$0\" version parse banana 2>&1; echo \"exit=$?\"" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_version_parse_not_a_version PROPERTIES PASS_REGULAR_EXPRESSION
  "cachepath: 'banana' is not a version; expected a form such as SP16a_1234.*\nexit=2\n")

add_test(NAME cachepath_version_compare_minor
         COMMAND cachepath version compare SP16 SP16a)
set_tests_properties(cachepath_version_compare_minor PROPERTIES PASS_REGULAR_EXPRESSION
  "^-1\nSP16 orders before SP16a \\(compared by service-pack major and minor\\)\n$")

add_test(NAME cachepath_version_compare_letter_case
         COMMAND cachepath version compare 16.1 SP16A)
set_tests_properties(cachepath_version_compare_letter_case PROPERTIES PASS_REGULAR_EXPRESSION
  "^0\n16\\.1 equals SP16A ")

add_test(NAME cachepath_version_compare_depth
         COMMAND cachepath version compare SP16a_1235 SP16a_1234 --depth transaction)
set_tests_properties(cachepath_version_compare_depth PROPERTIES PASS_REGULAR_EXPRESSION
  "^1\nSP16a_1235 orders after SP16a_1234 \\(compared by service-pack major, minor and transaction id\\)\n$")

add_test(NAME cachepath_version_compare_update_pack
         COMMAND cachepath version compare V11B80SP16a_1234:UP2_5678 SP16a_1234:UP3_1 --depth update-pack)
set_tests_properties(cachepath_version_compare_update_pack PROPERTIES PASS_REGULAR_EXPRESSION "^-1\n")

add_test(NAME cachepath_version_compare_not_a_version
         COMMAND sh -c "\"$0\" version compare SP16 16.x 2>&1; echo \"exit=$?\"" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_version_compare_not_a_version PROPERTIES PASS_REGULAR_EXPRESSION
  "cachepath: '16\\.x' is not a version.*\nexit=2\n")

add_test(NAME cachepath_version_compare_bad_depth
         COMMAND sh -c "\"$0\" version compare SP16 SP17 --depth build 2>&1; echo \"exit=$?\"" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_version_compare_bad_depth PROPERTIES PASS_REGULAR_EXPRESSION
  "--depth.*\nexit=2\n")

# version compare --test: the answer is the exit code alone, as with
# dpkg --compare-versions; nothing is printed.
foreach(test_case
    "SP16 SP16a lt 0" "SP16a SP16 lt 1" "SP16a SP16a le 0" "SP16b SP16a le 1"
    "16.1 SP16A eq 0" "SP16 SP16a eq 1" "SP16 SP16a ne 0" "SP16a SP16A ne 1"
    "SP16a SP16a ge 0" "SP16 SP16a ge 1" "SP17 SP16z gt 0" "SP16a_9 SP16a_1 gt 1")
  string(REPLACE " " ";" words "${test_case}")
  list(GET words 0 a)
  list(GET words 1 b)
  list(GET words 2 op)
  list(GET words 3 code)
  cachepath_case(version_test_${a}_${op}_${b} both "^rc=${code}\n$" version compare ${a} ${b} --test ${op})
endforeach()
cachepath_case(version_test_depth both "^rc=0\n$"
  version compare SP16a_1 SP16a_2 --depth transaction --test lt)
cachepath_case(version_test_bad_operator err
  "^cachepath: unknown test 'before'. valid tests: lt, le, eq, ne, ge, gt\nrc=2\n$"
  version compare SP16 SP17 --test before)
cachepath_case(version_test_bad_version err "^cachepath: 'SP' is not a version. [^\n]*\nrc=2\n$"
  version compare SP SP17 --test lt)
