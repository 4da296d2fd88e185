# Tests of the open, properties and summary pages.
qv_test(qvimppagerules_tests
  LIBS qvimppagerules qv_testsupport
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/txversionlimit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/txpagerules_test.cpp
)
if(TARGET qvimppagerules_tests)
  set_target_properties(qvimppagerules_tests PROPERTIES AUTOMOC OFF)
  target_compile_definitions(qvimppagerules_tests PRIVATE QV_XML_DIR="${PROJECT_SOURCE_DIR}/xml")
endif()

qv_test(qvimpwiz_pages_open_tests
  LIBS qvimpwizard qv_testsupport qv_testsupport_qt
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/qvtxopenpage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/qvtxpropertiespage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/txmultisummarypage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/pages_open_wizard_test.cpp
  LABELS gui
)
if(TARGET qvimpwiz_pages_open_tests)
  target_compile_definitions(qvimpwiz_pages_open_tests PRIVATE QV_XML_DIR="${PROJECT_SOURCE_DIR}/xml")
  target_link_libraries(qvimpwiz_pages_open_tests PRIVATE Qt6::Test)
endif()
