// strftime with the Windows C library's meaning of the "#" flag, in the C
// locale whatever the process locale is:
//   %#c  long date and time, "Tuesday, March 14, 1995, 12:41:29";
//   %#x  long date, "Tuesday, March 14, 1995";
//   %#d %#H %#I %#j %#m %#M %#S %#U %#w %#W %#y %#Y  without leading zeros;
//   "#" on any other conversion is ignored (glibc would change case instead).
// Every other conversion, flag and width is the C locale's strftime.
//
// Threads: safe from any thread. Failure: the empty text for a null pattern
// or a result beyond 1 MiB (only a huge field width gets there); nothing
// throws except std::bad_alloc.
#pragma once

#include "foundation/lstring.h"

#include <ctime>

namespace QVFC {

LString MsStrftime(const char* pattern, const struct tm& time);

}  // namespace QVFC
