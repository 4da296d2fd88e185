// Company information, header and footer texts with their page tags, the
// splash text and the stationery.
#include "transcript/stream/auxdata.h"
#include "picture/imagelib.h"
#include "transcript/themes/companyinfo.h"
#include "transcript/themes/stationery.h"
#include "themes_fixture.h"
#include "platform/registry/registry_testing.h"
#include "util/xfile.h"

#include "platform/fs/faultfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

// ---- header and footer tags --------------------------------------------------

TEST(HdrFtrExpand, PageTags)
{
    const char* header = "Header one\nHeader two";
    const char* footer = "Footer one\nFooter two";
    struct Row {
        const char* text;
        const char* expected;
    } rows[] = {
        {"Word <PAGEHDR[2]>", "Word Header two"},
        {"Word <PAGEHDR[5]>", "Word "},
        {"<pagehdr>", "Header one"},
        {"<PageFtr[1]> and <PAGEFTR[2]>", "Footer one and Footer two"},
        {"<PAGEHDR[0]>", "Header one"},
        {"a < b > c", "a  b > c"},
        {"x<other>y", "xother>y"},
        // A tag cut short at the end of the text stops there.
        {"end <PAGEHDR[", "end Header one"},
        {"end <PAGEHDR", "end Header one"},
    };
    // The trace names the row's text when an expectation fails.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CHdrFtr::ExpandText(row.text, header, footer, "Header one", "Footer one"), row.expected);
    }
}

// Without a footer text the index is not read either: only the tag name and its opening bracket
// go, and the rest of the tag stays in the result as plain text.
TEST(HdrFtrExpand, MissingPageTextsDropTheTagOnly)
{
    EXPECT_EQ(CHdrFtr::ExpandText("A<PAGEHDR>B", nullptr, nullptr, "", ""), "AB");
    EXPECT_EQ(CHdrFtr::ExpandText("A<PAGEFTR[1]>B", "h", nullptr, "h", ""), "A1]>B");
}

TEST(HdrFtrExpand, ResultIsCutAt127)
{
    // 200 characters, longer than the limit of 127 on its own, so the line cannot fit whatever
    // stands before it.
    const std::string longHeader(200, 'h');
    EXPECT_EQ(CHdrFtr::ExpandText(std::string(300, 'x'), nullptr, nullptr, "", "").size(), 127u);
    // An indexed line that would not fit is left out; line 1 without index
    // is appended and cut.
    EXPECT_EQ(CHdrFtr::ExpandText("ab<PAGEHDR[1]>", longHeader.c_str(), nullptr, longHeader, ""), "ab");
    // The 2 characters already there plus 125 of the header make 127.
    EXPECT_EQ(CHdrFtr::ExpandText("ab<PAGEHDR>", longHeader.c_str(), nullptr, longHeader, ""),
              "ab" + std::string(125, 'h'));
}

// ExpandFields gets only the two page texts, without separate first lines as ExpandText does, yet
// the tag without index must still give F1. The expanded texts go to target at the same positions.
TEST(HdrFtrExpand, ExpandFieldsFillsAllTwelvePositions)
{
    CHdrFtr source;
    source.SetLine(0, "L <PAGEHDR[1]>", "C", "R <PAGEFTR[2]>");
    source.SetLine(3, "", "<PAGEFTR>", "");
    CHdrFtr target;
    source.ExpandFields(target, "H1\nH2", "F1\nF2");
    EXPECT_EQ(target.GetLeft(0), "L H1");
    EXPECT_EQ(target.GetCenter(0), "C");
    EXPECT_EQ(target.GetRight(0), "R F2");
    EXPECT_EQ(target.GetCenter(3), "F1");
}

// Reading at 7 or -1 gives an empty text instead of failing. Position 6 lies beyond the four lines
// that are saved and loaded, but it can be set, and IsEmpty takes it into account.
TEST(HdrFtrTexts, PositionsOutsideTheListAreEmpty)
{
    CHdrFtr hf;
    EXPECT_EQ(hf.GetLeft(7), "");
    EXPECT_EQ(hf.GetRight(-1), "");
    EXPECT_TRUE(hf.IsEmpty());
    hf.SetCenter(6, "six");
    EXPECT_EQ(hf.GetCenter(6), "six");
    EXPECT_FALSE(hf.IsEmpty());
    hf.Clear();
    EXPECT_TRUE(hf.IsEmpty());
}

