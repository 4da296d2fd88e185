// Whole transcript files through the reader: open, every page (each twice,
// to go through the cache), the derived maxima and flagged page counts,
// the auxiliary-data block, and the small file tests. The first input byte
// chooses the file's name (bit 0: ".exe", so the lump base is taken from
// the trailer) and whether the password "FUZZ" is given (bit 1); the rest
// is the file. Seeds: corpus/ptx_reader (plain, protected, with an
// envelope, without pages, with a full version-16 block) and the sample
// transcripts cut to two pages (`qvsamples --pages 2`, first byte 0).
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// No theme manager: what the block says of its theme is read and dropped.
class NoThemes : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader&, CTXAuxData&, bool, bool) override { return true; }
    bool GetThemeHdrFtr(const CTXAuxData&, CTXHdrFtrText&) override { return false; }
    bool WritePrintSetups(CTXAuxWriter&, const CTXAuxData&) override { return false; }
};

// A folder of the run's own for the input file (its name decides how the
// file is read), removed at exit.
class ScratchFolder {
public:
    ScratchFolder()
    {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            m_path = std::string(base) + "/fuzz_ptx_reader.XXXXXX";
            if (::mkdtemp(m_path.data()))
                return;
        }
        std::abort();
    }
    ~ScratchFolder()
    {
        for (const char* name : {"/t.ptx", "/t.exe"})
            ::unlink((m_path + name).c_str());
        ::rmdir(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& Folder()
{
    static const ScratchFolder folder;
    return folder.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (4u << 20))
        return 0;
    const uint8_t mode = data[0];
    const std::string path = Folder() + ((mode & 1) ? "/t.exe" : "/t.ptx");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1)
        std::abort();
    std::fclose(f);

    IsTranscriptPasswordProtected(path);
    CheckTranscriptPassword(path, "FUZZ");
    VerifyTranscriptChecksum(path);
    IsTranscriptEnvelope(path);

    CTXFile file;
    if (file.Open(path, (mode & 2) ? "FUZZ" : "")) {
        const uint32_t count = file.GetPageCount();
        for (uint32_t pass = 0; pass < 2; ++pass) {
            for (uint32_t i = 0; i < count; ++i) {
                CTranscriptPage* page = file.GetPage(i);
                if (page && page->wPageIndex != i)
                    __builtin_trap();
                file.ReleasePage(page);
            }
        }
        file.GetMaxTextWidth();
        file.GetMaxText2Width();
        uint16_t leading = 0;
        uint16_t trailing = 0;
        file.GetFlaggedPageCounts(leading, trailing);
        if (leading > count || trailing > count)
            __builtin_trap();
        CTXAuxData aux;
        uint16_t option = 0;
        NoThemes themes;
        if (file.ReadHeader(aux, option, false, &themes) && aux.dwPageCount != count)
            __builtin_trap();
    }
    ::unlink(path.c_str());
    return 0;
}
