// A Sanction database through the bundle-building wizard's own pages, with
// the fake converters writing real transcript files: the open page checks
// it, the step extracts and converts its text and writes the video XML,
// the properties and summary pages hand the transcript to the host. Also
// a database of the wrong kind, the clean-up of what the step wrote, and a
// text file that cannot be written.
#include "import/importwizard/pubtxwiz.h"

#include "import/importwizard/core/tests/sanctionfixture.h"

#include "base/sdexception.h"
#include "bundle/ziptemp.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/impwiz/fakeconverters.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/settings.h"
#include "util/ui/messagebox.h"
#include "util/xerr.h"

#include <QDialog>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using namespace sanctiontest;
using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

const char* const kWrongKind =
    "This Sanction MDB does not have the correct format. Please ensure\n"
    "that it is the transcript video format rather than the case format.";

// Two pages of a deposition with three videos of 10 s each; the Info row
// sets page 4 and 26 lines a page.
const char* const kDepositionRows =
    "INSERT INTO Info VALUES (1, 'g', 'Case 1', 'Ann', 'Smith', '03/07/2010', 4, 5, 26, 1);\n"
    "INSERT INTO MPEGS VALUES (1, 'g', 'tape1', '/v/tape1.mpg', 10.0, 0.0);\n"
    "INSERT INTO MPEGS VALUES (2, 'g', 'tape2', '/v/tape2.mpg', 10.0, 10.0);\n"
    "INSERT INTO MPEGS VALUES (3, 'g', 'tape3', '/v/tape3.mpg', 10.0, 20.0);\n"
    "INSERT INTO Main (\"Index\", Timecode, Temp, PageNum, LineNum, Text) VALUES\n"
    " (1, 0, 'PG', 4, 1, 'Q.  Your name?'),\n"
    " (2, 1.5, 'LN', 4, 2, 'A.  Ann Smith.'),\n"
    " (3, 25.0, 'PG', 5, 1, 'Q.  Where?'),\n"
    " (4, 26.0, 'LN', 5, 2, 'A.  Here.');\n";

// What the host was handed at the end of the run.
struct SHost {
    std::vector<STXImportSource> sources;
    std::vector<std::string> transcriptLines;
    std::string xml;
    bool xmlValid = false;
    // Per video source: its file, then the offsets under it.
    std::vector<std::string> videos;
};

std::string Xpath(const std::string& file, const std::string& expression)
{
    std::string out = qvtest::RunToolText({"xmllint", "--nonet", "--xpath", expression, file}).value_or("<failed>");
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

int32_t AddSources(void*, uintptr_t user, std::vector<STXImportSource>* sources)
{
    SHost& host = *reinterpret_cast<SHost*>(user);
    host.sources = *sources;
    if (sources->size() < 2)
        return 0;
    const STXImportSource& text = (*sources)[1];
    CTXSessionMgr reader;
    if (CTXFile* file = reader.OpenSession(text.strOutputPath)) {
        for (uint32_t p = 0; p < file->GetPageCount(); ++p)
            if (CTranscriptPage* page = file->GetPage(p))
                for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext())
                    host.transcriptLines.emplace_back(line->GetTextView());
        (void)reader.CloseSession(file);
    }
    host.xml = qvtest::Exists(text.strVideoPath) ? qvtest::ReadText(text.strVideoPath) : std::string();
    if (!host.xml.empty()) {
        host.xmlValid = qvtest::RunTool({"xmllint", "--nonet", "--noout", "--valid", "--path", QV_XML_DTD_DIR,
                                         text.strVideoPath})
                            .has_value();
        const int count = std::stoi(Xpath(text.strVideoPath, "count(//VideoSource)"));
        for (int v = 1; v <= count; ++v) {
            const std::string at = "//VideoSource[" + std::to_string(v) + "]";
            host.videos.push_back(Xpath(text.strVideoPath, "string(" + at + "/@Source)") + ":" +
                                  Xpath(text.strVideoPath, at + "//Offset[not(contains(@ID, '-end'))]/@ID | " + at +
                                                               "//Offset[not(contains(@ID, '-end'))]/@Off"));
        }
    }
    return 1;
}

// The bundle builder noting the cursor when the step hands it the text.
class CCursorPubWiz : public CPubTxImportWiz {
public:
    explicit CCursorPubWiz(uintptr_t user)
        : CPubTxImportWiz(nullptr, nullptr, nullptr, 0, 0, user, CTXImportWizard::kModeImport, 0, false)
    {
    }
    bool ConvertText(STXImportSource& source, bool keepAux) override
    {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitAtConvert = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        return CPubTxImportWiz::ConvertText(source, keepAux);
    }
    bool waitAtConvert = false;
};

class SanctionSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(std::string("Software\\Quovella\\SanctionSourceTest"));
        m_oldSessions = SetSessionManager(&sessions);
        m_oldHook = SetSDReportHook([this](const std::string& text, unsigned) {
            shown.push_back(text);
            return kIdOk;
        });
        XErrClear();
    }
    void TearDown() override
    {
        XErrClear();
        SetSDReportHook(m_oldHook);
        SetSessionManager(m_oldSessions);
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    std::string Db(const char* name) const { return dir.Path() + "/" + name; }
    std::string TextPath(CPubTxImportWiz& wizard) const { return wizard.m_pTempFolder->GetPath() + "transcript.txt"; }
    std::string LastShown() const { return shown.empty() ? std::string() : shown.back(); }

    // The database given to the wizard: the open page checks it and runs
    // the step.
    static void Start(CPubTxImportWiz& wizard, const std::string& db)
    {
        ASSERT_TRUE(wizard.Create());
        wizard.m_strGivenPath = db;
        wizard.UseGivenPath();
    }

    qvtest::TempDir dir{"sanctionsource-"};
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", dir.Path().c_str()};
    // The temporary folder of its own: the wizard's folders lie in it.
    static std::string MadeFolder(const std::string& path)
    {
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    std::string tmpDir = MadeFolder(dir.Path() + "/tmp/");
    qvtest::ScopedEnv tmp{"TMPDIR", tmpDir.c_str()};
    CTXSessionMgr sessions;
    impwiz::ScopedFakeConverters fakes;
    std::vector<std::string> shown;
    CScopedModalHook modal{[](QDialog&) { return int(QDialog::Accepted); }};

private:
    CTXSessionMgr* m_oldSessions = nullptr;
    SDReportHook m_oldHook;
};

TEST_F(SanctionSourceTest, DatabaseToTranscriptAndVideoXml)
{
    ASSERT_TRUE(MakeDatabase(Db("depo.mdb"), kDepositionRows));
    SHost host;
    CPubTxImportWiz wizard(nullptr, nullptr, nullptr, 0, 0, reinterpret_cast<uintptr_t>(&host),
                           CTXImportWizard::kModeImport, 0, false);
    wizard.m_pfnAddSources = &AddSources;
    wizard.m_hostUser = reinterpret_cast<uintptr_t>(&host);
    Start(wizard, Db("depo.mdb"));
    const STXPageIndices& ix = TxImportPageIndices();
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.properties) << LastShown();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // The step's records, the text it extracted and the layout the Info
    // row gave the conversion.
    const std::string text = TextPath(wizard);
    ASSERT_EQ(wizard.m_sources.size(), 2u);
    EXPECT_EQ(wizard.m_sources[0].strSourcePath, Db("depo.mdb"));
    EXPECT_EQ(wizard.m_sources[0].strOutputPath, text);
    EXPECT_EQ(wizard.m_sources[0].strTitle, "Smith, Ann");
    EXPECT_EQ(wizard.m_sources[1].nKind, 5);
    EXPECT_EQ(wizard.m_sources[1].strSourcePath, text);
    EXPECT_EQ(wizard.m_strSourcePath, text);
    EXPECT_EQ(qvtest::ReadText(text), "         Q.  Your name?\n"
                                      "00:00:01 A.  Ann Smith.\n"
                                      "\f00:00:25 Q.  Where?\n"
                                      "00:00:26 A.  Here.\n");
    EXPECT_EQ(fakes.lastLayout.nFirstPage, 4);
    EXPECT_EQ(fakes.lastLayout.nLinesPerPage, 26);
    // A long row wrapped after a page's last line still belongs to it.
    EXPECT_EQ(fakes.lastLayout.nIncludeFooters, 1);
    EXPECT_STREQ(wizard.m_aux.szCaseName.c_str(), "Case 1");
    EXPECT_STREQ(wizard.m_aux.szWitnessLast.c_str(), "Smith");
    const std::string xml = wizard.m_sources[1].strVideoPath;
    EXPECT_TRUE(wizard.IsWrittenFile(text));
    EXPECT_TRUE(wizard.IsWrittenFile(xml));

    // Properties, then the summary page writes the transcript and hands it
    // over with its XML.
    ASSERT_TRUE(wizard.Next()) << LastShown();
    ASSERT_EQ(wizard.GetCurrentIndex(), ix.summary) << LastShown();
    EXPECT_TRUE(shown.empty()) << LastShown();
    ASSERT_EQ(host.sources.size(), 2u);
    EXPECT_FALSE(host.sources[1].strOutputPath.empty());
    EXPECT_EQ(host.sources[1].strVideoPath, xml);
    EXPECT_EQ(host.transcriptLines, (std::vector<std::string>{"         Q.  Your name?", "00:00:01 A.  Ann Smith.",
                                                              "\f00:00:25 Q.  Where?", "00:00:26 A.  Here."}));
    EXPECT_TRUE(host.xmlValid) << host.xml;
    // Each timed line under its video, in milliseconds from the video's
    // start: 25 s lies past the ends of the first and the second video and
    // still goes under the second (a line moves on by one video); 26 s
    // then moves on to the third.
    EXPECT_EQ(host.videos, (std::vector<std::string>{"/v/tape1.mpg: ID=\"Off-Line001-0\"\n Off=\"1500\"",
                                                     "/v/tape2.mpg: ID=\"Off-Line100-0\"\n Off=\"15000\"",
                                                     "/v/tape3.mpg: ID=\"Off-Line101-0\"\n Off=\"6000\""}))
        << host.xml;

    // The run's clean-up took the text file and the XML; the database stays.
    EXPECT_FALSE(qvtest::Exists(text));
    EXPECT_FALSE(qvtest::Exists(xml));
    EXPECT_TRUE(qvtest::Exists(Db("depo.mdb")));
}

