# cachepath layouts / show
add_test(NAME cachepath_layouts COMMAND cachepath layouts)
set_tests_properties(cachepath_layouts PROPERTIES
  PASS_REGULAR_EXPRESSION "local +local cache, traditional.*\ndc-new +download centre, new format")
add_test(NAME cachepath_show_tree COMMAND cachepath show LOCAL-SBS)
set_tests_properties(cachepath_show_tree PROPERTIES
  PASS_REGULAR_EXPRESSION "  Directory Key=\"MEDIAROOT\"  -> MEDIA_ROOT\n    File Name=\"FeatureReleasesInfo.xml\"  -> FEATURE_RELEASES_INFO_FILE\n")
add_test(NAME cachepath_show_xml COMMAND cachepath show dc --xml)
set_tests_properties(cachepath_show_xml PROPERTIES
  PASS_REGULAR_EXPRESSION "^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>\n<UpdatePatches_CacheHierarchy>")
# Usage errors exit with 2; a wrapper checks the code and the message together.
add_test(NAME cachepath_show_unknown_layout
  COMMAND sh -c "$<TARGET_FILE:cachepath> show nope 2>&1; echo rc=$?")
set_tests_properties(cachepath_show_unknown_layout PROPERTIES
  PASS_REGULAR_EXPRESSION "unknown layout 'nope'. valid layouts: local, local-sbs, dc, dc-sbs, dc-new\nrc=2")
