# The script editor control and its paren scan.
kettova_test(editor-tests
  SOURCES editor/ParenScanTest.cpp editor/ParenIndexTest.cpp editor/SexprMovesTest.cpp
          editor/NyqTextCtrlTest.cpp
          editor/EditHistoryTest.cpp
          editor/EditorFixture.cpp
  LIBS kettova-editor)
