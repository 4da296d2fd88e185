// The events of page setup on the bus: a sheet announces an applied setup
// (code 13, as a CThemeEvent, transcript/themes/themeevent.h) or its closing
// (22); a preview asks for the setup of what it shows (21). The types are the sheets' (DrxEventType::kPageSetup...), plus
// 15500 for the print type 24 setup.
//
// Threads: the user-interface thread (the bus delivers synchronously).
#pragma once

#include "transcript/themes/themeevent.h"
#include "util/eventbus.h"

#include <cstdint>

class CPreviewHandler;

namespace PageSetupEvent {
inline constexpr int32_t kApplied = DrxEventCode::kChanged;
inline constexpr int32_t kRequest = DrxEventCode::kOpen;
inline constexpr int32_t kClosed = DrxEventCode::kClose;
// The page setup a preview of print type 24 asks for.
inline constexpr int32_t kPrintType24 = DrxEventType::kPageSetupPrintType24;
}  // namespace PageSetupEvent

// A preview's request that names the handler it shows (not owned; it lives
// while the preview does).
class CPageSetupEvent : public CDrxEvent {
public:
    CPageSetupEvent(int32_t type, int32_t code, CPreviewHandler* handler) : CDrxEvent(type, code), m_pHandler(handler)
    {
    }
    CPreviewHandler* GetHandler() const { return m_pHandler; }

private:
    CPreviewHandler* m_pHandler;
};
