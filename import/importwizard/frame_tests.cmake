# The frame's tests: page moves, button texts, history, notifications,
# keyboard, placement, the delayed buttons and the file dialog base.
qv_test(qvimpwiz_frame_tests
  LIBS qvimpwizard qv_testsupport qv_testsupport_qt
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wizard_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txisource_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/qvtxwiz_test.cpp
  LABELS gui
)
if(TARGET qvimpwiz_frame_tests)
  target_link_libraries(qvimpwiz_frame_tests PRIVATE Qt6::Test)
endif()
if(TARGET qvimpwiz_frame_tests)
  target_compile_definitions(qvimpwiz_frame_tests PRIVATE
    QV_SANCTION_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/core/tests/data")
endif()

# The real wizards behind the library's exports, loaded as a host loads them.
qv_test(qvimpwiz_registration_tests
  LIBS qv_ingrel_host qv_testsupport qv_testsupport_qt
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/registration_test.cpp
  LABELS gui
)
if(TARGET qvimpwiz_registration_tests)
  add_dependencies(qvimpwiz_registration_tests ingrel)
  target_compile_definitions(qvimpwiz_registration_tests PRIVATE INGREL_LIBRARY="$<TARGET_FILE:ingrel>")
endif()
