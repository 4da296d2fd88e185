#include "caselib/caseopen/managerepos.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "caselib/caseopen/caseopenglobal.h"
#include "caselib/caseopen/reposprops.h"
#include "caselib/framework/reposctlr.h"
#include "adapters/ui/profile.h"
#include "repository/business/discover.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/iuser.h"
#include "repository/manager/networkconnection.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/ras/rasbuilder.h"
#include "repository/manager/repositoryupgraderules.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"
#include "widgets/progressdlg.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>
#include <strings.h>
#include <utility>
#include <vector>

namespace caseopen {

namespace {

// The port discovery records for a server that names none of its own.
constexpr int32_t kDefaultRepositoryPort = 3050;


constexpr const char* kSettingsSection = "Settings\\ManageReposDlg";
constexpr int kColumns = 5;
constexpr int kRepositoryRole = Qt::UserRole;

// Repository exception codes of the network builder beyond the back end's
// own list: the server's certificate is not valid, and the remote access
// server's version does not fit.
enum ECheckExceptionCode : int32_t { kCodeCertificate = 27, kCodeRasVersion = 32 };

CManageReposDlg::CheckBuilderMaker& CheckMaker()
{
    static CManageReposDlg::CheckBuilderMaker maker;
    return maker;
}

CManageReposDlg::Discoverer& DiscoverHook()
{
    static CManageReposDlg::Discoverer discoverer;
    return discoverer;
}

QVFC::TPtr<QVDB::IFactoryBuilder> MakeCheckBuilder(const QVDB::SConnect& connect, bool fallback)
{
    if (CheckMaker())
        return CheckMaker()(connect, fallback);
    return QVFC::TPtr<QVDB::IFactoryBuilder>(new NGDBRAS::LFactoryBuilderRasImpl(&connect, false, fallback, false));
}

std::string FormatText(const char* format, const std::string& a, const std::string& b)
{
    std::vector<char> buffer(std::char_traits<char>::length(format) + a.size() + b.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), format, a.c_str(), b.c_str());
    return buffer.data();
}

std::string FormatText4(const char* format, const std::string& a, const std::string& b, const std::string& c,
                        const std::string& d)
{
    std::vector<char> buffer(std::char_traits<char>::length(format) + a.size() + b.size() + c.size() + d.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    return buffer.data();
}

std::string HostOf(NGRepos::CRepository* repository)
{
    return std::string(repository->Online().m_Connect.GetFormattedHost(true, true));
}

// Disables a dialog's own controls while it lives. The dialog itself stays
// enabled: disabling it would disable the progress window it owns, and with
// it the Cancel the user needs.
class CDisabled {
public:
    explicit CDisabled(QWidget* window)
    {
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isEnabled()) {
                child->setEnabled(false);
                m_controls.push_back(child);
            }
        }
    }
    ~CDisabled()
    {
        for (const QPointer<QWidget>& control : m_controls) {
            if (control)
                control->setEnabled(true);
        }
    }
    CDisabled(const CDisabled&) = delete;
    CDisabled& operator=(const CDisabled&) = delete;

private:
    std::vector<QPointer<QWidget>> m_controls;
};

}  // namespace

CManageReposDlg::CheckBuilderMaker CManageReposDlg::SetCheckBuilderMaker(CheckBuilderMaker maker)
{
    CheckBuilderMaker old = std::move(CheckMaker());
    CheckMaker() = std::move(maker);
    return old;
}

CManageReposDlg::Discoverer CManageReposDlg::SetDiscoverer(Discoverer discoverer)
{
    Discoverer old = std::move(DiscoverHook());
    DiscoverHook() = std::move(discoverer);
    return old;
}

