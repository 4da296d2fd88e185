// The controller event of the case library: what the project manager sends
// when a case opens (7800, 21), is about to close (7800, 24) and has closed
// (7800, 22), with the case's GUID, path and name texts.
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
};

// The project manager's event source and codes.
namespace ProjectEvent {
inline constexpr int32_t kSource = 7800;
inline constexpr int32_t kOpened = 21;
inline constexpr int32_t kClosed = 22;
inline constexpr int32_t kClosing = 24;
// Registered, never sent.
inline constexpr int32_t kUnused11 = 11;
}  // namespace ProjectEvent
