// The word index's event (source 9200): a document left the index (code 9),
// a build starts (12) or has finished (13). The silent flag tells listeners
// that the job showed no progress (a silent or realtime job). The document
// types of the index are NDocumentsTbl::EDocType, shared with the search
// engine and the remote access protocol.
#pragma once

#include "caselib/dossel_export.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>

namespace NDocumentsTbl {
enum EDocType : uint16_t {
    eNoType = 0,
    eFilePTX = 1,
    eDocumentOCR = 2,
    eResearchVT = 3,
    ePleadingVT = 4,
    eDocumentVT = 5,
    ePleadingOCR = 6,
    eResearchOCR = 7,
    eAnnotationComment = 8,
    eKeyFact = 10,
    eFileRTX = 11,
};
}  // namespace NDocumentsTbl

class DOSSEL_EXPORT CWordIndexEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kWordIndex;
    enum ECode : int32_t {
        eCode8 = 8,
        eDocumentRemoved = 9,
        eCode10 = 10,
        eCode11 = 11,
        eBuildStarting = 12,
        eBuildFinished = 13,
        eReopenRequest = 16,
    };

    explicit CWordIndexEvent(int32_t code);
    ~CWordIndexEvent() override;
    // Keeps the silent flag (the base's clone would drop it).
    std::unique_ptr<CDrxEvent> Clone() const override;

    bool m_bSilent = false;
};
