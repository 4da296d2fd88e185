// How PDF pages become page images for readers of the older bundle format
// (settings key "\Settings\PdfExport" below the edition's own root), the
// factory of multi-page images and the image-file tests by name.
#pragma once

#include "util/settings.h"

#include <memory>
#include <string>
#include <vector>

class CQvImage;

class IPdfOptionsNotifier {
public:
    virtual ~IPdfOptionsNotifier() = default;
    virtual void OptionsChanged() = 0;
};

namespace pub4compat {

class CPdfExportOptions : public CDrxSettings {
public:
    CPdfExportOptions(std::shared_ptr<IPdfOptionsNotifier> notifier, bool viewerEdition);
    CPdfExportOptions(const CPdfExportOptions&) = default;
    CPdfExportOptions& operator=(const CPdfExportOptions&) = default;

    // The six values in one registry transaction; Save answers whether they
    // were all stored (nothing is stored otherwise).
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\PdfExport"; }
    HKEY OpenRootKey() override;

    void Assign(const CPdfExportOptions& other) { *this = other; }
    bool IsEqual(const CPdfExportOptions& other) const;
    // Stores and notifies when other differs; false when storing failed.
    bool Update(const CPdfExportOptions& other);
    [[nodiscard]] bool SaveAndNotify(bool notify);

    bool UseImageExtraction = true;
    int32_t PdfImageType = 0;
    int32_t ExportResolution = 150;
    int32_t PdfJpegQuality = 75;
    int32_t PdfColorFormat = 0;
    int32_t PdfImageFormat = 0;
    int32_t PdfImageResolution = 150;
    int32_t PdfMethod = 0;
    bool ViewerEdition;
    std::shared_ptr<IPdfOptionsNotifier> Notifier;
};

}  // namespace pub4compat

// A new FreeImage image with the display flag, owned by the caller; none
// when memory runs out.
CQvImage* CreateQvImage(bool display);
bool IsConvertibleFileType(const std::string& fileName);
bool HasPdfExtension(const std::string& fileName);
bool HasPexExtension(const std::string& fileName);
bool IsJbig2Format(const std::string& fileName);
// "<format> File (*.a;*.b)|*.a;*.b|" per distinct format of the names, in
// order of first appearance; the first extension of each in extensions.
std::string BuildFreeImageFilter(const std::vector<std::string>& fileNames, std::vector<std::string>& extensions);
