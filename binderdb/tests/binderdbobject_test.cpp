// The case database object without a server: opening a local case file
// and the database events it sends, the backup names before an upgrade,
// the colours, the case name and the XSL cache.
#include "binderdb/localbinderdb.h"

#include "binderdb/tests/upgradecallbackfixture.h"
#include "binderdb/versionupgrade.h"

#include "platform/fs/faultfs.h"
#include "platform/fs/fs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <tuple>
#include <vector>

namespace fs = platform::fs;

namespace binderdbobject {

// The database events (opened, closed) as codes.
class DatabaseEvents : public CEventConsumer {
public:
    DatabaseEvents() {
        Subscribe(BinderDBEvent::kDatabaseType, BinderDBEvent::kOpened);
        Subscribe(BinderDBEvent::kDatabaseType, BinderDBEvent::kClosed);
    }
    std::string ConsumerName() const override { return "DatabaseEvents"; }
    void Consume(CDrxEvent* event) override { codes.push_back(event->GetCode()); }
    std::vector<int32_t> codes;
};

class Colours : public IBinderColourProvider {
public:
    uint32_t GetDefaultIssueColor() override { return 0x123456; }
    uint32_t GetQuickMarkColor() override { return 0x654321; }
};

using UpgradingCallback = qvtest::RuleFollowingUpgradeCallback;

// A local case file made from the template; version set as asked.
class BinderDBObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_project = m_dir.Path() + "/Smith v Jones.qvp";
        ASSERT_EQ(fs::ReplaceWithCopy(QV_CASE_TEMPLATE, LocalCaseFileOf(m_project), {}), 0);
    }
    void SetVersion(int major, int minor) {
        ASSERT_TRUE(qvtest::RunToolText({"sqlite3", LocalCaseFileOf(m_project),
                                         "UPDATE CaseInfo SET Version = " + std::to_string(major) +
                                             ", MinorVersion = " + std::to_string(minor) + ";"}));
    }
    CBinderDBConstruct Construct() {
        CBinderDBConstruct c;
        c.projectPath = m_project;
        return c;
    }

    qvtest::TempDir m_dir{"qvbinderdbobj-"};
    std::string m_project;
};


TEST_F(BinderDBObjectTest, OpenSendsClosedThenOpenedAndCloseAlwaysOneClosed) {
    DatabaseEvents events;
    {
        CLocalBinderDB db(Construct());
        ASSERT_TRUE(db.Open("", "", "", ".\\HARLQUOVELLA", true, m_project, "Smith", true));
        EXPECT_EQ(events.codes, (std::vector<int32_t>{22, 21}));
        EXPECT_EQ(db.GetConnected(), 1);
        EXPECT_TRUE(db.IsAttached());
        EXPECT_EQ(db.GetProjectPath(), m_project);
        EXPECT_EQ(db.GetCaseFileName(), "Smith");
        EXPECT_EQ(db.GetMajorVersion(), 17);
        events.codes.clear();
        ASSERT_TRUE(db.Close());
        EXPECT_EQ(db.GetProjectPath(), "");
        EXPECT_EQ(db.GetMajorVersion(), 0);
        ASSERT_TRUE(db.Close());
        EXPECT_EQ(events.codes, (std::vector<int32_t>{22, 22})) << "one closed event each, open or not";
    }
    if (!qvtest::ToolOrSkip("sqlite3"))
        return;
    SetVersion(16, 2);
    events.codes.clear();
    CLocalBinderDB db(Construct());
    EXPECT_FALSE(db.Open("", "", "", ".\\HARLQUOVELLA", true, m_project, "Smith", true));
    EXPECT_EQ(events.codes, (std::vector<int32_t>{22})) << "a failed version check sends no opened event";
    EXPECT_TRUE(db.HasUpgradeIssue());
    EXPECT_EQ(db.GetConnected(), 1) << "the owner closes it";

    CBinderDBConstruct quiet = Construct();
    quiet.eventsEnabled = false;
    CLocalBinderDB silent(quiet);
    events.codes.clear();
    ASSERT_TRUE(silent.Open("", "", "", ".\\HARLQUOVELLA", true, m_project, "Smith", false));
    ASSERT_TRUE(silent.Close());
    EXPECT_TRUE(events.codes.empty());
}

