// The repository list driven through its buttons over a manager of SQLite
// repositories: adding by name (new, already listed, same identifier on
// another server, unreachable, empty), locating, logon and logoff through
// the logon prompt, removal, the wizard's variant and the column widths
// read back from the registry.
#include "caselib/caseopen/managerepos.h"

#include "caselib/caseopen/reposprops.h"
#include "binderdb/binderdbinst.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/reposctlr.h"
#include "repository/manager/reposcase.h"
#include "dialogdriver.h"
#include "reposfixture.h"

#include "platform/registry/registry.h"
#include "adapters/ui/profile.h"
#include "repository/business/discover.h"
#include "widgets/progressdlg.h"
#include "testsupport/logwatch.h"
#include "util/ui/messagebox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using caseopen::CManageReposDlg;
using caseopen::CManageReposDlgEx;
using caseopen::CReposLogonDlg;
using caseopen::CSelectServerDlg;
using caseopentest::As;
using caseopentest::Click;
using caseopentest::DialogDriver;
using caseopentest::Type;

namespace reg = platform::registry;

// The formatted host of a server's repository: the host and the default
// repository instance.
const char* const kAlphaServer = "alpha\\DEZIRAZADOVEVU";
const char* const kBetaServer = "beta\\DEZIRAZADOVEVU";
// The start of the message for a server that cannot be reached. One test wants it at position 0 of
// the message, another wants no message that begins with it, so a change of the dialog's wording
// has to be followed here or the second test would pass without checking anything.
const char* const kFailedPrefix = "Failed to connect to repository server ";

// Drives the dialog over servers that are SQLite files. The dialog's two static hooks, the check
// builder maker and the discoverer, are replaced for the length of a test. A test queues one
// script for each dialog it expects, in the order they show, and the values a script collects are
// compared after DoModal returns.
class ManageReposTest : public caseopentest::ReposFixture {
protected:
    void SetUp() override
    {
        ReposFixture::SetUp();
        SetApplicationProfile("Quovella", "Harl Quovella");
        // The setter returns the maker it replaces, which TearDown needs. The bool argument is
        // ignored: a connection goes to the fixture's MakeBuilder whatever its value.
        m_oldMaker = CManageReposDlg::SetCheckBuilderMaker(
            [this](const QVDB::SConnect& connect, bool) { return MakeBuilder(connect); });
        // Runs DiscoverWith with m_network as the source of names. The list is read through this
        // at the time of the search, so a script can change it between two searches of one dialog.
        // An empty list makes the source report failure.
        m_oldDiscoverer = CManageReposDlg::SetDiscoverer(
            [this](std::vector<QVFC::LOpenSLP::ServiceURL>& found, uicore::IProgress* progress,
                   const std::vector<std::string>* excluded) {
                m_excluded = excluded ? *excluded : std::vector<std::string>();
                NGDB::discover::DiscoverWith(found, progress, excluded,
                                             [this](const std::vector<std::string>*, std::vector<std::string>& names) {
                                                 names = m_network;
                                                 return !names.empty();
                                             });
            });
        // The servers only exist at this point; nothing lists them yet. A test that wants one in
        // the dialog from the start calls List, and one that calls nothing begins with an empty
        // list.
        m_alpha = MakeServer("alpha", "Alpha", 11);
        MakeServer("beta", "Beta", 12);
    }
    void TearDown() override
    {
        // The hooks are static and the replacements capture this fixture, so they must be put back
        // before the fixture goes, or a later dialog would call into a destroyed object.
        CManageReposDlg::SetCheckBuilderMaker(m_oldMaker);
        CManageReposDlg::SetDiscoverer(m_oldDiscoverer);
        SetApplicationProfile("", "");
        ReposFixture::TearDown();
    }