CManageReposDlg::CManageReposDlg(NGRepos::CReposManager* manager, QWidget* parent)
    : CReposDialog("ManageReposDlg", kIdd, parent), m_pManager(manager)
{
    setWindowTitle(QStringLiteral("Repositories"));
    m_pList = new QTreeWidget(this);
    SetControlId(m_pList, kIdcList);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setColumnCount(kColumns);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);

    m_pClose = MakeButton(this, "Close", 1);
    m_pClose->setDefault(true);
    m_pLogon = MakeButton(this, "Logon", kIdcLogon);
    m_pEdit = MakeButton(this, "Edit...", kIdcEdit);
    m_pAdd = MakeButton(this, "Add...", kIdcAdd);
    m_pRemove = MakeButton(this, "Remove", kIdcRemove);
    m_pHelp = MakeButton(this, "Help", kIdcHelp);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_pClose, m_pLogon, m_pEdit, m_pAdd, m_pRemove, m_pHelp})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addWidget(m_pList, 1);
    top->addLayout(buttons);

    connect(m_pClose, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pLogon, &QPushButton::clicked, this, [this] { OnBnClickedReposLogonBtn(); });
    connect(m_pEdit, &QPushButton::clicked, this, [this] { OnBnClickedReposEditBtn(); });
    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnBnClickedReposAddBtn(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { OnBnClickedReposRemoveBtn(); });
    connect(m_pHelp, &QPushButton::clicked, this, [this] { OnBnClickedReposHelpBtn(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnBnClickedReposEditBtn(); });
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(m_pList, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { ShowContextMenu(position); });
}

CManageReposDlg::~CManageReposDlg()
{
    if (m_bInitialised)
        SaveColumnWidths();
}

bool CManageReposDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool CManageReposDlg::OnInitDialog()");
    if (m_pManager == nullptr) {
        SDLOG_ERROR("Unable to acquire repository manager.");
        QTimer::singleShot(0, this, [this] { done(2); });
        return false;
    }
    resize(640, 300);
    InitColumns();
    FillList();
    CReposDialog::OnInitDialog();
    m_bInitialised = true;
    return true;
}

void CManageReposDlg::showEvent(QShowEvent* event)
{
    CReposDialog::showEvent(event);
    if (!m_bShownOnce && m_pManager != nullptr) {
        m_bShownOnce = true;
        if (m_pList->topLevelItemCount() == 0)
            QTimer::singleShot(0, this, [this] { OnBnClickedReposAddBtn(); });
    }
}

void CManageReposDlg::InitColumns()
{
    m_pList->setHeaderLabels({QString(), QStringLiteral("Repository Name"), QStringLiteral("Server Name"),
                              QStringLiteral("Status"), QStringLiteral("Logged on as")});
    const int defaults[kColumns] = {30, std::max(m_pList->viewport()->width() - 394, 100), 204, 80, 80};
    for (int column = 0; column < kColumns; ++column)
        m_pList->setColumnWidth(column, GetProfileInt(kSettingsSection, std::to_string(column), defaults[column]));
}

void CManageReposDlg::SaveColumnWidths()
{
    const bool stored = WriteProfileValues([this] {
        bool written = true;
        for (int column = 0; column < kColumns; ++column)
            written = WriteProfileInt(kSettingsSection, std::to_string(column), m_pList->columnWidth(column)) && written;
        return written;
    });
    if (!stored)
        SDLOG_ERROR("The column widths of the repository list could not be stored.");
}

void CManageReposDlg::FillList()
{
    m_pList->clear();
    for (const auto& repository : m_pManager->m_Repositories) {
        if (!repository->IsLocal())
            InsertRepository(repository.get());
    }
    SortList();
    if (m_pList->topLevelItemCount() > 0)
        SelectItem(0);
    UpdateButtons();
}

int CManageReposDlg::InsertRepository(NGRepos::CRepository* repository)
{
    auto* item = new QTreeWidgetItem;
    const int image = repository->IsRemoteAccess() ? kImageRemoteAccess : kImageRepository;
    item->setData(0, kImageRole, image);
    item->setIcon(0, style()->standardIcon(image == kImageRemoteAccess ? QStyle::SP_DriveNetIcon
                                                                        : QStyle::SP_DriveHDIcon));
    item->setData(0, kRepositoryRole, QVariant::fromValue(static_cast<void*>(repository)));
    m_pList->addTopLevelItem(item);
    const int row = m_pList->indexOfTopLevelItem(item);
    UpdateReposText(row, repository);
    return row;
}

