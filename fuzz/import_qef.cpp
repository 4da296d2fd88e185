// Exchange packages through the package reader: whatever the archive
// holds, nothing is made outside the work folder and no link is made.
#include "import/converters/converters.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string g_root;

const std::string& Root()
{
    if (g_root.empty()) {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string path = std::string(base) + "/fuzz_import_qef.XXXXXX";
            if (::mkdtemp(path.data()) != nullptr) {
                g_root = path;
                break;
            }
        }
        if (g_root.empty())
            std::abort();
    }
    return g_root;
}

int Remove(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

int CheckNoLink(const char*, const struct stat* st, int, struct FTW*)
{
    if (S_ISLNK(st->st_mode))
        std::abort();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string package = Root() + "/package.qef";
    const std::string folder = Root() + "/work";
    const int fd = ::open(package.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    ::close(fd);
    ::nftw(folder.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    if (::mkdir(folder.c_str(), 0700) != 0)
        std::abort();
    CLPFile reader;
    reader.SetTotalLimit(64u << 20);
    int32_t count = 0;
    (void)reader.Extract(package, folder, count);
    ::nftw(folder.c_str(), CheckNoLink, 16, FTW_PHYS);
    // Only the package and the work folder are in the root.
    int entries = 0;
    if (DIR* dir = ::opendir(Root().c_str())) {
        while (const dirent* e = ::readdir(dir))
            entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        ::closedir(dir);
    }
    if (entries != 2 || count < 0)
        std::abort();
    return 0;
}
