/*
 * Lets the user list, create, edit, copy, delete and pick the data groups of the open case. The
 * list control reads the visible groups from the registered manager, owns one group object per
 * row, and keeps edits in memory as a save list and a delete list. The dialog opens the properties
 * editor on a copy of a group and passes accepted results back to the list. The manager is asked
 * to store changes only when OK is pressed, and a select-only dialog skips that step. The row
 * selected at OK then moves out of the list as the chosen group.
 */
#include "caselib/caseopen/datagroupsdlg.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "caselib/framework/datagroupmanager.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <strings.h>
#include <utility>

namespace DataGroups {

namespace {

// Ignores case, so two names that differ only in case are equal to the sort. IsNameAvailable
// treats such names as the same through SameName.
bool NameLess(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Gives null when there is no registry or the registered object is not a group manager, so each
// caller has to test the result.
std::shared_ptr<bnd::IDataGroupManager> GroupManager(const std::shared_ptr<ObjReg::CObjectRegistry>& registry)
{
    if (!registry)
        return {};
    return std::dynamic_pointer_cast<bnd::IDataGroupManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(bnd::IDataGroupManager))));
}

// Returns null without a registry or a registered database manager. The pointer is borrowed from
// the manager, and callers here never delete it.
CBinderDB* OpenCaseDB(const std::shared_ptr<ObjReg::CObjectRegistry>& registry)
{
    if (!registry)
        return nullptr;
    auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    return manager ? manager->GetBinderDB(IBinderDBManager::eMainInstance) : nullptr;
}

// Shows the wait cursor for the length of a scope, also when an exception leaves it. Qt stacks
// override cursors, so each set needs exactly one restore; a copied object would restore twice,
// hence the deleted copies.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace

// ---------------------------------------------------------------- group list

CDataGroupListCtrl::CDataGroupListCtrl(std::shared_ptr<ObjReg::CObjectRegistry> registry, QWidget* parent)
    : TWnd<QTreeWidget>(parent), ObjReg::CObjectRegistryHint(registry)
{
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHeaderLabels({QStringLiteral("Name")});
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    // The click is handled here rather than by Qt's own sorting, because AddGroup picks its row
    // position itself and relies on the rows staying in m_bAscending order.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int) { OnHdnItemclick(); });
}

CDataGroupListCtrl::~CDataGroupListCtrl()
{
    // The save list only points at groups owned by m_rows, so clearing it destroys no group.
    m_toSave.clear();
}

void CDataGroupListCtrl::ShowSortArrow()
{
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(0, m_bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CDataGroupListCtrl::FillGroups()
{
    SDLOG_DEBUG("void DataGroups::CDataGroupListCtrl::FillGroups()");
    ShowSortArrow();
    std::shared_ptr<bnd::IDataGroupManager> manager = GroupManager(GetObjectRegistry());
    CBinderDB* db = OpenCaseDB(GetObjectRegistry());
    if (!manager || db == nullptr)
        return;
    std::vector<std::string> names;
    std::vector<int32_t> ids;
    manager->GetVisibleGroups(names, ids, db);
    std::vector<std::pair<std::string, int32_t>> pairs;
    // Names and ids come as parallel vectors. They are paired before sorting so that each id stays
    // with its name, and the shorter vector sets the count.
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i)
        pairs.emplace_back(names[i], ids[i]);
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return NameLess(a.first, b.first); });
    for (const auto& [name, id] : pairs)
        InsertRow(topLevelItemCount(), std::make_unique<CDataGroup>(id, name.c_str(), db));
}

// The item carries the raw address of its group. That address stays valid when m_rows grows, since
// only the unique_ptr moves and not the group. m_rows is in order of insertion, not of display, so
// a row number must never be used as an index into it.
void CDataGroupListCtrl::InsertRow(int row, std::unique_ptr<CDataGroup> group)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(" " + group->GetName()));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(group.get())));
    insertTopLevelItem(row, item);
    m_rows.push_back(std::move(group));
}

CDataGroup* CDataGroupListCtrl::GroupOfRow(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    // A row outside the list has no item and gives null.
    return item ? reinterpret_cast<CDataGroup*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

int CDataGroupListCtrl::GetSelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Gives -1 when nothing is selected; the callers turn that into a null group.
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.front());
}

CDataGroup* CDataGroupListCtrl::SelectedGroup() const
{
    const int row = GetSelectedRow();
    return row < 0 ? nullptr : GroupOfRow(row);
}

