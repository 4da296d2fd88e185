# The pages of the plain-text road: layout, confirmation with its preview,
# the advanced line and page number pages and the repaginate page.
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/previewtx.cpp
)
list(APPEND QV_IMPWIZ_LIBS qvtxcontrol qvshellbase qvtranscript qv_ui qvutil_ui qvutil basalt)
