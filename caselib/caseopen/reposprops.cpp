/*
 * Lets the user edit a repository's logon settings and password, and choose the server on which to
 * look for a repository. The properties dialog works directly on the repository it was given: a
 * new password is applied as soon as its prompt is confirmed, the remember box only in OnOK. The
 * server dialog keeps its answer in m_strServer, which Browse can fill from a list of computers on
 * the network or, when there is no list, from a typed name. That list comes from an installed
 * source or else from avahi-browse, whose output is reduced to sorted host names without
 * duplicates.
 */
#include "caselib/caseopen/reposprops.h"

#include "base/sdlogger.h"
#include "caselib/caseopen/repositoryui.h"
#include "platform/spawn/spawn.h"
#include "adapters/ui/modal.h"
#include "repository/manager/networkconnection.h"
#include "repository/manager/reposrepository.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <strings.h>
#include <utility>

namespace caseopen {

// ---------------------------------------------------------------- properties

CReposPropertiesDlg::CReposPropertiesDlg(NGRepos::CRepository* repository, QWidget* parent)
    : CReposDialog("ReposPropertiesDlg", kIdd, parent), m_pRepository(repository)
{
    setWindowTitle(QStringLiteral("Edit Repository"));
    m_pRemember = new QCheckBox(QStringLiteral("Remember my logon settings"), this);
    SetControlId(m_pRemember, kIdcRemember);
    m_pChangePassword = MakeButton(this, "Change Password...", kIdcChangePassword);
    m_pMessage = new QLabel(QStringLiteral("<Message>"), this);
    // Plain text keeps Qt from taking the angle brackets of the placeholder, or of a later
    // message, for markup.
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setWordWrap(true);
    SetControlId(m_pMessage, kIdcMessage);
    m_pOk = MakeButton(this, "OK", 1);
    m_pOk->setDefault(true);
    m_pCancel = MakeButton(this, "Cancel", 2);
    m_pHelp = MakeButton(this, "Help", kIdcHelp);

    auto* left = new QVBoxLayout;
    left->addWidget(m_pRemember);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_pChangePassword);
    passwordRow->addStretch(1);
    left->addLayout(passwordRow);
    left->addWidget(m_pMessage);
    left->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addWidget(m_pHelp);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    // A null repository is allowed; the methods that use it test for it first.
    if (m_pRepository != nullptr)
        m_pRemember->setChecked(m_pRepository->IsAutoConnect());

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pHelp, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });
    connect(m_pChangePassword, &QPushButton::clicked, this, [this] { OnBnClickedChangePassword(); });
}

bool CReposPropertiesDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool CReposPropertiesDlg::OnInitDialog()");
    // The name is appended to the title set in the constructor: a repository shown as Cases gives
    // "Edit Repository (Cases)". A second call would append it again.
    if (m_pRepository != nullptr)
        setWindowTitle(windowTitle() + ToQString(" (" + m_pRepository->GetDisplayName(false) + ")"));
    // This comes before the sizing, because the message it sets decides how much height the
    // wrapped label needs.
    EnableControls();
    adjustSize();
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizeHint().width());
    CReposDialog::OnInitDialog();
    return true;
}