void CManageReposDlg::UpdateReposText(int row, NGRepos::CRepository* repository)
{
    QTreeWidgetItem* item = row >= 0 ? m_pList->topLevelItem(row) : nullptr;
    if (item == nullptr || repository == nullptr) {
        SDLOG_ERROR("CManageReposDlg::UpdateReposText invalid item");
        return;
    }
    item->setText(1, ToQString(repository->GetDisplayName(false)));
    QVDB::SConnectBase& connect = repository->Online().m_Connect;
    const std::string server = connect.AppearsURL() ? std::string(connect.host)
                                                     : std::string(connect.GetFormattedHost(true, true));
    item->setText(2, ToQString(server));
    const char* status = "Logged off";
    if (repository->Online().User(NGRepos::kDefaultSessionId))
        status = "OK";
    else if (repository->Offline().User(NGRepos::kDefaultSessionId))
        status = "Offline";
    item->setText(3, QString::fromLatin1(status));
    item->setText(4, repository->IsUserKnown(NGRepos::kDefaultSessionId) ? ToQString(repository->m_strUserName)
                                                                         : QString());
}

int CManageReposDlg::CompareRepositories(const NGRepos::CRepository* left, const NGRepos::CRepository* right)
{
    if (left == nullptr || right == nullptr)
        return -1;
    return strcasecmp(left->GetName().c_str(), right->GetName().c_str());
}

void CManageReposDlg::SortList()
{
    NGRepos::CRepository* selected = GetSelectedRepository();
    std::vector<QTreeWidgetItem*> items;
    while (m_pList->topLevelItemCount() > 0)
        items.push_back(m_pList->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        auto* left = static_cast<NGRepos::CRepository*>(a->data(0, kRepositoryRole).value<void*>());
        auto* right = static_cast<NGRepos::CRepository*>(b->data(0, kRepositoryRole).value<void*>());
        if (left == nullptr || right == nullptr)
            return left == nullptr && right != nullptr;
        return CompareRepositories(left, right) < 0;
    });
    for (QTreeWidgetItem* item : items)
        m_pList->addTopLevelItem(item);
    const int row = FindRow(selected);
    if (row >= 0)
        SelectItem(row);
}

NGRepos::CRepository* CManageReposDlg::RowRepository(int row) const
{
    QTreeWidgetItem* item = row >= 0 ? m_pList->topLevelItem(row) : nullptr;
    if (item == nullptr)
        return nullptr;
    return static_cast<NGRepos::CRepository*>(item->data(0, kRepositoryRole).value<void*>());
}

int CManageReposDlg::FindRow(const NGRepos::CRepository* repository) const
{
    if (repository == nullptr)
        return -1;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        if (RowRepository(row) == repository)
            return row;
    }
    return -1;
}

NGRepos::CRepository* CManageReposDlg::GetSelectedRepository() const
{
    QTreeWidgetItem* item = m_pList->currentItem();
    if (item == nullptr || !item->isSelected())
        return nullptr;
    return RowRepository(m_pList->indexOfTopLevelItem(item));
}

void CManageReposDlg::SelectItem(int row)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr)
        return;
    m_pList->setCurrentItem(item);
    item->setSelected(true);
    m_pList->scrollToItem(item);
}

void CManageReposDlg::UpdateButtons()
{
    NGRepos::CRepository* repository = GetSelectedRepository();
    const bool known = repository != nullptr && repository->IsUserKnown(NGRepos::kDefaultSessionId);
    m_pLogon->setText(known ? QStringLiteral("Logoff") : QStringLiteral("Logon"));
    m_pLogon->setEnabled(repository != nullptr);
    m_pRemove->setEnabled(repository != nullptr);
    m_pEdit->setEnabled(repository != nullptr);
}

// ---------------------------------------------------------------- commands

void CManageReposDlg::OnBnClickedReposLogonBtn()
{
    SDLOG_DEBUG("void CManageReposDlg::OnBnClickedReposLogonBtn()");
    NGRepos::CRepository* repository = GetSelectedRepository();
    if (repository == nullptr)
        return;
    try {
        if (ToggleLogon(repository))
            UpdateReposText(FindRow(repository), repository);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        e->ReportError();
    } catch (const QVDB::Exception& e) {
        SDShowReport(std::string(e.GetMessage()), kMbIconExclamation);
    }
}