void CDataGroupListCtrl::OnHdnItemclick()
{
    m_bAscending = !m_bAscending;
    std::vector<QTreeWidgetItem*> items;
    // Taking an item out passes its ownership to this function, so every item taken must be added
    // back below or it leaks. The groups themselves stay in m_rows untouched.
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(0));
    const bool ascending = m_bAscending;
    std::stable_sort(items.begin(), items.end(), [ascending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const std::string left = FromQString(a->text(0));
        const std::string right = FromQString(b->text(0));
        // Descending order swaps the arguments instead of negating the result: a negated "less"
        // would be true for equal names, which breaks the ordering std::stable_sort requires.
        return ascending ? NameLess(left, right) : NameLess(right, left);
    });
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    ShowSortArrow();
}

// Stores a copy, so the caller's group may go out of scope. The copy is shown in sort order and
// queued for SaveGroups.
void CDataGroupListCtrl::AddGroup(const CDataGroup& group)
{
    auto copy = std::make_unique<CDataGroup>(group);
    // The row texts begin with the same space, so both sides of the comparison match in form.
    const std::string text = " " + copy->GetName();
    // The first row that sorts after the new one in the current direction.
    int low = 0;
    // Binary search that places the new row after equal names. With rows Alpha, beta, Delta
    // ascending and a new Beta: mid 1 is equal, so low becomes 2; mid 2 sorts later, so high
    // becomes 2; the row goes in at 2.
    int high = topLevelItemCount();
    while (low < high) {
        const int mid = (low + high) / 2;
        const std::string rowText = FromQString(topLevelItem(mid)->text(0));
        const bool before = m_bAscending ? !NameLess(text, rowText) : !NameLess(rowText, text);
        if (before)
            low = mid + 1;
        else
            high = mid;
    }
    CDataGroup* added = copy.get();
    InsertRow(low, std::move(copy));
    m_toSave.push_back(added);
}

// Called after the selected group was changed in place. Refreshes the row's text but leaves the
// row where it is, even if the new name sorts elsewhere.
void CDataGroupListCtrl::UpdateSelectedGroup()
{
    const int row = GetSelectedRow();
    CDataGroup* group = row < 0 ? nullptr : GroupOfRow(row);
    if (group == nullptr)
        return;
    topLevelItem(row)->setText(0, ToQString(" " + group->GetName()));
    // A group that was just added or already edited is in the save list, and must not be queued
    // twice.
    if (std::find(m_toSave.begin(), m_toSave.end(), group) == m_toSave.end())
        m_toSave.push_back(group);
}

bool CDataGroupListCtrl::SaveGroups()
{
    SDLOG_DEBUG("bool DataGroups::CDataGroupListCtrl::SaveGroups()");
    std::shared_ptr<bnd::IDataGroupManager> manager = GroupManager(GetObjectRegistry());
    CBinderDB* db = OpenCaseDB(GetObjectRegistry());
    // Without a manager or an open database there is nothing to store to, and this counts as
    // success.
    if (!manager || db == nullptr)
        return true;
    // The manager takes plain pointers; m_toDelete keeps owning the groups during and after the
    // call.
    std::vector<CDataGroup*> toDelete;
    for (const auto& group : m_toDelete)
        toDelete.push_back(group.get());
    try {
        manager->SaveGroups(m_toSave, toDelete, db, false);
    } catch (CSDException* caught) {
        // The exception is reported here, so the caller learns of the failure only through the
        // false result.
        ReportSDException(TakeException(caught).release(), nullptr, true);
        return false;
    }
    return true;
}

// Removes the selected row and hands its group to the caller, or null when nothing is selected.
std::unique_ptr<CDataGroup> CDataGroupListCtrl::TakeSelectedGroup()
{
    const int row = GetSelectedRow();
    CDataGroup* group = row < 0 ? nullptr : GroupOfRow(row);
    if (group == nullptr)
        return {};
    delete takeTopLevelItem(row);
    // The pointer must leave the save list before ownership does; otherwise the list could point
    // at a group the caller has destroyed.
    m_toSave.erase(std::remove(m_toSave.begin(), m_toSave.end(), group), m_toSave.end());
    auto owned = std::find_if(m_rows.begin(), m_rows.end(), [group](const auto& g) { return g.get() == group; });
    std::unique_ptr<CDataGroup> taken = std::move(*owned);
    m_rows.erase(owned);
    return taken;
}

