# The script editor's keystroke cost against the bare text control, alone and with the
# workbench's signature hint on (see editor_bench.cpp).
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(editor_bench editor_bench.cpp)
target_link_libraries(editor_bench PRIVATE kettova-perfsupport kettova-core kettova-reference sonavel-host
                      PkgConfig::GTK3 ${wxWidgets_LIBRARIES})

# The paren index alone: per keystroke against the whole pass it saves (no display).
add_executable(paren_index_bench paren_index_bench.cpp)
target_link_libraries(paren_index_bench PRIVATE kettova-perfsupport kettova-editor ${wxWidgets_LIBRARIES})

# Indentation: Enter with auto indent against a bare Enter, Reindent All against SetValue.
add_executable(indent_bench indent_bench.cpp)
target_link_libraries(indent_bench PRIVATE kettova-perfsupport kettova-core kettova-reference sonavel-host
                      PkgConfig::GTK3 ${wxWidgets_LIBRARIES})
