// The annotation event (type 1100): the record every annotation change
// travels in on the event bus, read by the word-index managers, the report
// controllers and the replication monitor. Codes: 11 added, 16 modified,
// 9 deleted. Clone is the base's.
#pragma once

#include "util/eventbus.h"

#include <array>
#include <cstdint>
#include <string>

class CAnnotEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kAnnotation;
    static constexpr int32_t kDeleted = DrxEventCode::kDeleted;
    static constexpr int32_t kAdded = DrxEventCode::kAdded;
    static constexpr int32_t kModified = DrxEventCode::kUpdated;

    explicit CAnnotEvent(int32_t code) : CDrxEvent(kType, code) {}

    uint32_t m_nAnnotationId = 0;
    uint32_t m_nOwnerId = 0;
    std::string m_strAttachment;
    uint32_t m_nContentId = 0;
    int32_t m_nDataType = 0;
    // Raw locations 1 to 5, then the display location cache.
    std::array<uint32_t, 6> m_location{};
    // The primary issue's colour (0x00BBGGRR).
    uint32_t m_nColor = 0;
    bool m_bHasComment = false;
    bool m_bCommentChanged = false;
    bool m_bQuickMark = false;
    int32_t m_nValue1 = 0;
    int32_t m_nValue2 = 0;
    bool m_bHasPrimaryIssue = false;
    std::string m_strExtra;
};
