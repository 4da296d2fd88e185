// Transcript-link documents: the links of one transcript to the portable
// exhibits of its bundle, kept in the Links folder of the working folder
// as "<transcript GUID>.xml":
//
//   TranscriptLinkData
//     Transcript GUID
//       TranscriptLink ExhibitID ExhibitFile Action
//         StartPoint Page Line Pos RawPoint
//         EndPoint   Page Line Pos RawPoint
//         Title
//         Test
//
// The DOCTYPE is named "TranscriptLinkList" (not the root's name) and
// embeds "transcriptlinkdata2003_07_25.dtd". RawPoint is the packed
// CTranscriptPoint in signed decimal; reading a point uses Page, Line and
// Pos only.
//
// CTranscriptLinkList is the whole document (a file); CTranscriptLinks one
// Transcript element and CTranscriptLink one TranscriptLink element. A set
// or link either owns a detached copy in a small document of its own (the
// default constructors, GetTranscriptLinks, GetLink) or wraps an element of
// somebody else's document in place (the (doc, element) constructors; the
// document must outlive the wrapper, and changes made through the wrapper
// are changes of that document).
//
// CTranscriptLink implements the transcript library's interface onto a
// link's points (ITXLinkPoints, transcript/bundleservices.h), so that a
// transcript comparison can move them.
//
// Outside input: point components read from a file are bounded to their
// field (page 0..65535, line and position 0..255; anything else reads as
// 0); GUID and exhibit texts are only ever compared, never put into a query.
//
// Threads: the user-interface thread. Failures are results (false, 0,
// none); a failed save leaves the old file intact and is recorded in the
// error state (util/xerr.h) and the log.
#pragma once

#include "bundle/bundleevents.h"
#include "bundle/bundlexmldoc.h"
#include "transcript/bundleservices.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The DTD file of link documents and the DOCTYPE name they carry.
inline constexpr char kTranscriptLinkDtdFile[] = "transcriptlinkdata2003_07_25.dtd";
inline constexpr char kTranscriptLinkDocType[] = "TranscriptLinkList";

// Several links between one transcript and one exhibit (type 25200); code
// 39 with an empty range list: every link between them was removed. The
// sender keeps it.
class CMultiPubLinkEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = BundleEvent::kSourceLinks;
    CMultiPubLinkEvent(int32_t code, const CContentId& transcript, const CContentId& exhibit,
                       const std::vector<CTranscriptRange>& ranges);
    ~CMultiPubLinkEvent() override;

    const CContentId& GetTranscriptId() const { return m_transcriptId; }
    const CContentId& GetExhibitId() const { return m_exhibitId; }
    const std::vector<CTranscriptRange>& GetRanges() const { return m_ranges; }
    // False and true after construction; the senders here leave them.
    bool GetFirstFlag() const { return m_bFirstFlag; }
    void SetFirstFlag(bool flag) { m_bFirstFlag = flag; }
    bool GetSecondFlag() const { return m_bSecondFlag; }
    void SetSecondFlag(bool flag) { m_bSecondFlag = flag; }

private:
    CContentId m_transcriptId;
    CContentId m_exhibitId;
    std::vector<CTranscriptRange> m_ranges;
    bool m_bFirstFlag = false;
    bool m_bSecondFlag = true;
};

// One link.
class CTranscriptLink : public ITXLinkPoints {
public:
    // A new empty link (every attribute empty); invalid when the template
    // cannot be built.
    CTranscriptLink();
    // Wraps a TranscriptLink element of doc in place; valid when doc has a
    // document and element is given.
    CTranscriptLink(XMLDoc& doc, XMLNodePtr element);
    ~CTranscriptLink() override;
    CTranscriptLink(const CTranscriptLink&) = delete;
    CTranscriptLink& operator=(const CTranscriptLink&) = delete;

    bool IsValid() const { return m_bValid; }
    // The document holding the element (none when invalid) and the element.
    XMLDoc* GetDocument() const { return m_pDoc; }
    XMLNodePtr GetElement() const { return m_element; }

    // Attribute texts; empty when invalid. The setters do nothing when
    // invalid.
    std::string GetExhibitId() const;
    void SetExhibitId(const std::string& id);
    std::string GetAction() const;
    void SetAction(const std::string& action);

    // Page, line and position of the point: 0, 0, 0 when invalid or the
    // point element is missing; each bounded to its field (see above).
    void GetStartValues(int32_t& page, int32_t& line, int32_t& pos) const;
    void GetEndValues(int32_t& page, int32_t& line, int32_t& pos) const;
    int32_t GetStartPage() const;
    int32_t GetStartLine() const;
    int32_t GetStartPos() const;
    int32_t GetEndPage() const;
    int32_t GetEndLine() const;
    int32_t GetEndPos() const;
    // Writes all four attributes in decimal; nothing when invalid or the
    // point element is missing.
    void SetStartValues(int32_t page, int32_t line, int32_t pos, int32_t raw);
    void SetEndValues(int32_t page, int32_t line, int32_t pos, int32_t raw);

    // Packed from Page, Line and Pos (RawPoint is not read).
    CTranscriptPoint GetStartPoint() const override;
    CTranscriptPoint GetEndPoint() const override;
    // Page, line, position and the packed value as RawPoint.
    void SetStartPoint(const CTranscriptPoint& point) override;
    void SetEndPoint(const CTranscriptPoint& point) override;

    // A deep copy of the element in a document of its own; none when
    // invalid.
    CBundleXMLElementPtr GetElementCopy() const;

private:
    friend class CTranscriptLinks;
    // Takes over a document holding the element.
    CTranscriptLink(std::unique_ptr<CBundleXMLDoc> own, XMLNodePtr element);

