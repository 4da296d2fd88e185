// The back end's version, which hosts read before they take a builder.
#pragma once

#include "repository/firebird/qvdb_export.h"

// 9.0: the repository layout this back end speaks.
QVDB_EXPORT float Version();
