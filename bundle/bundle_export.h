// Export marker of the exhibit package calls that libdossel.so hands to its
// host: opening a package of the opened case by its path and reading its aux
// data and pages. The marked names keep default visibility in the archive;
// every shared library but libdossel.so links the archive with its symbols
// made local (qv_case_library_exports in cmake/Quovella.cmake), so that only
// the case library exports them.
#pragma once

#define BUNDLE_EXPORT __attribute__((visibility("default")))
