// The report data handlers over a case made by the case creator, its rows
// put in with sqlite3, a transcript file made byte by byte and a media
// synchronisation file written as text.
#include "caselib/reports/reportdatahandlers.h"

#include "binderdb/contentfiles.h"
#include "caselib/reports/tests/reportdata.h"
#include "caselib/reports/tests/reportfixture.h"
#include "transcript/sessionmgr.h"
#include "transcript/tests/ptxfixture.h"

#include <filesystem>
#include <fstream>

namespace {

// Loads rows by id through the report data handlers and compares what their getters return with
// values known from the inserted SQL. The fixture creates a case and puts the shared rows in; a
// test then adds its own rows or content files, opens the case and hands the database to a
// handler. Tests of pure text functions need no case and stand outside the fixture. Much of the
// checking concerns state kept between loads: some failed loads clear the fields, others leave the
// previous record in place, and the same handler is reused to show which.
class DataHandlerTest : public reptest::ReportCaseTest {
protected:
    // The base SetUp must run first, because the rows go into tables of the case it makes.
    // char(10) is SQLite's expression for a line feed and ends up in the comment of annotation 3.
    void SetUp() override {
        ReportCaseTest::SetUp();
        Sqlite(reptest::ReportRows("char(10)"));
    }
    // Returns the folder with a slash at its end, so callers append a file name directly. Missing
    // parent folders are created too, and a folder that exists already is no error.
    std::string ContentFolder(const std::string& name) {
        const std::string folder = CBinderContentFiles(m_project).GetProjectFolder() + "/" + name + "/";
        std::filesystem::create_directories(folder);
        return folder;
    }
    // The file is named after the GUID, which must be that of the transcript's row for the handler
    // to find it. A failed ASSERT_TRUE here leaves this helper but not the test that called it.
    void WriteTranscript(const std::string& guid) {
        using namespace ptxfixture;
        Spec spec;
        Record record;
        record.lines = {{1, "Q.  Where were you?", {}}, {2, "A.  At home.", {}}};
        record.classes = {0x1002, 0x1004};
        spec.pages.push_back({1, EncodeRecord(record), {}, 0});
        ASSERT_TRUE(WriteFile(ContentFolder("Transcripts") + guid + ".ptx", Build(spec, m_dir.Path())));
    }
};

}  // namespace

