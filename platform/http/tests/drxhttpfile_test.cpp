// The synchronous POST against a server of the test's own on loopback: a
// binary body sent whole and a reply taken block by block, bodies of other
// statuses dropped, a refused block, a cancel from the status callback, a
// cut reply, and what is refused before anything is sent.
#include "platform/http/drxhttp.h"
#include "platform/http/drxhttpfile.h"
#include "platform/http/tests/httpstandin.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using httptest::CHttpStandIn;
using httptest::Request;
using httptest::Response;

// Drives CDrxHttpFile over real loopback sockets and checks what the client reports and, where it
// matters, what the server recorded. The usual path is Open with host, port and path, then Send
// with a body reader, a reply writer and at times a status callback, then a look at status, error
// and headers. Handlers run on the server's thread and read locals of the test by reference, so
// those locals are declared before the server and changed only between requests.
class DrxHttpFileTest : public ::testing::Test {
protected:
    // As fixture members these two are in place before the test body starts and outlast the
    // clients and servers made in it.
    qvtest::ScopedEnv m_noProxy{"no_proxy", "127.0.0.1,localhost"};
    qvtest::ScopedEnv m_httpProxy{"http_proxy", nullptr};
};

struct Reply {
    std::string bytes;
    // Kept because the joined bytes would hide how the reply was cut into blocks.
    size_t largest = 0;
    // The returned function holds a pointer to this Reply, which must therefore outlive the Send
    // it is passed to.
    CDrxHttpFile::ReplyWriter Writer()
    {
        return [this](const uint8_t* data, size_t length) {
            bytes.append(reinterpret_cast<const char*>(data), length);
            largest = std::max(largest, length);
            return true;
        };
    }
};

// Both arguments are captured by reference, so the string must outlive the Send. For 6 bytes and a
// buffer of 4 it gives 4, then 2, then 0; at never passes the end, so the subtraction cannot wrap.
CDrxHttpFile::BodyReader ReaderOf(const std::string& text, size_t& at)
{
    return [&text, &at](uint8_t* buffer, size_t length) {
        const size_t n = std::min(length, text.size() - at);
        std::copy(text.begin() + long(at), text.begin() + long(at + n), buffer);
        at += n;
        return n;
    };
}

TEST_F(DrxHttpFileTest, BinaryBodyGoesOutWholeAndTheReplyComesInBlocks)
{
    std::string big(10000, '\0');
    // 7 and 256 share no factor, so every byte value occurs, zero included, and text handling on
    // the way would show.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    CHttpStandIn server([&big](const Request&) {
        Response r;
        r.body = big;
        // The body is not really gzip: the client has to report the encoding and still hand over
        // the raw bytes.
        r.headers = {"Content-Type: Application/Octet-Stream", "Content-Encoding: gzip"};
        return r;
    });
    CDrxHttpFile file("Sandorian-WebCopy");
    ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(server.Port()), false, "/hqvras/PutFile.aspx?Name=a%20b"));
    // The explicit length keeps the zero byte and what follows it; from the literal alone the
    // string would end after x.
    std::string body("x\0y<&>", 6);
    size_t at = 0;
    Reply reply;
    std::vector<uint32_t> stages;
    // Returning false lets the transfer go on; the cancel test returns true to stop it.
    ASSERT_TRUE(file.Send(body.size(), ReaderOf(body, at), reply.Writer(), [&stages](uint32_t s) {
        stages.push_back(s);
        return false;
    }));
    EXPECT_EQ(file.GetStatus(), 200u);
    EXPECT_EQ(reply.bytes, big);
    EXPECT_LE(reply.largest, CDrxHttpFile::kBlockSize);
    EXPECT_EQ(file.GetHeader("content-type"), "Application/Octet-Stream");
    EXPECT_EQ(file.GetHeader("Content-Encoding"), "gzip");
    EXPECT_EQ(file.GetHeader("X-None"), "");
    // The whole list is compared, so a stage reported twice or out of order fails as well as a
    // missing one.
    EXPECT_EQ(stages, (std::vector<uint32_t>{20, 30, 31, 40, 41, 100}));

    const std::vector<Request> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/hqvras/PutFile.aspx?Name=a%20b");
    EXPECT_EQ(seen[0].body, body);
    // The caller named no content type, so the client must not make one up.
    EXPECT_FALSE(seen[0].HasHeader("Content-Type"));
    EXPECT_EQ(seen[0].Header("User-Agent"), "Sandorian-WebCopy");
}

TEST_F(DrxHttpFileTest, OnlyTwoHundredsReachTheWriter)
{
    int status = 500;
    CHttpStandIn server([&status](const Request&) {
        Response r;
        r.status = status;
        r.reason = "X";
        r.body = "<DEVERROR Number=\"7\">bad</DEVERROR>";
        return r;
    });
    // Send succeeds for all four: an HTTP error is a completed exchange, told by GetStatus and not
    // by the result. 299 is the upper edge of the range whose bodies are passed on.
    for (int s : {500, 404, 299, 201}) {
        status = s;
        CDrxHttpFile file("a");
        ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(server.Port()), false, "/p"));
        Reply reply;
        ASSERT_TRUE(file.Send(0, {}, reply.Writer())) << s;
        EXPECT_EQ(file.GetStatus(), uint32_t(s));
        EXPECT_EQ(reply.bytes.empty(), s < 200 || s > 299) << s;
    }
}

