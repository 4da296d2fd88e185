/*
 * Fills the transcript tree from the current bundle, keeps it in step with later events and
 * carries out transcript commands on the row they aim at. LoadTranscripts makes one root row per
 * record; after that, bundle events and control events add, change, remove or open single rows,
 * sharing InsertTranscript and RemoveTranscript. New rows come from the virtual
 * CreateTranscriptItem, so a subclass can supply its own kind of item. Transcript commands are
 * carried out only while the tree has the command focus, and two id tables decide which requests
 * for a command's state the target item answers.
 */
#include "shell/txtree.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/pubtxinfo.h"
#include "base/lfiletest.h"
#include "util/nativepath.h"
#include "util/xfilesys.h"

#include <QApplication>

#include <algorithm>

using NavTreeItems::CRootTxTreeItem;
using NavTreeItems::CTreeItem;
using NavTreeItems::CTxTreeItem;
namespace TxCmd = NavTreeItems::TxCmd;

namespace {

// Shows the wait cursor for as long as the object lives, so an early return restores it too. Qt
// keeps override cursors on a stack, so each one set needs exactly one restore.
class CWaitCursor {
public:
    CWaitCursor()
    {
        // Without an application object there is no cursor to set, and the destructor makes the
        // same test.
        if (QApplication::instance())
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (QApplication::instance())
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and take away an override set by someone else.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The commands whose update goes to the target item.
constexpr uint32_t kRoutedWithUpdate[] = {
    TxCmd::kPageSetupFull,      TxCmd::kPageSetupCondensed, TxCmd::kPageSetupWordIndex, TxCmd::kPreviewFull,
    TxCmd::kPreviewCondensed,   TxCmd::kPreviewWordIndex,   TxCmd::kPrintFull,          TxCmd::kPrintCondensed,
    TxCmd::kPrintWordIndex,     TxCmd::kPageSetupCoverPage, TxCmd::kPageSetupErrata,    TxCmd::kPreviewCoverPage,
    TxCmd::kPreviewErrata,      TxCmd::kPrintCoverPage,     TxCmd::kPrintErrata,        TxCmd::kSaveParvex,
    TxCmd::kSaveAscii,          TxCmd::kSaveRtf,            TxCmd::kSaveXml,            TxCmd::kSavePtf,
    TxCmd::kSaveSbf,            TxCmd::kSaveMdb,            TxCmd::kSaveBundleQef,      TxCmd::kUpdateFromManager,
    TxCmd::kUpdateFromFile,     TxCmd::kProperties,         TxCmd::kCoverPage,          TxCmd::kErrataSheet,
    TxCmd::kSignature,          TxCmd::kDelete,             TxCmd::kUnlink,             TxCmd::kUnlinkAll,
};
// Commands without an update handler: while the tree has the focus, the
// command handler enables them.
constexpr uint32_t kRoutedWithoutUpdate[] = {
    TxCmd::kOpen,          TxCmd::kOpenLinkedDoc,       TxCmd::kOpenLink, TxCmd::kMediaSync,
    TxCmd::kLink,          TxCmd::kDeleteLinkedDoc,     TxCmd::kLinkedDocProperties, TxCmd::kReserved,
};

// The table's length is deduced from the array, so a table can grow without a change here.
template <size_t N>
bool Lists(const uint32_t (&ids)[N], int id)
{
    return std::find(std::begin(ids), std::end(ids), uint32_t(id)) != std::end(ids);
}

bool HasUpdate(int id)
{
    return Lists(kRoutedWithUpdate, id);
}

// A transcript file that exists and holds something.
bool TranscriptFileHasContent(const std::string& storedPath)
{
    // An empty path counts as no content and is never turned into a file name.
    if (storedPath.empty())
        return false;
    const pathfs::FilePath native{StoredPath(storedPath)};
    // The size is asked only for a file that exists, and a file of 0 bytes counts as having no
    // content.
    return pathfs::FileExists(native) && GetFileSizeByName(native.Native().native()) > 0;
}

}  // namespace

CTxNavTreeCtrl::CTxNavTreeCtrl(QWidget* parent) : CNavTreeCtrl(parent)
{
    NavTreeItems::RegisterTxTreeMenuResources();
    // These events go to HandleBundleMgrEvent through the lambda. The control events subscribed to
    // below have no handler of their own and are picked up in Consume.
    for (const int32_t code : {BundleEvent::kTranscriptRemoved, 10, BundleEvent::kTranscriptAdded,
                               BundleEvent::kTranscriptChanged})
        Subscribe<CPubBundleEvent>(code, [this](CPubBundleEvent& event) { HandleBundleMgrEvent(event); });
    for (const int32_t code : {int32_t(CBndCtrlEvent::kRemoved), int32_t(CBndCtrlEvent::kInserted),
                               int32_t(CBndCtrlEvent::kSelectAndOpen)})
        Subscribe(CBndCtrlEvent::kType, code);
}

CTxNavTreeCtrl::~CTxNavTreeCtrl() = default;

bool CTxNavTreeCtrl::IsTranscriptCommand(int id)
{
    // This covers both tables. A new transcript command must be in one of them, or OnCmdMsg passes
    // it to the base class.
    return HasUpdate(id) || Lists(kRoutedWithoutUpdate, id);
}

bool CTxNavTreeCtrl::OnCmdMsg(int id, CCmdUI* ui)
{
    // A command without an update handler is split here: for kOpen, a request for its state goes
    // to the base class, while carrying it out continues below.
    if (!IsTranscriptCommand(id) || (ui && !HasUpdate(id)))
        return CNavTreeCtrl::OnCmdMsg(id, ui);
    // Without the focus the command routes on to the other windows.
    if (!HasCommandFocus())
        return false;
    DispatchScope scope(*this);
    CTreeItem* item = GetItemObject(GetCommandTarget());
    if (ui) {
        if (item)
            item->UpdateCommandUI(*ui);
        else
            ui->Enable(false);
        // The state is settled even without an item: the command is off, and no other window is
        // asked.
        return true;
    }
    if (!item)
        return false;
    if (id == int(TxCmd::kDelete)) {
        // As the tree's own Delete: confirmed first.
        if (item->ConfirmDelete())
            item->Delete(false);
        // Declining the confirmation also counts as handled, so the delete does not route on to
        // another window.
        return true;
    }
    // The item reports 0 for a command it did not take, and the routing then goes on.
    return item->OnContextCmd(uint32_t(id)) != 0;
}

bool CTxNavTreeCtrl::HasCommandHandler(int id) const
{
    // A transcript command is carried out here only with the focus and an
    // item to act on.
    if (IsTranscriptCommand(id))
        return GetItemObject(GetCommandTarget()) != nullptr || CNavTreeCtrl::HasCommandHandler(id);
    return CNavTreeCtrl::HasCommandHandler(id);
}

void CTxNavTreeCtrl::LoadTranscripts()
{
    CWaitCursor wait;
    CBundleManager* bundles = CBundleManager::GetInstance();
    CPubBundle* bundle = bundles ? bundles->FindCurrentBundle() : nullptr;
    // A bundle that is not fully loaded leaves the tree as it is.
    if (!bundle || !bundle->IsLoaded() || !bundle->IsBundleLoaded())
        return;
    // Painting stays off while the rows go in. A return added before setUpdatesEnabled(true) would
    // leave the tree frozen on screen.
    setUpdatesEnabled(false);
    CPubBundleTranscriptSet& set = bundle->GetBundleSet();
    // First and Next read a record before IsEnd is asked. With an empty set the loop ends before
    // that first record is used.
    for (CPubBundleTranscript record = set.First(); !set.IsEnd(); record = set.Next()) {
        const CContentId id(record.nPID, record.strGuid);
        CTxTreeItem* item = CreateTranscriptItem(id);
        if (!item)
            continue;
        item->InsertIntoTree(TVI_ROOT, record.strName, record.date, record.bIsMediaPresent, record.bIsSigned);
        // The row is marked as having children although none are inserted here.
        item->SetHasChildren(true);
    }
    // The rows went in as the set delivered them, so one sort at the end replaces finding a place
    // for each.
    SortChildren(TVI_ROOT, GetSortOrder(), true);
    setUpdatesEnabled(true);
}

HTREEITEM CTxNavTreeCtrl::FindTranscriptItem(const CContentId& id)
{
    // Any item class: the template form would cast to the class itself.
    return FindRootItem([](CTreeItem&) { return true; }, id);
}

CTxTreeItem* CTxNavTreeCtrl::CreateTranscriptItem(const CContentId& id)
{
    // Adopt takes ownership through the unique_ptr; the pointer returned is for use only and must
    // not be deleted by the caller.
    return Adopt(std::make_unique<CRootTxTreeItem>(this, id));
}

void CTxNavTreeCtrl::OnBundleClosing()
{
    DeleteAllItems();
}

void CTxNavTreeCtrl::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    // The base answers the bundle's opened and closing events.
    CNavTreeCtrl::Consume(event);
    // Only the control events are handled here, and only after the base class has seen the event.
    if (event->GetType() == CBndCtrlEvent::kType)
        HandleTxUIEvent(event);
}

void CTxNavTreeCtrl::RemoveTranscript(const CContentId& id)
{
    // An id that is not in the tree is ignored, so a removal reported by both a bundle event and a
    // control event does its work once.
    HTREEITEM entry = FindTranscriptItem(id);
    if (!entry)
        return;
    RemoveEntry(entry);
}

void CTxNavTreeCtrl::InsertTranscript(const CContentId& id, const std::string& title, const COleDateTime& date,
                                      bool video, bool isSigned)
{
    CTxTreeItem* item = CreateTranscriptItem(id);
    if (!item)
        return;
    item->InsertIntoTree(TVI_ROOT, title, date, video, isSigned);
    item->SetHasChildren(true);
    // The roots are in the current order: the new one goes to its place.
    PlaceSorted(item->GetTreeItem());
    // The row is selected after it has been moved to its sorted place.
    SelectItem(item->GetTreeItem());
}

void CTxNavTreeCtrl::HandleBundleMgrEvent(const CPubBundleEvent& bundleEvent)
{
    const CContentId id(bundleEvent.nItemNumber, bundleEvent.strItemId);
    switch (bundleEvent.GetCode()) {
    case BundleEvent::kTranscriptRemoved: RemoveTranscript(id); break;
    case BundleEvent::kTranscriptAdded: {
        CBundleManager* bundles = CBundleManager::GetInstance();
        // A transcript whose file is missing or empty gets no row.
        if (!bundles || !TranscriptFileHasContent(bundles->GetTranscriptFilePath(id)))
            return;
        // The row may already be there, for example from a control event; a second one is not
        // added.
        if (FindTranscriptItem(id))
            return;
        // The year is read only from a valid date; otherwise -1 is logged.
        SDLogPPDebugF("Year: %d", bundleEvent.date.GetStatus() == COleDateTime::valid ? bundleEvent.date.GetYear()
                                                                                       : -1);
        cui::CPubTranscriptInfo info;
        // A failed lookup is logged and the row is still added, since its name and date come from
        // the event. Only the media and signed marks depend on info.
        if (!cui::GetTranscriptInfo(id, info))
            SDLOG_ERROR("Unable to get transcript in CTxNavTreeCtrl::HandleBundleMgrEvent - eUpdate");
        InsertTranscript(id, bundleEvent.strItemName, bundleEvent.date, info.m_bMediaPresent, info.m_bSigned);
        break;
    }
    case BundleEvent::kTranscriptChanged: {
        HTREEITEM entry = FindTranscriptItem(id);
        // An id with no row gives no item, and the change is ignored.
        auto* item = dynamic_cast<CTxTreeItem*>(GetItemObject(entry));
        if (!item)
            return;
        CPubBundleTranscript record;
        CBundleManager* bundles = CBundleManager::GetInstance();
        CPubBundle* bundle = bundles ? bundles->FindCurrentBundle() : nullptr;
        if (!bundle || !bundle->GetTranscript(id, record)) {
            SDLOG_ERROR("Unable to get transcript in CTxNavTreeCtrl::HandleBundleMgrEvent - eUpdate");
            // The record is reset, so nothing half-read reaches the media and signed marks. The
            // row still takes the new name and date from the event.
            record = CPubBundleTranscript();
        }
        cui::CPubTranscriptInfo info;
        info.SetFromBundleRecord(record);
        SDLogPPDebugF("%s", "void NavTreeItems::CTxTreeItem::ModifyItem(...)");
        if (item->GetTreeItem())
            item->ModifyItem(bundleEvent.strItemName, bundleEvent.date, info.m_bMediaPresent, info.m_bSigned);
        // A new name or date can move the row, so all roots are sorted again before it is
        // selected.
        SortChildren(TVI_ROOT, GetSortOrder(), true);
        SelectItem(item->GetTreeItem());
        break;
    }
    default: break;
    }
}

void CTxNavTreeCtrl::OpenItem(HTREEITEM entry)
{
    // The transcript's own open, not a subclass's double click (which may
    // look at where the mouse is).
    if (auto* item = dynamic_cast<CTxTreeItem*>(GetItemObject(entry)))
        item->CTxTreeItem::OnDoubleClick();
}

void CTxNavTreeCtrl::HandleTxUIEvent(CDrxEvent* event)
{
    // The code alone does not prove the class; an event of another class with this type is
    // dropped.
    const auto* txEvent = dynamic_cast<CBndCtrlEvent*>(event);
    if (!txEvent)
        return;
    // A reference into the event, so it must not be kept beyond this call.
    const CContentId& id = txEvent->GetContentId();
    switch (event->GetCode()) {
    case CBndCtrlEvent::kRemoved: RemoveTranscript(id); break;
    case CBndCtrlEvent::kInserted: {
        SDLogPPDebugF("Insert Tx into Tree: %s", txEvent->strDisplayText.c_str());
        cui::CPubTranscriptInfo info;
        // As for an added transcript, a failed lookup costs only the right media and signed marks;
        // the text and date come from the event.
        if (!cui::GetTranscriptInfo(id, info))
            SDLOG_ERROR("Unable to get transcript info in CTxNavTreeCtrl::HandleTxUIEvent - eUpdate");
        InsertTranscript(id, txEvent->strDisplayText, txEvent->date, info.m_bMediaPresent, info.m_bSigned);
        break;
    }
    case CBndCtrlEvent::kSelectAndOpen: {
        // The number -1 asks for no particular transcript, so the first root in the current order
        // is selected and opened. An empty tree has none, and nothing happens.
        if (id.GetNumber() == -1) {
            HTREEITEM first = GetRootItem();
            if (!first)
                return;
            SelectItem(first);
            // A drop highlight wins over the selection just made, so the row opened can differ
            // from the first one.
            HTREEITEM target = GetDropHilightItem() ? GetDropHilightItem() : GetSelectedItem();
            OpenItem(target);
            return;
        }
        // By the id's text: the request names the transcript with its data
        // type, the tree's entry with its place in the bundle.
        HTREEITEM entry = FindRootItemByText([](CTreeItem&) { return true; }, id.GetIdText());
        // The cast also accepts subclasses such as the viewer's item. A text that matches no row,
        // or a row of another kind, ends the request without touching the selection.
        if (!dynamic_cast<CRootTxTreeItem*>(GetItemObject(entry)))
            return;
        // The row is selected before it is opened, so the selection already names the transcript
        // when its open action runs.
        SelectItem(entry);
        OpenItem(entry);
        break;
    }
    default: break;
    }
}
