// Print setups: registry values and their load rules, copies and equality,
// the notary seal adjustment and the transcript copy of a setup.
#include "transcript/stream/auxstream.h"
#include "transcript/themes/printsetup.h"
#include "themes_fixture.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry_testing.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>

namespace {

using PrintSetupTest = ThemesTest;

// The columns and rows that Load leaves depend on the kind of setup as well as on the stored
// number. A condensed setup raises a stored 1 to 2 columns and keeps a stored 4. A full-size setup
// ends with 1 column and 1 row even though 4 and 3 are stored for it.
TEST_F(PrintSetupTest, TranscriptColumnsFollowTheCondensedFlag)
{
    struct Row {
        bool condensed;
        uint32_t stored;
        int32_t columns;
    } rows[] = {{true, 1, 2}, {true, 4, 4}, {false, 4, 1}};
    CHdrFtr hf;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        CTxPS setup(hf, "", "", row.condensed);
        // The key name comes from the setup itself, because the condensed flag also picks the key.
        // A fixed name would put one kind's values where the other kind does not look.
        SetDword(setup.GetKeyName(), "TranscriptColumns", row.stored);
        SetDword(setup.GetKeyName(), "TranscriptRows", 3);
        setup.Load();
        EXPECT_EQ(setup.nTranscriptColumns, row.columns);
        EXPECT_EQ(setup.nTranscriptRows, row.condensed ? 3 : 1);
    }
}

// Without a parent key the sub key name plays no part: "FullSizePS" and an empty text both lead to
// a fixed key, and the condensed flag picks between two of them. With a parent key the path is
// built from parent, name and sub key instead.
TEST_F(PrintSetupTest, FixedKeysWithoutParentKey)
{
    CHdrFtr hf;
    EXPECT_EQ(CTxPS(hf, "", "FullSizePS").GetKeyName(), "TranscriptPrintSetup");
    EXPECT_EQ(CTxPS(hf, "", "CondensedPS", true).GetKeyName(), "CondensedTranscriptPrintSetup");
    EXPECT_EQ(CResearchPS(hf, "", "", true).GetKeyName(), "CondensedResearchPrintSetup");
    EXPECT_EQ(CDictionaryPS(hf).GetKeyName(), "DictionaryPrintSetup");
    EXPECT_EQ(CErrataSheetPS(hf).GetKeyName(), "ErrataPrintSetup");
    // The setup's constructor receives just "G" and "WordIndexPS", so the leading "Themes" of the
    // expected path is taken from the header object.
    CHdrFtr themed("Themes", "G", "HdrFtr");
    EXPECT_EQ(CWordIndexPS(themed, "G", "WordIndexPS").GetKeyName(), "Themes\\G\\WordIndexPS");
}

