/*
 * Fills a tree with the current bundle's exhibits and keeps it in step with document events. The
 * panel is the gate: the bundle-opened and panel-activated events both end in LoadIfShown, which
 * loads the tree and then lets it accept added documents. Each entry is backed by an item object
 * holding the id, name, date and data type; it builds its own caption, compares itself with others
 * for sorting and passes its id to the print front end, the document controller or the save
 * dialog. Menu commands reach it through the tree's message map, by way of the targeted entry.
 */
#include "shell/doctree.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/docctlr.h"
#include "base/lascii.h"
#include "adapters/ui/cmdids.h"
#include "print/ui/printui.h"
#include "shell/appmanager.h"
#include "shell/contentid.h"
#include "shell/mainframe.h"
#include "shell/navpane.h"
#include "shell/sortbar.h"
#include "shell/txnavpane.h"

#include <QApplication>
#include <QFocusEvent>
#include <QResizeEvent>

#include <cstring>

void RegisterDocumentTreeMenus()
{
    // Each tree's constructor calls this function, so a menu that is already registered must be
    // left alone. The viewer menu is the same list without the separator and Delete.
    if (FindMenuResource(kIdrDocumentContextMenu) == nullptr)
        RegisterMenuResource(kIdrDocumentContextMenu, {{0, "Document Context Menu",
                                                        {{ID_NAVTREE_OPEN, "Open", {}},
                                                         {ID_NAVTREE_PROPERTIES, "Properties...", {}},
                                                         {0, "", {}},
                                                         {ID_EDIT_CLEAR, "Delete...", {}}}}});
    if (FindMenuResource(kIdrViewerDocumentContextMenu) == nullptr)
        RegisterMenuResource(kIdrViewerDocumentContextMenu, {{0, "Document Context Menu",
                                                              {{ID_NAVTREE_OPEN, "Open", {}},
                                                               {ID_NAVTREE_PROPERTIES, "Properties...", {}}}}});
}

std::string DocumentCaption(const COleDateTime& date, const std::string& name)
{
    // Serial 0.0 is the zero point of OLE dates and also the value a new item starts with, so it
    // counts as "no date" even when its status is valid.
    if (date.GetStatus() != COleDateTime::valid || date.GetDate() == 0.0)
        return name;
    return date.Format("%b %d, %Y") + "   " + name;
}

namespace {

// Case-insensitive, by the bytes' ASCII case.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const int answer = QVFC::AsciiCompareNoCase(a, b);
    return answer < 0 ? -1 : answer > 0 ? 1 : 0;
}

bool IsValidDate(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid;
}

// The bundle's title of an exhibit record, its date and image flag.
struct ExhibitFields {
    std::string title;
    COleDateTime date;
    bool image = false;
};

// A null exhibit gives an empty title, a default date and no image flag, so the event handler can
// pass on whatever the event carries without testing it.
ExhibitFields FieldsOf(const CPubBundleExhibit* exhibit)
{
    ExhibitFields fields;
    if (exhibit != nullptr) {
        fields.title = exhibit->strExhibitTitle;
        fields.date = exhibit->date;
        fields.image = exhibit->IsImage();
    }
    return fields;
}

}  // namespace

