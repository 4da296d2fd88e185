#include "image/pdfextract.h"

#include "pdffixture.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "platform/fs/faultfs.h"
#include "testsupport/pdfobjects.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The user's answers to the extractor's boxes, and what they said.
std::vector<std::string> g_boxes;
int g_answer = 1;  // OK

// Every box the extractor shows reaches the report hook.
const SDReportHook g_previousHook = SetSDReportHook([](const std::string& text, unsigned) {
    g_boxes.push_back(text);
    return g_answer;
});

}  // namespace

namespace {

using qvtest::Exists;
using qvtest::FolderNames;

constexpr int kJpegW = 64, kJpegH = 48, kBitsW = 16, kBitsH = 8, kColourW = 16, kColourH = 16;

// A PDF of three pages, one picture each: a JPEG, a bilevel and a colour
// picture; what the pictures hold is kept for the checks.
struct PictureFixture {
    qvtest::TempDir dir{"qvpdfextract-"};
    std::string pdf, jpegBytes;
    std::vector<uint8_t> bits;    // the PBM rows: 1 is black
    std::vector<uint8_t> colour;  // R G B rows

    bool Make(const std::string& name = "pictures.pdf")
    {
        FIBITMAP* rgb = FreeImage_Allocate(kJpegW, kJpegH, 24);
        for (int y = 0; y < kJpegH; ++y) {
            BYTE* row = FreeImage_GetScanLine(rgb, y);
            for (int x = 0; x < kJpegW; ++x) {
                row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(x * 4);
                row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(y * 5);
                row[x * 3 + FI_RGBA_BLUE] = 128;
            }
        }
        const std::string jpeg = dir.Path() + "/in.jpg";
        bool saved = FreeImage_Save(FIF_JPEG, rgb, jpeg.c_str(), 0);
        FreeImage_Unload(rgb);
        if (!saved) return false;
        jpegBytes = qvtest::ReadText(jpeg);

        for (int i = 0; i < kBitsW / 8 * kBitsH; ++i) bits.push_back(static_cast<uint8_t>(i % 3 ? 0xF0 : 0x3C));
        qvtest::WriteText(dir.Path() + "/in.pbm", "P4\n16 8\n" + std::string(bits.begin(), bits.end()));
        for (int y = 0; y < kColourH; ++y)
            for (int x = 0; x < kColourW; ++x)
                colour.insert(colour.end(), {uint8_t(x * 12), uint8_t(y * 12), uint8_t(200)});
        qvtest::WriteText(dir.Path() + "/in.ppm", "P6\n16 16\n255\n" + std::string(colour.begin(), colour.end()));

        auto page = [&](const std::string& file) {
            return "%%MediaBox 0 0 200 200\n%%Image Im1 " + dir.Path() + "/" + file +
                   "\nq 100 0 0 50 10 10 cm /Im1 Do Q\n";
        };
        auto made = qvtest::MakePdf(dir, name, {page("in.jpg"), page("in.pbm"), page("in.ppm")});
        if (!made) return false;
        pdf = *made;
        return true;
    }
};

class PdfExtract : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("mutool") || !qvtest::ToolAvailable(CPDFImageExtractor::ToolPath()))
            GTEST_SKIP() << "mutool or pdfimages not installed";
        g_boxes.clear();
        g_answer = 1;
        ASSERT_TRUE(fixture.Make());
        out = fixture.dir.Path() + "/out dir";  // a blank in the path: quoted as one argument
        ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    }
    PictureFixture fixture;
    std::string out;
};

struct Progress : IPdfExtractorProgress {
    std::vector<std::pair<int, int>> calls;
    void OnProgress(int index, int total) override { calls.emplace_back(index, total); }
};

