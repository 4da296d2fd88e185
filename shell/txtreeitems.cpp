/*
 * Builds the captions, sort order, menus and command handling of the transcript entries in the
 * navigation tree. Title and date arrive through InsertIntoTree or ModifyItem, are kept for
 * Compare, and pass through BuildTxCaptions into the tree's texts. A command takes two steps:
 * UpdateCommandUI decides whether it is enabled, and OnContextCmd carries it out, by firing an
 * event or through the operations object that the items share. An entry needs its content id
 * before it is inserted, because the tree binds its roots by id. It stays in the tree's listener
 * list from insertion until Delete or its destructor takes it out.
 */
#include "shell/txtreeitems.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundlebuild/buildservices.h"
#include "platform/codepage/codepage.h"
#include "adapters/ui/commands.h"
#include "shell/appmanager.h"
#include "shell/navtree.h"
#include "shell/txfolders.h"
#include "shell/xhtmldraw.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <optional>

namespace NavTreeItems {

namespace {

// Drops the alpha channel; only red, green and blue reach the caption markup.
COLORREF RefOf(const QColor& c)
{
    return ColorRef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// Makes one pass over the format and never rescans inserted text, so a title that itself contains
// "%s" comes out literally. A "%s" beyond the last argument yields nothing, surplus arguments are
// ignored, and a lone '%' is copied. The arguments are pointers and must not be null.
std::string Printf(const char* format, std::initializer_list<const std::string*> args)
{
    // The captions' formats hold only %s; each takes the next argument.
    std::string out;
    auto next = args.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next != args.end())
                out += **next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

// The colours become fixed text inside each caption, so an entry keeps the ones it was built with
// until it is captioned again. The Active group is read even for the unfocused caption, which
// makes the result independent of whether the window is active at that moment.
CCaptionColours SystemCaptionColours()
{
    const QPalette palette = QApplication::palette();
    CCaptionColours colours;
    colours.highlightText = FormatHtmlColor(RefOf(palette.color(QPalette::Active, QPalette::HighlightedText)));
    colours.highlight = FormatHtmlColor(RefOf(palette.color(QPalette::Active, QPalette::Highlight)));
    colours.windowText = FormatHtmlColor(RefOf(palette.color(QPalette::Active, QPalette::WindowText)));
    colours.buttonFace = FormatHtmlColor(RefOf(palette.color(QPalette::Active, QPalette::Button)));
    return colours;
}

// Example: a valid date in 1850 becomes "Dec 31, 1969" under Insertion, while under Modification
// its own value goes to the formatter. A date whose status is not valid gives an empty prefix
// under both rules, so the caption then starts with the title.
std::string FormatTxDatePrefix(const COleDateTime& date, TxDateRule rule)
{
    if (date.GetStatus() != COleDateTime::valid)
        return std::string();
    OleDateFields fields{};
    double shown = date.GetDate();
    const bool hasFields = OleDateToFields(shown, fields);
    if (rule == TxDateRule::Insertion) {
        // hasFields is tested first because fields holds only zeros when the conversion fails.
        if (!hasFields || fields.year < 1900)
            shown = COleDateTime(1969, 12, 31, 0, 0, 0).GetDate();
    } else if (!hasFields) {
        // A day count outside the calendar has no text to show.
        return std::string();
    }
    return FormatOleDate(shown, "%b %d, %Y") + "   ";
}

CTreeCaptions BuildTxCaptions(const std::string& title, const COleDateTime& date, bool video, bool isSigned,
                              TxDateRule rule, const CCaptionColours& colours)
{
    const std::string prefix = FormatTxDatePrefix(date, rule);
    CTreeCaptions captions;
    // The plain text carries the marks as words and is not escaped, since it is not markup. "Day
    // 1" without a valid date but with video gives "Day 1 (video)".
    captions.plain = prefix + title;
    if (video)
        captions.plain += " (video)";
    if (isSigned)
        captions.plain += " (signed)";

    // Date and title are escaped before they enter the markup; otherwise a '<' or '&' in a title
    // would be read as part of a tag.
    const std::string shown = EscapeMarkupText(prefix + title);
    const std::string videoTag =
        video ? "<IMGA INDEX=" + std::to_string(NavTreeImage::kVideoCamera) + "/>" : std::string();
    const std::string signedTag =
        isSigned ? "<IMG INDEX=" + std::to_string(NavTreeImage::kSignatureCheck) + "/>" : std::string();
    captions.normal = Printf(" %s%s%s", {&shown, &videoTag, &signedTag});
    // The marks stand outside the font element, so the highlight covers only the date and title.
    // The arguments must follow the order of the placeholders: text colour, background, text,
    // video mark, signed mark.
    captions.selected = Printf(" <font color=%s bgcolor=%s>%s</font>%s%s",
                               {&colours.highlightText, &colours.highlight, &shown, &videoTag, &signedTag});
    captions.unfocused = Printf(" <font color=%s bgcolor=%s>%s</font>%s%s",
                                {&colours.windowText, &colours.buttonFace, &shown, &videoTag, &signedTag});
    return captions;
}

// Compares the upper-cased bytes over the shorter length, then lets the shorter title come first.
// "Vol 1" against "vol 10" is equal over 5 bytes, and 5 < 10 gives -1. The bytes compare as
// unsigned values, so accented letters sort after the plain ones. The result is -1, 0 or 1, and 0
// also covers titles that differ only in case.
int CompareTxTitles(const std::string& a, const std::string& b)
{
    const std::string ua = codepage::AnsiUpper(a);
    const std::string ub = codepage::AnsiUpper(b);
    const int c = std::memcmp(ua.data(), ub.data(), std::min(ua.size(), ub.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return ua.size() == ub.size() ? 0 : (ua.size() < ub.size() ? -1 : 1);
}

// absolute is set here but never cleared, so the caller has to start it at false. Sorting by title
// leaves it untouched, which lets a descending sort reverse the titles.
int CompareTxOrder(const std::string& titleA, const COleDateTime& dateA, const std::string& titleB,
                   const COleDateTime& dateB, int32_t key, bool& absolute)
{
    if (key == 1)
        return CompareTxTitles(titleA, titleB);
    if (key != 2)
        return 0;
    const bool validA = dateA.GetStatus() == COleDateTime::valid;
    const bool validB = dateB.GetStatus() == COleDateTime::valid;
    if (validA) {
        // The validity test comes first, so the value of an invalid date is never compared. The
        // values include the time of day: two transcripts of the same day but different hours are
        // ordered by hour and do not reach the title comparison.
        if (!validB || dateA.GetDate() > dateB.GetDate())
            return 1;
        if (dateA.GetDate() < dateB.GetDate())
            return -1;
        absolute = true;
        return CompareTxTitles(titleA, titleB);
    }
    // Here A is undated. A dated B goes after it, the mirror of the result 1 above, which keeps
    // the order the same whichever entry is passed first.
    if (validB)
        return -1;
    absolute = true;
    return CompareTxTitles(titleA, titleB);
}

// ---------------------------------------------------------------- operations

namespace {

// Until the program installs its own: nothing is available, and a call
// from elsewhere raises the application exception naming what is missing.
class CNoTxItemOperations : public ITxItemOperations {
public:
    // Answering false for every group makes the update pass disable the commands that depend on
    // one, so the raising methods below are reached only by a direct call.
    bool IsAvailable(Group) const override { return false; }
    void PageSetup(const CContentId&, TxPrintLayout, QWidget*) override { Missing("Page setup"); }
    void PrintPreview(const CContentId&, TxPrintLayout, QWidget*) override { Missing("Print preview"); }
    void Print(const CContentId&, TxPrintLayout, QWidget*) override { Missing("Printing"); }
    void PrintAuxPage(CTXAuxData&, const CContentId&, TxAuxPage, TxPrintAction) override { Missing("Printing"); }
    void SaveTranscriptAs(TxSaveFormat, const CContentId&, QWidget*) override { Missing("Saving a transcript"); }
    void SaveBundleAs(BundleSaveFormat, const CContentId&, bool) override { Missing("Saving the bundle"); }
    void UpdateFromTranscriptManager(const CContentId&) override { Missing("Updating a transcript"); }
    void UpdateFromFile(const CContentId&) override { Missing("Updating a transcript"); }
    void ShowProperties(const CContentId&, QWidget*, bool) override { Missing("The transcript properties"); }
    void ShowAuxPageDialog(CTXAuxData&, TxAuxPage) override { Missing("The cover page"); }
    void ShowSignatureDialog(const CContentId&, QWidget*, bool) override { Missing("The signature dialog"); }
    void RemoveTranscript(const CContentId&) override { Missing("Removing a transcript"); }

private:
    [[noreturn]] static void Missing(const char* what) { RaiseNotInThisBuild(what, "SetTxItemOperations"); }
};

// Holds the single slot that TxItemOperations and SetTxItemOperations share. It is returned by
// reference so that the setter can assign through it, and it starts as null.
ITxItemOperations*& InstalledOperations()
{
    static ITxItemOperations* installed = nullptr;
    return installed;
}

}  // namespace

// The slot is read at each call, so newly installed operations take effect from the next call on.
// A reference obtained earlier still names the previous object.
ITxItemOperations& TxItemOperations()
{
    static CNoTxItemOperations none;
    ITxItemOperations* installed = InstalledOperations();
    return installed ? *installed : none;
}

// The caller keeps ownership, so the object must outlive its installation. Passing the returned
// pointer back in restores the earlier state, including null for the fallback.
ITxItemOperations* SetTxItemOperations(ITxItemOperations* operations)
{
    ITxItemOperations* before = InstalledOperations();
    InstalledOperations() = operations;
    return before;
}

// ---------------------------------------------------------------- menus

void RegisterTxTreeMenuResources()
{
    // These ids are the ones GetContextMenuId answers. The two transcript menus differ only in the
    // delete entry, so the viewer edition leaves it out instead of showing it disabled.
    RegisterMenuResource(TxMenu::kViewerTranscript,
                         {{0, "Transcript Context Menu",
                           {{int(TxCmd::kOpen), "Open", {}}, {int(TxCmd::kTreeProperties), "Properties...", {}}}}});
    RegisterMenuResource(TxMenu::kPublisherTranscript,
                         {{0, "Transcript Context Menu",
                           {{int(TxCmd::kOpen), "Open", {}},
                            {int(TxCmd::kTreeProperties), "Properties...", {}},
                            {0, "", {}},
                            {ID_EDIT_CLEAR, "Delete...", {}}}}});
    RegisterMenuResource(TxMenu::kLinkedDocument,
                         {{0, "Link Doc Context", {{int(TxCmd::kOpenLinkedDoc), "Open", {}}}}});
    RegisterMenuResource(TxMenu::kViewerLink, {{0, "Navtree Exhibit Link", {{int(TxCmd::kOpenLink), "&Open", {}}}}});
    RegisterMenuResource(TxMenu::kPublisherLink,
                         {{0, "Navtree Exhibit Link",
                           {{int(TxCmd::kOpenLink), "&Open", {}},
                            {0, "", {}},
                            {int(TxCmd::kUnlink), "&Unlink", {}},
                            {int(TxCmd::kUnlinkAll), "Unlink &All", {}}}}});
}

// Evaluated at each use and not stored, so menus and dialogs follow the manager's current state.
bool IsViewerEditionNow()
{
    const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    return manager == nullptr || manager->IsViewerEdition();
}

// ---------------------------------------------------------------- CTxTreeItem

CTxTreeItem::CTxTreeItem(CNavTreeCtrl* tree) : CTreeItem(tree)
{
    // These type and code pairs belong to the events this class fires: opening in OnDoubleClick,
    // then media synchronisation and the link request in OnContextCmd. A new kind of event fired
    // from here needs its own pair.
    RegisterEvent(COpenPaneItemEvent::kType, COpenPaneItemEvent::kCode);
    RegisterEvent(CMediaSyncEvent::kType, CMediaSyncEvent::kCode);
    RegisterEvent(BundleEvent::kSourceLinks, kLinkRequestCode);
}

CTxTreeItem::~CTxTreeItem()
{
    // A listener the tree kept after the item went would dangle.
    LeaveListeners();
}

// Both InsertIntoTree and ModifyItem call this; the flag keeps the item from entering the list
// twice.
bool CTxTreeItem::JoinListeners()
{
    if (!m_bListening && m_pTree) {
        m_pTree->GetListeners().push_back(this);
        m_bListening = true;
    }
    return true;
}

// Harmless to repeat: after Delete has left the list, the destructor's call finds the flag
// cleared. While the flag is set the tree is dereferenced, so the tree and its list must still
// exist when an inserted item is destroyed.
bool CTxTreeItem::LeaveListeners()
{
    if (m_bListening && m_pTree) {
        auto& listeners = m_pTree->GetListeners();
        // The item has several base classes, whose addresses inside it can differ. The cast
        // produces the same base pointer that JoinListeners stored, so the comparison finds it.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), static_cast<ITreeItemEventHandling*>(this)),
                        listeners.end());
    }
    m_bListening = false;
    return true;
}

void CTxTreeItem::InsertIntoTree(HTREEITEM, const std::string& title, const COleDateTime& date, bool video,
                                 bool isSigned)
{
    SDLogPPDebugF("%s", __PRETTY_FUNCTION__);
    // The true date is kept for sorting, even where the caption shows the 1969 substitute. The
    // video and signed marks are not kept.
    m_strTitle = title;
    m_date = date;
    JoinListeners();
    ApplyCaptions(BuildTxCaptions(title, date, video, isSigned, TxDateRule::Insertion, SystemCaptionColours()), true);
}

// Replaces title, date and both marks together. Since the item does not remember the marks, the
// caller must pass their current values even when only the title changed; passing false removes a
// mark.
void CTxTreeItem::ModifyItem(const std::string& title, const COleDateTime& date, bool video, bool isSigned)
{
    m_strTitle = title;
    m_date = date;
    JoinListeners();
    ApplyCaptions(BuildTxCaptions(title, date, video, isSigned, TxDateRule::Modification, SystemCaptionColours()),
                  false);
}

void CTxTreeItem::ApplyCaptions(const CTreeCaptions& captions, bool insert)
{
    if (!m_pTree)
        return;
    if (insert) {
        // The entry is appended at the end whatever the current order is; sorting is left to the
        // caller.
        m_hItem = m_pTree->InsertItem(captions.plain, TVI_ROOT, TVI_LAST);
        m_pTree->SetItemStyledText(m_hItem, captions.normal, captions.selected, captions.unfocused);
    } else {
        // An item that was never inserted has no entry to caption. Its title and date are stored
        // by then and still serve Compare.
        if (!m_hItem)
            return;
        // The styled texts first: replacing the plain text repaints.
        m_pTree->SetItemStyledText(m_hItem, captions.normal, captions.selected, captions.unfocused);
        m_pTree->SetItemText(m_hItem, captions.plain);
    }
    // Runs for both paths and binds the entry under the content id the item holds at this point,
    // so the id must be set beforehand.
    m_pTree->SetItemObject(m_hItem, this);
    m_pTree->SetItemStateImage(m_hItem, NavTreeImage::kPage);
}

bool CTxTreeItem::OnDoubleClick()
{
    // The event lives on the stack, so a receiver must copy what it needs and not keep its
    // address. The answer is true whether or not anyone reacted.
    COpenPaneItemEvent event(m_contentId, CPubDataTypes::Transcript);
    Fire(&event);
    return true;
}

void CTxTreeItem::SetContentId(const CContentId& id)
{
    m_contentId = id;
    // The tree finds its roots by id: bound again under the new one.
    if (m_pTree && m_hItem)
        m_pTree->SetItemObject(m_hItem, this);
}

QWidget* CTxTreeItem::ParentWindow() const
{
    return m_pTree;
}

// A missing bundle or session manager, an empty path, a file that does not open or a header that
// cannot be read all give null, which callers treat as having no auxiliary pages. The result
// belongs to the caller and does not depend on the reader, which ends with this method.
std::unique_ptr<CTXAuxData> CTxTreeItem::ReadAuxData() const
{
    CBundleManager* bundles = CBundleManager::GetInstance();
    CTXSessionMgr* sessions = GetSessionManager();
    if (!bundles || !sessions)
        return nullptr;
    const std::string path = bundles->GetTranscriptFilePath(m_contentId);
    if (path.empty())
        return nullptr;
    const OpenTranscriptForReading reader(sessions, path);
    if (!reader.File())
        return nullptr;
    auto aux = std::make_unique<CTXAuxData>();
    return reader.ReadHeader(*aux) ? std::move(aux) : nullptr;
}

CTXAuxData* CTxTreeItem::CachedAuxData()
{
    // The attempt is recorded before reading, so a failure is remembered as well. The update pass
    // asks for this data for each cover page and errata print command, and would otherwise open an
    // unreadable file again every time. The pointer answered stays owned by the item.
    if (!m_pAuxData && !m_bAuxTried) {
        m_bAuxTried = true;
        m_pAuxData = ReadAuxData();
    }
    return m_pAuxData.get();
}

void CTxTreeItem::OpenAuxPageDialog(TxAuxPage page)
{
    // Read afresh: the dialog may change what it shows.
    std::unique_ptr<CTXAuxData> aux = ReadAuxData();
    if (!aux)
        return;
    // The dialog gets a reference to a copy that is destroyed when this method returns, so it must
    // not hold on to it.
    TxItemOperations().ShowAuxPageDialog(*aux, page);
}

void CTxTreeItem::PrintAuxPage(TxAuxPage page, TxPrintAction action)
{
    if (CTXAuxData* aux = CachedAuxData())
        TxItemOperations().PrintAuxPage(*aux, m_contentId, page, action);
}

// Answers 1 for a command that belongs to the item, even if nothing came of it, for instance when
// no auxiliary data could be read. Availability is not checked here; that is the part of
// UpdateCommandUI.
int32_t CTxTreeItem::OnContextCmd(uint32_t command)
{
    ITxItemOperations& ops = TxItemOperations();
    QWidget* parent = ParentWindow();
    switch (command) {
    case TxCmd::kOpen: OnDoubleClick(); return 1;
    case TxCmd::kProperties: ShowProperties(false); return 1;
    case TxCmd::kPageSetupFull: ops.PageSetup(m_contentId, TxPrintLayout::Full, parent); return 1;
    case TxCmd::kPageSetupCondensed: ops.PageSetup(m_contentId, TxPrintLayout::Condensed, parent); return 1;
    case TxCmd::kPageSetupWordIndex: ops.PageSetup(m_contentId, TxPrintLayout::WordIndex, parent); return 1;
    case TxCmd::kPreviewFull: ops.PrintPreview(m_contentId, TxPrintLayout::Full, parent); return 1;
    case TxCmd::kPreviewCondensed: ops.PrintPreview(m_contentId, TxPrintLayout::Condensed, parent); return 1;
    case TxCmd::kPreviewWordIndex: ops.PrintPreview(m_contentId, TxPrintLayout::WordIndex, parent); return 1;
    case TxCmd::kPrintFull: ops.Print(m_contentId, TxPrintLayout::Full, parent); return 1;
    case TxCmd::kPrintCondensed: ops.Print(m_contentId, TxPrintLayout::Condensed, parent); return 1;
    case TxCmd::kPrintWordIndex: ops.Print(m_contentId, TxPrintLayout::WordIndex, parent); return 1;
    case TxCmd::kPageSetupCoverPage: PrintAuxPage(TxAuxPage::CoverPage, TxPrintAction::PageSetup); return 1;
    case TxCmd::kPageSetupErrata: PrintAuxPage(TxAuxPage::ErrataSheet, TxPrintAction::PageSetup); return 1;
    case TxCmd::kPreviewCoverPage: PrintAuxPage(TxAuxPage::CoverPage, TxPrintAction::Preview); return 1;
    case TxCmd::kPreviewErrata: PrintAuxPage(TxAuxPage::ErrataSheet, TxPrintAction::Preview); return 1;
    case TxCmd::kPrintCoverPage: PrintAuxPage(TxAuxPage::CoverPage, TxPrintAction::Print); return 1;
    case TxCmd::kPrintErrata: PrintAuxPage(TxAuxPage::ErrataSheet, TxPrintAction::Print); return 1;
    case TxCmd::kSaveParvex:
    case TxCmd::kSaveAscii:
    case TxCmd::kSaveRtf:
    case TxCmd::kSaveXml:
    case TxCmd::kSavePtf:
    case TxCmd::kSaveSbf:
    case TxCmd::kSaveMdb:
        // The format comes from the command id through one mapping, so these cases share a body.
        // An id without a mapping does nothing but still counts as handled.
        if (const std::optional<TxSaveFormat> format = TxSaveFormatOfCommand(int(command)))
            ops.SaveTranscriptAs(*format, m_contentId, parent);
        return 1;
    case TxCmd::kSaveBundleQef:
        if (const std::optional<BundleSaveFormat> format = BundleSaveFormatOfCommand(int(command)))
            ops.SaveBundleAs(*format, m_contentId, IsViewerEditionNow());
        return 1;
    case TxCmd::kUpdateFromManager: ops.UpdateFromTranscriptManager(m_contentId); return 1;
    case TxCmd::kUpdateFromFile: ops.UpdateFromFile(m_contentId); return 1;
    case TxCmd::kCoverPage: OpenAuxPageDialog(TxAuxPage::CoverPage); return 1;
    case TxCmd::kErrataSheet: OpenAuxPageDialog(TxAuxPage::ErrataSheet); return 1;
    case TxCmd::kSignature: ops.ShowSignatureDialog(m_contentId, parent, IsViewerEditionNow()); return 1;
    case TxCmd::kMediaSync: {
        CMediaSyncEvent event(m_contentId);
        Fire(&event);
        return 1;
    }
    case TxCmd::kLink: {
        // Only the source is known at this point: the second content id and the range are passed
        // empty.
        CPubLinkEvent event(kLinkRequestCode, m_contentId, CContentId(), CTranscriptRange());
        Fire(&event);
        return 1;
    }
    // 0 marks an id this switch does not carry out. kDelete and kTreeProperties are among them;
    // their work is in Delete and ShowProperties.
    default: return 0;
    }
}

namespace {

// The order of the tests matters: the first character is read only once the block is present and
// its length is above 0. A block holding just a terminator counts as having no text.
bool HasText(const CTXTextBlock& block)
{
    return block.Present() && block.Length > 0 && block.Text[0] != '\0';
}

}  // namespace

void CTxTreeItem::UpdateCommandUI(CCmdUI& ui)
{
    using Group = ITxItemOperations::Group;
    const ITxItemOperations& ops = TxItemOperations();
    const uint32_t id = uint32_t(ui.Id());
    switch (id) {
    case TxCmd::kProperties:
    case TxCmd::kTreeProperties: ui.Enable(ShowProperties(true)); return;
    case TxCmd::kDelete: ui.Enable(Delete(true)); return;
    case TxCmd::kCoverPage:
    case TxCmd::kErrataSheet: {
        // Asked before ReadAuxData, which opens the transcript's file, so that an unavailable
        // dialog costs no file access.
        if (!ops.IsAvailable(Group::CoverPageDialog)) {
            ui.Enable(false);
            return;
        }
        const std::unique_ptr<CTXAuxData> aux = ReadAuxData();
        // The dialog needs only a block that is present, even an empty one, whereas printing below
        // requires text in it.
        ui.Enable(aux && (id == TxCmd::kCoverPage ? aux->CoverPageRtf.Present() : aux->ErrataSheetRtf.Present()));
        return;
    }
    case TxCmd::kPrintCoverPage:
    case TxCmd::kPreviewCoverPage:
    case TxCmd::kPageSetupCoverPage: {
        // The cached copy is enough here and keeps repeated update passes from reading the file.
        // It is not loaded at all while the group is unavailable.
        const CTXAuxData* aux = ops.IsAvailable(Group::CoverPagePrint) ? CachedAuxData() : nullptr;
        ui.Enable(aux && HasText(aux->CoverPageRtf));
        return;
    }
    case TxCmd::kPrintErrata:
    case TxCmd::kPreviewErrata:
    case TxCmd::kPageSetupErrata: {
        const CTXAuxData* aux = ops.IsAvailable(Group::CoverPagePrint) ? CachedAuxData() : nullptr;
        ui.Enable(aux && HasText(aux->ErrataSheetRtf));
        return;
    }
    case TxCmd::kSignature: {
        bool entries = false;
        if (CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance()) {
            // Looked up by the text form of the id. No manager, no list and an empty list all
            // leave the command disabled.
            const auto* list = manager->FindSignatureSelection(m_contentId.GetIdText());
            entries = list && !list->empty();
        }
        ui.Enable(entries && ops.IsAvailable(Group::Signature));
        return;
    }
    case TxCmd::kPageSetupFull:
    case TxCmd::kPageSetupCondensed:
    case TxCmd::kPageSetupWordIndex:
    case TxCmd::kPreviewFull:
    case TxCmd::kPreviewCondensed:
    case TxCmd::kPreviewWordIndex:
    case TxCmd::kPrintFull:
    case TxCmd::kPrintCondensed:
    case TxCmd::kPrintWordIndex: ui.Enable(ops.IsAvailable(Group::Print)); return;
    case TxCmd::kSaveParvex:
    case TxCmd::kSaveAscii:
    case TxCmd::kSaveRtf:
    case TxCmd::kSaveXml:
    case TxCmd::kSavePtf:
    case TxCmd::kSaveSbf:
    case TxCmd::kSaveMdb: ui.Enable(ops.IsAvailable(Group::SaveTranscript)); return;
    case TxCmd::kSaveBundleQef: ui.Enable(ops.IsAvailable(Group::SaveBundle)); return;
    case TxCmd::kUpdateFromManager:
    case TxCmd::kUpdateFromFile: ui.Enable(ops.IsAvailable(Group::Update)); return;
    // Both commands only fire an event and depend on no operations group, so they stay enabled
    // even with the fallback operations.
    case TxCmd::kMediaSync:
    case TxCmd::kLink: ui.Enable(true); return;
    default: ui.Enable(false); return;
    }
}

int CTxTreeItem::Compare(const CTreeItem& other, int32_t sortKey, bool& absolute)
{
    // An item of another kind compares as equal, leaving absolute unchanged.
    const auto* tx = dynamic_cast<const CTxTreeItem*>(&other);
    if (!tx)
        return 0;
    return CompareTxOrder(m_strTitle, m_date, tx->m_strTitle, tx->m_date, sortKey, absolute);
}

bool CTxTreeItem::Delete(bool onlyAsk)
{
    // Asking has no side effects; UpdateCommandUI relies on that when it calls this with true.
    if (onlyAsk)
        return TxItemOperations().IsAvailable(ITxItemOperations::Group::Remove);
    LeaveListeners();
    // The removal is announced at once and the tree deletes this item
    // then: nothing of it is touched afterwards.
    const CContentId id = m_contentId;
    // A local copy is passed because the operation takes the id by reference: the member would be
    // destroyed with the item while the call may still be using it.
    TxItemOperations().RemoveTranscript(id);
    return true;
}

bool CTxTreeItem::ShowProperties(bool onlyAsk)
{
    if (onlyAsk)
        return TxItemOperations().IsAvailable(ITxItemOperations::Group::Properties);
    // The edition flag arrives as readOnly, so the viewer edition shows the properties without
    // editing.
    TxItemOperations().ShowProperties(m_contentId, ParentWindow(), IsViewerEditionNow());
    return true;
}

void CTxTreeItem::UpdateText()
{
    SDLogPPErrorF("%s is not implemented", __PRETTY_FUNCTION__);
}

// ---------------------------------------------------------------- CRootTxTreeItem

CRootTxTreeItem::CRootTxTreeItem(CNavTreeCtrl* tree, const CContentId& id) : CTxTreeItem(tree)
{
    // There is no tree entry yet, so this only stores the id; the binding follows when the entry
    // is inserted.
    SetContentId(id);
}

CRootTxTreeItem::~CRootTxTreeItem() = default;

void CRootTxTreeItem::OnExpanding(bool expandedBefore)
{
    // Only the first expansion adds the folder; without this test each further one would add
    // another.
    if (expandedBefore || !m_pTree)
        return;
    // The tree takes over ownership of the folder, and the pointer kept here serves only to insert
    // and log it.
    auto* folder = m_pTree->Adopt(std::make_unique<CTxDocFolder>(m_pTree, *GetContentId()));
    SDLogPPDebugF("Adding new CTxDocFolder: %p to %p", static_cast<void*>(folder), static_cast<void*>(this));
    // Must come before the logging below, which asks the folder for the entry created here.
    folder->InsertUnder(m_hItem);
    // The level is tested first so that the caption is fetched only when it will be logged.
    if (SDLoggingAtLevel(0))
        SDLogPPDebugF("Caption: %s", m_pTree->GetItemText(folder->GetTreeItem()).c_str());
}

int32_t CRootTxTreeItem::GetContextMenuId()
{
    return IsViewerEditionNow() ? TxMenu::kViewerTranscript : TxMenu::kPublisherTranscript;
}

}  // namespace NavTreeItems
