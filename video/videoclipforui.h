// A clip: a stretch of a transcript the user marked to replay it, cut it
// into a video file or put it on a slide.
//
// The clip range is what the synchronisation uses: its page part is the
// page index (from 0). The display range holds the same two positions with
// the page part replaced by the printed page number; both points are zero
// when the printed numbers were not available. A range is empty when both
// of its packed points are 0.
//
// A plain value; any thread.
#pragma once

#include "transcript/txpoint.h"

#include <string>

class CVideoClipForUI {
public:
    CVideoClipForUI() = default;
    CVideoClipForUI(const CTranscriptRange& clipRange, const CTranscriptRange& displayRange, std::string description)
        : m_clipRange(clipRange), m_displayRange(displayRange), m_strDescription(std::move(description))
    {
    }

    const std::string& GetDescription() const { return m_strDescription; }
    void SetDescription(std::string description) { m_strDescription = std::move(description); }
    const CTranscriptRange& GetClipRange() const { return m_clipRange; }
    const CTranscriptRange& GetDisplayRange() const { return m_displayRange; }

    // The clip list's Location column: "%d:%d - %d:%d" of the display range
    // (numbers as stored) when it is not empty; else empty text when the clip
    // range is empty; else the clip range with its pages counted from 1.
    std::string GetLocationText() const;

    bool operator==(const CVideoClipForUI&) const = default;

private:
    CTranscriptRange m_clipRange;
    CTranscriptRange m_displayRange;
    std::string m_strDescription;
};

// Both packed points 0.
inline bool IsEmptyRange(const CTranscriptRange& range)
{
    return range.GetStart().GetPacked() == 0 && range.GetEnd().GetPacked() == 0;
}
