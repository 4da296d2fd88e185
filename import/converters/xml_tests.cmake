# The XML side's suite: own and edition transcript XML, the edition
# annotations, the transcript-information writer.
qv_test(qvconverters_xml_tests
  LIBS qvconverters qv_fs_testkit qv_writer_conformance qv_testsupport
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/xmltopvx_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/qvxmltopvx_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ptsxmlexporter_test.cpp
)
if(TARGET qvconverters_xml_tests)
  target_compile_definitions(qvconverters_xml_tests PRIVATE QV_XML_DIR="${PROJECT_SOURCE_DIR}/xml")
endif()
