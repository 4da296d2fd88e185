# The converters' interfaces and their stand-ins.
qv_library(qvconverters
  ${CMAKE_CURRENT_SOURCE_DIR}/converters.cpp
)
target_link_libraries(qvconverters PUBLIC qvtranscript qvutil qvfc basalt)
# The portable transcript format road, the Summation splitter, the
# exchange-package reader, the repaginator and the converted transcript writer.
include(${CMAKE_CURRENT_SOURCE_DIR}/ptf.cmake)
