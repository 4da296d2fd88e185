// The Sanction exports: the transcript database and the case folder, each
// read back by mdbtools (copied into sqlite3 for the queries) and by a
// decoder of the index pages, their failures through the file layer's
// seam, a cancel from the progress callback, and the save dialog's check
// of a case's record length.
#include "bundlebuild/exports/caseexportmdb.h"
#include "bundlebuild/exports/bundlesaveas.h"

#include "bundlebuild/saveas.h"
#include "bundlebuild/exports/tests/casefixture.h"
#include "platform/ado/recordset.h"
#include "platform/fs/faultfs.h"
#include "testsupport/jetpages.h"
#include "transcript/sessionmgr.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txfile.h"
#include "util/oledate.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace {

using namespace caseexporttest;
using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

class MdbExportTest : public CaseExportFixture {
protected:
    CaughtException<CCaseExportException> ExportTranscriptDb(const std::string& path, ProgressLog* log = nullptr)
    {
        return RunExport([&] {
            CPubCaseExportMDB exporter;
            if (log)
                exporter.SetProgressCallback(&ProgressLog::Callback, log);
            exporter.ExportFromBundle(path, &Bundle(), CContentId(7, kTx));
        });
    }
    CaughtException<CCaseExportException> ExportCase(const std::string& path, ProgressLog* log = nullptr)
    {
        return RunExport([&] {
            CPubCaseExportMDB exporter;
            if (log)
                exporter.SetProgressCallback(&ProgressLog::Callback, log);
            exporter.ExportFromBundle(path, &Bundle(), CContentId());
        });
    }
    // The tables and fields as mdb-schema reads them: "Table: Field Type,
    // ..." a line per table, with L Long, T Text (255), B Boolean, S
    // Single, D Date, M Memo.
    static std::string Schema(const std::string& db)
    {
        const auto text = qvtest::RunToolText({"mdb-schema", db, "access"});
        EXPECT_TRUE(text.has_value());
        std::string out;
        std::istringstream lines(text.value_or(""));
        std::string line;
        const std::pair<const char*, const char*> kinds[] = {
            {"Long Integer", "L"}, {"Text (255)", "T"}, {"Boolean", "B"}, {"Single", "S"},
            {"DateTime", "D"},     {"Memo/Hyperlink", "M"}};
        bool first = true;
        while (std::getline(lines, line)) {
            if (line.rfind("CREATE TABLE [", 0) == 0) {
                out += (out.empty() ? "" : "\n") + line.substr(14, line.size() - 15) + ":";
                first = true;
            } else if (line.size() > 2 && line[0] == '\t' && line[1] == '[') {
                const size_t close = line.find(']');
                std::string kind = "?";
                for (const auto& [name, letter] : kinds)
                    if (line.find(name, close) != std::string::npos)
                        kind = letter;
                out += std::string(first ? " " : ", ") + line.substr(2, close - 2) + " " + kind;
                first = false;
            }
        }
        return out;
    }
    struct ExpectedIndex {
        const char* name;
        uint8_t kind;  // 0x01 primary
        size_t entries;
    };
    // The table's indexes as its definition and index pages hold them
    // (read from the format's description): over the field of their name,
    // unique and required, one entry per row.
    static void ExpectIndexes(const std::string& db, const std::string& name, std::vector<ExpectedIndex> expected)
    {
        SCOPED_TRACE(name);
        const qvtest::jetpages::File file(qvtest::ReadText(db));
        const auto table = file.ReadTable(qvtest::jetpages::TablePage(db, name));
        ASSERT_TRUE(table);
        ASSERT_EQ(table->indexes.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const qvtest::jetpages::Index& index = table->indexes[i];
            EXPECT_EQ(index.name, expected[i].name);
            EXPECT_EQ(index.kind, expected[i].kind);
            EXPECT_EQ(index.flags & 0x09, 0x09);
            ASSERT_EQ(index.columns.size(), 1u);
            EXPECT_EQ(table->columns.at(index.columns[0]).name, expected[i].name);
            EXPECT_EQ(file.LeafEntries(index).size(), expected[i].entries);
        }
        for (const qvtest::jetpages::Column& column : table->columns)
            if (column.type == 0x0a || column.type == 0x0c) {
                EXPECT_EQ(column.sortOrder, 0x0409) << column.name;
            }
    }
    static std::string Today()
    {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        char text[16];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.GetMonth(), now.GetDay(), now.GetYear());
        return text;
    }
};

