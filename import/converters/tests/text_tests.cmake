# The plain-text road: tokenizer, pre-parser, structure finder, converter.
qv_test(qvconverters_text_tests
  LIBS qvconverters qv_fs_testkit qv_testsupport
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txtokenizer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txpreparser_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/texttopvx_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/structfinder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txparsefile_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/layouts_test.cpp
  LABELS unit
)
# The sample deposition printed as text, converted back.
qv_test(qvconverters_sampletext_tests
  LIBS qvconverters qv_testsupport
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sampletext_test.cpp
  LABELS unit
)
if(TARGET qvconverters_sampletext_tests)
  target_compile_definitions(qvconverters_sampletext_tests PRIVATE QV_SAMPLES_DIR="${CMAKE_BINARY_DIR}/samples")
  add_dependencies(qvconverters_sampletext_tests qvsamples_run)
endif()
# The sample deposition printed to PDF, read back by pdftotext -layout and
# converted.
qv_test(qvconverters_printedtext_tests
  LIBS qvconverters qvprintui qv_testsupport qv_testsupport_qt
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/printedtext_test.cpp
  LABELS gui
)
if(TARGET qvconverters_printedtext_tests)
  target_compile_definitions(qvconverters_printedtext_tests PRIVATE QV_SAMPLES_DIR="${CMAKE_BINARY_DIR}/samples")
  add_dependencies(qvconverters_printedtext_tests qvsamples_run)
endif()
