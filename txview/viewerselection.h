// The viewer's selection event: the transcript view announces each text
// selection and its clearing on the bus, for the video clip pane, which
// takes only those of its own transcript.
//
// Header only and free of Qt, below the shell, the views and the video
// panes, so that the view sends it and the clip pane reads it without
// either including the other. Threads: the user-interface thread.
#pragma once

#include "transcript/txpoint.h"
#include "util/eventbus.h"

#include <cstdint>
#include <string>

class CTXFile;

// 25800/2: text was selected; 25800/3: the selection was cleared.
inline constexpr int32_t kViewerSelectionEvent = DrxEventType::kViewerSelection;
inline constexpr int32_t kViewerTextSelected = 2;
inline constexpr int32_t kViewerSelectionCleared = 3;

class CViewerSelectionEvent : public CDrxEvent {
public:
    explicit CViewerSelectionEvent(int32_t code) : CDrxEvent(kViewerSelectionEvent, code) {}

    // Start and end as page indices, then with the page part turned into
    // the printed page number; all zero for a cleared selection.
    CTranscriptPoint m_start;
    CTranscriptPoint m_end;
    CTranscriptPoint m_startNumbered;
    CTranscriptPoint m_endNumbered;
    CTXFile* m_transcript = nullptr;
    // The id text of the transcript's content id: the transcript the
    // selection belongs to.
    std::string m_strContentId;
};