// A transcript with video: the three tables, the witness, one row per line
// and per page end, times from both videos (the second after the first's
// length), the title with its quotes and SQL characters kept as given.
TEST_F(MdbExportTest, TranscriptDatabaseHoldsItsLinesAndVideos)
{
    MakeBundle();
    const std::string db = Out("depo.mdb");
    const auto error = ExportTranscriptDb(db);
    ASSERT_EQ(error, nullptr) << error->GetUserString();

    EXPECT_EQ(Sql(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"),
              "Info\nMain\nMPEGS");
    EXPECT_EQ(Sql(db, "SELECT group_concat(name, ',') FROM pragma_table_info('Main')"),
              "Index,TimeCode,TimeStamp,Temp,PageNum,LineNum,NoDisplay,Text,Native,Redact");
    ExpectIndexes(db, "Main", {{"Index", 0x01, 78}});
    EXPECT_EQ(Sql(db, "SELECT FirstName, LastName, Date, StartPage, EndPage, LinesPerPage, Complete, "
                      "MediaGroup IS NULL FROM Info"),
              "Ann|Smith|03/07/2010|1|3|25|1|1");

    EXPECT_EQ(Sql(db, "SELECT count(*), sum(Temp = 'LN'), sum(Temp = 'PG') FROM Main"), "78|75|3");
    EXPECT_EQ(Sql(db, "SELECT PageNum FROM Main WHERE Temp = 'PG' AND LineNum = 0 ORDER BY \"Index\""), "1\n2\n3");
    // The last row of each page is its page end.
    EXPECT_EQ(Sql(db, "SELECT Temp, PageNum FROM Main WHERE \"Index\" IN (26, 52, 78)"), "PG|1\nPG|2\nPG|3");
    struct Row {
        int page, line;
        const char* expected;
    } rows[] = {
        {1, 1, "||1    Q.  Where were you on page 1?"},  // an offset of 0 carries no time
        {1, 2, "||2    A.  At home."},                  // no point on this line
        {1, 3, "5.0|00:00:05|3    Q.  Where were you on page 1?"},
        {1, 4, "3723.5|01:02:03|4    A.  At home."},
        {2, 1, "3730.0|01:02:10|1    Q.  Where were you on page 2?"},
        {2, 2, "3735.0|01:02:15|2    A.  At home."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.page) + ":" + std::to_string(row.line));
        EXPECT_EQ(Sql(db, "SELECT TimeCode, TimeStamp, Text FROM Main WHERE Temp = 'LN' AND PageNum = " +
                              std::to_string(row.page) + " AND LineNum = " + std::to_string(row.line)),
                  row.expected);
    }
    EXPECT_EQ(Sql(db, "SELECT MediaGroup, ID, FullPath, Duration, Offset FROM MPEGS ORDER BY \"Index\""),
              std::string(kAwkwardName) + " - " + Today() + "|tape1|tape1.mpg|3730.0|0.0\n" + kAwkwardName + " - " +
                  Today() + "|tape2|tape2.mpg|30.0|3730.0");
    // Nothing but the database is left beside it.
    EXPECT_EQ(Names(P("out")), std::vector<std::string>{"depo.mdb"});

    // The import library's reading opens it as a Jet database and gets
    // the values in their types.
    ado::ConnectionPtr connection = ado::Connection::Create();
    connection->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db);
    ado::RecordsetPtr main = connection->Execute(
        "SELECT TimeCode, PageNum, NoDisplay, Text FROM Main WHERE TimeStamp = '01:02:03'");
    ASSERT_EQ(main->GetRecordCount(), 1);
    EXPECT_EQ(main->GetValue(0).Type(), ado::VT_R8);
    EXPECT_DOUBLE_EQ(main->GetValue(0).AsDouble(), 3723.5);
    EXPECT_EQ(main->GetValue(1).AsLong(), 1);
    EXPECT_EQ(main->GetValue(2).Type(), ado::VT_BOOL);
    EXPECT_FALSE(main->GetValue(2).GetBool());
    EXPECT_EQ(main->GetValue(3).AsString(), "4    A.  At home.");
    connection->Close();
}

