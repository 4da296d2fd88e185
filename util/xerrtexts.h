// The message texts of the error codes, a table of its own: only the
// deliverables that carry the texts link `qvutil_xerrtexts` and call
// XErrUseBuiltInMessages(); in the others every report reads
// "Problem <code> occurred.".
//
// Threads: call XErrUseBuiltInMessages at start-up, before other threads.
#pragma once

#include "util/xerr.h"

#include <cstddef>

// The template of a code, or null when the table has none.
const char* XErrBuiltInMessage(const char* code);
// Installs XErrBuiltInMessage as the message lookup; returns the one before.
XErrMessageLookup XErrUseBuiltInMessages();

// The table itself, for tests and tools: code and template pairs.
struct XErrMessageEntry {
    const char* code;
    const char* text;
};
const XErrMessageEntry* XErrBuiltInTable(size_t* count);