namespace NavTreeItems {

CDocTreeItem::CDocTreeItem(CNavTreeCtrl* tree, const CContentId& id, int32_t dataType)
    : CTreeItem(tree), m_contentId(id), m_date(0.0), m_nDataType(dataType)
{
    SDLogPPDebug("NavTreeItems::CDocTreeItem::CDocTreeItem(CNavTreeCtrl*, const CContentId&, CPubDataTypes::DataType)");
}

CDocTreeItem::~CDocTreeItem() = default;

void CDocTreeItem::SetPicture()
{
    if (m_hItem != nullptr)
        m_pTree->SetItemStateImage(m_hItem, NavTreeImage::kPageWithTag);
}

void CDocTreeItem::InsertIntoTree(HTREEITEM parent, const std::string& name, const std::string& second,
                                  const COleDateTime& date, int32_t dataType)
{
    m_strName = name;
    m_strSecond = second;
    m_date = date;
    m_nDataType = dataType;
    // The caption is built from the fields, so they are stored first. The picture and the object
    // link both need the handle returned here; without the link, GetItemObject could not lead from
    // the entry back to this item.
    m_hItem = m_pTree->InsertItem(DocumentCaption(m_date, m_strName), parent, TVI_LAST);
    SetPicture();
    m_pTree->SetItemObject(m_hItem, this);
}

void CDocTreeItem::ModifyItem(const std::string& name, const COleDateTime& date, const std::string& second,
                              int32_t dataType)
{
    // Without an entry nothing is stored either, so the old name and date stay.
    if (m_hItem == nullptr)
        return;
    m_strName = name;
    m_date = date;
    m_strSecond = second;
    m_nDataType = dataType;
    m_pTree->SetItemText(m_hItem, DocumentCaption(m_date, m_strName));
    if (dataType == CPubDataTypes::Document)
        SetPicture();
}

bool CDocTreeItem::OnDoubleClick()
{
    // The item opens nothing itself; it announces the wish and leaves the work to the event's
    // consumers. The event lives on the stack, so a consumer must not keep its address after this
    // method returns.
    COpenPaneItemEvent event(m_contentId, CPubDataTypes::Document);
    Fire(&event);
    return true;
}

int32_t CDocTreeItem::OnContextCmd(uint32_t command)
{
    // The answer is 1 for a command handled here and 0 for any other. DocCommand::kDelete is not
    // in the list because the tree's message map sends it to OnEditClear. The false arguments mean
    // "do it", as opposed to merely asking whether it can be done.
    switch (command) {
    case DocCommand::kProperties:
        ShowProperties(false);
        return 1;
    case DocCommand::kPreviewFullSize:
        PreviewFullSize(false);
        return 1;
    case DocCommand::kPreviewCondensed:
        PreviewCondensed(false);
        return 1;
    case DocCommand::kPrintFullSize:
        PrintFullSize(false);
        return 1;
    case DocCommand::kPrintCondensed:
        PrintCondensed(false);
        return 1;
    case DocCommand::kPageSetupFullSize:
        PageSetupFullSize(false);
        return 1;
    case DocCommand::kPageSetupCondensed:
        PageSetupCondensed(false);
        return 1;
    case DocCommand::kSaveAsPex:
        (void)SaveAsPex(false);  // the dialog tells the user itself
        return 1;
    case DocCommand::kSaveAsNative:
        (void)SaveAsNative(false);  // the dialog tells the user itself
        return 1;
    case DocCommand::kSaveAsImage:
        (void)SaveAsImage(false);  // the dialog tells the user itself
        return 1;
    default:
        return 0;
    }
}

void CDocTreeItem::UpdateCommandUI(CCmdUI& ui)
{
    // The print commands reach only the print front end: while it cannot
    // print they stay disabled rather than do nothing.
    const bool printable = m_nDataType == CPubDataTypes::Document && cui::CPrintUI::IsAvailable();
    switch (ui.Id()) {
    case ID_NAVTREE_OPEN:
    case ID_NAVTREE_PROPERTIES:
    case DocCommand::kProperties:
    case DocCommand::kDelete:
        ui.Enable(true);
        break;
    case DocCommand::kPreviewFullSize:
    case DocCommand::kPreviewCondensed:
    case DocCommand::kPrintFullSize:
    case DocCommand::kPrintCondensed:
    case DocCommand::kPageSetupFullSize:
    case DocCommand::kPageSetupCondensed:
        ui.Enable(printable);
        break;
    case DocCommand::kSaveAsPex:
        // Called with true, the save methods only answer whether the command applies, so updating
        // a menu opens no dialog.
        ui.Enable(SaveAsPex(true));
        break;
    case DocCommand::kSaveAsNative:
        ui.Enable(SaveAsNative(true));
        break;
    case DocCommand::kSaveAsImage:
        // SaveAsImage(true) judges by the data type alone, so the image flag has to be tested as
        // well.
        ui.Enable(SaveAsImage(true) && IsImage());
        break;
    default:
        ui.Enable(false);
        break;
    }
}

// Orders two document entries by name (key 1) or by date (key 2); 0 means no preference, as for
// another kind of item or another key. Setting absolute tells the caller that the answer must not
// be turned round for a descending sort.
int CDocTreeItem::Compare(const CTreeItem& other, int32_t sortKey, bool& absolute)
{
    const auto* doc = dynamic_cast<const CDocTreeItem*>(&other);
    if (doc == nullptr)
        return 0;
    if (sortKey == 1)
        return CompareNoCase(m_strName, doc->m_strName);
    if (sortKey != 2)
        return 0;
    // Only the status counts here, so a valid date of serial 0, which the caption leaves out,
    // still sorts as a date.
    const bool mine = IsValidDate(m_date);
    const bool theirs = IsValidDate(doc->m_date);
    // An entry without a valid date comes before one with a date: if only this one is valid, the
    // answer is 1.
    if (mine != theirs)
        return mine ? 1 : -1;
    // The serials are compared as numbers: 43895 against 43900 gives -1. Equal serials fall
    // through to the names.
    if (mine && m_date.GetDate() != doc->m_date.GetDate())
        return m_date.GetDate() < doc->m_date.GetDate() ? -1 : 1;
    // Equal or both invalid: ascending names whatever the direction.
    absolute = true;
    return CompareNoCase(m_strName, doc->m_strName);
}

bool CDocTreeItem::Delete(bool onlyAsk)
{
    if (onlyAsk)
        return true;
    // The entry is not removed here; the tree does that when the kDocRemoved event arrives.
    return cui::CPubDocUIController::GetInstance()->DeleteContent(m_contentId, m_nDataType);
}

bool CDocTreeItem::ShowProperties(bool onlyAsk)
{
    if (onlyAsk)
        return true;
    // Without an application manager the flag passed on is false, as for an edition that is not
    // the viewer.
    CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    cui::CPubDocUIController::GetInstance()->EditProperties(m_contentId, CPubDataTypes::Document,
                                                            manager != nullptr && manager->IsViewerEdition());
    return true;
}

void CDocTreeItem::UpdateText()
{
    SDLogPPDebug("NavTreeItems::CDocTreeItem::UpdateText()");
}

bool CDocTreeItem::SaveAs(int32_t kind, bool onlyAsk)
{
    if (onlyAsk)
        return m_nDataType == CPubDataTypes::Document;
    CPubDocSaveAs saveAs(m_contentId, kind);
    // The outcome of the dialog is not passed on: the true returned below says only that it was
    // run.
    saveAs.Execute(1);
    return true;
}

bool CDocTreeItem::Print(bool condensed, bool onlyAsk)
{
    if (onlyAsk)
        return true;
    // The flag is turned round because FullOrCondensed takes true for full size: PrintCondensed
    // arrives with condensed true and passes false. PageSetup and Preview do the same.
    cui::CPrintUI::GetInstance()->Print(m_contentId.GetIdText(), m_nDataType, FullOrCondensed(!condensed), false,
                                        nullptr);
    return true;
}

bool CDocTreeItem::PageSetup(bool condensed, bool onlyAsk)
{
    if (onlyAsk)
        return true;
    cui::CPrintUI::GetInstance()->PageSetup(m_contentId.GetIdText(), m_nDataType, FullOrCondensed(!condensed), nullptr);
    return true;
}

bool CDocTreeItem::Preview(bool condensed, bool onlyAsk)
{
    if (onlyAsk)
        return true;
    cui::CPrintUI::GetInstance()->PrintPreview(m_contentId.GetIdText(), m_nDataType, FullOrCondensed(!condensed), false,
                                               nullptr);
    return true;
}

int32_t CRootDocumentTreeItem::GetContextMenuId()
{
    // A missing manager selects the full menu, the one with Delete.
    CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    return manager != nullptr && manager->IsViewerEdition() ? kIdrViewerDocumentContextMenu
                                                            : kIdrDocumentContextMenu;
}

void CRootDocumentTreeItem::InsertRootItem(HTREEITEM parent, const std::string& name, const std::string& second,
                                           const COleDateTime& date)
{
    InsertIntoTree(parent, name, second, date, m_nDataType);
    SetHasChildren(false);
}

}  // namespace NavTreeItems

