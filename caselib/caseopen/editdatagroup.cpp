/*
 * Lets the user choose what a data group contains: one list ticks whole categories, a second ticks
 * single items of the category shown, and a small dialog adds a name field around both. The editor
 * works on its own copy, m_group, and both lists change the content sets inside it, so a tick in
 * one list is followed by a redraw of the other. Item ticks arrive through OnNotify and become a
 * none, all or partial state of the category; category ticks go straight to the group.
 * OnInitDialog builds the rows from the group's enabled types, so SetGroup comes first; a later
 * SetGroup builds them again. GetGroup brings the sets into line with the database counts before
 * it hands the group out.
 */
#include "caselib/caseopen/editdatagroup.h"

#include "base/caughtexception.h"
#include "base/objectregistry.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderqueryset.h"
#include "binderdb/binderschema.h"
#include "binderdb/transcriptsets.h"
#include "binderdb/documentsets.h"
#include "binderdb/researchsets.h"
#include "caselib/caseopen/contentsources.h"
#include "caselib/caseopen/datagroupsdlg.h"
#include "caselib/framework/datagroupmanager.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace bndSchema;

namespace DataGroups {

namespace {

constexpr const char* kSource = "EditDataGroupCtrl";

// Indexed by content type, like the two tables below, so the order must follow EGroupCategory.
constexpr const char* kCategoryText[EGroupCategory::kTypeCount] = {
    "Transcripts", "Documents", "Pleadings", "Research", "Outlines", "Key Facts", "Characters", "Annotation Notes"};
// The item image of each content type 0 to 6.
constexpr int kItemImage[EGroupCategory::kMemberTypeCount] = {1, 2, 10, 3, 13, 5, 6};
// Key facts and notes are chosen as a whole: their items are never listed.
constexpr bool kContentListEnabled[EGroupCategory::kTypeCount] = {true, true, true, true, true, false, true, false};

}  // namespace

// ---------------------------------------------------------------- category list

CGroupCategoryListCtrl::CGroupCategoryListCtrl(QWidget* parent) : CCheckboxSelectionListCtrlEx(false, 2, parent)
{
    // -1 marks a type without a row. Disabled types get no row, so a row number and a type number
    // are not interchangeable.
    m_typeRows.fill(-1);
    m_bToggleOnRowClick = false;
}

// Searches m_typeRows backwards from row to type. With type 0 disabled, type 1 sits in row 0 and
// type 2 in row 1, so row 1 answers 2. A row that no type holds answers 0, which looks the same as
// type 0, so callers should pass a row that is in the list.
int CGroupCategoryListCtrl::TypeOfRow(int row) const
{
    for (int type = 0; type < EGroupCategory::kTypeCount; ++type) {
        if (m_typeRows[type] == row)
            return type;
    }
    return 0;
}

// Turns the row into a type and leaves the change of the group to the editor. Without an editor,
// as before SetEditor in the editor's constructor, the tick has no effect on a group.
void CGroupCategoryListCtrl::OnCheckChanged(int row, bool ticked)
{
    SDLOG_DEBUG("void DataGroups::CGroupCategoryListCtrl::OnCheckChanged(int, bool)");
    if (m_pEditor != nullptr)
        m_pEditor->OnCategoryChecked(TypeOfRow(row), ticked);
}

// Changes all types in one call on the group instead of going through OnCategoryChecked for each
// row. The content list draws its ticks from a set inside that group, so it has to be redrawn.
void CGroupCategoryListCtrl::OnCheckAll(bool ticked)
{
    SDLOG_DEBUG("void DataGroups::CGroupCategoryListCtrl::OnCheckAll(bool)");
    if (m_pEditor == nullptr)
        return;
    m_pEditor->Group().SelectAllTypes(ticked);
    if (m_pEditor->ContentList() != nullptr)
        m_pEditor->ContentList()->RedrawList();
}

// A negative row stands for the whole list, not for a single category.
void CGroupCategoryListCtrl::NotifySelectionChanged(int row, bool selected)
{
    if (row < 0)
        OnCheckAll(selected);
    else
        OnCheckChanged(row, selected);
}

void CGroupCategoryListCtrl::NotifyAllSelectionChanged(bool selected)
{
    OnCheckAll(selected);
}

// ---------------------------------------------------------------- editor

QV_BEGIN_MESSAGE_MAP(CEditDataGroupCtrl, CWnd)
    QV_ON_MESSAGE(kWmNotify, OnNotify)
QV_END_MESSAGE_MAP()

CEditDataGroupCtrl::CEditDataGroupCtrl(std::shared_ptr<ObjReg::CObjectRegistry> registry,
                                       std::shared_ptr<IBinderDBManager> holder, bool selectFirstCategory,
                                       bool groupsButton, bool groupsSelectOnly, QWidget* parent)
    : CWnd(parent),
      CBinderDBShell(std::move(holder)),
      m_bGroupsSelectOnly(groupsSelectOnly),
      m_bSelectFirstCategory(selectFirstCategory),
      m_bGroupsButton(groupsButton),
      m_registry(std::move(registry))
{
    SetObjectRegistry(m_registry);
    m_pCategories = CreateCategoryList();
    m_pContent = CreateContentList();
    m_pCategories->setParent(this);
    m_pContent->setParent(this);
    m_pContent->SetImageBitmap(kListBitmap);
    SetControlId(m_pCategories.get(), kIdcCategories);
    SetControlId(m_pContent.get(), kIdcContent);
    m_pCategories->SetEditor(this);
    m_pCategories->SetColumnLabel("Type", 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_pCategories.get(), 2);
    lists->addWidget(m_pContent.get(), 5);
    layout->addLayout(lists, 1);
    // Without the button m_pGroups stays null, which OnInitDialog tests before it uses the
    // pointer.
    if (m_bGroupsButton) {
        m_pGroups = caseopen::MakeButton(this, "Groups...", kIdcGroups);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(m_pGroups);
        layout->addLayout(row);
        QObject::connect(m_pGroups, &QPushButton::clicked, this, [this] { OnGroups(); });
    }
    QObject::connect(m_pCategories.get(), &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                         // Clearing the tree reports a null current item, which is skipped here.
                         // Until the first OnInitDialog has filled m_typeRows, a row could not be
                         // turned into a type, so the flag holds selections back.
                         if (current != nullptr && m_bInitialised)
                             OnCategorySelected(m_pCategories->indexOfTopLevelItem(current));
                     });
}

