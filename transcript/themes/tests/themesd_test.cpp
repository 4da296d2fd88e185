// Themes: print types, copies, storage, and the exchange with a
// transcript's auxiliary data.
#include "transcript/stream/auxdata.h"
#include "transcript/themes/stationery.h"
#include "transcript/themes/themesd.h"
#include "themes_fixture.h"
#include "platform/registry/registry_testing.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Both 0 and 1 select the full-size setup, 3 and 4 share the word index, and the out-of-range
// types -1 and 99 fall back to full size.
TEST(ThemePrintSetups, ByPrintType)
{
    CThemeSD theme;
    struct Row {
        int type;
        CThemeSD::SetupIndex index;
    } rows[] = {
        {0, CThemeSD::kFullSizePS},         {1, CThemeSD::kFullSizePS},          {-1, CThemeSD::kFullSizePS},
        {99, CThemeSD::kFullSizePS},        {2, CThemeSD::kCondensedPS},         {3, CThemeSD::kWordIndexPS},
        {4, CThemeSD::kWordIndexPS},        {5, CThemeSD::kDictionaryPS},        {6, CThemeSD::kErrataSheetPS},
        {7, CThemeSD::kCoverPagePS},        {8, CThemeSD::kFullSizePleadingPS},  {9, CThemeSD::kCondensedPleadingPS},
        {10, CThemeSD::kFullSizeDocumentPS}, {11, CThemeSD::kCondensedDocumentPS},
        {12, CThemeSD::kFullSizeResearchPS}, {13, CThemeSD::kCondensedResearchPS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // This compares addresses: GetPrintSetup must hand out the very object that GetSetup
        // holds, not an equal copy.
        EXPECT_EQ(theme.GetPrintSetup(row.type), theme.GetSetup(row.index));
    }
    // The dictionary and research setups are classes of their own, so the index alone is not
    // enough; the object in the slot must have the right dynamic type.
    EXPECT_NE(dynamic_cast<CDictionaryPS*>(theme.GetPrintSetup(5)), nullptr);
    EXPECT_NE(dynamic_cast<CResearchPS*>(theme.GetPrintSetup(13)), nullptr);
    EXPECT_EQ(theme.GetPrintSetup(13)->nCondensed, 1);
    EXPECT_EQ(theme.GetPrintSetup(12)->nPageNumPos, -1);
}

// With a parent key, the parts live below parent\GUID under their own names. Without one, the
// theme key is empty and the parts use fixed key names directly below the root.
TEST(ThemeIdentity, KeysOfThemeAndParts)
{
    CThemeSD multi("Themes", "G", "Blue");
    EXPECT_EQ(multi.GetKeyName(), "Themes\\G");
    EXPECT_EQ(multi.GetCompanyInfo().GetKeyName(), "Themes\\G\\CompanyInfo");
    EXPECT_EQ(multi.GetSetup(CThemeSD::kCondensedPleadingPS)->GetKeyName(), "Themes\\G\\CondensedPleadingPS");
    EXPECT_EQ(multi.GetStationery().GetKeyName(), "Themes\\G\\Stationery");

    // Changing the GUID must also move the keys of the parts; otherwise a later Save would split
    // the theme between two GUIDs.
    multi.SetGuid("H");
    EXPECT_EQ(multi.GetKeyName(), "Themes\\H");
    EXPECT_EQ(multi.GetSplashText().GetKeyName(), "Themes\\H\\SplashScreen");
    EXPECT_EQ(multi.GetSetup(CThemeSD::kFullSizePS)->GetKeyName(), "Themes\\H\\FullSizePS");

    CThemeSD single("", "", "[No Theme]");
    // An empty GUID is replaced by a generated one of 36 characters, 32 hex digits and 4 hyphens.
    // It does not appear in the key, which stays empty.
    EXPECT_EQ(single.GetName().size(), 36u);  // a new GUID
    EXPECT_EQ(single.GetKeyName(), "");
    EXPECT_EQ(single.GetCompanyInfo().GetKeyName(), "CompanyInfo");
    EXPECT_EQ(single.GetSetup(CThemeSD::kCoverPagePS)->GetKeyName(), "FSCoverPrintSetup");
}

TEST(ThemeIdentity, SetThemeNameMakesTheNameFileSafe)
{
    CThemeSD theme;
    // The slash and the colon each become an underscore. The theme name later serves as a file
    // name, as in "Cover Pages/Blue.rtf", where a slash would start another folder.
    theme.SetThemeName("a/b:c");
    EXPECT_EQ(theme.GetThemeName(), "a_b_c");
}

// The two ways of copying differ in the GUID: the copy constructor takes it over, while Assign
// leaves the target its own. The constructor does not take the owned flag, which is set in the
// source and false in the copy.
TEST(ThemeCopy, CopyAndAssignTakeEverythingButTheGuidAndOwnedFlag)
{
    CThemeSD source("Themes", "S", "Source");
    source.SetThemeVersion("V");
    source.GetCompanyInfo().SetCompanyName("Acme");
    source.GetHdrFtr().SetLeft(1, "left");
    source.GetSetup(CThemeSD::kCondensedPS)->nLeftMargin = 7;
    source.GetSplashText().SetText("splash");
    source.SetHasSplashScreen(true);
    source.SetOwnedCopy(true);

    CThemeSD copy(source);
    EXPECT_EQ(copy.GetName(), "S");
    EXPECT_FALSE(copy.IsOwnedCopy());
    EXPECT_TRUE(copy.IsEqual(source));
    EXPECT_EQ(copy.GetThemeVersion(), "V");
    EXPECT_EQ(copy.GetSetup(CThemeSD::kCondensedPS)->nLeftMargin, 7);
    // The parts are separate objects, so editing the copy cannot change the source through a
    // shared part.
    EXPECT_NE(&copy.GetCompanyInfo(), &source.GetCompanyInfo());

    CThemeSD target("Themes", "T", "Target");
    target.Assign(source);
    EXPECT_EQ(target.GetName(), "T");
    EXPECT_EQ(target.GetThemeName(), "Source");
    EXPECT_EQ(target.GetHdrFtr().GetLeft(1), "left");
    EXPECT_TRUE(target.IsEqual(source));
}

TEST(ThemeEqual, ComparesOnlyWhatIsUsed)
{
    CThemeSD a("Themes", "A", "A");
    CThemeSD b("Themes", "B", "B");
    // GUID and theme name already differ here, so neither takes part in the comparison.
    EXPECT_TRUE(a.IsEqual(b));
    // Unused documents do not count; used ones do.
    b.GetCoverPage().SetText("{\\rtf1 x}");
    EXPECT_TRUE(a.IsEqual(b));
    // The flag alone changes the result: b now uses a cover page and a does not.
    b.SetHasCoverPage(true);
    EXPECT_FALSE(a.IsEqual(b));
    a.SetHasCoverPage(true);
    // The text differs from that of b only in upper and lower case, and the themes still count as
    // equal.
    a.GetCoverPage().SetText("{\\RTF1 X}");
    EXPECT_TRUE(a.IsEqual(b));
    // The e-mail text and the pleading setups are not compared.
    b.GetEmailText().SetText("mail");
    b.GetSetup(CThemeSD::kFullSizePleadingPS)->nTopMargin = 1;
    EXPECT_TRUE(a.IsEqual(b));
    // The dictionary setup is compared, unlike the pleading setup changed just before, so one
    // different margin is enough to make the themes unequal.
    b.GetSetup(CThemeSD::kDictionaryPS)->nTopMargin = 1;
    EXPECT_FALSE(a.IsEqual(b));
}

// ---- with a registry -----------------------------------------------------------

class ThemeStoreTest : public ThemesTest {
protected:
    // Fills an auxiliary data block with a company, header and footer texts, a cover page, a
    // splash text and an RTF stationery picture. Errata sheet and e-mail text stay unset, so tests
    // can check that an absent document is treated as absent.
    static void FillAux(CTXAuxData& aux)
    {
        aux.szCompany = "Reporters/Inc: West";
        aux.szCompanyEmail = "desk@example.com";
        aux.szCompanyPhone = "555-0100";
        aux.HdrFtrTexts.SetLine(0, "L0", "C0", "R0");
        // The length is passed by hand and must match the text: 13 characters here, and 10 for the
        // stationery below. Change both together.
        aux.CoverPageRtf.Assign("{\\rtf1 cover}", 13);
        aux.CoverPageRtf.FileName = "cover.rtf";
        aux.SetSplashText("Welcome");
        aux.StationeryPicture = std::make_unique<CTXPicture>();
        aux.StationeryPicture->SetMemory("{\\rtf1 st}", 10, 3);
    }
};

// A theme without a parent key stores its own values directly in the root, its company information
// and its print setups. The document parts get no key at all, even when they hold text, as the
// splash text does here.
TEST_F(ThemeStoreTest, SingleThemeSaveWritesOnlyItsStoredParts)
{
    CThemeSD theme("", "00000000-0000-0000-0000-000000000000", "[No Theme]");
    theme.GetCompanyInfo().SetCompanyName("Acme");
    theme.GetSetup(CThemeSD::kFullSizeResearchPS)->nLeftMargin = 3;
    theme.GetSplashText().SetText("not stored");
    ASSERT_TRUE(theme.Save());
    EXPECT_EQ(TextValue("", "ThemeName"), "[No Theme]");
    EXPECT_EQ(DwordValue("", "HasStationery"), 0u);
    EXPECT_EQ(TextValue("CompanyInfo", "CompanyName"), "Acme");
    for (const char* key : CThemeSD::kSetupFixedKeys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(KeyExists(Full(key)));
    }
    // The fixed key of a setup can differ from its name in a multi theme: the full-size research
    // setup is stored as "ResearchPrintSetup".
    EXPECT_EQ(DwordValue("ResearchPrintSetup", "LeftMargin"), 3u);
    for (const char* key : {"HdrFtr", "CoverPage", "EmailText", "ErrataSheet", "SplashScreen", "Stationery"})
        EXPECT_FALSE(KeyExists(Full(key))) << key;
}

TEST_F(ThemeStoreTest, MultiThemeSaveAndLoadRoundTrip)
{
    CThemeSD theme("Themes", "G", "Blue");
    theme.SetThemeVersion("V1");
    theme.SetHasHdrFtr(true);
    theme.GetHdrFtr().SetLine(2, "a", "b", "c");
    theme.GetEmailText().SetFileName("mail.txt");
    theme.GetSetup(CThemeSD::kWordIndexPS)->nBottomMargin = 8;
    ASSERT_TRUE(theme.Save());
    EXPECT_EQ(TextValue("Themes\\G", "ThemeName"), "Blue");
    // IsEqual ignores the e-mail text, so the comparison at the end would not notice its loss; it
    // is checked directly in the registry.
    EXPECT_EQ(TextValue("Themes\\G\\EmailText", "FileName"), "mail.txt");

    // Same parent and GUID, so the same key is found. The name is left empty to prove that "Blue"
    // comes from the registry.
    CThemeSD back("Themes", "G", "");
    ASSERT_TRUE(back.Load());
    EXPECT_TRUE(back.IsLoaded());
    EXPECT_EQ(back.GetThemeName(), "Blue");
    EXPECT_EQ(back.GetThemeVersion(), "V1");
    EXPECT_TRUE(back.HasHdrFtr());
    EXPECT_EQ(back.GetHdrFtr().GetRight(2), "c");
    EXPECT_EQ(back.GetSetup(CThemeSD::kWordIndexPS)->nBottomMargin, 8);
    EXPECT_TRUE(back.IsEqual(theme));
}

// The company name keeps its slash and colon, although SetThemeName replaces both in a theme name.
// Import also sets the flag of each document according to what the transcript holds.
TEST_F(ThemeStoreTest, ImportKeepsTheCompanyNameAsEnteredAndSetsTheFlags)
{
    CTXAuxData aux;
    FillAux(aux);
    CThemeSD theme("Themes", "G", "Blue");
    ASSERT_TRUE(theme.ImportFromAuxData(aux));
    EXPECT_EQ(theme.GetCompanyInfo().GetCompanyName(), "Reporters/Inc: West");
    EXPECT_EQ(theme.GetCompanyInfo().GetPhone(), "555-0100");
    // Import alone marks the theme as loaded; Load was never called.
    EXPECT_TRUE(theme.IsLoaded());
    EXPECT_TRUE(theme.HasHdrFtr());
    EXPECT_EQ(theme.GetHdrFtr().GetRight(0), "R0");
    EXPECT_TRUE(theme.HasCoverPage());
    EXPECT_EQ(theme.GetCoverPage().GetText(), "{\\rtf1 cover}");
    EXPECT_EQ(theme.GetCoverPage().GetFileName(), "cover.rtf");
    EXPECT_FALSE(theme.HasErrataSheet());
    EXPECT_TRUE(theme.HasSplashScreen());
    EXPECT_EQ(theme.GetSplashText().GetText(), "Welcome");
    EXPECT_TRUE(theme.HasStationery());
    EXPECT_EQ(theme.GetStationery().GetType(), CStationery::kTypeRtf);
    EXPECT_EQ(theme.GetStationery().GetPosition(), 3);

    // The name written back into a transcript is the one it came with.
    CTXAuxData out;
    theme.ApplyToAuxData(out);
    EXPECT_STREQ(out.szCompany.c_str(), "Reporters/Inc: West");
}

// Importing an empty block treats the parts differently. The cover page keeps both text and flag,
// the header and footer flag is cleared, and the splash screen loses its flag but keeps its text.
TEST_F(ThemeStoreTest, ImportWithoutCoverKeepsTheEarlierOne)
{
    CTXAuxData first;
    FillAux(first);
    CTXAuxData second;
    CThemeSD theme;
    theme.ImportFromAuxData(first);
    theme.ImportFromAuxData(second);
    EXPECT_EQ(theme.GetCoverPage().GetText(), "{\\rtf1 cover}");
    EXPECT_TRUE(theme.HasCoverPage());
    EXPECT_FALSE(theme.HasHdrFtr());
    EXPECT_FALSE(theme.HasSplashScreen());
    EXPECT_EQ(theme.GetSplashText().GetText(), "Welcome");
}

TEST_F(ThemeStoreTest, ImportedDocumentsGetTheirObjectsBackForTheThemeFiles)
{
    // As a transcript holds a cover page: marks in the text, objects apart.
    const std::string original = "{\\rtf1 one {\\object\\objw10{\\*\\objdata 0102}} two {\\object x} end}";
    const std::string path = DataFolder() + "source cover.rtf";
    // WriteFile does not create folders, so the data folder must exist before the source file is
    // written.
    std::filesystem::create_directories(DataFolder());
    WriteFile(path, original);
    CTXAuxData aux;
    ASSERT_TRUE(aux.LoadCoverPage(path.c_str()));
    // Each whole object group is replaced by one mark, including the group nested inside the first
    // object. The braces are matched, not just cut at the first closing one.
    ASSERT_STREQ(aux.CoverPageRtf.c_str(), "{\\rtf1 one {<OBJECT>} two {<OBJECT>} end}");

    CThemeSD theme("Themes", "G", "Blue");
    theme.ImportFromAuxData(aux);
    // Import puts the objects back in their order, the one with data first and "{\object x}"
    // second, so the text equals the file byte for byte.
    EXPECT_EQ(theme.GetCoverPage().GetText(), original);
    ASSERT_TRUE(theme.WriteThemeFiles());
    EXPECT_EQ(ReadFile(DataFolder() + "Cover Pages/Blue.rtf"), original);

    // A mark without its object stays as it is.
    CTXAuxData bare;
    // This block was never loaded from a file, so it has no objects to offer for the mark.
    bare.ErrataSheetRtf.Assign("{a {<OBJECT>} b}", 16);
    theme.ImportFromAuxData(bare);
    EXPECT_EQ(theme.GetErrataSheet().GetText(), "{a {<OBJECT>} b}");
}

TEST_F(ThemeStoreTest, ApplyWritesThePresentationFromTheThemeFiles)
{
    CTXAuxData aux;
    FillAux(aux);
    CThemeSD theme("Themes", "G", "Blue");
    theme.ImportFromAuxData(aux);
    // FillAux leaves the e-mail text empty, so it is set here. The <TITLE> field passes unchanged
    // through both the file and the auxiliary data.
    theme.GetEmailText().SetText("Mail for <TITLE>");
    ASSERT_TRUE(theme.WriteThemeFiles());
    const std::string cover = DataFolder() + "Cover Pages/Blue.rtf";
    // Writing a part also points its file name at the written file, which replaces the "cover.rtf"
    // that came from the transcript.
    EXPECT_EQ(theme.GetCoverPage().GetFileName(), cover);
    EXPECT_EQ(ReadFile(cover), "{\\rtf1 cover}");
    EXPECT_EQ(ReadFile(DataFolder() + "EmailText/Blue.txt"), "Mail for <TITLE>");
    EXPECT_EQ(ReadFile(DataFolder() + "Stationery/Blue.rtf"), "{\\rtf1 st}");
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "Errata Sheets/Blue.rtf"));

    // The file now differs from the text held in the theme. The edited text must turn up in the
    // result, which shows that ApplyToAuxData reads the theme file again.
    WriteFile(cover, "{\\rtf1 edited cover}");
    theme.SetHasHdrFtr(false);
    CTXAuxData out;
    // Leftover content from an earlier theme: since this theme has no errata sheet, applying it
    // must remove the old one and not leave it standing.
    out.ErrataSheetRtf.Assign("old errata", 10);
    ASSERT_TRUE(theme.ApplyToAuxData(out));
    // The auxiliary data refers to the theme by address, so the pointer is good only while the
    // theme lives.
    EXPECT_EQ(out.AppliedTheme.Theme, &theme);
    EXPECT_EQ(out.AppliedTheme.Name, "Blue");
    EXPECT_EQ(out.AppliedTheme.Guid, "G");
    EXPECT_STREQ(out.szCompanyEmail.c_str(), "desk@example.com");
    // The theme still holds "L0" for this line, but with its flag off an empty text is written.
    EXPECT_STREQ(out.HdrFtrTexts.Get(CTXHdrFtrText::Left, 0), "");
    EXPECT_STREQ(out.CoverPageRtf.c_str(), "{\\rtf1 edited cover}");
    EXPECT_STREQ(out.EmailTextBlock.c_str(), "Mail for <TITLE>");
    EXPECT_FALSE(out.ErrataSheetRtf.Present());
    EXPECT_STREQ(out.szSplashText.c_str(), "Welcome");
    EXPECT_EQ(out.bShowSplashText, 1u);
    ASSERT_TRUE(out.StationeryPicture);
    EXPECT_EQ(out.StationeryPicture->StorageKind, CTXPicture::kHeap);
    EXPECT_EQ(out.StationeryPicture->Size, 10u);

    // Applying again to the same block must undo the earlier stationery. The picture object stays,
    // with its storage kind set to kNone.
    theme.SetHasStationery(false);
    theme.ApplyToAuxData(out);
    EXPECT_EQ(out.StationeryPicture->StorageKind, CTXPicture::kNone);
}

