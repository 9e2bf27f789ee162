kettova_test(script_text_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/ScriptTextTests.cpp
             LIBS kettova-benchsupport)
kettova_test(script_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/ScriptFileTests.cpp
             LIBS kettova-benchsupport)

find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_library(kettova-nativedialogs STATIC ${CMAKE_CURRENT_LIST_DIR}/files/NativeDialogs.cpp)
target_link_libraries(kettova-nativedialogs PUBLIC PkgConfig::GTK3 ${wxWidgets_LIBRARIES})

kettova_test(find_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/FindTests.cpp
             LIBS kettova-benchsupport kettova-nativedialogs)
kettova_test(font_about_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/FontAndAboutTests.cpp
             LIBS kettova-benchsupport kettova-nativedialogs)

kettova_test(quit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/QuitTests.cpp
             LIBS sonavel-app kettova-nativedialogs)
add_dependencies(quit_tests mod-kettova)
target_compile_definitions(quit_tests PRIVATE KETTOVA_MODULE="$<TARGET_FILE:mod-kettova>")

kettova_test(recovery_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/RecoveryTests.cpp
             LIBS kettova-benchsupport)