// An open transcript: its aux data's names, no times, no videos.
TEST_F(MdbExportTest, OpenTranscriptHasNoVideo)
{
    MakeBundle();
    CTXSessionMgr sessions;
    CTXFile* transcript = sessions.OpenSession(m_manager->GetTranscriptsFolder() + kTx + ".ptx");
    ASSERT_NE(transcript, nullptr);
    CTXAuxData aux;
    uint16_t option = 0;
    ASSERT_TRUE(transcript->ReadHeader(aux, option, false));
    aux.szWitnessLast.Set("");
    const std::string db = Out("open.mdb");
    const auto error = RunExport([&] { CPubCaseExportMDB().ExportTranscript(db, *transcript, aux); });
    EXPECT_TRUE(sessions.CloseSession(transcript));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    EXPECT_EQ(Sql(db, "SELECT FirstName, LastName FROM Info"), "Ann|_");
    EXPECT_EQ(Sql(db, "SELECT count(*), count(TimeCode) FROM Main"), "78|0");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM MPEGS"), "0");
}

// A transcript of the reader's own fixture, written as the open
// transcript's database: mdb-export's rows are the ones worked out from
// the layout here: a line feed inside a line becomes a blank, the text
// keeps its accented letter, each page ends with its page-end row (the
// last page too), no line has a time, the Info row counts the middle page.
TEST_F(MdbExportTest, OpenTranscriptRowsAsMdbExportReadsThem)
{
    if (!qvtest::ToolOrSkip("mdb-export"))
        return;
    ptxfixture::Spec spec;
    ptxfixture::Record first;
    first.lines = {{1, "Q.  Where were\nyou?", ""}, {2, "A.  At the caf\xe9.", ""}};
    ptxfixture::Record second;
    second.lines = {{1, "Q.  And then?", ""}};
    spec.pages.push_back({5, ptxfixture::EncodeRecord(first), {}, 0});
    spec.pages.push_back({6, ptxfixture::EncodeRecord(second), {}, 0});
    const std::string ptx = P("lf.ptx");
    ASSERT_TRUE(ptxfixture::WriteFile(ptx, ptxfixture::Build(spec, m_dir.Path())));
    CTXSessionMgr sessions;
    CTXFile* transcript = sessions.OpenSession(ptx);
    ASSERT_NE(transcript, nullptr);
    CTXAuxData aux;
    aux.szWitnessFirst.Set("Ann");
    const std::string db = P("lf.mdb");
    const auto error = RunExport([&] { CPubCaseExportMDB().ExportTranscript(db, *transcript, aux); });
    EXPECT_TRUE(sessions.CloseSession(transcript));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    EXPECT_EQ(qvtest::RunToolText({"mdb-export", db, "Main"}).value_or(""),
              "Index,TimeCode,TimeStamp,Temp,PageNum,LineNum,NoDisplay,Text,Native,Redact\n"
              "1,,,\"LN\",5,1,0,\"1    Q.  Where were you?\",,0\n"
              "2,,,\"LN\",5,2,0,\"2    A.  At the caf\xc3\xa9.\",,0\n"
              "3,,,\"PG\",5,0,0,,,0\n"
              "4,,,\"LN\",6,1,0,\"1    Q.  And then?\",,0\n"
              "5,,,\"PG\",6,0,0,,,0\n");
    const auto info = qvtest::RunToolText({"mdb-export", "-H", db, "Info"});
    ASSERT_TRUE(info);
    // Index, MediaGroup and SourceCase empty, the names, the date, pages 5 to
    // 6, the middle page's one line, complete.
    EXPECT_EQ(info->substr(0, 13), "1,,,\"Ann\",\"_\"") << *info;
    EXPECT_EQ(info->substr(info->size() - 9), ",5,6,1,1\n") << *info;
    EXPECT_EQ(qvtest::RunToolText({"mdb-export", "-H", db, "MPEGS"}).value_or("?"), "");
}

