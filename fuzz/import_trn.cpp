// Summation files through the splitter, and the corrected XML it writes
// through the annotation reader: the split succeeds on any readable file,
// and the reader either fills its data or throws the base kit's exception.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string path = std::string(base) + "/fuzz_import_trn.XXXXXX";
            if (::mkdtemp(path.data()) != nullptr)
                return path;
        }
        std::abort();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string source = Folder() + "/source.trn";
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)))
        std::abort();
    ::close(fd);
    std::string xml, text, error;
    if (!SplitTrnFile(source, xml, text, error))
        std::abort();
    for (const std::string& path : {xml, source}) {
        CParseTrnAnnotations reader;
        try {
            std::string description;
            std::unique_ptr<CPtfData> parsed(reader.ParseData(path, description));
            for (const auto& a : parsed->Annotations()) {
                if (a->text != nullptr && std::string(a->text).size() > 1024)
                    std::abort();
            }
        } catch (CSDException* caught) {
            TakeException(caught);
        }
    }
    ReleaseTrnSplitFiles();
    return 0;
}