// The twelve texts come in three runs of four: left 0 to 3, centre 4 to 7, right 8 to 11. So
// centre 1 is text 4 + 1 = 5 and right 3 is text 8 + 3 = 11.
TEST(HdrFtrTexts, SetFromArrayTakesTheAuxDataLayout)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i)
        texts.push_back("t" + std::to_string(i));
    CHdrFtr hf;
    hf.SetFromArray(texts);
    EXPECT_EQ(hf.GetLeft(2), "t2");
    EXPECT_EQ(hf.GetCenter(1), "t5");
    EXPECT_EQ(hf.GetRight(3), "t11");
}

// IsEqual looks at the texts alone, while IsSameAs also wants the same parent key and sub-key. The
// object name does not count: a and c match although one is G and the other H, and case is ignored
// in keys and texts.
TEST(HdrFtrTexts, IsSameAsNeedsTheSameKeyIdentity)
{
    CHdrFtr a("Themes", "G", "HdrFtr");
    CHdrFtr b("Themes", "G", "Other");
    CHdrFtr c("themes", "H", "HDRFTR");
    for (CHdrFtr* hf : {&a, &b, &c})
        hf->SetLine(0, "left", "centre", "right");
    c.SetLeft(0, "LEFT");
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsSameAs(b));
    EXPECT_TRUE(a.IsSameAs(c));
    // Same key as before, but one differing text is enough to break the match.
    c.SetRight(1, "x");
    EXPECT_FALSE(a.IsSameAs(c));
}

// ---- registry values ---------------------------------------------------------

using ThemePartsTest = ThemesTest;

TEST_F(ThemePartsTest, HdrFtrLoadsThePageLinesByDefaultAndRoundTrips)
{
    CHdrFtr hf("", "G", "HdrFtr");
    ASSERT_TRUE(hf.Load());
    const char* centres[] = {"<PAGEHDR[1]>", "<PAGEHDR[2]>", "<PAGEFTR[1]>", "<PAGEFTR[2]>"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hf.GetCenter(i), centres[i]);
        EXPECT_EQ(hf.GetLeft(i), "");
        EXPECT_EQ(hf.GetRight(i), "");
    }
    hf.SetLine(3, "l3", "c3", "r3");
    ASSERT_TRUE(hf.Save());
    EXPECT_EQ(TextValue("HdrFtr", "Left Bottom 1"), "l3");
    EXPECT_EQ(TextValue("HdrFtr", "Center Bottom 1"), "c3");
    CHdrFtr back("", "G", "HdrFtr");
    back.Load();
    EXPECT_TRUE(back.IsSameAs(hf));
}

// The default applies only while no text is stored; the placeholders come back unexpanded from
// Load. Once Hello is saved, a new object must load that instead.
TEST_F(ThemePartsTest, SplashTextDefaultsToTheForwardingNotice)
{
    CSplashText splash("", "G", "SplashScreen");
    splash.Load();
    EXPECT_EQ(splash.GetText(), "This transcript may not be forwarded\r\nwithout the express consent of:\r\n"
                                "<Company>\r\n<CompanyPhone>");
    splash.SetText("Hello");
    ASSERT_TRUE(splash.Save());
    CSplashText back("", "G", "SplashScreen");
    back.Load();
    EXPECT_EQ(back.GetText(), "Hello");
}

// Two kinds of default meet here. Name and e-mail fall back to empty when the key has no values,
// whereas the about text and the admin site fall back to what the object already holds.
TEST_F(ThemePartsTest, CompanyLoadFromEmptyKeyKeepsAboutTextAndAdminSite)
{
    CCompanyInfo info("", "G", "CompanyInfo");
    info.SetCompanyName("Acme");
    info.SetEmail("a@b");
    info.SetAboutText("About us");
    info.SetAdminSite("https://admin.example/");
    info.Load();
    EXPECT_EQ(info.GetCompanyName(), "");
    EXPECT_EQ(info.GetEmail(), "");
    EXPECT_EQ(info.GetAboutText(), "About us");
    EXPECT_EQ(info.GetAdminSite(), "https://admin.example/");

    CCompanyInfo fresh;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the default text is left open.
    EXPECT_EQ(fresh.GetAboutText().rfind("This transcript created and delivered by\r\n<COMPANY>.", 0), 0u);
}

// The ampersand, colon and slash are characters that MakeFileNameSafe would turn into underscores.
// The registry value must keep them, because the name is shown text and not a file name.
TEST_F(ThemePartsTest, CompanyRoundTripKeepsTheNameAsEntered)
{
    CCompanyInfo info("", "G", "CompanyInfo");
    info.SetCompanyName("Smith & Jones: Reporters/Inc.");
    info.SetPhone("555");
    ASSERT_TRUE(info.Save());
    EXPECT_EQ(TextValue("CompanyInfo", "CompanyName"), "Smith & Jones: Reporters/Inc.");
    CCompanyInfo back("", "G", "CompanyInfo");
    back.Load();
    EXPECT_EQ(back.GetCompanyName(), "Smith & Jones: Reporters/Inc.");
    EXPECT_TRUE(back.IsEqual(info));
}

