/*
 * Checks how report options are named, defaulted, stored and read back in the registry, and how
 * the report delimiters are turned into XML. Display options load on construction from the key
 * their report kind selects, while context options hold nothing until Load is called, so the tests
 * treat the two differently. Raw helpers write and read registry bytes beside the options classes,
 * which lets the stored form be checked apart from the code that produces it. The failure test
 * arms a fault in the registry layer and has to disarm it before going on. The delimiter test uses
 * neither the fixture nor the registry.
 */
#include "binderdb/reportoptions.h"

#include "platform/registry/registry_testing.h"
#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace reg = platform::registry;

namespace {

// Adds raw access to single values. Keys are given relative to the options root and expanded by
// Full, so an empty key names the root itself.
class ReportOptionsTest : public SettingsTest {
protected:
    // Reads a stored number without going through the options classes. A missing value or one that
    // is not four bytes long gives 0xFFFFFFFF, so the caller's comparison fails too. The explicit
    // return is needed because EXPECT_TRUE does not stop the function, and the bytes are indexed
    // below.
    static uint32_t Dword(const std::string& key, const std::string& name)
    {
        const auto raw = RawValue(Full(key), name);
        EXPECT_TRUE(raw.has_value()) << key << "\\" << name;
        if (!raw || raw->second.size() != 4)
            return 0xFFFFFFFFu;
        EXPECT_EQ(raw->first, reg::REG_DWORD);
        // The lowest byte comes first: 40 80 FF 00 gives 0x00FF8040. The top byte is cast before
        // the shift because it would otherwise be promoted to a signed int, and a value of 0x80 or
        // more would run into the sign bit.
        return raw->second[0] | raw->second[1] << 8 | raw->second[2] << 16 | static_cast<uint32_t>(raw->second[3]) << 24;
    }
    static void SetDword(const std::string& key, const std::string& name, uint32_t v)
    {
        // Same byte order as Dword expects: 0x00FF8040 is stored as 40 80 FF 00.
        SetRaw(Full(key), name, reg::REG_DWORD,
               {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)});
    }
    static void SetText(const std::string& key, const std::string& name, const std::string& text)
    {
        std::vector<uint8_t> data(text.begin(), text.end());
        // The closing zero is part of the stored data, so a text of 254 characters takes 255
        // bytes.
        data.push_back(0);
        SetRaw(Full(key), name, reg::REG_SZ, data);
    }
};

TEST_F(ReportOptionsTest, KeyNamesFollowTheKind)
{
    // Kinds 4 and 7 share one key. Kinds 0, 6, 9, 12 and 14 have none, and neither does 99, which
    // stands for a number outside the list.
    const struct {
        int32_t kind;
        const char* key;
    } rows[] = {{0, ""},
                {1, "AllAnnotReportOptions"},
                {2, "QuickMarkReportOptions"},
                {3, "IssuesReportOptions"},
                {4, "FullTextSearchReportOptions"},
                {5, "CaseReportOptions"},
                {6, ""},
                {7, "FullTextSearchReportOptions"},
                {8, "AutoTagReportOptions"},
                {9, ""},
                {10, "TxSummaryReportOptions"},
                {11, "CharacterReportOptions"},
                {12, ""},
                {13, "KeyFactsReportOptions"},
                {14, ""},
                {99, ""}};
    for (const auto& r : rows) {
        CReportOptionsEx options(r.kind);
        EXPECT_EQ(options.display.GetKeyName(), r.key) << r.kind;
        // Display and context options live under the same key, so their value names must not
        // collide.
        EXPECT_EQ(options.context.GetKeyName(), r.key) << r.kind;
        EXPECT_EQ(options.ReportType(), r.kind);
        EXPECT_EQ(options.display.eSaveFileType, 0);
    }
}

