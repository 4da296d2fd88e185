// What names content and asks for it to be shown: the data type that travels
// beside a CContentId (bundle/bundleevents.h), the exceptions a content
// window throws when it cannot open its content, and the requests any window
// sends the main frame: open a pane item (25100/21), open a transcript at a
// range (16600/1); and the query a frame answers with the selected
// transcript (ISelectedTranscriptSource).
//
// Events are built on the sender's stack and fired synchronously; the
// sender keeps them. Exceptions are thrown by pointer; the catcher deletes
// them.
//
// Threads: the user-interface thread.
#pragma once

#include "base/sdexception.h"
#include "bundle/bundleevents.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Empty bases of the transcript summary record and its dialog.
class CTypesRT {};
class CDocTypes : public CTypesRT {};

// A window that can name the selected transcript: the viewer's frame (its
// active transcript page, else its navigation pane), the navigation pane,
// its transcripts panel and the transcript tree's pane. The transcript
// operations ask the frame of their parent window.
class ISelectedTranscriptSource {
public:
    // The selected transcript; none when no transcript is selected.
    virtual std::optional<CContentId> GetSelectedTranscript() = 0;

protected:
    ~ISelectedTranscriptSource() = default;
};

// A content window that cannot show its content.
class CPubContentWndException : public CSDException {
public:
    CPubContentWndException(const std::string& text, int32_t contentNumber, int32_t dataType);
    ~CPubContentWndException() override;

    int32_t GetContentNumber() const { return m_nContentNumber; }
    int32_t GetDataType() const { return m_nDataType; }

private:
    int32_t m_nContentNumber;
    int32_t m_nDataType;
};

// Why a content file could not be opened.
enum class ContentOpenReason : int32_t {
    CouldNotOpen = 1,
    NotFound = 2,
    NoAccess = 3,
    Locked = 4,
    OutOfResources = 5,
    Damaged = 6,
};

// The reason for a failed open(2) or stat(2): ENOENT and ENOTDIR not found;
// EACCES and EPERM no access; EBUSY and ETXTBSY locked; EMFILE, ENFILE and
// ENOMEM out of resources; anything else could not open.
ContentOpenReason ContentOpenReasonFromErrno(int error);

// A content file that could not be opened; the message is the reason's
// text.
class CPubContentOpenException : public CPubContentWndException {
public:
    CPubContentOpenException(int32_t contentNumber, int32_t dataType, int32_t reason);
    ~CPubContentOpenException() override;

    int32_t GetReason() const { return m_nReason; }
    std::string GetReasonText() const { return ReasonText(m_nReason); }
    // The user text of a reason code; unknown codes give the first one's.
    static std::string ReasonText(int32_t reason);

private:
    int32_t m_nReason;
};

// Open a transcript, at a range when one is given (16600/1).
class COpenTxEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kOpenTranscript;
    static constexpr int32_t kCode = DrxEventCode::kActivate;

    COpenTxEvent(const CContentId& id, const CTranscriptRange* range = nullptr);
    ~COpenTxEvent() override;

    const CContentId& GetContentId() const { return m_contentId; }
    // None when the sender gave no range.
    const CTranscriptRange* GetRange() const { return m_range.get(); }

    bool bSelect = false;
    std::string strText;

private:
    CContentId m_contentId;
    std::unique_ptr<CTranscriptRange> m_range;
};

// The sender of open-transcript requests.
class CPubAnnoOpener : public CEventProducer {
public:
    // Registers 16600/1 unless another producer has it.
    CPubAnnoOpener();
    ~CPubAnnoOpener() override;
    std::string ProducerName() const override { return "CPubAnnoOpener"; }

    // Fires COpenTxEvent for the id with a copy of the range.
    void OpenAt(const CContentId& id, const CTranscriptRange& range);
};

// Open an item in a tab (25100/21).
class COpenPaneItemEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kNavigationPane;
    static constexpr int32_t kCode = DrxEventCode::kOpen;

    COpenPaneItemEvent(const CContentId& id, int32_t dataType);
    ~COpenPaneItemEvent() override;

    const CContentId& GetContentId() const { return m_contentId; }
    int32_t GetDataType() const { return m_nDataType; }

private:
    CContentId m_contentId;
    int32_t m_nDataType;
};
