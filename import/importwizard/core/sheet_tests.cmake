# -- sheet: source kinds
qv_test(qvimpcore_sheet_tests
  LIBS qvimpcore qv_testsupport qv_ptxfixture
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sourcekind_test.cpp
)
