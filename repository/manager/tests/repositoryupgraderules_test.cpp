// The repository's upgrade rules: each client kind's answer for every
// comparison, their texts, and the no-interface callback.
#include "repository/manager/repositoryupgraderules.h"
#include "repotest.h"

#include <filesystem>
#include <memory>

namespace {

using namespace NGRepos;
using namespace IVersionUpgrade;

// Runs one rule class from a fresh object, so nothing carries over from an earlier comparison. The
// arguments are the version found in the database; the expected version is fixed at 1.12. An
// options value of 0 makes no SetOption call and leaves the class's defaults in place.
template <class Rules>
ECanUpgradeResponse Answer(uint32_t major, uint32_t minor, std::string* text = nullptr, uint32_t options = 0) {
    Rules rules;
    if (options)
        rules.SetOption(options, true);
    rules.SetVersion(major, minor);
    rules.SetExpectedVersion(1, 12);
    std::string message;
    const ECanUpgradeResponse answer = rules.CheckUpgrade(message);
    // Assigned, not appended, so a caller can pass the same string to several calls and read just
    // the last message.
    if (text)
        *text = message;
    return answer;
}

TEST(RepositoryUpgradeRulesTest, AnswersByClientKind) {
    // 2.0 newer major, 0.9 older major, 1.11 older minor, 1.13 newer minor, 1.12 equal.
    struct SRow {
        uint32_t major, minor;
        ECanUpgradeResponse secondary, offline, tertiary, seeking, publisher;
    };
    // The major version decides before the minor one: 2.0 has a lower minor than 1.12, yet the
    // offline rules call it unusable instead of upgrading it silently as they do 1.11. A newer
    // minor such as 1.13 needs nothing from any of the five kinds.
    const SRow rows[] = {
        {2, 0, eUpgradeUnusable, eUpgradeUnusable, eUpgradeUnusable, eUpgradeUnusable, eUpgradeUnusable},
        {0, 9, eUpgradeUnusable, eUpgradeSilently, eUpgradeUnusable, eUpgradeUnusable, eUpgradeUnusable},
        {1, 11, eUpgradeAsk, eUpgradeSilently, eUpgradeUnusable, eUpgradeUnusable, eUpgradeUnusable},
        {1, 13, eUpgradeNotNeeded, eUpgradeNotNeeded, eUpgradeNotNeeded, eUpgradeNotNeeded, eUpgradeNotNeeded},
        {1, 12, eUpgradeNotNeeded, eUpgradeNotNeeded, eUpgradeNotNeeded, eUpgradeNotNeeded, eUpgradeNotNeeded},
    };
    for (const SRow& r : rows) {
        // The minor number is printed on failure because it differs in every row and so names the
        // row.
        EXPECT_EQ(Answer<CRepositoryDBUpgradeRulesForSecondaryClients>(r.major, r.minor), r.secondary) << r.minor;
        EXPECT_EQ(Answer<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>(r.major, r.minor), r.offline);
        EXPECT_EQ(Answer<CRepositoryDBUpgradeRulesForTertiaryClients>(r.major, r.minor), r.tertiary);
        EXPECT_EQ(Answer<CRepositoryDBUpgradeRulesForClientsSeekingRepositories>(r.major, r.minor), r.seeking);
        EXPECT_EQ(Answer<CRepositoryDBUpgradeRulesForPublisher>(r.major, r.minor), r.publisher);
    }
    // Reached remotely, the secondary client may not upgrade an older minor version.
    std::string text;
    // The option turns the eUpgradeAsk that the table expects for 1.11 into a refusal.
    EXPECT_EQ(Answer<CRepositoryDBUpgradeRulesForSecondaryClients>(1, 11, &text, kOptionRemoteAccess),
              eUpgradeUnusable);
    // rfind with position 0 can match only at the very start, so this is a prefix test: 0 when the
    // text begins this way, npos otherwise.
    EXPECT_EQ(text.rfind("The repository cannot be accessed; it requires an upgrade which is not permitted", 0), 0u)
        << text;
}

TEST(RepositoryUpgradeRulesTest, RefusalTextsNameTheCause) {
    std::string text;
    Answer<CRepositoryDBUpgradeRulesForTertiaryClients>(2, 0, &text);
    EXPECT_EQ(text.rfind("The repository cannot be accessed; it has a greater major version and can only be accessed "
                         "with a newer client.\r\n",
                         0),
              0u);
    Answer<CRepositoryDBUpgradeRulesForPublisher>(2, 0, &text);
    EXPECT_EQ(text.rfind("Cannot access the Repository because it is a newer version of the database that Harl "
                         "Rariduvuv cannot open.",
                         0),
              0u);
    // 1.3 is an older minor version, 3 being less than 12 as a number. The sentence is looked for
    // anywhere in the text, so what stands before it is left open.
    Answer<CRepositoryDBUpgradeRulesForPublisher>(1, 3, &text);
    EXPECT_NE(text.find("Harl Rariduvuv does not upgrade Repository databases."), std::string::npos);
    EXPECT_TRUE(CRepositoryDBUpgradeRulesForTertiaryClients().WantsBackup());
    EXPECT_FALSE(CRepositoryDBUpgradeRulesForPublisher().WantsBackup());
}

TEST(RepositoryUpgradeRulesTest, QuestionStartsWithHeadingAndName) {
    CRepositoryDBUpgradeRulesForSecondaryClients rules;
    std::string text;
    rules.m_strRepositoryName = "Main";
    // With no heading set, the repository name stands alone before the blank line. The same string
    // goes into each later call, so each call has to put its own text at the front.
    rules.GetRequiresPromptText(eCompareOlderMinor, text, "");
    EXPECT_EQ(text.rfind("Main\r\n\r\nYou are attempting to open a previous version of the Repository that requires "
                         "an upgrade.\r\n\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("will continue to have access.\r\n\r\nDo you want to continue?"), std::string::npos);
    // With both set, heading and name are joined by a colon: "Open" and "Main" give "Open: Main".
    rules.m_strHeading = "Open";
    rules.m_strApplicationName = "Harl Quovella";
    rules.GetRequiresPromptText(eCompareOlderMajor, text, "");
    EXPECT_EQ(text.rfind("Open: Main\r\n\r\nYou are attempting to open a previous version of the Repository that "
                         "requires an upgrade before Harl Quovella can open it.",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("must upgrade the client software"), std::string::npos);
    // Reset drops the heading and the repository name, so the next text starts with the sentence
    // itself, but it keeps the application name.
    rules.Reset();
    rules.GetRequiresPromptText(eCompareOlderMinor, text, "");
    EXPECT_EQ(text.rfind("You are attempting", 0), 0u);
    EXPECT_EQ(rules.m_strApplicationName, "Harl Quovella");
}

using RepositoryUpgradeCallbackTest = repotest::RepositoryFileTest;

TEST_F(RepositoryUpgradeCallbackTest, NoInterfaceCallbackRefusesOrUpgradesAsTheRulesSay) {
    // Counts the .bak files directly in the test folder; subfolders are not entered. Each
    // comparison adds 0 or 1.
    const auto backups = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            n += entry.path().extension() == ".bak";
        return n;
    };
    std::shared_ptr<IVersionUpgradeCallback> tertiary = std::make_shared<CRepositoryDBUpgradeCallBack_NoUI>(
        std::make_shared<CRepositoryDBUpgradeRulesForTertiaryClients>());
    // Upgrade takes both numbers by reference. A refusal leaves them as they were, here 11; a
    // success sets them to the version reached, 1 and 12.
    uint32_t major = 1, minor = 11;
    EXPECT_FALSE(m_db->Upgrade(major, minor, tertiary));
    EXPECT_EQ(minor, 11u);
    EXPECT_EQ(tertiary->GetMessageText().rfind("The repository cannot be accessed; it requires an upgrade", 0), 0u);
    EXPECT_EQ(backups(), 0);
    // The offline rules upgrade 0.9 without a word: every step is harmless
    // on a repository that has them all already.
    std::shared_ptr<IVersionUpgradeCallback> offline = std::make_shared<CRepositoryDBUpgradeCallBack_NoUI>(
        std::make_shared<CRepositoryDBUpgradeRulesForSecondaryOfflineClients>());
    // Only the arguments say 0.9; the database of the fixture is already complete. The run still
    // performs the whole upgrade, which shows in the one new .bak file.
    major = 0;
    minor = 9;
    EXPECT_TRUE(m_db->Upgrade(major, minor, offline)) << offline->GetMessageText();
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 12u);
    EXPECT_EQ(Sql("SELECT R_VERSION || '.' || R_MINORVERSION FROM QVREPOSITORY"), "1.12\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM pragma_table_info('QVWEBSESSION')"), "11\n");
    EXPECT_EQ(backups(), 1);
    // A current repository opens.
    major = 1;
    minor = 12;
    EXPECT_TRUE(m_db->Upgrade(major, minor, offline));
    // Still 1: opening at the current version makes no further backup.
    EXPECT_EQ(backups(), 1);
}

}  // namespace
