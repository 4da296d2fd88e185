// The upgrade questions offscreen: the boxes each answer shows (the base
// kit's reports, answered by a recording hook), the repository case lock,
// the progress dialog over a disabled parent during a real upgrade of a
// local case, exceptions turned into reported failures, and the
// publisher's copy.
#include "binderdb/binderdbupgrader.h"
#include "binderdb/casecreation.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/ui/caseupgradeui.h"
#include "binderdb/tests/projectfilefixture.h"
#include "widgets/progressdlg.h"
#include "testsupport/tool.h"
#include "util/ui/messagebox.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace IVersionUpgrade;
using namespace BinderDBUpgradeCallBacks;

namespace {

struct Box {
    std::string text;
    unsigned style;
};

// Records every report and answers it with the next of the answers given
// (Yes when none is left).
class ReportRecorder {
public:
    // The hook captures this, so the recorder must stay where it was built for as long as it is
    // installed. Answers are used up in order: with {No, Yes} the first box gets No, the second
    // Yes and the third the default Yes.
    explicit ReportRecorder(std::vector<int> answers = {}) : m_answers(std::move(answers)) {
        m_before = SetSDReportHook([this](const std::string& text, unsigned style) {
            boxes.push_back({text, style});
            if (m_next < m_answers.size())
                return m_answers[m_next++];
            return kIdYes;
        });
    }
    // Puts back the hook found at construction. Recorders alive at the same time must therefore
    // end in reverse order, or a hook pointing into a dead recorder would be installed again.
    ~ReportRecorder() { SetSDReportHook(m_before); }
    std::vector<Box> boxes;

private:
    std::vector<int> m_answers;
    size_t m_next = 0;
    SDReportHook m_before;
};

// Tests compare the whole style word, so the button set, the icon and the default button must all
// match. For a question the second button, No, is the default.
constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion | kMbDefButton2;
constexpr unsigned kError = kMbOk | kMbIconHand;
constexpr unsigned kInformation = kMbOk | kMbIconAsterisk;

// Rules with a fixed answer and message.
class FixedRules : public CBaseBinderDBUpgradeRules {
public:
    // The version comparison is ignored, so the version numbers a test passes to ProcessUpgrade
    // have no influence on the answer.
    FixedRules(ECanUpgradeResponse answer, std::string message) : m_answer(answer), m_message(std::move(message)) {}
    ECanUpgradeResponse GetUpgradeResponse(EVersionCompare, std::string& message) override {
        message = m_message;
        return m_answer;
    }

private:
    ECanUpgradeResponse m_answer;
    std::string m_message;
};

// Serves as a log of the lock calls: each state written is appended in order, and users is left
// alone, so a test sets it beforehand to say who has the case open.
class FakeCase : public ICaseUpgradeRecord {
public:
    bool GetUsersWithState(int32_t bit, std::vector<int32_t>& out) override {
        EXPECT_EQ(bit, 1);
        out = users;
        return true;
    }
    bool SetUserCaseState(int32_t user, int32_t state) override {
        states.emplace_back(user, state);
        return true;
    }
    std::vector<int32_t> users;
    std::vector<std::pair<int32_t, int32_t>> states;
};

// Passes as an upgradable resource but is neither a case database nor a repository target. A
// callback whose rules let the upgrade go on must therefore stop at the check of the resource's
// type.
class NotADatabase : public CUpgradableResource {};

// A local case at 17.6 from the template, attached as a local case is.
class LocalCase {
    // Declared before db because db's initializer reads its path. Members are destroyed in reverse
    // order, so the folder also outlives the database that lies in it.
    qvtest::TempDir m_dir{"qvupgradeui-"};

public:
    // The copy is named Smith.mdf to match the database name given to Open. The folder source is a
    // static setting that captures this object, so two LocalCase objects must not be alive
    // together: the later one would take over the source and the first to end would clear it.
    LocalCase() {
        std::filesystem::copy_file(QV_CASE_TEMPLATE, m_dir.Path() + "/Smith.mdf");
        CLocalBinderDB::SetPreferredCaseFolderSource([this] { return m_dir.Path(); });
        m_ok = db.Open("", "", "Smith", kLocalCaseServer, true, Project(), "Smith", false);
    }
    // Closes the database while its folder source is still installed, then clears the source,
    // which would otherwise point at a destroyed object.
    ~LocalCase() {
        (void)db.Close();
        CLocalBinderDB::SetPreferredCaseFolderSource(nullptr);
    }
    bool Ok() const { return m_ok; }
    std::string Project() const { return m_dir.Path() + "/Smith.qvp"; }
    std::string Folder() const { return m_dir.Path(); }
    CLocalBinderDB db{CBinderDBConstruct{m_dir.Path() + "/Smith.qvp"}};

private:
    bool m_ok = false;
};

// Each row lists the boxes in the order they appear. Since the resource is no database, every
// answer that lets the upgrade proceed ends in an error box. For example, eUpgradeAsk answered No
// gives one question and sets the declined flag, while Yes gives the question and then the error,
// with the flag clear. eUpgradeNotNeeded succeeds without a box.
TEST(CaseUpgradeUITest, EachAnswerShowsItsBox) {
    struct Case {
        ECanUpgradeResponse answer;
        int reply;
        bool result;
        bool declined;
        std::vector<unsigned> styles;
        std::string lastText;
    } cases[] = {
        {eUpgradeRefused, kIdOk, false, false, {kError}, "refused"},
        {eUpgradeUnusable, kIdOk, false, false, {kError}, "refused"},
        {eUpgradeAsk, kIdNo, false, true, {kQuestion}, "refused"},
        {eUpgradeAsk, kIdYes, false, false, {kQuestion, kError},
         "The specified resource is not a valid database and cannot be upgraded."},
        {eUpgradeTellAndDo, kIdOk, false, false, {kInformation, kError},
         "The specified resource is not a valid database and cannot be upgraded."},
        {eUpgradeSilently, kIdOk, false, false, {kError},
         "The specified resource is not a valid database and cannot be upgraded."},
        {eUpgradeNotNeeded, kIdOk, true, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The row's reply goes to the first box; a second box gets the recorder's default Yes.
        ReportRecorder reports({c.reply});
        ICaseUpgradeQVDBQuestionCallBackUI callback(std::make_shared<FixedRules>(c.answer, "refused"), nullptr, 1,
                                                    nullptr);
        NotADatabase resource;
        EXPECT_EQ(callback.ProcessUpgrade(&resource, 16, 0, 17, 6, ""), c.result);
        EXPECT_EQ(callback.IsDeclined(), c.declined);
        // Must be an ASSERT: the loop below indexes boxes by the expected count and would read
        // past the end if fewer had been shown.
        ASSERT_EQ(reports.boxes.size(), c.styles.size());
        for (size_t i = 0; i < c.styles.size(); ++i)
            EXPECT_EQ(reports.boxes[i].style, c.styles[i]);
        if (!reports.boxes.empty()) {
            EXPECT_EQ(reports.boxes.back().text, c.lastText);
        }
    }
}

// The lock is granted when the users having the case open are exactly the current one, here 7. An
// empty list is refused as well, so the caller must already be recorded as having the case open.
TEST(CaseUpgradeUITest, RepositoryCaseLockAdmitsOnlyTheCurrentUser) {
    // Without a repository record there is nobody to keep out, and locking and unlocking simply
    // succeed.
    ICaseUpgradeQVDBQuestionCallBackUI local(nullptr, nullptr, 7, nullptr);
    EXPECT_TRUE(local.LockResource());
    EXPECT_TRUE(local.UnlockResource());

    struct Case {
        std::vector<int32_t> users;
        bool locked;
    } cases[] = {{{7}, true}, {{7, 9}, false}, {{9}, false}, {{}, false}};
    for (const Case& c : cases) {
        auto repositoryCase = std::make_shared<FakeCase>();
        repositoryCase->users = c.users;
        ICaseUpgradeQVDBQuestionCallBackUI callback(nullptr, nullptr, 7, repositoryCase);
        EXPECT_EQ(callback.LockResource(), c.locked);
        if (c.locked) {
            EXPECT_TRUE(callback.UnlockResource());
            // Locking writes kStateUpgrading (8) for the current user and unlocking puts back
            // kStateOpen (1).
            EXPECT_EQ(repositoryCase->states, (std::vector<std::pair<int32_t, int32_t>>{{7, 8}, {7, 1}}));
        } else {
            // A refused lock must leave the record untouched, or the case would look as if it were
            // being upgraded with no one to reset it.
            EXPECT_TRUE(repositoryCase->states.empty());
            EXPECT_EQ(callback.GetMessageText(),
                      "This case has been locked by some other user, Please try again in a few moments");
        }
    }
}

// The locked case is not upgraded: the upgrader stops at the lock.
TEST(CaseUpgradeUITest, LockedCaseIsNotUpgraded) {
    LocalCase local;
    ASSERT_TRUE(local.Ok());
    auto repositoryCase = std::make_shared<FakeCase>();
    repositoryCase->users = {3, 7};
    // Answers Yes to whatever is asked, so a declined question cannot be the reason for the false
    // result below.
    ReportRecorder reports;
    ICaseUpgradeQVDBQuestionCallBackUI callback(std::make_shared<CDBUpgradeRulesForPrimaryClients>(), nullptr, 7,
                                                repositoryCase);
    EXPECT_FALSE(callback.ProcessUpgrade(&local.db, 17, 2, 17, 6, local.Folder() + "/b.bak"));
    EXPECT_EQ(callback.GetMessageText(),
              "This case has been locked by some other user, Please try again in a few moments");
    // The absent file shows that the lock is taken before the backup is written.
    EXPECT_FALSE(std::filesystem::exists(local.Folder() + "/b.bak"));
}

TEST(CaseUpgradeUITest, BackupQuestionsAndLocation) {
    // Both answers go to the ConfirmNoBackup calls; the two location boxes later fall back to Yes.
    // An empty error text is shown as "Unknown error".
    ReportRecorder reports({kIdNo, kIdYes});
    ICaseUpgradeQVDBQuestionCallBackUI callback(nullptr, nullptr, 1, nullptr);
    EXPECT_FALSE(callback.ConfirmNoBackup("disk full", "Smith.bak"));
    EXPECT_TRUE(callback.ConfirmNoBackup("", ""));
    ASSERT_EQ(reports.boxes.size(), 2u);
    EXPECT_EQ(reports.boxes[0].style, kQuestion);
    EXPECT_NE(reports.boxes[0].text.find("failed: disk full"), std::string::npos);
    EXPECT_NE(reports.boxes[1].text.find("Unknown error"), std::string::npos);

    // The test is static and shared by every callback, so it is cleared again right after use.
    // With none installed, the location box uses the wording without "on the server".
    ICaseUpgradeQVDBQuestionCallBackUI::SetServerBackupTest([] { return true; });
    EXPECT_TRUE(callback.ShowBackupLocation("/srv/backups/Smith.bak"));
    ICaseUpgradeQVDBQuestionCallBackUI::SetServerBackupTest(nullptr);
    EXPECT_TRUE(callback.ShowBackupLocation("/cases/Upgrade Backup/Smith.bak"));
    ASSERT_EQ(reports.boxes.size(), 4u);
    EXPECT_EQ(reports.boxes[2].text,
              "Your existing case data was backed up to the following location on the server:\n/srv/backups/Smith.bak");
    EXPECT_EQ(reports.boxes[3].text,
              "Your existing case data was backed up to the following location:\n/cases/Upgrade Backup/Smith.bak");
    EXPECT_EQ(reports.boxes[3].style, kInformation);
}

// Records what the dialog shows at each main step.
class WatchingCallback : public ICaseUpgradeQVDBQuestionCallBackUI {
public:
    using ICaseUpgradeQVDBQuestionCallBackUI::ICaseUpgradeQVDBQuestionCallBackUI;
    // The base runs first so that the dialog already carries the new text when it is compared. An
    // entry reads, for example, "Performing Upgrade... shown disabled"; without a dialog it would
    // say "hidden".
    void SetStatus(const std::string& text) override {
        ICaseUpgradeQVDBQuestionCallBackUI::SetStatus(text);
        CGenericProgress* dialog = GetProgressDialog();
        seen.push_back(text + (dialog && dialog->MessageLine()->text().toStdString() == text ? " shown" : " hidden") +
                       (m_pParent && !m_pParent->isEnabled() ? " disabled" : " enabled"));
        // Thrown after the entry is recorded, so the failing step still appears in seen. While
        // throwAt is empty, no status with text in it throws.
        if (throwAt == text)
            THROW_SD_EXCEPTION(kSDErrorDatabase, "The disk went away.", nullptr);
    }
    std::vector<std::string> seen;
    std::string throwAt;
};

// A real upgrade of a local case: the backup is written and its place
// shown, the progress dialog shows each step over the disabled parent, and
// afterwards the dialog is gone and the parent enabled again.
TEST(CaseUpgradeUITest, UpgradeShowsProgressOverTheDisabledParent) {
    LocalCase local;
    ASSERT_TRUE(local.Ok());
    QWidget parent;
    parent.show();
    ReportRecorder reports;
    auto callback = std::make_shared<WatchingCallback>(std::make_shared<CDBUpgradeRulesForPrimaryClients>(), &parent,
                                                       1, nullptr);
    std::shared_ptr<IVersionUpgradeCallback> base = callback;
    // Goes through the upgrader rather than ProcessUpgrade, so the backup path is worked out there
    // instead of being given by the test.
    ASSERT_TRUE(bnd::UpgradeBinderDB(local.db, 17, 2, base)) << callback->GetMessageText();
    EXPECT_EQ(callback->seen, (std::vector<std::string>{"Creating Database Backup... shown disabled",
                                                        "Performing Upgrade... shown disabled",
                                                        "Marking Word Index to be Rebuilt shown disabled",
                                                        "Finalizing Upgrade... shown disabled"}));
    // The dialog has to be gone and the parent usable again on success too, not just after an
    // exception; a parent left disabled would block the user's window.
    EXPECT_EQ(callback->GetProgressDialog(), nullptr);
    EXPECT_TRUE(parent.isEnabled());
    // The single box is the backup's location, so these rules ask nothing before going from 17.2
    // to 17.6. The file name carries the version passed in: 17 and 2 give Smith_17_2_.
    ASSERT_EQ(reports.boxes.size(), 1u);
    EXPECT_NE(reports.boxes[0].text.find(local.Folder() + "/Upgrade Backup/Smith_17_2_"), std::string::npos)
        << reports.boxes[0].text;
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(bnd::ReadCaseVersion(local.db, major, minor));
    EXPECT_EQ(minor, 6u);
}

// An exception inside the upgrade is reported, answers false, and leaves
// the parent enabled and the version as it was.
TEST(CaseUpgradeUITest, ExceptionDuringUpgradeIsReported) {
    LocalCase local;
    ASSERT_TRUE(local.Ok());
    // The template is at 17.6, so the row is set back to 2 first. Otherwise the last check could
    // not tell a version left alone from one that was raised.
    ASSERT_TRUE(local.db.RunStatement("UPDATE \"CaseInfo\" SET \"MinorVersion\" = 2"));
    QWidget parent;
    ReportRecorder reports;
    auto rules = std::make_shared<CDBUpgradeRulesForPrimaryClients>();
    // With no backup there is no location box, which leaves the exception's report as the one box
    // expected.
    rules->SetOption(kOptionBackup, false);
    WatchingCallback callback(rules, &parent, 1, nullptr);
    // This is the last status of a full run, so the exception comes after the earlier steps have
    // been done, and the stored version must still be 2.
    callback.throwAt = "Finalizing Upgrade...";
    EXPECT_FALSE(callback.ProcessUpgrade(&local.db, 17, 2, 17, 6, ""));
    ASSERT_EQ(reports.boxes.size(), 1u);
    EXPECT_NE(reports.boxes[0].text.find("The disk went away."), std::string::npos);
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(callback.GetProgressDialog(), nullptr);
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(bnd::ReadCaseVersion(local.db, major, minor));
    EXPECT_EQ(minor, 2u);
}

class FakeCloner : public ICaseUpgradeCloner {
public:
    // The comma operator logs the step and then yields the comparison, so a failing step is logged
    // as well. With failAt empty every step succeeds.
    bool Backup() override { return steps.push_back("backup"), failAt != "backup"; }
    bool Restore() override { return steps.push_back("restore"), failAt != "restore"; }
    bool CreateProjectFile() override { return steps.push_back("project"), failAt != "project"; }
    std::string GetLastErrorText() const override { return "boom"; }
    std::vector<std::string> steps;
    std::string failAt;
};

// The publisher copies through the cloner; a failed step asks whether to go
// on and the run fails either way; without a catalog nothing is copied.
TEST(CaseUpgradeUITest, PublisherCopiesThroughTheCloner) {
    // The original is passed as 16.0 and its project path takes the place of a backup path. The
    // copy's progress and result are read from the shared context, which the rules and the test
    // both hold.
    LocalCase local;
    ASSERT_TRUE(local.Ok());
    struct Case {
        std::string failAt;
        bool result;
        std::string error;
    } cases[] = {
        {"", true, ""},
        {"restore", false, "Unable to upgrade the database Smith; failed to restore the temproary database.\nCause: boom"},
        {"project", false,
         "Unable to upgrade the database Smith; failed to create the temporary project file.\nCause: boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        // Yes agrees to the copy; No answers the question shown when a step fails. The successful
        // row uses just the first.
        ReportRecorder reports({kIdYes, kIdNo});
        auto context = std::make_shared<CDBUpgradeContext>();
        auto cloner = std::make_shared<FakeCloner>();
        cloner->failAt = c.failAt;
        context->m_pCloner = cloner;
        context->m_strDatabaseName = "Smith";
        auto rules = std::make_shared<CDBUpgradeRulesForPublisherClients>(context);
        ICaseUpgradePublisherQuestionCallbackUI callback(rules, nullptr, 1, nullptr);
        EXPECT_EQ(callback.ProcessUpgrade(&local.db, 16, 0, 17, 6, local.Project()), c.result);
        // The flag is 1 even when restoring or creating the project file fails, whereas
        // m_bNameFixed is set only if the whole copy succeeds.
        EXPECT_EQ(callback.GetCopyFlag(), 1);
        EXPECT_EQ(context->m_bNameFixed, c.result);
        EXPECT_EQ(context->m_strTargetName, "Smith");
        EXPECT_EQ(context->m_strProjectPath, local.Project());
        EXPECT_EQ(context->m_strErrorText, c.error);
        ASSERT_FALSE(reports.boxes.empty());
        EXPECT_NE(reports.boxes[0].text.find("Harl Rariduvuv will create and upgrade a backup copy."),
                  std::string::npos);
        if (!c.result) {
            ASSERT_EQ(reports.boxes.size(), 2u);
            EXPECT_NE(reports.boxes[1].text.find(c.error), std::string::npos);
        }
    }
    // The original is never upgraded by the publisher.
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(bnd::ReadCaseVersion(local.db, major, minor));
    EXPECT_EQ(minor, 6u);

    ReportRecorder reports({kIdYes, kIdYes});
    auto context = std::make_shared<CDBUpgradeContext>();
    ICaseUpgradePublisherQuestionCallbackUI callback(std::make_shared<CDBUpgradeRulesForPublisherClients>(context),
                                                     nullptr, 1, nullptr);
    // A database that was not opened, with a context that has no cloner: the run ends at the
    // missing catalog. Unlike after a failed cloner step, the copy flag stays 0.
    CBinderDB noParams;
    EXPECT_FALSE(callback.ProcessUpgrade(&noParams, 16, 0, 17, 6, "/cases/Smith.qvp"));
    ASSERT_EQ(reports.boxes.size(), 2u);
    EXPECT_NE(reports.boxes[1].text.find("Unable to acquire the proper database catalog."), std::string::npos);
    EXPECT_EQ(callback.GetCopyFlag(), 0);
}

using qvtest::FakeProjectFile;

// In the cases folder the publisher copies a local case through the case
// creator; the original stays at its version.
TEST(CaseUpgradeUITest, PublisherCopiesALocalCaseIntoTheCasesFolder) {
    LocalCase local;
    ASSERT_TRUE(local.Ok());
    // Both version numbers are written so that the original really is at 16.0, and the copy, made
    // from it, can be expected to read 16 too.
    ASSERT_TRUE(local.db.RunStatement("UPDATE \"CaseInfo\" SET \"Version\" = 16, \"MinorVersion\" = 0"));
    std::filesystem::create_directories(local.Folder() + "/Smith.dir");
    CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<FakeProjectFile>(); });
    ReportRecorder reports({kIdYes});
    auto context = std::make_shared<CDBUpgradeContext>();
    // No cloner is set in this context, so the copy has to be made by the case creator.
    context->m_bInCasesFolder = true;
    ICaseUpgradePublisherQuestionCallbackUI callback(std::make_shared<CDBUpgradeRulesForPublisherClients>(context),
                                                     nullptr, 1, nullptr);
    // The callback lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local object.
    std::shared_ptr<IVersionUpgradeCallback> base(&callback, [](IVersionUpgradeCallback*) {});
    EXPECT_TRUE(bnd::UpgradeBinderDB(local.db, 16, 0, base)) << context->m_strErrorText;
    // Reset before the first ASSERT that follows, because a failing ASSERT leaves the test at once
    // and would leave the fake factory installed for later tests.
    CBinderCaseCreator::SetProjectFileFactory(nullptr);
    EXPECT_EQ(callback.GetCopyFlag(), 1);
    EXPECT_TRUE(context->m_bNameFixed);
    ASSERT_TRUE(context->m_pProjectFile);
    // The copy: named as the backup would be, in the cases folder.
    const std::string target = context->m_strTargetName;
    // rfind with position 0 can match only at the start, so this tests the prefix: folder, case
    // name, then 16 and 0 from the version passed in.
    EXPECT_EQ(target.rfind(local.Folder() + "/Smith_16_0_", 0), 0u) << target;
    // Drops the extension to get the stem shared by the copy's .qvp and .mdf files.
    const std::string copy = target.substr(0, target.rfind('.'));
    EXPECT_TRUE(std::filesystem::exists(copy + ".qvp"));
    // Read with the sqlite3 tool so the copy is not opened as a case. The tool ends the row with a
    // newline, hence "16\n".
    const auto version = qvtest::RunToolText({"sqlite3", copy + ".mdf", "SELECT \"Version\" FROM \"CaseInfo\""});
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, "16\n");  // the copy is upgraded when the wizard opens it
    uint32_t major = 0, minor = 0;
    ASSERT_TRUE(bnd::ReadCaseVersion(local.db, major, minor));
    EXPECT_EQ(major, 16u);
}

