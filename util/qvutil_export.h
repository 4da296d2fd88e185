// Export marker of the utility classes that libdossel.so hands to its host
// (the case database's connection base and the XML document the navigation
// calls fill). The marked classes keep default visibility in the archive;
// every shared library but libdossel.so links the archive with its symbols
// made local (qv_case_library_exports in cmake/Quovella.cmake), so that only
// the case library exports them.
#pragma once

#define QVUTIL_EXPORT __attribute__((visibility("default")))