// A new database replaces an old file only when it is complete: a write
// refused at any of its steps, or a transcript that fails its checksum,
// raises the export error and leaves the old file (or none) as it was.
TEST_F(MdbExportTest, FailureLeavesTheTargetAsItWas)
{
    MakeBundle();
    struct Case {
        const char* name;
        std::function<Fault(const Call&)> rule;
        int32_t code;
    } cases[] = {
        {"temporary", [](const Call& c) { return c.op == Op::Create && c.path.find("/out/") != std::string::npos
                                                     ? Fault::Error(ENOSPC) : Fault::None(); },
         CCaseExportException::kFileIO},
        {"rename", [](const Call& c) { return c.op == Op::Rename && c.target.find("depo.mdb") != std::string::npos
                                                   ? Fault::Error(EIO) : Fault::None(); },
         CCaseExportException::kFileIO},
        {"write", [](const Call& c) { return c.op == Op::Write && c.path.find("/out/") != std::string::npos
                                                  ? Fault::Error(ENOSPC) : Fault::None(); },
         CCaseExportException::kFileIO},
        {"flush", [](const Call& c) { return c.op == Op::Flush && c.path.find("/out/") != std::string::npos
                                                  ? Fault::Error(EIO) : Fault::None(); },
         CCaseExportException::kFileIO},
    };
    const std::string db = Out("depo.mdb");
    for (bool existing : {false, true}) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (existing ? " over a file" : ""));
            if (existing)
                qvtest::WriteText(db, "the old database");
            else
                std::remove(db.c_str());
            CaughtException<CCaseExportException> error;
            {
                FaultyFileSystem fs(row.rule);
                error = ExportTranscriptDb(db);
            }
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->GetCode(), row.code);
            EXPECT_EQ(Names(P("out")), existing ? std::vector<std::string>{"depo.mdb"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(qvtest::ReadText(db), "the old database");
            }
        }
    }

    // Without a fault the old file is replaced.
    ASSERT_EQ(ExportTranscriptDb(db), nullptr);
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM Main"), "78");

    // A damaged transcript is refused before anything is written.
    const std::string transcript = m_manager->GetTranscriptsFolder() + kTx + ".ptx";
    std::string bytes = qvtest::ReadText(transcript);
    bytes[bytes.size() / 2] ^= 0x5A;
    qvtest::WriteText(transcript, bytes);
    std::remove(db.c_str());
    const auto damaged = ExportTranscriptDb(db);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->GetCode(), CCaseExportException::kInvalidData);
    EXPECT_TRUE(Names(P("out")).empty());
}

