// Export marker of libdossel.so: the classes and functions the host calls
// carry DOSSEL_EXPORT; everything else the library compiles stays hidden.
#pragma once

#define DOSSEL_EXPORT __attribute__((visibility("default")))
