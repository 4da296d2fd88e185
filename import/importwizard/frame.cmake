# The wizard window, the page bases, the delayed buttons, the file dialog
# base and the two edition wizards.
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/timeddelaybutton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wizard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wizpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txwizpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/specialselectfiledlg.cpp
)
list(APPEND QV_IMPWIZ_LIBS qv_ui qvutil_ui qvutil basalt)