// ---------------------------------------------------------------- the tree

QV_BEGIN_MESSAGE_MAP(CDocNavTreeCtrl, CNavTreeCtrl)
    QV_ON_COMMAND_RANGE(DocCommand::kSaveAsPex, DocCommand::kSaveAsImage, OnItemCommand)
    QV_ON_COMMAND_RANGE(DocCommand::kPreviewFullSize, DocCommand::kPageSetupCondensed, OnItemCommand)
    QV_ON_COMMAND_RANGE(DocCommand::kProperties, DocCommand::kProperties, OnItemCommand)
    QV_ON_COMMAND(DocCommand::kDelete, OnEditClear)
    QV_ON_UPDATE_COMMAND_RANGE(DocCommand::kSaveAsPex, DocCommand::kSaveAsImage, OnUpdateItemCommand)
    QV_ON_UPDATE_COMMAND_RANGE(DocCommand::kPreviewFullSize, DocCommand::kPageSetupCondensed, OnUpdateItemCommand)
    QV_ON_UPDATE_COMMAND(DocCommand::kProperties, OnUpdateItemCommand)
    QV_ON_UPDATE_COMMAND(DocCommand::kDelete, OnUpdateItemCommand)
QV_END_MESSAGE_MAP()

CDocNavTreeCtrl::CDocNavTreeCtrl(int32_t mode, QWidget* parent) : CNavTreeCtrl(parent), m_nMode(mode)
{
    RegisterDocumentTreeMenus();
    // A tree in another mode subscribes to no document events, and Consume tests the mode again
    // before acting on one.
    if (m_nMode == 1) {
        Subscribe(BundleEvent::kSourceDocuments, BundleEvent::kDocAdded);
        Subscribe(BundleEvent::kSourceDocuments, BundleEvent::kDocRemoved);
        Subscribe(BundleEvent::kSourceDocuments, BundleEvent::kDocChanged);
    }
}

