// The transcripts of the transcript tree: one root entry per transcript of
// the open bundle, captioned with its date, title and video and signed
// marks, ordered by title or date, opened on a double click, and carrying
// out the transcript commands of the context menu and the main menus
// (print, page setup, save as, update, properties, cover page, errata
// sheet, signature, media synchronisation, link, delete).
//
// What the commands ask of other parts of the program (printing, the
// transcript operations controller, the import front end, the transcript
// controller, the signature dialogs) goes through ITxItemOperations, so
// that the update pass can disable what this build cannot carry out and
// tests can see what was asked. The program's own operations stand above
// the shell (views/txitemops.h); the viewer's start-up installs them.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/contentid.h"
#include "shell/txformats.h"
#include "shell/treeitem.h"
#include "util/eventbus.h"
#include "util/oledate.h"

#include <cstdint>
#include <memory>
#include <string>

class CNavTreeCtrl;
class CTXAuxData;
class QWidget;

// ---------------------------------------------------------------- events

// Asks the transcript window to synchronise the transcript's media
// (25600/21).
class CMediaSyncEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kMediaSync;
    static constexpr int32_t kCode = DrxEventCode::kOpen;

    explicit CMediaSyncEvent(const CContentId& id) : CDrxEvent(kType, kCode), m_contentId(id) {}
    const CContentId& GetContentId() const { return m_contentId; }

private:
    CContentId m_contentId;
};

// The code of the link request a transcript item sends (25200/10).
inline constexpr int32_t kLinkRequestCode = DrxEventCode::kBeforeAdd;

namespace NavTreeItems {

// ---------------------------------------------------------------- captions

// An entry's plain text and its three styled captions.
struct CTreeCaptions {
    std::string plain;
    std::string normal;
    std::string selected;
    std::string unfocused;
};

// The system colours captions are drawn with, as FormatHtmlColor texts.
struct CCaptionColours {
    std::string highlightText;
    std::string highlight;
    std::string windowText;
    std::string buttonFace;
};
// From the application's palette.
CCaptionColours SystemCaptionColours();

// How a transcript's date is shown when an entry is first inserted (a date
// that has no calendar form or lies before 1900 shows as 31 December 1969)
// and when it is re-captioned (the date as it is).
enum class TxDateRule { Insertion, Modification };

// "%b %d, %Y" and three blanks; empty for a date that is not valid.
std::string FormatTxDatePrefix(const COleDateTime& date, TxDateRule rule);

// The captions of a transcript entry.
CTreeCaptions BuildTxCaptions(const std::string& title, const COleDateTime& date, bool video, bool isSigned,
                              TxDateRule rule, const CCaptionColours& colours);

// Case-insensitive (Windows-1252 case) comparison of two titles.
int CompareTxTitles(const std::string& a, const std::string& b);

// The order of two transcripts for a sort key (1 title, 2 date, else 0).
// By date, undated transcripts come first, and transcripts of the same date
// (or both undated) are ordered by title; absolute is then set, so that a
// descending sort keeps those in title order.
int CompareTxOrder(const std::string& titleA, const COleDateTime& dateA, const std::string& titleB,
                   const COleDateTime& dateB, int32_t key, bool& absolute);

// ---------------------------------------------------------------- operations

// What a transcript item's commands ask of the rest of the program.
class ITxItemOperations {
public:
    // The groups of commands whose work lies outside the tree.
    enum class Group {
        Print,            // page setup, preview, print of the transcript and its word index
        CoverPagePrint,   // the same for its cover page and errata sheet
        SaveTranscript,   // "Save As Transcript"
        SaveBundle,       // "Save As Bundle"
        Update,           // "Update Transcript"
        Properties,       // "Properties..."
        CoverPageDialog,  // "Transcript Cover Page...", "Errata Sheet..."
        Signature,        // "Signature..."
        Remove,           // deleting the transcript from the bundle
    };

    virtual ~ITxItemOperations() = default;

    // Whether this build can carry out the group's commands; the update
    // pass disables those that answer false.
    virtual bool IsAvailable(Group group) const = 0;

    virtual void PageSetup(const CContentId& id, TxPrintLayout layout, QWidget* parent) = 0;
    virtual void PrintPreview(const CContentId& id, TxPrintLayout layout, QWidget* parent) = 0;
    virtual void Print(const CContentId& id, TxPrintLayout layout, QWidget* parent) = 0;
    virtual void PrintAuxPage(CTXAuxData& aux, const CContentId& id, TxAuxPage page, TxPrintAction action) = 0;

    // The save dialog starts at format.
    virtual void SaveTranscriptAs(TxSaveFormat format, const CContentId& id, QWidget* parent) = 0;
    virtual void SaveBundleAs(BundleSaveFormat format, const CContentId& id, bool offerList) = 0;

