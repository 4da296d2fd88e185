# The plain-text road: tokenizer, pre-parser, structure finder, converter.
qv_test(qvconverters_text_tests
  LIBS qvconverters qv_fs_testkit qv_testsupport
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txtokenizer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txpreparser_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/texttopvx_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/structfinder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txparsefile_test.cpp
  LABELS unit
)