CEditDataGroupCtrl::~CEditDataGroupCtrl()
{
    // Qt would delete the lists with their parent; the shared pointers do.
    m_pCategories->setParent(nullptr);
    // Detaching matters if someone else still holds one of the shared pointers: the list then
    // outlives the members, and the base class destructor would delete it as a child although a
    // shared pointer owns it.
    m_pContent->setParent(nullptr);
}

// Asks the manager on each call and keeps no pointer, so the editor follows whatever database the
// manager currently answers with.
CBinderDB* CEditDataGroupCtrl::CaseDB()
{
    return GetBinderDB(IBinderDBManager::eMainInstance);
}

// Starts from the defaults of SColumnInfo and changes only what outlines and characters need.
// Types without an entry in kItemImage, such as notes, get the category image. The two titles are
// used only when the data source does not define its own columns.
CEditDataGroupCtrl::SColumnInfo CEditDataGroupCtrl::GetColumnInfo(int type) const
{
    SColumnInfo info;
    info.first = "Title";
    info.second = "Date";
    info.image = type >= 0 && type < EGroupCategory::kMemberTypeCount ? kItemImage[type] : kCategoryImage;
    if (type == EGroupCategory::eOutlines)
        info.columns = 4;
    if (type == EGroupCategory::eCharacters) {
        info.second = "Type";
        info.columns = 5;
        info.sortColumn = 2;
    }
    return info;
}

// Also run by SetGroup on a filled list, so rows and m_typeRows are reset first. Rows are numbered
// without gaps: with types 1 and 3 disabled, types 0, 2 and 4 get rows 0, 1 and 2. The rows must
// exist before UpdateCategoryStates, which finds them through m_typeRows. A failed count leaves
// this method as a CSDException.
bool CEditDataGroupCtrl::OnInitDialog()
{
    SDLOG_DEBUG("bool DataGroups::CEditDataGroupCtrl::OnInitDialog()");
    m_pCategories->clear();
    m_pCategories->m_typeRows.fill(-1);
    for (int type = 0; type < EGroupCategory::kTypeCount; ++type) {
        if (!m_group.IsTypeEnabled(type))
            continue;
        m_pCategories->m_typeRows[type] = m_pCategories->InsertItemWithSubitem(
            m_pCategories->GetItemCount(), kCategoryText[type], false, type, kCategoryImage);
    }
    m_bInitialised = true;
    UpdateCategoryStates();
    if (m_bSelectFirstCategory)
        ShowCategory(EGroupCategory::eTranscripts);
    if (m_pGroups != nullptr)
        m_pGroups->setVisible(m_bGroupsButton);
    return true;
}