    virtual void UpdateFromTranscriptManager(const CContentId& id) = 0;
    virtual void UpdateFromFile(const CContentId& id) = 0;

    virtual void ShowProperties(const CContentId& id, QWidget* parent, bool readOnly) = 0;
    virtual void ShowAuxPageDialog(CTXAuxData& aux, TxAuxPage page) = 0;
    virtual void ShowSignatureDialog(const CContentId& id, QWidget* parent, bool viewerEdition) = 0;

    virtual void RemoveTranscript(const CContentId& id) = 0;
};

// The operations the items use: the installed ones, else none (every
// group not available; a call raises the application exception).
ITxItemOperations& TxItemOperations();
// Installs operations (not owned; null: none again); answers the ones
// before.
ITxItemOperations* SetTxItemOperations(ITxItemOperations* operations);

}  // namespace NavTreeItems

// ---------------------------------------------------------------- item events

// What a tree's item-event listeners are told. The tree keeps the list;
// an item joins it when it is inserted and leaves it when it is deleted.
class ITreeItemEventHandling {
public:
    virtual ~ITreeItemEventHandling() = default;
};

class ITxTreeItemEventHandling : public ITreeItemEventHandling {
public:
    // Join and leave the owning tree's listener list; true.
    virtual bool JoinListeners() = 0;
    virtual bool LeaveListeners() = 0;
};

namespace NavTreeItems {

// ---------------------------------------------------------------- commands

// The transcript commands the items carry out (menu texts in the comments).
namespace TxCmd {
inline constexpr uint32_t kPageSetupFull = ID_TX_PAGESETUP_FULL;  // Page Setup "Full-sized..."
inline constexpr uint32_t kPageSetupCondensed = ID_TX_PAGESETUP_CONDENSED;  // "Condensed..."
inline constexpr uint32_t kPageSetupWordIndex = ID_TX_PAGESETUP_WORDINDEX;  // "Word Index..."
inline constexpr uint32_t kPreviewFull = ID_TX_PREVIEW_FULL;
inline constexpr uint32_t kPreviewCondensed = ID_TX_PREVIEW_CONDENSED;
inline constexpr uint32_t kPreviewWordIndex = ID_TX_PREVIEW_WORDINDEX;
inline constexpr uint32_t kPrintFull = ID_TX_PRINT_FULL;
inline constexpr uint32_t kPrintCondensed = ID_TX_PRINT_CONDENSED;
inline constexpr uint32_t kPrintWordIndex = ID_TX_PRINT_WORDINDEX;
inline constexpr uint32_t kPageSetupCoverPage = ID_TX_PAGESETUP_COVERPAGE;
inline constexpr uint32_t kPageSetupErrata = ID_TX_PAGESETUP_ERRATA;
inline constexpr uint32_t kPreviewCoverPage = ID_TX_PREVIEW_COVERPAGE;
inline constexpr uint32_t kPreviewErrata = ID_TX_PREVIEW_ERRATA;
inline constexpr uint32_t kPrintCoverPage = ID_TX_PRINT_COVERPAGE;
inline constexpr uint32_t kPrintErrata = ID_TX_PRINT_ERRATA;
inline constexpr uint32_t kSaveParvex = ID_SAVE_TX_PARVEX;
inline constexpr uint32_t kSaveAscii = ID_SAVE_TX_ASCII;
inline constexpr uint32_t kSaveRtf = ID_SAVE_TX_RTF;
inline constexpr uint32_t kSaveXml = ID_SAVE_TX_XML;
inline constexpr uint32_t kSavePtf = ID_SAVE_TX_PTF;
inline constexpr uint32_t kSaveSbf = ID_SAVE_TX_SBF;
inline constexpr uint32_t kSaveMdb = ID_SAVE_TX_MDB;
inline constexpr uint32_t kSaveBundleQef = ID_SAVE_BUNDLE_QEF;  // Save As Bundle "Quovella 10 QEF..."
// "Update Transcript (from Parvex Manager)..."
inline constexpr uint32_t kUpdateFromManager = ID_UPDATE_TX_FROM_MANAGER;
inline constexpr uint32_t kUpdateFromFile = ID_UPDATE_TX_FROM_FILE;  // "Update Transcript (from file)..."
inline constexpr uint32_t kProperties = ID_TX_PROPERTIES;  // "Properties..."
inline constexpr uint32_t kTreeProperties = ID_EDIT_PROPERTIES;  // "Properties..." of the context menu
inline constexpr uint32_t kDelete = ID_TX_DELETE;  // "Delete..."
inline constexpr uint32_t kCoverPage = ID_VIEW_TX_COVERPAGE;  // "Transcript Cover Page..."
inline constexpr uint32_t kErrataSheet = ID_VIEW_ERRATA_SHEET;  // "Errata Sheet..."
inline constexpr uint32_t kSignature = ID_VIEW_SIGNATURE;  // "Signature..."
inline constexpr uint32_t kOpen = ID_TX_OPEN;  // "Open"
inline constexpr uint32_t kMediaSync = ID_MEDIASYNC;  // "MediaSync..."
inline constexpr uint32_t kLink = ID_LINK;  // "Link..."
inline constexpr uint32_t kOpenLinkedDoc = ID_LINKEDDOC_OPEN;  // "Open" of a linked document
inline constexpr uint32_t kDeleteLinkedDoc = ID_LINKEDDOC_DELETE;
inline constexpr uint32_t kLinkedDocProperties = ID_LINKEDDOC_PROPERTIES;
inline constexpr uint32_t kOpenLink = ID_LINK_OPEN;  // "&Open" of a link
inline constexpr uint32_t kUnlink = ID_LINK_UNLINK;  // "&Unlink"
inline constexpr uint32_t kUnlinkAll = ID_LINK_UNLINK_ALL;  // "Unlink &All"
inline constexpr uint32_t kReserved = ID_TX_RESERVED;
}  // namespace TxCmd

// Context menus of the transcript tree's items.
namespace TxMenu {
inline constexpr int32_t kViewerTranscript = 8161;   // "Transcript Context Menu": Open, Properties...
inline constexpr int32_t kPublisherTranscript = 8141;  // ... and Delete...
inline constexpr int32_t kLinkedDocument = 8154;     // "Link Doc Context": Open
inline constexpr int32_t kViewerLink = 8159;         // "Navtree Exhibit Link": &Open
inline constexpr int32_t kPublisherLink = 8150;      // ... &Unlink, Unlink &All
}  // namespace TxMenu

// Registers the menus above (idempotent).
void RegisterTxTreeMenuResources();

// Whether the program runs as the viewer edition (the application
// manager's flag; the viewer when there is no manager).
bool IsViewerEditionNow();

// ---------------------------------------------------------------- items

// A transcript's entry.
class CTxTreeItem : public CTreeItem, public CEventProducer, public ITxTreeItemEventHandling {
public:
    explicit CTxTreeItem(CNavTreeCtrl* tree);
    ~CTxTreeItem() override;

