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

# A plain-text source through the case-edition wizard's own pages, over the
# sheet's fake converters (real transcript files).
if(TARGET qv_impwiz_fakes)
  qv_test(qvimpwiz_textroad_tests
    LIBS qvimpwizard qv_impwiz_fakes qv_testsupport qv_testsupport_qt
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/textroad_test.cpp
    LABELS gui
  )
  if(TARGET qvimpwiz_textroad_tests)
    target_link_libraries(qvimpwiz_textroad_tests PRIVATE Qt6::Test)
  endif()
endif()

# A Sanction database through the bundle-building wizard's dispatch, over
# the fake converters; databases made by the sqlite3 tool, the XML checked
# with xmllint.
if(TARGET qv_impwiz_fakes)
  qv_test(qvimpwiz_sanction_tests
    LIBS qvimpwizard qv_impwiz_fakes qv_fs_testkit qv_testsupport qv_testsupport_qt
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sanctionsource_test.cpp
    LABELS gui
  )
  if(TARGET qvimpwiz_sanction_tests)
    target_compile_definitions(qvimpwiz_sanction_tests PRIVATE
      QV_SANCTION_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/core/tests/data"
      QV_XML_DTD_DIR="${PROJECT_SOURCE_DIR}/xml")
  endif()
endif()