TEST_F(PdfExtract, PicturesBecomeNumberedImageFilesThatShowWhatThePdfShows)
{
    for (const std::string& folder : {out, out + "/"}) {
        Progress progress;
        CPDFImageExtractor extractor(&progress, false);
        std::vector<std::string> files{"stale"};
        ASSERT_TRUE(extractor.SaveAsImageFiles(3, fixture.pdf.c_str(), folder.c_str(), "p", &files)) << folder;
        const std::vector<std::string> expected{out + "/image1.jpg", out + "/image2.tif", out + "/image3.jpg"};
        EXPECT_EQ(files, expected);
        EXPECT_EQ(FolderNames(out), (std::vector<std::string>{"image1.jpg", "image2.tif", "image3.jpg"}));
        EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
        EXPECT_TRUE(g_boxes.empty());

        // The JPEG picture is the PDF's own stream, byte for byte, but for
        // the JFIF resolution: 64 x 48 pixels on 100 x 50 points is 46 x 69
        // dpi (as the helper's listing rounds it).
        const std::string copied = qvtest::ReadText(out + "/image1.jpg");
        ASSERT_EQ(copied.size(), fixture.jpegBytes.size());
        EXPECT_EQ(copied.substr(0, 13), fixture.jpegBytes.substr(0, 13));
        EXPECT_EQ(copied.substr(13, 5), std::string("\x01\x00\x2e\x00\x45", 5));
        EXPECT_EQ(copied.substr(18), fixture.jpegBytes.substr(18));

        // The bilevel picture: black where the PDF shows black. FreeImage
        // reads the inverted page back as a G4 min-is-black TIFF, which the
        // image library's inversion rule turns round once more when shown.
        FIBITMAP* bilevel = FreeImage_Load(FIF_TIFF, (out + "/image2.tif").c_str(), 0);
        ASSERT_TRUE(bilevel);
        ASSERT_EQ(FreeImage_GetBPP(bilevel), 1u);
        ASSERT_EQ(FreeImage_GetWidth(bilevel), unsigned(kBitsW));
        RGBQUAD* palette = FreeImage_GetPalette(bilevel);
        for (int y = 0; y < kBitsH; ++y) {
            const BYTE* row = FreeImage_GetScanLine(bilevel, kBitsH - 1 - y);
            for (int x = 0; x < kBitsW; ++x) {
                bool pdfBlack = fixture.bits[y * 2 + x / 8] & (0x80 >> (x % 8));
                int index = (row[x / 8] >> (7 - x % 8)) & 1;
                bool shownBlack = palette[index].rgbRed == 0;
                EXPECT_NE(shownBlack, pdfBlack) << x << "," << y;  // stored inverted, shown right
            }
        }
        FreeImage_Unload(bilevel);
        if (qvtest::ToolOrSkip("tiffinfo")) {
            auto info = qvtest::RunToolText({"tiffinfo", out + "/image2.tif"});
            ASSERT_TRUE(info);
            EXPECT_NE(info->find("CCITT Group 4"), std::string::npos) << *info;
            EXPECT_NE(info->find("min-is-black"), std::string::npos) << *info;
        }

        // The colour picture, through JPEG: close to the PDF's pixels.
        FIBITMAP* colour = FreeImage_Load(FIF_JPEG, (out + "/image3.jpg").c_str(), 0);
        ASSERT_TRUE(colour);
        ASSERT_EQ(FreeImage_GetWidth(colour), unsigned(kColourW));
        int worst = 0;
        for (int y = 0; y < kColourH; ++y) {
            const BYTE* row = FreeImage_GetScanLine(colour, kColourH - 1 - y);
            for (int x = 0; x < kColourW; ++x) {
                const uint8_t* want = &fixture.colour[(y * kColourW + x) * 3];
                worst = std::max({worst, std::abs(row[x * 3 + FI_RGBA_RED] - want[0]),
                                  std::abs(row[x * 3 + FI_RGBA_GREEN] - want[1]),
                                  std::abs(row[x * 3 + FI_RGBA_BLUE] - want[2])});
            }
        }
        EXPECT_LT(worst, 24);  // through JPEG
        // 16 x 16 pixels on 100 x 50 points: 12 x 23 dpi, in the file and as
        // the last converted picture's resolution.
        EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterX(colour) * 0.0254), 12);
        EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterY(colour) * 0.0254), 23);
        EXPECT_EQ(extractor.GetResolution(), 12);
        FreeImage_Unload(colour);

        for (const std::string& name : FolderNames(out)) remove((out + "/" + name).c_str());
    }
}

