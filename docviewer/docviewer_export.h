// Export marker of the citation classes that libdossel.so hands to its host
// (the star annotations a host gives the opened case). The marked names keep
// default visibility in the archive; every shared library but libdossel.so
// links the archive with its symbols made local (qv_case_library_exports in
// cmake/Quovella.cmake), so that only the case library exports them.
#pragma once

#define DOCVIEWER_EXPORT __attribute__((visibility("default")))
