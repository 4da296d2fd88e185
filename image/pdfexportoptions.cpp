/*
 * Keeps six PDF export values in the registry, below a root chosen by edition, and tells a
 * listener when they change. Two further fields are derived from them: ExportResolution from
 * PdfImageResolution on Load, and UseImageExtraction from PdfMethod on Load and Save. Separate
 * functions create images, test file names and build a file-dialog filter from FreeImage's list of
 * formats.
 */
#include "image/pdfexportoptions.h"

#include "base/lascii.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "util/imagekind.h"

#include <new>

namespace reg = platform::registry;

namespace pub4compat {

namespace {
// The order must match the arrays in Load and Save, which pair names and fields by index. Load
// also relies on PdfImageResolution being number 3.
constexpr const char* kNames[] = {"PdfImageType", "PdfColorFormat", "PdfImageFormat",
                                  "PdfImageResolution", "PdfJpegQuality", "PdfMethod"};
}

CPdfExportOptions::CPdfExportOptions(std::shared_ptr<IPdfOptionsNotifier> notifier, bool viewerEdition)
    : ViewerEdition(viewerEdition), Notifier(std::move(notifier))
{
}

// Creates the root if it does not exist yet. The caller closes the key; null means it could not be
// opened.
CDrxSettings::HKEY CPdfExportOptions::OpenRootKey()
{
    HKEY key = nullptr;
    const char* root = ViewerEdition ? "SOFTWARE\\Quovella\\Parvex Bundle Viewer" : "SOFTWARE\\Quovella\\Harl Rariduvuv";
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, root, reg::KEY_READ | reg::KEY_WRITE, &key) != reg::ERROR_SUCCESS)
        return nullptr;
    return key;
}

// The values live below this object's own root, which the base's kept
// handles (keyed by the process-wide root) do not know: read and written
// here directly.
bool CPdfExportOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    int32_t* fields[] = {&PdfImageType, &PdfColorFormat, &PdfImageFormat, &PdfImageResolution, &PdfJpegQuality, &PdfMethod};
    HKEY root = OpenRootKey();
    HKEY key = nullptr;
    // The key name starts with a backslash, which is cut off to make it relative to the root:
    // "Settings\PdfExport".
    if (root && reg::OpenKey(root, GetKeyName().substr(1), reg::KEY_READ, &key) == reg::ERROR_SUCCESS) {
        for (size_t i = 0; i < 6; ++i) {
            // QueryValue may change the size, so it is set afresh for each value. A value that is
            // missing, of another type or not 4 bytes long leaves its field as it was.
            uint32_t type = 0, value = 0, size = 4;
            if (reg::QueryValue(key, kNames[i], &type, reinterpret_cast<uint8_t*>(&value), &size) ==
                    reg::ERROR_SUCCESS &&
                type == reg::REG_DWORD && size == 4)
                *fields[i] = int32_t(value);
            if (i == 3)
                ExportResolution = PdfImageResolution;
        }
        reg::CloseKey(key);
    } else {
        // Without a stored key the resolution already in the object is used, so both resolution
        // fields agree on either path.
        ExportResolution = PdfImageResolution;
    }
    reg::CloseKey(root);
    UseImageExtraction = PdfMethod == 0;
    // Missing settings are no failure: the fields then keep their present values.
    return true;
}

bool CPdfExportOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    // Brings the derived flag into line in case PdfMethod was changed directly.
    UseImageExtraction = PdfMethod == 0;
    const int32_t values[] = {PdfImageType, PdfColorFormat, PdfImageFormat, PdfImageResolution, PdfJpegQuality, PdfMethod};
    HKEY root = OpenRootKey();
    if (!root)
        return false;
    bool ok = false;
    {
        // The inner block ends the transaction before the root key is closed.
        reg::Transaction transaction;
        HKEY key = nullptr;
        if (reg::CreateKey(root, GetKeyName().substr(1), reg::KEY_READ | reg::KEY_WRITE, &key) == reg::ERROR_SUCCESS) {
            ok = true;
            // SetDword stands before "&& ok", so all six writes are tried even after one fails,
            // while ok stays false.
            for (size_t i = 0; i < 6; ++i)
                ok = reg::SetDword(key, kNames[i], uint32_t(values[i])) == reg::ERROR_SUCCESS && ok;
            reg::CloseKey(key);
        }
        // Commits only when the key was opened and all six values were written.
        ok = ok && transaction.Commit() == reg::ERROR_SUCCESS;
    }
    reg::CloseKey(root);
    return ok;
}