TEST_F(DataHandlerTest, AnAnnotationWithItsIssuesUserAndRectangle) {
    // The shared rows link annotation 1 to issue 1 alone and give it no date. The second link
    // makes the order of the issue walk visible, and the leap day checks that the date is split
    // correctly.
    Sqlite("UPDATE Annotation SET DateTime = '2004-02-29 10:30:00' WHERE AnnotationId = 1;"
           "INSERT INTO IssueAnnotation (IssueId, AnnotationId) VALUES (2, 1);");
    Open();
    CAnnotationDataHandler h(&Db());
    // Nothing loaded: empty answers.
    EXPECT_FALSE(h.HasComment());
    EXPECT_EQ(h.GetUserName(), "");
    EXPECT_EQ(h.GetIssueColorText(), "");
    EXPECT_EQ(h.GetYear(), 0);
    EXPECT_FALSE(h.NextIssue());

    ASSERT_TRUE(h.LoadAnnotation(1));
    EXPECT_TRUE(h.HasComment());
    EXPECT_EQ(h.GetComment(), "Fraud was plain. Then more");
    EXPECT_FALSE(h.HasAttachment());
    // Checks that user 7 gives some name, without fixing how first and last name are put together.
    EXPECT_FALSE(h.GetUserName().empty());
    EXPECT_TRUE(h.HasPrimaryIssue());
    EXPECT_EQ(h.GetPrimaryIssueId(), 1u);
    EXPECT_TRUE(h.HasDate());
    EXPECT_EQ(h.GetYear(), 2004);
    EXPECT_EQ(h.GetMonth(), 2);
    EXPECT_EQ(h.GetDay(), 29);
    EXPECT_FALSE(h.IsQuickMark());
    // Issues by their order: "Breach & Delay" (0001), then "Fraud" (0002).
    EXPECT_EQ(h.GetIssueName(), "Breach & Delay");
    // LoadAnnotation already stands on the first issue, so it can be read before NextIssue is
    // called. That issue is first by sort order, yet not primary, since the primary one comes from
    // the annotation's PrimaryIssue column.
    EXPECT_EQ(h.GetIssueColorText(), "#00FF00");
    EXPECT_FALSE(h.IsPrimaryIssue());
    ASSERT_TRUE(h.NextIssue());
    EXPECT_EQ(h.GetIssueName(), "Fraud");
    EXPECT_EQ(h.GetIssueNumber(), "1");
    EXPECT_EQ(h.GetIssueColor(), 255u);
    // The stored number has red in its lowest byte: 255 is 0x0000FF and becomes #FF0000, while
    // 65280 is 0x00FF00 and reads the same both ways.
    EXPECT_EQ(h.GetIssueColorText(), "#FF0000");
    EXPECT_TRUE(h.IsPrimaryIssue());
    EXPECT_FALSE(h.NextIssue());

    // Annotation 2 has neither date nor primary issue, so the same handler must drop what
    // annotation 1 left behind.
    ASSERT_TRUE(h.LoadAnnotation(2));
    EXPECT_EQ(h.GetAttachment(), "C:\\a&b.doc");
    EXPECT_TRUE(h.IsQuickMark());
    EXPECT_TRUE(h.IsImageRegion());
    EXPECT_FALSE(h.HasPrimaryIssue());
    EXPECT_FALSE(h.HasDate());
    EXPECT_EQ(h.GetYear(), 0);
    // The rectangle comes from RawLocation1 to RawLocation4 in the order top, bottom, right, left,
    // here 10, 40, 30 and 5.
    EXPECT_EQ(std::vector<int>({h.GetTop(), h.GetBottom(), h.GetRight(), h.GetLeft()}),
              std::vector<int>({10, 40, 30, 5}));

    // A failed load keeps the requested id but clears the rest: the left edge goes from 5 back to
    // 0.
    EXPECT_FALSE(h.LoadAnnotation(99));
    EXPECT_EQ(h.GetAnnotationId(), 99u);
    EXPECT_EQ(h.GetComment(), "");
    EXPECT_EQ(h.GetLeft(), 0);
}

// A transcript whose file is missing still gives its row's values.
TEST_F(DataHandlerTest, ATranscriptWithoutItsFileKeepsItsRow) {
    // The shared row of transcript 2 has no date and no deponent, so both are set here. The blank
    // after Ann must be gone from the deponent's name below.
    Sqlite("UPDATE Transcript SET Deponent = 'Lee, Ann ', Comment = 'c1', Date = '2003-05-14 00:00:00' "
           "WHERE TranscriptId = 2;");
    Open();
    CTranscriptDataHandler h(&Db());
    // The result tells whether the transcript file was opened, not whether the row was found. A
    // caller that takes false for a missing row would lose the title, GUID and date that are
    // filled in all the same.
    EXPECT_FALSE(h.SetTranscript(2));
    EXPECT_EQ(h.GetTitle(), "Jones");
    EXPECT_EQ(h.GetGUID(), "tg2");
    EXPECT_EQ(h.GetComment(), "c1");
    EXPECT_EQ(h.GetDeponent(), "Ann Lee");
    EXPECT_EQ(std::vector<int>({h.GetDay(), h.GetMonth(), h.GetYear()}), std::vector<int>({14, 5, 2003}));
    EXPECT_EQ(h.GetTranscriptFile(), nullptr);

    // A realtime transcript is a row only when the case lists them.
    EXPECT_FALSE(h.SetTranscript(1));
    // No row was found this time, so the values of transcript 2 stay.
    EXPECT_EQ(h.GetTitle(), "Jones");
    // The setting takes effect at the next SetTranscript, even on a handler made before it
    // changed.
    Db().SetIncludeRealtime(true);
    EXPECT_FALSE(h.SetTranscript(1));
    EXPECT_EQ(h.GetTitle(), "Smith & Co <depo>");

    EXPECT_FALSE(h.SetTranscript(99));
    EXPECT_FALSE(h.UseSessionManager(nullptr));
}

