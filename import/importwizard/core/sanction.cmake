# The Sanction transcript database (its reading and its import into the
# wizard's plain-text road), name splitting, the whole-file buffer.
list(APPEND QV_IMPCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sanctiondb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sanctionimport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/importfilebuffer.cpp)
list(APPEND QV_IMPCORE_LIBS qvutildb qvtranscript qvutil qvfc qv_fs basalt)