// The whole bundle as a case: the folders, the files of the exhibits and
// the video that can be found, and the rows of every table written.
TEST_F(MdbExportTest, CaseFolderHoldsTheCase)
{
    MakeBundle();
    AddTranscript(kTx2, "Second day", 8, false);
    ProgressLog log;
    // A name ending in a dot and a blank before its extension.
    const auto error = ExportCase(Out("Smith. .mdb"), &log);
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::string folder = Out("Smith");
    EXPECT_EQ(Names(P("out")), std::vector<std::string>{"Smith"});
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"CaseItems", "Exports", "OCRText", "Selective", "case.mdb"}));
    EXPECT_EQ(Names(folder + "/CaseItems"),
              (std::vector<std::string>{"Bullets", "Captures", "Documents", "Images", "Other", "Stills", "TextClips",
                                        "TimeLines", "Videos"}));
    EXPECT_EQ(Names(folder + "/CaseItems/Documents"), std::vector<std::string>{"Photo 1.tif"});
    EXPECT_EQ(qvtest::ReadText(folder + "/CaseItems/Other/Brief"), "The brief.");
    // The second video is nowhere on this machine: left out, no error.
    EXPECT_EQ(Names(folder + "/CaseItems/Videos"), std::vector<std::string>{"tape1.mpg"});
    if (qvtest::ToolOrSkip("tiffinfo")) {
        const auto info = qvtest::RunToolText({"tiffinfo", folder + "/CaseItems/Documents/Photo 1.tif"});
        ASSERT_TRUE(info.has_value());
        size_t pages = 0;
        for (size_t at = 0; (at = info->find("TIFF Directory", at)) != std::string::npos; ++at)
            ++pages;
        EXPECT_EQ(pages, 2u);
    }

    const std::string db = folder + "/case.mdb";
    EXPECT_EQ(Sql(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type='table' "
                      "AND name NOT LIKE 'sqlite%' ORDER BY rowid)"),
              "Annotations,Authors,CaseInfo,Coding,DOCUMENTS,FolderOrder,Folders,General,IMAGES,Introduced,Issues,"
              "MISCEX,Objections,Presentations,PresOrder,Queries,Recipients,Temp,TRANSCRIPTS,Type,VIDEOS,TRAN007,"
              "TRAN008");
    ExpectIndexes(db, "DOCUMENTS", {{"Index", 0x01, 2}, {"ID", 0x00, 2}});
    ExpectIndexes(db, "TRAN007", {{"Index", 0x01, 78}});
    ExpectIndexes(db, "VIDEOS", {{"Index", 0x01, 2}});
    ExpectIndexes(db, "General", {});
    EXPECT_EQ(Sql(db, "SELECT CaseName FROM CaseInfo"), "Smith v. Jones");
    EXPECT_EQ(Sql(db, "SELECT Version, CaseName, File, LastSize, SizeAtLoad IS NULL, CaseItems, Bullets, Other "
                      "FROM General"),
              "2.6|Smith v. Jones|" + db + "|40960|1|" + folder + "/CaseItems/|" + folder + "/CaseItems/Bullets/|" +
                  folder + "/CaseItems/Other/");
    EXPECT_EQ(Sql(db, "SELECT Name, \"Order\" FROM PresOrder"), "Default|1");
    EXPECT_EQ(Sql(db, "SELECT \"Group\", SourceID, HasVideo, Date, FirstName, StartPage, EndPage, LinesPerPage, "
                      "TranTable, Complete, SegmentInfo, IsRoot FROM TRANSCRIPTS ORDER BY \"Index\""),
              std::string(kAwkwardName) + "|1|1|03/07/2010|UNKNOWN|1|3|25|TRAN007|0|0|0|0.0+0.0|0|1\n" +
                  "Second day|2|0|03/07/2010|UNKNOWN|1|3|25|TRAN008|0|0|0|0.0+0.0|0|1");
    EXPECT_EQ(Sql(db, "SELECT ID, PageNum, Sequence, SourceID, Filepath, File, Length, Offset, SegmentInfo, TranTable "
                      "FROM VIDEOS ORDER BY \"Index\""),
              std::string(kAwkwardName) + " - 1|1.0|1|1|" + folder + "/CaseItems/Videos|tape1.mpg|3730.0|0.0|" +
                  "0|3730.000|0.0+0.0|0|TRAN007\n" + kAwkwardName + " - 2|2.0|2|2|" + folder +
                  "/CaseItems/Videos|tape2.mpg|30.0|3730.0|0|30.000|0.0+0.0|0|TRAN007");
    EXPECT_EQ(Sql(db, "SELECT \"Group\", ID, PageNum, SourceID, Filepath, File, Description, ExhibitNum, IsMulti, "
                      "FileSize > 0 FROM DOCUMENTS ORDER BY \"Index\""),
              "Photo 1|Photo 1|1.0|1|" + folder +
                  "/CaseItems/Documents/|Photo 1.tif|Photographs of the site|PX-1|1|1\n" +
                  "Photo 1|Photo 1-002|2.0|2|" + folder +
                  "/CaseItems/Documents/|Photo 1.tif|Photographs of the site|PX-1|1|1");
    EXPECT_EQ(Sql(db, "SELECT \"Group\", ID, PageNum, Filepath, File, StudioType FROM MISCEX"),
              "Other Files|Brief|1.0|" + folder + "/CaseItems/Other/|Brief|OTHER");
    // Each transcript's lines take times from its own video only.
    EXPECT_EQ(Sql(db, "SELECT count(*), count(Timecode) FROM TRAN007"), "78|6");
    EXPECT_EQ(Sql(db, "SELECT count(*), count(Timecode) FROM TRAN008"), "78|0");

    // The steps as the progress dialog saw them.
    std::vector<int32_t> percents;
    for (const auto& report : log.reports)
        percents.push_back(report.percent);
    EXPECT_EQ(percents, (std::vector<int32_t>{0, 10, 20, 30, 30, 70, 70, 100}));
    EXPECT_EQ(log.reports.front().title, "Initializing...");
    EXPECT_EQ(log.reports[4].status, "Exporting exhibit 1 of 2...");
}