// With its file in place, the transcript that gave false in the test before now gives true. The
// session manager is declared before the handler and so outlives it, and it is handed over before
// SetTranscript, which opens the session.
TEST_F(DataHandlerTest, ATranscriptFileOpensThroughTheSessionManager) {
    WriteTranscript("tg2");
    Open();
    CTXSessionMgr sessions;
    CTranscriptDataHandler h(&Db());
    ASSERT_TRUE(h.UseSessionManager(&sessions));
    ASSERT_TRUE(h.SetTranscript(2));
    ASSERT_NE(h.GetTranscriptFile(), nullptr);
    EXPECT_TRUE(sessions.IsOpenSession(h.GetTranscriptFile()));
    // Closing also resets the file pointer to null, so callers can test it to see whether a
    // transcript is open.
    h.CloseTranscript();
    EXPECT_EQ(h.GetTranscriptFile(), nullptr);

    // Without a manager of the owner's the handler makes its own.
    CTranscriptDataHandler own(&Db());
    EXPECT_TRUE(own.SetTranscript(2));
}

TEST(DataHandlerText, DeponentNames) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The text is split at the first comma, both parts are trimmed and the second goes in front.
    // "Lee, Ann, Jr." gives "Lee" and "Ann, Jr.", hence "Ann, Jr. Lee". A name without a comma
    // stays as it is.
    for (const Case& c : {Case{"Lee, Ann ", "Ann Lee"}, Case{"Lee ,Ann", "Ann Lee"}, Case{"Ann Lee", "Ann Lee"},
                          Case{"Lee, Ann, Jr.", "Ann, Jr. Lee"}, Case{"", ""}}) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CTranscriptDataHandler::DeponentFirstNameFirst(c.stored), c.shown);
    }
}

