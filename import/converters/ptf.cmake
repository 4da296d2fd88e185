target_sources(qvconverters PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/ptftopvx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ptfstructure.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/writeenvelope.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trnsplit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trnannotations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lpfile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/repaginate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/workingtx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ingrelini.cpp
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
# The round trip through the case export's portable transcript format.
# (The exporters and the samples are defined later; their names resolve
# when the build is generated.)
qv_test(qvconverters_ptf_roundtrip_tests
  LIBS qvconverters qvbuildexports qv_imagetestkit qv_ptxfixture qv_testsupport
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ptfroundtrip_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/qefexport_test.cpp
)
if(TARGET qvconverters_ptf_roundtrip_tests)
  add_dependencies(qvconverters_ptf_roundtrip_tests qvsamples_run)
  target_compile_definitions(qvconverters_ptf_roundtrip_tests PRIVATE QV_SAMPLES_DIR="${CMAKE_BINARY_DIR}/samples")
endif()
# The import progress dialog (Qt Widgets, in the converters' UI target).
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/ui)
