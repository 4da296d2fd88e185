// JBIG2 files written through the one file layer, so a failed write leaves
// an old file as it was.
#pragma once

#include <FreeImage.h>

#include <string>

namespace JBIG2 {

// Saves a 1-bit bitmap as a JBIG2 file at path. 0, or an errno value when
// the file could not be written (EINVAL when the plug-in could not encode
// the bitmap; it has reported why through FreeImage).
int SaveBitmapToFile(FIBITMAP* bitmap, const std::string& path);

}  // namespace JBIG2
