# cachepath which and inventory from the command line: the issue's example,
# the JSON form, and the usage errors. Caches on disk: cache_test.cpp.
cachepath_case(which_issue_example out
  "^/var/cache/OxMedia/11\\.0\\.0/SP16a_1234_R5/Unix/pkg\\.xml\n  file FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[1\\]/File\\[1\\]\n    Name=\"pkg\\.xml\"\n    roles: BINARY_INFO_FILE\n    keys: REVISIONID=5 SPMAJOR=16 SPMINOR=a TRANSACTIONID=1234 VERSION=11\n    OSNAME: one of aix-ppc, aix-ppc-32, .*, linux-arm64\n    version: V11B0SP16a_1234, revision 5 \\(not in the path: BUILD\\)\nrc=0\n$"
  which /var/cache/OxMedia/11.0.0/SP16a_1234_R5/Unix/pkg.xml --layout local-sbs --root /var/cache)
# A path without the leading separator lies below the root; a trailing one is dropped.
cachepath_case(which_relative out
  "^/var/cache/OxMedia/11\\.0\\.0/BUILD80/SP16a_1234_R5/Windows/BinaryPayload\n  directory .*\n    roles: OS_BINARIES_ROOT\n.*    OSNAME: one of WinX64\n    version: V11B80SP16a_1234, revision 5\nrc=0\n$"
  which OxMedia/11.0.0/BUILD80/SP16a_1234_R5/Windows/BinaryPayload/ --layout dc-sbs --root /var/cache)
cachepath_case(which_json out
  "\"layout\": \"dc-sbs\",\n  \"root\": \"::r\",\n  \"separator\": \"::\",\n  \"paths\": \\[\n    {\n      \"path\": \"::r::OxMedia::11\\.0\\.0::BUILD80::SP16a_1234_R5::Unix::version\",\n      \"matches\": \\[\n        {\n          \"kind\": \"file\",\n.*          \"roles\": \\[\n            \"VERSION_FILE\",\n            \"PACKAGES_SEED_FILE\"\n          \\],\n.*          \"version\": \"V11B80SP16a_1234\",\n          \"revision\": 5,\n          \"versionError\": null\n.*rc=0\n$"
  which OxMedia::11.0.0::BUILD80::SP16a_1234_R5::Unix::version --layout dc-sbs --root ::r --separator :: --json)
# Not in the layout: the others are still reported; exit 1.
cachepath_case(which_not_in_layout both
  "^/var/cache/OxMedia\n  directory FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]\n.*cachepath: /var/cache/OxMedia/12\\.0\\.0/SP1_2_R3/Unix/version\\.txt is not in layout local-sbs under /var/cache\ncachepath: /elsewhere is not in layout local-sbs under /var/cache\nrc=1\n$"
  which /var/cache/OxMedia /var/cache/OxMedia/12.0.0/SP1_2_R3/Unix/version.txt /elsewhere --root /var/cache)
cachepath_case(which_json_not_in_layout out "\"matches\": \\[\\]\n    }\n  \\]\n}\nrc=1\n$"
  which /elsewhere --root /var/cache --json)
cachepath_case(which_without_root err "^cachepath: --root DIR is required: the media root the paths lie in\nrc=2\n$"
  which /var/cache/OxMedia)
cachepath_case(which_unknown_layout err "^cachepath: unknown layout 'nope'; valid layouts: local, local-sbs, dc, dc-sbs, dc-new\nrc=2\n$"
  which /var/cache --root /var/cache --layout nope)
cachepath_case(inventory_without_root err "^cachepath: --root DIR is required: the media root the paths lie in\nrc=2\n$"
  inventory)
cachepath_case(inventory_missing_root err "^cachepath: ${CMAKE_CURRENT_BINARY_DIR}/no-such-cache: No such file or directory\nrc=2\n$"
  inventory --root ${CMAKE_CURRENT_BINARY_DIR}/no-such-cache)
# A trailing separator on --root is dropped, as a shell's completion adds one.
cachepath_case(which_root_with_separator out "^/var/cache/OxMedia\n  directory FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]\n.*rc=0\n$"
  which OxMedia --root /var/cache/)
# Key values that no version text writes give no version, and say which value.
cachepath_case(which_negative_version out
  "\n    keys: REVISIONID=5 SPMAJOR=16 SPMINOR= TRANSACTIONID=1234 VERSION=-1\n.*    version: none: VERSION '-1' has a sign, which a version text never writes\nrc=0\n$"
  which /r/OxMedia/-1.0.0/SP16_1234_R5/Unix/version --root /r)
cachepath_case(which_negative_transaction out
  "\n    version: none: TRANSACTIONID '-1234' has a sign, which a version text never writes\nrc=0\n$"
  which /r/OxMedia/11.0.0/SP16_-1234_R-5/Unix/version --root /r)
cachepath_case(which_json_version_error out
  "\"version\": null,\n          \"revision\": null,\n          \"versionError\": \"SPMAJOR '016' has a leading zero\"\n"
  which /r/OxMedia/11.0.0/SP016_1234_R5/Unix/version --root /r --json)
# Below the root /, where the reader writes //OxMedia/..., the path /OxMedia/...
# names the same entry; a relative path is shown so too, and the root is itself.
cachepath_case(which_below_slash_root out
  "^/OxMedia/11\\.0\\.0/SP16_1234_R5/Unix/version\n  file FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[1\\]/File\\[0\\]\n.*/OxMedia\n  directory FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]\n.*//OxMedia/11\\.0\\.0\n  directory FolderStruct\\[0\\]/Directory\\[0\\]/Directory\\[0\\]/Directory\\[0\\]\n.*/\n  directory FolderStruct\\[0\\]/Directory\\[0\\]\n.*rc=0\n$"
  which /OxMedia/11.0.0/SP16_1234_R5/Unix/version OxMedia //OxMedia/11.0.0 / --root /)
