// Writes arbitrary values into a transcript's clip keys (as another writer
// or a damaged store may leave them) and loads them back through the clip
// store: the clips before the first missing key come back, each with an
// ordered range and a description the store can hold; saving them and
// loading again gives the same clips. An id that would name another key is
// refused.
//
// Input: byte 0 even: a fixed transcript id; odd: byte 1 is a length (up to
// 40) and that many bytes form the id. Then up to 16 clip records: a flags
// byte (bit 0 no key here: a gap; bit 1 ClipComment as REG_DWORD; bit 2
// ClipStart missing; bit 3 ClipEnd missing; bit 4 the display points
// missing; bit 5 ClipStart as REG_SZ; bit 6 the text without its
// terminating zero; bit 7 the text repeated past 4,096 bytes), four 32-bit
// little-endian values (ClipStart, ClipEnd, DisplayStart, DisplayEnd), a
// 16-bit little-endian text length and the text's bytes (any values).
#include "platform/registry/registry.h"
#include "util/settings.h"
#include "video/cliparchiver.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace reg = platform::registry;

constexpr const char* kFuzzRoot = "SOFTWARE\\Quovella\\Fuzz Clips";

// A registry of the target's own, in memory where possible.
void UseOwnRegistry()
{
    static bool made = false;
    if (made)
        return;
    for (const char* folder : {"/dev/shm", "/tmp"}) {
        std::string path = std::string(folder) + "/fuzz_clip_store.XXXXXX";
        if (::mkdtemp(path.data()) != nullptr) {
            ::setenv("QUOVELLA_REGISTRY_DIR", path.c_str(), 1);
            SetSettingsRootKeyPath(std::string(kFuzzRoot));
            made = true;
            return;
        }
    }
    std::abort();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Dword()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return value;
    }
    std::string Bytes(size_t count)
    {
        std::string text;
        while (count-- > 0 && !Empty())
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Set(reg::HKEY key, const char* name, uint32_t type, const std::string& bytes)
{
    // A value the store does not take is as good as missing here.
    (void)reg::SetValue(key, name, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string DwordBytes(uint32_t value)
{
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseOwnRegistry();
    Input in(data, size);
    std::string id = "{5C0D1E2F-0000-4000-8000-00000000F0ZZ}";
    if ((in.Byte() & 1) != 0)
        id = in.Bytes(in.Byte() % 41);
    const std::string clipsPath = std::string(kFuzzRoot) + "\\MediaClips";

    size_t beforeGap = 0;
    bool gap = false;
    for (int n = 0; n < 16 && !in.Empty(); ++n) {
        const uint8_t flags = in.Byte();
        const uint32_t values[4] = {in.Dword(), in.Dword(), in.Dword(), in.Dword()};
        const size_t length = in.Byte() | size_t(in.Byte()) << 8;
        std::string text = in.Bytes(length);
        if ((flags & 0x80) != 0 && !text.empty())
            while (text.size() <= CVideoClipForUIArchiver::kMaxDescriptionChars)
                text += text;
        if ((flags & 0x40) == 0)
            text.push_back('\0');
        if ((flags & 0x01) != 0) {
            gap = true;
            continue;
        }
        reg::HKEY key = nullptr;
        if (reg::CreateKey(reg::HKEY_CURRENT_USER, clipsPath + "\\" + id + "\\" + std::to_string(n),
                           reg::KEY_ALL_ACCESS, &key) != reg::ERROR_SUCCESS)
            continue;  // a name the store refuses: no key, so the list ends
        if (!gap)
            ++beforeGap;
        Set(key, "ClipComment", (flags & 0x02) != 0 ? reg::REG_DWORD : reg::REG_SZ, text);
        if ((flags & 0x04) == 0)
            Set(key, "ClipStart", (flags & 0x20) != 0 ? reg::REG_SZ : reg::REG_DWORD, DwordBytes(values[0]));
        if ((flags & 0x08) == 0)
            Set(key, "ClipEnd", reg::REG_DWORD, DwordBytes(values[1]));
        if ((flags & 0x10) == 0) {
            Set(key, "DisplayStart", reg::REG_DWORD, DwordBytes(values[2]));
            Set(key, "DisplayEnd", reg::REG_DWORD, DwordBytes(values[3]));
        }
        reg::CloseKey(key);
    }

    std::vector<CVideoClipForUI> clips;
    const bool storable = CVideoClipForUIArchiver::IsStorableTranscriptId(id);
    if (CVideoClipForUIArchiver().LoadClips(clips, id) != storable)
        std::abort();
    if (!storable) {
        if (!clips.empty())
            std::abort();
    } else {
        // The keys walked from 0 until one is missing: every key written
        // before the first gap is found.
        if (clips.size() != beforeGap)
            std::abort();
        for (const CVideoClipForUI& clip : clips) {
            if (clip.GetClipRange().GetEnd() < clip.GetClipRange().GetStart() ||
                clip.GetDisplayRange().GetEnd() < clip.GetDisplayRange().GetStart())
                std::abort();
            const std::string& description = clip.GetDescription();
            if (description.size() > CVideoClipForUIArchiver::kMaxDescriptionChars ||
                description.find('\0') != std::string::npos)
                std::abort();
            (void)clip.GetLocationText();
        }
        if (!CVideoClipForUIArchiver().SaveClips(clips, id) || !CVideoClipForUIArchiver::IsDense(id, clips.size()))
            std::abort();
        std::vector<CVideoClipForUI> again;
        if (!CVideoClipForUIArchiver().LoadClips(again, id) || again != clips)
            std::abort();
    }

    reg::HKEY root = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, kFuzzRoot, reg::KEY_ALL_ACCESS, &root) == reg::ERROR_SUCCESS) {
        (void)reg::DeleteTree(root, "MediaClips");  // the next input starts from an empty store
        reg::CloseKey(root);
    }
    return 0;
}
