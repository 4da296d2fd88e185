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
    if (!g_player)
        g_player = new (std::nothrow) sonwell::LAudioPlayer(callback, mode, device, 8, 16);
    return g_player;
}

extern "C" sonwell::IAudioRecorder* GetRecorder(sonwell::IAudioCallback* callback, int mode, uint32_t device)
{
    if (!callback)
        return nullptr;
    if (!g_recorder)
        g_recorder = new (std::nothrow) sonwell::LAudioRecorder(callback, mode, device, 32);
    return g_recorder;
}
