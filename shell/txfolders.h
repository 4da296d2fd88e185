// What the transcript tree shows below a transcript: where it is linked to
// the bundle's documents. One exhibits folder with the number of linked
// documents (CTxDocFolder), below it one folder per linked document
// (CLinkedTxDocFolder), and below each of those one excerpt per link
// (CTxLinkExcerptTreeItem): the page and line of the link and the line's
// text with the linked words on a silver background.
//
// Each level is filled when it is first expanded and afterwards follows
// the bundle's link and document events by itself (links added, links
// removed, documents deleted); a link event touches, and re-captions, only
// the folders of its own transcript, and a removed link takes an excerpt
// only from the folder of the document it linked (one range may be linked
// to several documents). From these entries the user opens the
// document, opens the transcript at a link, and removes one link or every
// link of a document.
//
// Removing links sends the link events synchronously, and those events
// delete entries, possibly the one whose command is running: the removal
// operations touch nothing of their object after the removal.
//
// Texts from the data (transcript lines, exhibit names) are shown as they
// read: character references decoded once, and escaped for the caption
// mark-up, so that no text from a file is taken as mark-up.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundlerecords.h"
#include "shell/contentid.h"
#include "shell/styledtree.h"
#include "shell/treeitem.h"
#include "shell/txtreeitems.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMultiPubLinkEvent;
class CNavTreeCtrl;
class CTXFile;

namespace NavTreeItems {

// ---------------------------------------------------------------- captions

// One exhibit a transcript links to, with the number of its links.
struct CLinkedExhibit {
    std::string strDisplayName;  // name and title joined by a blank, or the title
    CPubBundleExhibit exhibit;
    int32_t nLinks = 0;
};

// The exhibits of the open bundle the transcript links to, ordered by
// display name (exhibits of the same display name each keep their entry).
// True with none when the bundle has no exhibits; false when the
// transcript's link document cannot be read.
bool CollectLinkedExhibits(const CContentId& transcript, std::vector<CLinkedExhibit>& exhibits);

// "Exhibits (%d item)" / "(%d items)".
std::string FormatExhibitsCaption(int32_t count);
// "%s (%d item%s)": "s" unless the count is 1.
std::string FormatLinkedDocCaption(const std::string& name, int32_t count);

// The texts of a link's excerpt: the position and the line of the range's
// start split around the linked span. Decoded once (character references).
struct CExcerptTexts {
    std::string position;  // "page:line" of the start, the page as printed
    std::string before;
    std::string span;
    std::string after;
};
// Reads the texts from the transcript (null: all empty).
CExcerptTexts ReadExcerptTexts(CTXFile* file, const CTranscriptRange& range);
// The plain text and styled captions of an excerpt; textColour is the
// colour of the linked words' background row (the window text colour).
CTreeCaptions BuildExcerptCaptions(const CExcerptTexts& texts, COLORREF textColour, const CCaptionColours& colours);

// ---------------------------------------------------------------- folders

// The exhibits folder below a transcript.
class CTxDocFolder : public CTreeItem, public CEventConsumer {
public:
    CTxDocFolder(CNavTreeCtrl* tree, const CContentId& transcript);
    ~CTxDocFolder() override;

    std::string ConsumerName() const override { return "CTxDocFolder"; }

    // The caption; answers the number of linked exhibits (0 when the
    // bundle cannot tell).
    int32_t GetCaption(std::string& text, bool& unused);
    // Appends the folder below parent, expandable when any exhibit is
    // linked.
    void InsertUnder(HTREEITEM parent);

    void OnExpanding(bool expandedBefore) override;
    void SetContentId(const CContentId& id) override { m_transcriptId = id; }

    // Adds the document's folder when the folder is filled and has none.
    void AddExhibitIfNotPresent(const CContentId& document);
    // Removes the document's folder (and what is below it), then
    // re-captions; nothing when the folder is not filled.
    void RemoveDocFolder(const CContentId& document);

    const CContentId& GetTranscriptId() const { return m_transcriptId; }

private:
    // The link events of this folder's transcript; each re-captions.
    void OnLinksRemoved(const CMultiPubLinkEvent& multi);
    void OnLinksAdded(const CMultiPubLinkEvent& multi);
    void OnLinkChanged(const CPubLinkEvent& link);
    bool IsFilled() const;
    void InsertDocFolder(const CLinkedExhibit& exhibit);
    // RemoveDocFolder without the caption (the link events make it once);
    // whether a folder went.
    bool TakeDocFolder(const CContentId& document);
    void Recaption();