// The tables and their fields in their order and types, as mdb-schema
// reads them from both kinds of file, against the presentation program's
// layout written out here.
TEST_F(MdbExportTest, SchemaIsThePresentationProgramsLayout)
{
    if (!qvtest::ToolOrSkip("mdb-schema"))
        return;
    MakeBundle();
    const std::string db = Out("depo.mdb");
    ASSERT_EQ(ExportTranscriptDb(db), nullptr);
    EXPECT_EQ(qvtest::RunToolText({"mdb-ver", db}).value_or(""), "JET4\n");
    EXPECT_EQ(Schema(db),
              "Info: Index L, MediaGroup T, SourceCase T, FirstName T, LastName T, Date T, StartPage L, EndPage L, "
              "LinesPerPage L, Complete B\n"
              "Main: Index L, TimeCode S, TimeStamp T, Temp T, PageNum L, LineNum L, NoDisplay B, Text T, Native T, "
              "Redact B\n"
              "MPEGS: Index L, MediaGroup T, ID T, FullPath T, Duration S, Offset S");
    ExpectIndexes(db, "Info", {{"Index", 0x01, 1}});
    // No field required; the empty text allowed for Text and Memo alone.
    const auto props = qvtest::RunToolText({"mdb-prop", db, "MPEGS"});
    EXPECT_EQ(props.value_or(""), "name: Index\n\tRequired: no\n\nname: MediaGroup\n\tAllowZeroLength: yes\n\t"
                                  "Required: no\n\nname: ID\n\tAllowZeroLength: yes\n\tRequired: no\n\n"
                                  "name: FullPath\n\tAllowZeroLength: yes\n\tRequired: no\n\nname: Duration\n\t"
                                  "Required: no\n\nname: Offset\n\tRequired: no\n\n");
    ExpectIndexes(db, "MPEGS", {{"Index", 0x01, 2}});

    ASSERT_EQ(ExportCase(Out("Smith.mdb")), nullptr);
    const std::string item =
        "Index L, Group T, Grouping T, ID T, PageNum S, SourceID L, Filepath T, File T, Volume T, Description M, "
        "ExhibitNum T, TrialNum T, Notes M, AddedBy T, IsRoot B, IsMulti B, NoResize B, Admitted D, DateAdded D, "
        "SegmentInfo T, Tag B";
    EXPECT_EQ(Schema(Out("Smith/case.mdb")),
              "Annotations: ID T, Table T, AnnData M, AltLangID T\n"
              "Authors: Authors T\n"
              "CaseInfo: CaseName T, TrialDate D, Location T, Personnel M, DateInfo M\n"
              "Coding: SourceID T, SourceGroup T, Table T, DocDate D, Type T, Authors M, Recipients M, Issues M, "
              "Privileged B, Flag B, Summary M, Status L, Reason T, StatusDate D, Objections M, Introduced T, User T, "
              "BatesNum T, Other T\n"
              "DOCUMENTS: " + item + ", FileSize T, OCRText T, StudioType T\n"
              "FolderOrder: Name T, Order L\n"
              "Folders: Name T, Group T, ID T, Icon L, Show B, PageNum L, Record T\n"
              "General: Creation Date T, CreatedBy T, Version T, SizeAtLoad L, CaseName T, File T, LastSize L, "
              "Bullets T, Captures T, CaseItems T, Exports T, OCRText T, Other T, Selective T, Stills T, TextClips T, "
              "TimeLines T\n"
              "IMAGES: " + item + ", FileSize T, OCRText T, StudioType T\n"
              "Introduced: Introduced T\n"
              "Issues: Issues T\n"
              "MISCEX: " + item + ", FileSize T, OCRText T, StudioType T\n"
              "Objections: Objections T\n"
              "Presentations: Name T, Sequence L, Group T, ID T, Icon L, Show B, PageNum L, Record T\n"
              "PresOrder: Name T, Order L\n"
              "Queries: Name T, SQL M, CreationDate D, Order L, Show B\n"
              "Recipients: Recipients T\n"
              "Temp: Group T, ID T, PageNum L, Icon L\n"
              "TRANSCRIPTS: " + item + ", HasVideo B, Date T, FirstName T, LastName T, MediaGroup T, StartPage T, "
              "EndPage T, LinesPerPage T, TranTable T, Complete T, UID T, Vol T\n"
              "Type: Type T\n"
              "VIDEOS: " + item + ", FileSize T, TranTable T, Length S, Offset S, Sequence L, MultiSegs M, ExSync M, "
              "Still T\n"
              "TRAN007: Index L, Timecode S, Timestamp T, TEMP T, PageNum L, LineNum L, NoDisplay B, Text T, "
              "NativeText T, Redact B");
    for (const auto& [table, rows] : {std::pair{"IMAGES", 0u}, {"MISCEX", 1u}, {"TRANSCRIPTS", 1u}})
        ExpectIndexes(Out("Smith/case.mdb"), table, {{"Index", 0x01, rows}});
    // The tables no row goes into stay empty; the dates are today's, the
    // General row's creation date turned into text as the engine does.
    for (const char* table : {"Annotations", "Authors", "Coding", "FolderOrder", "Folders", "IMAGES", "Introduced",
                              "Issues", "Objections", "Presentations", "Queries", "Recipients", "Temp", "Type"}) {
        EXPECT_EQ(qvtest::RunToolText({"mdb-export", "-H", Out("Smith/case.mdb"), table}).value_or("?"), "") << table;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const std::string today = std::to_string(now.GetMonth()) + "/" + std::to_string(now.GetDay()) + "/" +
                              std::to_string(now.GetYear());
    EXPECT_EQ(Sql(Out("Smith/case.mdb"), "SELECT substr(\"Creation Date\", 1, " + std::to_string(today.size() + 1) +
                                             ") FROM General"),
              today + " ");
    char padded[16];
    std::snprintf(padded, sizeof padded, "%04d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    EXPECT_EQ(Sql(Out("Smith/case.mdb"), "SELECT DISTINCT substr(DateAdded, 1, 10) FROM TRANSCRIPTS"), padded);
    EXPECT_EQ(Sql(Out("Smith/case.mdb"), "SELECT IsRoot, IsMulti, NoResize, Tag, HasVideo FROM TRANSCRIPTS"),
              "1|0|0|0|1");
    // mdbtools' SQL engine runs over the file as it is.
    const std::string query = "SELECT Name, Order FROM PresOrder WHERE Order = 1\ngo\n";
    const auto answer = qvtest::RunToolText({"mdb-sql", "-H", "-F", "-P", "-d", "|", Out("Smith/case.mdb")},
                                            qvtest::Bytes(query.begin(), query.end()));
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("Default|1"), std::string::npos) << *answer;
}

// A cancel asked at any step ends the export with nothing in place; a
// failed write of the case's database or folder does the same and is
// reported. An exhibit that cannot be copied only ends the exhibits.
TEST_F(MdbExportTest, CancelOrFailureLeavesNoCase)
{
    MakeBundle();
    for (const char* step : {"Creating directories", "Writing transcripts", "Exporting exhibit 2"}) {
        SCOPED_TRACE(step);
        ProgressLog log;
        log.cancelAt = step;
        const auto error = ExportCase(Out("Smith.mdb"), &log);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), CCaseExportException::kCancelled);
        EXPECT_TRUE(Names(P("out")).empty());
    }
    struct Case {
        const char* name;
        std::function<Fault(const Call&)> rule;
    } cases[] = {
        {"database", [](const Call& c) { return c.op == Op::Rename && c.target.find("case.mdb") != std::string::npos
                                                ? Fault::Error(EIO) : Fault::None(); }},
        {"case folder", [](const Call& c) { return c.op == Op::Rename && c.target.size() > 10 &&
                                                           c.target.compare(c.target.size() - 10, 10, "/out/Smith") == 0
                                                       ? Fault::Error(EIO) : Fault::None(); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CaughtException<CCaseExportException> error;
        {
            FaultyFileSystem fs(row.rule);
            error = ExportCase(Out("Smith.mdb"));
        }
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), CCaseExportException::kFileIO);
        EXPECT_TRUE(Names(P("out")).empty());
    }
    {
        FaultyFileSystem fs([](const Call& c) {
            return c.op == Op::Write && c.path.find("/CaseItems/Other/") != std::string::npos ? Fault::Error(ENOSPC)
                                                                                              : Fault::None();
        });
        EXPECT_EQ(ExportCase(Out("Smith.mdb")), nullptr);
    }
    EXPECT_EQ(Sql(Out("Smith/case.mdb"), "SELECT count(*) FROM MISCEX"), "0");
    EXPECT_EQ(Names(Out("Smith/CaseItems/Other")), std::vector<std::string>{});
}