// A database without transcript lines, or without the table, is refused
// with the step's message and leaves the wizard on the open page.
TEST_F(SanctionSourceTest, WrongKindRefused)
{
    const struct {
        const char* name;
        std::string sql;
        bool schema;
    } cases[] = {
        {"empty.mdb", "INSERT INTO Info VALUES (1, 'g', 'c', 'A', 'B', '01/01/2001', 1, 1, 25, 1);\n", true},
        {"case.mdb", "CREATE TABLE Cases (\"Index\" INTEGER PRIMARY KEY, Name VARCHAR(255));\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeDatabase(Db(c.name), c.sql, c.schema));
        shown.clear();
        CPubTxImportWiz wizard(nullptr, nullptr, nullptr, 0, 0, 0, CTXImportWizard::kModeImport, 0, false);
        Start(wizard, Db(c.name));
        EXPECT_EQ(wizard.GetCurrentIndex(), TxImportPageIndices().open);
        EXPECT_EQ(shown, std::vector<std::string>{kWrongKind});
        EXPECT_EQ(wizard.m_sources.size(), 1u);
        EXPECT_TRUE(wizard.m_strConvertedPath.empty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Clean-up between imports deletes the text file and the XML the step
// recorded, and neither the database nor a file of the user's named like
// one of them.
// The dispatch with writing: the step appends to the list the record came
// from, so the record may have moved; the output goes to the record in its
// new place (an address sanitizer run reports the old one's use).
TEST_F(SanctionSourceTest, DispatchWritesTheRecordAfterTheListGrew)
{
    ASSERT_TRUE(MakeDatabase(Db("depo.mdb"), kDepositionRows));
    CCursorPubWiz wizard(0);
    STXImportSource source;
    source.strSourcePath = Db("depo.mdb");
    source.strFileName = "depo.mdb";
    source.nKind = kTxSourceCaseDatabase;
    wizard.m_sources = {source};
    wizard.m_sources.shrink_to_fit();
    bool notify = false;
    ASSERT_TRUE(wizard.ImportSource(wizard.m_sources[0], notify, true)) << LastShown();
    ASSERT_EQ(wizard.m_sources.size(), 2u);
    EXPECT_EQ(wizard.m_sources[0].strStatus, "");
    EXPECT_TRUE(qvtest::Exists(wizard.m_sources[0].strOutputPath)) << wizard.m_sources[0].strOutputPath;
    wizard.CleanUpSources();
}

TEST_F(SanctionSourceTest, CleanUpTakesOnlyWhatTheStepWrote)
{
    ASSERT_TRUE(MakeDatabase(Db("depo.mdb"), kDepositionRows));
    // The step called alone (no page's cursor around it): its own wait
    // cursor is up while it converts, and gone after.
    CCursorPubWiz wizard(0);
    STXImportSource source;
    source.strSourcePath = Db("depo.mdb");
    source.strFileName = "depo.mdb";
    source.nKind = kTxSourceCaseDatabase;
    wizard.m_sources = {source};
    ASSERT_TRUE(wizard.ImportSanction(wizard.m_sources)) << LastShown();
    EXPECT_TRUE(wizard.waitAtConvert);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const std::string text = TextPath(wizard);
    const std::string xml = wizard.m_sources[1].strVideoPath;
    ASSERT_TRUE(qvtest::Exists(text));
    ASSERT_TRUE(qvtest::Exists(xml));
    const std::string usersXml = Db("depo.xml");
    qvtest::WriteText(usersXml, "<mine/>");
    // A record that names the user's file is not the step's.
    STXImportSource users;
    users.strSourcePath = usersXml;
    users.strVideoPath = usersXml;
    users.strOutputPath = Db("depo.mdb");
    wizard.m_sources.push_back(users);

    wizard.CleanUpSources();
    EXPECT_FALSE(qvtest::Exists(text));
    EXPECT_FALSE(qvtest::Exists(xml));
    EXPECT_FALSE(wizard.IsWrittenFile(text));
    EXPECT_FALSE(wizard.IsWrittenFile(xml));
    EXPECT_TRUE(qvtest::Exists(Db("depo.mdb")));
    EXPECT_EQ(qvtest::ReadText(usersXml), "<mine/>");
}

// A text file that cannot be written is reported; nothing reaches the
// plain-text road and no file of the step is left.
TEST_F(SanctionSourceTest, FailedTextWriteShownAndNothingConverted)
{
    std::string rows;
    for (int i = 1; i <= 2000; ++i)
        rows += MainRow(i, "1.0", "LN", 1 + i / 25, 1 + i % 25, std::string(200, 'x'));
    ASSERT_TRUE(MakeDatabase(Db("long.mdb"), rows));
    for (const Op op : {Op::Create, Op::Write}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        shown.clear();
        CPubTxImportWiz wizard(nullptr, nullptr, nullptr, 0, 0, 0, CTXImportWizard::kModeImport, 0, false);
        // Files inside the wizard's temporary folders (the working
        // transcripts lie beside them).
        FaultyFileSystem faults([&](const Call& c) {
            const bool inFolder = c.path.rfind(tmpDir, 0) == 0 && c.path.find('/', tmpDir.size()) != std::string::npos;
            return c.op == op && inFolder ? Fault::Error(ENOSPC) : Fault::None();
        });
        Start(wizard, Db("long.mdb"));
        const std::string folder = wizard.m_pTempFolder->GetPath();
        EXPECT_EQ(wizard.GetCurrentIndex(), TxImportPageIndices().open);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown.front().find("Couldn't create a temporary file."), std::string::npos) << shown.front();
        EXPECT_NE(shown.front().find(folder), std::string::npos) << shown.front();
        // Not pre-parsed (the wizard's source path is still the database),
        // not converted.
        EXPECT_EQ(wizard.m_strSourcePath, Db("long.mdb"));
        EXPECT_TRUE(wizard.m_strConvertedPath.empty());
        EXPECT_FALSE(qvtest::Exists(folder + "transcript.txt"));
        EXPECT_FALSE(wizard.IsWrittenFile(folder + "transcript.txt"));
        EXPECT_EQ(wizard.GetProgress(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// An XML file that cannot be written fails the step and is said; the text
// went the plain-text road and no XML is left.
TEST_F(SanctionSourceTest, FailedXmlWriteShown)
{
    ASSERT_TRUE(MakeDatabase(Db("depo.mdb"), kDepositionRows));
    CPubTxImportWiz wizard(nullptr, nullptr, nullptr, 0, 0, 0, CTXImportWizard::kModeImport, 0, false);
    FaultyFileSystem faults([&](const Call& c) {
        const bool xml = c.path.find(".xml") != std::string::npos || c.target.find(".xml") != std::string::npos;
        return xml && c.path.rfind(tmpDir, 0) == 0 && (c.op == Op::Write || c.op == Op::Rename)
                   ? Fault::Error(EIO)
                   : Fault::None();
    });
    Start(wizard, Db("depo.mdb"));
    EXPECT_EQ(wizard.GetCurrentIndex(), TxImportPageIndices().open);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown.front().find("Couldn't create a temporary file."), std::string::npos) << shown.front();
    EXPECT_NE(shown.front().find(tmpDir), std::string::npos) << shown.front();
    ASSERT_EQ(wizard.m_sources.size(), 2u);
    EXPECT_FALSE(wizard.m_strConvertedPath.empty());
    const std::string xml = wizard.m_sources[1].strVideoPath;
    EXPECT_FALSE(xml.empty());
    EXPECT_FALSE(qvtest::Exists(xml));
    EXPECT_FALSE(wizard.IsWrittenFile(xml));
}

}  // namespace