// Differing case in the e-mail is no difference, but a fax number present on one side only is.
TEST(CompanyInfoEqual, IgnoresCaseButNotContent)
{
    CCompanyInfo a;
    CCompanyInfo b;
    a.SetEmail("Info@Example.com");
    b.SetEmail("info@example.COM");
    EXPECT_TRUE(a.IsEqual(b));
    b.SetFax("1");
    EXPECT_FALSE(a.IsEqual(b));
}

// ---- stationery ----------------------------------------------------------------

TXGlobalHandle SmallDib()
{
    // Two pixels in one row, four bytes each (red, green, blue, alpha): 8 bytes.
    const uint8_t pixels[] = {1, 2, 3, 255, 4, 5, 6, 255};
    return DIBFromRGBARaster(2, 1, pixels, sizeof pixels);
}

// The numbers passed along do not matter; without a DIB the type stays -1 and no picture is handed
// out.
TEST(Stationery, SetPictureWithoutDibLeavesItEmpty)
{
    CStationery st;
    st.SetPicture(nullptr, 1, 2, 3);
    EXPECT_EQ(st.GetType(), CStationery::kTypeNone);
    EXPECT_EQ(st.GetPicture(), nullptr);
}

// Only one kind of content may exist at a time, so setting the picture must release the RTF.
TEST(Stationery, PictureAfterRtfReplacesTheContent)
{
    CStationery st;
    st.SetRtf("{\\rtf1}", 7, 4);
    ASSERT_EQ(st.GetType(), CStationery::kTypeRtf);
    // No length is passed to the string here, so this relies on the zero that SetRtf puts after
    // the 7 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(st.GetRtf())), "{\\rtf1}");
    TXGlobalHandle dib = SmallDib();
    ASSERT_TRUE(dib);
    st.SetPicture(dib.get(), 10, 20, 5);
    EXPECT_EQ(st.GetType(), CStationery::kTypePicture);
    EXPECT_EQ(st.GetRtf(), nullptr);
    ASSERT_NE(st.GetPicture(), nullptr);
    EXPECT_NE(st.GetPicture(), dib.get());  // a duplicate, not the caller's block
    // SetPicture must replace the RTF length of 7 with the size of the block.
    EXPECT_EQ(st.GetLength(), dib->Size());
    EXPECT_EQ(st.GetWidth(), 10);
}

TEST(Stationery, FromAuxDataHolder)
{
    CTXPicture holder;
    // Four bytes with position 9; the holder's third value has to arrive as the stationery's
    // position.
    holder.SetMemory("RTF!", 4, 9);
    CStationery st;
    st.SetFromAuxData(holder);
    EXPECT_EQ(st.GetType(), CStationery::kTypeRtf);
    EXPECT_EQ(st.GetLength(), 4u);
    EXPECT_EQ(st.GetPosition(), 9);
    // Taking over a freed holder must also clear the RTF the stationery got from it before.
    holder.Free();
    st.SetFromAuxData(holder);
    EXPECT_EQ(st.GetType(), CStationery::kTypeNone);
}

// The two RTF texts differ, but both have length 3 and position 1, and the file names differ only
// in case. That counts as equal, so a change of content alone goes unnoticed by IsEqual.
TEST(Stationery, EqualityIgnoresContent)
{
    CStationery a;
    CStationery b;
    a.SetRtf("one", 3, 1);
    b.SetRtf("two", 3, 1);
    a.SetFileName("C:\\S.rtf");
    b.SetFileName("c:\\s.RTF");
    EXPECT_TRUE(a.IsEqual(b));
    // The original file name takes part in the comparison too.
    b.SetOriginalFileName("x");
    EXPECT_FALSE(a.IsEqual(b));
}

// Assign reads RTF from the named file instead of copying memory. With no name there is nothing to
// read, so the target ends empty although the source has 7 bytes.
TEST(Stationery, AssigningRtfWithoutFileNameGivesNoContent)
{
    CStationery source;
    source.SetRtf("{\\rtf1}", 7, 0);
    CStationery target;
    target.Assign(source);
    EXPECT_EQ(target.GetType(), CStationery::kTypeNone);
    EXPECT_EQ(target.GetRtf(), nullptr);
}

