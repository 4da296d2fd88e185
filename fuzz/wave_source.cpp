// The wave input's file source on any bytes: the file is parsed as a PCM
// WAVE file of the device's format, and on success its samples are read a
// buffer at a time until it has no more.
#include "platform/audio/waveaudio.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    static void Fn(void* instance, platform::audio::WaveNotice notice, platform::audio::WaveHeader*)
    {
        auto* self = static_cast<Done*>(instance);
        if (notice != platform::audio::WaveNotice::Done)
            return;
        std::lock_guard<std::mutex> hold(self->mutex);
        ++self->count;
        self->changed.notify_all();
    }
};

const std::string& InputPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/qvfuzz-wave-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        static std::string made;
        made = name;
        std::atexit([] { unlink(made.c_str()); });
        return made;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    using namespace platform::audio;
    FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    SetInputFile(InputPath());
    WaveFormat format;
    const WaveResult query = WaveIn::Query(kWaveMapper, format);
    Done done;
    std::unique_ptr<WaveIn> in;
    const WaveResult open = WaveIn::Open(in, kWaveMapper, format, &Done::Fn, &done);
    if (open != query)
        std::abort();
    if (open != WaveResult::Ok)
        return 0;
    // Buffers of 640 bytes; the file holds at most 64 KiB of samples.
    static uint8_t blocks[2][640];
    WaveHeader headers[2];
    for (int i = 0; i < 2; ++i) {
        headers[i].data = blocks[i];
        headers[i].bufferLength = 640;
        in->Prepare(&headers[i]);
        in->AddBuffer(&headers[i]);
    }
    in->Start();
    in->Reset();
    if (in->Close() != WaveResult::Ok)
        std::abort();
    return 0;
}
