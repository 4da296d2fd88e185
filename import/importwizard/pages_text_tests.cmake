# The plain-text pages and the preview pane, offscreen.
qv_test(qvimpwiz_pagestext_tests
  LIBS qvimpwizard qv_fs_testkit qv_testsupport qv_testsupport_qt
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/previewtx_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txlayoutpage_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txadvancedpages_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txrepaginatepage_test.cpp
  LABELS gui
)