// The memory and the file hold different texts on purpose, to show which one Assign takes. The
// target gets the file's 17 bytes, and the length of 7 copied from the source is replaced.
TEST_F(ThemePartsTest, AssigningRtfRereadsItsFile)
{
    const std::string path = m_data.Path() + "/st.rtf";
    WriteFile(path, "{\\rtf1 from file}");
    CStationery source;
    source.SetRtf("{\\rtf1}", 7, 2);
    source.SetFileName(path);
    CStationery target;
    target.Assign(source);
    ASSERT_EQ(target.GetType(), CStationery::kTypeRtf);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.GetRtf())), "{\\rtf1 from file}");
    EXPECT_EQ(target.GetLength(), 17u);
}

// The stored name ends in .bmp, but only logo.dib exists. Load has to swap the extension for
// reading and still report the stored name.
TEST_F(ThemePartsTest, PictureLoadsFromTheDibBesideTheStoredName)
{
    TXGlobalHandle dib = SmallDib();
    ASSERT_TRUE(SaveDIBFile(dib.get(), m_data.Path() + "/logo.dib"));
    // The values are put in by hand, without Save; type 0 means a picture.
    SetDword("Stationery", "Type", 0);
    SetDword("Stationery", "Width", 2);
    SetText("Stationery", "FileName", m_data.Path() + "/logo.bmp");
    CStationery st("", "G", "Stationery");
    st.Load();
    ASSERT_EQ(st.GetType(), CStationery::kTypePicture);
    EXPECT_EQ(st.GetFileName(), m_data.Path() + "/logo.bmp");
    EXPECT_EQ(st.GetPicture()->Size(), dib->Size());
    EXPECT_EQ(st.GetWidth(), 2);
}

// WriteToFile comes before Save because it sets the file name that Save stores; with an empty name
// the later Load would find no content. The text is 13 bytes long.
TEST_F(ThemePartsTest, SaveAndLoadRtfStationery)
{
    const std::string path = m_data.Path() + "/paper.rtf";
    CStationery st("Themes", "G", "Stationery");
    st.SetRtf("{\\rtf1 paper}", 13, 7);
    ASSERT_TRUE(st.WriteToFile(path));
    EXPECT_EQ(ReadFile(path), "{\\rtf1 paper}");
    EXPECT_EQ(st.GetFileName(), path);
    ASSERT_TRUE(st.Save());
    // With the parent key Themes, the key path includes the object name G, unlike the tests that
    // pass an empty parent.
    EXPECT_EQ(DwordValue("Themes\\G\\Stationery", "Type"), 1u);
    EXPECT_EQ(DwordValue("Themes\\G\\Stationery", "Position"), 7u);

    CStationery back("Themes", "G", "Stationery");
    back.Load();
    ASSERT_EQ(back.GetType(), CStationery::kTypeRtf);
    EXPECT_EQ(back.GetLength(), 13u);
    // Equal because Load restored the numbers and names and took its length, 13, from the file.
    EXPECT_TRUE(back.IsEqual(st));
}

// Two failures at different stages: the first cannot open the file at all, the second opens it and
// then fails while writing. Both must keep the old name.
TEST_F(ThemePartsTest, RtfWriteToMissingFolderFailsAndKeepsTheName)
{
    CStationery st;
    st.SetRtf("abc", 3, 0);
    st.SetFileName("old.rtf");
    EXPECT_FALSE(st.WriteToFile(m_data.Path() + "/no/such/folder/x.rtf"));
    EXPECT_EQ(st.GetFileName(), "old.rtf");

    // A write that fails midway leaves the file that was there.
    const std::string path = m_data.Path() + "/paper.rtf";
    WriteFile(path, "original");
    {
        // Only write operations fail, with an I/O error; 0 lets the others through. The scope ends
        // before the file is read back below.
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::Write ? EIO : 0;
        });
        EXPECT_FALSE(st.WriteToFile(path));
    }
    EXPECT_EQ(ReadFile(path), "original");
    EXPECT_EQ(st.GetFileName(), "old.rtf");
}