    // Gives the texts of columns 1 to 4: name, server, status and user, as in {"Alpha",
    // kAlphaServer, "Logged off", ""}. Column 0 is left out, as the tests read its image through
    // kImageRole instead. A row that does not exist gives an empty vector, since topLevelItem
    // returns null for it.
    static std::vector<std::string> Row(const QTreeWidget* list, int row)
    {
        std::vector<std::string> texts;
        const QTreeWidgetItem* item = list->topLevelItem(row);
        for (int column = 1; item != nullptr && column < 5; ++column)
            texts.push_back(item->text(column).toStdString());
        return texts;
    }
    // Counts what the manager holds, not what the dialog shows. Local repositories are skipped, so
    // the totals in the tests cover just the servers that were added or listed.
    int NetworkRepositories() const
    {
        int count = 0;
        for (const auto& repository : m_manager->m_Repositories)
            count += repository->IsLocal() ? 0 : 1;
        return count;
    }
    // Whether the user's registry holds the entry of the repository with
    // that key name.
    static bool EntryExists(const std::string& keyName)
    {
        // A failure to open the key for whatever reason counts as no entry. The key is closed at
        // once, so the check holds no handle while the test goes on.
        reg::HKEY key = nullptr;
        const std::string path =
            std::string(caseopentest::kCaseSettingsRoot) + "\\Settings\\SecureCases\\" + keyName;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return false;
        reg::CloseKey(key);
        return true;
    }
    // A server dialog step that types a name and presses OK.
    static DialogDriver::Script AddServer(const char* name)
    {
        // The lambda keeps the pointer and not a copy of the text, so the name must live until the
        // script runs. The callers pass string literals.
        return [name](QDialog& shown) {
            auto& dialog = As<CSelectServerDlg>(shown);
            Type(dialog.ServerEdit(), name);
            Click(dialog.OkButton());
        };
    }
    static DialogDriver::Script CancelServer(std::string* seen = nullptr)
    {
        // The text is read before Cancel is pressed, while the dialog still shows what it came up
        // with. The string pointed to must outlive the run of the driver; null means that the text
        // is of no interest.
        return [seen](QDialog& shown) {
            auto& dialog = As<CSelectServerDlg>(shown);
            if (seen)
                *seen = dialog.ServerEdit()->text().toStdString();
            Click(dialog.CancelButton());
        };
    }

    // The path of alpha's database file. Tests use it to add users to that database and to offer
    // the same repository under a second host name.
    std::string m_alpha;
    // What the next search finds, as host and instance parted by a backslash.
    std::vector<std::string> m_network;
    std::vector<std::string> m_excluded;
    // The hooks that were in place before SetUp. A test may set a discoverer of its own without
    // saving the fixture's, because TearDown goes back to this one and not to the one set last.
    CManageReposDlg::CheckBuilderMaker m_oldMaker;
    CManageReposDlg::Discoverer m_oldDiscoverer;
};

TEST_F(ManageReposTest, AnEmptyListAsksForAServerOnceAndAddsIt)
{
    DialogDriver driver;
    std::vector<std::string> row;
    bool edit = false;
    // This script is still running while the server dialog runs its own, so the one run waited for
    // below is the nested dialog's. The total reaches 2 only when this script has ended as well.
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Repositories");
        // The Add command is posted to the dialog as it first shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.Runs() == 1; }));
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
        row = Row(dialog.List(), 0);
        edit = dialog.EditButton()->isEnabled();
        EXPECT_EQ(dialog.List()->topLevelItem(0)->data(0, CManageReposDlg::kImageRole).toInt(), 0);
        // Shown again: no second prompt.
        dialog.hide();
        dialog.show();
        QCoreApplication::processEvents();
        Click(dialog.CloseButton());
    });
    driver.Then(AddServer("alpha"));
    CManageReposDlg dialog(m_manager.get());
    EXPECT_EQ(dialog.DoModal(), 1);
    // One run for the list and one for the server prompt. A second prompt after hiding and showing
    // the dialog would have raised the count.
    EXPECT_EQ(driver.Runs(), 2);
    EXPECT_EQ(row, (std::vector<std::string>{"Alpha", kAlphaServer, "Logged off", ""}));
    EXPECT_TRUE(edit) << "the new row is selected";
    EXPECT_TRUE(driver.messages.empty());
    ASSERT_EQ(NetworkRepositories(), 1);
    // The new repository is taken from the back of the manager's list, and its entry has to be in
    // the registry too, so that it is not known to the running manager alone.
    EXPECT_TRUE(EntryExists(m_manager->m_Repositories.back()->GetKeyName()));
}