// Before the first OnInitDialog only the copy is taken, as there are no rows yet to bring up to
// date.
void CEditDataGroupCtrl::SetGroup(const CDataGroup& group)
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupCtrl::SetGroup(const CDataGroup&)");
    m_group = group;
    if (!m_bInitialised)
        return;
    // The enabled types may differ: the rows are built again, and the
    // category shown before is shown again when it still has a row.
    const int shown = m_nShownCategory;
    // The shown category is read before this call because OnInitDialog may show transcripts itself
    // and overwrite m_nShownCategory.
    OnInitDialog();
    const int row = shown >= 0 ? m_pCategories->m_typeRows[shown] : -1;
    if (row >= 0) {
        // With signals blocked, setCurrentItem does not reach the handler connected in the
        // constructor, so the category is loaded once, by the direct call below.
        const QSignalBlocker quiet(m_pCategories.get());
        m_pCategories->setCurrentItem(m_pCategories->topLevelItem(row));
        OnCategorySelected(row);
    }
}

// Builds and opens a new query set on each call, so the answer is current but costs a query. 0
// means the case has no such items; -1 means the query failed or the type, such as notes, has no
// query. Callers must keep the two apart.
int CEditDataGroupCtrl::GetFolderContentCount(int type)
{
    CBinderDB* db = CaseDB();
    std::unique_ptr<CBinderQuerySet> set;
    switch (type) {
    case EGroupCategory::eTranscripts: set = std::make_unique<CBasicTranscriptQuerySet>(db); break;
    case EGroupCategory::eDocuments: set = std::make_unique<CPubExhibitQuerySet>(db); break;
    case EGroupCategory::ePleadings: set = std::make_unique<CPleadingQuerySet>(db); break;
    case EGroupCategory::eResearch: set = std::make_unique<CResearchQuerySet>(db); break;
    case EGroupCategory::eOutlines: set = std::make_unique<COutlineQuerySet>(db); break;
    case EGroupCategory::eKeyFacts: set = std::make_unique<CKeyFactQuerySet>(db, false); break;
    case EGroupCategory::eCharacters: set = std::make_unique<CActiveCharactersQuerySet>(db); break;
    default:
        SDLOG_ERROR("Attempted to get content count for unsupported type: " + std::to_string(type));
        return -1;
    }
    if (!set->Open())
        return -1;
    return int(set->GetSize());
}

// Sets each row's tick from the group and the number of items in the case. This also writes to the
// group, through SetCategoryState: a set found complete is stored as "all", and one found empty is
// cleared.
void CEditDataGroupCtrl::UpdateCategoryStates()
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupCtrl::UpdateCategoryStates()");
    struct SStep {
        int type;
        const char* failure;
    };
    static const SStep kSteps[] = {
        {EGroupCategory::eTranscripts, "Failed to get transcript count."},
        {EGroupCategory::eDocuments, "Failed to get document count."},
        {EGroupCategory::eResearch, "Failed to get research count."},
        {EGroupCategory::ePleadings, "Failed to get pleading count."},
        {EGroupCategory::eKeyFacts, "Failed to get key fact count."},
        {EGroupCategory::eCharacters, "Failed to get character count."},
        {EGroupCategory::eOutlines, "Failed to get Outline count."},
    };
    for (const SStep& step : kSteps) {
        const int count = GetFolderContentCount(step.type);
        // Thrown as a pointer, so a handler must catch CSDException* and take it over with
        // TakeException. The types handled before the failure keep their new state.
        if (count == -1)
            throw new CSDException(0, step.failure, "", kSource, __LINE__);
        int state = CGroupContentSet::eStateNone;
        // A count of 0 skips the set and leaves the state at none, so a category without items in
        // the case is unticked and its set cleared, even if the group had selected all of it.
        if (count > 0)
            state = m_group.GetContentSet(step.type, CaseDB())->GetState(static_cast<size_t>(count));
        SetCategoryState(step.type, state);
    }
    // Notes have no count and no single items here; one flag of the group decides their tick.
    const int notesRow = m_pCategories->m_typeRows[EGroupCategory::eNotes];
    if (notesRow >= 0)
        m_pCategories->SelectItem(notesRow, m_group.GetAllNotes());
    m_pCategories->RedrawList();
}