TEST_F(DrxHttpFileTest, RefusedBlockAndCancelFail)
{
    CHttpStandIn server([](const Request&) {
        Response r;
        r.body = std::string(5000, 'a');
        return r;
    });
    {
        CDrxHttpFile file("a");
        ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(server.Port()), false, "/p"));
        EXPECT_FALSE(file.Send(0, {}, [](const uint8_t*, size_t) { return false; }));
        // Lets a caller tell its own refusal from a network failure.
        EXPECT_TRUE(file.WriteRefused());
        EXPECT_NE(file.GetError(), 0u);
    }
    {
        CDrxHttpFile file("a");
        ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(server.Port()), false, "/p"));
        Reply reply;
        // The first test lists 40 ahead of 41 and 100; no reply byte may have reached the writer
        // by then.
        EXPECT_FALSE(file.Send(0, {}, reply.Writer(), [](uint32_t s) { return s == 40; }));
        EXPECT_EQ(file.GetError(), uint32_t(DrxHttpError::Cancelled));
        EXPECT_TRUE(reply.bytes.empty());
    }
}

TEST_F(DrxHttpFileTest, TruncatedReplyIsAnError)
{
    // A server that promises more than it sends, then hangs up.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // The port was left at zero, so the system chose one; getsockname reads it back into address
    // for the Open below.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket is listening already, so a client that connects before this thread reaches accept
    // waits in the queue.
    std::thread liar([listener] {
        const int client = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        (void)::recv(client, buffer, sizeof buffer, 0);
        // The promised length is above 2147483647, so it does not fit a signed 32-bit integer, and
        // only 3 bytes follow.
        const std::string out = "HTTP/1.1 200 OK\r\nContent-Length: 4000000000\r\n\r\nabc";
        (void)::send(client, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(client);
    });
    CDrxHttpFile file("a");
    ASSERT_TRUE(file.Open("127.0.0.1", ntohs(address.sin_port), false, "/p"));
    Reply reply;
    EXPECT_FALSE(file.Send(0, {}, reply.Writer()));
    EXPECT_EQ(file.GetError(), uint32_t(DrxHttpError::ConnectionAborted));
    // A joinable std::thread must be joined before it is destroyed, and here also before the
    // listener it uses is closed.
    liar.join();
    ::close(listener);
}

TEST_F(DrxHttpFileTest, OnlyPlainHostsAndPathsAreOpened)
{
    CDrxHttpFile file("a");
    for (const char* host : {"", "http://x", "file:///etc/passwd", "a/b", "user@host", "a b", "x\r\nHost: y"}) {
        EXPECT_FALSE(file.Open(host, 0, false, "/p")) << host;
        EXPECT_EQ(file.GetError(), uint32_t(DrxHttpError::InvalidUrl));
        EXPECT_FALSE(file.Send(0, {}, {}));
    }
    // The path has to begin with a slash and come already escaped: a blank is refused, where the
    // first test's a%20b passes.
    for (const char* path : {"", "p", "/a b", "/a\r\nX: y"})
        EXPECT_FALSE(file.Open("localhost", 0, false, path)) << path;
    // An IPv6 address is given bare and gains brackets in the URL, which keep its colons apart
    // from the port's.
    EXPECT_TRUE(file.Open("::1", 8080, true, "/p"));
    EXPECT_EQ(file.GetUrl(), "https://[::1]:8080/p");
    // The same object may be opened again, and port 0 becomes the scheme's default, 80 here.
    EXPECT_TRUE(file.Open("Example.com", 0, false, "/p?a=b"));
    EXPECT_EQ(file.GetUrl(), "http://Example.com:80/p?a=b");
}

TEST_F(DrxHttpFileTest, NoServerIsCannotConnect)
{
    // A port just freed: nothing listens there.
    int port = 0;
    {
        // The destructor at the end of this scope closes the listening socket; only the number is
        // kept.
        CHttpStandIn gone([](const Request&) { return Response{}; });
        port = gone.Port();
    }
    CDrxHttpFile file("a");
    ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(port), false, "/p"));
    EXPECT_FALSE(file.Send(0, {}, {}));
    EXPECT_EQ(file.GetError(), uint32_t(DrxHttpError::CannotConnect));
}

}  // namespace

namespace {

TEST_F(DrxHttpFileTest, RedirectsStayOnHttp)
{
    // Read when a request arrives, so each pass of the loop can point the same server elsewhere.
    std::string location;
    CHttpStandIn server([&location](const Request& r) {
        Response response;
        if (r.target == "/moved") {
            response.status = 302;
            response.reason = "Found";
            response.headers = {"Location: " + location};
            response.body = "elsewhere";
        } else {
            response.body = "landed " + r.method;
        }
        return response;
    });
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        location = target;
        CDrxHttpFile file("a");
        ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(server.Port()), false, "/moved"));
        Reply reply;
        EXPECT_FALSE(file.Send(0, {}, reply.Writer())) << target;
        EXPECT_EQ(file.GetError(), uint32_t(DrxHttpError::UnrecognizedScheme)) << target;
        // The 302's own body, "elsewhere", must not come through either.
        EXPECT_TRUE(reply.bytes.empty());
    }
    location = "http://127.0.0.1:" + std::to_string(server.Port()) + "/there";
    CDrxHttpFile file("a");
    ASSERT_TRUE(file.Open("127.0.0.1", uint16_t(server.Port()), false, "/moved"));
    Reply reply;
    ASSERT_TRUE(file.Send(0, {}, reply.Writer()));
    // The status is that of the last answer, not the 302 before it.
    EXPECT_EQ(file.GetStatus(), 200u);
    // Only the prefix is compared, which leaves open the method used after the redirect.
    EXPECT_EQ(reply.bytes.rfind("landed ", 0), 0u);
}

}  // namespace