// Decides whether the password can be changed here and, if not, which reason to show. The tests go
// from the strongest obstacle down: active directory, a user in state 'X', then no user at all.
// With the online side disconnected and the offline side connected with active directory on,
// directory is true and the button is disabled whatever the user lookup gives.
void CReposPropertiesDlg::EnableControls()
{
    SDLOG_DEBUG("void CReposPropertiesDlg::EnableControls()");
    if (m_pRepository == nullptr)
        return;
    // When a repository call throws, the error is logged and the dialog stays usable, with the
    // controls in the state they had reached.
    try {
        NGRepos::CRepNetwork& online = m_pRepository->Online();
        NGRepos::CRepNetwork& offline = m_pRepository->Offline();
        // The offline connection is asked only when the online one is not connected; with neither
        // connected this stays false.
        bool directory = false;
        if (online.IsConnected())
            directory = online.ActiveDirectoryEnabled();
        else if (offline.IsConnected())
            directory = offline.ActiveDirectoryEnabled();

        // A box that is already checked stays enabled for an unknown user too, so that remembering
        // can still be switched off.
        m_pRemember->setEnabled(m_pRepository->IsUserKnown(NGRepos::kDefaultSessionId) || m_pRemember->isChecked());

        const QVFC::TPtr<QVDB::IUser> user = online.User(NGRepos::kDefaultSessionId);
        // The message stays empty only in the branch that allows the change, so the label gives a
        // reason exactly when the button is disabled.
        const char* message = "";
        bool canChange = false;
        if (directory)
            message = "Password may not be set for repositories using active directory.";
        else if (user && user->state == 'X')
            message = "Permission to change your password has not been granted by the repository administrator.";
        else if (user)
            canChange = true;
        else
            message = "You must be connected and logged on to the network repository in order to change your "
                      "password.";
        m_pChangePassword->setEnabled(canChange);
        m_pMessage->setText(ToQString(message));
    } catch (...) {
        SDLOG_ERROR("CReposPropertiesDlg::EnableControls - exception while accessing repository properties.");
    }
}

void CReposPropertiesDlg::OnBnClickedChangePassword()
{
    SDLOG_DEBUG("void CReposPropertiesDlg::OnBnClickedChangePassword()");
    if (m_pRepository == nullptr)
        return;
    CReposPasswordDlg dialog(m_pRepository->GetDisplayName(false), m_pRepository->IsRemoteAccess(), nullptr, this);
    if (dialog.DoModal() != 1)
        return;
    // A reference avoids one more copy of the password that would need wiping; the dialog lives
    // until this method returns.
    const std::string& typed = dialog.m_strNewPassword;
    // The prompt was given null as the current password and so could not compare. An unchanged
    // password ends here, with nothing written.
    if (typed == m_pRepository->m_strPassword)
        return;
    WipeText(m_pRepository->m_strPassword);
    m_pRepository->m_strPassword = typed;
    try {
        NGRepos::CRepNetwork* connections[] = {&m_pRepository->Online(), &m_pRepository->Offline()};
        // Both connections are visited, and one without a user for the default session is passed
        // over.
        for (NGRepos::CRepNetwork* connection : connections) {
            if (const QVFC::TPtr<QVDB::IUser> user = connection->User(NGRepos::kDefaultSessionId)) {
                user->password.SetPlainText(typed);
                if (!user->Store(0))
                    SDLOG_ERROR("The new password could not be stored in the repository.");
            }
        }
    } catch (const QVDB::Exception&) {
        SDLOG_ERROR("The new password could not be stored in the repository.");
    }
    // The order of the tests matters: with auto-connect off, SaveSettings is not called at all.
    if (m_pRepository->IsAutoConnect() && !m_pRepository->SaveSettings())
        SDLOG_ERROR("The repository entry could not be saved.");
}

void CReposPropertiesDlg::OnBnClickedHelp()
{
    ShowHelpTopic(kHelpTopic);
}

// Cancel drops a change of the remember box, but it does not undo a password change already made
// from this dialog.
void CReposPropertiesDlg::OnOK()
{
    SDLOG_DEBUG("void CReposPropertiesDlg::OnOK()");
    if (m_pRepository != nullptr)
        m_pRepository->SetAutoConnect(m_pRemember->isChecked(), true);
    CReposDialog::OnOK();
}

// ---------------------------------------------------------------- server

