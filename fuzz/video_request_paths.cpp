// Feeds arbitrary texts to the video player's request paths as the other
// programs answer them on the bus: a project path and a transcript name
// (split at the first zero byte), and the viewer's transcript path. Each
// path found must end in the transcript's video XML name, a project's
// ".pxl" must be gone from it, and a root must be the start of its path.
#include "players/video/requestpaths.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string path = input.substr(0, zero);
    const std::string name = zero == std::string::npos ? std::string("Smith") : input.substr(zero + 1);

    const std::string project = cinaro::ProjectXmlPath(path, name);
    const std::string tail = "\\video\\" + name + ".xml";
    if (!EndsWith(project, tail) || project.substr(0, project.size() - tail.size()).find(".pxl") != std::string::npos)
        std::abort();

    const auto [first, second] = cinaro::StandaloneXmlPaths(path, name);
    const std::string standalone = "\\Video\\" + name + ".xml";
    if (!EndsWith(first, standalone) || !EndsWith(second, standalone))
        std::abort();

    const std::string root = cinaro::PathRoot(path);
    if (path.compare(0, root.size(), root) != 0)
        std::abort();
    return 0;
}
