// The reports library's per-case managers handed to the project manager:
// at every case open the local or remote word-index manager and report
// controller are made for the case and registered.
#pragma once

#include "caselib/dossel_export.h"

namespace bnd {

// Installs the makers (keeping any others already installed).
DOSSEL_EXPORT void InstallReportsPerCaseMakers();

}  // namespace bnd
