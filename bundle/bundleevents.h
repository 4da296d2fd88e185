// The events by which the bundle subsystem talks to the rest of the
// program: what the open bundle and the bundle manager announce, the
// close-item request, and the change events that bundle building sends in
// (transcripts, documents, transcript links), with the small identity type
// they carry.
//
// Everything travels over the event bus (util/eventbus.h): delivery is
// synchronous, the sender keeps the event object (normally on its stack)
// and any pointer it carries, and receivers recognise subclasses with
// dynamic_cast.
//
// Threads: the user-interface thread only.
#pragma once

#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "util/oledate.h"

#include <cstdint>
#include <string>
#include <vector>

class CPubBundleTranscript;
class CPubBundleExhibit;

// The kind of item a content id names.
struct CPubDataTypes {
    enum DataType : int32_t {
        Transcript = 0,  // a transcript record, shown by a transcript tab page
        Document = 1,    // an exhibit record, shown by a document tab page
    };
    static bool IsValid(int32_t type) { return type == Transcript || type == Document; }
};

// Source numbers (event types) and codes of the bundle events.
namespace BundleEvent {

// What the bundle itself announces (type 25000).
inline constexpr int32_t kSourceBundle = DrxEventType::kBundle;
inline constexpr int32_t kBundleClosing = DrxEventCode::kClose;        // before the open bundle is closed or replaced
inline constexpr int32_t kBundleOpened = DrxEventCode::kOpen;          // after a bundle was opened
inline constexpr int32_t kBundleSaved = DrxEventCode::kSaved;          // after the bundle was saved into its package
inline constexpr int32_t kTranscriptAdded = DrxEventCode::kAdded;
inline constexpr int32_t kTranscriptChanged = DrxEventCode::kUpdated;  // also a change of the media flag
inline constexpr int32_t kTranscriptRemoved = DrxEventCode::kDeleted;

// Every view of an item is to close (type 25500).
inline constexpr int32_t kSourceItemCloser = DrxEventType::kItemCloser;
inline constexpr int32_t kCloseItem = DrxEventCode::kClosing;

// Transcript changes from bundle building (type 25400, CPubBundleTxEvent).
inline constexpr int32_t kSourceTranscripts = DrxEventType::kBundleTranscript;
inline constexpr int32_t kTxAdded = DrxEventCode::kAdded;                       // with record
inline constexpr int32_t kTxRemoved = DrxEventCode::kDeleted;                   // no record
inline constexpr int32_t kTxChanged = DrxEventCode::kChanged;                   // with record
inline constexpr int32_t kTxOther = DrxEventCode::kSaved;                       // sent, not consumed by the bundle
inline constexpr int32_t kTxCode28 = DrxEventCode::kClosing;                    // registered by the transcript controller, never sent

// Document changes from bundle building (type 25300, CPubBundleDocumentEvent).
inline constexpr int32_t kSourceDocuments = DrxEventType::kBundleDocument;
inline constexpr int32_t kDocExhibitAdded = DrxEventCode::kBeforeAdd;       // with a CPubBundleExhibit
inline constexpr int32_t kDocAdded = DrxEventCode::kAdded;                  // CPubBundleAddDocEvent
inline constexpr int32_t kDocRemoved = DrxEventCode::kDeleted;              // CPubBundleDeleteDocEvent
inline constexpr int32_t kDocChanged = DrxEventCode::kChanged;              // with a CPubBundleExhibit
inline constexpr int32_t kDocClosed = DrxEventCode::kClosing;               // CPubBundleCloseDocEvent

// Transcript-link changes (type 25200); the bundle only marks itself
// modified on these.
inline constexpr int32_t kSourceLinks = DrxEventType::kLink;
inline constexpr int32_t kLinkAdded = DrxEventCode::kAdded;              // CPubLinkEvent
inline constexpr int32_t kLinkRemoved = DrxEventCode::kDeleted;          // CPubLinkEvent
inline constexpr int32_t kLinkCode41 = DrxEventCode::kSeveralAdded;      // sent by bundle building
inline constexpr int32_t kLinksRemoved = DrxEventCode::kSeveralRemoved;  // CMultiPubLinkEvent, all links to one exhibit

// Data type of a transcript item (the only kind the bundle announces).
inline constexpr int32_t kDataTypeTranscript = CPubDataTypes::Transcript;

}  // namespace BundleEvent

// Identity of an item the program shows (a transcript or a document): a
// number (-1 when the item has none) and an id text (for transcripts and
// exhibits, the item's GUID text). The data type travels beside it, never
// inside it. An empty holder has -1 and an empty text.
class CContentId {
public:
    CContentId() = default;
    CContentId(int32_t number, std::string id) : m_nNumber(number), m_strId(std::move(id)) {}

    int32_t GetNumber() const { return m_nNumber; }
    // A copy of the id text.
    std::string GetGuid() const { return m_strId; }
    // The id text itself, for look-ups that need no copy.
    const std::string& GetIdText() const { return m_strId; }

    // Two ids name the same item when their texts are equal (exact,
    // case-sensitive); the number takes no part.
    bool operator==(const CContentId& other) const { return m_strId == other.m_strId; }
    // The navigation trees' rule: when this id carries a number (not -1) the
    // numbers must be equal, otherwise the texts.
    bool SameTreeItem(const CContentId& other) const
    {
        return m_nNumber != -1 ? m_nNumber == other.m_nNumber : m_strId == other.m_strId;
    }

private:
    int32_t m_nNumber = -1;
    std::string m_strId;
};