CDocNavTreeCtrl::~CDocNavTreeCtrl() = default;

// Adds entries without clearing the tree first, so a second call for the same bundle would list
// every exhibit twice. The panel's loaded flag and the emptying in OnBundleClosing guard against
// that.
void CDocNavTreeCtrl::OpenProject()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    if (bundle == nullptr) {
        SDLogPPError("Invalid bundle in CDocNavTreeCtrl::OpenProject()");
        return;
    }
    // Qt stacks override cursors, so this call needs its matching restore. A return added between
    // here and the end would leave the wait cursor up and the tree's painting switched off.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    CPubBundleExhibitSet& set = bundle->GetPortableExhibits();
    // The set itself holds the reading position, so the loop body must not move it. IsEnd is
    // tested right after First, which lets an empty set insert nothing.
    for (CPubBundleExhibit exhibit = set.First(); !set.IsEnd(); exhibit = set.Next()) {
        // Adopt hands the object over to the tree; the pointer it returns is for use here and must
        // not be deleted.
        auto* item = Adopt(std::make_unique<NavTreeItems::CRootDocumentTreeItem>(
            this, CContentId(0, exhibit.strGuid), CPubDataTypes::Document));
        item->SetImage(exhibit.IsImage());
        item->InsertRootItem(TVI_ROOT, exhibit.GetDisplayName(), " ", exhibit.date);
    }
    // Entries were each added last, so one sort at the end puts them all in order.
    SortChildren(nullptr, GetSortOrder(), true);
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void CDocNavTreeCtrl::OnBundleClosing()
{
    // Clearing the flag makes the tree ignore added documents until the panel loads it again. The
    // panel keeps a flag of its own, which it clears on the same closing event.
    m_bLoaded = false;
    DeleteAllItems();
}

void CDocNavTreeCtrl::Consume(CDrxEvent* event)
{
    if (auto* document = dynamic_cast<CPubBundleDocumentEvent*>(event)) {
        if (m_nMode == 1)
            OnDocumentEvent(*document);
        // Document events end here even in a mode that ignores them; the base class sees only the
        // others.
        return;
    }
    CNavTreeCtrl::Consume(event);
}

void CDocNavTreeCtrl::OnDocumentEvent(CPubBundleDocumentEvent& event)
{
    // Accepts every entry, so that the id text alone decides the match.
    auto anyItem = [](NavTreeItems::CTreeItem&) { return true; };
    switch (event.GetCode()) {
    case BundleEvent::kDocRemoved:
        if (HTREEITEM root = FindRootItemByText(anyItem, event.GetContentId().GetIdText())) {
            RemoveEntry(root);
        }
        break;
    case BundleEvent::kDocAdded: {
        // Before loading, an added document is skipped: OpenProject will list the bundle's
        // exhibits later, and an entry made now would then appear twice.
        if (!m_bLoaded)
            break;
        const ExhibitFields fields = FieldsOf(event.GetExhibit());
        setUpdatesEnabled(false);
        // The tree's mode, which is 1 whenever this code runs, is also handed to the item as its
        // data type. Renumbering the modes would change what the item stores.
        auto* item = Adopt(std::make_unique<NavTreeItems::CRootDocumentTreeItem>(this, event.GetContentId(), m_nMode));
        item->SetImage(fields.image);
        item->InsertRootItem(TVI_ROOT, fields.title, fields.title, fields.date);
        // The new entry was inserted last, so it is moved to its sorted place before it is
        // selected.
        PlaceSorted(item->GetTreeItem());
        // A non-zero flag asks for the new document to be shown: its entry is selected and opened
        // as if double-clicked.
        if (event.nFlag != 0) {
            SelectItem(item->GetTreeItem());
            item->OnDoubleClick();
        }
        setUpdatesEnabled(true);
        break;
    }
    case BundleEvent::kDocChanged:
        if (HTREEITEM root = FindRootItemByText(anyItem, event.GetContentId().GetIdText())) {
            const ExhibitFields fields = FieldsOf(event.GetExhibit());
            if (auto* item = dynamic_cast<NavTreeItems::CDocTreeItem*>(GetItemObject(root)))
                item->ModifyItem(fields.title, fields.date, fields.title, m_nMode);
            // A new title or date may change the entry's place, so the root entries are sorted
            // again.
            SortChildren(nullptr, GetSortOrder(), true);
        }
        break;
    default:
        break;
    }
}

