// Service URLs: "<type>://<host>[:<port>][<rest>]", where the type may be
// abstract ("service:printer:lpr") and the host an IPv6 literal in brackets.
#include "platform/slp/slp.h"

#include <arpa/inet.h>

#include <memory>

namespace qvslp {

namespace {

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Type names: scheme characters in colon-separated, non-empty pieces, each
// starting with a letter.
bool ValidType(std::string_view type)
{
    if (type.empty())
        return false;
    bool pieceStart = true;
    for (char c : type) {
        if (c == ':') {
            if (pieceStart)
                return false;
            pieceStart = true;
            continue;
        }
        if (pieceStart && !IsAlpha(c))
            return false;
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
        pieceStart = false;
    }
    return !pieceStart;
}

// Names and IPv4 literals, with percent escapes.
bool ValidHostName(std::string_view host)
{
    if (host.empty())
        return false;
    for (char c : host)
        if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '%')
            return false;
    return true;
}

bool ValidIPv6(std::string_view literal)
{
    // A zone ("%25eth0", RFC 6874) follows the address; the address itself
    // must be a real IPv6 literal.
    const std::string address(literal.substr(0, literal.find('%')));
    in6_addr parsed{};
    return !address.empty() && inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

bool StartsRest(char c)
{
    return c == '/' || c == ';' || c == '?' || c == '#';
}

Error Parse(std::string_view url, SrvURL& out)
{
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return SLP_PARSE_ERROR;
    }
    const size_t sep = url.find("://");
    if (sep == std::string_view::npos || !ValidType(url.substr(0, sep)))
        return SLP_PARSE_ERROR;
    out.serviceType = std::string(url.substr(0, sep));

    std::string_view rest = url.substr(sep + 3);
    size_t pos = 0;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string_view::npos || !ValidIPv6(rest.substr(1, close - 1)))
            return SLP_PARSE_ERROR;
        out.host = std::string(rest.substr(1, close - 1));
        pos = close + 1;
    } else {
        while (pos < rest.size() && rest[pos] != ':' && !StartsRest(rest[pos]))
            ++pos;
        if (!ValidHostName(rest.substr(0, pos)))
            return SLP_PARSE_ERROR;
        out.host = std::string(rest.substr(0, pos));
    }

    out.port = 0;
    if (pos < rest.size() && rest[pos] == ':') {
        ++pos;
        const size_t digitsStart = pos;
        int32_t port = 0;
        while (pos < rest.size() && IsDigit(rest[pos]) && pos - digitsStart < 5) {
            port = port * 10 + (rest[pos] - '0');
            ++pos;
        }
        if (pos == digitsStart || port > 65535)
            return SLP_PARSE_ERROR;
        out.port = port;
    }
    if (pos < rest.size() && !StartsRest(rest[pos]))
        return SLP_PARSE_ERROR;

    out.netFamily.clear();  // only IP sites are understood
    out.srvPart = std::string(rest.substr(pos));
    return SLP_OK;
}

}  // namespace

Error ParseSrvURL(std::string_view url, SrvURL** parsed)
{
    if (!parsed)
        return SLP_PARAMETER_BAD;
    *parsed = nullptr;
    auto record = std::make_unique<SrvURL>();
    const Error result = Parse(url, *record);
    if (result == SLP_OK)
        *parsed = record.release();
    return result;
}

void Free(SrvURL* parsed)
{
    delete parsed;
}

}  // namespace qvslp
