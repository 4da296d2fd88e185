// FreeImage bitmaps shared by several owners. FreeImage stays inside the
// image library: what leaves it is our own picture (print/sigbmp.h's
// CSigPicture) or a packed DIB.
#pragma once

#include "picture/sigbmp.h"

#include <FreeImage.h>

#include <memory>

using SharedFIBitmap = std::shared_ptr<FIBITMAP>;
// Takes ownership of a FreeImage bitmap (null stays empty).
SharedFIBitmap ShareFIBitmap(FIBITMAP* bitmap);
// A copy of a 32-bit bitmap's pixels as our own picture; null for none or
// for another depth.
SharedSigPicture SigPictureFromFIBitmap(FIBITMAP* bitmap);
