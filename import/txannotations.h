// The annotation records the converters read (import/txannotation.h) and
// the line map's packing of page and line.
#pragma once

#include "import/txannotation.h"

#include <cstdint>

// Absolute line number to page * 256 + line.
inline int32_t LineMapPage(int32_t value) { return value >> 8; }
inline int32_t LineMapLine(int32_t value) { return value & 0xFF; }