// Keeps the row and the group's set in step. A type without a row still has its set changed, as
// only the tick depends on the row. A partial state changes the row alone, because the set already
// holds the exact choice and must not be overwritten.
void CEditDataGroupCtrl::SetCategoryState(int type, int state)
{
    const int row = type >= 0 && type < EGroupCategory::kTypeCount ? m_pCategories->m_typeRows[type] : -1;
    CGroupContentSet* set = m_group.GetContentSet(type, CaseDB());
    switch (state) {
    case CGroupContentSet::eStateNone:
        if (row >= 0)
            m_pCategories->SelectItem(row, false);
        set->Clear();
        break;
    case CGroupContentSet::eStateAll:
        if (row >= 0)
            m_pCategories->SelectItem(row, true);
        set->SelectAll();
        break;
    default:
        if (row >= 0)
            m_pCategories->SetItemPartial(row);
        break;
    }
    m_pCategories->RedrawList();
    m_pContent->RedrawList();
}

// Called from a Qt signal handler, and Qt does not support exceptions passing through its signal
// delivery, so both kinds are caught and logged here.
void CEditDataGroupCtrl::OnCategorySelected(int row)
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupCtrl::OnCategorySelected(int)");
    try {
        const int type = m_pCategories->TypeOfRow(row);
        // For a category chosen as a whole, the content list is emptied and disabled. The type is
        // still recorded as shown, so that SetGroup can return to it.
        if (!kContentListEnabled[type]) {
            m_pContent->SetSelection(nullptr);
            m_pContent->SetDataSource(nullptr, false);
            m_pContent->DeleteAllColumns();
            m_pContent->setEnabled(false);
            m_nShownCategory = type;
            return;
        }
        ShowCategory(type);
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
    } catch (...) {
        SDLOG_ERROR(std::string("Unknown exception in ") + kSource + ".");
    }
}

// The order matters: the old set is detached before the list is cleared, and the new set is
// attached only after the new data source. Otherwise rows of one type could be matched against the
// set of another.
void CEditDataGroupCtrl::ShowCategory(int type)
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupCtrl::ShowCategory(int)");
    CContentSelectionListCtrl::IDataSource* source = CreateDataSource(type);
    const SColumnInfo info = GetColumnInfo(type);
    m_pContent->SetSelection(nullptr);
    m_pContent->clear();
    m_pContent->SetColumnLayout(info.columns);
    m_pContent->SetDefaultImage(info.image);
    m_pContent->SetDataSource(source, true);
    m_pContent->SetSelection(m_group.GetContentSet(type, CaseDB()));
    // Notes have no data source, and a source may decline to define columns; the titles from
    // GetColumnInfo then fill columns 1 and 2.
    if (source == nullptr || !source->DefineColumns()) {
        m_pContent->SetColumnTitle(info.first, 1);
        m_pContent->SetColumnTitle(info.second, 2);
    }
    FitColumns();
    m_pContent->SetSortColumn(info.sortColumn, true);
    m_pContent->setEnabled(kContentListEnabled[type]);
    m_nShownCategory = type;
}

// Until a category has been shown there are no columns worth fitting, and Qt can send resize
// events before that.
void CEditDataGroupCtrl::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    if (m_nShownCategory >= 0 && m_pContent->columnCount() > 0)
        FitColumns();
}

// The data source may set the widths itself; otherwise each column from 1 on gets its share of the
// viewport less 20 pixels. A viewport of 520 leaves 500, so a ratio of 0.4 gives 200. Column 0
// keeps its width, as do columns beyond the end of the ratios.
void CEditDataGroupCtrl::FitColumns()
{
    CContentSelectionListCtrl::IDataSource* source = m_pContent->GetDataSource();
    if (source != nullptr && source->SetColumnWidths())
        return;
    const int width = m_pContent->viewport()->width() - 20;
    const std::vector<float>& ratios = m_pContent->GetColumnRatios();
    for (int column = 1; column < m_pContent->columnCount() && size_t(column) < ratios.size(); ++column)
        m_pContent->setColumnWidth(column, int(float(width) * ratios[size_t(column)]));
}

