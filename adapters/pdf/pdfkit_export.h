// Export marker of libqvpdf.so; everything else in it stays hidden.
#pragma once

#define QVPDF_EXPORT __attribute__((visibility("default")))