// A picture with a soft mask (a PNG with alpha, as PDF writers store it)
// is one picture: the mask file is neither kept nor counted, so one page
// gives one image file, which carries the 300 dpi at which the page places
// 150 x 100 pixels on half an inch by a third.
TEST_F(PdfExtract, SoftMasksAreNoPicturesAndPicturesCarryTheirPlacedResolution)
{
    FIBITMAP* rgba = FreeImage_Allocate(150, 100, 32);
    ASSERT_TRUE(rgba);
    for (int y = 0; y < 100; ++y) {
        BYTE* row = FreeImage_GetScanLine(rgba, y);
        for (int x = 0; x < 150; ++x) {
            row[x * 4 + FI_RGBA_RED] = static_cast<BYTE>(x);
            row[x * 4 + FI_RGBA_GREEN] = static_cast<BYTE>(y * 2);
            row[x * 4 + FI_RGBA_BLUE] = 128;
            row[x * 4 + FI_RGBA_ALPHA] = x < 75 ? 255 : 60;
        }
    }
    const std::string png = fixture.dir.Path() + "/masked.png";
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, rgba, png.c_str(), 0));
    FreeImage_Unload(rgba);
    auto pdf = qvtest::MakePdf(fixture.dir, "masked.pdf",
                               {"%%MediaBox 0 0 200 200\n%%Image Im1 " + png + "\nq 36 0 0 24 10 10 cm /Im1 Do Q\n"});
    ASSERT_TRUE(pdf);

    CPDFImageExtractor extractor(nullptr, false);
    std::vector<std::string> files;
    ASSERT_TRUE(extractor.SaveAsImageFiles(1, pdf->c_str(), out.c_str(), "p", &files));
    EXPECT_EQ(files, std::vector<std::string>{out + "/image1.jpg"});
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"image1.jpg"});
    EXPECT_EQ(extractor.GetImageCount(), 1);
    EXPECT_EQ(extractor.GetResolution(), 300);
    FIBITMAP* picture = FreeImage_Load(FIF_JPEG, (out + "/image1.jpg").c_str(), 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(FreeImage_GetWidth(picture), 150u);
    EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterX(picture) * 0.0254), 300);
    EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterY(picture) * 0.0254), 300);
    FreeImage_Unload(picture);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(PdfExtract, RefusesWhatCannotBeOnePicturePerPage)
{
    CPDFImageExtractor extractor(nullptr, false);
    std::vector<std::string> files;
    // More pictures than pages: tiled.
    EXPECT_FALSE(extractor.SaveAsImageFiles(2, fixture.pdf.c_str(), out.c_str(), "p", &files));
    EXPECT_EQ(extractor.GetImageCount(), 3);
    EXPECT_TRUE(FolderNames(out).empty());  // the helper's files do not stay

    // A stray file in the folder counts as well.
    qvtest::WriteText(out + "/leftover.txt", "x");
    EXPECT_FALSE(extractor.SaveAsImageFiles(3, fixture.pdf.c_str(), out.c_str(), "p", &files));
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"leftover.txt"});
    remove((out + "/leftover.txt").c_str());

    // No PDF, no pictures: the helper fails or writes nothing.
    EXPECT_FALSE(extractor.SaveAsImageFiles(3, (fixture.dir.Path() + "/missing.pdf").c_str(), out.c_str(), "p", &files));
    auto empty = qvtest::MakePdf(fixture.dir, "empty.pdf", {"%%MediaBox 0 0 100 100\n"});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(extractor.SaveAsImageFiles(3, empty->c_str(), out.c_str(), "p", &files));
    EXPECT_TRUE(FolderNames(out).empty());
    EXPECT_TRUE(files.empty());

    // A helper that is not there fails the run quietly (the caller renders).
    const std::string tool = CPDFImageExtractor::ToolPath();
    CPDFImageExtractor::ToolPath() = fixture.dir.Path() + "/no-such-pdfimages";
    EXPECT_FALSE(extractor.SaveAsImageFiles(3, fixture.pdf.c_str(), out.c_str(), "p", &files));
    CPDFImageExtractor::ToolPath() = tool;
    EXPECT_TRUE(g_boxes.empty());
}

