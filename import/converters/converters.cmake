# The converters' interfaces and their stand-ins.
qv_library(qvconverters
  ${CMAKE_CURRENT_SOURCE_DIR}/converters.cpp
  # The plain-text road.
  ${CMAKE_CURRENT_SOURCE_DIR}/txtokenizer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txpreparser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/structfinder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/texttopvx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/phasedprogress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txparsefile.cpp
  # the XML side: own and edition transcript XML, edition annotations,
  # the transcript-information writer
  ${CMAKE_CURRENT_SOURCE_DIR}/xmlconvrun.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/xmltopvx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvxmltopvx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvxmlannotations.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ptsxmlexporter.cpp
)
target_link_libraries(qvconverters PUBLIC qvtranscript qvutil qvfc basalt)
find_package(LibXml2 REQUIRED)
target_link_libraries(qvconverters PRIVATE LibXml2::LibXml2)
# The plain-text road's suite.
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/text_tests.cmake OPTIONAL)
# The portable transcript format road, the Summation splitter, the
# exchange-package reader, the repaginator and the converted transcript writer.
include(${CMAKE_CURRENT_SOURCE_DIR}/ptf.cmake)
# The plain-text converter's import query.
include(${CMAKE_CURRENT_SOURCE_DIR}/ui/importquery.cmake OPTIONAL)
