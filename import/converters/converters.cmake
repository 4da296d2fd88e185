# The converters' interfaces and their stand-ins.
qv_library(qvconverters
  ${CMAKE_CURRENT_SOURCE_DIR}/converters.cpp
)
target_link_libraries(qvconverters PUBLIC qvtranscript qvutil qvfc basalt)
