#include "image/imagedefaults.h"

#include "base/sdlogger.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

std::string FormatTiff(const char* module, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return std::string(module ? module : "libtiff") + ": " + text;
}

void TiffError(const char* module, const char* format, va_list args)
{
    SDLogPPError(FormatTiff(module, format, args));
}

void TiffWarning(const char* module, const char* format, va_list args)
{
    SDLogPPDebug(FormatTiff(module, format, args));
}

bool g_installed = false;

}  // namespace

namespace QvImage {

void InstallImageLibrary()
{
    if (g_installed)
        return;
    g_installed = true;
    FreeImage_SetOutputMessage(CQvImageFIImpl::OutputMessage);
    // After FreeImage's own TIFF reader set its handlers: libtiff speaks to
    // the log directly, never through FreeImage's fixed message buffer.
    TIFFSetErrorHandler(TiffError);
    TIFFSetWarningHandler(TiffWarning);
    FreeImage_RegisterLocalPlugin(JBig2Init, nullptr, nullptr, nullptr, nullptr);
    FreeImage_RegisterLocalPlugin(PDFInit, nullptr, nullptr, nullptr, nullptr);
    FreeImage_RegisterLocalPlugin(PEXInit, nullptr, nullptr, nullptr, nullptr);
    g_jbig2Format = FreeImage_GetFIFFromFormat("JBIG2");
    g_pexFormat = FreeImage_GetFIFFromFormat("PEX");
    g_pdfFormat = FreeImage_GetFIFFromFormat("PDF");
}

void ShutdownImageLibrary()
{
    ReleaseKeptPexPackage();
    FreeImage_SetOutputMessage(nullptr);
}

}  // namespace QvImage
