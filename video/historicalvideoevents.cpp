/*
 * Narrows a general event to this family, checking type and code before the dynamic cast confirms
 * the class.
 */
#include "video/historicalvideoevents.h"

const CQvHistoricalVideoMessageEvent* CQvHistoricalVideoMessageEvent::From(const CDrxEvent* event)
{
    if (!event || event->GetType() != DrxEventType::kHistoricalVideo || event->GetCode() != kHistoricalVideoEventCode)
        return nullptr;
    return dynamic_cast<const CQvHistoricalVideoMessageEvent*>(event);
}
