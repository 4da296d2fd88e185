// Opens arbitrary bytes as a zip archive and reads every member twice:
// streamed in small pieces and whole into a block. Whatever the bytes, the
// reader must not read outside them, and a member it calls complete must
// have exactly its declared size. The same bytes then go through the
// bundle package reader, whose extraction folder must go with it.
#include "bundle/bundlepackage.h"
#include "bundle/zipengine.h"
#include "bundle/ziptemp.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) {
        return 0;
    }
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchiveStream(stream);
    if (archive != nullptr) {
        const int32_t count = engine.GetEntryCount(archive);
        for (int32_t i = 0; i < count; ++i) {
            const char* name = engine.GetEntryName(archive, i);
            if (name == nullptr) {
                std::abort();
            }
            (void)IsSafeZipMemberName(name);
            const int32_t found = engine.FindEntry(archive, name);
            if (found < 0 || found > i) {
                std::abort();  // the first member of that name (case ignored)
            }
            const uint32_t declared = engine.GetEntrySize(archive, i);
            if (engine.OpenEntry(archive, i) != nullptr) {
                uint8_t piece[61];
                uint64_t total = 0;
                while (uint32_t got = engine.ReadEntry(piece, sizeof piece, archive)) {
                    if (got > sizeof piece) {
                        std::abort();
                    }
                    total += got;
                }
                if (engine.CloseArchive(archive) != -1) {
                    std::abort();  // a member is still open
                }
                const int32_t closed = engine.CloseEntry(archive);
                if (closed == 0 && total != declared) {
                    std::abort();
                }
            }
            void* block = nullptr;
            uint32_t blockSize = 0;
            if (engine.ReadEntryToBuffer(archive, i, &block, &blockSize)) {
                if (block == nullptr || blockSize != declared) {
                    std::abort();
                }
                std::free(block);
            }
        }
        if (engine.CloseArchive(archive) != 0) {
            std::abort();
        }
    }
    std::fclose(stream);

    static const qvfuzz::ScratchFile scratch("fuzz_zip_archive");
    scratch.Write(data, size);
    std::string folder;
    {
        CReaderPTZ reader;
        const int32_t result = reader.Open(scratch.Path(), folder, false);
        if ((result == kPtzOpened) == folder.empty()) {
            std::abort();
        }
    }
    struct stat st;
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0) {
        std::abort();  // the reader's folder outlived it
    }
    return 0;
}
