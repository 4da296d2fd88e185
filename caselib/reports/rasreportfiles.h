// What the remote access client does with a report file the server made,
// answered by the reports library: the CSV delimiters' XML (a default set
// when the caller gives none), the zipped HTML report unpacked at the page
// the user chose, and a CSV report appended to its destination as the
// local reports append theirs.
#pragma once

#include "caselib/dossel_export.h"

namespace bnd {

// Installs the services for every remote access client of the process.
DOSSEL_EXPORT void InstallRASReportFiles();

}  // namespace bnd
