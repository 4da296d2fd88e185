// The realtime audio channel's player: the audio library's process-wide
// player, made on the first audio connect with the channel's mode and
// device, reporting its state lines to the log.
#include "caselib/entry/audioplayer.h"

#include "base/sdlogger.h"
#include "caselib/realtime/rtserver.h"
#include "players/audio/sonwell.h"

#include <string>

namespace {

class CAudioReports : public sonwell::IAudioCallback {
public:
    void ReceivePcm(int, int, const int16_t*) override {}
    void ReceiveStatus(const char* text) override { SDLOG_DEBUG(std::string("Audio: ") + (text ? text : "")); }
    void ReceivePacket(int, int, const uint8_t*) override {}
};

class CSonwellPlayer : public IRtAudioPlayer {
public:
    explicit CSonwellPlayer(sonwell::IAudioPlayer* player) : m_player(player) {}
    int Start() override { return m_player->Start(); }
    void PutPacket(int sequence, int length, const uint8_t* bytes) override
    {
        m_player->PutPacket(sequence, length, bytes);
    }

private:
    sonwell::IAudioPlayer* m_player;
};

}  // namespace

void InstallRealtimeAudioPlayer()
{
    LRtAudioMgr::SetDefaultPlayerFactory([](int mode, uint32_t device) -> IRtAudioPlayer* {
        // The player and its callback live as long as the process, as the
        // audio library's objects do.
        static CAudioReports reports;
        sonwell::IAudioPlayer* player = GetPlayer(&reports, mode, device);
        if (player == nullptr)
            return nullptr;
        static CSonwellPlayer adapter(player);
        return &adapter;
    });
}
