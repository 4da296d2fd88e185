// The upgrade rules' answers for every client kind and version relation,
// the callbacks' option bits, texts and default behaviour, and the backup
// name of an attached local case.
#include "binderdb/binderdbupgrader.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/versionupgrade.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace IVersionUpgrade;
using namespace BinderDBUpgradeCallBacks;

namespace {

enum class Kind { Base, Primary, Publisher, PublisherCopy };

std::shared_ptr<IVersionUpgradeRules> MakeRules(Kind kind) {
    auto context = std::make_shared<CDBUpgradeContext>();
    switch (kind) {
    case Kind::Base:
        return std::make_shared<CBaseBinderDBUpgradeRules>();
    case Kind::Primary:
        return std::make_shared<CDBUpgradeRulesForPrimaryClients>();
    case Kind::Publisher:
        return std::make_shared<CDBUpgradeRulesForPublisherClients>(context);
    case Kind::PublisherCopy:
        context->m_nMode = CDBUpgradeContext::kModeUpgradeCopy;
        return std::make_shared<CDBUpgradeRulesForPublisherClients>(context);
    }
    return nullptr;
}

TEST(VersionUpgradeRulesTest, CompareOrdersMajorThenMinor) {
    struct Case {
        uint32_t major, minor;
        EVersionCompare expected;
    } cases[] = {
        {17, 6, eCompareEqual}, {17, 7, eCompareNewerMinor}, {18, 0, eCompareNewerMajor}, {16, 9, eCompareOlderMajor},
        {17, 2, eCompareOlderMinor}, {0, 0, eCompareOlderMajor}, {0xFFFFFFFF, 0, eCompareNewerMajor},
    };
    CDBUpgradeRules rules;
    rules.SetExpectedVersion(17, 6);
    for (const Case& c : cases) {
        rules.SetVersion(c.major, c.minor);
        EXPECT_EQ(rules.Compare(), c.expected) << c.major << "." << c.minor;
    }
    uint32_t major = 1, minor = 1;
    rules.SetVersion(0, 0);
    EXPECT_FALSE(rules.GetVersion(major, minor));
    rules.SetVersion(16, 2);
    EXPECT_TRUE(rules.GetVersion(major, minor));
    EXPECT_EQ(major, 16u);
    EXPECT_EQ(minor, 2u);
    EXPECT_EQ(rules.GetVersionMismatchText(), "The expected version (17.6) differs from the actual version (16.2).");
}

TEST(VersionUpgradeRulesTest, EachClientKindAnswersEachVersion) {
    const std::string ask = "You are opening a case created with an earlier version of Harl Quovella.\r\n";
    struct Case {
        Kind kind;
        uint32_t major, minor;
        uint32_t options;  // set beyond the initial backup bit
        ECanUpgradeResponse answer;
        std::string message;  // the whole text, or "~" and a part of it
    } cases[] = {
        {Kind::Base, 17, 6, 0, eUpgradeNotNeeded, ""},
        {Kind::Primary, 17, 6, 0, eUpgradeNotNeeded, ""},
        {Kind::Publisher, 17, 7, 0, eUpgradeNotNeeded, ""},
        {Kind::Base, 16, 0, 0, eUpgradeRefused, "~Upgrade actions are not permitted in the current context.\r\n"
                                                "The specified database requires an upgrade"},
        {Kind::Primary, 18, 0, 0, eUpgradeUnusable, BinderDBString(1020)},
        {Kind::Publisher, 18, 0, 0, eUpgradeUnusable, BinderDBString(1025)},
        {Kind::Primary, 16, 4, 0, eUpgradeAsk,
         ask + "Harl Quovella will create a backup and upgrade the case.\r\nAfter upgrading the case, only current "
               "versions of Harl Quovella will be able to open the case.\r\n\r\nDo you want to continue?"},
        {Kind::Primary, 16, 4, kOptionOpenByOthers, eUpgradeUnusable, BinderDBString(1023)},
        {Kind::Primary, 16, 4, kOptionRemoteAccess, eUpgradeUnusable, BinderDBString(1024)},
        {Kind::Primary, 17, 2, 0, eUpgradeSilently, ""},
        {Kind::Primary, 17, 2, kOptionRemoteAccess, eUpgradeUnusable, BinderDBString(1024)},
        {Kind::Primary, 17, 2, kOptionOpenByOthers, eUpgradeSilently, ""},
        {Kind::Publisher, 16, 0, 0, eUpgradeAsk,
         ask + "Harl Rariduvuv will create and upgrade a backup copy.\r\nThe original case will be unchanged.\r\n\r\n"
               "Do you want to continue?"},
        {Kind::PublisherCopy, 16, 3, 0, eUpgradeSilently, "~Harl Rariduvuv will create"},
        {Kind::PublisherCopy, 16, 3, kOptionRemoteAccess, eUpgradeUnusable, BinderDBString(1024)},
        {Kind::Primary, 0, 0, 0, eUpgradeAsk, "~only current versions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.major) + "." +
                     std::to_string(c.minor) + " options " + std::to_string(c.options));
        auto rules = MakeRules(c.kind);
        EXPECT_TRUE(rules->WantsBackup());
        rules->SetVersion(c.major, c.minor);
        rules->SetExpectedVersion(17, 6);
        if (c.options)
            rules->SetOption(c.options, true);
        std::string message;
        EXPECT_EQ(rules->CheckUpgrade(message), c.answer);
        if (c.message.rfind("~", 0) == 0) {
            EXPECT_NE(message.find(c.message.substr(1)), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
    }
}

// The prompt texts of comparisons the rules do not expect.
TEST(VersionUpgradeRulesTest, UnexpectedComparisonsGetTheGeneralTexts) {
    CBaseBinderDBUpgradeRules rules;
    std::string message;
    rules.GetNotGonnaHappenPromptText(eCompareEqual, message);
    EXPECT_EQ(message, BinderDBString(1021));
    rules.GetNotGonnaHappenPromptText(eCompareOlderMinor, message);
    EXPECT_EQ(message, BinderDBString(1022));
    qvtest::LogWatch log;
    rules.GetRequiresPromptText(eCompareEqual, message);
    EXPECT_NE(log.Text().find("Upgrade action should have more specific text/result"), std::string::npos);
    EXPECT_NE(message.find("the case.\r\n\r\n\r\nDo you want"), std::string::npos) << message;
    std::string refused;
    EXPECT_EQ(rules.GetUpgradeResponse(static_cast<EVersionCompare>(4), refused), eUpgradeRefused);
}

TEST(VersionUpgradeCallbackTest, BackupFailedPromptNamesErrorAndResource) {
    IDatabaseUpgradeCallBackDefault callback(nullptr);
    std::string text;
    callback.GetBackupFailedPrompt(text, "", "");
    EXPECT_EQ(text, "The backup operation has failed: Unknown error\r\n\nProceeding without a backup means you will be "
                    "unable to recover the previous version of this resource.\r\n\nWould you like to proceed?");
    callback.GetBackupFailedPrompt(text, "disk full", "Smith.bak");
    EXPECT_NE(text.find("failed: disk full\r\n"), std::string::npos);
    EXPECT_NE(text.find("this resource [Smith.bak].\r\n"), std::string::npos);
    EXPECT_FALSE(callback.ConfirmNoBackup("x", "y"));
}

// Bits set through a callback are its rules' bits; without rules nothing is
// set and the backup counts as off.
TEST(VersionUpgradeCallbackTest, OptionBitsAreTheSharedRules) {
    auto rules = std::make_shared<CDBUpgradeRulesForPrimaryClients>();
    IDatabaseUpgradeCallBackDefault callback(rules);
    EXPECT_TRUE(callback.GetRulesOption4());
    callback.SetRulesOption1();
    callback.SetRulesOption2(true);
    callback.SetRulesOption4(false);
    EXPECT_TRUE(rules->IsOpenByOthers());
    EXPECT_TRUE(callback.GetRulesOption2());
    EXPECT_FALSE(rules->WantsBackup());
    rules->ResetOptions();
    EXPECT_EQ(rules->GetOptions(), kOptionBackup);

    IDatabaseUpgradeCallBackDefault bare(nullptr);
    bare.SetRulesOption1();
    bare.SetRulesOption4(true);
    EXPECT_FALSE(bare.GetRulesOption4());
    EXPECT_FALSE(bare.GetRulesOption2());
    EXPECT_EQ(bare.GetResourceName(), "");
    EXPECT_FALSE(bare.ProcessUpgrade(nullptr, 17, 6, 17, 6, "x"));
}

// The default callback never upgrades: a current case passes, an older one
// is refused with the rules' message.
TEST(VersionUpgradeCallbackTest, DefaultCallbackNeverUpgrades) {
    auto rules = std::make_shared<CDBUpgradeRules>(kOptionBackup);
    IDatabaseUpgradeCallBackDefault callback(rules);
    {
        qvtest::LogWatch log(0);
        EXPECT_TRUE(callback.ProcessUpgrade(nullptr, 17, 6, 17, 6, "name.bak"));
        EXPECT_NE(log.Text().find("Upgrade not required: "), std::string::npos);
    }
    EXPECT_EQ(rules->GetResourceName(), "name.bak");
    EXPECT_FALSE(callback.ProcessUpgrade(nullptr, 16, 0, 17, 6, ""));
    EXPECT_NE(callback.GetMessageText().find("An upgrade cannot be performed for the specified database."),
              std::string::npos);
    // The message is emptied by every run.
    EXPECT_TRUE(callback.ProcessUpgrade(nullptr, 17, 9, 17, 6, ""));
    EXPECT_EQ(callback.GetMessageText(), "");
}

// The publisher names the copy: in the cases folder by the file name, else
// by the title; a fixed name stays.
TEST(VersionUpgradeRulesTest, PublisherNamesTheCopy) {
    qvtest::TempDir dir("qvupgrade-");
    CLocalBinderDB::SetPreferredCaseFolderSource([&] { return dir.Path(); });
    auto context = std::make_shared<CDBUpgradeContext>();
    CDBUpgradeRulesForPublisherClients rules(context);
    rules.SetResourceName("/cases/old/Smith.qvp");
    EXPECT_EQ(rules.GetResourceName(), "Smith");
    EXPECT_EQ(context->m_strTargetName, "Smith");
    context->m_bInCasesFolder = true;
    rules.SetResourceName("/cases/old/Jones.qvp");
    EXPECT_EQ(rules.GetResourceName(), dir.Path() + "/Jones.qvp");
    context->m_bNameFixed = true;
    rules.SetResourceName("/cases/old/Brown.qvp");
    EXPECT_EQ(rules.GetResourceName(), dir.Path() + "/Jones.qvp");
    CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
}

// An attached local case's backup lies in the cases folder's "Upgrade
// Backup" folder, named by title, version and time stamp.
TEST(VersionUpgradeCallbackTest, AttachedCaseBackupPath) {
    qvtest::TempDir dir("qvupgrade-");
    CLocalBinderDB::SetPreferredCaseFolderSource([&] { return dir.Path(); });
    std::filesystem::copy_file(QV_CASE_TEMPLATE, dir.Path() + "/Smith.mdf");
    CLocalBinderDB db(CBinderDBConstruct{dir.Path() + "/Smith.qvp"});
    ASSERT_TRUE(db.Open("", "", "Smith", kLocalCaseServer, true, dir.Path() + "/Smith.qvp", "Smith", false));
    const std::string path = db.GetDatabaseBackupPath(16, 2, true);
    EXPECT_TRUE(std::regex_match(path, std::regex(std::regex_replace(dir.Path(), std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                                     R"(\$&)") +
                                                  R"(/Upgrade Backup/Smith_16_2_\d{13}\.bak)")))
        << path;
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/Upgrade Backup"));

    // The default callback refuses the template's current version nothing.
    std::shared_ptr<IVersionUpgradeCallback> none;
    EXPECT_TRUE(bnd::UpgradeBinderDB(db, 17, 6, none));
    ASSERT_TRUE(none);
    EXPECT_FALSE(bnd::UpgradeBinderDB(db, 16, 0, none));
    (void)db.Close();
    CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
}

// A server case's backup is named by its catalog alone (the case backup
// folder takes it), a separator in the catalog made harmless; without
// connection parameters by "UNKNOWN".
TEST(VersionUpgradeCallbackTest, ServerCaseBackupName) {
    class ServerCase : public CBinderDB {
    public:
        void SetCatalog(const std::string& catalog) {
            ISQLServerDBConnParams params;
            params.SetParam("Initial Catalog", catalog);
            m_params.reset(params.Clone());
        }
    } db;
    EXPECT_TRUE(std::regex_match(db.GetDatabaseBackupPath(17, 1, false), std::regex(R"(UNKNOWN_17_1_\d{13}\.bak)")));
    db.SetCatalog("Smith");
    EXPECT_TRUE(std::regex_match(db.GetDatabaseBackupPath(16, 2, false), std::regex(R"(Smith_16_2_\d{13}\.bak)")));
    db.SetCatalog("../../etc/x");
    const std::string name = db.GetDatabaseBackupPath(16, 2, false);
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
}

}  // namespace

namespace {

// Upgrades whatever the rules allow, answering yes.
class YesCallback : public CBaseBinderDBUpgradeCallBack {
public:
    using CBaseBinderDBUpgradeCallBack::CBaseBinderDBUpgradeCallBack;
    bool DoProcess(CUpgradableResource* resource) override {
        const ECanUpgradeResponse answer = m_pRules->CheckUpgrade(m_strMessage);
        if (answer == eUpgradeNotNeeded)
            return true;
        auto* db = dynamic_cast<CBinderDB*>(resource);
        return db && (answer == eUpgradeSilently || answer == eUpgradeAsk) && Upgrade(db);
    }
};

// Which actions each found version runs (the upgrader run on a current
// case, where every action is idempotent): the steps choose by version; the
// keys, the commit and the finalizing always run, and every run ends at 17.6.
TEST(CaseUpgraderTest, FoundVersionChoosesTheActions) {
    const std::vector<std::string> all16 = {
        "1.0:EndDate", "1.0:DateTimeFlags", "1.0:WIVersionMinor", "1.0:Commit"};
    const std::vector<std::string> schema20 = {
        "2.0:CharacterColumns", "2.0:Tables", "2.0:CharacterStatus", "2.0:GroupColumns", "2.0:WIGroupMembers",
        "2.0:IssueRelationship", "2.0:KeyFactDescription", "2.0:CharacterActive", "2.0:IssueNumbering"};
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<std::string> tail20 = {"2.0:CharacterComments", "2.0:ResearchFlag", "2.0:Commit",
                                             "2.0:RewriteIssues", "2.0:PageML", "2.0:ForeignKeys", "Finalize"};
    struct Case {
        uint32_t major, minor;
        std::vector<std::string> actions;
        bool developmentLine;
    } cases[] = {
        {17, 6, {"2.0:Commit", "2.0:ForeignKeys", "Finalize"}, false},
        {17, 9, {"2.0:Commit", "2.0:ForeignKeys", "Finalize"}, false},
        {17, 5, {"2.0:Commit", "2.0:PageML", "2.0:ForeignKeys", "Finalize"}, false},
        {17, 4, {"2.0:ResearchFlag", "2.0:Commit", "2.0:PageML", "2.0:ForeignKeys", "Finalize"}, false},
        {17, 1, join({schema20, tail20}), false},
        {16, 5, join({{"1.0:WIVersionMinor", "1.0:Commit"}, schema20, tail20}), true},
        {16, 1, join({{"1.0:DateTimeFlags", "1.0:WIVersionMinor", "1.0:Commit"}, schema20, tail20}), false},
        {16, 0, join({all16, schema20, tail20}), false},
        {0, 0, join({all16, schema20, tail20}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        qvtest::TempDir dir("qvupgrade-");
        std::filesystem::copy_file(QV_CASE_TEMPLATE, dir.Path() + "/Smith.mdf");
        CLocalBinderDB db(CBinderDBConstruct{dir.Path() + "/Smith.qvp"});
        ASSERT_TRUE(db.Connect("", "", "Smith", kLocalCaseServer, true, dir.Path() + "/Smith.qvp"));
        std::vector<std::string> seen;
        CBinderDBUpgrader::SetFaultHook([&](const std::string& action) {
            seen.push_back(action);
            return true;
        });
        auto rules = std::make_shared<CDBUpgradeRulesForPrimaryClients>();
        rules->SetOption(kOptionBackup, false);
        YesCallback callback(rules);
        qvtest::LogWatch log;
        CBinderDBUpgrader upgrader(&db, &callback, &callback, false);
        std::string error;
        EXPECT_TRUE(upgrader.Upgrade(c.major, c.minor, error)) << error;
        CBinderDBUpgrader::SetFaultHook(nullptr);
        EXPECT_EQ(seen, c.actions);
        EXPECT_EQ(log.Text().find("in the middle of development") != std::string::npos, c.developmentLine);
        uint32_t major = 0, minor = 0;
        ASSERT_TRUE(bnd::ReadCaseVersion(db, major, minor));
        EXPECT_EQ(minor, 6u);
        (void)db.Close();
    }
}

}  // namespace
