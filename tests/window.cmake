add_library(kettova-benchsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/support/WindowManager.cpp)
target_link_libraries(kettova-benchsupport PUBLIC kettova-testsupport kettova-core)

kettova_test(window_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/WindowTests.cpp
             LIBS kettova-benchsupport)
kettova_test(view_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/ViewTests.cpp
             LIBS kettova-benchsupport)
kettova_test(command_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/CommandTests.cpp
             LIBS kettova-benchsupport)
