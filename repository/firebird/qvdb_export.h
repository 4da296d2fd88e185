// Export marker of libqvdb.so: the connection records, the exception raisers,
// the secret encipherment, the builder entry and the repository interfaces
// carry QVDB_EXPORT; everything else the library compiles (its own copy of
// the foundation library) stays hidden.
#pragma once

#define QVDB_EXPORT __attribute__((visibility("default")))
