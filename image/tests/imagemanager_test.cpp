/*
 * Checks package export, the TIFF inversion rule and the stored original resolution against real
 * files. Before each test the fixture writes a three-page TIFF, wraps it in a package and makes an
 * empty output folder. The tests then look at return values, folder listings and file contents,
 * and use external TIFF tools where ToolOrSkip accepts them.
 */
#include "image/imagemanager.h"
#include "image/pdfexportoptions.h"
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <regex>

using namespace QvImage;

namespace {

class ImageManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        imagetest::WriteBilevelTiff(Path("three.tif"), 48, 32, 3, 0);
        ASSERT_TRUE(imagetest::BuildPex(Path("exh.pex"), {{Path("three.tif"), 3}}));
        ASSERT_EQ(mkdir(Out().c_str(), 0700), 0);
    }
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    std::string Out() const { return m_dir.Path() + "/out"; }
    // GoogleTest builds a new fixture object for each test, so no test sees another's files.
    qvtest::TempDir m_dir{"qvimgman-"};
};

// Matches the page callback of SavePEXAs; context must point to a std::vector<int>.
void Collect(short page, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(page);
}

int TiffPages(const std::string& path)
{
    // Without output the result is -1, which cannot be mistaken for a file of 0 pages.
    auto text = qvtest::RunToolText({"tiffinfo", path});
    if (!text)
        return -1;
    int n = 0;
    for (size_t at = text->find("TIFF Directory"); at != std::string::npos; at = text->find("TIFF Directory", at + 1))
        ++n;
    return n;
}

TEST_F(ImageManagerTest, SavePexAsWritesPageFilesOrOneMultiPageTiff)
{
    std::vector<int> pages;
    // Folder, name and extension carry a trailing slash and dots here and none in the TIFF call
    // below; both spellings must work. The callback counts pages from 0, the file names from 1.
    ASSERT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out() + "/", "Exh.", ".jpg", Collect, &pages), 1);
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(qvtest::FolderNames(Out()), (std::vector<std::string>{"Exh-1.jpg", "Exh-2.jpg", "Exh-3.jpg"}));

    pages.clear();
    ASSERT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out(), "Exh", "tif", Collect, &pages), 1);
    EXPECT_EQ(pages.size(), 3u);
    ASSERT_TRUE(qvtest::Exists(Out() + "/Exh.tif"));
    if (qvtest::ToolOrSkip("tiffinfo")) {
        EXPECT_EQ(TiffPages(Out() + "/Exh.tif"), 3);
    }

    EXPECT_EQ(CImageManager::SavePEXAs(Path("three.tif"), Out(), "T", "jpg", nullptr, nullptr), 0);
    EXPECT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out(), "U", "xyz", nullptr, nullptr), 0);
    // Three JPEGs and one TIFF: the two refused calls added nothing.
    EXPECT_EQ(qvtest::FolderNames(Out()).size(), 4u);
}

TEST_F(ImageManagerTest, FailedWritesReportFailureAndKeepOldFiles)
{
    ASSERT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out(), "Exh", "tif", nullptr, nullptr), 1);
    ASSERT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out(), "Exh", "png", nullptr, nullptr), 1);
    const std::string tif = qvtest::ReadText(Out() + "/Exh.tif");
    const std::string png = qvtest::ReadText(Out() + "/Exh-2.png");
    for (auto op : {platform::fs::Op::Write, platform::fs::Op::Flush, platform::fs::Op::Rename}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        {
            // The inner block destroys the faulty file system before the old contents are read
            // back.
            platform::fs::FaultyFileSystem faulty;
            faulty.FailNth(op, 1, EIO, "Exh");
            EXPECT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out(), "Exh", "tif", nullptr, nullptr), 0);
        }
        EXPECT_EQ(qvtest::ReadText(Out() + "/Exh.tif"), tif);
        {
            platform::fs::FaultyFileSystem faulty;
            // Failing on the second page's file makes the export break off in the middle.
            faulty.FailNth(op, 1, EIO, "Exh-2");
            EXPECT_EQ(CImageManager::SavePEXAs(Path("exh.pex"), Out(), "Exh", "png", nullptr, nullptr), 0);
        }
        EXPECT_EQ(qvtest::ReadText(Out() + "/Exh-2.png"), png);
    }
    EXPECT_EQ(qvtest::FolderNames(Out()).size(), 4u);  // no temporaries left beside them
}

TEST_F(ImageManagerTest, TiffInversionRule)
{
    if (!qvtest::ToolOrSkip("tiffcp"))
        return;
    // Expected values: the fax codecs need inversion when min-is-black, packbits when
    // min-is-white, and LZW with min-is-white does not.
    struct Case {
        const char* compression;
        int photometric;
        int expected;
    } cases[] = {{"g4", 1, 1}, {"g4", 0, 0}, {"g3", 1, 1}, {"packbits", 0, 1}, {"packbits", 1, 0}, {"lzw", 0, 0}};
    for (const auto& c : cases) {
        imagetest::WriteBilevelTiff(Path("src.tif"), 16, 8, 2, c.photometric);
        ASSERT_TRUE(imagetest::TiffCopy(Path("src.tif"), Path("c.tif"), c.compression, "-L"));
        EXPECT_EQ(CImageManager::TiffPageNeedsInvert(Path("c.tif"), 1), c.expected) << c.compression << c.photometric;
        // The file has pages 0 and 1, so index 2 is past the end and must give 0.
        EXPECT_EQ(CImageManager::TiffPageNeedsInvert(Path("c.tif"), 2), 0);
    }
    imagetest::WritePicture(Path("grey.tif"), FIF_TIFF, 8, 8, 8);
    EXPECT_EQ(CImageManager::TiffPageNeedsInvert(Path("grey.tif"), 0), 0);
    EXPECT_EQ(CImageManager::TiffPageNeedsInvert(Path("none.tif"), 0), 0);
}

TEST_F(ImageManagerTest, OriginalResolutionIsPreferred)
{
    // 11811 dots per metre x 0.0254 is 300 dpi.
    imagetest::WritePicture(Path("a.bmp"), FIF_BMP, 8, 8, 24, 11811);
    CQvImageFIImpl image(false);
    ASSERT_EQ(image.Load(Path("a.bmp"), 0), 1);
    EXPECT_NEAR(image.GetOriginalRes().Width, 300, 0.1);
    // The override changes only the original resolution; GetRes still reports the 300 dpi of the
    // file.
    CImageManager::SetOriginalRes(image.GetFIBITMAP(), 150.0);
    EXPECT_EQ(image.GetOriginalRes().Width, 150);
    EXPECT_NEAR(image.GetRes().Width, 300, 0.1);
}

}  // namespace