// A stored group is kept alive in m_toDelete until SaveGroups can pass it on. A new one is
// destroyed when this function returns.
void CDataGroupListCtrl::DeleteSelectedGroup()
{
    std::unique_ptr<CDataGroup> group = TakeSelectedGroup();
    // A group never stored needs no deletion.
    if (group && !group->IsNew())
        m_toDelete.push_back(std::move(group));
}

// ---------------------------------------------------------------- data-groups dialog

CManageDataGroupsDlg::CManageDataGroupsDlg(std::shared_ptr<ObjReg::CObjectRegistry> registry,
                                           std::shared_ptr<IBinderDBManager> holder, QWidget* parent, bool selectOnly)
    : caseopen::CReposDialog("ManageDataGroupsDlg", kIdd, parent),
      CBinderDBShell(holder),
      m_pList(new CDataGroupListCtrl(registry, this)),
      m_bSelectOnly(selectOnly),
      m_registry(registry),
      m_holder(std::move(holder))
{
    SetObjectRegistry(registry);
    setWindowTitle(QStringLiteral("Data Groups"));
    SetControlId(m_pList, kIdcList);
    auto* side = new QVBoxLayout;
    side->addWidget(caseopen::MakeButton(this, "New...", kIdcNew));
    side->addWidget(caseopen::MakeButton(this, "Edit...", kIdcEdit));
    side->addWidget(caseopen::MakeButton(this, "Copy", kIdcCopy));
    side->addWidget(caseopen::MakeButton(this, "Delete", kIdcDelete));
    side->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pList, 1);
    middle->addLayout(side);
    QPushButton* ok = caseopen::MakeButton(this, "OK", 1);
    ok->setDefault(true);
    QPushButton* cancel = caseopen::MakeButton(this, "Cancel", 2);
    QPushButton* help = caseopen::MakeButton(this, "Help", kIdcHelp);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    auto* top = new QVBoxLayout(this);
    top->addLayout(middle, 1);
    top->addLayout(bottom);
    resize(420, 320);

    // Button finds controls by id, so these connections have to come after the buttons are made.
    connect(Button(kIdcNew), &QPushButton::clicked, this, [this] { OnNew(); });
    connect(Button(kIdcEdit), &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(Button(kIdcCopy), &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(Button(kIdcDelete), &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [] { caseopen::ShowHelpTopic(kHelpTopic); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { OnDblClk(); });
    m_pList->FillGroups();
}

CManageDataGroupsDlg::~CManageDataGroupsDlg() = default;

QPushButton* CManageDataGroupsDlg::Button(int id) const
{
    return qobject_cast<QPushButton*>(caseopen::FindControl(const_cast<CManageDataGroupsDlg*>(this), id));
}

bool CManageDataGroupsDlg::CanManageGroups()
{
    std::shared_ptr<bnd::IDataGroupManager> manager = GroupManager(m_registry);
    return manager && manager->CanManageGroups();
}

bool CManageDataGroupsDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool DataGroups::CManageDataGroupsDlg::OnInitDialog()");
    CReposDialog::OnInitDialog();
    UpdateButtons();
    return true;
}

// Hides the editing buttons, for a dialog that only offers a choice. Later UpdateButtons calls may
// still enable them, but enabling a hidden button does not show it.
bool CManageDataGroupsDlgEx::OnInitDialog()
{
    SDLOG_DEBUG("bool DataGroups::CManageDataGroupsDlgEx::OnInitDialog()");
    CReposDialog::OnInitDialog();
    for (int id : {kIdcNew, kIdcEdit, kIdcCopy, kIdcDelete})
        Button(id)->hide();
    return true;
}

void CManageDataGroupsDlg::UpdateButtons()
{
    // New needs only the right to manage groups; the other three also need a selected row.
    const bool manage = CanManageGroups();
    const bool selected = m_pList->SelectedGroup() != nullptr;
    Button(kIdcNew)->setEnabled(manage);
    for (int id : {kIdcEdit, kIdcCopy, kIdcDelete})
        Button(id)->setEnabled(manage && selected);
}

bool CManageDataGroupsDlg::IsNameAvailable(const std::string& name)
{
    // An edited group may keep its own name or change just its case, such as "Alpha" to "ALPHA".
    // m_strFormerName must therefore be set before the editor opens for an edit, and be empty for
    // a new or copied group.
    if (!m_strFormerName.empty() && SameName(m_strFormerName, name))
        return true;
    // Only groups still in the list count, so the name of a group deleted in this session can be
    // used again at once.
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        const CDataGroup* group = m_pList->GroupOfRow(row);
        if (group != nullptr && SameName(group->GetName(), name))
            return false;
    }
    return true;
}

