kettova_test(script_text_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/ScriptTextTests.cpp
             LIBS kettova-benchsupport)
kettova_test(script_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/ScriptFileTests.cpp
             LIBS kettova-benchsupport)
