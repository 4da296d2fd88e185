// The internet feed under a flood of datagrams from another host: the
// server's numbered lines must all land, ticked at the feed manager's half
// second, and the session must stay. The peer enciphers with a cipher object
// of its own keyed alike; what the cipher is does not matter here.
#include "caselib/realtime/catcipher.h"
#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/internetcat.h"

#include "caselib/realtime/tests/catlines.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace internetflood {
namespace {

using cattest::Lines;
using cattest::TranscriptLines;

constexpr const char* kKeySetting = "666C303064";  // "fl00d"
constexpr int kLines = 50;

int LoopbackSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

uint16_t PortOf(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// The service's side: answers connect and disconnect and sends what it is
// told to the client it last heard from.
class Peer {
public:
    Peer() : m_fd(LoopbackSocket()), m_thread([this] { Run(); }) {}
    ~Peer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    uint16_t Port() const { return PortOf(m_fd); }
    sockaddr_in Client()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_client;
    }
    void Send(std::string text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SendLocked(std::move(text));
    }

private:
    void SendLocked(std::string text)
    {
        text.resize((text.size() + 7) / 8 * 8, '\0');
        m_cipher.Encrypt(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
        (void)::sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&m_client), sizeof m_client);
    }
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            uint8_t buffer[1024];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cipher.Decrypt(buffer, static_cast<int32_t>(n));
            const std::string text(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
            m_client = from;
            if (text.rfind("Command=connect", 0) == 0)
                SendLocked("Sequence=1\r\nEvent=connect\r\nStatus=OK\r\n");
            else if (text.rfind("Command=disconnect", 0) == 0)
                SendLocked("Event=disconnect\r\n");
        }
    }

    int m_fd;
    InternetCatEncryptorClass m_cipher;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    sockaddr_in m_client{};
    std::thread m_thread;
};

