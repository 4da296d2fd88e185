// The shared library loaded as its host loads it, reached only through its
// two exports. The wave devices are files named by the environment.
#include "players/audio/sonwell.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

using GetPlayerFn = sonwell::IAudioPlayer* (*)(sonwell::IAudioCallback*, int, uint32_t);
using GetRecorderFn = sonwell::IAudioRecorder* (*)(sonwell::IAudioCallback*, int, uint32_t);

class Statuses : public sonwell::IAudioCallback {
public:
    virtual ~Statuses() = default;
    void ReceivePcm(int, int length, const int16_t*) override { Add("pcm" + std::to_string(length)); }
    void ReceiveStatus(const char* text) override { Add(text); }
    void ReceivePacket(int, int length, const uint8_t*) override { Add("packet" + std::to_string(length)); }

    bool Wait(const std::string& text)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::minutes(1), [&] {
            for (const std::string& t : m_texts)
                if (t == text)
                    return true;
            return false;
        });
    }

private:
    void Add(std::string text)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_texts.push_back(std::move(text));
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
};

TEST(SonwellLibrary, ExportsPlayAndRecordThroughTheDevices)
{
    qvtest::TempDir dir;
    const std::string played = dir.Path() + "/played.wav";
    const std::string input = dir.Path() + "/input.wav";
    // Two blocks of a tone for the recorder, made by python3's wave module.
    ASSERT_TRUE(qvtest::RunTool({"python3", "-c",
                                 "import sys, wave, math, struct\n"
                                 "w = wave.open(sys.argv[1], 'wb')\n"
                                 "w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)\n"
                                 "w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(i * 0.3)))"
                                 " for i in range(640)))\n"
                                 "w.close()\n",
                                 input}));
    qvtest::ScopedEnv out("QUOVELLA_AUDIO_OUT", played.c_str());
    qvtest::ScopedEnv in("QUOVELLA_AUDIO_IN", input.c_str());

    void* library = dlopen(SONWELL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getPlayer = reinterpret_cast<GetPlayerFn>(dlsym(library, "GetPlayer"));
    auto getRecorder = reinterpret_cast<GetRecorderFn>(dlsym(library, "GetRecorder"));
    ASSERT_NE(getPlayer, nullptr);
    ASSERT_NE(getRecorder, nullptr);
    // Nothing of the core shows outside the library.
    EXPECT_EQ(dlsym(library, "_ZN7sonwell11CreateCodecEi"), nullptr);

    Statuses player;
    sonwell::IAudioPlayer* p = getPlayer(&player, 1, 0xFFFFFFFFu);
    ASSERT_NE(p, nullptr);
    // Later calls give the same player whatever they ask for.
    EXPECT_EQ(getPlayer(nullptr, 3, 5), p);
    EXPECT_TRUE(p->IsReady());
    std::vector<uint8_t> packet(65, 0);
    for (int s = 0; s < 9; ++s)
        p->PutPacket(s, 65, packet.data());
    EXPECT_EQ(p->Start(), 0);
    EXPECT_EQ(p->Start(), 1);
    // The ninth packet's block is done when the fourth empty one is decoded.
    ASSERT_TRUE(player.Wait("u4"));
    EXPECT_EQ(p->GetCounter(0), 0);
    EXPECT_EQ(p->GetCounter(1), 9);
    EXPECT_EQ(p->GetCounter(5), -1);
    EXPECT_TRUE(p->Stop());
    EXPECT_FALSE(p->Stop());
    auto info = qvtest::RunToolText({"python3", "-c",
                                     "import sys, wave\n"
                                     "w = wave.open(sys.argv[1], 'rb')\n"
                                     "print(w.getnchannels(), w.getsampwidth(), w.getframerate(),"
                                     " w.getnframes() >= 13 * 320, w.getnframes() % 320)\n",
                                     played});
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, "1 2 8000 True 0\n");

    EXPECT_EQ(getRecorder(nullptr, 1, 0xFFFFFFFFu), nullptr);
    Statuses recorder;
    sonwell::IAudioRecorder* r = getRecorder(&recorder, 1, 0xFFFFFFFFu);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(getRecorder(&player, 2, 7), r);
    EXPECT_TRUE(r->IsReady());
    EXPECT_EQ(r->Start(), 0);
    ASSERT_TRUE(recorder.Wait("o2"));
    EXPECT_TRUE(recorder.Wait("packet65"));
    EXPECT_TRUE(r->Stop());
    EXPECT_FALSE(r->Stop());
    // The objects belong to the library for the life of the process; it
    // stays loaded.
}

} // namespace
