# -- sheet: source kinds and the package members' text tests
list(APPEND QV_IMPCORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sourcekind.cpp)
list(APPEND QV_IMPCORE_LIBS qvtranscript qvutil)