// Another host's datagrams to the client's port, at a steady rate, until
// destroyed.
class Flood {
public:
    Flood(sockaddr_in to, int perSecond) : m_fd(LoopbackSocket()), m_thread([this, to, perSecond] { Run(to, perSecond); })
    {
    }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    long Sent() const { return m_sent; }

private:
    void Run(sockaddr_in to, int perSecond)
    {
        using namespace std::chrono;
        std::mt19937 random(7);
        uint8_t bytes[64];
        const auto start = steady_clock::now();
        while (!m_stop) {
            const double elapsed = duration<double>(steady_clock::now() - start).count();
            while (m_sent < static_cast<long>(elapsed * perSecond)) {
                for (uint8_t& b : bytes)
                    b = static_cast<uint8_t>(random());
                (void)::sendto(m_fd, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                ++m_sent;
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
    std::thread m_thread;
};

class InternetFloodTest : public testing::TestWithParam<int> {
protected:
    // The feed and the peer both key their ciphers from the setting.
    qvtest::ScopedEnv m_key{kInternetFeedKeySetting, kKeySetting};

    void SetUp() override
    {
        m_peer = std::make_unique<Peer>();
        InternetCatSystemClass::SetPorts(m_peer->Port(), 0);
        qvtest::WriteText(m_dir.Path() + "/session.txt", "");
        m_file.SetFileName(m_dir.Path() + "/session.txt");
        InternetFeedHost net;
        net.requestDepositionId = [](std::string& id) {
            id = "D-1";
            return true;
        };
        SetInternetFeedHost(net);
        m_profiles.GetNetProfile().m_server.hostAddress = "127.0.0.1";
        m_profiles.GetNetProfile().m_login.userName = "judy";
        m_manager = std::make_unique<CatSystemMgrClass>(&m_profiles);
        ASSERT_TRUE(m_manager->Init());
    }
    void TearDown() override
    {
        m_manager.reset();
        m_peer.reset();
        SetInternetFeedHost(InternetFeedHost());
        InternetCatSystemClass::SetPorts(1960, 1961);
        platform::registry::CloseStores();
    }

    qvtest::TempDir m_dir{"qvinetflood-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    std::unique_ptr<Peer> m_peer;
    CTranscriptFileQVRT m_file{5};
    LConnectProfileSet m_profiles;
    std::unique_ptr<CatSystemMgrClass> m_manager;
};

// The kernel's buffer for the client's socket holds a few hundred small
// datagrams; at a thousand a second and more a flood fills it between two
// ticks unless the socket is read as they arrive.
TEST_P(InternetFloodTest, EveryServerLineLandsAndTheSessionStays)
{
    const int perSecond = GetParam();
    ASSERT_TRUE(m_manager->OpenConnection(&m_file));
    auto* feed = dynamic_cast<InternetCatSystemClass*>(m_manager->GetCurrent());
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(feed->ConnectUDP(&m_profiles.GetNetProfile()));

    Lines expected;
    for (int k = 1; k <= kLines; ++k)
        expected.push_back("Line " + std::to_string(k));
    long flooded = 0;
    {
        Flood flood(m_peer->Client(), perSecond);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The server's lines, one every 20 ms, while ticks come every 500 ms.
        std::thread lines([this] {
            for (int k = 1; k <= kLines; ++k) {
                m_peer->Send("Sequence=" + std::to_string(k + 1) + "\r\nEvent=text\r\nDepoLines=" + std::to_string(k) +
                             "\r\nText1=Line " + std::to_string(k) + "\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline && m_manager->IsConnected() &&
               TranscriptLines(m_file).size() < expected.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            m_manager->TimerMsg();
        }
        lines.join();
        flooded = flood.Sent();
    }
    EXPECT_GE(flooded, perSecond / 2) << "the flood did not run";
    EXPECT_EQ(TranscriptLines(m_file), expected) << "within 15 s";
    EXPECT_TRUE(m_manager->IsConnected());
    EXPECT_FALSE(feed->IsTerminated());
    EXPECT_EQ(feed->GetReceivedLines(), kLines);
}

// Frames of the server road as large as the interface takes (1 MiB), all
// empty lines, into a file described as one line a page: the file fills to
// its last page, the lines past it are refused one by one in constant time,
// and the first line stays where it was.
TEST(InternetFramesTest, FullFramesOfEmptyLinesFillTheFileAndNoMore)
{
    qvtest::TempDir dir("qvinetframes-");
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", dir.Path().c_str()};
    const std::string path = dir.Path() + "/session.txt";
    qvtest::WriteText(path, "");
    CTranscriptFileQVRT file(1);
    file.SetFileName(path);
    file.SetLinesPerPage(1);
    InternetCatSystemClass feed(nullptr);
    LNetProfile profile;
    ASSERT_TRUE(feed.Open(&profile, &file));
    feed.SetQuiet(true);
    // A line is its 4-byte length on the wire: a 1 MiB frame holds 262,143.
    constexpr int32_t kPerFrame = (1 << 20) / 4 - 1;
    constexpr int kFrames = 4;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
        LRtt1Text block;
        block.firstLine = f * kPerFrame;
        block.lines.assign(static_cast<size_t>(kPerFrame), QVFC::LString(""));
        feed.ProcessInput(&block);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(file.IsFull());
    EXPECT_EQ(file.GetLineCount(), kRealtimeMaxPages);
    EXPECT_EQ(file.GetPageCount(), kRealtimeMaxPages);
    char text[8];
    uint32_t at = 0;
    ASSERT_TRUE(file.GetRowText(0, 1, text, sizeof text, 0, at));
    EXPECT_STREQ(text, "");
    file.Flush();
    const std::vector<uint8_t> bytes = qvtest::ReadBytes(path);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(kRealtimeMaxPages));  // 251 for each line kept
    EXPECT_LT(seconds, 60.0) << kFrames << " frames";
    feed.Close();
    platform::registry::CloseStores();
}

INSTANTIATE_TEST_SUITE_P(Rates, InternetFloodTest, testing::Values(1000, 5000),
                         [](const testing::TestParamInfo<int>& info) {
                             return "PerSecond" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace internetflood
