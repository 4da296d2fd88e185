# The open, properties and summary pages. Their window-free rules (the
# bundle check, the option tables, the texts) are a library of their own,
# so that the fuzz build and the rule tests link no widgets.
qv_library(qvimppagerules
  ${CMAKE_CURRENT_LIST_DIR}/txversionlimit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/txpagerules.cpp
)
target_link_libraries(qvimppagerules PUBLIC qvbundle qvutil)
set_target_properties(qvimppagerules PROPERTIES AUTOMOC OFF)

list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/txopenpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvtxopenpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pubtxopenpage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qvtxpropertiespage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/txmultisummarypage.cpp
)
list(APPEND QV_IMPWIZ_LIBS qvimppagerules qv_ui qvutil_ui qvshellbase qvshelldialogs)
