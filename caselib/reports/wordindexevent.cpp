/*
 * Fixes the event's source at kType and clones through this class's copy constructor.
 */
#include "caselib/reports/wordindexevent.h"

CWordIndexEvent::CWordIndexEvent(int32_t code) : CDrxEvent(kType, code) {}

CWordIndexEvent::~CWordIndexEvent() = default;

std::unique_ptr<CDrxEvent> CWordIndexEvent::Clone() const { return std::make_unique<CWordIndexEvent>(*this); }
