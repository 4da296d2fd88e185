// The tests' side of the remote access server stand-in (rasstandin.py,
// started by the ras_standin fixture): its port, replies queued for a
// page, and the requests it got. Each test keeps to a namespace of its own
// (the client's base path), which it resets first.
#pragma once

#include "platform/http/drxhttpfile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rastest {

inline uint16_t Port()
{
    const char* dir = std::getenv("QV_TEST_RAS_DIR");
    if (dir == nullptr)
        return 0;
    std::ifstream in(std::string(dir) + "/port");
    int port = 0;
    in >> port;
    return uint16_t(port);
}

inline const char* Host()
{
    return "127.0.0.1";
}

// A loopback port where nothing listens: one a listener has just given up.
inline uint16_t DeadPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint16_t port = 0;
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

inline std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// One queued reply of the stand-in.
struct Reply {
    std::string page;
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string action;  // "close", "truncate" or empty
};

inline Reply Xml(const std::string& page, const std::string& body, int status = 200)
{
    return Reply{page, status, {{"Content-Type", "text/xml"}}, body, {}};
}

// One request the stand-in got.
struct Seen {
    std::string method;
    std::string path;
    std::string agent;
    std::string contentType;
    std::string body;
};

// A control request; its answer's body.
inline std::string Control(const std::string& what, const std::string& ns, const std::string& body = {})
{
    CDrxHttpFile file("rastest");
    std::string answer;
    if (!file.Open(Host(), Port(), false, "/__ctl/" + what + "?ns=" + ns))
        return answer;
    size_t at = 0;
    const bool sent = file.Send(
        body.size(),
        [&](uint8_t* buffer, size_t length) {
            const size_t n = std::min(length, body.size() - at);
            std::copy(body.begin() + long(at), body.begin() + long(at + n), buffer);
            at += n;
            return n;
        },
        [&](const uint8_t* data, size_t n) {
            answer.append(reinterpret_cast<const char*>(data), n);
            return true;
        });
    EXPECT_TRUE(sent && file.GetStatus() == 200) << "stand-in control " << what;
    return answer;
}

inline void Reset(const std::string& ns)
{
    Control("reset", ns);
}

inline void Script(const std::string& ns, const std::vector<Reply>& replies)
{
    std::string json = "[";
    for (const Reply& r : replies) {
        if (json.size() > 1)
            json += ",";
        json += "{\"page\":" + JsonText(r.page) + ",\"status\":" + std::to_string(r.status) + ",\"headers\":{";
        for (size_t i = 0; i < r.headers.size(); ++i)
            json += (i ? "," : "") + JsonText(r.headers[i].first) + ":" + JsonText(r.headers[i].second);
        json += "},\"body_hex\":\"" + Hex(r.body) + "\"";
        if (!r.action.empty())
            json += ",\"action\":" + JsonText(r.action);
        json += "}";
    }
    Control("script", ns, json + "]");
}

inline std::vector<Seen> Log(const std::string& ns)
{
    std::vector<Seen> seen;
    std::istringstream lines(Control("log", ns));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> parts;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            parts.push_back(part);
        parts.resize(5);
        seen.push_back(Seen{parts[0], parts[1], parts[2], parts[3], Unhex(parts[4])});
    }
    return seen;
}

// Fails the test at once when the fixture is not running.
#define RASTEST_REQUIRE_STANDIN() ASSERT_NE(rastest::Port(), 0) << "QV_TEST_RAS_DIR: the ras_standin fixture"

}  // namespace rastest
