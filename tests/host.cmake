add_library(bad-module MODULE ${CMAKE_CURRENT_LIST_DIR}/host/BadModule.cpp)
set_target_properties(bad-module PROPERTIES PREFIX "")
kettova_test(host_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/host/HostTests.cpp
             LIBS sonavel-app PkgConfig::GTK3)
add_dependencies(host_tests mod-kettova bad-module sonavel)
target_compile_definitions(host_tests PRIVATE
  KETTOVA_MODULE="$<TARGET_FILE:mod-kettova>"
  KETTOVA_BAD_MODULE="$<TARGET_FILE:bad-module>"
  SONAVEL_PROGRAM="$<TARGET_FILE:sonavel>")

add_executable(text_decoding_tests ${CMAKE_CURRENT_LIST_DIR}/host/TextDecodingTests.cpp)
target_link_libraries(text_decoding_tests PRIVATE sonavel-text GTest::gtest_main)
gtest_discover_tests(text_decoding_tests)