// Runs the editor on a copy and writes to group only on OK, so after a cancel the caller's group
// is unchanged. A non-empty suggestedName replaces the name shown at first.
bool CManageDataGroupsDlg::RunProperties(CDataGroup& group, const std::string& suggestedName)
{
    CEditDataGroupDlg dlg(this, this, false, m_registry, m_holder);
    std::set<int32_t> unavailable;
    GetUnavailableContentTypes(m_registry, unavailable);
    CDataGroup shown(group);
    if (!suggestedName.empty())
        shown.SetName(suggestedName);
    shown.DisableTypes(unavailable);
    dlg.Editor().SetGroup(shown);
    if (dlg.DoModal() != 1)
        return false;
    group = dlg.Editor().GetGroup(false);
    return true;
}

void CManageDataGroupsDlg::OnNew()
{
    SDLOG_DEBUG("void DataGroups::CManageDataGroupsDlg::OnNew()");
    m_strFormerName.clear();
    try {
        CDataGroup group;
        if (RunProperties(group, {}))
            m_pList->AddGroup(group);
    } catch (CSDException* caught) {
        // The exception arrives as a pointer; taking it into a temporary frees it at the end of
        // the statement.
        TakeException(caught);
        SDShowReport("An error occurred loading the group.", kSDMessageBoxOK);
    }
}

void CManageDataGroupsDlg::OnEdit()
{
    SDLOG_DEBUG("void DataGroups::CManageDataGroupsDlg::OnEdit()");
    CDataGroup* selected = m_pList->SelectedGroup();
    if (selected == nullptr)
        return;
    try {
        {
            // The inner scope restores the normal cursor before the editor opens.
            CWaitCursor wait;
            selected->Load(GetBinderDB(IBinderDBManager::eMainInstance));
        }
        m_strFormerName = selected->GetName();
        CDataGroup edited(*selected);
        if (RunProperties(edited, {})) {
            *selected = edited;
            m_pList->UpdateSelectedGroup();
        }
    } catch (CSDException* caught) {
        TakeException(caught);
        SDShowReport("An error occurred loading the group.", kSDMessageBoxOK);
    }
    // Reached after an accepted, cancelled or failed edit alike, so the exemption for the old name
    // does not carry over to the next group.
    m_strFormerName.clear();
}

void CManageDataGroupsDlg::OnCopy()
{
    SDLOG_DEBUG("void DataGroups::CManageDataGroupsDlg::OnCopy()");
    CDataGroup* selected = m_pList->SelectedGroup();
    if (selected == nullptr)
        return;
    try {
        // The group is loaded first so that CopyFrom works from its stored content, not just the
        // name and id the list was filled with.
        selected->Load(GetBinderDB(IBinderDBManager::eMainInstance));
        CDataGroup copy;
        copy.CopyFrom(*selected, 0);
        m_strFormerName.clear();
        if (RunProperties(copy, "Copied Group"))
            m_pList->AddGroup(copy);
    } catch (CSDException* caught) {
        TakeException(caught);
        SDShowReport("An error occurred loading the group.", kSDMessageBoxOK);
    }
}

void CManageDataGroupsDlg::OnDelete()
{
    SDLOG_DEBUG("void DataGroups::CManageDataGroupsDlg::OnDelete()");
    m_pList->DeleteSelectedGroup();
    UpdateButtons();
}

// A user who may not manage groups picks one by double-clicking it, as if OK had been pressed.
void CManageDataGroupsDlg::OnDblClk()
{
    if (CanManageGroups())
        OnEdit();
    else
        OnOK();
}

void CManageDataGroupsDlg::OnOK()
{
    SDLOG_DEBUG("void DataGroups::CManageDataGroupsDlg::OnOK()");
    {
        CWaitCursor wait;
        // Saving has to come first: TakeSelectedGroup drops the group from the save list, so the
        // other order would lose a pending change to the very group being chosen.
        if (m_bSelectOnly || m_pList->SaveGroups())
            m_pChosen = m_pList->TakeSelectedGroup();
    }
    CReposDialog::OnOK();
}

}  // namespace DataGroups