// Answers null for types without listed items, such as notes; ShowCategory allows for that.
CContentSelectionListCtrl::IDataSource* CEditDataGroupCtrl::CreateDataSource(int type)
{
    CContentSelectionListCtrl* list = m_pContent.get();
    switch (type) {
    case EGroupCategory::eTranscripts: return new CContentSelectionListCtrl::CTranscriptDataSource(list);
    case EGroupCategory::eDocuments: return new CContentSelectionListCtrl::CDocumentDataSource(list);
    case EGroupCategory::ePleadings: return new CContentSelectionListCtrl::CPleadingDataSource(list);
    case EGroupCategory::eResearch: return new CContentSelectionListCtrl::CResearchDataSource(list);
    case EGroupCategory::eOutlines: return new CContentSelectionListCtrl::COutlineDataSource(list);
    case EGroupCategory::eKeyFacts: return new CContentSelectionListCtrl::CKeyFactDataSource(list, true, true);
    case EGroupCategory::eCharacters:
        return new CContentSelectionListCtrl::CCharacterDataSource(
            list, CContentSelectionListCtrl::CCharacterDataSource::kPersonImage, true, 2, true);
    default: return nullptr;
    }
}

std::shared_ptr<CGroupCategoryListCtrl> CEditDataGroupCtrl::CreateCategoryList()
{
    return std::make_shared<CGroupCategoryListCtrl>();
}

std::shared_ptr<CContentSelectionListCtrl> CEditDataGroupCtrl::CreateContentList()
{
    return std::make_shared<CContentSelectionListCtrl>(m_registry, 3);
}

// lParam carries the address of a CNmListView record. Comparing the sender keeps out toggles from
// other controls; the category list reports its own ticks by calling the editor directly.
intptr_t CEditDataGroupCtrl::OnNotify(intptr_t, intptr_t lParam)
{
    const auto* record = reinterpret_cast<const CNmListView*>(lParam);
    if (record != nullptr && record->hdr.code == kLvnSelectionToggled && record->hdr.hwndFrom == m_pContent.get())
        OnContentCheckChanged();
    return 0;
}

// Takes the number of listed rows as the total, which saves the query that UpdateCategoryStates
// makes. Nothing happens while no category is shown (-1) or for notes, which have no items. An
// empty list counts as none.
void CEditDataGroupCtrl::OnContentCheckChanged()
{
    if (m_nShownCategory < 0 || m_nShownCategory >= EGroupCategory::kMemberTypeCount)
        return;
    const int listed = m_pContent->GetItemCount();
    int state = CGroupContentSet::eStateNone;
    if (listed > 0)
        state = m_group.GetContentSet(m_nShownCategory, CaseDB())->GetState(static_cast<size_t>(listed));
    SetCategoryState(m_nShownCategory, state);
}

// Applies a category tick to the whole type in the group, which replaces a partial choice made
// item by item.
void CEditDataGroupCtrl::OnCategoryChecked(int type, bool ticked)
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupCtrl::OnCategoryChecked(int, bool)");
    // A tick of outlines counts only while the case has some.
    if (type == EGroupCategory::eOutlines && ticked && GetFolderContentCount(EGroupCategory::eOutlines) <= 0)
        ticked = false;
    m_group.SelectAll(type, ticked);
    // Needed for a refused outlines tick: with a count of 0 or -1 the group gets "not selected",
    // while the user's tick is still in the box and has to be taken out.
    if (!ticked && m_pCategories->m_typeRows[type] >= 0)
        m_pCategories->SelectItem(m_pCategories->m_typeRows[type], false);
    m_pContent->RedrawList();
}

// Rewrites each set in its simplest form. A set is either "all" with exclusions or a list of
// inclusions: with 4 items in the case, 4 inclusions become "all", and "all" with 4 exclusions
// becomes empty. With 0 items, "all" is cleared too. A failed count (-1) leaves any set that
// selects something as it is. Characters and notes are not in the list and skip this step. The
// result is a reference to the editor's own group, so later ticks still change it.
CDataGroup& CEditDataGroupCtrl::GetGroup(bool clearDisabled)
{
    static const int kTypes[] = {EGroupCategory::eTranscripts, EGroupCategory::eDocuments, EGroupCategory::eResearch,
                                 EGroupCategory::ePleadings,   EGroupCategory::eOutlines,  EGroupCategory::eKeyFacts};
    for (int type : kTypes) {
        const int count = GetFolderContentCount(type);
        CGroupContentSet* set = m_group.GetContentSet(type, CaseDB());
        const bool all = set->GetAllFlag();
        const bool every = all ? set->GetExcluded().empty()
                               : count >= 0 && set->GetIncluded().size() == static_cast<size_t>(count);
        const bool none = all ? count >= 0 && set->GetExcluded().size() >= static_cast<size_t>(count)
                              : set->GetIncluded().empty();
        if (count > 0 && every)
            set->SelectAll();
        else if (none)
            set->Clear();
    }
    if (clearDisabled)
        m_group.ClearDisabledTypes();
    return m_group;
}

