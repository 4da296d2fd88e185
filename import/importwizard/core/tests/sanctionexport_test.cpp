// The system's own Sanction export read back: a transcript database that
// the case export writes (a Jet file), read through the query sets, gives
// the rows mdbtools gives (copied into sqlite3 for the query), and imports
// into the plain-text road.
#include "import/importwizard/core/sanctionimport.h"

#include "bundlebuild/exports/caseexportmdb.h"
#include "import/importwizard/core/tests/sanctionfixture.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "testsupport/jetpages.h"
#include "transcript/tests/ptxfixture.h"
#include "transcript/txfile.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace sanctiontest;

// Three stages share one scratch folder: a built transcript is exported, the database is read by
// two independent readers and compared, then the same database is imported. The later stages reuse
// the first one's transcript path and session manager.
TEST(SanctionExportReadBack, ExportedTranscriptDatabase) {
    qvtest::TempDir dir("sanctionexport-");
    const std::string ptx = dir.Path() + "/depo.ptx";
    ptxfixture::Spec spec;
    // Pages 3 and 4 rather than 1 and 2, so that the StartPage of 3 checked below can't come from
    // a default of 0 or 1.
    spec.pages.push_back(ptxfixture::QaPage(3, 25, true));
    spec.pages.push_back(ptxfixture::QaPage(4, 25, true));
    ASSERT_TRUE(ptxfixture::WriteFile(ptx, ptxfixture::Build(spec, dir.Path())));

    CTXSessionMgr sessions;
    CTXFile* transcript = sessions.OpenSession(ptx);
    ASSERT_NE(transcript, nullptr);
    // These two names are followed through the whole trip: into the Info row, and from there into
    // the imported title.
    CTXAuxData aux;
    aux.szWitnessFirst.Set("Ann");
    aux.szWitnessLast.Set("Smith");
    const std::string db = dir.Path() + "/depo.mdb";
    try {
        CPubCaseExportMDB().ExportTranscript(db, *transcript, aux);
    } catch (const std::exception& e) {
        // FAIL returns from the test, so nothing below runs on a database whose export threw.
        FAIL() << e.what();
    }
    EXPECT_TRUE(sessions.CloseSession(transcript));

    ASSERT_TRUE(qvtest::jetpages::IsJetFile(db));
    const std::string copy = dir.Path() + "/depo.sqlite";
    ASSERT_TRUE(qvtest::jetpages::CopyJetToSqlite(db, copy));
    // Csv splits at each comma and does not unquote, so texts travel as hex: a plain "Yes, sir"
    // would arrive as two fields. A NULL time becomes 0, which is how the query set reads it.
    const auto main = Csv(copy, "SELECT \"Index\", printf('%.4f', ifnull(Timecode, 0)), hex(Temp), PageNum, LineNum, "
                              "hex(Text) FROM Main ORDER BY \"Index\"");
    ASSERT_TRUE(main);
    ASSERT_EQ(main->size(), 52u);  // 25 lines and a page end, twice
    CSanctionDB database;
    ASSERT_TRUE(database.Open(db.c_str()));
    CTranscriptDataQS lines(&database);
    ASSERT_TRUE(lines.EnsureOpen());
    ASSERT_TRUE(lines.MoveFirst());
    // Both readers go in Index order, so the rows pair up one to one. The MoveNext after the last
    // row has nowhere to go, and its result is not needed.
    for (const auto& expected : *main) {
        SCOPED_TRACE(expected[0]);
        char time[32];
        std::snprintf(time, sizeof time, "%.4f", lines.Timecode);
        EXPECT_EQ(std::to_string(lines.Index), expected[0]);
        EXPECT_EQ(time, expected[1]);
        EXPECT_EQ(lines.Temp, Unhex(expected[2]));
        EXPECT_EQ(std::to_string(lines.PageNum), expected[3]);
        EXPECT_EQ(std::to_string(lines.LineNum), expected[4]);
        EXPECT_EQ(lines.Text, Unhex(expected[5]));
        lines.MoveNext();
    }
    CMetaDataQS info(&database);
    ASSERT_TRUE(info.EnsureOpen());
    ASSERT_TRUE(info.MoveFirst());
    EXPECT_EQ(info.FirstName, "Ann");
    EXPECT_EQ(info.LastName, "Smith");
    EXPECT_EQ(info.StartPage, 3);
    EXPECT_EQ(info.LinesPerPage, 25);
    EXPECT_TRUE(info.Complete);
    (void)lines.Close();
    (void)info.Close();
    (void)database.Close();

    // The whole import: one text line a row, a form feed before each of
    // the export's page-end rows, and the Info row's layout handed back.
    struct Host : ISanctionImportHost {
        void ShowProgress(int32_t, const std::string&, const std::string&, const std::string&) override {}
        void UpdateProgress(int32_t, const std::string&, const std::string&) override {}
        void CloseProgress() override {}
        // An import that complains to the user fails the test, even if it then returns true.
        void ShowMessage(const std::string& text) override { ADD_FAILURE() << text; }
        bool PreParseText(const std::string& path) override {
            text = qvtest::ReadText(path);
            return true;
        }
        // Converts nothing and only reports success; the working path set below already holds a
        // finished transcript.
        bool ConvertText(STXImportSource&, int32_t) override { return true; }
        std::string GetWorkingOutputPath() override { return working; }
        std::string text;
        std::string working;
    } host;
    host.working = ptx;
    CTXAuxData imported;
    SSanctionImportContext context;
    context.tempFolder = dir.Path() + "/";
    context.auxData = &imported;
    context.sessionMgr = &sessions;
    CTxImportDataList sources(1);
    sources[0].strSourcePath = db;
    ASSERT_TRUE(ImportSanctionDatabase(sources, context, host));
    EXPECT_EQ(std::count(host.text.begin(), host.text.end(), '\n'), 52);
    EXPECT_EQ(std::count(host.text.begin(), host.text.end(), '\f'), 2);
    // Eight blanks for the time column, as wide as "01:02:05", and one separating space: a time
    // below one second is written as blanks.
    EXPECT_EQ(host.text.substr(0, 9), "         ");
    EXPECT_EQ(context.nFirstPage, 3);
    // 25 although each page has 26 rows in the text, since the value comes from the Info row and
    // the page-end row is no line.
    EXPECT_EQ(context.nLinesPerPage, 25);
    EXPECT_STREQ(imported.szTitle.c_str(), "Smith, Ann");
}

}  // namespace
