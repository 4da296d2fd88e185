# -- sheet: the import session, source kinds, conversion dispatch, output,
# and the case edition's source steps
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/txwizard.cpp
)
list(APPEND QV_IMPWIZ_LIBS qvimpcore qvconverters qvbundle qvtranscript qvutil basalt)
