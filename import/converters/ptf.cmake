target_sources(qvconverters PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/ptfdata.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ptftopvx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/writeenvelope.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trnsplit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trnannotations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lpfile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/repaginate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/workingtx.cpp
)
find_package(LibArchive REQUIRED)
target_link_libraries(qvconverters PUBLIC qv_fs qv_codepage qv_profile PRIVATE LibArchive::LibArchive)
qv_test(qvconverters_ptf_tests
  LIBS qvconverters qv_fs_testkit qv_testsupport
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ptfdata_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ptftopvx_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/trn_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/lpfile_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/repaginate_test.cpp
)
