// The repository properties dialog over a repository of the test's own
// manager (its remembered logon read back from the registry, the password
// change read back from the repository file) and the server dialog's
// results.
#include "caselib/caseopen/reposprops.h"

#include "dialogdriver.h"
#include "reposfixture.h"

#include "platform/registry/registry.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using caseopen::CReposPasswordDlg;
using caseopen::CReposPropertiesDlg;
using caseopen::CSelectServerDlg;
using caseopentest::As;
using caseopentest::Click;
using caseopentest::DialogDriver;
using caseopentest::Type;

namespace reg = platform::registry;

// A value of the repository's entry, read straight from the registry; empty
// when the value is not there, "<no entry>" without the entry.
std::string EntryValue(const NGRepos::CRepository& repository, const char* name)
{
    reg::HKEY key = nullptr;
    // Root and key path are joined with nothing between them, so the separator has to come from
    // one of the two.
    const std::string path = std::string(caseopentest::kCaseSettingsRoot) + repository.GetKeyPath();
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return "<no entry>";
    // Takes the key over as soon as it is open, so both returns below close it.
    reg::UniqueKey closer(key);
    std::vector<uint8_t> data;
    uint32_t type = 0;
    if (reg::QueryValue(key, name, &type, &data) != reg::ERROR_SUCCESS)
        return std::string();
    std::string value(data.begin(), data.end());
    // String values may be stored with their terminating zero. It is cut off so that the bytes of
    // "alice" and a zero compare equal to "alice".
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

// Gives each test the repository "Firm" on "dbhost" with one user, alice, who is not logged on
// yet. Tests that need a session call LogOn themselves.
class ReposPropertiesTest : public caseopentest::ReposFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since the helpers used below to make, fill and list the repository
        // work on what it has set up.
        ReposFixture::SetUp();
        m_path = MakeServer("dbhost", "Firm", 77);
        AddUser(m_path, "alice", "pw1234");
        // Host, name and number repeat those given to MakeServer, so that this finds the
        // repository made above.
        m_repo = List("dbhost", "Firm", 77);
        ASSERT_NE(m_repo, nullptr);
    }

    std::string m_path;
    // A plain pointer that the tests use and don't delete.
    NGRepos::CRepository* m_repo = nullptr;
};

TEST_F(ReposPropertiesTest, NoUserLoggedOnDisablesThePasswordAndAnUntickedBox)
{
    CReposPropertiesDlg dialog(m_repo);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Edit Repository (Firm)");
    EXPECT_FALSE(dialog.RememberBox()->isChecked());
    // The box is off here because nobody is logged on and it isn't ticked. A ticked box stays
    // usable without a user, as the next test shows, so that a stored logon can still be cleared.
    EXPECT_FALSE(dialog.RememberBox()->isEnabled());
    EXPECT_FALSE(dialog.ChangePasswordButton()->isEnabled());
    EXPECT_EQ(dialog.Message()->text(),
              "You must be connected and logged on to the network repository in order to change your password.");
    dialog.hide();
}

TEST_F(ReposPropertiesTest, UntickingWithoutAUserClearsTheStoredLogon)
{
    // The remembered logon is written straight into the repository object and saved, which gives a
    // stored logon without anyone being logged on.
    m_repo->m_bAutoConnect = true;
    m_repo->m_strUserName = "alice";
    m_repo->m_strPassword = "pw1234";
    ASSERT_TRUE(m_repo->SaveSettings());
    // Checked beforehand, so that the empty value at the end proves a removal and not that the
    // name was never stored.
    ASSERT_EQ(EntryValue(*m_repo, "Username"), "alice");

    DialogDriver driver;
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CReposPropertiesDlg>(shown);
        // Ticked, so it may be unticked without a user.
        EXPECT_TRUE(dialog.RememberBox()->isEnabled());
        Click(dialog.RememberBox());
        Click(dialog.OkButton());
    });
    CReposPropertiesDlg dialog(m_repo);
    // DoModal gives 1 for OK; the next test gets 2 for Cancel.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_FALSE(m_repo->IsAutoConnect());
    EXPECT_TRUE(m_repo->m_strUserName.empty());
    EXPECT_TRUE(m_repo->m_strPassword.empty());
    // The entry itself stays: the setting is stored as the text "false", and it is the user name
    // that reads back empty.
    EXPECT_EQ(EntryValue(*m_repo, "AutoConnect"), "false");
    EXPECT_EQ(EntryValue(*m_repo, "Username"), "");
}

