kettova_test(module_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/module/ModuleTests.cpp LIBS kettova-entry)
