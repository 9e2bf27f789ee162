# The script editor control and its paren scan.
kettova_test(editor-tests
  SOURCES editor/ParenScanTest.cpp editor/ParenIndexTest.cpp editor/SexprMovesTest.cpp
          editor/HighlightColourTest.cpp
          editor/NyqTextCtrlTest.cpp
          editor/EditHistoryTest.cpp
          editor/EditorFixture.cpp
  LIBS kettova-editor)

# The colours once more under a dark theme.
add_test(NAME EditorTest.ColoursFollowTheTheme.DarkTheme
         COMMAND editor-tests --gtest_filter=EditorTest.ColoursFollowTheTheme)
set_tests_properties(EditorTest.ColoursFollowTheTheme.DarkTheme
                     PROPERTIES ENVIRONMENT GTK_THEME=Adwaita:dark TIMEOUT 120)