// An answer other than 1, the id of OK, or no chosen group leaves the editor as it was.
void CEditDataGroupCtrl::OnGroups()
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupCtrl::OnGroups()");
    CManageDataGroupsDlg dlg(m_registry, GetManager(), this, m_bGroupsSelectOnly);
    if (dlg.DoModal() != 1 || dlg.GetChosenGroup() == nullptr)
        return;
    try {
        // The dialog owns the chosen group, so Load works on a copy. A group that is not new has
        // its contents read from the database before the editor shows it.
        CDataGroup chosen(*dlg.GetChosenGroup());
        if (!chosen.IsNew())
            chosen.Load(CaseDB());
        SetGroup(chosen);
    } catch (CSDException* caught) {
        // The returned owner is dropped at once, which frees the exception. Failures of Load and
        // of the counts made by SetGroup both end here; when Load fails, the editor still has its
        // former group.
        TakeException(caught);
        SDShowReport("An internal error occurred while loading the group from the database.", kSDMessageBoxOK);
    }
}

// ---------------------------------------------------------------- properties dialog

CEditDataGroupDlg::CEditDataGroupDlg(IGroupNameValidator* validator, QWidget* parent, bool groupsSelectOnly,
                                     std::shared_ptr<ObjReg::CObjectRegistry> registry,
                                     std::shared_ptr<IBinderDBManager> holder)
    : caseopen::CReposDialog("EditDataGroupDlg", kIdd, parent),
      CBinderDBShell(holder),
      m_pValidator(validator),
      m_pEditor(new CEditDataGroupCtrl(registry, holder, false, false, groupsSelectOnly, this)),
      m_pName(new QLineEdit(this)),
      m_pOk(caseopen::MakeButton(this, "OK", 1))
{
    SetObjectRegistry(registry);
    setWindowTitle(QStringLiteral("Data Group Properties"));
    SetControlId(m_pName, kIdcName);
    SetControlId(m_pEditor, kIdcPlaceholder);
    m_pOk->setDefault(true);
    QPushButton* cancel = caseopen::MakeButton(this, "Cancel", 2);
    QPushButton* help = caseopen::MakeButton(this, "&Help", kIdcHelp);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Name:"), this));
    nameRow->addWidget(m_pName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* top = new QVBoxLayout(this);
    top->addLayout(nameRow);
    top->addWidget(m_pEditor, 1);
    top->addLayout(buttons);
    resize(560, 380);

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [] { caseopen::ShowHelpTopic(kHelpTopic); });
    // The validator gets the database here, before OnOK can first ask it about a name. It may be
    // null, and names are then not checked for duplicates.
    if (m_pValidator != nullptr)
        m_pValidator->SetCaseDB(GetBinderDB(IBinderDBManager::eMainInstance));
}

CEditDataGroupDlg::~CEditDataGroupDlg() = default;

// The name comes from the editor's group, so the caller must set that group before the dialog
// runs. The editor is a child control and gets its own OnInitDialog call from here.
bool CEditDataGroupDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool DataGroups::CEditDataGroupDlg::OnInitDialog()");
    m_pName->setText(ToQString(m_pEditor->Group().GetName()));
    m_pEditor->OnInitDialog();
    CReposDialog::OnInitDialog();
    return true;
}

// Both checks return before the base class OnOK, so the dialog stays open with the cursor in the
// name field. The name reaches the group only after both have passed; until then the group keeps
// its former name.
void CEditDataGroupDlg::OnOK()
{
    SDLOG_DEBUG("void DataGroups::CEditDataGroupDlg::OnOK()");
    const std::string name = FromQString(m_pName->text());
    if (m_pValidator != nullptr && !m_pValidator->IsNameAvailable(name)) {
        SDShowReport("Group name already exists. Please enter a different group name.", kSDMessageBoxOK);
        m_pName->setFocus();
        return;
    }
    if (name.empty()) {
        SDShowReport("Groups must have a name.", kSDMessageBoxOK);
        m_pName->setFocus();
        return;
    }
    m_pEditor->Group().SetName(name);
    CReposDialog::OnOK();
}

}  // namespace DataGroups