TEST_F(ReportOptionsTest, DefaultTitlesAndFlagsPerKind)
{
    // Nothing is stored here, so these are the built-in defaults. Kinds 6, 9, 12 and 14 take those
    // of the case report, kind 7 those of kind 0. Kind 10 is left out because its defaults sit in
    // the summaries group, which has its own test.
    const struct {
        int32_t kind;
        const char* title;
        bool txType, txPageNum, rschPageNum, kfCharacters, annotNotes, characterRole, printCover;
    } rows[] = {
        {0, "No Report", 0, 0, 0, 0, 0, 0, 0},
        {1, "All Annotations Report", 0, 1, 1, 0, 1, 0, 1},
        {2, "Quick Marks Report", 0, 1, 1, 0, 1, 0, 1},
        {3, "Issues Report", 0, 1, 1, 0, 1, 0, 1},
        {4, "Full Text Search Report", 0, 1, 1, 0, 1, 0, 1},
        {5, "Case Report", 1, 0, 0, 1, 0, 1, 1},
        {6, "Case Report", 1, 0, 0, 1, 0, 1, 1},
        {7, "No Report", 0, 0, 0, 0, 0, 0, 0},
        {8, "Auto Tag Report", 0, 1, 1, 0, 1, 0, 1},
        {9, "Case Report", 1, 0, 0, 1, 0, 1, 1},
        {11, "Characters Report", 0, 1, 0, 0, 1, 1, 1},
        {12, "Case Report", 1, 0, 0, 1, 0, 1, 1},
        {13, "Key Facts Report", 0, 0, 0, 1, 0, 0, 1},
        {14, "Case Report", 1, 0, 0, 1, 0, 1, 1},
    };
    for (const auto& r : rows) {
        const CReportDisplayOptions d(r.kind);
        EXPECT_EQ(d.strTitle, r.title) << r.kind;
        EXPECT_EQ(d.transcripts.bType, r.txType) << r.kind;
        EXPECT_EQ(d.transcripts.bPageLine, r.txPageNum) << r.kind;
        EXPECT_EQ(d.research.bPageNum, r.rschPageNum) << r.kind;
        EXPECT_EQ(d.keyFacts.bCharacters, r.kfCharacters) << r.kind;
        EXPECT_EQ(d.annotations.bNotes, r.annotNotes) << r.kind;
        EXPECT_EQ(d.characters.bRole, r.characterRole) << r.kind;
        EXPECT_EQ(d.bPrintCoverPage, r.printCover) << r.kind;
        // The cover page and issue numbering defaults agree in every row, so one column serves
        // both.
        EXPECT_EQ(d.bShowIssueNumbering, r.printCover) << r.kind;
        EXPECT_FALSE(d.annotations.bAttachments) << r.kind;
        EXPECT_EQ(d.nIssueColor, 0) << r.kind;
    }
}

TEST_F(ReportOptionsTest, KindsWithoutAKeyAndSearchHitsNeverReadTheRegistry)
{
    // A stored title where a keyless kind would read (the root itself) and
    // under the search report's key.
    SetText("", "Title", "Stored");
    SetText("FullTextSearchReportOptions", "Title", "Stored");
    // The default of this flag is true, so a 0 picked up from the root would show as false below.
    SetDword("", "TxType", 0);
    // Kind 20 is not in the key table and still gets the case report defaults. Kind 0 has no key
    // either but is titled "No Report", so it cannot join this loop.
    for (int32_t kind : {6, 9, 12, 14, 20}) {
        const CReportDisplayOptions d(kind);
        EXPECT_EQ(d.strTitle, "Case Report") << kind;
        EXPECT_TRUE(d.transcripts.bType) << kind;
    }
    // Kind 7 names the search report's key but does not load from it.
    const CReportDisplayOptions hits(7);
    EXPECT_EQ(hits.strTitle, "No Report");
    EXPECT_EQ(hits.GetKeyName(), "FullTextSearchReportOptions");
    // The counter-check: kind 4 does read the same value, so the stored title was readable and
    // kind 7 really ignored it.
    EXPECT_EQ(CReportDisplayOptions(4).strTitle, "Stored");
}

TEST_F(ReportOptionsTest, CharactersDifferFromAnnotationsOnlyInTheirKeys)
{
    const CReportDisplayOptions a(1);
    CReportDisplayOptions c(11);
    EXPECT_FALSE(c.research.bPageNum);
    EXPECT_TRUE(c.characters.bRole && c.characters.bAddress && c.characters.bPhone && c.characters.bOrganization &&
                c.characters.bCell && c.characters.bEmail && c.characters.bComment);
    // Put those back to the annotation values: everything else agrees.
    c.research.bPageNum = true;
    c.characters = a.characters;
    c.strTitle = a.strTitle;
    c.strKeyName = a.strKeyName;
    c.eReportType = a.eReportType;
    // The groups are compared byte by byte, which works only while they hold plain values without
    // padding. A string member would make equal groups differ. The summaries group holds a string
    // and is not compared.
    EXPECT_EQ(0, std::memcmp(&c.transcripts, &a.transcripts, sizeof a.transcripts));
    EXPECT_EQ(0, std::memcmp(&c.documents, &a.documents, sizeof a.documents));
    EXPECT_EQ(0, std::memcmp(&c.pleadings, &a.pleadings, sizeof a.pleadings));
    EXPECT_EQ(0, std::memcmp(&c.research, &a.research, sizeof a.research));
    EXPECT_EQ(0, std::memcmp(&c.keyFacts, &a.keyFacts, sizeof a.keyFacts));
    EXPECT_EQ(0, std::memcmp(&c.annotations, &a.annotations, sizeof a.annotations));
}

