# The plain-text converter's import query (Qt Widgets, in the converters'
# UI target).
find_package(Qt6 REQUIRED COMPONENTS Widgets)
if(NOT TARGET qvconverters_ui)
  qv_library(qvconverters_ui)
  target_link_libraries(qvconverters_ui PUBLIC qvconverters qvutil_ui Qt6::Widgets)
  set_target_properties(qvconverters_ui PROPERTIES AUTOMOC ON)
endif()
target_sources(qvconverters_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/importquery.h
  ${CMAKE_CURRENT_LIST_DIR}/importquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textconversionui.h
  ${CMAKE_CURRENT_LIST_DIR}/textconversionui.cpp
)
qv_test(qvconverters_text_ui_tests
  LIBS qvconverters_ui qv_testsupport qv_testsupport_qt
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/importquery_test.cpp
  LABELS gui
)
if(TARGET qvconverters_text_ui_tests)
  target_compile_definitions(qvconverters_text_ui_tests PRIVATE QV_XML_DIR="${PROJECT_SOURCE_DIR}/xml")
endif()