// Two video sources: pages 0-1 and pages 2-3 (packed points); page 0 has
// four lines, the last without an offset.
TEST_F(DataHandlerTest, TheVideoOfARange) {
    Sqlite("UPDATE Transcript SET HasVideo = '1' WHERE TranscriptId = 2;");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the handler reads it. An offset belongs to a line through its ID: Off-Line001-0 goes
    // with Line001. The first source ends at 131071, or 0x1FFFF, and the second starts at 131072,
    // or 0x20000, so no point lies between them.
    std::ofstream(ContentFolder("Video") + "tg2.xml")
        << "<BinderTranscriptInfo><Transcript><Body><Layout>"
           "<Page Number=\"1\"><Line ID=\"Line000\" Number=\"1\"/><Line ID=\"Line001\" Number=\"2\"/>"
           "<Line ID=\"Line002\" Number=\"3\"/><Line ID=\"Line003\" Number=\"4\"/></Page></Layout></Body></Transcript>"
           "<VideoEx><VideoSources>"
           "<VideoSource ID=\"vs000\" Source=\"C:\\media\\day1.mpg\" SDMSStartPoint=\"0\" SDMSEndPoint=\"131071\">"
           "<MediaLabel>Disc 1</MediaLabel><Offsets StartID=\"Off-Line000-0\" EndID=\"Off-Line002-end\">"
           "<Offset ID=\"Off-Line000-0\" Off=\"1000\"/><Offset ID=\"Off-Line001-0\" Off=\"2000\"/>"
           "<Offset ID=\"Off-Line002-0\" Off=\"3000\"/><Offset ID=\"Off-Line003-0\" Off=\"\"/>"
           "</Offsets></VideoSource>"
           "<VideoSource ID=\"vs001\" Source=\"day2.mpg\" SDMSStartPoint=\"131072\" SDMSEndPoint=\"262143\">"
           "<MediaLabel>Disc 2</MediaLabel></VideoSource>"
           "</VideoSources></VideoEx></BinderTranscriptInfo>";
    Open();
    CTranscriptDataHandler h(&Db());
    // The result is not checked because no transcript file was written and it would be false; the
    // row and its video flag are loaded anyway.
    h.SetTranscript(2);
    ASSERT_TRUE(h.HasVideo());
    std::string label, file;
    // Starting at -1 shows that the call really writes both offsets.
    int32_t start = -1, end = -1;
    // Lines 0 to 1 of page 0: the first source; with the end line
    // included, the end is the offset of the line after it.
    EXPECT_TRUE(h.GetVideoForRange(0x00000000, 0x00000100, label, file, start, end, false));
    EXPECT_EQ(label, "Disc 1");
    // The stored source is a full path, but just the file name is returned.
    EXPECT_EQ(file, "day1.mpg");
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 2000);
    EXPECT_TRUE(h.GetVideoForRange(0x00000000, 0x00000100, label, file, start, end, true));
    EXPECT_EQ(end, 3000);
    // Line 3 has no offset: the last earlier line that has one.
    EXPECT_TRUE(h.GetVideoForRange(0x00000100, 0x00000300, label, file, start, end, false));
    EXPECT_EQ(start, 2000);
    EXPECT_EQ(end, 3000);
    // The second source has no offsets, so the test looks at the result and the label and leaves
    // start and end alone.
    EXPECT_TRUE(h.GetVideoForRange(0x00020000, 0x00030000, label, file, start, end, false));
    EXPECT_EQ(label, "Disc 2");
    // Spanning both sources: none holds it; the first source's names, false.
    EXPECT_FALSE(h.GetVideoForRange(0x00010000, 0x00020000, label, file, start, end, false));
    EXPECT_EQ(label, "Disc 1");
    EXPECT_EQ(file, "day1.mpg");

    // Without the video flag nothing is read.
    CTranscriptDataHandler plain(&Db());
    plain.SetTranscript(1);
    // The outputs are reset on this path too: label loses "Disc 1" and start becomes 0, so no
    // values of an earlier call remain.
    EXPECT_FALSE(plain.GetVideoForRange(0, 0, label, file, start, end, false));
    EXPECT_EQ(label, "");
    EXPECT_EQ(start, 0);
}

