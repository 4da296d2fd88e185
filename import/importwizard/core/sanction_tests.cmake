# Tests of the Sanction database reading and import, the name splitting
# and the whole-file buffer. Files are checked with the sqlite3 tool and
# xmllint.
qv_test(qvimpcore_sanction_tests
  LIBS qvimpcore qv_fs_testkit qv_testsupport qv_ptxfixture
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/sanctiondb_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/namebuffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/sanctionimport_test.cpp
)
if(TARGET qvimpcore_sanction_tests)
  target_compile_definitions(qvimpcore_sanction_tests PRIVATE
    QV_SANCTION_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/tests/data"
    QV_JET_TEST_DATA="${PROJECT_SOURCE_DIR}/testsupport/data/jet"
    QV_XML_DTD_DIR="${PROJECT_SOURCE_DIR}/xml")
endif()

# The case export's Sanction files read back (links the exporters).
qv_test(qvimpcore_sanction_export_tests
  LIBS qvimpcore qvbuildexports qv_testsupport qv_ptxfixture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sanctionexport_test.cpp
)
if(TARGET qvimpcore_sanction_export_tests)
  target_compile_definitions(qvimpcore_sanction_export_tests PRIVATE
    QV_SANCTION_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/tests/data")
endif()
