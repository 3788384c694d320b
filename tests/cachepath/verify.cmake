# cachepath verify from the command line: what it needs, and its text form.
# (Trees are built and damaged in test_verify.cpp.)
set(verify_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cachepath-verify)
file(REMOVE_RECURSE ${verify_cli_dir})
file(MAKE_DIRECTORY ${verify_cli_dir}/empty)
set(verify_query --layout local --os linux-x8664 --version V11B80SP16_1234:UP7_0)

cachepath_case(verify_needs_root err "^--root is required\nRun with --help[^\n]*\nrc=2\n$"
  verify ${verify_query})
cachepath_case(verify_needs_version err "^--version is required\nRun with --help[^\n]*\nrc=2\n$"
  verify --layout local --os linux-x8664 --root ${verify_cli_dir}/empty)
cachepath_case(verify_slash_only err
  "^cachepath: verify checks paths on this system, so --separator must be /, not '::'\nrc=2\n$"
  verify ${verify_query} --root ${verify_cli_dir}/empty --separator ::)
cachepath_case(verify_not_relative err
  "^cachepath: verify checks the paths below --root. --relative does not apply\nrc=2\n$"
  verify ${verify_query} --root ${verify_cli_dir}/empty --relative)
cachepath_case(verify_missing_root err "^cachepath: [^\n]*/nowhere: No such file or directory\nrc=2\n$"
  verify ${verify_query} --root ${verify_cli_dir}/nowhere)
cachepath_case(verify_text both
  "^layout local, root [^\n]*/empty, OS 'linux-x8664', version V11B80SP16_1234:UP7_0\n  present  directory  MEDIA_ROOT +[^\n]*/empty\n  missing  directory  DVD_ROOT +[^\n]*/empty/OxMedia/11\\.0\\.0/Unix\n.*  missing  file       VERSION_FILE +[^\n]*/Unix/version\n.*summary: 1 present 0 created 13 missing 0 wrong-kind 0 not-in-layout 0 unresolved 0 unreadable\ncachepath: 13 of 14 entries are not present\nrc=1\n$"
  verify ${verify_query} --root ${verify_cli_dir}/empty)
