# What assistive technologies read: the project window's status bar and the workbench's
# controls through the accessibility tree, with the built module loaded by the stand-in host.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
kettova_test(access_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/access/AccessibilityTests.cpp
             LIBS sonavel-app sonavel-access PkgConfig::GTK3)
add_dependencies(access_tests mod-kettova)
target_compile_definitions(access_tests PRIVATE KETTOVA_MODULE="$<TARGET_FILE:mod-kettova>")
