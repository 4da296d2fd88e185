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
)
target_link_libraries(qvconverters PUBLIC qvtranscript qvutil qvfc basalt)
# The plain-text road's suite.
include(${CMAKE_CURRENT_SOURCE_DIR}/tests/text_tests.cmake OPTIONAL)
