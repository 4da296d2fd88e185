#include "platform/slp/slp.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qvslp;

namespace {

struct Freer {
    void operator()(SrvURL* p) const { Free(p); }
};
using Parsed = std::unique_ptr<SrvURL, Freer>;

Error ParseInto(std::string_view url, Parsed& out)
{
    SrvURL* raw = nullptr;
    const Error e = ParseSrvURL(url, &raw);
    out.reset(raw);
    return e;
}

}  // namespace

TEST(ParseSrvURL, SplitsTheParts)
{
    struct Row {
        const char* url;
        const char* type;
        const char* host;
        int32_t port;
        const char* rest;
    } rows[] = {
        {"service:x://host:1234/path", "service:x", "host", 1234, "/path"},
        {"service:x://host", "service:x", "host", 0, ""},
        {"service:x://host/", "service:x", "host", 0, "/"},
        {"service:printer:lpr://10.1.2.3:515/queue?x=1", "service:printer:lpr", "10.1.2.3", 515, "/queue?x=1"},
        {"service:a:b://h:0", "service:a:b", "h", 0, ""},
        {"service:x://h:65535;attr=v", "service:x", "h", 65535, ";attr=v"},
        {"service:x://[::1]:427/p", "service:x", "::1", 427, "/p"},
        {"service:x://[fe80::1%25eth0]/", "service:x", "fe80::1%25eth0", 0, "/"},
        {"service:x://[2001:db8::7]", "service:x", "2001:db8::7", 0, ""},
        {"http://www.example.com:8080/index.html", "http", "www.example.com", 8080, "/index.html"},
        {"service:repo.v2://my-host_1.example", "service:repo.v2", "my-host_1.example", 0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.url);
        Parsed p;
        ASSERT_EQ(ParseInto(r.url, p), SLP_OK);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->serviceType, r.type);
        EXPECT_EQ(p->host, r.host);
        EXPECT_EQ(p->port, r.port);
        EXPECT_EQ(p->netFamily, "");
        EXPECT_EQ(p->srvPart, r.rest);
    }
}

TEST(ParseSrvURL, RefusesMalformedUrls)
{
    const char* rows[] = {
        "",
        "service:x",
        "service:x:/host",
        "://host",
        "service:://host",
        "service:x:://host",
        "1service://host",
        "ser vice:x://host",
        "service:x://",
        "service:x:///path",
        "service:x://:80/",
        "service:x://host:",
        "service:x://host:/p",
        "service:x://host:65536",
        "service:x://host:123456",
        "service:x://host:12a",
        "service:x://host:-1",
        "service:x://ho st",
        "service:x://host\t/p",
        "service:x://[::1",
        "service:x://[]:80",
        "service:x://[not:v6]/",
        "service:x://[::1]junk",
        "service:x://[::1]x:80",
        "service:x://h[1]",
        "service:x://user@host",
    };
    for (const char* url : rows) {
        SCOPED_TRACE(url);
        Parsed p;
        EXPECT_EQ(ParseInto(url, p), SLP_PARSE_ERROR);
        EXPECT_FALSE(p);
    }
    // A zero byte inside is not the end of the URL.
    Parsed p;
    EXPECT_EQ(ParseInto(std::string_view("service:x://h\0ost", 17), p), SLP_PARSE_ERROR);
    EXPECT_EQ(ParseSrvURL("service:x://h", nullptr), SLP_PARAMETER_BAD);
}
