// Export marker of the repository manager's names that libdossel.so hands
// to its host. The marked names keep default visibility in the archive;
// every shared library but libdossel.so links the archive with its symbols
// made local (qv_case_library_exports in cmake/Quovella.cmake), so that only
// the case library exports them.
#pragma once

#define REPOMANAGER_EXPORT __attribute__((visibility("default")))
