// The form-post client against a server of the test's own on loopback: a
// reply read whole, an error status, a server that never answers (the
// caller's wait times out, the transfer's own limit ends it, a cancel ends
// it at once), credentials asked for on 401, and what is refused before
// anything is sent.
#include "platform/http/drxhttp.h"
#include "platform/http/drxhttpdetail.h"
#include "platform/http/tests/httpstandin.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using httptest::CHttpStandIn;
using httptest::Request;
using httptest::Response;

class Recorder : public CDrxHttpCallBack {
public:
    void OnProgress(const char* text, int flag) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        texts.emplace_back(text);
        if (flag == 1)
            ++ends;
    }
    bool GetCredentials(std::string& user, std::string& password) override
    {
        ++asked;
        if (!supply)
            return false;
        user = "clerk";
        password = "s3cret";
        return true;
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return texts;
    }

    bool supply = false;
    int asked = 0;
    int ends = 0;

private:
    std::mutex m_mutex;
    std::vector<std::string> texts;
};

// Loopback goes straight to the stand-in whatever proxy the machine sets.
class DrxHttpTest : public ::testing::Test {
protected:
    qvtest::ScopedEnv m_noProxy{"no_proxy", "127.0.0.1,localhost"};
    qvtest::ScopedEnv m_httpProxy{"http_proxy", nullptr};
};

// Waits out a request in the caller's short steps.
bool Complete(CDrxHttp& http, uint32_t& status)
{
    for (int i = 0; i < 100; ++i)
        if (http.WaitForPendingRequest(status, 100))
            return true;
    return false;
}

