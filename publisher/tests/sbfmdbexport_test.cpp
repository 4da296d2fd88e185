// The case exports through the program: the start-up that quorant runs on
// the sample package, then File > Save As > Bundle > Summation SBF... (the
// archive's folders read back with zipinfo) and the same dialog's
// "Sanction MDB" entry (the case folder and its database read back with
// sqlite3), every exhibit kind of the sample among them.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/programtest.h"
#include "samples/samplebundle.h"
#include "shell/quorantapp.h"
#include "testsupport/files.h"
#include "testsupport/jetpages.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "adapters/ui/modal.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCmdSaveBundleSbf = 32875;

// A query over the Jet database as mdbtools reads it (copied into sqlite3).
std::string SqlOf(const std::string& database, const std::string& query)
{
    qvtest::TempFile copy("jetcopy-");
    if (!qvtest::jetpages::IsJetFile(database) || !qvtest::jetpages::CopyJetToSqlite(database, copy.Path()))
        return "<not a Jet file mdbtools reads>";
    std::string text = qvtest::RunToolText({"sqlite3", "-readonly", copy.Path(), query}).value_or("<failed>");
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST(ProgramCaseExport, SummationPackageAndSanctionCase)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvcaseexport-"};

    std::vector<std::string> boxes;
    std::string answer;
    QString filter;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            if (!filter.isEmpty())
                files->selectNameFilter(filter);
            files->selectFile(QString::fromStdString(answer));
            return QDialog::Accepted;
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    // Every transcript of the bundle, each in its folder.
    answer = home.Path() + "/case.sbf";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveBundleSbf));
    qvtest::Settle(3);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(qvtest::Exists(answer));
    if (qvtest::ToolOrSkip("zipinfo")) {
        const std::string entries = qvtest::RunToolText({"zipinfo", "-1", answer}).value_or("");
        size_t texts = 0;
        size_t infos = 0;
        for (size_t at = entries.find("traninfo.xml"); at != std::string::npos;
             at = entries.find("traninfo.xml", at + 1))
            ++infos;
        for (size_t at = entries.find("Transcript\\"); at != std::string::npos;
             at = entries.find("Transcript\\", at + 1))
            ++texts;
        EXPECT_EQ(infos, 2u) << entries;
        EXPECT_GT(texts, infos) << entries;
    }

    // The whole bundle as a Sanction case, chosen in the same dialog: with
    // no transcript named the database is the case's.
    boxes.clear();
    answer = home.Path() + "/Sample case.mdb";
    filter = "Sanction MDB (*.mdb)";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveBundleSbf));
    qvtest::Settle(3);
    // The filmed deposition's media were never looked for in this session
    // (nothing remembers where they lie): the case goes without them, and
    // says so.
    std::string missing = "The case was exported without these video files, which could not be found:";
    for (const SampleVideoSource& media : kSampleVideoSources)
        missing += std::string("\n") + media.source;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().rfind(missing, 0), 0u) << boxes.front();
    const std::string database = home.Path() + "/Sample case/case.mdb";
    ASSERT_TRUE(qvtest::Exists(database));
    if (qvtest::ToolOrSkip("sqlite3") && qvtest::ToolOrSkip("mdb-export")) {
        EXPECT_EQ(SqlOf(database, "SELECT count(*) FROM TRANSCRIPTS"), "2");
        EXPECT_EQ(SqlOf(database, "SELECT (SELECT count(DISTINCT \"Group\") FROM DOCUMENTS) + "
                                  "(SELECT count(*) FROM MISCEX)"),
                  std::to_string(std::size(kSampleExhibits)));
        EXPECT_EQ(SqlOf(database, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'TRAN___'"), "2");
    }

    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
}

}  // namespace