TEST_F(ManageReposTest, AddingAListedServerSelectsItAndTheSameIdElsewhereIsRefused)
{
    // Listed in the reverse of name order, so that Alpha standing first in the dialog can only
    // come from sorting.
    List("beta", "Beta", 12);
    List("alpha", "Alpha", 11);
    // Another server carrying alpha's repository (the same identifier).
    m_hosts["alpha2"] = m_alpha;
    DialogDriver driver;
    std::vector<std::string> names;
    std::string selected;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        names = {Row(dialog.List(), 0)[0], Row(dialog.List(), 1)[0]};
        dialog.SelectItem(1);
        // Click returns only after the nested server dialog has been worked through. The first
        // press therefore uses the "beta" script and the second the "alpha2" script, and the
        // selection read in between belongs to the first.
        Click(dialog.AddButton());
        selected = dialog.GetSelectedRepository() ? dialog.GetSelectedRepository()->GetName() : "";
        Click(dialog.AddButton());
        Click(dialog.CloseButton());
    });
    driver.Then(AddServer("beta"));
    driver.Then(AddServer("alpha2"));
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta"})) << "sorted by name";
    EXPECT_EQ(selected, "Beta");
    ASSERT_EQ(driver.messages.size(), 1u);
    // The text names the repository already in the list, Alpha on alpha, and not the alpha2 that
    // was typed, because that is the one the user has to remove.
    EXPECT_EQ(driver.messages[0],
              "A Repository in your list has the same identification number.\r\nYou cannot have two Repositories "
              "with the same identification number.\r\n\r\nPlease remove the old Repository called Alpha on alpha\\DEZIRAZADOVEVU "
              "from your list before adding the new one.");
    EXPECT_EQ(NetworkRepositories(), 2);
    EXPECT_EQ(driver.Pending(), 0u);
}

TEST_F(ManageReposTest, UnreachableAndEmptyServersReturnToTheServerDialog)
{
    // One listed server keeps the dialog from asking for a server by itself as it opens. Without
    // it that prompt would take the first server script before the Add button is pressed. Other
    // tests here list a server for the same reason.
    List("beta", "Beta", 12);
    m_down.insert("beta");
    DialogDriver driver;
    std::string seen;
    driver.Then([&](QDialog& shown) {
        Click(As<CManageReposDlg>(shown).AddButton());
        Click(As<CManageReposDlg>(shown).CloseButton());
    });
    driver.Then(AddServer("nowhere"));
    std::string afterFailure;
    // A failed server brings the server dialog back, so each failure needs a second script that
    // cancels it; otherwise the Add command would not end.
    driver.Then(CancelServer(&afterFailure));
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_EQ(afterFailure, "nowhere") << "the typed text comes back";
    ASSERT_EQ(driver.messages.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the listed reasons open.
    EXPECT_EQ(driver.messages[0].rfind(std::string(kFailedPrefix) + "nowhere. Probable reasons for failure are:", 0),
              0u);
    EXPECT_EQ(driver.styles[0], kMbIconExclamation);

    DialogDriver second;
    second.Then([&](QDialog& shown) {
        Click(As<CManageReposDlg>(shown).AddButton());
        Click(As<CManageReposDlg>(shown).CloseButton());
    });
    second.Then([](QDialog& shown) {
        // Cleared by hand, so that the empty name does not depend on the text the dialog starts
        // with.
        As<CSelectServerDlg>(shown).ServerEdit()->clear();
        Click(As<CSelectServerDlg>(shown).OkButton());
    });
    second.Then(CancelServer(&seen));
    CManageReposDlg again(m_manager.get());
    again.DoModal();
    EXPECT_EQ(second.messages, std::vector<std::string>{"No new repository was specified."});
    EXPECT_EQ(second.styles[0], kMbIconAsterisk);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(NetworkRepositories(), 1);
}

TEST_F(ManageReposTest, AVersionThisClientCannotUseIsRefusedWithoutAMessageOfItsOwn)
{
    List("beta", "Beta", 12);
    const std::string newer = MakeServer("newer", "Newer", 13);
    // The server can still be reached and its repository read; only the version number is changed.
    // That separates this refusal from the one for an unreachable server.
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", newer, "UPDATE \"QVREPOSITORY\" SET \"R_VERSION\" = 3"}));
    DialogDriver driver;
    std::string seen;
    driver.Then([&](QDialog& shown) {
        Click(As<CManageReposDlg>(shown).AddButton());
        Click(As<CManageReposDlg>(shown).CloseButton());
    });
    driver.Then(AddServer("newer"));
    driver.Then(CancelServer(&seen));
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_EQ(seen, "newer");
    // Messages from elsewhere are allowed, and so is none at all. What must not appear is the
    // connection failure text, since the connection itself worked.
    for (const std::string& message : driver.messages)
        EXPECT_EQ(message.rfind(kFailedPrefix, 0), std::string::npos) << message;
    EXPECT_EQ(NetworkRepositories(), 1);
}

