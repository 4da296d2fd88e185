// Export marker of libtallis.so: the three C entry points and the client
// interface ITallis carry TALLIS_EXPORT; everything else stays hidden.
#pragma once

#define TALLIS_EXPORT __attribute__((visibility("default")))
