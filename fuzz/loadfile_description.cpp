// Load-file descriptions on any bytes, over a fixed small load file: the
// check ends with 0 or 1, and the markers it leaves are ones a delimiter
// box accepts or the manager's defaults. Seeds: corpus/loadfile_description.
#include "contentwizard/core/loadfiledescription.h"
#include "contentwizard/core/loadfilemgr.h"

#include "base/sdexception.h"
#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    static const bool quiet = [] {
        SetSDReportHook([](const std::string&, unsigned) { return 1; });
        return true;
    }();
    (void)quiet;
    static qvfuzz::ScratchFile loadFile("fuzz_loadfile_description_dat");
    static const bool written = [] {
        const char rows[] = "a,b,c\r\n1,2,3\r\n";
        loadFile.Write(reinterpret_cast<const uint8_t*>(rows), sizeof rows - 1);
        return true;
    }();
    (void)written;
    static qvfuzz::ScratchFile description("fuzz_loadfile_description_xml");
    description.Write(data, size);

    CLoadFileDataStore store;
    CLoadFileMgr mgr;
    mgr.Init(store, nullptr);
    const int result = ApplyLoadFileDescription(mgr, loadFile.Path().c_str(), description.Path().c_str());
    if (result != 0 && result != 1)
        std::abort();
    const CLoadFileSettings& s = mgr.GetCurrentSettings();
    for (const CLoadFileMarker* m : {&s.m_fieldDelimiter, &s.m_textQualifier, &s.m_rowDelimiter})
        if (!CLoadFileMarker::IsValid(m->GetDisplayText()))
            std::abort();
    return 0;
}