CSelectServerDlg::CSelectServerDlg(QWidget* parent) : CReposDialog("SelectServerDlg", kIdd, parent)
{
    setWindowTitle(QStringLiteral("Add Repository Server"));
    auto* prompt = new QLabel(QStringLiteral("Enter a server name or IP address to locate the Repository"), this);
    SetControlId(prompt, kIdcPrompt);
    m_pServer = new QLineEdit(this);
    SetControlId(m_pServer, kIdcServer);
    m_pBrowse = MakeButton(this, "...", kIdcBrowse);
    m_pOk = MakeButton(this, "OK", 1);
    m_pOk->setDefault(true);
    m_pCancel = MakeButton(this, "Cancel", 2);
    m_pLocate = MakeButton(this, "&Locate", kIdcLocate);
    m_pHelp = MakeButton(this, "&Help", kIdcHelp);

    auto* grid = new QGridLayout;
    grid->addWidget(prompt, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Server:"), this), 1, 0);
    grid->addWidget(m_pServer, 1, 1);
    grid->addWidget(m_pBrowse, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addWidget(m_pLocate);
    buttons->addWidget(m_pHelp);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });
    connect(m_pLocate, &QPushButton::clicked, this, [this] { OnBnClickedLocate(); });
    connect(m_pHelp, &QPushButton::clicked, this, [this] { OnBnClickedHelp(); });
}

bool CSelectServerDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool CSelectServerDlg::OnInitDialog()");
    m_pServer->setText(ToQString(m_strServer));
    adjustSize();
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizeHint().width());
    CReposDialog::OnInitDialog();
    m_pServer->setFocus();
    return true;
}

void CSelectServerDlg::OnOK()
{
    m_strServer = FromQString(m_pServer->text());
    CReposDialog::OnOK();
}

void CSelectServerDlg::OnBnClickedBrowse()
{
    SDLOG_DEBUG("void CSelectServerDlg::OnBnClickedBrowse()");
    const std::string current = FromQString(m_pServer->text());
    std::optional<std::vector<std::string>> computers;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        computers = ListNetworkComputers();
        // Restored before the list or the input box opens, which would otherwise appear under the
        // wait cursor.
        QApplication::restoreOverrideCursor();
    }
    std::string picked;
    // No value means that the search failed, an empty list that it found nothing; in both cases
    // the user types the name instead.
    if (computers && !computers->empty()) {
        CSelectComputerDlg list(*computers, current, this);
        if (RunModal(list) == QDialog::Accepted)
            picked = list.Selected();
    } else {
        picked = AskServerName(this, current);
    }
    // An empty name stands for a cancelled box, a list without a selected row or an emptied input;
    // the server entered before is then kept.
    if (picked.empty())
        return;
    // The member is set at once, not only in OnOK, so the picked name is also there when the
    // dialog is left through Locate.
    m_strServer = picked;
    m_pServer->setText(ToQString(picked));
}

void CSelectServerDlg::OnBnClickedLocate()
{
    // This way out bypasses OnOK, so text typed into the edit is not copied to m_strServer. The
    // caller recognises it by the result of DoModal.
    EndDialog(kResultLocate);
}

void CSelectServerDlg::OnBnClickedHelp()
{
    ShowHelpTopic(kHelpTopic);
}

namespace {

// Empty until a source is installed; ListNetworkComputers then runs avahi-browse.
NetworkComputerSource& ComputerSource()
{
    static NetworkComputerSource source;
    return source;
}

std::optional<std::vector<std::string>> BrowseWithAvahi()
{
    spawn::Options options;
    options.out = spawn::Output::Capture;
    // Only standard output is captured, so diagnostics cannot mix with the lines to be parsed.
    options.err = spawn::Output::Discard;
    // Resolved entries only, and ending once the daemon's cache is told.
    const spawn::Result result =
        spawn::Run({"avahi-browse", "--all", "--resolve", "--terminate", "--parsable", "--no-db-lookup"}, options);
    // A failed run is reported as no value, which keeps it apart from a good run that found no
    // computers.
    if (!result.ExitedZero())
        return std::nullopt;
    return ParseAvahiBrowse(result.captured);
}

}  // namespace