// What the open bundle sends about one transcript, and the close-item
// request. Clone is the base's (a plain CDrxEvent).
class CPubBundleEvent : public CDrxEvent {
public:
    // The open bundle's events; the close-item request is sent under
    // BundleEvent::kSourceItemCloser.
    static constexpr int32_t kType = BundleEvent::kSourceBundle;
    // Every field at the defaults below; the base's flag true.
    CPubBundleEvent(int32_t source, int32_t code);
    ~CPubBundleEvent() override;

    // Item number, data type 0, item id, item name and date from the record.
    void SetTranscript(const CPubBundleTranscript& transcript);

    int32_t nItemNumber = 0;  // the transcript's PID
    int32_t nDataType = -1;   // 0 (transcript) in every event the bundle sends
    std::string strItemId;    // the item's GUID
    std::string strText2;     // not set by the bundle
    std::string strItemName;  // the transcript's name
    std::string strText4;     // not set by the bundle
    int32_t nValue1 = 0;      // not set by the bundle
    int32_t nValue2 = 0;      // not set by the bundle
    COleDateTime date;        // the transcript's date; 0.0, valid
    uint8_t flags[5] = {};    // not set by the bundle
    int32_t nLastValue = 0;   // not set by the bundle
};

// Asks every view of an item to close: construct, Close once, destroy.
// Registered as the producer of 25500 code 28 while it lives (unless
// another producer has that registration already).
class CItemCloser : public CEventProducer {
public:
    CItemCloser();
    // Takes the closer off the bus.
    ~CItemCloser() override;

    std::string ProducerName() const override;

    // Fires 25500 code 28 with the item id and data type 0; returns when
    // every receiver has handled it. Nothing while muted.
    void Close(const std::string& itemId);
};

// A transcript added, removed or changed by bundle building (type 25400).
// The record belongs to the sender and may be null (code 9).
class CPubBundleTxEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = BundleEvent::kSourceTranscripts;
    CPubBundleTxEvent(int32_t code, const CPubBundleTranscript* transcript, const CContentId& id);
    ~CPubBundleTxEvent() override;

    const CContentId& GetContentId() const { return m_contentId; }
    const CPubBundleTranscript* GetTranscript() const { return m_pTranscript; }

private:
    CContentId m_contentId;
    const CPubBundleTranscript* m_pTranscript;
};

// A document added, removed, changed or closed by bundle building (type
// 25300). The record is the sender's, an exhibit for codes 10 and 13, and
// may be null.
class CPubBundleDocumentEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = BundleEvent::kSourceDocuments;
    CPubBundleDocumentEvent(int32_t code, const CPubBundleExhibit* exhibit, const CContentId& id);
    ~CPubBundleDocumentEvent() override;

    const CContentId& GetContentId() const { return m_contentId; }
    const CPubBundleExhibit* GetExhibit() const { return m_pExhibit; }

    // Further items the sender names with the document (empty unless set).
    std::vector<CContentId> furtherItems;
    int32_t nFlag = 1;

private:
    CContentId m_contentId;
    const CPubBundleExhibit* m_pExhibit;
};

// The document events bundle building sends under their own classes.
class CPubBundleAddDocEvent : public CPubBundleDocumentEvent {
public:
    CPubBundleAddDocEvent(const CPubBundleExhibit* exhibit, const CContentId& id)
        : CPubBundleDocumentEvent(BundleEvent::kDocAdded, exhibit, id)
    {
    }
};

class CPubBundleChangeDocEvent : public CPubBundleDocumentEvent {
public:
    CPubBundleChangeDocEvent(const CPubBundleExhibit* exhibit, const CContentId& id)
        : CPubBundleDocumentEvent(BundleEvent::kDocChanged, exhibit, id)
    {
    }
};

class CPubBundleDeleteDocEvent : public CPubBundleDocumentEvent {
public:
    explicit CPubBundleDeleteDocEvent(const CContentId& id, const CPubBundleExhibit* exhibit = nullptr)
        : CPubBundleDocumentEvent(BundleEvent::kDocRemoved, exhibit, id)
    {
    }
};

class CPubBundleCloseDocEvent : public CPubBundleDocumentEvent {
public:
    explicit CPubBundleCloseDocEvent(const CContentId& id, const CPubBundleExhibit* exhibit = nullptr)
        : CPubBundleDocumentEvent(BundleEvent::kDocClosed, exhibit, id)
    {
    }
};

// One transcript link added or removed (type 25200): the transcript, the
// exhibit and the linked range.
class CPubLinkEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = BundleEvent::kSourceLinks;
    CPubLinkEvent(int32_t code, const CContentId& transcript, const CContentId& exhibit,
                  const CTranscriptRange& range);
    ~CPubLinkEvent() override;

    const CContentId& GetTranscriptId() const { return m_transcriptId; }
    const CContentId& GetExhibitId() const { return m_exhibitId; }
    const CTranscriptRange& GetRange() const { return m_range; }

    // True after construction: no other link to the exhibit is left. The
    // sender sets it before firing.
    bool IsLastLink() const { return m_bLastLink; }
    void SetLastLink(bool last) { m_bLastLink = last; }
    // False after construction; not used by the bundle.
    bool GetSecondFlag() const { return m_bSecondFlag; }
    void SetSecondFlag(bool flag) { m_bSecondFlag = flag; }

private:
    CContentId m_transcriptId;
    CContentId m_exhibitId;
    CTranscriptRange m_range;
    bool m_bLastLink = true;
    bool m_bSecondFlag = false;
};
