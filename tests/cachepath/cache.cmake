# cachepath which and inventory over caches that a GoogleTest program builds
# from the layouts with the reader's answers, damages, and reports on by
# running the tool.
find_package(nlohmann_json REQUIRED)
add_executable(cachepath_cache_test ${CMAKE_CURRENT_LIST_DIR}/cache_test.cpp)
target_link_libraries(cachepath_cache_test PRIVATE OxInstallCommonUtils::OxInstallCommonUtils
                      GTest::gtest GTest::gtest_main GTest::gmock nlohmann_json::nlohmann_json)
target_include_directories(cachepath_cache_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(cachepath_cache_test PRIVATE CACHEPATH="$<TARGET_FILE:cachepath>")
add_dependencies(cachepath_cache_test cachepath)
gtest_discover_tests(cachepath_cache_test DISCOVERY_TIMEOUT 60
                     PROPERTIES ENVIRONMENT "OXICU_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
