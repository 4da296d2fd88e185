/*
 * Builds small .pex packages from TIFF and PNG members and loads them through CQvImageFIImpl. Page
 * numbers must run on from one member to the next, whatever the number of pages in each. The TIFF
 * pages carry a black band whose position tells their page number, and BandOf reads it back from
 * the bitmap shown. Packages that cannot be read must make Load return 0 and leave a message.
 */
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

using namespace QvImage;
using imagetest::Ink;

namespace {

class PexPluginTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    // The page number a fixture page carries: page p has its band in rows
    // 4p .. 4p+3 of a page made as page p of its file.
    static int BandOf(FIBITMAP* b)
    {
        // Two points inside the band must both be black; for band 3 they are (10, 13) and (11,
        // 14). The first match wins, and -1 means that none of the eight bands was found.
        for (int band = 0; band < 8; ++band)
            if (imagetest::IsBlack(b, 10, band * 4 + 1) && imagetest::IsBlack(b, 11, band * 4 + 2))
                return band;
        return -1;
    }
    qvtest::TempDir m_dir{"qvpex-"};
};

TEST_F(PexPluginTest, OneMultiPageMemberHoldsEveryPage)
{
    // The helper can only mark the test as skipped, so the test itself has to return.
    if (!qvtest::ToolOrSkip("tiffcp"))
        return;
    // The format number is -1 while the plug-in is not registered.
    ASSERT_NE(g_pexFormat, -1);
    imagetest::WriteBilevelTiff(Path("src.tif"), 40, 40, 5, 0);
    ASSERT_TRUE(imagetest::TiffCopy(Path("src.tif"), Path("five.tif"), "g4", "-L"));
    ASSERT_TRUE(imagetest::BuildPex(Path("five.pex"), {{Path("five.tif"), 5}}));
    CQvImageFIImpl image(true);
    // Page 3 is asked for at once, so a page must be reachable without showing the earlier ones
    // first.
    ASSERT_EQ(image.Load(Path("five.pex"), 3), 1) << LastImageMessage();
    EXPECT_EQ(image.GetFormat(), g_pexFormat);
    EXPECT_EQ(image.GetPageCount(), 5);
    EXPECT_EQ(BandOf(image.GetFIBITMAP()), 3);
    image.SetPage(0);
    EXPECT_EQ(BandOf(image.GetFIBITMAP()), 0);
    // The min-is-white G4 page is shown as the source drew it.
    EXPECT_TRUE(imagetest::IsBlack(image.GetFIBITMAP(), 0, 20));
    // Together with the black point before it, this white one fixes the polarity: an inverted page
    // would fail both checks.
    EXPECT_FALSE(imagetest::IsBlack(image.GetFIBITMAP(), 20, 20));
}

TEST_F(PexPluginTest, PagesInsideLaterEntriesAreReachable)
{
    imagetest::WriteBilevelTiff(Path("one.tif"), 40, 40, 1, 0);
    imagetest::WriteBilevelTiff(Path("three.tif"), 40, 40, 3, 0);
    imagetest::WritePicture(Path("last.png"), FIF_PNG, 30, 20, 24);
    // The members hold 1, 3 and 1 pages, five in all.
    ASSERT_TRUE(imagetest::BuildPex(Path("mixed.pex"), {{Path("one.tif"), 1}, {Path("three.tif"), 3}, {Path("last.png"), 1}}));
    CQvImageFIImpl image(false);
    ASSERT_EQ(image.Load(Path("mixed.pex"), 0), 1) << LastImageMessage();
    EXPECT_EQ(image.GetPageCount(), 5);
    // Pages 0 and 1 both show band 0, as each is the first page of its own member. Page 2 is then
    // the second page of three.tif and shows band 1. The PNG has no band and is told by its width
    // of 30.
    struct Case {
        int page, band, width;
    } cases[] = {{0, 0, 40}, {1, 0, 40}, {2, 1, 40}, {3, 2, 40}, {4, -1, 30}};
    for (const auto& c : cases) {
        image.SetPage(c.page);
        ASSERT_TRUE(image.IsLoaded()) << c.page;
        EXPECT_EQ(image.GetSize().Width, float(c.width)) << c.page;
        if (c.band >= 0) {
            EXPECT_EQ(BandOf(image.GetFIBITMAP()), c.band) << c.page;
        }
    }
}

TEST_F(PexPluginTest, UnknownMembersAndDamagedPackagesLoadNothing)
{
    qvtest::WriteText(Path("notes.qqq"), "plain text");
    // The package itself is whole; only its member is of no known format.
    ASSERT_TRUE(imagetest::BuildPex(Path("odd.pex"), {{Path("notes.qqq"), 1}}));
    CQvImageFIImpl image(true);
    EXPECT_EQ(image.Load(Path("odd.pex"), 0), 0);
    EXPECT_FALSE(LastImageMessage().empty());

    // A package whose archive is cut short.
    imagetest::WriteBilevelTiff(Path("one.tif"), 16, 16, 1, 0);
    ASSERT_TRUE(imagetest::BuildPex(Path("whole.pex"), {{Path("one.tif"), 1}}));
    const std::string whole = qvtest::ReadText(Path("whole.pex"));
    // The first half keeps the archive's beginning and loses its end.
    qvtest::WriteText(Path("cut.pex"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(image.Load(Path("cut.pex"), 0), 0);
    EXPECT_FALSE(LastImageMessage().empty());
}

}  // namespace
