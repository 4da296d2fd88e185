#include "platform/slp/slp_wire.h"

#include <algorithm>
#include <cstring>

namespace qvslp::wire {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put24(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 16));
    Put16(out, v);
}

bool PutString(std::vector<uint8_t>& out, const std::string& s)
{
    if (s.size() > 0xFFFF)
        return false;
    Put16(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return true;
}

// Bounded big-endian reader: once a read would pass the end, every later
// read fails too, so callers check once after a group of reads.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, size_t pos = 0) : m_data(data), m_size(size), m_pos(pos)
    {
        if (m_pos > m_size)
            m_ok = false;
    }

    bool Ok() const { return m_ok; }
    size_t Pos() const { return m_pos; }
    size_t Left() const { return m_ok ? m_size - m_pos : 0; }

    uint32_t U8() { return Take(1) ? m_data[m_pos - 1] : 0; }
    uint32_t U16() { return Take(2) ? (uint32_t(m_data[m_pos - 2]) << 8) | m_data[m_pos - 1] : 0; }
    uint32_t U24()
    {
        if (!Take(3))
            return 0;
        const uint8_t* p = m_data + m_pos - 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    bool Bytes(size_t n, std::string& out)
    {
        if (!Take(n))
            return false;
        out.assign(reinterpret_cast<const char*>(m_data + m_pos - n), n);
        return true;
    }
    bool Skip(size_t n) { return Take(n); }

private:
    bool Take(size_t n)
    {
        if (!m_ok || n > m_size - m_pos) {
            m_ok = false;
            return false;
        }
        m_pos += n;
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
    bool m_ok = true;
};

// One URL entry (RFC 2608 4.3). False when it does not fit or is unusable.
bool ReadUrlEntry(Reader& in, UrlEntry& entry)
{
    in.U8();  // reserved
    entry.lifetime = static_cast<uint16_t>(in.U16());
    const size_t urlLength = in.U16();
    if (!in.Ok() || urlLength == 0 || !in.Bytes(urlLength, entry.url))
        return false;
    // A zero byte would cut the URL short for every C-string consumer.
    if (std::memchr(entry.url.data(), 0, entry.url.size()))
        return false;
    const uint32_t authCount = in.U8();
    for (uint32_t i = 0; i < authCount && in.Ok(); ++i) {
        // Block structure descriptor, then the length of the whole block,
        // which at least holds descriptor, length, timestamp and SPI length.
        in.U16();
        const size_t blockLength = in.U16();
        if (!in.Ok() || blockLength < 10)
            return false;
        if (!in.Skip(4))  // timestamp
            return false;
        const size_t spiLength = in.U16();
        if (!in.Ok() || 10 + spiLength > blockLength)
            return false;
        if (!in.Skip(blockLength - 10))
            return false;
    }
    return in.Ok();
}

}  // namespace

bool BuildSrvRqst(const SrvRqst& request, std::vector<uint8_t>& out, size_t maxSize)
{
    out.clear();
    out.push_back(kVersion);
    out.push_back(kSrvRqst);
    Put24(out, 0);  // length, patched below
    Put16(out, request.multicast ? kFlagRequestMulticast : 0);
    Put24(out, 0);  // no extensions
    Put16(out, request.xid);
    const bool fits = PutString(out, request.language) && PutString(out, request.prList) &&
                      PutString(out, request.serviceType) && PutString(out, request.scopeList) &&
                      PutString(out, request.predicate) && PutString(out, std::string());  // no SPI
    if (!fits || out.size() > maxSize || out.size() > 0xFFFFFF) {
        out.clear();
        return false;
    }
    const size_t n = out.size();
    out[2] = static_cast<uint8_t>(n >> 16);
    out[3] = static_cast<uint8_t>(n >> 8);
    out[4] = static_cast<uint8_t>(n);
    return true;
}

bool ParseHeader(const uint8_t* data, size_t size, Header& header)
{
    Reader in(data, size);
    header.version = static_cast<uint8_t>(in.U8());
    header.function = static_cast<uint8_t>(in.U8());
    header.length = in.U24();
    header.flags = static_cast<uint16_t>(in.U16());
    header.nextExtension = in.U24();
    header.xid = static_cast<uint16_t>(in.U16());
    const size_t languageLength = in.U16();
    if (!in.Ok() || !in.Bytes(languageLength, header.language))
        return false;
    header.bodyOffset = in.Pos();
    return header.length >= header.bodyOffset;
}

ReplyParse ParseSrvRply(const uint8_t* data, size_t size, SrvRply& reply)
{
    reply = SrvRply();
    if (!ParseHeader(data, size, reply.header))
        return ReplyParse::Malformed;
    if (reply.header.version != kVersion || reply.header.function != kSrvRply)
        return ReplyParse::NotAReply;

    const bool overflow = (reply.header.flags & kFlagOverflow) != 0;
    size_t end = reply.header.length;
    if (end > size) {
        if (!overflow)
            return ReplyParse::Malformed;
        end = size;
    }

    Reader in(data, end, reply.header.bodyOffset);
    reply.errorCode = static_cast<uint16_t>(in.U16());
    if (!in.Ok())
        return ReplyParse::Malformed;
    // A reply with an error may stop after the code (RFC 2608 7).
    if (reply.errorCode != 0)
        return ReplyParse::Ok;
    const uint32_t count = in.U16();
    if (!in.Ok())
        return overflow ? ReplyParse::Ok : ReplyParse::Malformed;
    // Each entry takes at least 7 bytes, so a count beyond that is a lie;
    // reserving for it would let one datagram ask for megabytes.
    reply.entries.reserve(std::min<size_t>(count, in.Left() / 7));
    for (uint32_t i = 0; i < count; ++i) {
        UrlEntry entry;
        if (!ReadUrlEntry(in, entry))
            return overflow ? ReplyParse::Ok : ReplyParse::Malformed;
        reply.entries.push_back(std::move(entry));
    }
    return ReplyParse::Ok;
}

Error MapProtocolError(uint16_t code)
{
    switch (code) {
    case 0: return SLP_OK;
    case 1: return SLP_LANGUAGE_NOT_SUPPORTED;
    case 2: return SLP_PARSE_ERROR;
    case 3: return SLP_INVALID_REGISTRATION;
    case 4: return SLP_SCOPE_NOT_SUPPORTED;
    case 5: return SLP_AUTHENTICATION_FAILED;  // AUTHENTICATION_UNKNOWN: no API code of its own
    case 6: return SLP_AUTHENTICATION_ABSENT;
    case 7: return SLP_AUTHENTICATION_FAILED;
    case 9: return SLP_NOT_IMPLEMENTED;  // VER_NOT_SUPPORTED
    case 10: return SLP_INTERNAL_SYSTEM_ERROR;  // INTERNAL_ERROR
    case 11: return SLP_NETWORK_ERROR;  // DA_BUSY_NOW
    case 12: return SLP_NOT_IMPLEMENTED;  // OPTION_NOT_UNDERSTOOD
    case 13: return SLP_INVALID_UPDATE;
    case 14: return SLP_NOT_IMPLEMENTED;  // MSG_NOT_SUPPORTED
    case 15: return SLP_REFRESH_REJECTED;
    default: return SLP_INTERNAL_SYSTEM_ERROR;
    }
}

}  // namespace qvslp::wire
