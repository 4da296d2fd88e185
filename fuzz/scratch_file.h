// A file of a fuzz target's own for its input bytes: made on first use, in
// memory (/dev/shm) where possible since every run writes it, removed at
// exit. Header only, for libFuzzer (clang) and the replay build (g++) alike;
// one thread. A file that cannot be made or written aborts the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qvfuzz {

class ScratchFile {
public:
    // `stem` names the file, e.g. "fuzz_ini_parse".
    explicit ScratchFile(const char* stem)
    {
        for (const char* folder : {"/dev/shm", "/tmp"}) {
            m_path = std::string(folder) + "/" + stem + ".XXXXXX";
            const int fd = ::mkstemp(m_path.data());
            if (fd >= 0) {
                ::close(fd);
                return;
            }
        }
        std::abort();
    }
    ~ScratchFile() { ::unlink(m_path.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return m_path; }

    // Replaces the file's contents with the bytes.
    void Write(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(m_path.c_str(), "wb");
        if (!f)
            std::abort();
        if (size && std::fwrite(data, 1, size, f) != size)
            std::abort();
        std::fclose(f);
    }

private:
    std::string m_path;
};

}  // namespace qvfuzz
