// The clips' export to a presentation: one slide per clip (its description
// as title, its lines as text, its cut video playing on entry), made from
// the program's template and saved new, over a file or appended to one.
//
// Threads: the user-interface thread.
#pragma once

#include "video/ui/clipsave.h"

#include <functional>
#include <string>
#include <string_view>

// Cuts one clip to a file named after outputPath (the file made takes the
// source video's extension) and answers its path in made; false stops the
// export.
using CreateClipFileFn =
    std::function<bool(const std::string& outputPath, const CVideoClipForUI& clip, std::string& made)>;

// The save dialog's presentation types, as filter items ("name|pattern",
// joined by "|"), without the closing "||".
std::string PresentationFilters();
// Whether a chosen file's extension (no dot, any case) is a presentation's.
bool IsPresentationExtension(std::string_view extension);

// The export of clips to the presentation at presentationPath (native).
void SaveAsPpt(const SClipPaneContext& context, const std::vector<CVideoClipForUI>& clips,
               const std::string& presentationPath, const CreateClipFileFn& createClipFile);
