# -- sheet: the import session, source kinds, conversion dispatch, output,
# and the case edition's source steps
list(APPEND QV_IMPWIZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/txwizard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txsources.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvtxsources.cpp
)
list(APPEND QV_IMPWIZ_LIBS qvimpcore qvconverters qvtranscript_ui qvbundle qvtranscript qvutil basalt)
# Compiled alone: their helpers' names stay out of the other shares' units.
set_source_files_properties(
  ${CMAKE_CURRENT_SOURCE_DIR}/txwizard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/txsources.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/qvtxsources.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
