// Export marker of libqvocr.so; everything else in it stays hidden.
#pragma once

#define QVOCR_EXPORT __attribute__((visibility("default")))
