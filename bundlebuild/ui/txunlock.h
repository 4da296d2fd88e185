// UnlockTranscript lives with the transcript library's forms; this name
// stays for the bundle builder's callers.
#pragma once

#include "transcript/ui/txreaderprompt.h"
