// Feeds arbitrary bytes to the noise-word readers, as a file and as the
// program's resource, and checks what they make of them: no empty word,
// no line break inside a file's word, no CR or zero byte in a resource
// word, resource words at most 255 bytes, and a second read of the file
// adding nothing.
#include "search/noisewords.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    NoiseWordList resource;
    if (!resource.LoadFromResource(bytes))
        std::abort();
    for (const std::string& word : resource.Words())
        if (word.empty() || word.size() > NoiseWordList::kMaxResourceWord ||
            word.find_first_of(std::string_view("\r\0", 2)) != std::string::npos)
            std::abort();

    static const qvfuzz::ScratchFile scratch("fuzz_noise_words");
    scratch.Write(data, size);
    NoiseWordList file;
    file.SetFileName(scratch.Path());
    NoiseWordList::WordSet words;
    if (!file.LoadFromFile(words))
        std::abort();
    for (const std::string& word : words)
        if (word.empty() || word.find_first_of("\r\n") != std::string::npos)
            std::abort();
    const size_t count = words.size();
    if (!file.LoadFromFile(words) || words.size() != count)
        std::abort();
    return 0;
}
