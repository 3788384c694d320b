# The program as a whole: --help and --version on stdout with exit 0, usage
# errors on stderr with exit 2 and a pointer to --help, nothing on stdout then.
set(cli_subcommands "layouts, show, lint, schema, version, locate, table, verify, which, inventory, find, read")

cachepath_case(help out "^cachepath: where, [^\n]*\nUsage: cachepath \\[OPTIONS\\] SUBCOMMAND\n.*\nSubcommands:\n  layouts .*\n  read [^\n]*\n+rc=0\n$" --help)
cachepath_case(help_quiet err "^rc=0\n$" --help)
cachepath_case(subcommand_help out "^[^\n]*\nUsage: [^\n]*cachepath table \\[OPTIONS\\].*--json.*rc=0\n$" table --help)
cachepath_case(version_flag out "^cachepath ${PROJECT_VERSION}\nrc=0\n$" --version)
cachepath_case(version_flag_quiet err "^rc=0\n$" --version)

cachepath_case(unknown_subcommand err
  "^cachepath: 'BOGUS' is not a subcommand. valid subcommands: ${cli_subcommands}\nRun with --help for more information\\.\nrc=2\n$"
  BOGUS)
cachepath_case(unknown_subcommand_quiet out "^rc=2\n$" BOGUS --os x)
cachepath_case(unknown_nested_subcommand err
  "^cachepath: 'BOGUS' is not a subcommand of version. valid subcommands: parse, compare\nRun with --help for more information\\.\nrc=2\n$"
  version BOGUS)
cachepath_case(no_nested_subcommand err
  "^cachepath: a subcommand of version is required. valid subcommands: parse, compare\nRun with --help[^\n]*\nrc=2\n$"
  version)
cachepath_case(unknown_option err
  "^cachepath: unknown option '--bogus'. a subcommand is required. valid subcommands: ${cli_subcommands}\nRun with --help[^\n]*\nrc=2\n$"
  --bogus)
cachepath_case(missing_argument err "^NAME is required\nRun with --help[^\n]*\nrc=2\n$" find /)

# Kept from before the messages named the subcommands.
add_test(NAME cachepath_no_subcommand COMMAND sh -c "$<TARGET_FILE:cachepath> 2>&1; echo rc=$?")
set_tests_properties(cachepath_no_subcommand PROPERTIES PASS_REGULAR_EXPRESSION "--help.*rc=2")
cachepath_case(no_subcommand_names err
  "^cachepath: a subcommand is required. valid subcommands: ${cli_subcommands}\nRun with --help[^\n]*\nrc=2\n$")

# main turns an exception that escapes a command into a message on stderr and
# exit 1: here the allocation failure of linting a layout of 200,000 files
# (11 MB) within a 60 MB address space, in which a layout of a tenth of that
# lints. Not in sanitizer builds, which reserve far more address space than that.
if(NOT OXICU_SANITIZE)
  set(exhaustion_layout ${CMAKE_CURRENT_BINARY_DIR}/cachepath-exhaustion.xml)
  string(REPEAT "<File Name=\"v\"><CacheFileType Type=\"VERSION_FILE\"/></File>" 200000 many_files)
  file(WRITE ${exhaustion_layout} "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
       "<CacheDirectoryType Type=\"MEDIA_ROOT\"/>${many_files}</Directory></FolderStruct></UpdatePatches_CacheHierarchy>")
  add_test(NAME cachepath_escaping_exception
           COMMAND sh -c "ulimit -v 60000 && \"$0\" lint \"$1\" 2>&1 >/dev/null; echo rc=$?"
                   $<TARGET_FILE:cachepath> ${exhaustion_layout})
  set_tests_properties(cachepath_escaping_exception PROPERTIES
                       PASS_REGULAR_EXPRESSION "^cachepath: std::bad_alloc\nrc=1\n$")
endif()

# An answer that cannot be written (here to a full device) is a failure, not a
# success.
add_test(NAME cachepath_output_unwritable
         COMMAND sh -c "\"$0\" layouts 2>&1 >/dev/full; echo rc=$?" $<TARGET_FILE:cachepath>)
set_tests_properties(cachepath_output_unwritable PROPERTIES PASS_REGULAR_EXPRESSION
                     "^cachepath: cannot write the output: No space left on device\nrc=1\n$")
# Nor is a log cut short: here by a file-size limit of 4 KB, as a full disk
# would cut it (the limit's signal ignored, so that writes fail instead).
add_test(NAME cachepath_log_unwritable
         COMMAND sh -c "rm -f \"$1\"; trap '' XFSZ; ulimit -f 8; \"$0\" table --root /r --os linux-x8664 --log \"$1\" 2>&1 >/dev/null; echo rc=$?"
                 $<TARGET_FILE:cachepath> ${CMAKE_CURRENT_BINARY_DIR}/cachepath-limited.log)
set_tests_properties(cachepath_log_unwritable PROPERTIES PASS_REGULAR_EXPRESSION
                     "cachepath: [^\n]*/cachepath-limited.log: cannot write the log: File too large\nrc=1\n$")
