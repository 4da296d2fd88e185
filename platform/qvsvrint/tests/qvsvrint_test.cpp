// The server interface's framing and proxy road, against byte strings and a
// loopback peer written here from the wire description.
#include "platform/qvsvrint/qvsvrint.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drops the four-byte length prefix, because FrameReader takes what follows it: kind, op, then the
// fields. The frame must hold at least four bytes, or begin() + 4 would lie past its end.
std::vector<uint8_t> Body(const std::vector<uint8_t>& frame) { return {frame.begin() + 4, frame.end()}; }

TEST(QvSvrFrameTest, FieldsReadBackInOrder)
{
    // The length counts everything after itself: 2 for kind and op, 4 for the u32, 4 + 3 for the
    // text and 4 + 2 for the bytes, 19 in all.
    const std::vector<uint8_t> frame = qvsvr::FrameWriter(4, 7).U32(0x01020304).Text("abc").Bytes({9, 8}).Finish();
    // u32 length, kind, op, the u32 little-endian, then length and bytes.
    const std::vector<uint8_t> expected{19, 0, 0, 0, 4, 7, 4, 3, 2, 1, 3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 9, 8};
    EXPECT_EQ(frame, expected);
    const std::vector<uint8_t> body = Body(frame);
    qvsvr::FrameReader r(body);
    uint32_t v = 0;
    std::string s;
    std::vector<uint8_t> b;
    EXPECT_EQ(r.Kind(), 4);
    EXPECT_EQ(r.Op(), 7);
    EXPECT_TRUE(r.U32(v));
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_TRUE(r.Text(s));
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(r.Bytes(b));
    EXPECT_EQ(b, (std::vector<uint8_t>{9, 8}));
    // The reads above used up all 19 bytes, so this one has nothing left and also turns Ok()
    // false.
    EXPECT_FALSE(r.U32(v));  // past the end
    EXPECT_FALSE(r.Ok());
}

