// A play request as the server's methods hand it to the player window, and
// the names under which the server is reached on the session bus.
#pragma once

#include <cstdint>
#include <string>

namespace cinaro {

struct CPlayRequest {
    int32_t kind = 0;               // 1 Play, 0 PlayStandalone
    std::string projectId;          // Windows-1252; empty for PlayStandalone
    std::string transcriptGuid;     // Windows-1252; empty for Play
    int32_t transcriptNumber = 0;   // 0 for PlayStandalone
    int32_t beginPage = 0;
    int32_t beginLine = 0;
    int32_t beginPos = 0;
    int32_t endPage = 0;
    int32_t endLine = 0;
    int32_t endPos = 0;
};

// Identities: the class's ProgID is the bus name; its two interfaces keep
// their names below the library's.
inline constexpr const char* kServiceName = "cinaro.VideoPlayer";
inline constexpr const char* kObjectPath = "/cinaro/VideoPlayer";
inline constexpr const char* kVideoPlayerInterface = "cinaro.IVideoPlayer";
inline constexpr const char* kStandaloneInterface = "cinaro.IStandaloneVideoPlayer";

inline constexpr const char* kClassId = "{EE6A11A1-00E2-4835-A6EF-AF66F3F18837}";
inline constexpr const char* kAppId = "{8D94BFB9-C195-4054-BE20-F6C0ABCC3C73}";
inline constexpr const char* kTypeLibId = "{DA988DB5-195C-4584-BA46-DA8990EC8F86}";
inline constexpr const char* kProgId = "cinaro.VideoPlayer";
inline constexpr const char* kProgIdVersioned = "cinaro.VideoPlayer.1";

// The two outside programs the player calls back: bus name, object path
// and interface of each.
inline constexpr const char* kBinderService = "DIDediza.Application";
inline constexpr const char* kBinderPath = "/Application";
inline constexpr const char* kBinderInterface = "DIDediza.Application";
inline constexpr const char* kBinderTranscriptInterface = "DIDediza.Transcript";
inline constexpr const char* kViewerService = "PVXViewerLib.PVXViewerApp";
inline constexpr const char* kViewerPath = "/PVXViewerApp";
inline constexpr const char* kViewerInterface = "PVXViewerLib.PVXViewerApp";

inline constexpr const char* kStandaloneProjectId = "00000000-0000-0000-0000-000000000000";

}  // namespace cinaro
