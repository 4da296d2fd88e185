# The converters' interfaces and their stand-ins.
qv_library(qvconverters
  ${CMAKE_CURRENT_SOURCE_DIR}/converters.cpp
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
