// Feeds arbitrary bytes to the zipped HTML report unpacker as the archive
// the remote access server sent: unpacked beside a report path in a folder
// of its own. Whatever the member names say, nothing may be written outside
// that folder, and the folder is emptied again for the next input.
#include "caselib/reports/reporthtmlzip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// <base>/in.zip beside <base>/out/, where the report goes.
struct Folder {
    Folder()
    {
        for (const char* root : {"/dev/shm", "/tmp"}) {
            base = std::string(root) + "/fuzz_report_html_zip.XXXXXX";
            if (::mkdtemp(base.data()))
                return;
        }
        std::abort();
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    std::string base;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    const std::string zip = folder.base + "/in.zip";
    const std::string out = folder.base + "/out";
    FILE* f = std::fopen(zip.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size))
        std::abort();
    std::fclose(f);
    std::error_code ec;
    fs::create_directory(out, ec);

    if (auto unzipper = CreateReportHtmlUnZipper(zip))
        (void)unzipper->ExtractZipToClientHTMLPath(out + "/report.html");

    // Only the archive and the report's folder may be there.
    for (const fs::directory_entry& e : fs::directory_iterator(folder.base)) {
        const std::string name = e.path().filename().string();
        if (name != "in.zip" && name != "out")
            std::abort();
    }
    fs::remove_all(out, ec);
    return 0;
}
