// The case word index's search object and the data groups' event sender,
// as the report controllers hand them to the report engine. Kept apart
// from the controllers' header: the word-index manager's interface is
// declared twice in this library's include tree.
#pragma once

#include <memory>

class CSearchSD;
class ISendGroupEvent;

namespace bnd {

// The registered word-index manager's search object; empty without one.
std::shared_ptr<CSearchSD> GetReportSearchObject();
// The registered data-group manager as group-event sender; null without one.
ISendGroupEvent* GetReportGroupEventSender();

}  // namespace bnd
