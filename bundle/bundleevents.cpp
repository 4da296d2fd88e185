/*
 * Builds the bundle's events and sends the close-item request. The constructors fix the source
 * number each event class travels under and store the ids by value but the record as a bare
 * pointer, so a record must outlive the delivery of its event. CItemCloser is a short-lived
 * producer: it registers when made, fires an event from its own stack and leaves the bus when
 * destroyed.
 */
#include "bundle/bundleevents.h"

#include "bundle/bundlerecords.h"

CPubBundleEvent::CPubBundleEvent(int32_t source, int32_t code) : CDrxEvent(source, code) {}

CPubBundleEvent::~CPubBundleEvent() = default;

void CPubBundleEvent::SetTranscript(const CPubBundleTranscript& transcript)
{
    nItemNumber = transcript.nPID;
    // The constructor leaves the type at -1, so receivers can tell an event that never had a
    // transcript set.
    nDataType = BundleEvent::kDataTypeTranscript;
    strItemId = transcript.strGuid;
    strItemName = transcript.strName;
    date = transcript.date;
}

CItemCloser::CItemCloser()
{
    RegisterEvent(BundleEvent::kSourceItemCloser, BundleEvent::kCloseItem);
}

CItemCloser::~CItemCloser()
{
    UnregisterAll();
}

std::string CItemCloser::ProducerName() const
{
    return "CItemCloser";
}

void CItemCloser::Close(const std::string& itemId)
{
    CPubBundleEvent event(BundleEvent::kSourceItemCloser, BundleEvent::kCloseItem);
    event.strItemId = itemId;
    event.nDataType = BundleEvent::kDataTypeTranscript;
    // The event dies when Close returns; a receiver copies what it wants to keep.
    Fire(&event);
}

CPubBundleTxEvent::CPubBundleTxEvent(int32_t code, const CPubBundleTranscript* transcript, const CContentId& id)
    : CDrxEvent(BundleEvent::kSourceTranscripts, code), m_contentId(id), m_pTranscript(transcript)
{
}

CPubBundleTxEvent::~CPubBundleTxEvent() = default;

CPubBundleDocumentEvent::CPubBundleDocumentEvent(int32_t code, const CPubBundleExhibit* exhibit,
                                                 const CContentId& id)
    : CDrxEvent(BundleEvent::kSourceDocuments, code), m_contentId(id), m_pExhibit(exhibit)
{
}

CPubBundleDocumentEvent::~CPubBundleDocumentEvent() = default;

CPubLinkEvent::CPubLinkEvent(int32_t code, const CContentId& transcript, const CContentId& exhibit,
                             const CTranscriptRange& range)
    : CDrxEvent(BundleEvent::kSourceLinks, code), m_transcriptId(transcript), m_exhibitId(exhibit), m_range(range)
{
}

CPubLinkEvent::~CPubLinkEvent() = default;