TEST_F(DataHandlerTest, AKeyFactWithItsIssuesAndCharacters) {
    Sqlite("INSERT INTO KeyFact (KeyFactId, Title, Description, IsUndisputed, UserId) "
           "VALUES (5, 'The meeting', 'They met at noon', '1', 7);"
           "INSERT INTO IssueKeyFacts (IssueId, KeyFactId) VALUES (1, 5), (2, 5);");
    Open();
    CKeyFactsDataHandler h(&Db());
    // Before a load the ids are -1 and the texts empty.
    EXPECT_EQ(h.GetKeyFactId(), -1);
    EXPECT_EQ(h.GetTitle(), "");
    EXPECT_EQ(h.GetIssueId(), -1);
    ASSERT_TRUE(h.SetKeyFacts(5));
    EXPECT_EQ(h.GetTitle(), "The meeting");
    EXPECT_EQ(h.GetDescription(), "They met at noon");
    // The argument is a position counted from 0: "They met " takes nine characters, so the text
    // from 9 on is "at noon". A position past the end gives an empty string.
    EXPECT_EQ(h.GetDescriptionFrom(9), "at noon");
    EXPECT_EQ(h.GetDescriptionFrom(99), "");
    EXPECT_TRUE(h.IsUndisputed());
    std::vector<std::string> issues;
    // FirstIssue goes back to the start, so the walk can be repeated. The number of issues is
    // checked and not their order; after the last one HasIssue is false.
    for (bool more = h.FirstIssue(); more; more = h.NextIssue())
        issues.push_back(h.GetIssueName());
    EXPECT_EQ(issues.size(), 2u);
    EXPECT_FALSE(h.HasIssue());
    EXPECT_FALSE(h.FirstCharacter());
    EXPECT_EQ(h.GetCharacterId(), -1);
    EXPECT_TRUE(h.GetSources().empty());

    // A key fact with a character: the walk loads its display information.
    Sqlite("INSERT INTO KeyFact (KeyFactId, Title, Description, UserId) VALUES (6, 'Second', '', 7);"
           "INSERT INTO KeyFactsCharacters (KeyFactId, CharacterId) VALUES (6, 1);"
           "UPDATE Character SET SortCache = 'Lee, Ann' WHERE CharacterId = 1;");
    ASSERT_TRUE(h.SetKeyFacts(6));
    EXPECT_FALSE(h.HasIssue());
    // Loading already stands on the first character, without a call of FirstCharacter. Stepping
    // past the last one empties the name, and FirstCharacter brings it back.
    ASSERT_TRUE(h.HasCharacter());
    EXPECT_EQ(h.GetCharacterId(), 1);
    EXPECT_NE(h.GetCharacterName().find("Lee"), std::string::npos);
    EXPECT_FALSE(h.NextCharacter());
    EXPECT_EQ(h.GetCharacterName(), "");
    EXPECT_TRUE(h.FirstCharacter());

    // As with annotations, a failed load keeps the requested id and clears the fields.
    EXPECT_FALSE(h.SetKeyFacts(77));
    EXPECT_EQ(h.GetKeyFactId(), 77);
    EXPECT_EQ(h.GetTitle(), "");
}

TEST(DataHandlerText, FindEndOfWord) {
    struct Case {
        const char* text;
        const char* word;
    };
    // The text is cut at the first blank or apostrophe. One that begins with a comma or a blank
    // comes back whole, even when another blank follows, as in ",comma first".
    for (const Case& c : {Case{"don't stop", "don"}, Case{",comma first", ",comma first"}, Case{" lead", " lead"},
                          Case{"", ""}, Case{"word next", "word"}, Case{"single", "single"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CKeyFactsDataHandler::FindEndOfWord(c.text), c.word);
    }
}

TEST(DataHandlerText, TrimContext) {
    // Within 50 characters: nothing changes.
    std::string hit = "hit", before = "before ", after = " after";
    // The three strings are changed in place and share a limit of 50 characters; here they take 7,
    // 3 and 6.
    CKeyFactsDataHandler::TrimContext(hit, before, after);
    EXPECT_EQ(before + hit + after, "before hit after");

    // A hit of 60 characters loses both sides and keeps its start, cut
    // back to its last blank.
    hit = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll";
    before = "x";
    after = "y";
    CKeyFactsDataHandler::TrimContext(hit, before, after);
    // The first 50 characters end with the blank after jjjj, and cutting there leaves ten groups,
    // 49 characters.
    EXPECT_EQ(hit, "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj");
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "");

    // The hit and the text before fit: the text after is cut to the rest.
    hit = "0123456789";
    before = "0123456789 ";
    after = " one two three four five six seven eight nine ten";
    CKeyFactsDataHandler::TrimContext(hit, before, after);
    EXPECT_EQ(hit.size() + before.size() + after.size() <= 50, true);
    // Hit and text before take 10 and 11 characters, leaving 29. The first 29 of the text after
    // end in the blank behind "six", so 28 remain and no word is split.
    EXPECT_EQ(after, " one two three four five six");

    // They do not: the text after goes, the text before keeps its end
    // from the first blank on, without line breaks.
    hit = std::string(30, 'h');
    before = "alpha beta\r\ngamma delta epsilon zeta";
    after = "after";
    CKeyFactsDataHandler::TrimContext(hit, before, after);
    EXPECT_EQ(after, "");
    // The hit leaves 20 characters, and the last 20 of the text before are "a delta epsilon zeta".
    // The stray end of gamma goes, and so does the blank after it.
    EXPECT_EQ(before, "delta epsilon zeta");
}

