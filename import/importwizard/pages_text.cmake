# The pages of the plain-text road: layout, confirmation with its preview,
# the advanced line and page number pages and the repaginate page (with the
# wizard's repagination step, txrepaginate.cpp), and the wizard's Sanction
# database step over the Qt-free import (sanctionsource.cpp).
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/previewtx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txtextpages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txlayoutpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txlengthpage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txadvancedpages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txrepaginatepage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txrepaginate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sanctionsource.cpp
)
list(APPEND QV_IMPWIZ_LIBS qvtxcontrol qvshellbase qvconverters qvtranscript qv_ui qvutil_ui qvutil basalt)