bool CManageReposDlg::ToggleLogon(NGRepos::CRepository* repository)
{
    const bool done = repository->IsUserKnown(NGRepos::kDefaultSessionId) ? Logoff(repository) : Logon(repository);
    if (done)
        UpdateButtons();
    return done;
}

bool CManageReposDlg::Logoff(NGRepos::CRepository* repository)
{
    SDLOG_DEBUG("bool CManageReposDlg::Logoff(NGRepos::CRepository*)");
    // An online case of this repository left open would outlive its
    // session: the logoff closes it first, and a refused close keeps both.
    return NGGlobal::LogoffRepository(repository);
}

bool CManageReposDlg::Logon(NGRepos::CRepository* repository)
{
    SDLOG_DEBUG("bool CManageReposDlg::Logon(NGRepos::CRepository*)");
    std::shared_ptr<NGRepos::IUpgradeCallbackManager> callbacks = GetUpgradeCallbackMgr();
    QVDB::SLoginRequirements requirements;
    m_pManager->GetLoginRequirements(requirements);
    std::string onlineSession;
    std::string offlineSession;
    return repository->Connect(true, callbacks.get(), &requirements, true, 0, &onlineSession, &offlineSession);
}

std::shared_ptr<NGRepos::IUpgradeCallbackManager> CManageReposDlg::GetUpgradeCallbackMgr()
{
    return NGGlobal::CreateSecondaryRepositoryUpgradeCallbacks(this);
}

std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> CManageReposDlg::CreateUpgradeRules(const std::string&,
                                                                                          bool secondary)
{
    if (secondary)
        return std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForSecondaryClients>();
    return std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForClientsSeekingRepositories>();
}

bool CManageReposDlg::HasOpenCaseIn(const NGRepos::CRepository* repository) const
{
    if (repository == nullptr)
        return false;
    std::shared_ptr<bnd::CRepositoryCtlr> ctlr = bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr);
    const NGRepos::CCase* current = ctlr ? ctlr->GetActiveCase() : nullptr;
    const NGRepos::CRepository* owner = current != nullptr ? current->GetRepository() : nullptr;
    return owner != nullptr && owner->GetId() == repository->GetId();
}

std::string CManageReposDlg::ApplicationName() const
{
    // The application's profile key ends in its name.
    const std::optional<std::string> path = ApplicationProfileKeyPath();
    if (!path)
        return std::string();
    const size_t slash = path->find_last_of('\\');
    return slash == std::string::npos ? *path : path->substr(slash + 1);
}

void CManageReposDlg::ShowContextMenu(const QPoint& position)
{
    QTreeWidgetItem* item = m_pList->itemAt(position);
    if (item == nullptr)
        return;
    SelectItem(m_pList->indexOfTopLevelItem(item));
    NGRepos::CRepository* repository = GetSelectedRepository();
    if (repository == nullptr)
        return;
    QMenu menu(this);
    const bool known = repository->IsUserKnown(NGRepos::kDefaultSessionId);
    QAction* logon = menu.addAction(known ? QStringLiteral("Logoff") : QStringLiteral("Logon"));
    logon->setData(known ? kIdLogonCommand2 : kIdLogonCommand);
    QAction* properties = menu.addAction(QStringLiteral("Properties..."));
    QAction* chosen = menu.exec(m_pList->viewport()->mapToGlobal(position));
    if (chosen == logon)
        OnBnClickedReposLogonBtn();
    else if (chosen == properties)
        OnBnClickedReposEditBtn();
}

void CManageReposDlg::OnBnClickedReposEditBtn()
{
    EditRepository();
}

void CManageReposDlg::EditRepository()
{
    SDLOG_DEBUG("void CManageReposDlg::EditRepository()");
    NGRepos::CRepository* repository = GetSelectedRepository();
    if (repository == nullptr)
        return;
    CReposPropertiesDlg dialog(repository, this);
    dialog.DoModal();
}

void CManageReposDlg::OnBnClickedReposHelpBtn()
{
    ShowHelpTopic(kHelpTopic);
}