// A picture goes out as a bitmap file; one that cannot be written (a missing
// folder, a folder where the file should be) answers false and keeps the old
// file name, so the stationery never points at a file that is not there.
TEST_F(ThemePartsTest, PictureWriteThatFailsKeepsTheName)
{
    TXGlobalHandle dib = SmallDib();
    ASSERT_TRUE(dib);
    CStationery st;
    st.SetPicture(dib.get(), 2, 1, 0);
    st.SetFileName("old.dib");
    const std::string folderInTheWay = m_data.Path() + "/taken.dib";
    ASSERT_TRUE(std::filesystem::create_directory(folderInTheWay));
    // One path has no parent folder, the other is itself a folder. Each is tried with SaveDIBFile
    // first, to show that the failure is reported there and passed on by WriteToFile.
    for (const std::string& path : {m_data.Path() + "/no/such/folder/x.dib", folderInTheWay}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(SaveDIBFile(st.GetPicture(), path));
        EXPECT_FALSE(st.WriteToFile(path));
        EXPECT_EQ(st.GetFileName(), "old.dib");
    }
    // The failed attempts must not have removed or replaced the folder.
    EXPECT_TRUE(std::filesystem::is_directory(folderInTheWay));

    const std::string path = m_data.Path() + "/paper.dib";
    ASSERT_TRUE(st.WriteToFile(path));
    EXPECT_EQ(st.GetFileName(), path);
    // BM is the signature at the start of a bitmap file. It belongs to the file header, which is
    // not part of the packed DIB, so the block read back has the original size again.
    EXPECT_EQ(ReadFile(path).substr(0, 2), "BM");
    TXGlobalHandle back = ReadDIBFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Size(), dib->Size());
}

// Every part's Save is one batch: a failed write midway leaves all of its
// values as they were and answers false.
TEST_F(ThemePartsTest, PartsAreSavedWholeOrNotAtAll)
{
    // A first complete Save gives the registry old values, so that a partial second one would
    // show.
    CCompanyInfo company("Themes", "G", "CompanyInfo");
    company.SetCompanyName("Old Name");
    company.SetAdminSite("old-site");
    ASSERT_TRUE(company.Save());
    company.SetCompanyName("New Name");
    company.SetAdminSite("new-site");
    platform::registry::testing::FailWriteStatementAfter(4);
    EXPECT_FALSE(company.Save());
    // -1 switches the failure off again, so that the stationery can be saved next.
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(TextValue("Themes\\G\\CompanyInfo", "CompanyName"), "Old Name");
    EXPECT_EQ(TextValue("Themes\\G\\CompanyInfo", "AdminSite"), "old-site");

    CStationery st("Themes", "G", "Stationery");
    st.SetRtf("abc", 3, 4);
    ASSERT_TRUE(st.Save());
    st.SetRtf("abcdef", 6, 9);
    // Length is written first in Save and Position fourth. Checking both shows that neither an
    // early nor a later value got through: they stay 3 and 4, not 6 and 9.
    platform::registry::testing::FailWriteStatementAfter(2);
    EXPECT_FALSE(st.Save());
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(DwordValue("Themes\\G\\Stationery", "Length"), 3u);
    EXPECT_EQ(DwordValue("Themes\\G\\Stationery", "Position"), 4u);
    // The failed Save left the object's own values alone, so simply saving again stores position
    // 9.
    EXPECT_TRUE(st.Save());
    EXPECT_EQ(DwordValue("Themes\\G\\Stationery", "Position"), 9u);
}

// Both files are called paper.rtf but differ in content, so the check can tell whose survived. The
// stationery still takes the target path as its file name, and from then on refers to the file
// that was already there.
TEST_F(ThemePartsTest, StationeryCopyToFolderKeepsAnExistingFile)
{
    const std::string folder = DataFolder() + "Stationery";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/paper.rtf", "theirs");
    WriteFile(m_data.Path() + "/paper.rtf", "ours");
    CStationery st;
    st.SetFileName(m_data.Path() + "/paper.rtf");
    EXPECT_EQ(st.CopyFileToFolder("Stationery"), folder + "/paper.rtf");
    EXPECT_EQ(ReadFile(folder + "/paper.rtf"), "theirs");
    EXPECT_EQ(st.GetFileName(), folder + "/paper.rtf");
}

TEST_F(ThemePartsTest, ReadWholeFile)
{
    std::unique_ptr<uint8_t[]> buffer;
    // A start value other than 0 shows that size is reset even when there is no file to read.
    uint32_t size = 99;
    EXPECT_TRUE(ReadWholeFile("", buffer, size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(ReadWholeFile(m_data.Path() + "/missing", buffer, size));
    WriteFile(m_data.Path() + "/f", "abc");
    ASSERT_TRUE(ReadWholeFile(m_data.Path() + "/f", buffer, size));
    EXPECT_EQ(size, 3u);
    // The block has 4 bytes for the 3 read; index 3 is the closing zero.
    EXPECT_EQ(buffer[3], 0);
}

}  // namespace
