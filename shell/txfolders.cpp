/*
 * Builds the tree entries under a transcript from the bundle's link document and keeps them in
 * step with link events. CTxDocFolder collects the linked exhibits and inserts a
 * CLinkedTxDocFolder for each, which in turn inserts an excerpt for each linked range. Both
 * folders fill on first expansion, and EntryIsFilled, which looks at the tree itself, decides
 * whether an event has to touch the children. Captions are counted again from the link data and
 * not from the children. The tree adopts the item objects, so removing links from a command can
 * destroy the object that runs it.
 */
#include "shell/txfolders.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/translinks.h"
#include "shell/appmanager.h"
#include "shell/navtree.h"
#include "shell/xhtmldraw.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "util/messagebox.h"
#include "util/ui/messagebox.h"
#include "util/xmldoc.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

namespace NavTreeItems {

namespace {

// The three channels are equal, so the value reads the same in red-green-blue and in
// blue-green-red order.
constexpr COLORREF kSilver = 0xC0C0C0;

// Reads the application palette on each call. An excerpt gets its colour when it is inserted, so a
// later palette change does not reach captions that already exist.
COLORREF WindowTextColour()
{
    const QColor c = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
    return ColorRef(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// An entry is filled once its placeholder went: no child at all, or a
// first child that has an item object.
bool EntryIsFilled(CNavTreeCtrl* tree, HTREEITEM item)
{
    // A folder can be asked before it has a tree entry, because events are subscribed in the
    // constructor and the entry comes with InsertUnder. Such a folder counts as not filled.
    if (!tree || !item)
        return false;
    HTREEITEM first = tree->GetChildItem(item);
    // An entry whose last real child was removed still counts as filled, so a later link event may
    // add a child to it directly. Only the first child is tested, because a placeholder stands
    // alone.
    return first == nullptr || tree->GetItemObject(first) != nullptr;
}


// Control characters other than tab, line feed and carriage return as
// blanks.
std::string BlankControls(std::string text)
{
    for (char& c : text) {
        // Where char is signed, a byte of 0x80 or above is negative: 0xC3 would compare as -61,
        // fall below 0x20 and be blanked. The cast keeps the bytes of multi-byte characters
        // intact.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            c = ' ';
    }
    return text;
}

CTXSessionMgr* Sessions()
{
    return GetSessionManager();
}

// The transcript's file, open for the caller's scope; File() is null when
// it cannot be.
OpenTranscriptForReading OpenTranscriptOf(const CContentId& transcript)
{
    // The reader is returned by value and keeps the transcript open as long as the caller holds
    // it. Without a bundle manager nothing is opened, and callers have to handle a null File().
    OpenTranscriptForReading reader(Sessions());
    if (CBundleManager* bundles = CBundleManager::GetInstance())
        reader.Open(bundles->GetTranscriptFilePath(transcript));
    return reader;
}

}  // namespace

// ---------------------------------------------------------------- captions

bool CollectLinkedExhibits(const CContentId& transcript, std::vector<CLinkedExhibit>& exhibits)
{
    // Emptied before anything can fail, so a caller that ignores the answer, as OnExpanding does,
    // sees no exhibits and not the old ones.
    exhibits.clear();
    CBundleManager* bundles = CBundleManager::GetInstance();
    CPubBundle* bundle = bundles ? bundles->FindCurrentBundle() : nullptr;
    if (!bundle)
        return false;
    // Answered before the link document is asked for: with no exhibits there is nothing to count,
    // and an unreadable link document does not turn the answer into false.
    if (bundle->GetExhibits().empty())
        return true;
    const std::shared_ptr<CTranscriptLinks> links = bundles->GetTranscriptLinks(transcript);
    if (!links)
        return false;
    // Links per exhibit id. With links to A, A and B, and only A among the bundle's exhibits, the
    // counts are A=2 and B=1, and the loop below yields one entry, A with nLinks 2.
    std::map<std::string, int32_t> counts;
    for (int32_t i = 0; i < links->GetLinkCount(); ++i)
        if (const auto link = links->GetLink(i))
            ++counts[link->GetExhibitId()];
    // Walks the bundle's exhibits and not the counts, so a link whose exhibit is not in the bundle
    // gives no folder, and an exhibit without links is left out.
    for (const auto& [guid, exhibit] : bundle->GetExhibits()) {
        const auto it = counts.find(guid);
        if (it != counts.end())
            exhibits.push_back({exhibit.GetDisplayName(), exhibit, it->second});
    }
    // Two exhibits may share a display name; each keeps its folder.
    std::stable_sort(exhibits.begin(), exhibits.end(), [](const CLinkedExhibit& a, const CLinkedExhibit& b) {
        // Compares bytes, so upper case sorts before lower case: "Zeta" comes before "alpha".
        // Equal names stay in the order in which the bundle lists them.
        return a.strDisplayName < b.strDisplayName;
    });
    return true;
}

std::string FormatExhibitsCaption(int32_t count)
{
    // A count of 0 takes the plural: 0 gives "Exhibits (0 items)", 1 gives "Exhibits (1 item)".
    return "Exhibits (" + std::to_string(count) + (count == 1 ? " item)" : " items)");
}

std::string FormatLinkedDocCaption(const std::string& name, int32_t count)
{
    return name + " (" + std::to_string(count) + (count == 1 ? " item)" : " items)");
}

// Cuts the first line of the range into three pieces that join up without overlap. A range that
// runs over several lines shows only the part on its first line.
CExcerptTexts ReadExcerptTexts(CTXFile* file, const CTranscriptRange& range)
{
    CExcerptTexts texts;
    // The link document holds page indexes; the reader is shown the
    // printed page, as the view labels it. Without the file neither is
    // known, and nothing is cited.
    if (!file)
        return texts;
    texts.position = file->CitePageLine(range.GetStart());
    CTranscriptPoint lineStart, spanStart, spanEnd, lineEnd;
    range.GetFirstLineSpan(lineStart, spanStart, spanEnd, lineEnd);
    const uint32_t page = lineStart.GetPage();
    const uint32_t line = lineStart.GetLine();
    // A span that starts in column 0 has nothing before it, and the end column would become 0 - 1.
    // The text before stays empty in that case.
    if (spanStart.GetColumn() > 0)
        file->GetLineText(texts.before, page, line, 0, page, line, spanStart.GetColumn() - 1, false);
    // Both end columns are inclusive. A span from column 5 to 9 reads 0 to 4 as the text before, 5
    // to 9 as the span and 10 to 255 as the text after.
    file->GetLineText(texts.span, page, line, spanStart.GetColumn(), page, line, spanEnd.GetColumn(), false);
    // 255 is the last column asked for. A span that reaches it leaves nothing after it, and
    // starting at the next column would pass the end.
    if (spanEnd.GetColumn() < 255)
        file->GetLineText(texts.after, page, line, spanEnd.GetColumn() + 1, page, line, 255, false);
    // Decoded after the cut, because the columns refer to the line as the file hands it out.
    // Decoding first would shift them: "&amp;" takes five columns and its decoded form one.
    texts.before = XMLUnescape(texts.before);
    texts.span = XMLUnescape(texts.span);
    texts.after = XMLUnescape(texts.after);
    return texts;
}

// Makes one plain and three marked-up versions of the same line. In the normal version the linked
// words stand on a silver background; in the selected and unfocused ones the silver becomes their
// text colour and no background is set.
CTreeCaptions BuildExcerptCaptions(const CExcerptTexts& texts, COLORREF textColour, const CCaptionColours& colours)
{
    const std::string c = FormatHtmlColor(textColour);
    const std::string silver = FormatHtmlColor(kSilver);
    // Each text is escaped before it is put between the tags. A transcript line holding "<b>"
    // would otherwise change the formatting of the row.
    const std::string position = EscapeMarkupText(texts.position);
    const std::string before = EscapeMarkupText(texts.before);
    const std::string span = EscapeMarkupText(BlankControls(texts.span));
    const std::string after = EscapeMarkupText(texts.after);

    CTreeCaptions captions;
    // The plain caption carries no mark-up, so it takes the texts unescaped. Escaping here would
    // show "&lt;" to the reader.
    captions.plain = texts.position + "  " + texts.before + texts.span + texts.after;
    captions.normal = " " + position + "   " + before + "<font color=" + c + " bgcolor=" + silver + ">" + span +
                      "</font>" + after;
    auto selectedWith = [&](const std::string& text) {
        return " <font color=" + text + ">" + position + "   </font><font color=" + text + ">" + before +
               "</font><font color=" + silver + ">" + span + "</font><font color=" + text + ">" + after + "</font>";
    };
    captions.selected = selectedWith(colours.highlightText);
    captions.unfocused = selectedWith(colours.windowText);
    return captions;
}

// ---------------------------------------------------------------- CTxDocFolder

CTxDocFolder::CTxDocFolder(CNavTreeCtrl* tree, const CContentId& transcript)
    : CTreeItem(tree), m_transcriptId(transcript)
{
    // Removals at priority 5, before the additions at 7.
    Subscribe<CMultiPubLinkEvent>(BundleEvent::kLinksRemoved, [this](CMultiPubLinkEvent& e) { OnLinksRemoved(e); }, 5);
    // Single additions and removals share one handler, which tells them apart by the event's code.
    Subscribe<CPubLinkEvent>(BundleEvent::kLinkRemoved, [this](CPubLinkEvent& e) { OnLinkChanged(e); }, 5);
    Subscribe<CPubLinkEvent>(BundleEvent::kLinkAdded, [this](CPubLinkEvent& e) { OnLinkChanged(e); }, 7);
    Subscribe<CMultiPubLinkEvent>(BundleEvent::kLinkCode41, [this](CMultiPubLinkEvent& e) { OnLinksAdded(e); }, 7);
    // No transcript is compared here: a document that leaves the bundle loses its folder under
    // whichever transcript it is shown. The tree is tested first, as in the other handlers.
    Subscribe<CPubBundleDocumentEvent>(BundleEvent::kDocRemoved, [this](CPubBundleDocumentEvent& removed) {
        if (m_pTree)
            RemoveDocFolder(removed.GetContentId());
    });
}

CTxDocFolder::~CTxDocFolder() = default;

// Reads the links afresh on each call, so the number is right even while the folder is not filled.
// A failed collection is shown as 0 items.
int32_t CTxDocFolder::GetCaption(std::string& text, bool&)
{
    SDLogPPDebugF("%s", __PRETTY_FUNCTION__);
    std::vector<CLinkedExhibit> exhibits;
    const int32_t count = CollectLinkedExhibits(m_transcriptId, exhibits) ? int32_t(exhibits.size()) : 0;
    text = FormatExhibitsCaption(count);
    SDLogPPDebugF("Caption: %s", text.c_str());
    return count;
}

void CTxDocFolder::InsertUnder(HTREEITEM parent)
{
    if (!m_pTree)
        return;
    std::string caption;
    bool unused = false;
    const int32_t count = GetCaption(caption, unused);
    m_hItem = m_pTree->InsertItem(caption, parent, TVI_LAST);
    // Ties the entry to this object. The searches through the children rely on it, since they
    // recognise a folder by the object behind its entry.
    m_pTree->SetItemObject(m_hItem, this);
    m_pTree->SetItemStateImage(m_hItem, NavTreeImage::kFolder);
    // Without links the folder is filled as it stands: marked expanded
    // once, so that a first expansion after a link event has added a
    // document folder takes no real entry for the placeholder.
    SetHasChildren(count > 0);
}

bool CTxDocFolder::IsFilled() const
{
    return EntryIsFilled(m_pTree, m_hItem);
}

// Needs a tree, which the callers have checked. Adopt takes ownership and answers a plain pointer,
// so nothing has to be freed here. The document is identified by its guid alone, with 0 as the
// number; that is why comparisons in this code use the id text.
void CTxDocFolder::InsertDocFolder(const CLinkedExhibit& exhibit)
{
    auto* folder = m_pTree->Adopt(
        std::make_unique<CLinkedTxDocFolder>(m_pTree, m_transcriptId, CContentId(0, exhibit.exhibit.strGuid)));
    folder->InsertUnder(m_hItem, FormatLinkedDocCaption(exhibit.strDisplayName, exhibit.nLinks));
}

void CTxDocFolder::OnExpanding(bool expandedBefore)
{
    // A second expansion must not insert the folders again. OnLinksRemoved passes false on purpose
    // to refill the folder after emptying it.
    if (expandedBefore || !m_pTree)
        return;
    std::vector<CLinkedExhibit> exhibits;
    CollectLinkedExhibits(m_transcriptId, exhibits);
    for (const CLinkedExhibit& exhibit : exhibits)
        InsertDocFolder(exhibit);
}

void CTxDocFolder::AddExhibitIfNotPresent(const CContentId& document)
{
    SDLogPPDebugF("%s", __PRETTY_FUNCTION__);
    // An unfilled folder needs no entry now: its first expansion collects the exhibits from the
    // link document, the new one included.
    if (!IsFilled())
        return;
    for (HTREEITEM child = m_pTree->GetChildItem(m_hItem); child; child = m_pTree->GetNextSiblingItem(child)) {
        const auto* folder = dynamic_cast<CLinkedTxDocFolder*>(m_pTree->GetItemObject(child));
        if (!folder)
            continue;
        SDLogPPDebugF("desired: %s found: %s", document.GetIdText().c_str(),
                      folder->GetDocumentId().GetIdText().c_str());
        if (folder->GetDocumentId().GetIdText() == document.GetIdText())
            return;
    }
    // The event brings only the document's id, while the caption needs the display name and the
    // link count. If the document is not among the linked exhibits, nothing is inserted.
    std::vector<CLinkedExhibit> exhibits;
    CollectLinkedExhibits(m_transcriptId, exhibits);
    for (const CLinkedExhibit& exhibit : exhibits)
        if (exhibit.exhibit.strGuid == document.GetIdText()) {
            InsertDocFolder(exhibit);
            return;
        }
}

void CTxDocFolder::RemoveDocFolder(const CContentId& document)
{
    if (TakeDocFolder(document))
        Recaption();
}

bool CTxDocFolder::TakeDocFolder(const CContentId& document)
{
    if (!IsFilled())
        return false;
    for (HTREEITEM child = m_pTree->GetChildItem(m_hItem); child; child = m_pTree->GetNextSiblingItem(child)) {
        const auto* folder = dynamic_cast<CLinkedTxDocFolder*>(m_pTree->GetItemObject(child));
        if (folder && folder->GetDocumentId().GetIdText() == document.GetIdText()) {
            // The handle is no longer valid after this, so the loop must end here and not ask for
            // the next sibling.
            m_pTree->RemoveEntry(child);
            return true;
        }
    }
    return false;
}

void CTxDocFolder::Recaption()
{
    // An event may arrive before InsertUnder has created the entry; there is no caption to change
    // then.
    if (!m_pTree || !m_hItem)
        return;
    std::string caption;
    bool unused = false;
    GetCaption(caption, unused);
    m_pTree->SetItemText(m_hItem, caption);
}

void CTxDocFolder::OnLinksRemoved(const CMultiPubLinkEvent& multi)
{
    // Another transcript's links change nothing here, not even the count.
    if (!m_pTree || multi.GetTranscriptId().GetIdText() != m_transcriptId.GetIdText())
        return;
    // The rebuild flag travels as the event's first flag.
    if (!multi.GetFirstFlag()) {
        TakeDocFolder(multi.GetExhibitId());
    } else if (IsFilled()) {
        HTREEITEM child = m_pTree->GetChildItem(m_hItem);
        while (child) {
            // The next sibling is fetched before the removal, because the removed entry can no
            // longer be asked for it.
            HTREEITEM next = m_pTree->GetNextSiblingItem(child);
            SDLogPPDebugF("Deleting CTxDocFolder: %p from this %p", static_cast<void*>(m_pTree->GetItemObject(child)),
                          static_cast<void*>(this));
            m_pTree->RemoveEntry(child);
            child = next;
        }
        OnExpanding(false);
    } else {
        SDLOG_DEBUG("Not Expanded Once");
    }
    // Done in all three cases, since the number in the caption is shown even when the folder was
    // never expanded.
    Recaption();
}

void CTxDocFolder::OnLinksAdded(const CMultiPubLinkEvent& multi)
{
    if (!m_pTree || multi.GetTranscriptId().GetIdText() != m_transcriptId.GetIdText())
        return;
    AddExhibitIfNotPresent(multi.GetExhibitId());
    Recaption();
}

void CTxDocFolder::OnLinkChanged(const CPubLinkEvent& link)
{
    if (!m_pTree || link.GetTranscriptId().GetIdText() != m_transcriptId.GetIdText())
        return;
    // The folder goes only with the exhibit's last link. If one of three links is removed, the
    // folder stays, the exhibit count is unchanged, and an expanded document folder changes its
    // own caption from "(3 items)" to "(2 items)".
    if (link.GetCode() == BundleEvent::kLinkRemoved && link.IsLastLink())
        TakeDocFolder(link.GetExhibitId());
    else if (link.GetCode() == BundleEvent::kLinkAdded)
        AddExhibitIfNotPresent(link.GetExhibitId());
    Recaption();
}

// ---------------------------------------------------------------- CLinkedTxDocFolder

CLinkedTxDocFolder::CLinkedTxDocFolder(CNavTreeCtrl* tree, const CContentId& transcript, const CContentId& document)
    : CTreeItem(tree), m_transcriptId(transcript), m_documentId(document)
{
    // Announces the event that the open command fires from OnContextCmd.
    RegisterEvent(COpenPaneItemEvent::kType, COpenPaneItemEvent::kCode);
    // The removal of many links has no handler here, because CTxDocFolder answers it by taking
    // away or rebuilding whole document folders.
    Subscribe<CPubLinkEvent>(BundleEvent::kLinkRemoved, [this](CPubLinkEvent& e) { OnLinkRemoved(e); });
    Subscribe<CPubLinkEvent>(BundleEvent::kLinkAdded, [this](CPubLinkEvent& e) { OnLinkAdded(e); });
    Subscribe<CMultiPubLinkEvent>(BundleEvent::kLinkCode41, [this](CMultiPubLinkEvent& e) { OnLinksAdded(e); });
}

CLinkedTxDocFolder::~CLinkedTxDocFolder() = default;

void CLinkedTxDocFolder::InsertUnder(HTREEITEM parent, const std::string& caption)
{
    if (!m_pTree)
        return;
    m_hItem = m_pTree->InsertItem(caption, parent, TVI_LAST);
    m_pTree->SetItemStateImage(m_hItem, NavTreeImage::kFolder);
    m_pTree->SetItemObject(m_hItem, this);
    // Expandable without counting: CTxDocFolder inserts a folder only for an exhibit that has at
    // least one link.
    SetHasChildren(true);
}

// Counts the links between this transcript and this document in the link list and looks the title
// up in the bundle. If the list is not available the count is 0, and if the exhibit is not found
// the title is empty.
int32_t CLinkedTxDocFolder::GetCaption(std::string& text)
{
    int32_t count = 0;
    if (CBundleManager* bundles = CBundleManager::GetInstance()) {
        std::unique_ptr<CTranscriptLinkList> list;
        if (bundles->GetTranscriptLinkList(m_transcriptId, list, false) && list)
            count = list->CountLinks(m_transcriptId, m_documentId);
    }
    std::string title;
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (const CPubBundle* bundle = bundles ? bundles->FindCurrentBundle() : nullptr) {
        CPubBundleExhibit exhibit;
        if (bundle->GetExhibit(m_documentId, exhibit))
            title = exhibit.strExhibitTitle;
    }
    text = FormatLinkedDocCaption(title, count);
    return count;
}

void CLinkedTxDocFolder::Recaption()
{
    if (!m_pTree || !m_hItem)
        return;
    std::string caption;
    GetCaption(caption);
    m_pTree->SetItemText(m_hItem, caption);
}

bool CLinkedTxDocFolder::IsFilled() const
{
    return EntryIsFilled(m_pTree, m_hItem);
}

void CLinkedTxDocFolder::InsertExcerpts(const CContentId& transcript, const std::vector<CTranscriptRange>& ranges)
{
    // Opened once for all the ranges and held until the loop ends, because the excerpts read their
    // lines through File(). If the transcript cannot be opened, the excerpts are still inserted,
    // with empty texts.
    const OpenTranscriptForReading session = OpenTranscriptOf(transcript);
    const COLORREF colour = WindowTextColour();
    for (const CTranscriptRange& range : ranges) {
        auto* item = m_pTree->Adopt(std::make_unique<CTxLinkExcerptTreeItem>(m_pTree, transcript, range, m_documentId));
        item->InsertUnder(m_hItem, session.File(), colour);
    }
}

void CLinkedTxDocFolder::OnExpanding(bool expandedBefore)
{
    if (expandedBefore || !m_pTree)
        return;
    CBundleManager* bundles = CBundleManager::GetInstance();
    std::vector<CTranscriptRange> ranges;
    if (bundles)
        bundles->GetLinkRanges(m_transcriptId, m_documentId, ranges);
    InsertExcerpts(m_transcriptId, ranges);
}

int32_t CLinkedTxDocFolder::OnContextCmd(uint32_t command)
{
    switch (command) {
    case TxCmd::kOpenLinkedDoc: {
        COpenPaneItemEvent event(m_documentId, CPubDataTypes::Document);
        Fire(&event);
        return 1;
    }
    // The deletion can destroy this folder, so only the result is used afterwards and no member is
    // read.
    case TxCmd::kDeleteLinkedDoc: return Delete(false) ? 1 : 0;
    case TxCmd::kLinkedDocProperties: return ShowProperties(false) ? 1 : 0;
    default: return 0;
    }
}

bool CLinkedTxDocFolder::Delete(bool onlyAsk)
{
    // A mere question is answered with yes and changes nothing. The deletion itself also answers
    // true when there was nothing to remove.
    if (onlyAsk)
        return true;
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (!bundles)
        return true;
    // The removal's event deletes this folder: only copies are used from
    // here on.
    const CContentId transcript = m_transcriptId;
    const CContentId document = m_documentId;
    std::unique_ptr<CTranscriptLinkList> list;
    if (!bundles->GetTranscriptLinkList(transcript, list, false) || !list)
        return true;
    // Link events run inside this call and may already have destroyed this object when it returns.
    // What follows uses local variables only.
    const int32_t removed = list->RemoveLinks(transcript, document);
    if (removed > 0 && SDLoggingAtLevel(0))
        SDLogPPDebug("Successfully removed link.");
    return true;
}

bool CLinkedTxDocFolder::ShowProperties(bool onlyAsk)
{
    if (onlyAsk)
        return true;
    SDLogPPErrorF("%s is not implemented", __PRETTY_FUNCTION__);
    return true;
}

bool CLinkedTxDocFolder::ConfirmDelete()
{
    // The kind name "links" makes the question "Permanently delete the selected links?". Any
    // answer other than Yes counts as no.
    return MessageBoxTypeF(kMbYesNo | kMbIconQuestion, "Permanently delete the selected %s?",
                           GetKindName().c_str()) == kIdYes;
}

void CLinkedTxDocFolder::OnLinksAdded(const CMultiPubLinkEvent& multi)
{
    // An unfilled folder takes no excerpts here, since its first expansion reads all ranges from
    // the link document. This also keeps a folder just inserted for the same event from showing a
    // link twice.
    if (m_pTree && IsFilled() && multi.GetExhibitId().GetIdText() == m_documentId.GetIdText() &&
        multi.GetTranscriptId().GetIdText() == m_transcriptId.GetIdText()) {
        InsertExcerpts(multi.GetTranscriptId(), multi.GetRanges());
        Recaption();
    }
}

void CLinkedTxDocFolder::OnLinkAdded(const CPubLinkEvent& link)
{
    if (m_pTree && IsFilled() && link.GetExhibitId().GetIdText() == m_documentId.GetIdText() &&
        link.GetTranscriptId().GetIdText() == m_transcriptId.GetIdText()) {
        InsertExcerpts(link.GetTranscriptId(), {link.GetRange()});
        Recaption();
    }
}

void CLinkedTxDocFolder::OnLinkRemoved(const CPubLinkEvent& link)
{
    // The same range may be linked to other documents too: only a link to
    // this folder's document takes an excerpt from it.
    const std::string& doc = m_documentId.GetIdText();
    // The transcript is not compared here but excerpt by excerpt in the loop below.
    if (!m_pTree || link.GetExhibitId().GetIdText() != doc || !IsFilled() || !m_hItem)
        return;
    for (HTREEITEM child = m_pTree->GetChildItem(m_hItem); child; child = m_pTree->GetNextSiblingItem(child)) {
        const auto* excerpt = dynamic_cast<CTxLinkExcerptTreeItem*>(m_pTree->GetItemObject(child));
        // Range, transcript and document must all match. One event takes at most one excerpt, even
        // if two have the same range.
        if (excerpt && excerpt->GetTranscriptId().SameTreeItem(link.GetTranscriptId()) &&
            excerpt->GetRange() == link.GetRange() && excerpt->GetDocumentId().GetIdText() == doc) {
            m_pTree->RemoveEntry(child);
            Recaption();
            // The search stops because the entry just removed can no longer lead to its sibling.
            return;
        }
    }
}

// ---------------------------------------------------------------- excerpts

CTxExcerptTreeItem::CTxExcerptTreeItem(CNavTreeCtrl* tree, const CContentId& transcript,
                                       const CTranscriptRange& range)
    : CTreeItem(tree), m_transcriptId(transcript), m_range(range)
{
}

CTxExcerptTreeItem::~CTxExcerptTreeItem() = default;

void CTxExcerptTreeItem::InsertUnder(HTREEITEM parent, CTXFile* file, COLORREF colour)
{
    if (!m_pTree)
        return;
    // The texts are read once and kept, so the file is needed only during this call. With a null
    // file they are empty and the plain caption is just two blanks.
    m_texts = ReadExcerptTexts(file, m_range);
    m_bInserted = true;
    const CTreeCaptions captions = BuildExcerptCaptions(m_texts, colour, SystemCaptionColours());
    m_hItem = m_pTree->InsertItem(captions.plain, parent, TVI_LAST);
    m_pTree->SetItemStateImage(m_hItem, -1);
    m_pTree->SetItemStyledText(m_hItem, captions.normal, captions.selected, captions.unfocused);
    m_pTree->SetItemObject(m_hItem, this);
}

bool CTxExcerptTreeItem::OnDoubleClick()
{
    CPubAnnoOpener opener;
    // Asks through the virtual getters, so a derived excerpt that overrides them decides what is
    // opened.
    opener.OpenAt(GetTranscriptId(), GetRange());
    return true;
}

int CTxExcerptTreeItem::Compare(const CTreeItem& other, int32_t, bool&)
{
    const auto* excerpt = dynamic_cast<const CTxExcerptTreeItem*>(&other);
    // An entry of another kind has no range to compare with and counts as equal.
    if (!excerpt)
        return 0;
    const uint32_t a = m_range.GetStart().GetPacked();
    const uint32_t b = excerpt->m_range.GetStart().GetPacked();
    // Compared and not subtracted, because the values are unsigned: 1 - 2 would give 4294967295
    // and not a negative number. Excerpts with the same start are equal, whatever their ends.
    return a < b ? -1 : (a > b ? 1 : 0);
}

CTxLinkExcerptTreeItem::CTxLinkExcerptTreeItem(CNavTreeCtrl* tree, const CContentId& transcript,
                                               const CTranscriptRange& range, const CContentId& document)
    : CTxExcerptTreeItem(tree, transcript, range), m_documentId(document)
{
}

int32_t CTxLinkExcerptTreeItem::GetContextMenuId()
{
    // Asked each time the menu is needed, so the menu follows the edition in force at that moment.
    return IsViewerEditionNow() ? TxMenu::kViewerLink : TxMenu::kPublisherLink;
}

int32_t CTxLinkExcerptTreeItem::OnContextCmd(uint32_t command)
{
    switch (command) {
    // Unlinking may destroy this item, so the command returns at once with a constant and reads no
    // member.
    case TxCmd::kUnlink: Unlink(false); return 1;
    case TxCmd::kUnlinkAll: Unlink(true); return 1;
    case TxCmd::kOpenLink: OnDoubleClick(); return 1;
    default: return 0;
    }
}

void CTxLinkExcerptTreeItem::UpdateCommandUI(CCmdUI& ui)
{
    const uint32_t id = uint32_t(ui.Id());
    // Other commands are left as they are and not disabled.
    if (id == TxCmd::kUnlink || id == TxCmd::kUnlinkAll || id == TxCmd::kOpenLink)
        ui.Enable(true);
}

bool CTxLinkExcerptTreeItem::Delete(bool onlyAsk)
{
    if (!onlyAsk)
        Unlink(false);
    return true;
}

void CTxLinkExcerptTreeItem::Unlink(bool all)
{
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (!bundles)
        return;
    // The removal's events delete this item: only copies are used from
    // here on.
    const CContentId transcript = GetTranscriptId();
    const CContentId document = m_documentId;
    const CTranscriptRange range = GetRange();
    std::unique_ptr<CTranscriptLinkList> list;
    if (!bundles->GetTranscriptLinkList(transcript, list, false) || !list)
        return;
    // A single link is found by transcript, document and range together. Unlinking all leaves the
    // range out, and so also takes the links behind the sibling excerpts.
    if (!all) {
        if (list->RemoveLink(transcript, document, range) && SDLoggingAtLevel(0))
            SDLogPPDebug("Successfully removed link.");
        return;
    }
    const int32_t removed = list->RemoveLinks(transcript, document);
    // The user is told only when something was removed; 3 removed links read "in 3 places". The
    // text uses local variables, as this item may be gone by now.
    if (removed > 0) {
        // The manager may not exist, in which case the general application name stands in for the
        // product title.
        const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
        const std::string product = manager ? manager->GetProductTitle() : GetPublisherAppName();
        MessageBoxF("%s has completed its search of the bundle and has unlinked the document in %d places.",
                    product.c_str(), removed);
    }
}

}  // namespace NavTreeItems
