#include "shell/framepage.h"

CTabPageEvent::CTabPageEvent(int32_t code, int32_t pageKind, std::string contentId)
    : CDrxEvent(kType, code), nPageKind(pageKind), strContentId(std::move(contentId))
{
}

CTabPageEvent::~CTabPageEvent() = default;
