/*
 * Turns a clip's display range, or failing that its clip range, into one line of location text.
 */
#include "video/videoclipforui.h"

#include <cstdio>

namespace {

std::string RangeText(const CTranscriptRange& range, uint32_t pageOffset)
{
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u - %u:%u", range.GetStart().GetPage() + pageOffset,
                  range.GetStart().GetLine(), range.GetEnd().GetPage() + pageOffset, range.GetEnd().GetLine());
    return text;
}

}  // namespace

std::string CVideoClipForUI::GetLocationText() const
{
    if (!IsEmptyRange(m_displayRange))
        return RangeText(m_displayRange, 0);
    if (IsEmptyRange(m_clipRange))
        return {};
    return RangeText(m_clipRange, 1);
}