// An older repository found by name is upgraded only when the user says
// so: the question names the application; No leaves it as it was and
// unlisted, Yes upgrades it and lists it.
TEST_F(ManageReposTest, AnOlderRepositoryIsUpgradedOnlyAfterAsking)
{
    List("beta", "Beta", 12);
    const std::string older = MakeServer("older", "Older", 14);
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", older, "UPDATE \"QVREPOSITORY\" SET \"R_MINORVERSION\" = 5"}));
    // Reads the number from the file with the sqlite3 tool, apart from the code under test. The
    // output ends in a line break, hence "5\n" and "12\n". If the tool fails, the text returned
    // equals neither, so the comparison fails too.
    const auto minor = [&] {
        auto out = qvtest::RunToolText({"sqlite3", older, "SELECT \"R_MINORVERSION\" FROM \"QVREPOSITORY\""});
        return out ? *out : std::string("<sqlite3 failed>");
    };
    // Both passes use the same database, so No has to come first: it must leave minor version 5 in
    // place for Yes to have something to upgrade. In the other order the second pass would ask
    // nothing.
    for (const int answer : {kIdNo, kIdYes}) {
        SCOPED_TRACE(answer == kIdYes ? "yes" : "no");
        DialogDriver driver;
        // The first answer goes to the upgrade question; the two others stand ready for boxes that
        // may follow it.
        driver.answers = {answer, kIdOk, kIdOk};
        driver.Then([&](QDialog& shown) {
            Click(As<CManageReposDlg>(shown).AddButton());
            Click(As<CManageReposDlg>(shown).CloseButton());
        });
        driver.Then(AddServer("older"));
        // After No the server dialog comes back and has to be cancelled. After Yes the repository
        // is added and the Add command ends, so a script queued for that pass would stay unused.
        if (answer == kIdNo)
            driver.Then(CancelServer());
        CManageReposDlg dialog(m_manager.get());
        dialog.DoModal();
        ASSERT_FALSE(driver.messages.empty());
        EXPECT_NE(driver.messages[0].find("You are attempting to open a previous version of the Repository that "
                                          "requires an upgrade before Harl Quovella can open it."),
                  std::string::npos)
            << driver.messages[0];
        // Masked with the Yes/No bits, so the buttons are checked and the icon is left open.
        EXPECT_EQ(driver.styles[0] & kMbYesNo, unsigned(kMbYesNo));
        EXPECT_EQ(NetworkRepositories(), answer == kIdYes ? 2 : 1);
        EXPECT_EQ(minor(), answer == kIdYes ? "12\n" : "5\n");
    }
}

TEST_F(ManageReposTest, LocateAddsWhatIsNewAndSaysWhenNothingIs)
{
    List("alpha", "Alpha", 11);
    // Of the three names only beta gives a new row. ALPHA is alpha, already listed, in another
    // case, and gamma is neither a server of this fixture nor on the same instance as the others.
    m_network = {"ALPHA\\DEZIRAZADOVEVU", "beta\\DEZIRAZADOVEVU", "gamma\\OTHER"};
    DialogDriver driver;
    std::vector<std::vector<std::string>> rows;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        Click(dialog.AddButton());
        for (int row = 0; row < dialog.List()->topLevelItemCount(); ++row)
            rows.push_back(Row(dialog.List(), row));
        // Nothing new on the second search.
        m_network = {"beta\\DEZIRAZADOVEVU"};
        Click(dialog.AddButton());
        Click(dialog.CloseButton());
    });
    // A search that adds something ends the Add command. One that finds nothing new returns to the
    // server dialog, which is why the second of these is followed by a cancel and the first is
    // not.
    driver.Then([](QDialog& shown) { Click(As<CSelectServerDlg>(shown).LocateButton()); });
    driver.Then([](QDialog& shown) { Click(As<CSelectServerDlg>(shown).LocateButton()); });
    driver.Then(CancelServer());
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Alpha", kAlphaServer, "Logged off", ""},
                                                           {"Beta", kBetaServer, "Logged off", ""}}));
    EXPECT_EQ(driver.messages, std::vector<std::string>{"No new repositories were located."});
    EXPECT_EQ(NetworkRepositories(), 2);
    EXPECT_EQ(driver.Pending(), 0u);
}

// A cluster found on a port of its own is checked, and kept, on that port.
TEST_F(ManageReposTest, LocateReachesAClusterOnItsOwnPort)
{
    List("alpha", "Alpha", 11);
    // The port is part of the name the server is registered under, so a connection to plain gamma
    // would not find it.
    MakeServer("gamma,5433", "Gamma", 13);
    CManageReposDlg::SetDiscoverer(
        [](std::vector<QVFC::LOpenSLP::ServiceURL>& found, uicore::IProgress*, const std::vector<std::string>*) {
            QVFC::LOpenSLP::ServiceURL cluster;
            cluster.serviceType = "DEZIRAZADOVEVU";
            cluster.host = "gamma";
            cluster.port = 5433;
            found.push_back(cluster);
        });
    DialogDriver driver;
    driver.Then([&](QDialog& shown) {
        Click(As<CManageReposDlg>(shown).AddButton());
        Click(As<CManageReposDlg>(shown).CloseButton());
    });
    driver.Then([](QDialog& shown) { Click(As<CSelectServerDlg>(shown).LocateButton()); });
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(driver.messages.empty()) << driver.messages.front();
    EXPECT_EQ(NetworkRepositories(), 2) << "gamma was not reached on its port";
    EXPECT_EQ(driver.Pending(), 0u);
}