// Derives from both bases so that the resource given to ProcessUpgrade can also be used as a
// repository target, which NotADatabase cannot.
class FakeRepository : public CUpgradableResource, public IRepositoryUpgradeTarget {
public:
    bool UpgradeRepository(IDatabaseUpgradeCallBack& callback) override {
        callback.StartProgress(2);
        // Must be read between StartProgress and FinishProgress, while the dialog exists. With the
        // silent callback the cast gives null and the caption stays empty.
        auto* ui = dynamic_cast<IRepositoryUpgradeQVDBQuestionCallBackUI*>(&callback);
        caption = ui && ui->GetProgressDialog() ? ui->GetProgressDialog()->windowTitle().toStdString() : "";
        callback.FinishProgress();
        return upgraded = true;
    }
    bool upgraded = false;
    std::string caption;
};

// For a repository, telling the user still runs the upgrade and returns true, yet it also marks
// the callback as declined. The case callback differs: its eUpgradeTellAndDo row above expects the
// flag to be clear.
TEST(CaseUpgradeUITest, RepositoryCallbackDeclinesAfterTellingAndUpgrades) {
    ReportRecorder reports;
    QWidget parent;
    IRepositoryUpgradeQVDBQuestionCallBackUI callback(std::make_shared<FixedRules>(eUpgradeTellAndDo, "told"),
                                                      &parent);
    FakeRepository repository;
    EXPECT_TRUE(callback.ProcessUpgrade(&repository, 1, 0, 2, 0, ""));
    EXPECT_TRUE(repository.upgraded);
    EXPECT_EQ(repository.caption, "Upgrading repository database...");
    EXPECT_TRUE(callback.IsDeclined());
    EXPECT_TRUE(parent.isEnabled());
    ASSERT_EQ(reports.boxes.size(), 1u);
    EXPECT_EQ(reports.boxes[0].style, kInformation);
    NotADatabase other;
    // A resource that is no repository target fails with the same text that the case callback
    // shows.
    EXPECT_FALSE(callback.ProcessUpgrade(&other, 1, 0, 2, 0, ""));
    EXPECT_EQ(callback.GetMessageText(), "The specified resource is not a valid database and cannot be upgraded.");

    // The manager merely holds the pair. The silent callback is the one run here, and its rules
    // answer eUpgradeSilently, so the repository is upgraded without a parent window or a dialog.
    IVersionUpgradeCallbackMgr manager(
        std::make_shared<IRepositoryUpgradeQVDBQuestionCallBackUI>(std::make_shared<CDBUpgradeRules>(), nullptr),
        std::make_shared<CRepositoryDBUpgradeCallBack_NoUI>(std::make_shared<FixedRules>(eUpgradeSilently, "")));
    FakeRepository silent;
    EXPECT_TRUE(manager.Silent()->ProcessUpgrade(&silent, 1, 0, 2, 0, ""));
    EXPECT_TRUE(silent.upgraded);
}

}  // namespace