TEST_F(DrxHttpTest, PostIsAnsweredAndTheReplyRead)
{
    CHttpStandIn server([](const Request& r) {
        Response response;
        response.body = "<DrxValidate>" + r.body + "</DrxValidate>";
        return response;
    });
    Recorder recorder;
    CDrxHttp http;
    ASSERT_TRUE(http.Register("Mozilla/4.0", &recorder));
    ASSERT_TRUE(http.BuildRequest(server.Server(), "/signatures/api/trancert.dll?ValidateHash", false));
    ASSERT_TRUE(http.SendRequest("&Signer=A%20B&Pages=3"));
    // One request at a time.
    EXPECT_FALSE(http.SendRequest("again"));
    uint32_t status = 0;
    ASSERT_TRUE(Complete(http, status));
    EXPECT_EQ(status, 200u);
    std::vector<uint8_t> reply;
    ASSERT_TRUE(http.WaitForPendingRead(reply, 1000));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "<DrxValidate>&Signer=A%20B&Pages=3</DrxValidate>");
    EXPECT_EQ(http.GetStatusText(status), "The request completed successfully.");

    const std::vector<Request> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/signatures/api/trancert.dll?ValidateHash");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Header("Accept"), "*/*");
    EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0");
    EXPECT_EQ(recorder.ends, 1);
    const std::vector<std::string> texts = recorder.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Request complete\n"), texts.end());

    // An empty body: a POST with neither a body nor the two lines.
    ASSERT_TRUE(http.SendRequest(""));
    ASSERT_TRUE(Complete(http, status));
    const std::vector<Request> again = server.Requests();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].method, "POST");
    EXPECT_TRUE(again[1].body.empty());
    EXPECT_FALSE(again[1].HasHeader("Content-Type"));
    EXPECT_FALSE(again[1].HasHeader("Accept"));
}

TEST_F(DrxHttpTest, ErrorStatusReadsNothing)
{
    CHttpStandIn server([](const Request&) {
        Response response;
        response.status = 404;
        response.reason = "Not Found";
        response.body = "<html>not here</html>";
        return response;
    });
    CDrxHttp http;
    ASSERT_TRUE(http.Register("Mozilla/4.0", nullptr));
    ASSERT_TRUE(http.BuildRequest(server.Server(), "/missing", false));
    ASSERT_TRUE(http.SendRequest("a=1"));
    uint32_t status = 0;
    ASSERT_TRUE(Complete(http, status));
    EXPECT_EQ(status, 404u);
    std::vector<uint8_t> reply;
    EXPECT_TRUE(http.WaitForPendingRead(reply, 10));
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(http.GetStatusText(status),
              "The server has not found anything matching the requested URI (Uniform Resource Identifier).");
    EXPECT_EQ(http.GetStatusText(306), "Unknown http error.");
}

// A server that never answers: the caller's wait times out and can be
// tried again; a cancel ends the request at once; the transfer's own
// limit ends a request nobody cancels.
TEST_F(DrxHttpTest, SilentServerTimesOutAndIsCancelled)
{
    CHttpStandIn server([](const Request&) {
        Response response;
        response.silent = true;
        return response;
    });
    CDrxHttp http;
    ASSERT_TRUE(http.Register("Mozilla/4.0", nullptr));
    ASSERT_TRUE(http.BuildRequest(server.Server(), "/slow", false));
    ASSERT_TRUE(http.SendRequest("a=1"));
    uint32_t status = 99;
    EXPECT_FALSE(http.WaitForPendingRequest(status, 200));
    EXPECT_FALSE(http.WaitForPendingRequest(status, 50));
    EXPECT_TRUE(http.Cancel());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(http.WaitForPendingRequest(status, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(http.GetError(), uint32_t(DrxHttpError::Cancelled));
    EXPECT_EQ(http.GetStatusText(0), "The operation was canceled.");

    CHttpStandIn quiet([](const Request&) {
        Response response;
        response.silent = true;
        return response;
    });
    CDrxHttp limited;
    limited.SetTimeouts(1000, 300);
    ASSERT_TRUE(limited.Register("Mozilla/4.0", nullptr));
    ASSERT_TRUE(limited.BuildRequest(quiet.Server(), "/slow", false));
    ASSERT_TRUE(limited.SendRequest("a=1"));
    ASSERT_TRUE(Complete(limited, status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(limited.GetStatusText(0), "The request has timed out.");
}

// 401: without a callback the answer stands; with credentials the request
// goes once more, carrying them.
TEST_F(DrxHttpTest, CredentialsOnAuthenticationRequired)
{
    CHttpStandIn server([](const Request& r) {
        Response response;
        if (r.Header("Authorization").empty()) {
            response.status = 401;
            response.reason = "Unauthorized";
            response.headers.push_back("WWW-Authenticate: Basic realm=\"certify\"");
        } else {
            response.body = "welcome";
        }
        return response;
    });
    for (bool supply : {false, true}) {
        SCOPED_TRACE(supply);
        Recorder recorder;
        recorder.supply = supply;
        CDrxHttp http;
        ASSERT_TRUE(http.Register("Mozilla/4.0", &recorder));
        ASSERT_TRUE(http.BuildRequest(server.Server(), "/auth", false));
        ASSERT_TRUE(http.SendRequest("a=1"));
        uint32_t status = 0;
        ASSERT_TRUE(Complete(http, status));
        EXPECT_EQ(status, supply ? 200u : 401u);
        EXPECT_EQ(recorder.asked, 1);
        // No progress text carries the secret.
        for (const std::string& text : recorder.Texts())
            EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
    // The last request carries them (the client may ask the server once
    // more which scheme it takes).
    const std::vector<Request> seen = server.Requests();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back().Header("Authorization"), "Basic Y2xlcms6czNjcmV0");  // clerk:s3cret
    EXPECT_EQ(seen.back().body, "a=1");
}

// Only http and https, to a host: anything else is refused before a byte
// is sent.
TEST_F(DrxHttpTest, RefusedTargets)
{
    CDrxHttp http;
    EXPECT_FALSE(http.BuildRequest("example.org", "/x", true));  // not registered
    ASSERT_TRUE(http.Register("Mozilla/4.0", nullptr));
    struct Row {
        const char* server;
        const char* path;
    } servers[] = {
        {"file:///etc/passwd", "/x"}, {"ftp://example.org", "/x"}, {"user@example.org", "/x"},
        {"example.org/other", "/x"}, {"exa mple.org", "/x"},       {"example.org:0", "/x"},
        {"example.org:99999", "/x"}, {"", "/x"},                   {"example.org", "x"},
        {"example.org", "/a b"},     {"example.org", "/a\r\nX: y"},
    };
    for (const Row& row : servers)
        EXPECT_FALSE(http.BuildRequest(row.server, row.path, false)) << row.server << " " << row.path;
    for (const char* url : {"ftp://example.org/x", "file:///etc/passwd", "gopher://example.org/", "example.org/x",
                            "javascript:alert(1)"})
        EXPECT_FALSE(http.BuildRequestForUrl(url)) << url;
    EXPECT_FALSE(http.SendRequest("a=1"));  // nothing was prepared
    EXPECT_TRUE(http.BuildRequestForUrl("https://example.org/x?y"));
    EXPECT_TRUE(http.BuildRequest("[::1]:8080", "/x", false));
}

// A progress text is cut to 256 characters.
TEST_F(DrxHttpTest, LongProgressTextIsCut)
{
    struct Open : CDrxHttp {
        void Say(const std::string& text) { Progress(0, "%s", text.c_str()); }
    };
    Recorder recorder;
    Open http;
    ASSERT_TRUE(http.Register("Mozilla/4.0", &recorder));
    http.Say(std::string(400, 'x'));
    ASSERT_EQ(recorder.Texts().size(), 1u);
    EXPECT_EQ(recorder.Texts()[0], std::string(256, 'x'));
}

TEST(DrxHttpTexts, InternetErrors)
{
    EXPECT_EQ(CDrxHttp::GetInternetErrorText(12007), "The server name could not be resolved.");
    EXPECT_EQ(CDrxHttp::GetInternetErrorText(12156), "Redirect operation failed.");
    EXPECT_EQ(CDrxHttp::GetInternetErrorText(12034), "The connection is busy or has timed out. Please try again.");
}

}  // namespace

// Host names are ASCII: a byte above 0x7F is no letter, whatever the
// locale says.
TEST(DrxHttpServer, HostNamesAreAscii)
{
    const struct {
        const char* server;
        bool accepted;
    } rows[] = {
        {"sign.example.com", true},
        {"sign.example.com:8443", true},
        {"[::1]:80", true},
        {"h\xE9st", false},
        {"host\x80", false},
        {"\xFF", false},
        {"[::\xE9]", false},
        {"host:8\xB2", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.server);
        EXPECT_EQ(drxhttp_detail::IsHostAndPort(row.server), row.accepted);
    }
}
