// The controller event of the case library: what the project manager sends
// when a case opens (7800, 21), is about to close (7800, 24) and has closed
// (7800, 22), with the case's GUID, path and name texts; and what the
// content controllers send of one item (transcripts 8100 and 8600, research
// 9000, pleadings 9900): the item's id, the flag (a transcript's: whether it
// is realtime) and, for research and pleadings, the second flag (the flags
// say whether the item is an image and whether the image has OCR text).
#pragma once

#include "util/eventbus.h"

#include <cstdint>
#include <string>

class CBndCtrlEvent : public CDrxEvent {
public:
    CBndCtrlEvent(int32_t source, int32_t code) : CDrxEvent(source, code) {}

    int32_t m_nId = 0;
    int32_t m_nValue = -1;
    std::string m_strGuid;
    std::string m_strPath;
    std::string m_strName;
    bool m_bFlag = false;
    bool m_bSecondFlag = false;
};

// The project manager's event source and codes.
namespace ProjectEvent {
inline constexpr int32_t kSource = DrxEventType::kProjectManager;
inline constexpr int32_t kOpened = DrxEventCode::kOpen;
inline constexpr int32_t kClosed = DrxEventCode::kClose;
inline constexpr int32_t kClosing = DrxEventCode::kAboutToClose;
// Registered, never sent.
inline constexpr int32_t kUnused11 = DrxEventCode::kAdded;
}  // namespace ProjectEvent