    void GetValues(const char* point, int32_t& page, int32_t& line, int32_t& pos) const;
    void SetValues(const char* point, int32_t page, int32_t line, int32_t pos, int32_t raw);

    std::unique_ptr<CBundleXMLDoc> m_own;  // set when the element is a copy of our own
    XMLDoc* m_pDoc = nullptr;
    XMLNodePtr m_element = nullptr;
    bool m_bValid = false;
};

// The links of one transcript.
class CTranscriptLinks {
public:
    // A new set with an empty GUID and no links; invalid when the template
    // cannot be built.
    CTranscriptLinks();
    // Wraps a Transcript element of doc in place; valid when doc has a
    // document and element is given.
    CTranscriptLinks(XMLDoc& doc, XMLNodePtr element);
    ~CTranscriptLinks();
    CTranscriptLinks(const CTranscriptLinks&) = delete;
    CTranscriptLinks& operator=(const CTranscriptLinks&) = delete;

    bool IsValid() const { return m_bValid; }
    // Set by AddLink.
    bool IsChanged() const { return m_bChanged; }
    XMLDoc* GetDocument() const { return m_pDoc; }
    XMLNodePtr GetElement() const { return m_element; }

    std::string GetGuid() const;
    // Nothing when invalid.
    void SetGuid(const std::string& guid);
    // Appends a deep copy of the link's element; true (and changed) when
    // appended.
    bool AddLink(const CTranscriptLink& link);
    // TranscriptLink children; 0 when invalid.
    int32_t GetLinkCount() const;
    // A detached copy of the index-th link (from 0), owned by the caller;
    // none when invalid or out of range. Changing it leaves this set alone.
    std::unique_ptr<CTranscriptLink> GetLink(int32_t index) const;
    std::shared_ptr<CTranscriptLink> GetLinkPtr(int32_t index) const;

    // A deep copy of the element in a document of its own; none when
    // invalid.
    CBundleXMLElementPtr GetElementCopy() const;

private:
    friend class CTranscriptLinkList;
    CTranscriptLinks(std::unique_ptr<CBundleXMLDoc> own, XMLNodePtr element);

    std::unique_ptr<CBundleXMLDoc> m_own;
    XMLDoc* m_pDoc = nullptr;
    XMLNodePtr m_element = nullptr;
    bool m_bChanged = false;
    bool m_bValid = false;
};

// The link document of a transcript, and the sender of the link-removal
// events (type 25200: code 9, one link, CPubLinkEvent; code 39, every link
// to one exhibit, CMultiPubLinkEvent).
class CTranscriptLinkList : public CBundleXMLDoc, public CEventProducer {
public:
    // A new empty document; no file name, so it is not saved until it gets
    // one (SaveAs). Valid when the template was built.
    CTranscriptLinkList();
    // Loads the file (white space kept); valid when it loaded. A document
    // from before RawPoint existed gets RawPoint on every point and is
    // saved at once. Registers as the sender of codes 11, 41, 9 and 39
    // where no producer has registered them yet.
    explicit CTranscriptLinkList(const std::string& path);
    // Saves when changed and a file name is set; takes the list off the bus.
    ~CTranscriptLinkList() override;
    // Not copyable: one document object per file, so that two copies never
    // save diverging contents over each other.
    CTranscriptLinkList(const CTranscriptLinkList&) = delete;
    CTranscriptLinkList& operator=(const CTranscriptLinkList&) = delete;

    std::string ProducerName() const override;

    bool IsValid() const { return m_bValid; }
    // Set by the removals; stays set after their save, so that the
    // destructor saves again (a failed save is retried).
    bool IsChanged() const { return m_bChanged; }

    // Saves to the full form of the file name; false when invalid, without
    // a name, or when the save failed (the old file kept).
    [[nodiscard]] bool Save();
    // Appends a deep copy of the set's Transcript element to the root; true
    // when appended. The changed flag is left; the caller saves.
    bool AddLinks(const CTranscriptLinks& links);
    // A detached copy of the first Transcript with that GUID; none when
    // there is none or the list is invalid.
    std::unique_ptr<CTranscriptLinks> GetTranscriptLinks(const std::string& guid) const;
    // Links with the exhibit's id under every Transcript with the
    // transcript's id; 0 when invalid.
    int32_t CountLinks(const CContentId& transcript, const CContentId& exhibit) const;
    // Removes the link of the transcript to the exhibit with exactly that
    // start and end; then saves (a failed save does not change the result)
    // and fires code 9, its last-link flag true when no link to the
    // exhibit is left in the document. True when removed.
    bool RemoveLink(const CContentId& transcript, const CContentId& exhibit, const CTranscriptRange& range);
    // Removes every link of the transcript to the exhibit; when any was
    // removed, saves and fires code 39 with an empty range list. The number
    // removed.
    int32_t RemoveLinks(const CContentId& transcript, const CContentId& exhibit);

private:
    // The first Transcript element with the GUID, or none.
    XMLNodePtr FindTranscript(const std::string& guid) const;
    // Every TranscriptLink below the Transcript elements, in document order.
    XMLNodeList AllLinks() const;
    bool AnyLinkTo(const std::string& exhibitId) const;
    void ConvertOldDocument();
    void RegisterEvents();

    bool m_bChanged = false;
    bool m_bValid = false;
};

// Reads the point component texts of a link document: decimal, bounded to
// the field (0..limit), anything else 0.
int32_t TranscriptLinkComponent(const std::string& text, int32_t limit);