// A part that cannot be written makes WriteThemeFiles answer false; the
// other parts are still written, and the failed one keeps its file name.
TEST_F(ThemeStoreTest, WriteThemeFilesReportsAFailedPart)
{
    CTXAuxData aux;
    FillAux(aux);
    CThemeSD theme("Themes", "G", "Blue");
    theme.ImportFromAuxData(aux);
    // A recognisable name, so that the check below can tell an untouched file name from a newly
    // assigned one.
    theme.GetCoverPage().SetFileName("old cover.rtf");
    const std::string cover = DataFolder() + "Cover Pages/Blue.rtf";
    // The target path itself becomes a folder, so it cannot be opened as a file, whatever rights
    // the test runs with.
    std::filesystem::create_directories(cover);  // a folder where the file goes
    // Clears any earlier error, so that the code found below must come from this call.
    XErrClear();
    EXPECT_FALSE(theme.WriteThemeFiles());
    EXPECT_FALSE(XErrGetCode().empty());
    EXPECT_TRUE(std::filesystem::is_directory(cover));
    EXPECT_EQ(theme.GetCoverPage().GetFileName(), "old cover.rtf");
    EXPECT_EQ(ReadFile(DataFolder() + "Stationery/Blue.rtf"), "{\\rtf1 st}");
    EXPECT_EQ(theme.GetStationery().GetFileName(), DataFolder() + "Stationery/Blue.rtf");

    // The folder is empty, so a plain remove is enough. The same theme object then writes all its
    // parts, which shows that the failure left no lasting state.
    std::filesystem::remove(cover);
    EXPECT_TRUE(theme.WriteThemeFiles());
    EXPECT_EQ(theme.GetCoverPage().GetFileName(), cover);
}