// UseImageExtraction is left out, as it follows from PdfMethod. Notifiers are equal only when they
// are the same object.
bool CPdfExportOptions::IsEqual(const CPdfExportOptions& o) const
{
    return PdfImageType == o.PdfImageType && ExportResolution == o.ExportResolution &&
           PdfJpegQuality == o.PdfJpegQuality && PdfColorFormat == o.PdfColorFormat &&
           PdfImageFormat == o.PdfImageFormat && PdfImageResolution == o.PdfImageResolution &&
           PdfMethod == o.PdfMethod && ViewerEdition == o.ViewerEdition && Notifier == o.Notifier;
}

bool CPdfExportOptions::Update(const CPdfExportOptions& other)
{
    // Equal options count as success, with nothing written and nobody notified.
    if (IsEqual(other))
        return true;
    // This copies the edition and the notifier too, so the values are stored under the other
    // object's root and its listener is the one told.
    Assign(other);
    const bool stored = Save();
    // The listener is told even when storing failed, because the values in memory have changed.
    if (Notifier)
        Notifier->OptionsChanged();
    return stored;
}

// Unlike Update, this stores without comparing, for fields that were changed directly.
bool CPdfExportOptions::SaveAndNotify(bool notify)
{
    const bool stored = Save();
    if (notify && Notifier)
        Notifier->OptionsChanged();
    return stored;
}

}  // namespace pub4compat

CQvImage* CreateQvImage(bool display)
{
    return new (std::nothrow) CQvImageFIImpl(display);
}

bool IsConvertibleFileType(const std::string& fileName)
{
    const int kind = GetImageFileKind(fileName);
    return kind != kImageKindNone && kind != kImageKindJbig2;
}

bool HasPdfExtension(const std::string& fileName) { return QVFC::AsciiEndsWithNoCase(fileName, ".pdf"); }
bool HasPexExtension(const std::string& fileName) { return QVFC::AsciiEndsWithNoCase(fileName, ".pex"); }

bool IsJbig2Format(const std::string& fileName)
{
    // While no JBIG2 format is registered, an unrecognised name would also give FIF_UNKNOWN and
    // compare equal; the first test prevents that.
    return QvImage::g_jbig2Format != FIF_UNKNOWN &&
           FreeImage_GetFIFFromFilename(fileName.c_str()) == QvImage::g_jbig2Format;
}

// For "a.jpg" and "b.jpeg" FreeImage names the same format, so one entry results: "JPEG File
// (*.jpg;...)|*.jpg;...|". Names of unknown formats add nothing.
std::string BuildFreeImageFilter(const std::vector<std::string>& fileNames, std::vector<std::string>& extensions)
{
    std::string filter;
    extensions.clear();
    for (const auto& name : fileNames) {
        const FREE_IMAGE_FORMAT f = FreeImage_GetFIFFromFilename(name.c_str());
        if (f == FIF_UNKNOWN)
            continue;
        const char* formatName = FreeImage_GetFormatFromFIF(f);
        const char* list = FreeImage_GetFIFExtensionList(f);
        if (!formatName || !*formatName || !list)
            continue;
        std::vector<std::string> exts;
        std::string all = list;
        // Splits the list at commas and skips empty pieces: "tif,,tiff" gives "tif" and "tiff".
        // After the last piece, at is one past the size, which ends the loop.
        for (size_t at = 0; at <= all.size();) {
            const size_t comma = all.find(',', at);
            const size_t end = comma == std::string::npos ? all.size() : comma;
            if (end > at)
                exts.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        if (exts.empty())
            continue;
        // A format is recognised by its first extension, so further names of the same format are
        // skipped.
        bool seen = false;
        for (const auto& e : extensions)
            seen = seen || e == exts[0];
        if (seen)
            continue;
        extensions.push_back(exts[0]);
        std::string patterns;
        for (const auto& e : exts)
            patterns += "*." + e + ";";
        // Removes the semicolon after the last pattern; exts is not empty here, so there is one to
        // remove.
        patterns.pop_back();
        if (patterns.size() > 1)
            filter += std::string(formatName) + " File (" + patterns + ")|" + patterns + "|";
    }
    return filter;
}
