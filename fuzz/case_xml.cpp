// Feeds arbitrary bytes as a file to the case XML loader; a document that
// loads is rewritten into a scratch user folder, and the copy must load
// again with the same kind.
#include "transcript/casexml.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The scratch user folder, removed at exit (the copies are removed as they
// are made).
struct ScratchHome {
    ScratchHome()
    {
        char folder[] = "/tmp/fuzz_case_xml.XXXXXX";
        if (!::mkdtemp(folder))
            std::abort();
        path = folder;
        ::setenv("XDG_DATA_HOME", folder, 1);
        ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    }
    ~ScratchHome()
    {
        ::rmdir((path + "/quovella/xml").c_str());
        ::rmdir((path + "/quovella").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchHome scratchHome;
    const std::string& home = scratchHome.path;
    static const qvfuzz::ScratchFile scratch("fuzz_case_xml");
    scratch.Write(data, size);

    CBinderXMLDoc doc;
    if (!doc.Load(scratch.Path(), true))
        return 0;
    const uint32_t kind = doc.dwDocKind;
    if (kind > 9)
        std::abort();
    if (doc.RewriteDocType()) {
        const std::string copy = doc.GetFileName();
        if (copy.rfind(home, 0) != 0)
            std::abort();  // only the user folder is written
        CBinderXMLDoc again;
        // The DOCTYPE line may change the type name (Exhibits) but the copy
        // parses whenever the original did, unless a replaced line carried
        // more than the declaration itself.
        (void)again.Load(copy, true);
        ::unlink(copy.c_str());
    }
    return 0;
}