// The theme and all its parts are one batch: a write failing deep inside
// (in a print setup, after the company information) leaves every value of
// the theme as it was, and Save answers false.
TEST_F(ThemeStoreTest, FailedSaveLeavesTheWholeThemeOld)
{
    CThemeSD theme("Themes", "G", "Blue");
    theme.GetCompanyInfo().SetCompanyName("Old Co");
    theme.GetSetup(CThemeSD::kFullSizePS)->nLeftMargin = 100;
    // Stores the old values that each failed attempt below must leave in place, including a
    // ZoomScale of 0.
    ASSERT_TRUE(theme.Save());
    theme.SetThemeName("Green");
    theme.GetCompanyInfo().SetCompanyName("New Co");
    theme.GetSetup(CThemeSD::kFullSizePS)->nLeftMargin = 200;
    theme.GetSetup(CThemeSD::kCondensedResearchPS)->nZoomScale = 7;
    // Three failure points at different distances into the save; the outcome must be the same
    // wherever the write breaks off.
    for (int failAfter : {3, 400, 700}) {
        SCOPED_TRACE(failAfter);
        platform::registry::testing::FailWriteStatementAfter(failAfter);
        EXPECT_FALSE(theme.Save());
        // Switches the injected failure off again. The checks in this loop are EXPECTs, which do
        // not return, so this line is reached even after a failed check; an ASSERT above it could
        // leave the failure armed for later tests.
        platform::registry::testing::FailWriteStatementAfter(-1);
        EXPECT_EQ(TextValue("Themes\\G", "ThemeName"), "Blue");
        EXPECT_EQ(TextValue("Themes\\G\\CompanyInfo", "CompanyName"), "Old Co");
        EXPECT_EQ(DwordValue("Themes\\G\\FullSizePS", "LeftMargin"), 100u);
        EXPECT_EQ(DwordValue("Themes\\G\\CondensedResearchPS", "ZoomScale"), 0u);
    }
    // The failed attempts did not touch the values in memory, so the same object now stores all
    // its changes in one go.
    EXPECT_TRUE(theme.Save());
    EXPECT_EQ(TextValue("Themes\\G\\CompanyInfo", "CompanyName"), "New Co");
    EXPECT_EQ(DwordValue("Themes\\G\\CondensedResearchPS", "ZoomScale"), 7u);
}

}  // namespace
