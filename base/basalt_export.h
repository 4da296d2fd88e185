// Export marker of libbasalt.so. Everything the base kit offers other
// deliverables carries BASALT_EXPORT; the rest stays hidden.
#pragma once

#if defined(BASALT_BUILDING)
#define BASALT_EXPORT __attribute__((visibility("default")))
#else
#define BASALT_EXPORT __attribute__((visibility("default")))
#endif
