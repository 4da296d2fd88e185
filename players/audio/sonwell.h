// The audio library's exports: the process-wide player and recorder, and
// the interfaces a caller sees of them and hands in.
//
// GetPlayer's first call makes the player for its arguments; every later
// call gives that player and ignores its arguments. GetRecorder does the
// same for the recorder, and gives nothing without a callback. Neither locks:
// the first call must not race another. The objects live as long as the
// process.
#pragma once

#include <cstdint>

#define SONWELL_EXPORT __attribute__((visibility("default")))

namespace sonwell {

// Implemented by the caller. Called on the player's and the recorder's own
// threads, which are time-critical: return quickly.
class SONWELL_EXPORT IAudioCallback {
public:
    // sequence, length in bytes (640), 320 samples.
    virtual void ReceivePcm(int sequence, int length, const int16_t* samples) = 0;
    virtual void ReceiveStatus(const char* text) = 0;
    virtual void ReceivePacket(int sequence, int length, const uint8_t* packet) = 0;

protected:
    ~IAudioCallback() = default;
};

class SONWELL_EXPORT IAudioCounter {
public:
    // The counter's value, or -1 for a number the object does not keep.
    virtual int GetCounter(int number) = 0;
    virtual void ResetCounter(int number) = 0;

protected:
    ~IAudioCounter() = default;
};

class SONWELL_EXPORT IAudioPlayer : public IAudioCounter {
public:
    virtual bool IsReady() = 0;
    // 0 playing, 1 already started, 2 failed (no codec, no device, no thread).
    virtual int Start() = 0;
    // false when not started.
    virtual bool Stop() = 0;
    // Any thread, started or not; the bytes are copied.
    virtual void PutPacket(int sequence, int length, const uint8_t* bytes) = 0;

protected:
    ~IAudioPlayer() = default;
};

class SONWELL_EXPORT IAudioRecorder {
public:
    virtual ~IAudioRecorder() = default;
    virtual bool IsReady() = 0;
    // 0 capturing, 1 already started, 2 failed.
    virtual int Start() = 0;
    virtual bool Stop() = 0;
};

} // namespace sonwell

extern "C" {
// device: a wave output device id; 0xFFFFFFFF is the default device.
SONWELL_EXPORT sonwell::IAudioPlayer* GetPlayer(sonwell::IAudioCallback* callback, int mode, uint32_t device);
SONWELL_EXPORT sonwell::IAudioRecorder* GetRecorder(sonwell::IAudioCallback* callback, int mode, uint32_t device);
}