    CContentId m_transcriptId;
};

// One linked document's folder below the exhibits folder.
class CLinkedTxDocFolder : public CTreeItem, public CEventProducer, public CEventConsumer {
public:
    CLinkedTxDocFolder(CNavTreeCtrl* tree, const CContentId& transcript, const CContentId& document);
    ~CLinkedTxDocFolder() override;

    std::string ProducerName() const override { return "CLinkedTxDocFolder"; }
    std::string ConsumerName() const override { return "CLinkedTxDocFolder"; }

    // Appends the folder below parent with the caption; expandable.
    void InsertUnder(HTREEITEM parent, const std::string& caption);
    // The caption after a link event: the exhibit's title and the number
    // of links; answers the number.
    int32_t GetCaption(std::string& text);

    void OnExpanding(bool expandedBefore) override;
    void SetContentId(const CContentId& id) override { m_transcriptId = id; }
    int32_t GetContextMenuId() override { return TxMenu::kLinkedDocument; }
    int32_t OnContextCmd(uint32_t command) override;
    // Removes every link of the transcript to the document.
    bool Delete(bool onlyAsk) override;
    bool ShowProperties(bool onlyAsk) override;
    // Asks with Yes as the default button.
    bool ConfirmDelete() override;
    std::string GetKindName() override { return "links"; }

    const CContentId& GetTranscriptId() const { return m_transcriptId; }
    const CContentId& GetDocumentId() const { return m_documentId; }

private:
    // The link events of this folder's transcript and document.
    void OnLinksAdded(const CMultiPubLinkEvent& multi);
    void OnLinkAdded(const CPubLinkEvent& link);
    void OnLinkRemoved(const CPubLinkEvent& link);
    bool IsFilled() const;
    void InsertExcerpts(const CContentId& transcript, const std::vector<CTranscriptRange>& ranges);
    void Recaption();

    CContentId m_transcriptId;
    CContentId m_documentId;
};

// ---------------------------------------------------------------- excerpts

// An excerpt of a transcript at a range.
class CTxExcerptTreeItem : public CTreeItem, public CEventProducer {
public:
    CTxExcerptTreeItem(CNavTreeCtrl* tree, const CContentId& transcript, const CTranscriptRange& range);
    ~CTxExcerptTreeItem() override;

    std::string ProducerName() const override { return "CTxExcerptTreeItem"; }

    // Appends the excerpt below parent, its texts read from the file (null:
    // the position alone), the linked words on a row drawn with colour.
    void InsertUnder(HTREEITEM parent, CTXFile* file, COLORREF colour);

    // Opens the transcript at the range.
    bool OnDoubleClick() override;
    void SetContentId(const CContentId& id) override { m_transcriptId = id; }
    // By the start of the range, earlier first, whatever the key.
    int Compare(const CTreeItem& other, int32_t sortKey, bool& absolute) override;
    // Copy is offered (and copies nothing); cut is not.
    bool CopyToClipboard(bool copy, bool /*onlyAsk*/) override { return copy; }
    int32_t GetContentNumber() override { return m_transcriptId.GetNumber(); }
    const CContentId* GetContentId() override { return nullptr; }
    std::string GetKindName() override { return std::string(); }

    virtual const CContentId& GetTranscriptId() const { return m_transcriptId; }
    virtual const CTranscriptRange& GetRange() const { return m_range; }

    bool IsInserted() const { return m_bInserted; }
    const CExcerptTexts& GetTexts() const { return m_texts; }

private:
    CContentId m_transcriptId;
    CTranscriptRange m_range;
    bool m_bInserted = false;
    CExcerptTexts m_texts;
};

// The excerpt of one link to a document.
class CTxLinkExcerptTreeItem : public CTxExcerptTreeItem {
public:
    CTxLinkExcerptTreeItem(CNavTreeCtrl* tree, const CContentId& transcript, const CTranscriptRange& range,
                           const CContentId& document);

    int32_t GetContextMenuId() override;
    int32_t OnContextCmd(uint32_t command) override;
    void UpdateCommandUI(CCmdUI& ui) override;
    // Removes this link at once.
    bool Delete(bool onlyAsk) override;

    // Removes this link, or every link of the transcript to the document
    // (then tells the user how many). The link events that follow may
    // delete this item.
    void Unlink(bool all);

    const CContentId& GetDocumentId() const { return m_documentId; }

private:
    CContentId m_documentId;
};

}  // namespace NavTreeItems
