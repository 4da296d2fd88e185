// The historical-video events: type 17100, code 37, told apart by a kind.
// They travel between the video pane, the clip pane, the transcript tree
// and the transcript window; each carries the transcript's content id text.
//
// Threads: the user-interface thread (events are delivered synchronously).
#pragma once

#include "transcript/txpoint.h"
#include "util/eventbus.h"

#include <cstdint>
#include <string>

inline constexpr int32_t kHistoricalVideoEventCode = DrxEventCode::kNotify;

enum class EHistoricalVideoKind : int32_t {
    kPlay = 0,
    kClipSelection = 2,
    kClose = 3,
    kLocationChange = 4,
    kNeedVideoPath = 5,
};

class CQvHistoricalVideoMessageEvent : public CDrxEvent {
public:
    CQvHistoricalVideoMessageEvent(EHistoricalVideoKind kind, std::string contentId)
        : CDrxEvent(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode), m_kind(kind), m_strContentId(std::move(contentId))
    {
    }

    EHistoricalVideoKind GetKind() const { return m_kind; }
    const std::string& GetContentId() const { return m_strContentId; }

    // The event as this family's, or null for another event.
    static const CQvHistoricalVideoMessageEvent* From(const CDrxEvent* event);

private:
    EHistoricalVideoKind m_kind;
    std::string m_strContentId;
};

// Play a range; every field -1 plays from the transcript's start.
class CQvHistoricalVideoPlayEvent : public CQvHistoricalVideoMessageEvent {
public:
    CQvHistoricalVideoPlayEvent(int32_t startPage, int32_t startLine, int32_t startColumn, int32_t endPage,
                                int32_t endLine, int32_t endColumn, std::string contentId)
        : CQvHistoricalVideoMessageEvent(EHistoricalVideoKind::kPlay, std::move(contentId)),
          nStartPage(startPage), nStartLine(startLine), nStartColumn(startColumn), nEndPage(endPage),
          nEndLine(endLine), nEndColumn(endColumn)
    {
    }
    bool PlaysFromStart() const
    {
        return nStartPage == -1 && nStartLine == -1 && nStartColumn == -1 && nEndPage == -1 && nEndLine == -1 &&
               nEndColumn == -1;
    }

    int32_t nStartPage, nStartLine, nStartColumn, nEndPage, nEndLine, nEndColumn;
};

// A clip was chosen: the transcript window selects its range.
class CQvVideoClipSelectionEvent : public CQvHistoricalVideoMessageEvent {
public:
    CQvVideoClipSelectionEvent(std::string contentId, const CTranscriptRange& range)
        : CQvHistoricalVideoMessageEvent(EHistoricalVideoKind::kClipSelection, std::move(contentId)), m_range(range)
    {
    }
    const CTranscriptRange& GetRange() const { return m_range; }

private:
    CTranscriptRange m_range;
};

// Close the video; it names no transcript.
class CQvHistoricalVideoCloseEvent : public CQvHistoricalVideoMessageEvent {
public:
    explicit CQvHistoricalVideoCloseEvent(std::string contentId = {})
        : CQvHistoricalVideoMessageEvent(EHistoricalVideoKind::kClose, std::move(contentId))
    {
    }
};

// Sent while a video plays: the synchronisation point reached. The page is
// a page index, the line a transcript line number (the point's line index
// plus one), the column -1; lines to highlight is the video option NumLines.
// All four 0 clear the highlight.
class CQvHistoricalVideoLocationChangeEvent : public CQvHistoricalVideoMessageEvent {
public:
    CQvHistoricalVideoLocationChangeEvent(int32_t linesToHighlight, int32_t page, int32_t line, int32_t column,
                                          std::string contentId)
        : CQvHistoricalVideoMessageEvent(EHistoricalVideoKind::kLocationChange, std::move(contentId)),
          nPage(page), nLine(line), nColumn(column), nLinesToHighlight(linesToHighlight)
    {
    }
    bool ClearsHighlight() const { return nPage == 0 && nLine == 0 && nColumn == 0 && nLinesToHighlight == 0; }

    int32_t nPage, nLine, nColumn, nLinesToHighlight;
};

// The clip pane asks for the path of the loaded video; the video pane
// answers by filling it in.
class CQvHistoricalVideoPathEvent : public CQvHistoricalVideoMessageEvent {
public:
    explicit CQvHistoricalVideoPathEvent(std::string contentId)
        : CQvHistoricalVideoMessageEvent(EHistoricalVideoKind::kNeedVideoPath, std::move(contentId))
    {
    }
    std::string strVideoPath;
};