// Returns the source that was installed before, so that a caller can put it back. Installing an
// empty one returns to avahi-browse.
NetworkComputerSource SetNetworkComputerSource(NetworkComputerSource source)
{
    NetworkComputerSource previous = std::move(ComputerSource());
    ComputerSource() = std::move(source);
    return previous;
}

std::optional<std::vector<std::string>> ListNetworkComputers()
{
    return ComputerSource() ? ComputerSource()() : BrowseWithAvahi();
}

// Collects the host field of each resolved record. The line
// "=;eth0;IPv4;Files;_smb._tcp;local;Alpha.;addr;445;" splits into ten fields; field 6 is
// "Alpha.", which is stored as "Alpha". A later record for "alpha" adds nothing.
std::vector<std::string> ParseAvahiBrowse(const std::string& output)
{
    // "=;interface;protocol;name;type;domain;host;address;port;txt"
    constexpr size_t kHostField = 6;
    std::vector<std::string> hosts;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line without a newline runs to the end of the text; start then becomes size + 1
        // and the loop ends.
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("=;", 0) != 0)
            continue;
        std::vector<std::string> fields;
        size_t from = 0;
        // Empty fields are kept so that the positions stay right: "a;;b" gives "a", "" and "b".
        // The piece after the last semicolon is stored before the loop is left.
        for (;;) {
            const size_t semi = line.find(';', from);
            fields.push_back(line.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
            if (semi == std::string::npos)
                break;
            from = semi + 1;
        }
        // At least eight fields are required, the host at index 6 and one after it, so a line cut
        // off within the host name is not used.
        if (fields.size() <= kHostField + 1)
            continue;
        std::string host = fields[kHostField];
        // The closing dot of a fully qualified name is dropped, so that both spellings count as
        // one host. A host of just "." becomes empty and is skipped below.
        if (!host.empty() && host.back() == '.')
            host.pop_back();
        if (host.empty())
            continue;
        // A computer turns up once for each service, interface and protocol. Case is ignored, as
        // in host names generally, and the first spelling found is kept.
        const bool seen = std::any_of(hosts.begin(), hosts.end(),
                                      [&](const std::string& known) { return strcasecmp(known.c_str(), host.c_str()) == 0; });
        if (!seen)
            hosts.push_back(host);
    }
    // Sorting without regard to case puts "beta" before "Gamma"; a plain comparison of bytes would
    // put the capital first.
    std::stable_sort(hosts.begin(), hosts.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return hosts;
}

// This is a plain QDialog, not a CReposDialog, so the caller runs it through RunModal and compares
// the answer with QDialog::Accepted.
CSelectComputerDlg::CSelectComputerDlg(const std::vector<std::string>& computers, const std::string& current,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select the Quovella Repository Server"));
    m_pList = new QListWidget(this);
    for (const std::string& computer : computers) {
        m_pList->addItem(ToQString(computer));
        // The item has just been added, so its row is count() - 1. The server already entered is
        // preselected if it is in the list, whatever its case.
        if (strcasecmp(computer.c_str(), current.c_str()) == 0)
            m_pList->setCurrentRow(m_pList->count() - 1);
    }
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pList, 1);
    top->addLayout(buttons);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::string CSelectComputerDlg::Selected() const
{
    // The current item may have the focus without being selected, so both are required; otherwise
    // the empty result means no choice.
    const QListWidgetItem* item = m_pList->currentItem();
    return item != nullptr && item->isSelected() ? FromQString(item->text()) : std::string();
}

std::string AskServerName(QWidget* parent, const std::string& current)
{
    QInputDialog box(parent);
    box.setWindowTitle(QStringLiteral("Select the Quovella Repository Server"));
    box.setLabelText(QStringLiteral("Computer name or address:"));
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(ToQString(current));
    if (RunModal(box) != QDialog::Accepted)
        return std::string();
    // Trimming makes an input of blanks count as empty, which the caller treats like Cancel.
    return FromQString(box.textValue().trimmed());
}

}  // namespace caseopen