// An existing case folder keeps its other files; a second exhibit whose
// name gives the same file name gets no rows of its own; an exhibit's name
// never takes its file out of the case's folder.
TEST_F(MdbExportTest, ExistingFolderAndDuplicateNames)
{
    MakeBundle("Day one");
    AddImageExhibit("3d4e5f60-7182-493a-9c2d-e3f405162738", "Photo 1", 3);
    // A name that climbs out of its folder is kept inside it.
    AddNativeExhibit("4e5f6071-8293-4a4b-8d3e-f40516273849", "../../Letter");
    ASSERT_EQ(mkdir(Out("Smith").c_str(), 0700), 0);
    qvtest::WriteText(Out("Smith/notes.txt"), "keep me");
    const auto error = ExportCase(Out("Smith.mdb"));
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    EXPECT_EQ(qvtest::ReadText(Out("Smith/notes.txt")), "keep me");
    EXPECT_EQ(Names(P("out")), std::vector<std::string>{"Smith"});
    const std::string db = Out("Smith/case.mdb");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM DOCUMENTS"), "2");
    EXPECT_EQ(Sql(db, "SELECT group_concat(File, ',') FROM MISCEX"), "Brief,.._.._Letter");
    EXPECT_EQ(Names(Out("Smith/CaseItems/Other")), (std::vector<std::string>{".._.._Letter", "Brief"}));
}