TEST_F(DataHandlerTest, PleadingsAndResearchByIdGiveTheirFiles) {
    // No content files are written for these rows: Load succeeds on the row alone, and the path is
    // built from the project folder and the GUID.
    Sqlite("INSERT INTO Pleading (PleadingId, GUID, Name, Type, Author, Recipient, Flags, NumImages, IsImage) "
           "VALUES (3, 'pg3', 'Complaint', '', '', '', 0, 1, '1');"
           "INSERT INTO Research (ResearchId, GUID, Title, Type, Author, Comments, IsImage) "
           "VALUES (4, 'rg4', 'Memo on law', '', '', '', '0');");
    Open();
    CPleadingDataHandler pleading(&Db());
    ASSERT_TRUE(pleading.Load(3));
    EXPECT_EQ(pleading.GetTitle(), "Complaint");
    EXPECT_TRUE(pleading.IsImage());
    EXPECT_NE(pleading.GetFilePath().find("Pleadings"), std::string::npos);
    CResearchDataHandler research(&Db());
    ASSERT_TRUE(research.Load(4));
    EXPECT_EQ(research.GetGUID(), "rg4");
    EXPECT_NE(research.GetFilePath().find("rg4.pex"), std::string::npos);
    EXPECT_FALSE(research.Load(9));
    // The path of research 4 must not survive a failed Load, or a report could point at the wrong
    // file.
    EXPECT_EQ(research.GetFilePath(), "");
}