TEST_F(ManageReposTest, ACancelledSearchEndsWithoutAMessage)
{
    List("alpha", "Alpha", 11);
    m_network = {"beta\\DEZIRAZADOVEVU"};
    CManageReposDlg::SetDiscoverer([this](std::vector<QVFC::LOpenSLP::ServiceURL>& found,
                                          uicore::IProgress* progress, const std::vector<std::string>*) {
        // The result is handed over before Cancel is pressed. The search thus ends with beta found
        // and the user having cancelled, and the test shows that the cancel wins over the find.
        NGDB::discover::AddRecords(m_network, found);
        // The user presses the progress window's Cancel during the search.
        Click(dynamic_cast<CGenericProgress&>(*progress).CancelButton());
    });
    DialogDriver driver;
    driver.Then([&](QDialog& shown) {
        Click(As<CManageReposDlg>(shown).AddButton());
        Click(As<CManageReposDlg>(shown).CloseButton());
    });
    driver.Then([](QDialog& shown) { Click(As<CSelectServerDlg>(shown).LocateButton()); });
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_TRUE(driver.messages.empty());
    EXPECT_EQ(NetworkRepositories(), 1) << "beta was not added";
    EXPECT_EQ(driver.Pending(), 0u);
}

TEST_F(ManageReposTest, LogonAndLogoffFlipTheButtonAndTheStatus)
{
    AddUser(m_alpha, "alice", "Zq7-logon-secret");
    List("alpha", "Alpha", 11);
    DialogDriver driver;
    std::vector<std::string> afterLogon;
    std::vector<std::string> afterLogoff;
    std::string buttonOn;
    std::string buttonOff;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        EXPECT_EQ(dialog.LogonButton()->text(), "Logon");
        // The same button serves both ways. This press opens the logon prompt, which takes the
        // second script; the later press logs off without a prompt, so one prompt script is
        // enough.
        Click(dialog.LogonButton());
        afterLogon = Row(dialog.List(), 0);
        buttonOn = dialog.LogonButton()->text().toStdString();
        Click(dialog.LogonButton());
        afterLogoff = Row(dialog.List(), 0);
        buttonOff = dialog.LogonButton()->text().toStdString();
        Click(dialog.CloseButton());
    });
    driver.Then([](QDialog& shown) {
        auto& prompt = As<CReposLogonDlg>(shown);
        // The title gives the repository's name and the bare host, without the instance that the
        // list shows after it.
        EXPECT_EQ(prompt.windowTitle(), "Logon to Alpha (alpha)");
        Type(prompt.UserEdit(), "alice");
        Type(prompt.PasswordEdit(), "Zq7-logon-secret");
        Click(prompt.OkButton());
    });
    // Level 0 lets the debug lines in, and those are where a password would be most likely to turn
    // up.
    qvtest::LogWatch log(0);
    {
        // The inner block destroys the dialog before the log is read, so lines written while it
        // goes away are searched as well.
        CManageReposDlg dialog(m_manager.get());
        dialog.DoModal();
    }
    const std::string logged = log.Text();
    // The search for the password proves something only if the logon did write debug lines, so
    // that is checked first.
    EXPECT_NE(logged.find("CManageReposDlg::Logon"), std::string::npos) << "debug lines are on";
    EXPECT_EQ(logged.find("Zq7-logon-secret"), std::string::npos) << "the password is never logged";
    EXPECT_EQ(afterLogon, (std::vector<std::string>{"Alpha", kAlphaServer, "OK", "alice"}));
    EXPECT_EQ(buttonOn, "Logoff");
    EXPECT_EQ(afterLogoff, (std::vector<std::string>{"Alpha", kAlphaServer, "Logged off", ""}));
    EXPECT_EQ(buttonOff, "Logon");
    EXPECT_TRUE(driver.messages.empty()) << driver.messages.front();
}

