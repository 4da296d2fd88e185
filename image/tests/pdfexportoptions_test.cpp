/*
 * Checks that PDF export options survive storage in the registry, and that file names are
 * classified and listed in filters as expected. The option tests save through CPdfExportOptions
 * and mostly read the raw values back with Stored, so an error in loading cannot hide one in
 * saving. They share one key for each edition, so each test first saves the values it relies on.
 * The file type tests need no stored state.
 */
#include "image/pdfexportoptions.h"
#include "image/qvimage.h"
#include "platform/registry/registry_testing.h"

#include <gtest/gtest.h>

#include <memory>

namespace reg = platform::registry;
using pub4compat::CPdfExportOptions;

namespace {

struct CountingNotifier : IPdfOptionsNotifier {
    void OptionsChanged() override { ++calls; }
    int calls = 0;
};

// Gives 0xFFFFFFFF when the key cannot be opened or the value is not filled in, a number no test
// expects.
uint32_t Stored(bool viewer, const char* name)
{
    reg::HKEY key = nullptr;
    const std::string path = std::string(viewer ? "SOFTWARE\\Quovella\\Parvex Bundle Viewer" : "SOFTWARE\\Quovella\\Harl Rariduvuv") +
                             "\\Settings\\PdfExport";
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return 0xFFFFFFFFu;
    uint32_t type = 0, value = 0xFFFFFFFFu, size = 4;
    reg::QueryValue(key, name, &type, reinterpret_cast<uint8_t*>(&value), &size);
    reg::CloseKey(key);
    return value;
}

TEST(PdfExportOptions, StoresDefaultsKeepsEditionsApartAndNotifiesOnChange)
{
    auto notifier = std::make_shared<CountingNotifier>();
    CPdfExportOptions publisher(notifier, false);
    ASSERT_TRUE(publisher.Save());
    struct Expect {
        const char* name;
        uint32_t value;
    } defaults[] = {{"PdfImageType", 0},         {"PdfColorFormat", 0}, {"PdfImageFormat", 0},
                    {"PdfImageResolution", 150}, {"PdfJpegQuality", 75}, {"PdfMethod", 0}};
    for (const auto& d : defaults)
        EXPECT_EQ(Stored(false, d.name), d.value) << d.name;

    CPdfExportOptions viewer(nullptr, true);
    viewer.PdfMethod = 1;
    viewer.PdfImageResolution = 300;
    ASSERT_TRUE(viewer.Save());
    CPdfExportOptions reread(nullptr, true);
    reread.Load();
    // Load also sets the derived members: PdfMethod 1 turns extraction off, and the stored 300
    // becomes the export resolution.
    EXPECT_FALSE(reread.UseImageExtraction);
    EXPECT_EQ(reread.ExportResolution, 300);
    // Still the publisher's 0, although the viewer has just saved 1 under the same name.
    EXPECT_EQ(Stored(false, "PdfMethod"), 0u);

    CPdfExportOptions changed(publisher);
    changed.PdfImageFormat = 2;
    EXPECT_TRUE(publisher.Update(changed));
    EXPECT_EQ(notifier->calls, 1);
    EXPECT_EQ(Stored(false, "PdfImageFormat"), 2u);
    // Nothing differs the second time, so Update succeeds without another notification.
    EXPECT_TRUE(publisher.Update(changed));
    EXPECT_EQ(notifier->calls, 1);
}

TEST(PdfExportOptions, AFailedWriteStoresNothingAndIsReported)
{
    CPdfExportOptions stored(nullptr, false);
    stored.PdfJpegQuality = 50;
    stored.PdfColorFormat = 1;
    ASSERT_TRUE(stored.Save());
    auto notifier = std::make_shared<CountingNotifier>();
    CPdfExportOptions options(notifier, false);
    options.Load();
    CPdfExportOptions changed(options);
    changed.PdfJpegQuality = 100;
    changed.PdfColorFormat = 2;
    // The failure strikes at different points of the save, so values written before it must be
    // undone as well.
    for (int n : {0, 1, 3}) {
        platform::registry::testing::FailWriteStatementAfter(n);
        EXPECT_FALSE(changed.SaveAndNotify(false)) << n;
        // Turns the failure off again before the stored values are checked.
        platform::registry::testing::FailWriteStatementAfter(-1);
        EXPECT_EQ(Stored(false, "PdfJpegQuality"), 50u) << n;
        EXPECT_EQ(Stored(false, "PdfColorFormat"), 1u) << n;
    }
}

TEST(ImageFileTypes, ByName)
{
    // A PDF counts as convertible too, while "pdfx" shows that the whole extension has to match,
    // not just its start.
    struct Case {
        const char* name;
        bool convertible, pdf, pex;
    } cases[] = {{"scan.JPG", true, false, false}, {"scan.jb2", false, false, false},
                 {"brief.PDF", true, true, false}, {"brief.pdfx", false, false, false},
                 {"exh.Pex", false, false, true},  {"noextension", false, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsConvertibleFileType(c.name), c.convertible) << c.name;
        EXPECT_EQ(HasPdfExtension(c.name), c.pdf) << c.name;
        EXPECT_EQ(HasPexExtension(c.name), c.pex) << c.name;
    }
}

TEST(ImageFileTypes, FilterListsEachFormatOnce)
{
    std::vector<std::string> extensions;
    // "tif" and "tiff" share one entry, listed under "tif", and a name without an extension adds
    // none.
    const std::string filter = BuildFreeImageFilter({"a.tif", "b.tiff", "c.png", "noext"}, extensions);
    EXPECT_EQ(filter, "TIFF File (*.tif;*.tiff)|*.tif;*.tiff|PNG File (*.png)|*.png|");
    EXPECT_EQ(extensions, (std::vector<std::string>{"tif", "png"}));
    // The vector still holds two extensions from the call above, so this also shows that it is
    // emptied.
    EXPECT_EQ(BuildFreeImageFilter({}, extensions), "");
    EXPECT_TRUE(extensions.empty());
}

TEST(ImageFileTypes, FactoryMakesImagesWithTheDisplayFlag)
{
    std::unique_ptr<CQvImage> shown(CreateQvImage(true));
    std::unique_ptr<CQvImage> processed(CreateQvImage(false));
    ASSERT_TRUE(shown && processed);
    EXPECT_TRUE(shown->IsDisplay());
    EXPECT_FALSE(processed->IsDisplay());
}

}  // namespace
