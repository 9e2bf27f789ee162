kettova_test(run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/run/RunTests.cpp
             LIBS kettova-benchsupport)
target_compile_definitions(run_tests PRIVATE KETTOVA_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
kettova_test(output_log_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/run/OutputLogTests.cpp
             LIBS kettova-benchsupport)