TEST_F(BinderDBObjectTest, OpenFileOpensACaseFileByPath) {
    DatabaseEvents events;
    CLocalBinderDB db(Construct());
    ASSERT_TRUE(db.OpenFile(LocalCaseFileOf(m_project)));
    EXPECT_EQ(db.GetCaseFileName(), "Smith v Jones");
    EXPECT_EQ(db.GetMajorVersion(), 17);
    EXPECT_EQ(events.codes, (std::vector<int32_t>{22, 21}));
    ASSERT_TRUE(db.Close());
    EXPECT_FALSE(db.OpenFile(m_dir.Path() + "/none.mdf"));
}

TEST(BinderDBBackupName, StampIsYearDayOfYearAndTime) {
    std::tm t {};
    t.tm_year = 2011 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_yday = 33;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(CBinderDB::FormatBackupStamp(t), "2011034140509");
}

TEST_F(BinderDBObjectTest, BackupNamesOfAttachedAndServerCases) {
    const std::string cases = m_dir.Path() + "/Cases";
    ASSERT_EQ(fs::Current().MakeFolder(cases.c_str(), 0700), 0);
    CLocalBinderDB::SetPreferredCaseFolderSource([cases] { return cases; });
    CLocalBinderDB db(Construct());
    ASSERT_TRUE(db.Open("", "", "", ".\\HARLQUOVELLA", true, m_project, "Smith", false));
    const std::regex attached(std::regex_replace(cases, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              R"(/Upgrade Backup/Smith v Jones_16_2_\d{13}\.bak)");
    {
        fs::FaultyFileSystem failing([](const fs::Call& c) {
            return c.op == fs::Op::MakeFolder ? fs::Fault::Error(EACCES) : fs::Fault::None();
        });
        const std::string fallback = db.GetDatabaseBackupPath(16, 2, true);
        EXPECT_EQ(fallback.rfind(cases + "/Smith v Jones_16_2_", 0), 0u) << fallback;
    }
    const std::string name = db.GetDatabaseBackupPath(16, 2, true);
    EXPECT_TRUE(std::regex_match(name, attached)) << name;
    EXPECT_TRUE(qvtest::IsFolder(cases + "/Upgrade Backup"));
    CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
    ASSERT_TRUE(db.Close());

    CBinderDB server;
    EXPECT_EQ(server.GetDatabaseBackupPath(17, 1, false).rfind("UNKNOWN_17_1_", 0), 0u);
}

TEST_F(BinderDBObjectTest, ColoursCaseNameAndXslCache) {
    CBinderDB plain(Construct());
    EXPECT_EQ(plain.GetDefaultIssueColor(), 0xFFFF00u);
    EXPECT_EQ(plain.GetQuickMarkColor(), 0x00FFFFu);
    Colours colours;
    CBinderDBConstruct withColours = Construct();
    withColours.colourProvider = &colours;
    CBinderDB chosen(withColours);
    EXPECT_EQ(chosen.GetDefaultIssueColor(), 0x123456u);
    EXPECT_EQ(chosen.GetQuickMarkColor(), 0x654321u);
    chosen.SetAutoTagColor(0x00FF00);
    EXPECT_EQ(chosen.GetAutoTagColor(), 0x00FF00);
    EXPECT_EQ(chosen.GetConstructionPath(), m_project);
    EXPECT_EQ(chosen.GetBinderProjectPath(), m_dir.Path() + "/Smith v Jones.pxl");
    chosen.SetCaseName("");
    EXPECT_EQ(chosen.GetCaseName(), "Smith v Jones");
    chosen.SetCaseName("Display");
    EXPECT_EQ(chosen.GetCaseName(), "Display");

    EXPECT_EQ(plain.GetXSLDocument("report.xsl", m_dir.Path()), nullptr);
    qvtest::WriteText(m_dir.Path() + "/report.xsl",
                      "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>");
    CBinderXMLDoc* first = plain.GetXSLDocument("report.xsl", m_dir.Path() + "/");
    ASSERT_NE(first, nullptr) << "a missing file is not remembered as missing";
    EXPECT_EQ(plain.GetXSLDocument("report.xsl", m_dir.Path()), first);
    plain.ClearXSLCache();
    ASSERT_EQ(fs::Current().Remove((m_dir.Path() + "/report.xsl").c_str()), 0);
    EXPECT_EQ(plain.GetXSLDocument("report.xsl", m_dir.Path()), nullptr);
}

TEST(BinderDBProgress, CallbackGetsItsUserDataFirst) {
    CBinderDB db;
    std::vector<std::tuple<void*, int32_t, int32_t, int32_t, int32_t>> calls;
    db.ReportProgress(1, 2, 3, 4);  // none set: nothing happens
    db.SetProgressCallback(
        [](void* data, int32_t step, int32_t a, int32_t b, int32_t c) {
            static_cast<decltype(calls)*>(data)->emplace_back(data, step, a, b, c);
        },
        &calls);
    db.ReportProgress(5, 6, 7, 8);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(static_cast<void*>(&calls), 5, 6, 7, 8));
    EXPECT_EQ(std::string(GetLocalInstanceName()), ".\\HARLQUOVELLA");
    EXPECT_TRUE(IsLocalInstanceAvailable());
    const std::string guid = CBinderDB::CreateNewGuidString();
    EXPECT_EQ(guid.size(), 36u) << guid;
    EXPECT_NE(guid, CBinderDB::CreateNewGuidString());
    EXPECT_EQ(DBEventType(-1), 3000);
    EXPECT_EQ(DBEventType(36), 7600);
}

