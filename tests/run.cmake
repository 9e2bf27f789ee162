kettova_test(run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/run/RunTests.cpp
             LIBS kettova-benchsupport)