// The stored form has to tell three states apart. A missing or empty text gives {-1}, "0" gives an
// empty list, and other texts give their numbers. Since 0 serves as the mark for "empty", it is
// dropped from a longer list: "0,3" gives {3}. Parts that are no number are skipped without giving
// up the rest.
TEST_F(PrintSetupTest, SelectedIssuesStoredForm)
{
    EXPECT_EQ(CTxPS::ParseIssueList(""), (std::vector<int32_t>{-1}));
    EXPECT_EQ(CTxPS::ParseIssueList("0"), (std::vector<int32_t>{}));
    EXPECT_EQ(CTxPS::ParseIssueList("0,3"), (std::vector<int32_t>{3}));
    EXPECT_EQ(CTxPS::ParseIssueList("5,x,7"), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(CTxPS::FormatIssueList({-1}), "-1");
    EXPECT_EQ(CTxPS::FormatIssueList({}), "0");
    EXPECT_EQ(CTxPS::FormatIssueList({1, 22, 333}), "1,22,333");
    // Numbers that would take the text to 4096 characters are left out.
    const std::string big = CTxPS::FormatIssueList(std::vector<int32_t>(2000, 12345));
    // All 2000 numbers would need 2000 * 6 - 1 = 11999 characters. Under the limit there is room
    // for at most 682 of them, which take 4091.
    EXPECT_LT(big.size(), 4096u);
    // Each number takes five digits and all but the last a comma, so n numbers take 6n - 1
    // characters. A remainder of 5 therefore shows that the text ends after a whole number and not
    // in the middle of one or after a comma.
    EXPECT_EQ(big.size() % 6, 5u);

    CHdrFtr hf;
    CTxPS setup(hf);
    setup.Load();
    EXPECT_EQ(setup.selectedIssues, (std::vector<int32_t>{-1}));
    // An emptied list must survive the store. If it were written as an empty text, the next Load
    // would turn it into {-1}; written as "0" it comes back empty.
    setup.selectedIssues.clear();
    ASSERT_TRUE(setup.Save());
    EXPECT_EQ(TextValue("TranscriptPrintSetup", "SelectedIssues"), "0");
    CTxPS back(hf);
    back.Load();
    EXPECT_TRUE(back.selectedIssues.empty());
}

// The case prefix matters just for a setup on a fixed key. A setup inside a theme keeps its
// selected issues under the theme's key, even with the same prefix set.
TEST_F(PrintSetupTest, CaseSpecificValuesGoBelowTheCasePrefixOrTheThemeKey)
{
    CHdrFtr hf;
    CTxPS plain(hf);
    // The prefix brings its own trailing separator; the key name follows directly behind it in the
    // path checked below.
    plain.szCasePrefix = "CasePrintSettings\\Smith\\";
    plain.selectedIssues = {4};
    ASSERT_TRUE(plain.Save());
    EXPECT_EQ(TextValue("CasePrintSettings\\Smith\\TranscriptPrintSetup", "SelectedIssues"), "4");
    // The value must be absent from the plain key, or the selection made for one case would show
    // up wherever no case is set.
    EXPECT_FALSE(TextValue("TranscriptPrintSetup", "SelectedIssues"));

    CHdrFtr themed("Themes", "G", "HdrFtr");
    CTxPS inTheme(themed, "G", "FullSizePS");
    inTheme.szCasePrefix = "CasePrintSettings\\Smith\\";
    inTheme.selectedIssues = {8};
    ASSERT_TRUE(inTheme.Save());
    EXPECT_EQ(TextValue("Themes\\G\\FullSizePS", "SelectedIssues"), "8");
}

TEST_F(PrintSetupTest, LaterTimestampModeWinsAndOlderStartName)
{
    // The two names differ in the case of a single letter. Load has to end with the 2 written last
    // and not with the 1.
    SetDword("TranscriptPrintSetup", "TimeStampMode", 1);
    SetDword("TranscriptPrintSetup", "TimestampMode", 2);
    // This value is read into nStartFullSized, whose name does not resemble it. Renaming either
    // side would lose the stored setting.
    SetDword("TranscriptPrintSetup", "FirstPageFullSize", 0);
    CHdrFtr hf;
    CTxPS setup(hf);
    setup.Load();
    EXPECT_EQ(setup.nTimeStampMode, 2);
    EXPECT_EQ(setup.nHasTimeStamps, 1);
    EXPECT_EQ(setup.nStartFullSized, 0);

    // 0xFFFFFFFF is -1 once read as a signed number. nHasTimeStamps follows from the mode: 2 gave
    // 1 above, and -1 gives 0. The same object is loaded again, so the earlier 1 has to be
    // replaced and not just left standing.
    SetDword("TranscriptPrintSetup", "TimeStampMode", 0xFFFFFFFF);
    SetDword("TranscriptPrintSetup", "TimestampMode", 0xFFFFFFFF);
    setup.Load();
    EXPECT_EQ(setup.nHasTimeStamps, 0);
}

// Load looks for ingrel.ini in the Windows folder, which the environment variable moves into the
// test's data folder for the length of the test.
TEST_F(PrintSetupTest, ImportWizardFileSetsTheFlagAndLoadNeverClearsIt)
{
    qvtest::ScopedEnv windows("QUOVELLA_WINDOWS_DIR", m_data.Path().c_str());
    CHdrFtr hf;
    CTxPS setup(hf);
    setup.Load();
    EXPECT_EQ(setup.nImportWizardSettings, 0);
    // The file is empty: its presence alone sets the flag, and nothing in it is needed.
    WriteFile(m_data.Path() + "/ingrel.ini", "");
    setup.Load();
    EXPECT_EQ(setup.nImportWizardSettings, 1);
    std::filesystem::remove(m_data.Path() + "/ingrel.ini");
    // With the file gone, Load leaves the flag as it is. An object that has once seen the file
    // keeps the 1 through later loads.
    setup.Load();
    EXPECT_EQ(setup.nImportWizardSettings, 1);
}

// A font name too long for its field is refused whole, so the default "Courier New" stays; it is
// not cut as a name in a transcript record is. The refusal concerns that one value, and the next
// font still loads.
TEST_F(PrintSetupTest, FontThatDoesNotFitKeepsTheCurrentOne)
{
    SetText("TranscriptPrintSetup", "FullSizedFont", std::string(40, 'F'));
    SetText("TranscriptPrintSetup", "CondensedFont", "Liberation Serif");
    CHdrFtr hf;
    CTxPS setup(hf);
    setup.Load();
    EXPECT_EQ(setup.szFullSizedFont, "Courier New");
    EXPECT_EQ(setup.szCondensedFont, "Liberation Serif");
}

// The stored texts are numbers in the unit chosen by AdjustmentUnits, and the adjustment hands
// them out multiplied by that unit's factor. For unit 4 the factor is 0.03937008, so 25.4 becomes
// about 1.0. A text that is no number, such as "abc", counts as 0.
TEST_F(PrintSetupTest, NotarySealAdjustment)
{
    SetDword("TranscriptPrintSetup", "AdjustmentUnits", 4);
    SetText("TranscriptPrintSetup", "VerticalNotarySealAdjustment", "25.4");
    SetText("TranscriptPrintSetup", "HorizontalNotarySealAdjustment", "abc");
    SetDword("TranscriptPrintSetup", "ForceSealRight", 0);
    CHdrFtr hf;
    CTxPS setup(hf);
    setup.Load();
    auto seal = setup.GetAdjustment(CDocItemAdjustment::kNotarySeal);
    ASSERT_TRUE(seal);
    EXPECT_NEAR(seal->GetVertical(), 1.0f, 1e-6);
    EXPECT_EQ(seal->GetHorizontal(), 0.0f);
    EXPECT_FALSE(seal->ForceSealRight());
    // AdjustText was not stored, so this is the value used when the registry has none.
    // ForceSealRight is false because a 0 was written for it.
    EXPECT_TRUE(seal->AdjustText());
    // A number that names no known adjustment gives an empty result, so callers have to test it
    // before use.
    EXPECT_FALSE(setup.GetAdjustment(3));
}

// Both offsets are 1.0, so GetVertical gives back the bare factor. An unknown unit such as 42
// behaves like unit 0, with factor 1, so the offset passes through unchanged instead of being
// lost.
TEST(NotarySealUnits, Factors)
{
    struct Row {
        int units;
        float factor;
    } rows[] = {{0, 1.0f}, {1, 0.1f}, {2, 0.01f}, {3, 0.001f}, {4, 0.03937008f},
                {5, 1.0f / 254.0f}, {6, 0.013888889f}, {7, 0.00069444446f}, {42, 1.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.units);
        CNotarySealAdjustment seal(1.0f, 1.0f, row.units, true, true);
        EXPECT_FLOAT_EQ(seal.GetUnitFactor(), row.factor);
        EXPECT_FLOAT_EQ(seal.GetVertical(), row.factor);
    }
}

// A refused Save does not even create the key. The margin changed beforehand stays in the object,
// and the first Save after the lock is lifted stores it.
TEST_F(PrintSetupTest, ReadOnlySetupWritesNothing)
{
    CHdrFtr hf;
    CTxPS setup(hf);
    setup.nLeftMargin = 750;
    EXPECT_TRUE(setup.SetReadOnly(true));
    EXPECT_FALSE(setup.Save());
    EXPECT_FALSE(KeyExists(Full("TranscriptPrintSetup")));
    setup.SetReadOnly(false);
    EXPECT_TRUE(setup.Save());
    EXPECT_EQ(DwordValue("TranscriptPrintSetup", "LeftMargin"), 750u);
}

// A setup loaded back must be built with the same condensed flag as the saved one. Otherwise it
// has another key name and reads values that were not written here.
TEST_F(PrintSetupTest, SaveLoadRoundTripOfEverySetupKind)
{
    CHdrFtr hf;
    CTxPS tx(hf, "", "", true);
    tx.nLeftMargin = 1;
    tx.szLineNumberFont = "Arial";
    tx.nLineToTextSpaces = 9;
    tx.bPrintSeal = false;
    tx.nZoomScale = 3;
    ASSERT_TRUE(tx.Save());
    CTxPS txBack(hf, "", "", true);
    txBack.Load();
    EXPECT_TRUE(txBack.IsEqual(tx));

    CDictionaryPS dict(hf);
    // A dictionary setup starts with a font and pitch of its own, unlike the "Courier New" that a
    // transcript setup starts with.
    EXPECT_EQ(dict.szFullSizedFont, "Times New Roman");
    EXPECT_EQ(dict.nFullSizedPitch, 10);
    dict.nColumns = 3;
    dict.bIncludeHits = true;  // not stored for a dictionary
    ASSERT_TRUE(dict.Save());
    EXPECT_EQ(DwordValue("DictionaryPrintSetup", "DictionaryColumnCount"), 3u);
    // The flag is left out of the registry altogether, not stored as 0. The loaded setup therefore
    // shows its default, whatever the saved object held.
    EXPECT_FALSE(DwordValue("DictionaryPrintSetup", "WordIndexIncludeHits"));
    CDictionaryPS dictBack(hf);
    dictBack.Load();
    EXPECT_EQ(dictBack.nColumns, 3);
    EXPECT_FALSE(dictBack.bIncludeHits);
}

// IsEqual skips the fields set on b here, apart from the condensed font, which it does compare but
// without regard to case. One compared field, nLineToTextSpaces, is then enough to make the two
// differ.
TEST(PrintSetupEqual, WhatTheComparisonLeavesOut)
{
    CHdrFtr hf("Themes", "G", "HdrFtr");
    CTxPS a(hf, "G", "FullSizePS");
    CTxPS b(hf, "G", "FullSizePS");
    b.nRetroSel = 7;
    b.nPrintQuickmarks = 1;
    b.selectedIssues = {1, 2};
    b.bSelectAllIssues = false;
    b.szCondensedFont = "TIMES NEW ROMAN";
    b.szCasePrefix = "x";
    EXPECT_TRUE(a.IsEqual(b));
    b.nLineToTextSpaces = 4;
    EXPECT_FALSE(a.IsEqual(b));

    // Equal texts are not enough: the copies must have the same identity.
    CHdrFtr other("Themes", "G", "OtherHdrFtr");
    // The texts of this setup match those of a. Just the sub key of the header it was built with
    // differs, and that already makes the comparison fail.
    CTxPS c(other, "G", "FullSizePS");
    EXPECT_FALSE(a.IsEqual(c));

    CWordIndexPS w1(hf);
    CWordIndexPS w2(hf);
    // The transcript flag of a word index setup is left out of the comparison, while its page
    // numbering counts.
    w2.bTranscriptFlag = true;
    EXPECT_TRUE(w1.IsEqual(w2));
    w2.nPageNumbering = 2;
    EXPECT_FALSE(w1.IsEqual(w2));
}

// Assign takes over contents, not identity: the target goes on saving under theme A. The read-only
// state stays behind too, so a copy of a locked setup can be changed and saved.
TEST(PrintSetupCopy, TargetKeepsItsKeyAndTheUncopiedMembers)
{
    CHdrFtr hf("Themes", "A", "HdrFtr");
    CHdrFtr hf2("Themes", "B", "HdrFtr");
    // The header text is set on the source's side, so that finding it in the target at the end
    // shows that Assign carries the header contents along.
    hf2.SetLeft(0, "copied");
    CTxPS source(hf2, "B", "FullSizePS");
    source.nTopMargin = 1;
    source.nZoomPercent = 50;
    source.nZoomScale = 9;
    source.nPrintQuickmarks = 1;
    source.nActiveIssuesOnly = 1;
    source.SetReadOnly(true);
    CTxPS target(hf, "A", "FullSizePS");
    target.Assign(source);
    EXPECT_EQ(target.GetKeyName(), "Themes\\A\\FullSizePS");
    EXPECT_EQ(target.nTopMargin, 1);
    EXPECT_EQ(target.nZoomPercent, 50);
    // The zoom percent is copied but the zoom scale is not, while IsEqual does compare the scale.
    // A setup can therefore differ from its source right after Assign.
    EXPECT_EQ(target.nZoomScale, 0);
    EXPECT_EQ(target.nActiveIssuesOnly, 1);
    EXPECT_EQ(target.nPrintQuickmarks, 0);
    EXPECT_FALSE(target.IsReadOnly());
    EXPECT_EQ(target.GetHdrFtr().GetLeft(0), "copied");
}

// ---- the table of fields ------------------------------------------------------

// Gives one field a value unlike every default (and unlike what Load's
// rules would change: the setups walked below are condensed).
template <class Owner>
void Vary(Owner& setup, const PrintSetupField<Owner>& f, int seed)
{
    // The seed is the row's index, so two rows of the same kind get different values and a mix-up
    // between them shows. A flag has just two states and can only be flipped. The short "Face n"
    // stays within the font field; a name too long would be refused by Load.
    switch (f.kind) {
    case PrintSetupFieldKind::kNumber: setup.*f.number = 1000 + seed; break;
    case PrintSetupFieldKind::kFlag: setup.*f.flag = !(setup.*f.flag); break;
    case PrintSetupFieldKind::kFont:
    case PrintSetupFieldKind::kText: setup.*f.text = "Face " + std::to_string(seed); break;
    // An issue list must not stand in row 0 of a table. It would get {0, 1}, and since a stored 0
    // is dropped on reading, it would come back as {1}.
    case PrintSetupFieldKind::kIssueList: setup.*f.issues = {seed, seed + 1}; break;
    }
}

template <class Owner>
bool Same(const Owner& a, const Owner& b, const PrintSetupField<Owner>& f)
{
    // Texts are compared exactly here, fonts included, unlike in IsEqual. A font that came back in
    // another case would be noticed.
    switch (f.kind) {
    case PrintSetupFieldKind::kNumber: return a.*f.number == b.*f.number;
    case PrintSetupFieldKind::kFlag: return a.*f.flag == b.*f.flag;
    case PrintSetupFieldKind::kFont:
    case PrintSetupFieldKind::kText: return a.*f.text == b.*f.text;
    case PrintSetupFieldKind::kIssueList: return a.*f.issues == b.*f.issues;
    }
    // Reached just for a kind that the switch does not handle. Such a row then counts as
    // different, and its load check fails instead of passing unseen.
    return false;
}

std::string Name(const char* key, size_t row)
{
    // A row without a key is not stored in the registry and has no name of its own, so it is
    // reported by its index, as in "row 12".
    return key != nullptr ? key : "row " + std::to_string(row);
}

// Walks one table on setups of kind Setup made by make(): every stored field
// is loaded back as saved; Assign copies exactly the fields marked copied;
// IsEqual tells apart exactly the fields marked compared. Returns the names
// of the fields copied but not compared or compared but not copied.
template <class Setup, class Owner>
std::vector<std::string> WalkTable(Setup (*make)(), std::span<const PrintSetupField<Owner>> fields)
{
    Setup saved = make();
    for (size_t i = 0; i < fields.size(); ++i) {
        // Rows without a key stay at their defaults, because Save has no place to write them. All
        // the others are changed in one setup and saved together, so a row that wrote over
        // another's value would be caught when loaded back.
        if (fields[i].key != nullptr)
            Vary<Owner>(saved, fields[i], static_cast<int>(i));
    }
    EXPECT_TRUE(saved.Save());
    Setup loaded = make();
    loaded.Load();
    std::vector<std::string> uneven;
    for (size_t i = 0; i < fields.size(); ++i) {
        const PrintSetupField<Owner>& f = fields[i];
        const std::string name = Name(f.key, i);
        SCOPED_TRACE(name);
        if (f.key != nullptr) {
            // Owner is named explicitly because Setup may be a class derived from it. The compiler
            // would otherwise deduce one type from the setups and another from the table row and
            // reject the call.
            EXPECT_TRUE(Same<Owner>(loaded, saved, f)) << "not loaded back";
        }

        Setup source = make();
        Vary<Owner>(source, f, static_cast<int>(i));
        Setup target = make();
        target.Assign(source);
        // The target is fresh and the source's value differs from the default, so the two can
        // match after Assign just when the field was really copied.
        EXPECT_EQ(Same<Owner>(target, source, f), f.copied);

        // A new setup and the source differ in this single field, so the answer of IsEqual depends
        // on it alone.
        EXPECT_EQ(make().IsEqual(source), !f.compared);
        if (f.copied != f.compared)
            uneven.push_back(name);
    }
    return uneven;
}

CTxPS CondensedTx()
{
    // A full-size setup would not pass the walk: Load brings its columns and rows back to 1,
    // whatever number was stored for them.
    return CTxPS(CHdrFtr(), "", "", true);
}
CWordIndexPS WordIndex()
{
    return CWordIndexPS(CHdrFtr());
}
CDictionaryPS Dictionary()
{
    return CDictionaryPS(CHdrFtr());
}

// The four operations follow the one table of each class. Copying and
// comparing differ only where callers rely on it: the zoom scale is compared
// but not copied, the last retrospective choice and the case prefix are
// copied but not compared.
TEST_F(PrintSetupTest, EveryFieldOfTheTablesIsSavedLoadedCopiedAndCompared)
{
    // The last row of the base table has no key, so it appears under its index. With 40 rows the
    // name would be "row 39". Appending a base row moves this name and the check of the case
    // prefix below.
    const std::vector<std::string> baseUneven = {"ZoomScale", "row " + std::to_string(CBasePS::Fields().size() - 1)};
    EXPECT_EQ(WalkTable<CTxPS>(&CondensedTx, CBasePS::Fields()), baseUneven);
    EXPECT_EQ(WalkTable<CTxPS>(&CondensedTx, CTxPS::Fields()), (std::vector<std::string>{"RetroSel"}));
    EXPECT_EQ(WalkTable<CWordIndexPS>(&WordIndex, CBasePS::Fields()), baseUneven);
    EXPECT_TRUE(WalkTable<CWordIndexPS>(&WordIndex, CWordIndexPS::Fields()).empty());
    EXPECT_TRUE(WalkTable<CDictionaryPS>(&Dictionary, CDictionaryPS::Fields()).empty());
    // The last base row is the case prefix.
    EXPECT_EQ(CBasePS::Fields().back().text, &CBasePS::szCasePrefix);

    // Each registry name once in a transcript setup's key (case aside, as
    // the store matches names).
    std::vector<std::string> names;
    // The base fields and the transcript fields are stored in the same key, so both tables go into
    // one list. A name used in each would let one field overwrite the other.
    for (const auto& f : CBasePS::Fields()) {
        if (f.key != nullptr)
            names.push_back(codepage::AnsiUpper(f.key));
    }
    for (const auto& f : CTxPS::Fields()) {
        if (f.key != nullptr)
            names.push_back(codepage::AnsiUpper(f.key));
    }
    // adjacent_find compares neighbours, so equal names have to be brought next to each other
    // first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// A registry write that fails anywhere in a Save leaves the whole setup as
// it was (never the margins old and the zoom scale new) and Save answers
// false; the INI form likewise, for a value the file cannot hold.
TEST_F(PrintSetupTest, FailedSaveLeavesEveryValueOld)
{
    CHdrFtr hf;
    CTxPS setup(hf);
    setup.nLeftMargin = 600;
    // This first Save sets the old state that every failed attempt below has to leave: 600 for the
    // margin and 0 for the two fields not yet changed.
    ASSERT_TRUE(setup.Save());
    setup.nLeftMargin = 700;
    setup.nZoomScale = 4;
    setup.nEndAlternate = 9;
    // The failure is placed at points from the very start to far into the Save, so that fields
    // written early, such as the margin, and fields written late are both put to the test.
    for (int failAfter : {0, 9, 39, 60, 85}) {
        SCOPED_TRACE(failAfter);
        platform::registry::testing::FailWriteStatementAfter(failAfter);
        EXPECT_FALSE(setup.Save());
        // The failure is switched off again with -1. Left on, it would also hit the Save after the
        // loop, which must succeed.
        platform::registry::testing::FailWriteStatementAfter(-1);
        EXPECT_EQ(DwordValue("TranscriptPrintSetup", "LeftMargin"), 600u);
        EXPECT_EQ(DwordValue("TranscriptPrintSetup", "ZoomScale"), 0u);
        EXPECT_EQ(DwordValue("TranscriptPrintSetup", "EndAlternate"), 0u);
    }
    // The failed attempts have not touched the object's own values, so the same Save now stores
    // the 9 set before the loop.
    ASSERT_TRUE(setup.Save());
    EXPECT_EQ(DwordValue("TranscriptPrintSetup", "EndAlternate"), 9u);

    const std::string ini = m_data.Path() + "/print.ini";
    CTxPS inFile(hf);
    inFile.UseIniFile(true, ini.c_str());
    ASSERT_TRUE(inFile.Save());
    const std::string before = ReadFile(ini);
    inFile.nLeftMargin = 700;
    // A value in an INI file ends with its line, so a text with a line break cannot be held there.
    // By the time this field's turn comes, the changed margin has already been dealt with, yet the
    // file must stay the same to the byte.
    inFile.szLineNumberFont = "two\nlines";  // written long after the margins
    EXPECT_FALSE(inFile.Save());
    EXPECT_EQ(ReadFile(ini), before);
}

// ---- the transcript copy ---------------------------------------------------------

class TranscriptCopyTest : public ThemesTest {
protected:
    std::vector<uint8_t> Write(const CBasePS& setup)
    {
        // The record is written alone into a file, so the positions checked by the tests count
        // from its first byte. The inner block ends the writer and the file before the bytes are
        // read back.
        const std::string path = m_data.Path() + "/setup.bin";
        {
            XFile file;
            EXPECT_TRUE(file.Open(path, kXFileModeWrite));
            CTXAuxWriter writer(file);
            EXPECT_TRUE(setup.WriteToTranscript(writer));
            EXPECT_TRUE(file.Close());
        }
        const std::string bytes = ReadFile(path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

// The first 209 bytes are common to all three. A transcript setup adds 229 and a word index setup
// 11, while a cover page adds nothing. Font names are stored with their own length, so these sizes
// hold for the default fonts; a shorter name makes the record shorter.
TEST_F(TranscriptCopyTest, RecordSizesOfTheThreeLayouts)
{
    CHdrFtr hf;
    EXPECT_EQ(Write(CCoverPagePS(hf)).size(), 209u);
    EXPECT_EQ(Write(CTxPS(hf)).size(), 209u + 229u);
    EXPECT_EQ(Write(CWordIndexPS(hf)).size(), 209u + 11u);
}

TEST_F(TranscriptCopyTest, FieldPositions)
{
    CHdrFtr hf;
    CCoverPagePS setup(hf);
    // The values fit into one byte and numbers are stored low byte first, so looking at the first
    // byte of each field is enough.
    setup.nInternalBorder = 0x11;
    setup.nLeftMargin = 0x22;
    setup.nCondensedPagePos = 0x33;
    const auto bytes = Write(setup);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[36], 0x22);
    EXPECT_EQ(bytes[52], 0x33);
    // The full-size font: a u16 length and the name without terminator.
    EXPECT_EQ(bytes[64], 11);
    EXPECT_EQ(bytes[65], 0);
    // The name takes bytes 66 to 76. Fields before the font have fixed positions, while those
    // after it move with the length of the name.
    EXPECT_EQ(std::string(bytes.begin() + 66, bytes.begin() + 77), "Courier New");
}

// A copy marked condensed read into the full-size setup leaves it full-size:
// it keeps saving under its own key, not over the condensed setup.
TEST_F(TranscriptCopyTest, StoredCondensedFlagDoesNotChangeTheSetupsKind)
{
    CHdrFtr hf;
    CTxPS condensed(hf, "", "", true);
    condensed.nTranscriptColumns = 4;
    const auto bytes = Write(condensed);
    CTXMemorySource source(bytes.data(), bytes.size());
    CTXAuxReader reader(source, 0, bytes.size());
    CTxPS full(hf, "", "FullSizePS");
    ASSERT_TRUE(full.ReadFromTranscript(reader)) << reader.Error();
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(full.nCondensed, 0);
    // Reading from a transcript does not apply Load's rule for full-size setups: the 4 columns
    // stay, where Load would have made them 1.
    EXPECT_EQ(full.nTranscriptColumns, 4);
    EXPECT_EQ(full.GetKeyName(), "TranscriptPrintSetup");
}

TEST_F(TranscriptCopyTest, RoundTripOfTranscriptAndWordIndexSetups)
{
    CHdrFtr hf;
    CTxPS tx(hf, "", "", true);
    tx.nTranscriptColumns = 4;
    tx.nTimeStampMode = -1;
    tx.nHasTimeStamps = 1;  // the writer derives it from the mode
    tx.szAlternateFont = "Liberation Mono";
    tx.bSpeakerBolding = true;
    tx.nCondensedPageRange = 6;
    tx.nActiveIssuesOnly = 1;
    tx.bWordIndexUsesFullSizeFont = true;
    const auto bytes = Write(tx);
    CTXMemorySource source(bytes.data(), bytes.size());
    CTXAuxReader reader(source, 0, bytes.size());
    CTxPS back(hf, "", "", true);
    ASSERT_TRUE(back.ReadFromTranscript(reader)) << reader.Error();
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(back.nTranscriptColumns, 4);
    EXPECT_EQ(back.nHasTimeStamps, 0);
    EXPECT_EQ(back.szAlternateFont, "Liberation Mono");
    EXPECT_TRUE(back.bSpeakerBolding);
    EXPECT_EQ(back.nCondensedPageRange, 6);
    EXPECT_EQ(back.nCondensed, 1);
    EXPECT_TRUE(back.bWordIndexUsesFullSizeFont);
    // The record carries 0, derived from the mode -1, and not the 1 set above. The original is
    // brought in line before the two are compared as a whole.
    tx.nHasTimeStamps = 0;
    EXPECT_TRUE(back.IsEqual(tx));

    CWordIndexPS wi(hf);
    wi.nColumns = 2;
    wi.bTranscriptFlag = true;
    const auto wiBytes = Write(wi);
    CTXMemorySource wiSource(wiBytes.data(), wiBytes.size());
    CTXAuxReader wiReader(wiSource, 0, wiBytes.size());
    CWordIndexPS wiBack(hf);
    ASSERT_TRUE(wiBack.ReadFromTranscript(wiReader));
    EXPECT_EQ(wiBack.nColumns, 2);
    // The flag needs a check of its own, because IsEqual leaves it out and would not notice its
    // loss.
    EXPECT_TRUE(wiBack.bTranscriptFlag);
}

TEST_F(TranscriptCopyTest, DamagedRecordsFailWithoutReadingPastTheEnd)
{
    CHdrFtr hf;
    const auto bytes = Write(CTxPS(hf));
    // Every cut of the record fails.
    for (size_t cut : {size_t(0), size_t(3), size_t(64), size_t(70), size_t(208), bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        CTXMemorySource source(bytes.data(), cut);
        CTXAuxReader reader(source, 0, cut);
        CTxPS back(hf);
        EXPECT_FALSE(back.ReadFromTranscript(reader));
        EXPECT_TRUE(reader.Failed());
    }
    // A negative font name length.
    auto negative = bytes;
    // Both bytes at 0xFF make -1 as a signed 16-bit length. It must be refused before it is used
    // as a count.
    negative[64] = 0xFF;
    negative[65] = 0xFF;
    CTXMemorySource source(negative.data(), negative.size());
    CTXAuxReader reader(source, 0, negative.size());
    CTxPS back(hf);
    EXPECT_FALSE(back.ReadFromTranscript(reader));
}

TEST_F(TranscriptCopyTest, LongFontNamesAreCutToTheField)
{
    CHdrFtr hf;
    CCoverPagePS setup(hf);
    setup.szFullSizedFont = std::string(40, 'N');
    auto bytes = Write(setup);
    EXPECT_EQ(bytes[64], 32);  // the writer stores at most 32 characters

    // A record from elsewhere with a 40-character name: 32 kept, the rest
    // skipped, and the fields after it still line up.
    std::vector<uint8_t> longer(bytes.begin(), bytes.begin() + 64);
    longer.push_back(40);
    longer.push_back(0);
    longer.insert(longer.end(), 40, 'M');
    // The name in the written record has 32 characters after its two length bytes, so the
    // remaining fields begin at 66 + 32 and are appended unchanged.
    longer.insert(longer.end(), bytes.begin() + 66 + 32, bytes.end());
    CTXMemorySource source(longer.data(), longer.size());
    CTXAuxReader reader(source, 0, longer.size());
    CCoverPagePS back(hf);
    ASSERT_TRUE(back.ReadFromTranscript(reader)) << reader.Error();
    EXPECT_EQ(back.szFullSizedFont, std::string(32, 'M'));
    // The pitch still reads as 13 because the 8 characters beyond the 32 kept are passed over. Had
    // the reader stopped after 32, the following fields would have been filled from the rest of
    // the name.
    EXPECT_EQ(back.nFullSizedPitch, 13);
    EXPECT_EQ(reader.Remaining(), 0u);
}

}  // namespace
