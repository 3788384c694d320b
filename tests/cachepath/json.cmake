# cachepath table --json writes valid UTF-8 whatever bytes it is given: each
# invalid sequence becomes U+FFFD (bytes EF BF BD) and the run succeeds.
set(json_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cachepath-json)
# A name holding the bytes of a UTF-16 surrogate (ED A0 80), which are not
# UTF-8: the decoder refuses the layout, naming the bytes, in JSON mode too.
string(ASCII 237 160 128 surrogate_bytes)
file(WRITE ${json_cli_dir}/surrogate.xml
  "<UpdatePatches_CacheHierarchy><FolderStruct><Directory Key=\"MEDIAROOT\">"
  "<CacheDirectoryType Type=\"MEDIA_ROOT\"/><Directory Name=\"a${surrogate_bytes}b\">"
  "<CacheDirectoryType Type=\"DVD_ROOT\"/></Directory></Directory></FolderStruct>"
  "</UpdatePatches_CacheHierarchy>\n")

set(fffd "�")
cachepath_case(table_json_os_not_utf8 out "\n  \"os\": \"${fffd}\",\n.*\nrc=0\n$"
  table --json --layout dc-new --root /r --os "\\377")
cachepath_case(table_json_root_not_utf8 out "\n    \"MEDIA_ROOT\": \"/r${fffd}\",\n.*\nrc=0\n$"
  table --json --layout dc-new --root "/r\\303" --os WinX64)
cachepath_case(table_json_separator_not_utf8 out
  "\n  \"separator\": \"${fffd}\",\n.*\n    \"BUILD_ROOT\": \"/r${fffd}OxMedia${fffd}VERSION${fffd}BUILD\",\n.*\nrc=0\n$"
  table --json --layout dc-new --root /r --separator "\\376")
cachepath_case(table_json_key_not_utf8 out "\n    \"BUILD_ROOT\": \"/r/OxMedia/11\\.0\\.0/BUILD${fffd}\",\n.*\nrc=0\n$"
  table --json --layout dc-new --root /r --key VERSION=11 --key "BUILD=\\377")
cachepath_case(table_json_layout_not_utf8 err
  "surrogate\\.xml:1:129: error: bytes ED A0 80 encode U\\+D800, a surrogate code point, not a character.*\nrc=1\n$"
  table --json --layout-file ${json_cli_dir}/surrogate.xml --root /r)

# Control characters in a value are escaped in text output, so that a value
# cannot start a line of its own or move the terminal's cursor; JSON keeps them
# as JSON escapes.
cachepath_case(text_os_control_characters out
  "^layout dc-new, OS 'a\\\\nfake\\\\x1b\\\\t', no version\n.*\nrc=0\n$"
  table --layout dc-new --root /r --os "a\\nfake\\033\\t")
cachepath_case(text_error_control_characters err
  "^cachepath: no file named 'a\\\\nb' for OS 'x\\\\ry' in layout dc-new\nrc=1\n$"
  locate --layout dc-new --root /r --os "x\\ry" --name "a\\nb")
cachepath_case(json_os_control_characters out "\n  \"os\": \"a\\\\nfake\\\\u001b\\\\t\",\n.*\nrc=0\n$"
  table --json --layout dc-new --root /r --os "a\\nfake\\033\\t")
