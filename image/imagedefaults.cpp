#include "image/imagedefaults.h"

#include "base/sdlogger.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string FormatTiff(const char* module, const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    return std::string(module ? module : "libtiff") + ": " + text;
}

// libtiff reports a look-up of a tag it has no field for as an error
// ("TIFFFieldWithTag: Internal error, unknown tag 0x829a"). FreeImage's
// metadata reader asks for every EXIF tag of every TIFF it opens, so these
// are questions answered "no", not faults of the file: debug, not error.
bool IsUnknownTagLookup(const char* module, const char* format)
{
    static constexpr char kLookup[] = "Internal error, unknown tag";
    return module != nullptr && format != nullptr && std::strcmp(module, "TIFFFieldWithTag") == 0 &&
           std::strncmp(format, kLookup, sizeof kLookup - 1) == 0;
}

// libtiff also reports, as an error, a tag of a custom directory (EXIF,
// GPS) that it knows by name but has no way to store ("Defined
// set_field_type of custom tag ... and thus tag is not read from file"): the
// tag is skipped and the page reads whole, so this too is debug.
bool IsCustomTagNotRead(const char* format)
{
    return format != nullptr && std::strstr(format, "custom tag") != nullptr &&
           std::strstr(format, "not read from file") != nullptr;
}

void TiffError(const char* module, const char* format, va_list args)
{
    if (!IsUnknownTagLookup(module, format) && !IsCustomTagNotRead(format))
        SDLogPPError(FormatTiff(module, format, args));
    else if (SDLoggingAtLevel(0))
        SDLogPPDebug(FormatTiff(module, format, args));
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
    ReleaseKeptPdfDocument();
    FreeImage_SetOutputMessage(nullptr);
}

}  // namespace QvImage
