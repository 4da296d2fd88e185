// The library's entry: the process-wide player and recorder.
#include "players/audio/sonwell.h"

#include "players/audio/audioplayer.h"
#include "players/audio/audiorecorder.h"

#include <new>

namespace {
sonwell::LAudioPlayer* g_player = nullptr;
sonwell::LAudioRecorder* g_recorder = nullptr;
} // namespace

extern "C" sonwell::IAudioPlayer* GetPlayer(sonwell::IAudioCallback* callback, int mode, uint32_t device)
{
    // An object that cannot be made leaves the slot empty for a later call.
    if (!g_player) {
        try {
            g_player = new sonwell::LAudioPlayer(callback, mode, device, 8, 16);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return g_player;
}

extern "C" sonwell::IAudioRecorder* GetRecorder(sonwell::IAudioCallback* callback, int mode, uint32_t device)
{
    if (!callback)
        return nullptr;
    if (!g_recorder) {
        try {
            g_recorder = new sonwell::LAudioRecorder(callback, mode, device, 32);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return g_recorder;
}