// What the helper writes never stays: a picture the page places twice is
// one picture (not a tiled page), and one at a scale no page can show
// (1e-30 or 1e30) still becomes its image file. The folder ends holding
// the image files only.
TEST_F(PdfExtract, APicturePlacedTwiceIsOnePictureAndNothingOfTheHelperStays)
{
    const std::string tiny = "0.000000000000000000000000000001", huge = "1000000000000000000000000000000";
    struct Row {
        const char* name;
        std::string content;
    };
    const Row rows[] = {
        {"placed twice", "q 100 0 0 50 10 10 cm /Im1 Do Q\nq 50 0 0 50 100 100 cm /Im1 Do Q\n"},
        {"at 1e-30", "q " + tiny + " 0 0 " + tiny + " 10 10 cm /Im1 Do Q\n"},
        {"at 1e30", "q " + huge + " 0 0 " + huge + " 10 10 cm /Im1 Do Q\n"},
    };
    int made = 0;
    const std::pair<const char*, const char*> pictures[] = {
        {"in.ppm", "image1.jpg"}, {"in.jpg", "image1.jpg"}, {"in.pbm", "image1.tif"}};
    for (const Row& row : rows) {
        for (auto [picture, image] : pictures) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(picture);
            const std::string page =
                "%%MediaBox 0 0 200 200\n%%Image Im1 " + fixture.dir.Path() + "/" + picture + "\n" + row.content;
            auto pdf = qvtest::MakePdf(fixture.dir, "placed" + std::to_string(++made) + ".pdf", {page});
            ASSERT_TRUE(pdf);
            CPDFImageExtractor extractor(nullptr, false);
            std::vector<std::string> files;
            EXPECT_TRUE(extractor.SaveAsImageFiles(1, pdf->c_str(), out.c_str(), "p", &files));
            EXPECT_EQ(files, std::vector<std::string>{out + "/" + image});
            EXPECT_EQ(FolderNames(out), std::vector<std::string>{image});
            for (const std::string& name : FolderNames(out)) remove((out + "/" + name).c_str());
        }
    }
    EXPECT_TRUE(g_boxes.empty());
}

// tiff2pdf keeps a JPEG-compressed TIFF's pictures as JPEG streams with no
// JFIF segment (the TIFF's tables in front of the whole stream): each
// copied picture carries the resolution the page places it at, 150 here,
// and shows the TIFF's colours (a stream of components named R, G, B is
// one JFIF would recolour).
TEST_F(PdfExtract, JpegPicturesWithoutJfifCarryThePlacedResolution)
{
    if (!qvtest::ToolAvailable("tiff2pdf")) GTEST_SKIP() << "tiff2pdf not installed";
    FIBITMAP* rgb = FreeImage_Allocate(64, 48, 24);
    ASSERT_TRUE(rgb);
    for (int y = 0; y < 48; ++y) {
        BYTE* row = FreeImage_GetScanLine(rgb, y);
        for (int x = 0; x < 64; ++x) {
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(x * 4);
            row[x * 3 + FI_RGBA_GREEN] = 200;
            row[x * 3 + FI_RGBA_BLUE] = 40;
        }
    }
    FreeImage_SetDotsPerMeterX(rgb, 5906);  // 150 dpi
    FreeImage_SetDotsPerMeterY(rgb, 5906);
    const std::string tiff = fixture.dir.Path() + "/scan.tif", pdf = fixture.dir.Path() + "/scan.pdf";
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, rgb, tiff.c_str(), TIFF_JPEG));
    FreeImage_Unload(rgb);
    ASSERT_TRUE(qvtest::RunTool({"tiff2pdf", "-o", pdf, tiff}));

    CPDFImageExtractor extractor(nullptr, false);
    std::vector<std::string> files;
    ASSERT_TRUE(extractor.SaveAsImageFiles(1, pdf.c_str(), out.c_str(), "p", &files));
    ASSERT_EQ(files, std::vector<std::string>{out + "/image1.jpg"});
    FIBITMAP* picture = FreeImage_Load(FIF_JPEG, files[0].c_str(), 0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterX(picture) * 0.0254), 150);
    EXPECT_EQ(std::lround(FreeImage_GetDotsPerMeterY(picture) * 0.0254), 150);
    const BYTE* row = FreeImage_GetScanLine(picture, 20);
    EXPECT_NEAR(row[40 * 3 + FI_RGBA_RED], 160, 12);
    EXPECT_NEAR(row[40 * 3 + FI_RGBA_GREEN], 200, 12);
    EXPECT_NEAR(row[40 * 3 + FI_RGBA_BLUE], 40, 12);
    FreeImage_Unload(picture);
    EXPECT_EQ(FolderNames(out), std::vector<std::string>{"image1.jpg"});
    EXPECT_TRUE(g_boxes.empty());
}