TEST_F(ReposPropertiesTest, PasswordChangeReachesTheRepositoryAndTheEntry)
{
    // Without a session the button for changing the password would be disabled and the second
    // dialog would not open.
    ASSERT_TRUE(LogOn(m_repo, "alice", "pw1234"));
    DialogDriver driver;
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CReposPropertiesDlg>(shown);
        EXPECT_TRUE(dialog.RememberBox()->isEnabled());
        EXPECT_TRUE(dialog.ChangePasswordButton()->isEnabled());
        EXPECT_EQ(dialog.Message()->text(), "");
        // This click opens the password dialog and returns when that is closed. The second handler
        // therefore runs inside this line, before the Cancel click below.
        Click(dialog.ChangePasswordButton());
        Click(dialog.CancelButton());
    });
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CReposPasswordDlg>(shown);
        EXPECT_EQ(dialog.windowTitle(), "Password for Firm");
        Type(dialog.NewEdit(), "fresh99");
        Type(dialog.ConfirmEdit(), "fresh99");
        Click(dialog.OkButton());
    });
    CReposPropertiesDlg dialog(m_repo);
    // The properties dialog is cancelled, yet the new password counts: the change takes effect
    // when the password dialog is accepted and doesn't wait for OK here.
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_EQ(m_repo->m_strPassword, "fresh99");
    // The remembered logon is saved with the new password (never in clear).
    const std::string stored = EntryValue(*m_repo, "Password");
    EXPECT_FALSE(stored.empty());
    // Checks that the stored text doesn't contain the password as typed; what form it has is left
    // open.
    EXPECT_EQ(stored.find("fresh99"), std::string::npos);
    // The repository takes the new password: a fresh logon with it works.
    ASSERT_TRUE(m_repo->Logoff(NGRepos::kDefaultSessionId, NGRepos::kDefaultSessionId));
    // The old password must be refused as well, which shows that the new one took its place and
    // wasn't merely accepted beside it.
    EXPECT_FALSE(LogOn(m_repo, "alice", "pw1234"));
    EXPECT_TRUE(LogOn(m_repo, "alice", "fresh99"));
}

TEST_F(ReposPropertiesTest, APolicyWithoutPasswordChangeSaysSo)
{
    ASSERT_TRUE(LogOn(m_repo, "alice", "pw1234"));
    // Set after the logon and before the dialog is made, so the dialog meets a user who is logged
    // on but in this state. That is why the message is about permission and not about being
    // connected.
    m_repo->Online().User(NGRepos::kDefaultSessionId)->state = 'X';
    CReposPropertiesDlg dialog(m_repo);
    dialog.show();
    EXPECT_FALSE(dialog.ChangePasswordButton()->isEnabled());
    EXPECT_EQ(dialog.Message()->text(),
              "Permission to change your password has not been granted by the repository administrator.");
    dialog.hide();
}

TEST(CSelectServerDlg, ResultsAndTheServerText)
{
    // No way to ask the network: the browse button asks for a name.
    caseopen::NetworkComputerSource before =
        caseopen::SetNetworkComputerSource([] { return std::optional<std::vector<std::string>>(); });
    // Five handlers for three server dialogs and two entry boxes, queued in the order in which the
    // dialogs appear. The last two run inside the third one's browse clicks.
    DialogDriver driver;
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CSelectServerDlg>(shown);
        EXPECT_EQ(dialog.ServerEdit()->text(), "before");
        Type(dialog.ServerEdit(), "typed");
        // Locate closes the dialog with a result of its own and leaves m_strServer at "before",
        // although the edit holds "typed" by then.
        Click(dialog.LocateButton());
    });
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CSelectServerDlg>(shown);
        // An empty server is accepted: OK copies the cleared edit over "x", so the caller has to
        // deal with "".
        dialog.ServerEdit()->clear();
        Click(dialog.OkButton());
    });
    driver.Then([](QDialog& shown) {
        auto& dialog = As<CSelectServerDlg>(shown);
        // The click returns after the entry box has closed, so its outcome can be checked on the
        // next line.
        Click(dialog.BrowseButton());
        EXPECT_EQ(dialog.ServerEdit()->text(), "picked-host");
        Click(dialog.BrowseButton());  // cancelled: the text stays
        EXPECT_EQ(dialog.ServerEdit()->text(), "picked-host");
        Click(dialog.OkButton());
    });
    driver.Then([](QDialog& shown) {
        auto& box = As<QInputDialog>(shown);
        EXPECT_EQ(box.windowTitle(), "Select the Quovella Repository Server");
        // The blanks around the name are there to be trimmed; the edit must show "picked-host".
        box.setTextValue(QStringLiteral(" picked-host "));
        box.accept();
    });
    driver.Then([](QDialog& shown) { As<QInputDialog>(shown).reject(); });
    {
        CSelectServerDlg dialog;
        dialog.m_strServer = "before";
        EXPECT_EQ(dialog.DoModal(), CSelectServerDlg::kResultLocate);
        EXPECT_EQ(dialog.m_strServer, "before") << "Locate does not read the edit";
    }
    {
        CSelectServerDlg dialog;
        dialog.m_strServer = "x";
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(dialog.m_strServer, "");
    }
    {
        CSelectServerDlg dialog;
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(dialog.m_strServer, "picked-host");
    }
    // Every queued handler must have run. The expectations inside a handler whose dialog never
    // appeared would otherwise go unnoticed.
    EXPECT_EQ(driver.Pending(), 0u);
    // The source is shared by the whole process, so the one that was set before is put back for
    // the tests that follow.
    caseopen::SetNetworkComputerSource(before);
}