TEST_F(ManageReposTest, RemoveAsksFirstAndTheLastRowLeavesNoSelection)
{
    NGRepos::CRepository* alpha = List("alpha", "Alpha", 11);
    NGRepos::CRepository* beta = List("beta", "Beta", 12);
    // The key names are copied now because the repositories are removed during the test and the
    // two pointers must not be used after that.
    const std::string alphaKey = alpha->GetKeyName();
    const std::string betaKey = beta->GetKeyName();
    ASSERT_TRUE(EntryExists(alphaKey));
    DialogDriver driver;
    driver.answers = {kIdNo, kIdYes, kIdYes};
    std::string selectedAfterFirst;
    bool enabledAtEnd = true;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        dialog.SelectItem(0);
        Click(dialog.RemoveButton());  // No
        EXPECT_EQ(dialog.List()->topLevelItemCount(), 2);
        Click(dialog.RemoveButton());  // Yes: the next row is selected
        selectedAfterFirst = dialog.GetSelectedRepository() ? dialog.GetSelectedRepository()->GetName() : "";
        Click(dialog.RemoveButton());  // Yes: the last one
        EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
        // One flag covers the three buttons: it is true if one or more of them is still enabled.
        // It starts as true, so the check also fails if the script never gets this far.
        enabledAtEnd = dialog.LogonButton()->isEnabled() || dialog.RemoveButton()->isEnabled() ||
                       dialog.EditButton()->isEnabled();
        Click(dialog.CloseButton());
    });
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    ASSERT_EQ(driver.messages.size(), 3u);
    EXPECT_EQ(driver.messages[0], "Are you sure you want to remove the 'Alpha' repository?");
    // The second button is the default, so pressing Enter on the question means No and removes
    // nothing.
    EXPECT_EQ(driver.styles[0], kMbYesNo | kMbIconQuestion | kMbDefButton2);
    EXPECT_EQ(selectedAfterFirst, "Beta");
    EXPECT_FALSE(enabledAtEnd);
    EXPECT_EQ(NetworkRepositories(), 0);
    EXPECT_FALSE(EntryExists(alphaKey));
    EXPECT_FALSE(EntryExists(betaKey));
}

TEST_F(ManageReposTest, AFailedRemovalKeepsTheRowSelected)
{
    List("alpha", "Alpha", 11);
    NGRepos::CRepository* beta = List("beta", "Beta", 12);
    // The entry is gone from under the manager, so it cannot be deleted.
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER,
                               std::string(caseopentest::kCaseSettingsRoot) + "\\Settings\\SecureCases",
                               reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        // Closes the key at the end of this block, before the dialog tries the removal.
        reg::UniqueKey closer(key);
        ASSERT_EQ(reg::DeleteTree(key, beta->GetKeyName()), reg::ERROR_SUCCESS);
    }
    DialogDriver driver;
    driver.answers = {kIdYes, kIdOk};
    std::string selected;
    int rows = 0;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        dialog.SelectItem(1);
        Click(dialog.RemoveButton());
        rows = dialog.List()->topLevelItemCount();
        selected = dialog.GetSelectedRepository() ? dialog.GetSelectedRepository()->GetName() : "";
        Click(dialog.CloseButton());
    });
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[1], "Failed to remove repository");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(selected, "Beta");
    // The manager keeps beta as well. If the entry cannot be deleted, neither the list nor the
    // manager lets the repository go, so the two stay in step.
    EXPECT_EQ(NetworkRepositories(), 2);
}

TEST_F(ManageReposTest, ARemoteAccessServerShowsItsAddressAndItsIcon)
{
    // Listed before Alpha but shown after it. An https address marks a remote-access server: it
    // appears in the server column exactly as given, with no instance added, and gets the other
    // icon.
    List("https://ras.example/Quovella", "Remote", 21);
    List("alpha", "Alpha", 11);
    DialogDriver driver;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> images;
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        for (int row = 0; row < dialog.List()->topLevelItemCount(); ++row) {
            rows.push_back(Row(dialog.List(), row));
            images.push_back(dialog.List()->topLevelItem(row)->data(0, CManageReposDlg::kImageRole).toInt());
        }
        Click(dialog.CloseButton());
    });
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Alpha", kAlphaServer, "Logged off", ""},
                                                           {"Remote", "https://ras.example/Quovella", "Logged off", ""}}));
    EXPECT_EQ(images, (std::vector<int>{CManageReposDlg::kImageRepository, CManageReposDlg::kImageRemoteAccess}));
}

TEST_F(ManageReposTest, AnAdministratorsRepositoryStays)
{
    NGRepos::CRepository* alpha = List("alpha", "Alpha", 11);
    alpha->m_bRemovable = false;
    DialogDriver driver;
    driver.Then([&](QDialog& shown) {
        // No row is selected by the script, so this relies on the dialog opening with its only row
        // selected. The refusal is the one message expected, which means that the question about
        // removing is not asked first.
        Click(As<CManageReposDlg>(shown).RemoveButton());
        Click(As<CManageReposDlg>(shown).CloseButton());
    });
    CManageReposDlg dialog(m_manager.get());
    dialog.DoModal();
    EXPECT_EQ(driver.messages,
              std::vector<std::string>{"This repository was set up by your administrator. You cannot remove it."});
    EXPECT_EQ(NetworkRepositories(), 1);
}

