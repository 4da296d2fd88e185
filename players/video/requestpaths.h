// Where a request's transcript video XML lies, as stored paths (Windows
// separators; native paths pass through NativePath as well).
#pragma once

#include <string>
#include <utility>

namespace cinaro {

// "<project with every ".pxl" made ".dir">\video\<transcript>.xml".
std::string ProjectXmlPath(const std::string& projectPath, const std::string& transcriptName);

// The standalone request's two places, in the order they are tried:
// "<base>\Video\<name>.xml", base being the folder above the transcript's
// folder (or, for a transcript at a root, the path before a transcripts
// folder's name), then the same below the transcript path's root (drive
// or server share). Doubled backslashes after the first two characters are
// made single first.
std::pair<std::string, std::string> StandaloneXmlPaths(std::string transcriptPath, const std::string& transcriptName);

// The drive with its colon, or the server share ("\\srv\share"), else empty.
std::string PathRoot(const std::string& path);

}  // namespace cinaro
