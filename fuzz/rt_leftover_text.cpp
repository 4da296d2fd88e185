// Feeds arbitrary bytes to the realtime session manager as the text file an
// earlier process left for a session (lines ended by byte 251, page breaks
// as a form feed and a four-digit page number): a session made for the
// path reads it into the in-memory pages. The transcript must hold
// together, every row must be readable within its buffer, and the file is
// left as it was.
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtsessmgr.h"
#include "caselib/realtime/rttranscript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

struct Folder {
    Folder()
    {
        for (const char* root : {"/dev/shm", "/tmp"}) {
            path = std::string(root) + "/fuzz_rt_leftover_text.XXXXXX";
            if (::mkdtemp(path.data()))
                return;
        }
        std::abort();
    }
    ~Folder()
    {
        std::remove((path + "/leftover.rtx").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    const std::string path = folder.path + "/leftover.rtx";
    // An empty file is not left over: the session would start it afresh.
    const std::string bytes = std::string(size ? reinterpret_cast<const char*>(data) : "", size) + "\xFB";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out)
            std::abort();
    }

    CRTSessionManager sessions;
    if (sessions.CreateRtSession(path, 1) != 1)
        std::abort();
    CTranscriptFileQVRT* file = sessions.GetRealTimeFile(path);
    if (!file)
        std::abort();
    std::string why;
    if (!CheckTranscriptRT(file->GetTranscript(), &why) || file->GetPageCount() == 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }
    for (uint16_t page = 0; page < file->GetPageCount(); ++page) {
        for (uint32_t row = 0; row < 30; ++row) {
            char buffer[16];
            uint32_t start = 0;
            if (file->GetRowText(page, row, buffer, sizeof buffer, 0, start) && std::strlen(buffer) >= sizeof buffer)
                std::abort();
        }
    }
    sessions.ReleaseRealTimeFile(path, true);

    std::ifstream in(path, std::ios::binary);
    if (std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) != bytes)
        std::abort();
    return 0;
}