void CManageReposDlg::OnBnClickedReposRemoveBtn()
{
    SDLOG_DEBUG("void CManageReposDlg::OnBnClickedReposRemoveBtn()");
    NGRepos::CRepository* repository = GetSelectedRepository();
    if (repository == nullptr)
        return;
    if (!repository->IsRemovable()) {
        SDShowReport("This repository was set up by your administrator. You cannot remove it.", kMbIconExclamation);
        return;
    }
    if (HasOpenCaseIn(repository)) {
        SDShowReport("The currently open case is in this repository.\r\n\r\nPlease close the case before attempting "
                     "to remove this repository.",
                     kMbIconExclamation);
        return;
    }
    if (const QVFC::TPtr<QVDB::IUser> offlineUser = repository->Offline().User(NGRepos::kDefaultSessionId)) {
        std::vector<QVDB::SCaseEntry> offlineCases;
        try {
            offlineUser->GetCases(offlineCases, QVDB::ICase::kUserOffline);
        } catch (const QVDB::Exception&) {
            offlineCases.clear();
        }
        if (!offlineCases.empty()) {
            SDShowReport("You currently have cases offline from this repository.\r\n\r\nPlease replicate all cases "
                         "back to the network before attempting to remove this repository.",
                         kMbIconExclamation);
            return;
        }
    }
    const std::string question =
        FormatText("Are you sure you want to remove the '%s' repository?", repository->GetName(), std::string());
    if (SDShowReport(question, kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes)
        return;

    const int row = FindRow(repository);
    const int count = m_pList->topLevelItemCount();
    m_pList->clearSelection();
    m_pList->setCurrentItem(nullptr);
    if (row + 1 < count)
        SelectItem(row + 1);
    else if (row > 0)
        SelectItem(row - 1);
    // The row goes before the repository it points to.
    QTreeWidgetItem* item = m_pList->takeTopLevelItem(row);
    if (m_pManager->RemoveRepository(repository, true)) {
        delete item;
        UpdateButtons();
        return;
    }
    m_pList->insertTopLevelItem(row, item);
    SelectItem(row);
    UpdateButtons();
    SDShowReport("Failed to remove repository", kMbOk);
}

// ---------------------------------------------------------------- adding

void CManageReposDlg::OnBnClickedReposAddBtn()
{
    SDLOG_DEBUG("void CManageReposDlg::OnBnClickedReposAddBtn()");
    std::string server;
    for (;;) {
        CSelectServerDlg dialog(this);
        dialog.m_strServer = server;
        const int result = dialog.DoModal();
        server = dialog.m_strServer;
        if (result == CSelectServerDlg::kResultLocate) {
            bool cancelled = false;
            if (LocateRepositories(cancelled)) {
                SortList();
                return;
            }
            if (cancelled)
                return;
            SDShowReport("No new repositories were located.", kMbIconAsterisk);
        } else if (result == 1) {
            if (server.empty()) {
                SDShowReport("No new repository was specified.", kMbIconAsterisk);
            } else if (AddRepository(server)) {
                return;
            }
        } else {
            return;
        }
    }
}

bool CManageReposDlg::AddRepository(const std::string& server)
{
    SDLOG_DEBUG("bool CManageReposDlg::AddRepository(const std::string&)");
    const char* caption = "Connecting to selected Repository...";
    CGenericProgress progress(this);
    progress.Create();
    progress.Start(caption, 4);
    progress.SetMessage(caption);
    progress.SetDetail("Logging On...");
    progress.Step(1);
    bool listed = false;
    int32_t outcome = -1;
    NGRepos::CRepository* added = nullptr;
    {
        CDisabled disabled(this);
        try {
            NGRepos::SRepositoryInfo info;
            info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
            info.m_Connect.host = server;
            bool remoteAccess = false;
            const int code = CheckRepository(info, remoteAccess, true, true);
            progress.Step(1);
            progress.SetDetail("Validating Repository List...");
            if (code != kCheckOk) {
                progress.Hide();
                ShowConnectError(code, server);
                return false;
            }
            added = m_pManager->AddRepository(info, outcome);
            progress.Step(1);
            progress.SetDetail("Updating Repository List...");
            if (added != nullptr) {
                int row = FindRow(added);
                if (outcome == NGRepos::CReposManager::eAddedNew || row < 0) {
                    row = InsertRepository(added);
                    SelectItem(row);
                    SortList();
                } else {
                    SelectItem(row);
                }
                listed = FindRow(added) >= 0;
            }
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            e->ReportError();
            listed = false;
        } catch (const QVDB::Exception& e) {
            SDShowReport(std::string(e.GetMessage()), kMbIconExclamation);
            listed = false;
        } catch (const std::exception& e) {
            SDShowReport(e.what(), kMbIconExclamation);
            listed = false;
        }
        progress.SetPos(4);
    }
    UpdateButtons();
    if (outcome == NGRepos::CReposManager::eHostMoved && added != nullptr) {
        progress.Hide();
        SDShowReport(FormatText("A Repository in your list has the same identification number.\r\nYou cannot have two "
                                "Repositories with the same identification number.\r\n\r\nPlease remove the old "
                                "Repository called %s on %s from your list before adding the new one.",
                                added->GetName(), HostOf(added)),
                     kMbOk);
    }
    progress.OnOK();
    return listed;
}

int CManageReposDlg::CheckRepository(NGRepos::SRepositoryInfo& info, bool& remoteAccess, bool secondary,
                                     bool fallback)
{
    SDLOG_DEBUG("int CManageReposDlg::CheckRepository(NGRepos::SRepositoryInfo&, bool&, bool, bool)");
    QVFC::TPtr<QVDB::IFactoryBuilder> builder = MakeCheckBuilder(info.m_Connect, fallback);
    if (!builder)
        return kCheckFailed;
    NGRepos::CSuspendNetworkErrors suspended(m_pManager);
    const std::string host(info.m_Connect.GetFormattedHost(true, true));
    int result = kCheckFailed;
    try {
        std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> rules = CreateUpgradeRules(host, secondary);
        if (auto* named = dynamic_cast<NGRepos::CBaseRepositoryDBUpgradeRules*>(rules.get()))
            named->m_strApplicationName = ApplicationName();
        // An older repository is upgraded only when the user agrees.
        std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback =
            NGGlobal::CreateRepositoryUpgradeQuestion(std::move(rules), this);
        if (builder->Init(callback, nullptr, false)) {
            if (QVDB::SConnect* connect = builder->GetConnect())
                info.m_Connect = *connect;
            remoteAccess = builder->IsRemoteAccess();
            if (QVFC::TPtr<QVDB::IRepository> repository = builder->GetRepository()) {
                info.m_Id = repository->uid;
                info.m_strName = std::string(repository->GetName());
                result = kCheckOk;
            }
        }
    } catch (const QVDB::Exception& e) {
        SDLOG_INFO(FormatText("Error connecting to Quovella Repository service on '%s':\r\n\r\n%s", host,
                              std::string(e.GetMessage())));
        switch (e.GetCode()) {
        case QVDB::kCodeVersion:
            result = kCheckVersion;
            break;
        case kCodeCertificate:
            result = kCheckCertificate;
            break;
        case kCodeRasVersion:
            result = kCheckRasVersion;
            break;
        default:
            result = kCheckFailed;
            break;
        }
    }
    (void)builder->Close();  // the check only read the repository
    return result;
}

void CManageReposDlg::ShowConnectError(int code, const std::string& server)
{
    if (code == kCheckVersion)
        return;
    std::string text;
    if (code == kCheckRasVersion) {
        text = "The Harl Quovella Remote Access Server that you are attempting to access is an incompatible version";
    } else if (code == kCheckCertificate) {
        text = FormatText("Failed to connect because the  SSL certificate for the Harl Quovella Repository server "
                          "\n(<%s>) is invalid, is formatted incorrectly,\n or resides on a server whose operating "
                          "system needs updating.\n\nPlease verify the authenticity of the SSL certificate, update as "
                          "necessary, \nand try again to connect to Harl Quovella Repository.",
                          server, std::string());
    } else {
        text = "Failed to connect to repository server " + server +
               ". Probable reasons for failure are:\n\nThe repository server is a Quovella 10 or older repository. "
               "Please upgrade the repository to the current Harl Quovella version.\n\nThe SQL Server instance "
               "hosting the repository database is stopped. The SQL Server instance needs to be started.\n\nA "
               "firewall is blocking the communication ports for the SQL Server instance hosting the repository "
               "database.\n\nThe IIS website hosting the RAS repository instance is stopped. The IIS website needs "
               "to be started.\n\nA firewall is blocking the communication ports for the website hosting the RAS "
               "repository.";
    }
    SDShowReport(text, kMbIconExclamation);
}

bool CManageReposDlg::LocateRepositories(bool& cancelled)
{
    SDLOG_DEBUG("bool CManageReposDlg::LocateRepositories(bool&)");
    cancelled = false;
    bool added = false;
    CGenericProgress progress(this, true);
    progress.Create();
    progress.Start("Locating Repositories...", -20);
    {
        CDisabled disabled(this);
        try {
            std::vector<std::string> known;
            m_pManager->GetServerList(known);
            std::vector<QVFC::LOpenSLP::ServiceURL> found;
            if (DiscoverHook())
                DiscoverHook()(found, &progress, &known);
            else
                NGDB::Discover(found, std::string(), &progress, &known);
            if (!found.empty()) {
                progress.SetMessage("Found Repositories...");
                cancelled = !progress.Step(0);
                for (const QVFC::LOpenSLP::ServiceURL& service : found) {
                    if (cancelled)
                        break;
                    std::string host(service.host);
                    // A cluster on a port of its own is reached on that port.
                    if (service.port > 0 && service.port != kDefaultRepositoryPort)
                        host += "," + std::to_string(service.port);
                    progress.SetDetail(FormatText("Validating %s...", host, std::string()));
                    NGRepos::SRepositoryInfo info;
                    info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
                    info.m_Connect.host = host;
                    bool remoteAccess = false;
                    if (CheckRepository(info, remoteAccess, false, false) == kCheckOk) {
                        int32_t outcome = -1;
                        NGRepos::CRepository* repository = m_pManager->AddRepository(info, outcome);
                        if (repository != nullptr && outcome == NGRepos::CReposManager::eAddedNew) {
                            InsertRepository(repository);
                            added = true;
                        } else if (repository != nullptr && outcome == NGRepos::CReposManager::eHostMoved) {
                            SDShowReport(FormatText4("A Repository called %s on %s has been located, however it has "
                                                     "the same identification number as another repository in your "
                                                     "list.\r\nYou cannot have two Repositories with the same "
                                                     "identification number.\r\n\r\nPlease remove the old Repository "
                                                     "called %s on %s from your list before adding the new one.",
                                                     info.m_strName, host, repository->GetName(), HostOf(repository)),
                                         kMbOk);
                        }
                    }
                    cancelled = !progress.Step(0);
                }
            }
        } catch (...) {
            SDLOG_ERROR("CManageReposDlg::OnBnClickedReposAddBtn - Unknown exception.");
        }
    }
    UpdateButtons();
    progress.OnOK();
    return added;
}

// ---------------------------------------------------------------- the wizard's variant

CManageReposDlgEx::CManageReposDlgEx(NGRepos::CReposManager* manager, const std::string& applicationName,
                                     QWidget* parent)
    : CManageReposDlg(manager, parent), m_strApplicationName(applicationName)
{
}

bool CManageReposDlgEx::OnInitDialog()
{
    // Close, Logon, Add, Help from the top.
    m_pEdit->hide();
    m_pRemove->hide();
    if (!CManageReposDlg::OnInitDialog())
        return false;
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    return true;
}

std::shared_ptr<NGRepos::IUpgradeCallbackManager> CManageReposDlgEx::GetUpgradeCallbackMgr()
{
    return NGGlobal::CreatePublisherRepositoryUpgradeCallbacks(this, m_strApplicationName);
}

std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> CManageReposDlgEx::CreateUpgradeRules(const std::string&,
                                                                                            bool)
{
    return std::make_shared<NGRepos::CRepositoryDBUpgradeRulesForPublisher>(
        m_strApplicationName.empty() ? nullptr : m_strApplicationName.c_str());
}

}  // namespace caseopen