TEST_F(BinderDBObjectTest, TheBaseLeavesContentToItsForms) {
    CBinderDB db(Construct());
    XMLDoc doc;
    EXPECT_FALSE(db.GetAnnotationXML(0, "tx", doc, nullptr));
    EXPECT_FALSE(db.GetTxExhibitLinksXML("tx", doc, nullptr));
    EXPECT_FALSE(db.GetReportNavXML("r", doc, 0));
    EXPECT_FALSE(db.GetReportNavDocXML("r", 1, 2, 3, 4, doc, 0));
    EXPECT_FALSE(db.EnsureStarAnnotationFile("doc", CStarAnnotationList{}));
    EXPECT_FALSE(db.DownloadContentFile(m_dir.Path() + "/x", "x", 0));
    CONTEXT_EXCERPT_PARAMS excerpt;
    EXPECT_FALSE(db.GetContentExcerpt(excerpt));
    EXPECT_TRUE(db.ReservedCheck());
    EXPECT_EQ(db.ReservedText(), "");

    const std::string source = m_dir.Path() + "/a.ptx";
    qvtest::WriteText(source, "content");
    EXPECT_TRUE(db.CopyContentFile(0, source, source));
    // Names differing in letter case are two files: the copy is made.
    EXPECT_TRUE(db.CopyContentFile(0, source, m_dir.Path() + "/A.ptx"));
    EXPECT_EQ(qvtest::ReadText(m_dir.Path() + "/A.ptx"), "content");
    EXPECT_TRUE(db.DeleteFileByPath(0, m_dir.Path() + "/A.ptx"));
    EXPECT_FALSE(qvtest::Exists(m_dir.Path() + "/A.ptx"));
    EXPECT_TRUE(db.DeleteFileByPath(0, m_dir.Path() + "/gone.ptx")) << "a missing transcript is no failure";
    EXPECT_FALSE(db.DeleteFileByPath(12, m_dir.Path() + "/gone.pex"));
}

// An older case opens upgraded when the callback's rules allow it, and is
// refused with the upgrade issue without a callback.
TEST_F(BinderDBObjectTest, OpenRunsTheUpgradeTheCallbackAllows) {
    if (!qvtest::ToolOrSkip("sqlite3"))
        return;
    SetVersion(17, 5);
    {
        CLocalBinderDB db(Construct());
        EXPECT_FALSE(db.Open("", "", "", ".\\HARLQUOVELLA", true, m_project, "Smith", true));
        EXPECT_TRUE(db.HasUpgradeIssue());
        ASSERT_TRUE(db.Close());
    }
    auto rules = std::make_shared<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPrimaryClients>();
    rules->SetOption(IVersionUpgrade::kOptionBackup, false);
    auto upgrading = std::make_shared<UpgradingCallback>(rules);
    CBinderDB::UpgradeCallbackPtr callback = upgrading;
    DatabaseEvents events;
    CLocalBinderDB db(Construct());
    ASSERT_TRUE(db.Open("", "", "", ".\\HARLQUOVELLA", true, m_project, "Smith", true, callback));
    EXPECT_EQ(upgrading->upgrades, 1);
    EXPECT_FALSE(db.HasUpgradeIssue());
    EXPECT_EQ(db.GetMajorVersion(), 17);
    EXPECT_EQ(events.codes, (std::vector<int32_t>{22, 21}));
    ASSERT_TRUE(db.Close());
    const auto version = qvtest::RunToolText({"sqlite3", LocalCaseFileOf(m_project), "SELECT Version || '.' || MinorVersion FROM CaseInfo;"});
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, "17.6\n");
}

}  // namespace binderdbobject