// A PDF whose name starts with "-" is a file, not an option of the helper.
TEST_F(PdfExtract, PathsReachTheHelperWhole)
{
    const std::string cwd = fixture.dir.Path();
    char previous[4096];
    ASSERT_TRUE(getcwd(previous, sizeof previous));
    ASSERT_EQ(rename(fixture.pdf.c_str(), (cwd + "/-v my \"exhibit\".pdf").c_str()), 0);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    CPDFImageExtractor extractor(nullptr, false);
    std::vector<std::string> files;
    bool ok = extractor.SaveAsImageFiles(3, "-v my \"exhibit\".pdf", "out dir", "p", &files);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(files.size(), 3u);
}

// A write that fails leaves the old image file as it was and stops the run
// when the user cancels; OK goes on without listing the file.
TEST_F(PdfExtract, AFailedWriteKeepsTheOldFileAndIsReported)
{
    qvtest::WriteText(out + "/image2.tif", "old contents");
    for (int answer : {2 /* Cancel */, 1 /* OK */}) {
        g_boxes.clear();
        g_answer = answer;
        std::vector<std::string> files{"untouched"};
        bool ok;
        {
            platform::fs::FaultyFileSystem fs;
            fs.SetRule([](const platform::fs::Call& c) {
                return c.op == platform::fs::Op::Rename && c.target.find("image2.tif") != std::string::npos
                           ? platform::fs::Fault::Error(ENOSPC)
                           : platform::fs::Fault::None();
            });
            CPDFImageExtractor extractor(nullptr, false);
            ok = extractor.SaveAsImageFiles(4, fixture.pdf.c_str(), out.c_str(), "p", &files);  // the old file counts too
        }
        EXPECT_EQ(qvtest::ReadText(out + "/image2.tif"), "old contents") << answer;
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], "Failed to save image file!\n" + out + "/image2.tif");
        if (answer == 2) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(files, std::vector<std::string>{"untouched"});
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(files, (std::vector<std::string>{out + "/image1.jpg", out + "/image3.jpg"}));
        }
        for (const std::string& name : FolderNames(out))
            if (name != "image2.tif") remove((out + "/" + name).c_str());
    }
}

// A picture the helper wrote that cannot be read is named by the user's PDF
// and its number, never by the helper's file in our folder; OK goes on.
TEST_F(PdfExtract, APictureThatCannotBeReadIsNamedByThePdf)
{
    const std::string tool = fixture.dir.Path() + "/fake-pdfimages";
    // The listing lists one picture on page 1; extraction writes it unreadable.
    qvtest::WriteText(tool, "#!/bin/sh\n"
                            "if [ \"$1\" = -list ]; then\n"
                            "  echo 'page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio'\n"
                            "  echo '   1     0 image 16 16 rgb 3 8 image no 7 0 12 23 768B 100%'\n"
                            "  exit 0\n"
                            "fi\n"
                            "for last; do :; done\n"
                            "printf 'not a picture' > \"$last-000.ppm\"\n");
    ASSERT_EQ(chmod(tool.c_str(), 0700), 0);
    const std::string before = CPDFImageExtractor::ToolPath();
    CPDFImageExtractor::ToolPath() = tool;
    CPDFImageExtractor extractor(nullptr, false);
    std::vector<std::string> files{"untouched"};
    const bool ok = extractor.SaveAsImageFiles(3, fixture.pdf.c_str(), out.c_str(), "p", &files);
    CPDFImageExtractor::ToolPath() = before;
    EXPECT_TRUE(ok);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(g_boxes, std::vector<std::string>{"Failed to load image file!\n" + fixture.pdf + ", picture 1"});
}

// A PDF of the given objects (numbered from 1, the first the catalogue).
void WritePdf(const std::string& path, const std::vector<std::string>& objects)
{
    qvtest::WriteText(path, qvtest::PdfOfObjects(objects, "1.4"));
}

