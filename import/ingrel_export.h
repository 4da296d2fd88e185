// Export marker of libingrel.so: the import library's entry points and the
// records that cross into its host carry INGREL_EXPORT; the rest stays
// hidden.
#pragma once

#define INGREL_EXPORT __attribute__((visibility("default")))
