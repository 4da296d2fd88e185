// The image library's start-up and shut-down: FreeImage's message callback,
// libtiff's message handlers (both to the log), the three local plug-ins
// registered in the order JBIG2, PDF, PEX and their format ids kept in
// image/plugins.h (-1 for a plug-in that did not register).
#pragma once

#include <cstdint>

namespace QvImage {

void InstallImageLibrary();
// Clears the callback and the ids.
void ShutdownImageLibrary();

// The display limits the portable exhibit plug-in read at registration
// (0: none): pixels, and dots per metre.
uint32_t PexPixelLimit();
// Frees the exhibit the plug-in keeps between FreeImage's page locks.
void ReleaseKeptPexPackage();
// Frees the PDF document the PDF plug-in keeps between FreeImage's page locks.
void ReleaseKeptPdfDocument();
uint32_t PexDpmLimit();

}  // namespace QvImage