std::string Stream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One 2 x 2 picture object, placed by each page as often as placements
// says; the pages share the object, as writers that place a letterhead do.
std::string PlacedPicturePdf(const std::string& path, const std::vector<int>& placements)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                                               "/DeviceRGB /BitsPerComponent 8",
                                               std::string("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12))};
    std::string kids;
    for (int count : placements) {
        std::string content;
        for (int i = 0; i < count; ++i)
            content += "q 20 0 0 20 " + std::to_string(10 + i % 8 * 22) + " " + std::to_string(10 + i / 8 * 22) +
                       " cm /Im1 Do Q\n";
        objects.push_back(Stream("", content));
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 3 0 R "
                          ">> >> /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Count " + std::to_string(placements.size()) + " /Kids [" + kids + "] >>";
    WritePdf(path, objects);
    return path;
}

std::string LogFile()
{
    const std::string configured = CSDLogger::GetLogger() ? CSDLogger::GetLogger()->GetLogFileName() : "";
    return configured.empty() ? CSDLogger::DefaultLogFileName() : configured;
}

// The helper writes a file for every placement of a page it runs on: it
// runs only on the pages placing a picture first, and a page placing more
// than a scanned page would is refused before it writes anything. The
// real helper is wrapped to count what each extraction writes.
TEST_F(PdfExtract, WritesOnlyThePicturesItKeeps)
{
    const std::string runs = fixture.dir.Path() + "/runs.txt", tool = fixture.dir.Path() + "/counting-pdfimages";
    qvtest::WriteText(tool, "#!/bin/sh\n" + CPDFImageExtractor::ToolPath() +
                                " \"$@\" || exit $?\n"
                                "[ \"$1\" = -list ] && exit 0\n"
                                "for last; do :; done\n"
                                "echo \"$2 $3 $4 $5 $(ls -A \"$(dirname \"$last\")\" | wc -l)\" >> " + runs + "\n");
    ASSERT_EQ(chmod(tool.c_str(), 0700), 0);
    const std::string realTool = CPDFImageExtractor::ToolPath();
    CPDFImageExtractor::ToolPath() = tool;
    CSDLogger::GetLogger()->SetLogLevel(2);
    struct Case {
        const char* what;
        std::vector<int> placements;  // by page
        bool ok;
        std::string runs;  // each extraction's page range and the files it wrote
    } cases[] = {
        {"placed first on page 2, again on page 3", {0, 1, 2}, true, "-f 2 -l 2 1\n"},
        {"placed on one page as often as a page may", {CPDFImageExtractor::kMostPlacementsPerPage}, true,
         "-f 1 -l 1 " + std::to_string(CPDFImageExtractor::kMostPlacementsPerPage) + "\n"},
        {"placed on one page 200 times", {200}, false, ""},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove(runs.c_str());
        const std::string pdf =
            PlacedPicturePdf(fixture.dir.Path() + "/placed" + std::to_string(++made) + ".pdf", c.placements);
        const size_t logged = qvtest::ReadText(LogFile()).size();
        CPDFImageExtractor extractor(nullptr, false);
        std::vector<std::string> files;
        EXPECT_EQ(extractor.SaveAsImageFiles(int(c.placements.size()), pdf.c_str(), out.c_str(), "p", &files), c.ok);
        EXPECT_EQ(qvtest::ReadText(runs), c.runs);
        EXPECT_EQ(FolderNames(out), c.ok ? std::vector<std::string>{"image1.jpg"} : std::vector<std::string>{});
        if (!c.ok) {
            const std::string log = qvtest::ReadText(LogFile()).substr(logged);
            EXPECT_NE(log.find("page 1 of " + pdf + " places 200 pictures"), std::string::npos) << log;
        }
        for (const std::string& name : FolderNames(out)) remove((out + "/" + name).c_str());
    }
    CPDFImageExtractor::ToolPath() = realTool;
    EXPECT_TRUE(g_boxes.empty());
}

class PdfBodyText : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("mutool")) GTEST_SKIP() << "mutool not installed";
    }
    std::string Make(const std::vector<std::string>& contents)
    {
        std::vector<std::string> pages;
        for (const std::string& c : contents) pages.push_back("%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\n" + c);
        auto pdf = qvtest::MakePdf(dir, "body" + std::to_string(++made) + ".pdf", pages);
        return pdf ? *pdf : std::string();
    }
    qvtest::TempDir dir{"qvpdfbody-"};
    int made = 0;
};

