// SLPv2 messages on the wire (RFC 2608): the service request the user agent
// sends and the service reply it reads. Replies are outside input: every
// length and count is checked against the datagram before it is used.
// Plain functions without state; safe from any thread.
#pragma once

#include "platform/slp/slp.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvslp::wire {

constexpr uint8_t kVersion = 2;
constexpr uint8_t kSrvRqst = 1;
constexpr uint8_t kSrvRply = 2;

constexpr uint16_t kFlagOverflow = 0x8000;
constexpr uint16_t kFlagFresh = 0x4000;
constexpr uint16_t kFlagRequestMulticast = 0x2000;

// Fixed part of the header before the language tag.
constexpr size_t kHeaderFixedSize = 14;
// The largest request we send over UDP (the usual net.slp.MTU).
constexpr size_t kMaxRequestSize = 1400;

struct SrvRqst {
    uint16_t xid = 0;
    bool multicast = false;  // sets the request-multicast flag
    std::string language = "en";
    std::string prList;  // previous responders, comma-separated addresses
    std::string serviceType;
    std::string scopeList = "DEFAULT";
    std::string predicate;
};

// Encodes the request into out (replacing it). False, out empty, when a
// field exceeds 65535 bytes or the whole exceeds maxSize.
bool BuildSrvRqst(const SrvRqst& request, std::vector<uint8_t>& out, size_t maxSize = kMaxRequestSize);

struct Header {
    uint8_t version = 0;
    uint8_t function = 0;
    uint32_t length = 0;  // of the whole message, from the header
    uint16_t flags = 0;
    uint32_t nextExtension = 0;
    uint16_t xid = 0;
    std::string language;
    size_t bodyOffset = 0;  // first byte after the language tag
};

// Reads the common header. False when the datagram is shorter than the
// header, the language tag runs past it, or the length field is smaller than
// the header. The length field may exceed size; callers decide.
bool ParseHeader(const uint8_t* data, size_t size, Header& header);

struct UrlEntry {
    uint16_t lifetime = 0;
    std::string url;
};

struct SrvRply {
    Header header;
    uint16_t errorCode = 0;  // protocol error code (RFC 2608 numbering)
    std::vector<UrlEntry> entries;
};

enum class ReplyParse {
    Ok,
    NotAReply,  // well-formed header, but not an SLPv2 service reply
    Malformed,
};

// Parses a service reply. Only the message length the header gives is read
// (trailing bytes are ignored). A message that claims more bytes than the
// datagram holds, or whose entries run past its end, is Malformed, unless it
// carries the overflow flag: then the complete entries before the cut are
// kept and the result is Ok. A reply with an error code carries no entries.
// URLs are non-empty and contain no zero byte; authentication blocks are
// skipped, bounds checked.
ReplyParse ParseSrvRply(const uint8_t* data, size_t size, SrvRply& reply);

// The API error code for a protocol error code of a reply.
Error MapProtocolError(uint16_t code);

}  // namespace qvslp::wire
