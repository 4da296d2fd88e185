/*
 * Composes the text of the exception raised by operations that are refused, and defines the
 * constructors and destructors of two events, each passing its fixed type and the caller's code to
 * CDrxEvent.
 */
#include "bundlebuild/buildservices.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"

#include <string>

void RaiseNotInThisBuild(const char* what, const char* operation)
{
    const std::string text = std::string(what) + " is not available in this version.";
    THROW_SD_EXCEPTION(kSDErrorGeneral, text.c_str(), operation);
}

// ---------------------------------------------------------------- events

CBndCtrlEvent::CBndCtrlEvent(int32_t code, const CContentId& id) : CDrxEvent(kType, code), m_contentId(id) {}
CBndCtrlEvent::~CBndCtrlEvent() = default;

COCRUIEvent::COCRUIEvent(int32_t code) : CDrxEvent(kType, code) {}
COCRUIEvent::~COCRUIEvent() = default;