void CDocNavTreeCtrl::OnItemCommand(int command)
{
    // With no object behind the targeted entry the command is dropped; the update handler below
    // disables it in that case.
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->OnContextCmd(uint32_t(command));
}

void CDocNavTreeCtrl::OnUpdateItemCommand(CCmdUI& ui)
{
    NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget());
    if (object != nullptr)
        object->UpdateCommandUI(ui);
    else
        ui.Enable(false);
}

// ---------------------------------------------------------------- the panel

CPubDocNavPanel::CPubDocNavPanel(QWidget* parent) : CSortedTreePane(parent) {}

CPubDocNavPanel::~CPubDocNavPanel() = default;

bool CPubDocNavPanel::Create(QWidget* parent)
{
    setObjectName("CPubDocNavPanel");
    setParent(parent);
    SetDlgCtrlID(kIdDocNavPanel);
    if (!CreateWnd())
        return false;
    m_pTree = new CDocNavTreeCtrl(m_nTreeMode);
    if (!m_pTree->Create(this, AFX_IDW_PANE_FIRST, WS_CHILD | WS_VISIBLE | TVS_INFOTIP | TVS_SHOWSELALWAYS)) {
        // The base takes over the tree only in AttachTree, so until then a failure has to delete
        // it here. The null pointer then tells the other methods that there is no tree.
        delete m_pTree;
        m_pTree = nullptr;
        return false;
    }
    AttachTree(m_pTree);
    // Subscribing comes last, once the tree exists. Both kinds of trigger are needed: a bundle may
    // open while this panel is in front, or the panel may come to the front after the bundle has
    // opened.
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleOpened);
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleClosing);
    Subscribe(CNavPanelActivatedEvent::kType, CNavPanelActivatedEvent::kCode);
    show();
    return true;
}

void CPubDocNavPanel::Consume(CDrxEvent* event)
{
    if (event->GetType() == DrxEventType::kBundle) {
        // Opening only offers to load; LoadIfShown declines while another panel is in front.
        if (event->GetCode() == BundleEvent::kBundleOpened)
            LoadIfShown();
        else if (event->GetCode() == BundleEvent::kBundleClosing)
            m_bLoaded = false;
        return;
    }
    // Every panel's activation arrives here, so the event's panel is compared by address with the
    // one assigned to this tree.
    if (auto* activated = dynamic_cast<CNavPanelActivatedEvent*>(event))
        if (m_pTree != nullptr && &activated->GetPanel() == m_pTree->GetPanel())
            LoadIfShown();
}

void CPubDocNavPanel::LoadIfShown()
{
    // Two events lead here, and this flag keeps the later one from loading the tree again.
    if (m_bLoaded || m_pTree == nullptr)
        return;
    // The main window this panel lives in, and the entry its pane shows.
    auto* frame = dynamic_cast<CBasePubMainFrm*>(window());
    CNavigationPane* pane = frame != nullptr ? frame->GetNavigationPaneWnd() : nullptr;
    // The test for a null active panel is needed in its own right: the tree's panel is null until
    // SetPanel, and two nulls would otherwise compare equal and pass for "shown".
    if (pane == nullptr || pane->GetActivePanel() == nullptr || pane->GetActivePanel() != m_pTree->GetPanel())
        return;
    m_pTree->OpenProject();
    SortAsShown(false);
    m_bLoaded = true;
    // From here on the tree also accepts kDocAdded events. This is set after OpenProject, so that
    // the listing is complete before single documents are added to it.
    m_pTree->SetLoaded(true);
}
