// Wave audio devices: PCM blocks played on an output device and captured
// from an input device, each block described by a header that the caller
// prepares, queues, and gets back through the device's notice function once
// the device has finished with it.
//
// Devices are ALSA's (the PCM the variable QUOVELLA_AUDIO_ALSA names, else
// "default", for the default device id; card n for id n),
// or, when a file is named (SetOutputFile / SetInputFile, or the variables
// QUOVELLA_AUDIO_OUT / QUOVELLA_AUDIO_IN), one file device: the output sink
// writes a RIFF WAVE file (replaced when the device closes), the input source
// reads one. File devices are not paced: a block is done as soon as it is
// written or read. An input source that runs out of samples keeps its queued
// headers until it is reset.
//
// Threads: each open device has a worker thread that moves the blocks and
// calls the notice function for every finished block; the open and close
// notices come on the thread that opens or closes. A notice function may
// queue headers again. Reset returns every queued header (done) before it
// returns. The calls of one device are made from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {

// The device id of the system's default device.
constexpr uint32_t kWaveMapper = 0xFFFFFFFFu;

struct WaveFormat {
    uint16_t formatTag = 1; // PCM
    uint16_t channels = 1;
    uint32_t samplesPerSec = 8000;
    uint32_t avgBytesPerSec = 16000;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

enum class WaveResult {
    Ok,
    Error,          // the device failed
    BadDevice,      // no such device
    BadFormat,      // the device does not take the format
    StillPlaying,   // headers are still queued
    Unprepared,     // the header was not prepared
    InvalidHeader,  // no header, no data, or a block the format cannot split
};

// Header flags.
constexpr uint32_t kHeaderDone = 0x1;
constexpr uint32_t kHeaderPrepared = 0x2;
constexpr uint32_t kHeaderInQueue = 0x10;

struct WaveHeader {
    uint8_t* data = nullptr;
    uint32_t bufferLength = 0;
    uint32_t bytesRecorded = 0;
    uint32_t flags = 0;
};

enum class WaveNotice { Open, Close, Done };
using WaveNoticeFn = void (*)(void* instance, WaveNotice notice, WaveHeader* header);

// Names a file device; an empty name gives the ALSA devices back (the
// variable is read again). Not while a device is open.
void SetOutputFile(const std::string& path);
void SetInputFile(const std::string& path);

class WaveDevice;

class WaveOut {
public:
    static uint32_t DeviceCount();
    // Whether device id takes the format, without keeping it open.
    static WaveResult Query(uint32_t id, const WaveFormat& format);
    static WaveResult Open(std::unique_ptr<WaveOut>& out, uint32_t id, const WaveFormat& format,
                           WaveNoticeFn notice, void* instance);
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    WaveResult Prepare(WaveHeader* header);
    // StillPlaying while the header is queued.
    WaveResult Unprepare(WaveHeader* header);
    // Queues a prepared header; played in the order written.
    WaveResult Write(WaveHeader* header);
    WaveResult Pause();
    WaveResult Restart();
    // Stops and returns every queued header, done. The device stays open,
    // not paused.
    WaveResult Reset();
    // StillPlaying while headers are queued; else ends the device.
    WaveResult Close();

private:
    explicit WaveOut(std::unique_ptr<WaveDevice> device);
    std::unique_ptr<WaveDevice> m_device;
};

class WaveIn {
public:
    static uint32_t DeviceCount();
    static WaveResult Query(uint32_t id, const WaveFormat& format);
    static WaveResult Open(std::unique_ptr<WaveIn>& in, uint32_t id, const WaveFormat& format,
                           WaveNoticeFn notice, void* instance);
    ~WaveIn();
    WaveIn(const WaveIn&) = delete;
    WaveIn& operator=(const WaveIn&) = delete;

    WaveResult Prepare(WaveHeader* header);
    WaveResult Unprepare(WaveHeader* header);
    // Queues a prepared header to be filled; filled in the order added.
    WaveResult AddBuffer(WaveHeader* header);
    // Capturing begins at Start (a device opens stopped).
    WaveResult Start();
    WaveResult Reset();
    WaveResult Close();

private:
    explicit WaveIn(std::unique_ptr<WaveDevice> device);
    std::unique_ptr<WaveDevice> m_device;
};

} // namespace platform::audio