TEST_F(ReportOptionsTest, SavedValuesReadBack)
{
    CReportDisplayOptions d(3);
    d.strTitle = "My Issues";
    d.transcripts.bType = true;
    d.transcripts.bPageLine = false;
    d.characters.bCell = true;
    // The four bytes all differ, so a mistake in byte order would show.
    d.nQuickMarkColor = 0x00FF8040;
    d.bShowIssueNumbering = false;
    d.strUserName = "never stored";
    ASSERT_TRUE(d.Save());

    const std::string key = "IssuesReportOptions";
    EXPECT_EQ(Dword(key, "TxType"), 1u);
    EXPECT_EQ(Dword(key, "TxPageNum"), 0u);
    EXPECT_EQ(Dword(key, "CharacterCell"), 1u);
    EXPECT_EQ(Dword(key, "QuickMarkColor"), 0x00FF8040u);
    EXPECT_EQ(Dword(key, "ShowIssueNumbering"), 0u);
    const auto title = RawValue(Full(key), "Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->first, reg::REG_SZ);
    // The length 10 is needed because a string built from the literal alone would stop at the
    // zero. It counts the nine characters of the title and the stored terminator.
    EXPECT_EQ(std::string(title->second.begin(), title->second.end()), std::string("My Issues\0", 10));
    // The header belongs to the deposition summary, and Save does not write it for this kind.
    EXPECT_FALSE(RawValue(Full(key), "HeaderText"));

    const CReportDisplayOptions back(3);
    EXPECT_EQ(back.strTitle, "My Issues");
    EXPECT_TRUE(back.transcripts.bType);
    EXPECT_FALSE(back.transcripts.bPageLine);
    EXPECT_TRUE(back.characters.bCell);
    EXPECT_EQ(back.nQuickMarkColor, 0x00FF8040);
    EXPECT_TRUE(back.strUserName.empty());
    // A non-zero stored flag reads as true.
    SetDword(key, "AnnotAttachments", 7);
    EXPECT_TRUE(CReportDisplayOptions(3).annotations.bAttachments);
}

TEST_F(ReportOptionsTest, TitleOfTwoHundredAndFiftyFiveCharactersYieldsTheDefault)
{
    // 254 characters is the longest title accepted here. One more is not cut short: the whole text
    // is dropped and the default title returns.
    SetText("CaseReportOptions", "Title", std::string(254, 'a'));
    EXPECT_EQ(CReportDisplayOptions(5).strTitle, std::string(254, 'a'));
    SetText("CaseReportOptions", "Title", std::string(255, 'a'));
    EXPECT_EQ(CReportDisplayOptions(5).strTitle, "Case Report");
    // The summary reads its title and header with one more character.
    SetText("TxSummaryReportOptions", "Title", std::string(255, 'b'));
    SetText("TxSummaryReportOptions", "HeaderText", std::string(256, 'c'));
    // Here 255 characters still pass and 256 do not. The two values are judged separately, so the
    // overlong header falls back to its default while the title beside it is kept.
    const CReportDisplayOptions s(10);
    EXPECT_EQ(s.strTitle, std::string(255, 'b'));
    EXPECT_EQ(s.summaries.strHeader, "CONFIDENTIAL ATTORNEY WORK PRODUCT");
}

TEST_F(ReportOptionsTest, DepositionSummaryDefaultsAndSave)
{
    CReportDisplayOptions s(10);
    EXPECT_EQ(s.strTitle, "Deposition Summary");
    EXPECT_TRUE(s.summaries.bTitle && s.summaries.bDeponentName && s.summaries.bDepositionDate &&
                s.summaries.bCaseName && s.summaries.bCaseNum && s.summaries.bExhibits &&
                s.summaries.bExhibitPageNum && s.summaries.bBody && s.summaries.bPageLine && s.summaries.bSubject &&
                s.summaries.bSummary && s.summaries.bIncludeCoverPage && s.summaries.bHeader);
    EXPECT_EQ(s.summaries.numWhichLink, 0);
    EXPECT_EQ(s.summaries.strHeader, "CONFIDENTIAL ATTORNEY WORK PRODUCT");
    // The general flags are not the summary's and stay false.
    EXPECT_FALSE(s.transcripts.bType || s.keyFacts.bIssues || s.bPrintCoverPage);

    s.summaries.bCaseNum = false;
    s.summaries.numWhichLink = 2;
    s.summaries.strHeader = "PRIVILEGED";
    // SaveSummary writes the summary group in place of the general flags, which is why no TxType
    // value exists afterwards.
    ASSERT_TRUE(s.SaveSummary());
    // Stored names do not always match the members: bCaseNum is kept as ClientMatter and
    // bIncludeCoverPage as IncludeCP. Renaming either side would lose settings already saved.
    EXPECT_EQ(Dword("TxSummaryReportOptions", "ClientMatter"), 0u);
    EXPECT_EQ(Dword("TxSummaryReportOptions", "WhichLink"), 2u);
    EXPECT_EQ(Dword("TxSummaryReportOptions", "IncludeCP"), 1u);
    EXPECT_FALSE(RawValue(Full("TxSummaryReportOptions"), "TxType"));
    const CReportDisplayOptions back(10);
    EXPECT_FALSE(back.summaries.bCaseNum);
    EXPECT_EQ(back.summaries.numWhichLink, 2);
    EXPECT_EQ(back.summaries.strHeader, "PRIVILEGED");
}

TEST_F(ReportOptionsTest, KeyFactsReadOnlyTheirKeys)
{
    SetDword("KeyFactsReportOptions", "KFDate", 0);
    // This value lies under the right key but belongs to the transcript flags, which kind 13 does
    // not load, so bType stays false. KFDate, set to 0 above, does override its default of true.
    SetDword("KeyFactsReportOptions", "TxType", 1);
    const CReportDisplayOptions k(13);
    EXPECT_FALSE(k.keyFacts.bDate);
    EXPECT_TRUE(k.keyFacts.bIssues && k.keyFacts.bCharacters && k.keyFacts.bUndisputed);
    EXPECT_FALSE(k.transcripts.bType);
    EXPECT_TRUE(k.bPrintCoverPage && k.bShowIssueNumbering);
}

TEST_F(ReportOptionsTest, ContextDefaultsSaveAndLoad)
{
    CReportOptionsEx options(1);
    // Constructing does not load the context options.
    EXPECT_FALSE(options.context.transcripts.bShowAnnotText);
    EXPECT_EQ(options.context.imageDocs.numWidth, 0);
    options.context.Load();
    // These are references into the live options, so they show what Load filled in. With nothing
    // stored, Load supplies the defaults, which differ by group: 10 lines for transcripts but 5
    // for text documents.
    const auto& t = options.context.transcripts;
    const auto& x = options.context.textDocs;
    const auto& i = options.context.imageDocs;
    EXPECT_TRUE(t.bShowAnnotText && t.bAddlContext && t.bEntirePage);
    EXPECT_FALSE(t.bUseQAPairs || t.bUseLines || t.bIncludeQAPairs);
    EXPECT_EQ(t.numQAPairs, 1);
    EXPECT_EQ(t.numLines, 10);
    EXPECT_TRUE(x.bShowAnnotText && x.bAddlContext && x.bUseLines);
    EXPECT_FALSE(x.bEntirePage);
    EXPECT_EQ(x.numLines, 5);
    EXPECT_TRUE(i.bShowAnnot && i.bAddlContext && i.bPixels);
    EXPECT_FALSE(i.bEntirePage);
    EXPECT_EQ(i.numWidth, 4000);
    EXPECT_EQ(i.numHeight, 400);

    options.context.transcripts.numLines = 3;
    options.context.imageDocs.bEntirePage = true;
    ASSERT_TRUE(options.context.Save());
    EXPECT_EQ(Dword("AllAnnotReportOptions", "TxAddlLines"), 3u);
    EXPECT_EQ(Dword("AllAnnotReportOptions", "ImgEntirePage"), 1u);
    // Save also writes values nobody changed, here the default height.
    EXPECT_EQ(Dword("AllAnnotReportOptions", "ImgAddlHeight"), 400u);
    CReportContextOptions back(1);
    // A fresh object needs its own Load before it shows the saved values.
    back.Load();
    EXPECT_EQ(back.transcripts.numLines, 3);
    EXPECT_TRUE(back.imageDocs.bEntirePage);
}

TEST_F(ReportOptionsTest, FailedSaveAnswersFalseAndWritesNothing)
{
    CReportDisplayOptions before(5);
    // "Before" is neither the default title nor the one tried next, so the final check can tell an
    // untouched key from a reset or half-written one.
    before.strTitle = "Before";
    ASSERT_TRUE(before.Save());

    CReportDisplayOptions d(5);
    d.strTitle = "After";
    d.transcripts.bType = false;
    d.nIssueColor = 99;
    // Makes a write fail partway through Save. What was written before the failure must be undone
    // as well, since the title, flag and colour are all expected to keep their old values.
    reg::testing::FailWriteStatementAfter(5);
    const bool saved = d.Save();
    // The result is kept in a variable so that the fault is switched off before any check runs.
    // Left armed, it could break later writes, even those of other tests.
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(saved);
    const CReportDisplayOptions back(5);
    EXPECT_EQ(back.strTitle, "Before");
    EXPECT_TRUE(back.transcripts.bType);
    EXPECT_EQ(back.nIssueColor, 0);

    CReportContextOptions c(5);
    c.Load();
    c.transcripts.numLines = 77;
    reg::testing::FailWriteStatementAfter(3);
    const bool contextSaved = c.Save();
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(contextSaved);
    // The display save above does not write this value, so its absence shows that the failed
    // context save left nothing behind.
    EXPECT_FALSE(RawValue(Full("CaseReportOptions"), "TxShowAnnotText"));
}

TEST(ReportDelimitersTest, GettersSettersCopyEqualityAndXml)
{
    CReportDelimiters d;
    // Delimiters are printed as decimal codes, so quotes and control characters need no escaping
    // in the XML.
    EXPECT_EQ(d.GetXML(),
              "<ReportDelimitersXML><ReportDelimiters FieldDelimiter=\"0\" EmbeddedDelimiter1=\"0\" "
              "EmbeddedDelimiter2=\"0\" FieldSeparator1=\"0\" FieldSeparator2=\"0\" SubFieldSeparator1=\"0\" "
              "SubFieldSeparator2=\"0\" RecordTerminator1=\"0\" RecordTerminator2=\"0\" ShowLabels=\"0\">"
              "</ReportDelimiters></ReportDelimitersXML>\n");
    d.SetFieldDelimiter('"');
    d.SetEmbeddedDelimiter1('"');
    d.SetEmbeddedDelimiter2('"');
    d.SetFieldSeparator1(',');
    // Codes above 127 must stay positive. Held in a signed char, 200 would print as -56 and 255 as
    // -1.
    d.SetSubFieldSeparator1(200);
    d.SetSubFieldSeparator2(255);
    d.SetRecordTerminator1('\r');
    d.SetRecordTerminator2('\n');
    d.SetShowLabels(1);
    EXPECT_EQ(d.GetXML(),
              "<ReportDelimitersXML><ReportDelimiters FieldDelimiter=\"34\" EmbeddedDelimiter1=\"34\" "
              "EmbeddedDelimiter2=\"34\" FieldSeparator1=\"44\" FieldSeparator2=\"0\" SubFieldSeparator1=\"200\" "
              "SubFieldSeparator2=\"255\" RecordTerminator1=\"13\" RecordTerminator2=\"10\" ShowLabels=\"1\">"
              "</ReportDelimiters></ReportDelimitersXML>\n");
    // A zero in the second place adds no character: 44 and 0 give a single comma, while 13 and 10
    // give both line-end characters.
    EXPECT_EQ(CReportDelimiters::Pair(d.GetFieldSeparator1(), d.GetFieldSeparator2()), ",");
    EXPECT_EQ(CReportDelimiters::Pair(d.GetRecordTerminator1(), d.GetRecordTerminator2()), "\r\n");

    CReportDelimiters e;
    EXPECT_FALSE(e.IsEqual(d));
    e.Copy(d);
    EXPECT_TRUE(e.IsEqual(d));
    // One differing field is enough to break equality, and changing the copy leaves the source as
    // it was.
    e.SetShowLabels(0);
    EXPECT_FALSE(e.IsEqual(d));
}

}  // namespace
