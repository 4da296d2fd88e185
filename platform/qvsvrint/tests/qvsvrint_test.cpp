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

std::vector<uint8_t> Body(const std::vector<uint8_t>& frame) { return {frame.begin() + 4, frame.end()}; }

TEST(QvSvrFrameTest, FieldsReadBackInOrder)
{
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
    EXPECT_FALSE(r.U32(v));  // past the end
    EXPECT_FALSE(r.Ok());
}

TEST(QvSvrFrameTest, LengthsPastTheFrameAreRefused)
{
    // A text claiming more bytes than the frame holds, and a truncated u32.
    const std::vector<uint8_t> longText{1, 1, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    qvsvr::FrameReader r(longText);
    std::string s;
    EXPECT_FALSE(r.Text(s));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(r.Ok());
    const std::vector<uint8_t> shortU32{1, 1, 5, 0};
    qvsvr::FrameReader r2(shortU32);
    uint32_t v = 7;
    EXPECT_FALSE(r2.U32(v));
    EXPECT_EQ(v, 0u);
    const std::vector<uint8_t> empty;
    qvsvr::FrameReader r3(empty);
    EXPECT_EQ(r3.Kind(), 0xFF);
    EXPECT_FALSE(r3.U32(v));
}

TEST(QvSvrFrameTest, AnOversizedFrameEndsTheRead)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const uint32_t n = qvsvr::kMaxFrame + 1;
    const std::vector<uint8_t> header{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                      static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    ASSERT_TRUE(qvsvr::WriteAll(fds[1], header));
    std::vector<uint8_t> body;
    EXPECT_FALSE(qvsvr::ReadFrame(fds[0], body));
    ASSERT_TRUE(qvsvr::WriteAll(fds[1], qvsvr::FrameWriter(0, 1).Text("ok").Finish()));
    ::close(fds[1]);
    EXPECT_TRUE(qvsvr::ReadFrame(fds[0], body));
    EXPECT_FALSE(qvsvr::ReadFrame(fds[0], body));  // end
    ::close(fds[0]);
}

class Callback : public qvsvr::IQvServerIntCb {
public:
    void OnConnect(int32_t code) override { last = code; }
    void OnPoll() override {}
    std::atomic<int32_t> last{-1};
};

// A proxy that records the request it gets and refuses it.
TEST(QvSvrProxyTest, HeadersThatWouldBreakTheRequestAreLeftOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string request;
    std::thread proxy([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char c = 0;
        while (request.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            request.push_back(c);
        const std::string no = "HTTP/1.1 403 Forbidden\r\n\r\n";
        (void)qvsvr::WriteAll(fd, std::vector<uint8_t>(no.begin(), no.end()));
        ::close(fd);
    });
    qvsvr::ServerAddress address;
    address.host = "rt.example";
    address.port = 99;
    address.useProxy = true;
    address.proxyHost = "127.0.0.1";
    address.proxyPort = ntohs(a.sin_port);
    address.headers = {{"X-Good", "1"}, {"X-Bad", "v\r\nInjected: yes"}, {"Bad Name", "2"}};
    Callback cb;
    auto server = qvsvr::GetQvServerInt(true);
    server->Connect(address, &cb);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cb.last < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    proxy.join();
    ::close(listener);
    EXPECT_EQ(cb.last, qvsvr::IQvServerIntCb::ecSocketError);  // the proxy refused
    EXPECT_NE(request.find("X-Good: 1\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Injected"), std::string::npos) << request;
    EXPECT_EQ(request.find("Bad Name"), std::string::npos) << request;
    server->Disconnect(true);
    EXPECT_EQ(qvsvr::GetQvServerInt(false), nullptr);
}

}  // namespace
