// The shell suites' name for the shared log watch.
#pragma once

#include "testsupport/logwatch.h"

namespace shelltest {
using qvtest::LogFile;
using qvtest::LogWatch;
using qvtest::ReadLog;
}  // namespace shelltest
