// A file's first bytes under each name the import wizard tells apart:
// DetectSourceKind never answers a kind only packages give, agrees with
// the byte rules it is made of, and the package members' text tests agree
// with their byte forms.
#include "import/importwizard/core/sourcekind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Folder()
{
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string path = std::string(base) + "/fuzz_import_source_kind.XXXXXX";
        if (::mkdtemp(path.data()) != nullptr)
            return path;
    }
    std::abort();
}

void Put(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = Folder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"t.xml", "t.bin", "t.ptx", "t.exe", "transcript.txt", "t.vid"}) {
        const std::string path = folder + "/" + name;
        Put(path, data, size);
        const int32_t kind = DetectSourceKind(path);
        Check(kind >= -1 && kind <= 15 && kind != kSrcExhibit && kind != kSrcVideo);
        const std::string_view n(name);
        if (n == "t.xml")
            Check(kind == XmlKindOfBytes(bytes.substr(0, 511)));
        if (n == "t.bin")
            Check((kind == kSrcText) == IsPrintableBytes(bytes.substr(0, 4096)));
        if (n == "t.ptx" || n == "t.exe")
            Check(kind == kSrcParvex || kind == kSrcUnknown);
        if (n == "transcript.txt") {
            Check(kind == kSrcText);
            Check(IsPtfText(path) == IsPtfBytes(bytes.substr(0, 44)));
            Check(IsTrnText(path) == IsTrnBytes(bytes.substr(0, 4100)));
            (void)FirstLineHasXmlMark(path);
        }
        if (n == "t.vid")
            Check(kind == kSrcUnknown);
        ::unlink(path.c_str());
    }
    return 0;
}
