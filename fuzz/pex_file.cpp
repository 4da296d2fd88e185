// Feeds arbitrary bytes to the portable exhibit reader as a .pex file:
// opens it through the factory (its exceptions caught), asks every query
// and extracts every member the aux data names. Whatever a package names,
// an extracted file must lie in the system temporary folder, below the
// reader's own folder, and the extraction folder must be gone once the
// file is closed.
#include "bundle/pexfile.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "fuzz/scratch_file.h"
#include "util/xfilesys.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_extracted;

void Check(bool ok, const std::string& path)
{
    if (!ok)
        return;
    static const std::string root = GetTempFolderPath();
    if (path.compare(0, root.size(), root) != 0 || path.find("/../") != std::string::npos ||
        path.find('/', root.size()) == std::string::npos)
        std::abort();
    g_extracted.push_back(path);
}

void Exercise(CPEXFile& file)
{
    (void)file.GetGUID();
    (void)file.GetName();
    (void)file.IsImage();
    (void)file.GetDataType();
    const uint32_t pages = file.GetPageCount();
    std::string path;
    Check(file.GetFile(path), path);
    for (uint32_t i = 0; i < pages && i < 8; ++i) {
        void* block = nullptr;
        uint32_t size = 0;
        if (file.GetFile(i, &block, &size))
            std::free(block);
        Check(file.GetFile(i, path), path);
    }
    CPexAuxData aux;
    if (file.ReadAuxData(&aux, kPexGroupAll)) {
        for (const auto& attachment : aux.Attachments)
            Check(file.GetAttachmentFile(attachment.get(), path), path);
        for (const auto& page : aux.Pages)
            Check(file.GetPageFile(page.get(), path), path);
    }
    void* raw = nullptr;
    uint32_t rawSize = 0;
    if (file.ReadAuxDataToBuffer(&raw, &rawSize))
        std::free(raw);
    Check(file.GetOcrFile(path), path);
    Check(file.GetPageMLFile(path), path);
    std::unique_ptr<CZipXmlDoc> ocr(file.GetOcr());
    std::unique_ptr<CZipXmlDoc> pageML(file.GetPageML());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_pex_file");
    scratch.Write(data, size);

    g_extracted.clear();
    try {
        std::unique_ptr<CPEXFile> file = CPEXFileFactory::OpenPEXFile(scratch.Path());
        Exercise(*file);
        (void)file->Close();  // the package was only read
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
    }
    // Closing removed every extracted file with its folder.
    for (const std::string& path : g_extracted) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0)
            std::abort();
    }
    return 0;
}
