// Portable transcript format files through the converter: every file ends
// in success or a pending error, and a success leaves a transcript whose
// pages the library reads back.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "util/xerr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string path = std::string(base) + "/fuzz_import_ptf.XXXXXX";
            if (::mkdtemp(path.data()) != nullptr)
                return path;
        }
        std::abort();
    }();
    return folder;
}

void Put(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source = Folder() + "/source.ptf";
    const std::string output = Folder() + "/out.ptx";
    Put(source, data, size);
    ::unlink(output.c_str());
    CTXAuxData aux;
    CPtfData imported;
    CTXLineMap lineMap;
    CPtfToPvxConverter converter(&aux, &imported);
    converter.SetSourceFile(source);
    converter.SetOutputFile(output);
    converter.SetLineMap(&lineMap);
    XErrClear();
    if (converter.Convert()) {
        CTXFile file;
        if (!file.Open(output, CTranscriptKey()) || file.GetPageCount() != converter.GetPageCount())
            std::abort();
    } else if (XErrGetCode().empty()) {
        std::abort();
    }
    ::unlink(output.c_str());
    return 0;
}