std::string TextAt(int x, int y, int size = 10)
{
    return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
           " Td (Exhibit 7) Tj ET\n";
}

TEST_F(PdfBodyText, TextOutsideTheMarginBandsIsBodyText)
{
    CEndorsementTextMargins half;
    half.SetMargins(0.5, 0.5, 0.5, 0.5);  // inches
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        int result;
    } cases[] = {
        {"text in the top band only", {TextAt(200, 770)}, 2},
        {"text in each band", {TextAt(200, 770) + TextAt(200, 10) + TextAt(2, 400, 4) + TextAt(590, 400, 4)}, 2},
        {"body text on the second page", {TextAt(200, 770), TextAt(200, 400)}, 1},
        {"invisible OCR text in the body", {"BT 3 Tr /F1 10 Tf 100 400 Td (scanned words) Tj ET\n"}, 1},
        {"a first page without objects, text later", {"", TextAt(200, 400)}, 1},
        {"pictures and paths only", {"0 0 1 rg 100 100 200 200 re f\n"}, 2},
        {"text crossing into the body from the top band", {TextAt(200, 740, 40)}, 1},
    };
    for (const Case& c : cases) {
        std::string pdf = Make(c.pages);
        ASSERT_FALSE(pdf.empty()) << c.what;
        EXPECT_EQ(PdfHasBodyText(pdf.c_str(), half), c.result) << c.what;
    }
}

TEST_F(PdfBodyText, UnreadableFilesGiveZero)
{
    qvtest::WriteText(dir.Path() + "/broken.pdf", "%PDF-1.4\nnothing here\n");
    EXPECT_EQ(PdfHasBodyText((dir.Path() + "/broken.pdf").c_str(), CEndorsementTextMargins{}), 0);
    EXPECT_EQ(PdfHasBodyText((dir.Path() + "/missing.pdf").c_str(), CEndorsementTextMargins{}), 0);
    EXPECT_EQ(PdfHasBodyText(dir.Path().c_str(), CEndorsementTextMargins{}), 0);  // a folder
}

// A PDF of many pages, all blank but the last, which has body text: the
// pages share one empty content stream, so the file stays small.
std::string ManyPagesTextLast(const std::string& path, int pages)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", Stream("", ""),
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                        Stream("", "BT /F1 10 Tf 200 400 Td (Exhibit 7) Tj ET")};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
                          ">> /Contents " + std::string(i + 1 < pages ? "3" : "5") + " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>";
    WritePdf(path, objects);
    return path;
}

// The check stops at the next page once its cancel is set, here from
// another thread while it runs: it gives 0, never the last page's 1.
TEST_F(PdfBodyText, StopsWithinAPageOfACancel)
{
    const std::string pdf = ManyPagesTextLast(dir.Path() + "/long.pdf", 20000);
    CEndorsementTextMargins margins;
    margins.SetMargins(0.5, 0.5, 0.5, 0.5);
    std::atomic<bool> cancel{false};
    EXPECT_EQ(PdfHasBodyText(pdf.c_str(), margins, &cancel), 1);  // the whole file, read to its last page

    cancel = true;
    EXPECT_EQ(PdfHasBodyText(pdf.c_str(), margins, &cancel), 0);

    cancel = false;
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        while (!started) std::this_thread::yield();
        cancel = true;
    });
    started = true;
    const int result = PdfHasBodyText(pdf.c_str(), margins, &cancel);
    canceller.join();
    EXPECT_EQ(result, 0);
}

// Margins kept as points read the same as inches.
TEST_F(PdfBodyText, TakesMarginsInPoints)
{
    CEndorsementTextMargins margins;
    margins.SetMargins(0.5, 0.5, 0.5, 0.5);
    margins.ConvertToPoints();
    const std::string pdf = Make({TextAt(200, 770)});
    EXPECT_EQ(PdfHasBodyText(pdf.c_str(), margins), 2);
}

}  // namespace