// The browse button lists the computers the network announces, the typed
// one selected; the one picked goes into the edit, a cancel keeps
// what was typed, and a network with no computers gets the entry box.
TEST(CSelectServerDlg, BrowseListsTheNetworksComputers)
{
    std::optional<std::vector<std::string>> computers = std::vector<std::string>{"beta.local", "gamma.local"};
    // The source reads the local by reference, so the handler can change between two clicks what
    // the next browse finds.
    caseopen::NetworkComputerSource before = caseopen::SetNetworkComputerSource([&] { return computers; });
    DialogDriver driver;
    std::vector<std::string> listed;
    std::string selected;
    // Three browse clicks in one dialog: the first list is accepted, the second cancelled, and the
    // third click finds no computers and opens the entry box. The handlers queued below follow the
    // same order.
    driver.Then([&](QDialog& shown) {
        auto& dialog = As<CSelectServerDlg>(shown);
        Type(dialog.ServerEdit(), "beta.local");
        Click(dialog.BrowseButton());
        EXPECT_EQ(dialog.ServerEdit()->text(), "gamma.local");
        Click(dialog.BrowseButton());  // cancelled
        EXPECT_EQ(dialog.ServerEdit()->text(), "gamma.local");
        // An empty list means that the network was asked and nothing answered. It leads to the
        // same entry box as the missing list in the test above.
        computers = std::vector<std::string>{};
        Click(dialog.BrowseButton());  // nothing announced: the entry box
        EXPECT_EQ(dialog.ServerEdit()->text(), "typed-host");
        Click(dialog.OkButton());
    });
    driver.Then([&](QDialog& shown) {
        auto& list = As<caseopen::CSelectComputerDlg>(shown);
        EXPECT_EQ(list.windowTitle(), "Select the Quovella Repository Server");
        for (int row = 0; row < list.List()->count(); ++row)
            listed.push_back(list.List()->item(row)->text().toStdString());
        // Read before the row is changed, so it is the selection the list opened with: the
        // "beta.local" typed into the edit.
        selected = list.Selected();
        // Rows count from zero, so this picks "gamma.local".
        list.List()->setCurrentRow(1);
        Click(list.OkButton());
    });
    driver.Then([](QDialog& shown) { Click(As<caseopen::CSelectComputerDlg>(shown).CancelButton()); });
    driver.Then([](QDialog& shown) {
        auto& box = As<QInputDialog>(shown);
        box.setTextValue(QStringLiteral("typed-host"));
        box.accept();
    });
    CSelectServerDlg dialog;
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.m_strServer, "typed-host");
    EXPECT_EQ(listed, (std::vector<std::string>{"beta.local", "gamma.local"}));
    EXPECT_EQ(selected, "beta.local");
    EXPECT_EQ(driver.Pending(), 0u);
    caseopen::SetNetworkComputerSource(before);
}

// avahi-browse's parsable output: only resolved entries name a host; a host
// announced on several interfaces, protocols or services is listed once.
TEST(ParseAvahiBrowse, ResolvedHostsOnceEach)
{
    // The host is the seventh field. The "+" line is announced but not resolved and is skipped.
    // Three lines give alpha.local: over IPv4, over IPv6 and as ALPHA.local, so case doesn't make
    // a new host and the first spelling stays. The printer's name loses its final dot, the line
    // with five fields has no host and is dropped, and the last line counts although no newline
    // ends it.
    const std::string output =
        "+;eth0;IPv4;alpha;_workstation._tcp;local\n"
        "=;eth0;IPv4;alpha [00:11:22:33:44:55];_workstation._tcp;local;alpha.local;192.168.1.5;9;\n"
        "=;eth0;IPv6;alpha [00:11:22:33:44:55];_workstation._tcp;local;alpha.local;fe80::1;9;\n"
        "=;eth0;IPv4;Printer;_ipp._tcp;local;Zeta-Printer.local.;192.168.1.9;631;\"txtvers=1\"\n"
        "=;eth0;IPv4;Files;_smb._tcp;local;ALPHA.local;192.168.1.5;445;\n"
        "=;eth0;IPv4;short;_ssh._tcp\n"
        "=;eth0;IPv4;Beta;_ssh._tcp;local;beta.local;192.168.1.6;22;";
    // Sorted without regard to case: the input has the printer before beta, and a plain byte order
    // would put "Zeta" first, since capitals come before small letters.
    EXPECT_EQ(caseopen::ParseAvahiBrowse(output),
              (std::vector<std::string>{"alpha.local", "beta.local", "Zeta-Printer.local"}));
    EXPECT_TRUE(caseopen::ParseAvahiBrowse("").empty());
}

}  // namespace