TEST(QvSvrFrameTest, LengthsPastTheFrameAreRefused)
{
    // A text claiming more bytes than the frame holds, and a truncated u32.
    const std::vector<uint8_t> longText{1, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    // These bodies are written without a length prefix, so they go to the reader directly. The
    // text claims 0x7FFFFFFF bytes, read little-endian, while a single 'x' follows.
    qvsvr::FrameReader r(longText);
    std::string s;
    EXPECT_FALSE(r.Text(s));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(r.Ok());
    const std::vector<uint8_t> shortU32{1, 1, 5, 0};
    qvsvr::FrameReader r2(shortU32);
    // Starts at 7 so that the zero expected below shows that a failed read overwrites the variable
    // and does not leave the old value in it.
    uint32_t v = 7;
    EXPECT_FALSE(r2.U32(v));
    EXPECT_EQ(v, 0u);
    const std::vector<uint8_t> empty;
    qvsvr::FrameReader r3(empty);
    // With no kind byte to read, Kind() answers 0xFF.
    EXPECT_EQ(r3.Kind(), 0xFF);
    EXPECT_FALSE(r3.U32(v));
}

TEST(QvSvrFrameTest, AnOversizedFrameEndsTheRead)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // One more than the limit, the smallest length that has to be refused.
    const uint32_t n = qvsvr::kMaxFrame + 1;
    // Written by hand, low byte first, so that only the four length bytes go out and no body of
    // that size is needed.
    const std::vector<uint8_t> header{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                      static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    ASSERT_TRUE(qvsvr::WriteAll(fds[1], header));
    std::vector<uint8_t> body;
    EXPECT_FALSE(qvsvr::ReadFrame(fds[0], body));
    // The refused read has taken just the header, so the next bytes in the stream are the start of
    // a whole frame. One thread can write and then read here because these few bytes fit in the
    // socket's buffer.
    ASSERT_TRUE(qvsvr::WriteAll(fds[1], qvsvr::FrameWriter(0, 1).Text("ok").Finish()));
    ::close(fds[1]);
    EXPECT_TRUE(qvsvr::ReadFrame(fds[0], body));
    // The writing end is closed and its one good frame has been read, so the end of the stream
    // also comes back as false.
    EXPECT_FALSE(qvsvr::ReadFrame(fds[0], body));  // end
    ::close(fds[0]);
}

class Callback : public qvsvr::IQvServerIntCb {
public:
    void OnConnect(int32_t code) override { last = code; }
    void OnPoll() override {}
    // The test thread watches this while OnConnect sets it from elsewhere, hence the atomic. It
    // starts below zero because the wait loop takes a negative value to mean that no code has
    // arrived yet.
    std::atomic<int32_t> last{-1};
};

// A proxy that records the request it gets and refuses it.
TEST(QvSvrProxyTest, HeadersThatWouldBreakTheRequestAreLeftOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname then writes it back
    // into a, from where it goes into proxyPort.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    // Listening starts before the client connects, so a connection made before the thread reaches
    // accept waits in the queue and is not refused.
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string request;
    std::thread proxy([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char c = 0;
        // Reads one byte at a time and stops at the blank line that ends the request's headers, or
        // earlier if the client closes or the read fails.
        while (request.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            request.push_back(c);
        const std::string no = "HTTP/1.1 403 Forbidden\r\n\r\n";
        (void)qvsvr::WriteAll(fd, std::vector<uint8_t>(no.begin(), no.end()));
        ::close(fd);
    });
    qvsvr::ServerAddress address;
    // Nothing in the test serves this host and port; the connection is made to proxyHost and
    // proxyPort, where the thread above answers.
    address.host = "rt.example";
    address.port = 99;
    address.useProxy = true;
    address.proxyHost = "127.0.0.1";
    address.proxyPort = ntohs(a.sin_port);
    // The second value holds a line break, which would put "Injected: yes" on a header line of its
    // own. The third has a space in its name, which HTTP does not allow. The first is well formed
    // and has to get through, so leaving out every header would fail the test.
    address.headers = {{"X-Good", "1"}, {"X-Bad", "v\r\nInjected: yes"}, {"Bad Name", "2"}};
    Callback cb;
    auto server = qvsvr::GetQvServerInt(true);
    server->Connect(address, &cb);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cb.last < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The thread fills request without a lock, so it must have ended before the checks below read
    // the string.
    proxy.join();
    ::close(listener);
    EXPECT_EQ(cb.last, qvsvr::IQvServerIntCb::ecSocketError);  // the proxy refused
    EXPECT_NE(request.find("X-Good: 1\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Injected"), std::string::npos) << request;
    EXPECT_EQ(request.find("Bad Name"), std::string::npos) << request;
    server->Disconnect(true);
    // After Disconnect(true), asking without creating is expected to give null, although the
    // variable server is still in scope.
    EXPECT_EQ(qvsvr::GetQvServerInt(false), nullptr);
}

// Counts the transcript lines its packets bring, and what had been
// delivered when the connection's loss was told.
class CountingRx : public qvsvr::IRtt1Rx {
public:
    // The same kind that the peer below puts in its frames, so that its packets reach this
    // receiver.
    int32_t GetKind() override { return qvsvr::kKindTranscript; }
    int32_t GetVersion() override { return qvsvr::kVersion256; }
    void OnStreamAnnounced(const std::string&, const std::string&) override {}
    void OnStreamWithdrawn(const std::string&) override {}
    void OnStreamDescription(const std::string&, const std::string&, uint32_t, uint32_t, uint32_t) override {}
    void OnPacket(const qvsvr::TranscriptPacket& packet) override
    {
        // Adds the lines actually found in the packet, so the total shows lost lines as well as
        // lost packets.
        lines += static_cast<int>(packet.lines.size());
    }
    std::atomic<int> lines{0};
};

class LossCallback : public qvsvr::IQvServerIntCb {
public:
    explicit LossCallback(const CountingRx& rx) : m_rx(rx) {}
    void OnConnect(int32_t code) override
    {
        // Takes the count at the moment of the loss; lines delivered later would raise rx.lines
        // but not this number.
        if (code == ecSocketError)
            deliveredAtLoss = m_rx.lines.load();
        // Set last on purpose: the test stops waiting as soon as it sees the code here, and
        // deliveredAtLoss has to be in place by then.
        last = code;
    }
    void OnPoll() override {}
    std::atomic<int32_t> last{-1};
    // Stays at -1 until a loss is told, which keeps "never told" apart from "told with no lines
    // delivered".
    std::atomic<int> deliveredAtLoss{-1};

private:
    // Only a reference, so the receiver has to outlive this callback; the test declares rx before
    // cb.
    const CountingRx& m_rx;
};

// A server that sends 600 lines and closes at once: the loss is told only
// after the calls that came before it were delivered, so a caller that
// disconnects on the loss has had every line. The caller here delivers
// late, as a busy user-interface thread would.
TEST(QvSvrDeliveryTest, CallsReceivedBeforeTheLossAreDeliveredFirst)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    constexpr int kPackets = 60;
    constexpr int kPerPacket = 10;
    std::thread peer([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        std::vector<uint8_t> bytes;
        for (int p = 0; p < kPackets; ++p) {
            qvsvr::FrameWriter frame(qvsvr::kKindTranscript, qvsvr::op::kRttPacket);
            frame.U32(static_cast<uint32_t>(p * kPerPacket)).U32(kPerPacket);
            for (int i = 0; i < kPerPacket; ++i)
                frame.Text("line " + std::to_string(p * kPerPacket + i));
            const std::vector<uint8_t> one = frame.Finish();
            // All frames are gathered into one buffer, so the close follows directly on a single
            // write and the loss comes close behind the data.
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        (void)qvsvr::WriteAll(fd, bytes);
        ::close(fd);
    });
    CountingRx rx;
    LossCallback cb(rx);
    auto server = qvsvr::GetQvServerInt(true);
    qvsvr::ServerAddress address;
    address.host = "127.0.0.1";
    address.port = ntohs(a.sin_port);
    // The peer speaks bare frames, so the client must not begin a TLS handshake.
    address.plainTcp = true;
    server->Connect(address, &cb);
    // Calls find their receiver when they run, here after it is attached.
    ASSERT_NE(server->Attach(&rx), nullptr);
    peer.join();
    // By now the peer has written everything and closed. The pause lets the client read up to the
    // end of the stream before the first DeliverPending, so that calls and loss are both waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the socket error itself, because other codes, such as the one for a good
    // connection, can be told before it.
    while (cb.last != qvsvr::IQvServerIntCb::ecSocketError && std::chrono::steady_clock::now() < deadline) {
        (void)server->DeliverPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(cb.last, qvsvr::IQvServerIntCb::ecSocketError) << "no loss told within 20 s";
    EXPECT_EQ(cb.deliveredAtLoss, kPackets * kPerPacket) << "delivered in all: " << rx.lines;
    // Done while cb and rx still exist, since the interface was given the addresses of both.
    server->Disconnect(true);
    ::close(listener);
}

}  // namespace