TEST_F(ManageReposTest, ColumnWidthsAreKeptAndTheWizardVariantHasNoEditOrRemove)
{
    List("alpha", "Alpha", 11);
    {
        DialogDriver driver;
        driver.Then([](QDialog& shown) {
            auto& dialog = As<CManageReposDlg>(shown);
            EXPECT_EQ(dialog.List()->columnWidth(2), 204);
            EXPECT_EQ(dialog.List()->headerItem()->text(1), "Repository Name");
            // Both values differ from what the dialog opens with, 204 for this column, so finding
            // 150 and 700 later shows that they were saved at closing and read back.
            dialog.List()->setColumnWidth(2, 150);
            dialog.resize(700, 330);
            Click(dialog.CloseButton());
        });
        CManageReposDlg dialog(m_manager.get());
        dialog.DoModal();
    }
    // The value's name is the column number. The default of 0 stands for a value that was not
    // written and cannot be taken for 150.
    EXPECT_EQ(GetProfileInt("Settings\\ManageReposDlg", "2", 0), 150);
    // Read with the registry itself.
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER, "Software\\Quovella\\Harl Quovella\\Settings\\ManageReposDlg",
                           reg::KEY_READ, &key),
              reg::ERROR_SUCCESS);
    reg::UniqueKey closer(key);
    std::vector<uint8_t> data;
    uint32_t type = 0;
    ASSERT_EQ(reg::QueryValue(key, "2", &type, &data), reg::ERROR_SUCCESS);
    // The width is stored as a 32-bit number with the lowest byte first. 150 fits in the first
    // byte, so the two low bytes give 150 | (0 << 8) = 150.
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0] | (data[1] << 8), 150);
    // The placement, below the settings root under the same name.
    reg::HKEY placementKey = nullptr;
    ASSERT_EQ(reg::OpenKey(reg::HKEY_CURRENT_USER,
                           std::string(caseopentest::kCaseSettingsRoot) + "\\Settings\\ManageReposDlg", reg::KEY_READ,
                           &placementKey),
              reg::ERROR_SUCCESS);
    reg::UniqueKey placementCloser(placementKey);
    // Puts the number together from up to four bytes, lowest first. A value that cannot be read
    // fails the check under its own name and gives 0, so the test goes on and reports the others.
    const auto readInt = [&](const char* name) {
        std::vector<uint8_t> bytes;
        uint32_t kind = 0;
        EXPECT_EQ(reg::QueryValue(placementKey, name, &kind, &bytes), reg::ERROR_SUCCESS) << name;
        int32_t value = 0;
        for (size_t i = 0; i < bytes.size() && i < 4; ++i)
            value |= static_cast<int32_t>(bytes[i]) << (8 * i);
        return value;
    };
    // Only the difference is compared, because where the window stands on the screen is not set by
    // the test, while its width of 700 is.
    EXPECT_EQ(readInt("NormalRight") - readInt("NormalLeft"), 700);

    DialogDriver driver;
    int width = 0;
    int dialogWidth = 0;
    bool editShown = true;
    bool removeShown = true;
    bool addShown = false;
    // Visibility has to be read while the dialog is open, as Qt reports the buttons of a hidden
    // window as not visible. The flags start with the opposite of what is expected, so a script
    // that does not run cannot pass.
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CManageReposDlg>(shown);
        width = dialog.List()->columnWidth(2);
        dialogWidth = dialog.width();
        editShown = dialog.EditButton()->isVisible();
        removeShown = dialog.RemoveButton()->isVisible();
        addShown = dialog.AddButton()->isVisible();
        Click(dialog.CloseButton());
    });
    CManageReposDlgEx wizard(m_manager.get(), "Harl Quovella");
    wizard.DoModal();
    EXPECT_EQ(width, 150);
    EXPECT_EQ(dialogWidth, 700);
    EXPECT_FALSE(editShown);
    EXPECT_FALSE(removeShown);
    EXPECT_TRUE(addShown);
}

