// What saving clips needs of the clip pane, and the pane's Save As.
//
// The pane fills an SClipPaneContext (after the video-path request has been
// answered) and hands it, with copies of the selected clips, to
// RunClipSaveAs: the save dialog, then the clip files (SaveClipFiles) or
// the presentation (SaveAsPpt, pptexport.h). Both cut through
// CreateClipFile.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "transcript/txpoint.h"
#include "video/videoclipforui.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CHistoricalVideoDocument;
class QWidget;

struct SClipPaneContext {
    CContentId transcript;
    // The pane's synchronisation document; never null while saving.
    const CHistoricalVideoDocument* document = nullptr;
    // The native path of the media file the video window loaded; empty when
    // none is loaded.
    std::string currentVideoPath;
    // The transcript's name in the bundle.
    std::string transcriptName;
    // The owner of the dialogs; may be null.
    QWidget* owner = nullptr;
    // Sends the clip-selection event, so that the transcript window selects
    // the clip's lines.
    std::function<void(const CTranscriptRange&)> selectClipRange;
};

// The clip's lines from its start line (column 0) to its end line (column
// 255) of the pane's transcript, each prefixed with "%d:%02d  " of its
// printed page and line and followed by lineEnd; none when the transcript
// does not open.
std::optional<std::string> ClipLinesText(const SClipPaneContext& context, const CVideoClipForUI& clip,
                                         std::string_view lineEnd);

// The transcript's name in the open bundle; empty when it has none.
std::string BundleTranscriptName(const CContentId& transcript);

// Save As with the selected clips (copies, in selection order): the save
// dialog, then the clip files or the presentation. The pane has sent the
// video-path request and filled context.
void RunClipSaveAs(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips);