TEST(DataHandlerText, ImageSliceRecord) {
    // A null database is enough here, since scale and file list are plain fields of the handler.
    // The scale is written with six decimals, and the files keep the order in which they were
    // added.
    CImageDataHandler h(nullptr);
    EXPECT_EQ(h.GetScaleText(), "1.000000");
    h.SetScale(0.5f);
    EXPECT_EQ(h.GetScaleText(), "0.500000");
    h.AddWrittenFile("a.jpg");
    h.AddWrittenFile("b.jpg");
    EXPECT_EQ(h.GetWrittenFiles(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(DataHandlerTest, PleadingFieldsAndAFailedLoadKeepingThem) {
    // The three rows differ in their date: a valid one, none, and a number far outside the range
    // of dates.
    Sqlite("INSERT INTO Pleading (PleadingId, GUID, Name, Type, Author, Recipient, Flags, NumImages, IsImage, Date) "
           "VALUES (3, 'pg3', 'Complaint', 'Motion', 'Ann Lee', 'Court & Clerk', 0, 0, '0', '2003-07-04 00:00:00'),"
           " (5, 'pg5', 'Reply', 'Brief', '', '', 0, 0, '0', NULL),"
           " (6, 'pg6', 'Odd', 'Brief', '', '', 0, 0, '0', 1e12);");
    Open();
    CPleadingDataHandler h(&Db());
    EXPECT_EQ(h.GetType(), "");
    EXPECT_FALSE(h.IsImage());
    ASSERT_TRUE(h.SetPleading(3));
    EXPECT_EQ(h.GetGUID(), "pg3");
    EXPECT_EQ(h.GetType(), "Motion");
    // The category repeats the Type column; research, tested below, has a Category column of its
    // own.
    EXPECT_EQ(h.GetCategory(), "Motion");
    EXPECT_EQ(h.GetAuthor(), "Ann Lee");
    EXPECT_EQ(h.GetDate(), "7 / 4 / 2003");
    EXPECT_EQ(h.GetTitle(), "Complaint");
    EXPECT_EQ(h.GetRecipient(), "Court & Clerk");
    // Unlike Load, SetPleading leaves the previous pleading in place when the id is unknown, so
    // the caller has to check the result before using the fields.
    EXPECT_FALSE(h.SetPleading(99));
    EXPECT_EQ(h.GetTitle(), "Complaint");
    EXPECT_EQ(h.GetDate(), "7 / 4 / 2003");
    ASSERT_TRUE(h.SetPleading(5));
    EXPECT_EQ(h.GetDate(), "");
    EXPECT_EQ(h.GetAuthor(), "");
    ASSERT_TRUE(h.SetPleading(6));
    // A date that is present but cannot be split gives -1 for each part, which sets it apart from
    // a missing date, shown as an empty string.
    EXPECT_EQ(h.GetDate(), "-1 / -1 / -1");
    // Load starts from empty fields.
    EXPECT_FALSE(h.Load(99));
    EXPECT_EQ(h.GetType(), "");
}

TEST_F(DataHandlerTest, ResearchFieldsWithAndWithoutACitationFlag) {
    // Research 4 points at flag 7 and research 8 at flag 0, which has no row. Their IsImage and
    // IsHarlscope values are opposite, so a field left over from the first would show.
    Sqlite("INSERT INTO QuillmarkFlags (QuillmarkFlagId, Name, FileName, HelpText) "
           "VALUES (7, 'Caution', 'Yellow.gif', 'Some negative history');"
           "INSERT INTO Research (ResearchId, GUID, Title, Type, Author, Comments, Category, IsImage, IsHarlscope,"
           " QuillmarkFlagId, Date, QuillmarkUpdateDate) VALUES"
           " (4, 'rg4', 'Memo on law', 'Case', 'J. Roe', 'see p. 4', 'Torts', '0', '1', 7,"
           " '1999-12-31 00:00:00', '2005-01-02 00:00:00'),"
           " (8, 'rg8', 'Notes', 'Statute', '', '', '', '1', '0', 0, NULL, NULL);");
    Open();
    CResearchDataHandler h(&Db());
    ASSERT_TRUE(h.SetResearch(4));
    EXPECT_EQ(h.GetGUID(), "rg4");
    EXPECT_EQ(h.GetType(), "Case");
    EXPECT_EQ(h.GetAuthor(), "J. Roe");
    EXPECT_EQ(h.GetDate(), "12 / 31 / 1999");
    // The image name is the flag's FileName with "Rpt" put in front.
    EXPECT_EQ(h.GetFlagImageName(), "RptYellow.gif");
    EXPECT_EQ(h.GetFlagHelpText(), "Some negative history");
    // This date comes from QuillmarkUpdateDate in the research row, not from the flag's row, and
    // has no leading zeros.
    EXPECT_EQ(h.GetFlagDate(), "1 / 2 / 2005");
    EXPECT_EQ(h.GetFlagName(), "Caution");
    EXPECT_TRUE(h.IsFromResearchService());
    EXPECT_EQ(h.GetTitle(), "Memo on law");
    EXPECT_EQ(h.GetComments(), "see p. 4");
    EXPECT_EQ(h.GetCategory(), "Torts");
    EXPECT_FALSE(h.IsImage());
    // Unknown id: false, the fields stay.
    EXPECT_FALSE(h.SetResearch(99));
    EXPECT_EQ(h.GetFlagName(), "Caution");
    // A successful load without a flag must clear the flag's name, image, help text and date, or
    // "Caution" would appear beside the wrong entry.
    ASSERT_TRUE(h.SetResearch(8));
    EXPECT_EQ(h.GetFlagImageName(), "");
    EXPECT_EQ(h.GetFlagName(), "");
    EXPECT_EQ(h.GetFlagHelpText(), "");
    EXPECT_EQ(h.GetFlagDate(), "");
    EXPECT_EQ(h.GetDate(), "");
    EXPECT_FALSE(h.IsFromResearchService());
    EXPECT_TRUE(h.IsImage());
}