// The case the application has open belongs to alpha: logging alpha off
// closes that case first (and a refused close logs nobody off), alpha
// cannot be removed while the case is open, and beta still can.
TEST_F(ManageReposTest, TheOpenCasesRepositoryClosesItFirstAndStays)
{
    AddUser(m_alpha, "alice", "Zq7-logon-secret");
    NGRepos::CRepository* alpha = List("alpha", "Alpha", 11);
    NGRepos::CRepository* beta = List("beta", "Beta", 12);
    NGRepos::CReposManagerInitializationRequirements requirements;
    requirements.m_strOfflineCasesFolder = m_dir.Path() + "/ctlr-offline";
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(&requirements, nullptr);
    ASSERT_NE(ctlr, nullptr);
    // Stop is followed by Wait so that the controller's thread has ended before the rows change
    // the active case and the logon.
    ctlr->GetBackgroundThread()->Stop();
    ctlr->GetBackgroundThread()->Wait();
    QVDB::SCaseEntry entry;
    entry.uid.SetNumber(500);
    entry.name = "Open matter";

    enum EAction { kLogoff, kRemove };
    // One pass of the loop: what is done to which repository, whether closing the case is refused,
    // and the state expected afterwards. The rows number is taken while the dialog is still open.
    // Within this test the name Row means this type and hides the fixture's function.
    struct Row {
        const char* name;
        EAction action;
        NGRepos::CRepository* repository;
        bool closeRefused;
        bool caseStaysOpen;
        bool alphaLoggedOn;
        int rows;
        std::vector<std::string> messages;
    };
    // The order matters, as the passes share alpha, beta and the controller. Removing beta comes
    // last because the earlier passes count two rows, and its pointer must not be used once it is
    // gone.
    const std::vector<Row> rows = {
        {"logoff closes the case first", kLogoff, alpha, false, false, false, 2, {}},
        {"a refused close keeps the logon", kLogoff, alpha, true, true, true, 2, {}},
        {"remove says why and keeps it", kRemove, alpha, false, true, true, 2,
         {"The currently open case is in this repository.\r\n\r\nPlease close the case before attempting to remove "
          "this repository."}},
        {"another repository goes", kRemove, beta, false, true, true, 1,
         {"Are you sure you want to remove the 'Beta' repository?"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Logs on only if nobody is logged on. The first pass needs it and logs off again, so the
        // second needs it too; from then on alice stays logged on and the left side is enough.
        ASSERT_TRUE(alpha->IsUserKnown(NGRepos::kDefaultSessionId) || LogOn(alpha, "alice", "Zq7-logon-secret"));
        if (alpha->Cases().empty())
            alpha->AddCase(std::make_unique<NGRepos::CCase>(alpha, entry));
        // Set in every pass, because the first one closes the case and would leave the next
        // without an open one. The controller gets a plain pointer; alpha owns the case.
        ctlr->SetActiveCase(alpha->Cases().front().get());
        if (row.closeRefused)
            SetCloseCaseCheck("test", [] { return false; });
        DialogDriver driver;
        driver.answers = {kIdYes};
        int listed = 0;
        driver.Then([&](QDialog& shown) {
            auto& dialog = As<CManageReposDlg>(shown);
            // Found by repository and not by a fixed index, so the table does not depend on the
            // sort order.
            dialog.SelectItem(dialog.FindRow(row.repository));
            Click(row.action == kLogoff ? dialog.LogonButton() : dialog.RemoveButton());
            listed = dialog.List()->topLevelItemCount();
            Click(dialog.CloseButton());
        });
        CManageReposDlg dialog(m_manager.get());
        dialog.DoModal();
        // An empty function takes the check away again. Left in place, it would refuse the close
        // in later passes and in later tests of the same program.
        SetCloseCaseCheck("test", {});
        EXPECT_EQ(ctlr->GetActiveCase() != nullptr, row.caseStaysOpen);
        EXPECT_EQ(alpha->IsUserKnown(NGRepos::kDefaultSessionId), row.alphaLoggedOn);
        EXPECT_EQ(listed, row.rows);
        EXPECT_EQ(driver.messages, row.messages);
    }
    EXPECT_EQ(NetworkRepositories(), 1);
    // The active case belongs to alpha, which the fixture's manager holds, so the controller has
    // to forget it before it is shut down. The shared application manager and the object registry
    // are released last, so the next test starts without them.
    ctlr->SetActiveCase(nullptr);
    ctlr->DeInitialize();
    ctlr.reset();
    bnd::CBinderAppManager::DestroyInstance();
    ReleaseObjectRegistry();
}

TEST(CManageReposDlg, WithoutAManagerItEndsWithCancel)
{
    DialogDriver driver;
    // Presses nothing and only waits for the dialog to disappear: without a manager it has to
    // close by itself. The result is 2, where the Close button of a working list gives 1.
    driver.Then([](QDialog& shown) { ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isVisible(); })); });
    CManageReposDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), 2);
}

}  // namespace