// The General row's estimate guards the case: a case name that makes it
// too long refuses the export before anything is made.
TEST_F(MdbExportTest, RecordLengthLimit)
{
    MakeBundle("Day one");
    EXPECT_LT(CPubCaseExportMDB::GetRecordLengthExcess(Out("Smith"), "Smith v. Jones"), 0);
    // The case name counts up to 255 characters, each folder once more.
    const std::string deep = Out(std::string(180, 'd'));
    EXPECT_GT(CPubCaseExportMDB::GetRecordLengthExcess(deep, std::string(300, 'c')), 0);
    EXPECT_EQ(CPubCaseExportMDB::CaseFolderOf("/x/Smith. .mdb"), "/x/Smith");
    EXPECT_EQ(CPubCaseExportMDB::CaseFolderOf("/x.y/Smith"), "/x.y/Smith");

    const auto error = ExportCase(Out(std::string(250, 'd') + ".mdb"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), CCaseExportException::kPathTooLong);
    EXPECT_TRUE(Names(P("out")).empty());
}

}  // namespace

namespace {

// Answers the save dialog from a list and keeps the messages shown.
class CaseNamePrompts : public ISaveAsPrompts {
public:
    bool ChooseSavePath(const CSaveFileRequest& request, CSaveFileChoice& choice) override
    {
        requests.push_back(request);
        if (answers.empty())
            return false;
        choice.path = answers.front();
        choice.filterIndex = 7;
        answers.erase(answers.begin());
        return true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::unique_ptr<ISaveAsProgress> CreateProgress() override { return nullptr; }

    std::vector<std::string> answers;
    std::vector<CSaveFileRequest> requests;
    std::vector<std::string> messages;
};

// The bundle Save As dialog refuses a case whose General row would be too
// long, says by how much, and asks again.
TEST_F(MdbExportTest, SaveDialogRefusesACaseTooLongForItsDatabase)
{
    CaseNamePrompts prompts;
    ISaveAsPrompts* before = SetSaveAsPrompts(&prompts);
    const std::string deep = Out(std::string(200, 'd'));
    prompts.answers = {deep + "/" + std::string(40, 'c') + ". .mdb", Out("Smith.mdb")};
    CBundleSaveAsDlgEx dialog(BundleSaveKinds::kCaseDatabase, "Smith", nullptr, false);
    dialog.SetCaseName(std::string(300, 'n'));
    const int answer = dialog.DoModal();
    SetSaveAsPrompts(before);
    ASSERT_EQ(answer, 1);
    EXPECT_EQ(dialog.GetPath(), Out("Smith.mdb"));
    ASSERT_EQ(prompts.requests.size(), 2u);
    EXPECT_EQ(prompts.requests[1].fileName, std::string(40, 'c') + ". ");
    ASSERT_EQ(prompts.messages.size(), 1u);

    const int32_t excess = CPubCaseExportMDB::GetRecordLengthExcess(deep + "/" + std::string(40, 'c') + ". ",
                                                                    std::string(300, 'n'));
    ASSERT_GT(excess, 0);
    // The case name's trailing dot and blank count on top.
    const CDBPathTooLong tooLong(deep + "/", std::string(40, 'c') + ". ", excess, nullptr);
    EXPECT_EQ(tooLong.CharactersToRemove(), (excess + 10) / 11 + 2);
    EXPECT_EQ(prompts.messages[0], tooLong.GetText());
    EXPECT_EQ(prompts.messages[0].rfind("The destination path is too long for the Sanction MDB format. It will fit if "
                                        "you remove a total of " +
                                            std::to_string(tooLong.CharactersToRemove()) + " characters",
                                        0),
              0u);
    EXPECT_NE(prompts.messages[0].find("\nBase path: " + deep), std::string::npos);
}

}  // namespace
