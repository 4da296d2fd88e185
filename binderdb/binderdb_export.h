// Export marker of the case database classes that libdossel.so hands to
// its host (the opened case, its data group and what comes with them).
// The classes carry BINDERDB_EXPORT; everything else stays hidden. Only
// libdossel.so links the case database, and it binds its own calls to its
// own copy (-Bsymbolic-functions), so a host's copy is never called in its
// place.
#pragma once

#define BINDERDB_EXPORT __attribute__((visibility("default")))
