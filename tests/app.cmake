# The host program end to end, the way tools/run.sh starts it without a display.
add_test(NAME HeadlessDemo
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/app/HeadlessDemo.sh $<TARGET_FILE:sonavel>
                 ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(HeadlessDemo PROPERTIES TIMEOUT 120)
