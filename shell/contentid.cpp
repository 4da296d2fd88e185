/*
 * Carries the data of failed content opens and of requests to open content. An errno value becomes
 * a reason code, and the exception turns that code into the message handed to its base class. The
 * events hold their own copies of what they are given, and CPubAnnoOpener registers the transcript
 * event on construction so that OpenAt can fire it.
 */
#include "shell/contentid.h"

#include <cerrno>

CPubContentWndException::CPubContentWndException(const std::string& text, int32_t contentNumber, int32_t dataType)
    : CSDException(kSDErrorGeneral, text.c_str(), nullptr, nullptr, 0),
      m_nContentNumber(contentNumber),
      m_nDataType(dataType)
{
}

CPubContentWndException::~CPubContentWndException() = default;

ContentOpenReason ContentOpenReasonFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    // A part of the path that is no directory means the file cannot exist there, so it counts as
    // missing.
    case ENOTDIR:
        return ContentOpenReason::NotFound;
    case EACCES:
    case EPERM:
        return ContentOpenReason::NoAccess;
    case EBUSY:
    case ETXTBSY:
        return ContentOpenReason::Locked;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return ContentOpenReason::OutOfResources;
    default:
        return ContentOpenReason::CouldNotOpen;
    }
}

// ReasonText is static, so it can supply the base class's text before this object's own members
// exist. The number is kept as given: for reason 9 GetReason returns 9, while the text is that of
// CouldNotOpen.
CPubContentOpenException::CPubContentOpenException(int32_t contentNumber, int32_t dataType, int32_t reason)
    : CPubContentWndException(ReasonText(reason), contentNumber, dataType), m_nReason(reason)
{
}

CPubContentOpenException::~CPubContentOpenException() = default;

std::string CPubContentOpenException::ReasonText(int32_t reason)
{
    // The enum has a fixed underlying type, so casting an unknown number is well defined and it
    // reaches the default.
    switch (static_cast<ContentOpenReason>(reason)) {
    case ContentOpenReason::NotFound:
        return "Could not locate content file on the hard drive or network.";
    case ContentOpenReason::NoAccess:
        return "Could not access content file (you do not have file read permission).";
    case ContentOpenReason::Locked:
        return "Could not access content file (file is locked by another user).";
    case ContentOpenReason::OutOfResources:
        return "Could not open content file (memory is becoming full, please close some additional tabs and try "
               "again).";
    case ContentOpenReason::Damaged:
        return "Could not open content file (file is damaged).";
    case ContentOpenReason::CouldNotOpen:
    default:
        return "Could not open content file.";
    }
}

COpenTxEvent::COpenTxEvent(const CContentId& id, const CTranscriptRange* range)
    : CDrxEvent(kType, kCode),
      m_contentId(id),
      m_range(range != nullptr ? std::make_unique<CTranscriptRange>(*range) : nullptr)
{
}

COpenTxEvent::~COpenTxEvent() = default;

CPubAnnoOpener::CPubAnnoOpener()
{
    if (!IsEventRegistered(COpenTxEvent::kType, COpenTxEvent::kCode))
        RegisterEvent(COpenTxEvent::kType, COpenTxEvent::kCode);
}

CPubAnnoOpener::~CPubAnnoOpener()
{
    UnregisterAll();
}

void CPubAnnoOpener::OpenAt(const CContentId& id, const CTranscriptRange& range)
{
    // The event ends with this call, so a consumer must copy the id or range it wants to keep.
    // bSelect stays false and strText empty.
    COpenTxEvent event(id, &range);
    Fire(&event);
}

COpenPaneItemEvent::COpenPaneItemEvent(const CContentId& id, int32_t dataType)
    : CDrxEvent(kType, kCode), m_contentId(id), m_nDataType(dataType)
{
}

COpenPaneItemEvent::~COpenPaneItemEvent() = default;
