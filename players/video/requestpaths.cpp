/*
 * Builds the paths of a transcript's video XML file by string work alone, without looking at the
 * disk. A project path gives one file; a standalone transcript's path gives two, one near its
 * folder and one at its root.
 */
#include "players/video/requestpaths.h"

namespace cinaro {

namespace {

std::string TrimTrailingSeparators(std::string text)
{
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return text;
}

}  // namespace

// The root has no trailing separator: "C:\a\b" gives "C:", "\\srv\share\a" gives "\\srv\share", a
// relative path gives "".
std::string PathRoot(const std::string& path)
{
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const size_t server = path.find('\\', 2);
        if (server == std::string::npos)
            return path;
        const size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? path : path.substr(0, share);
    }
    return {};
}

std::string ProjectXmlPath(const std::string& projectPath, const std::string& transcriptName)
{
    std::string path = projectPath;
    // Case matters, and a ".pxl" inside a folder name is replaced too.
    for (size_t at = path.find(".pxl"); at != std::string::npos; at = path.find(".pxl", at + 4))
        path.replace(at, 4, ".dir");
    return path + "\\video\\" + transcriptName + ".xml";
}

std::pair<std::string, std::string> StandaloneXmlPaths(std::string path, const std::string& transcriptName)
{
    // Starting at 2 spares a UNC path's leading pair; searching again from the same place shrinks
    // longer runs to one.
    if (path.size() > 2)
        for (size_t at = path.find("\\\\", 2); at != std::string::npos; at = path.find("\\\\", at))
            path.erase(at, 1);
    // The transcript's folder: its root and directory.
    const size_t slash = path.find_last_of("\\/");
    const std::string folder =
        TrimTrailingSeparators(slash == std::string::npos ? PathRoot(path) : path.substr(0, slash + 1));
    std::string base;
    const size_t inner = folder.find_last_of("\\/");
    if (inner != std::string::npos && inner > 0) {
        // "C:\Case\Transcripts\a.txt" gives "C:\Case".
        base = TrimTrailingSeparators(folder.substr(0, inner));
    } else {
        // For a folder without a parent, such as "C:". List order decides, not position in the
        // path; without a match base stays empty.
        for (const char* name : {"TRANSC~1", "TRANSC~A", "Transcripts", "TRANS", "Tran"}) {
            const size_t at = path.find(name);
            if (at != std::string::npos) {
                base = TrimTrailingSeparators(path.substr(0, at));
                break;
            }
        }
    }
    const std::string tail = "\\Video\\" + transcriptName + ".xml";
    return {base + tail, PathRoot(path) + tail};
}

}  // namespace cinaro
