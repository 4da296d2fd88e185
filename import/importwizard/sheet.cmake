# -- sheet: the import session, source kinds, conversion dispatch, output,
# and the case edition's source steps
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/txwizard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txsources.cpp
)
list(APPEND QV_IMPWIZ_LIBS qvimpcore qvconverters qvtranscript_ui qvbundle qvtranscript qvutil basalt)