    std::string ProducerName() const override { return "CTxTreeItem"; }

    // Appends the entry as a root (parent is not used), captioned with the
    // title, the date (TxDateRule::Insertion) and the marks; state image 1.
    void InsertIntoTree(HTREEITEM parent, const std::string& title, const COleDateTime& date, bool video,
                        bool isSigned);
    // Re-captions the entry (TxDateRule::Modification).
    void ModifyItem(const std::string& title, const COleDateTime& date, bool video, bool isSigned);

    bool OnDoubleClick() override;
    void SetContentId(const CContentId& id) override;
    int32_t OnContextCmd(uint32_t command) override;
    void UpdateCommandUI(CCmdUI& ui) override;
    int Compare(const CTreeItem& other, int32_t sortKey, bool& absolute) override;
    bool Delete(bool onlyAsk) override;
    bool ShowProperties(bool onlyAsk) override;
    int32_t GetContentNumber() override { return m_contentId.GetNumber(); }
    const CContentId* GetContentId() override { return &m_contentId; }
    std::string GetKindName() override { return "transcript"; }
    // Logs that it is not implemented.
    void UpdateText() override;

    bool JoinListeners() override;
    bool LeaveListeners() override;

    const std::string& GetTitle() const { return m_strTitle; }
    const COleDateTime& GetDate() const { return m_date; }

protected:
    // The cached auxiliary data, read once from the transcript's file;
    // null when it cannot be read.
    CTXAuxData* CachedAuxData();
    // A fresh copy of the auxiliary data; null when it cannot be read.
    std::unique_ptr<CTXAuxData> ReadAuxData() const;
    QWidget* ParentWindow() const;

private:
    void ApplyCaptions(const CTreeCaptions& captions, bool insert);
    void OpenAuxPageDialog(TxAuxPage page);
    void PrintAuxPage(TxAuxPage page, TxPrintAction action);

    std::unique_ptr<CTXAuxData> m_pAuxData;
    bool m_bAuxTried = false;
    CContentId m_contentId;
    COleDateTime m_date;
    std::string m_strTitle;
    bool m_bListening = false;
};

// A root transcript entry, which makes its exhibits folder on its first
// expansion.
class CRootTxTreeItem : public CTxTreeItem, public CEventConsumer {
public:
    CRootTxTreeItem(CNavTreeCtrl* tree, const CContentId& id);
    ~CRootTxTreeItem() override;

    std::string ConsumerName() const override { return "CRootTxTreeItem"; }

    void OnExpanding(bool expandedBefore) override;
    int32_t GetContextMenuId() override;
};

}  // namespace NavTreeItems
