# The wizard window, the page bases, the delayed buttons, the file dialog
# base and the two edition wizards.
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/timeddelaybutton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wizard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wizpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txwizpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/specialselectfiledlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvtxwiz.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pubtxwiz.cpp
)
list(APPEND QV_IMPWIZ_LIBS qv_ui qvutil_ui qvshelldialogs qvutil qvbundle qvtranscript basalt)
# Built apart, so that a suite of the frame alone does not pull them in.
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/qvtxwiz.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pubtxwiz.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
