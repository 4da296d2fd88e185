# -- sheet: the import session through the case-edition wizard, with the
# fake converters of testsupport/impwiz
if(QV_BUILD_TESTS)
  add_library(qv_impwiz_fakes STATIC ${PROJECT_SOURCE_DIR}/testsupport/impwiz/fakeconverters.cpp)
  target_compile_options(qv_impwiz_fakes PRIVATE ${QV_WARNINGS})
  target_include_directories(qv_impwiz_fakes PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qv_impwiz_fakes PUBLIC qvconverters qvtranscript qv_testsupport)
endif()
qv_test(qvimpwiz_sheet_tests
  LIBS qvimpwizard qv_impwiz_fakes qv_ptxfixture qv_fs_testkit qv_testsupport qv_testsupport_qt
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txwizard_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/txwizardwindow_test.cpp
  LABELS gui
)

# An exchange package of the case export taken apart by the wizard.
qv_test(qvimpwiz_sheet_qef_tests
  LIBS qvimpwizard qv_impwiz_fakes qvbuildexports qv_imagetestkit qv_ptxfixture qv_testsupport qv_testsupport_qt
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/txqefexport_test.cpp
  LABELS gui
)
