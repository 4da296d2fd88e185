// The realtime server interface: the channels a realtime server offers (user
// access, messaging, transcript, audio) as pairs of a transmitter of this
// layer and a receiver of the caller, and the records they carry.
//
// Every channel object answers its kind and version (IProtocol). Identifiers
// are byte strings. The caller's receivers are called on the thread that
// delivers the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvsvr {

// Channel kinds and versions.
inline constexpr int32_t kKindMessaging = 0;
inline constexpr int32_t kKindUserAccess = 1;
inline constexpr int32_t kKindTranscript = 4;
inline constexpr int32_t kKindAudio = 6;
inline constexpr int32_t kVersion256 = 256;
inline constexpr int32_t kVersion257 = 257;

class IProtocol {
public:
    virtual ~IProtocol() = default;
    virtual int32_t GetKind() = 0;
    virtual int32_t GetVersion() = 0;
};

// The logon of a channel: user name, password, two byte buffers, a flag.
struct LogonRecord {
    std::string user;
    std::string password;
    std::vector<uint8_t> data1;
    std::vector<uint8_t> data2;
    uint32_t flag = 0;
};

// An annotation a message carries.
struct AnnoRecord {
    std::string id1;
    std::string id2;
    uint32_t start = 0;
    uint16_t startColumn = 0;
    uint32_t end = 0;
    uint16_t endColumn = 0;
    std::string text;
    std::vector<std::string> items;
};

// A message as the messaging channel delivers it.
struct MessageRecord {
    uint32_t colour = 0;
    uint32_t flags = 0;
    std::vector<std::string> addressees;  // user ids
    std::string text;
};

// Messaging transmitter (kind 0, version 256 or 257).
class IRtm2 : public IProtocol {
public:
    // Version 256.
    virtual void Logon(const LogonRecord& logon, bool flag) = 0;
    // Version 257.
    virtual void Join(const std::string& sessionId) = 0;
    virtual void Logoff() = 0;
};

// Messaging receiver.
class IRtm2Rx : public IProtocol {
public:
    virtual void OnLoggedOn() = 0;
    virtual void OnLoggedOff() = 0;
    virtual void OnUserJoined(const std::string& userId, const std::string& name) = 0;
    virtual void OnUserLeft(const std::string& userId) = 0;
    virtual void OnData(const MessageRecord& message, const AnnoRecord* anno) = 0;
};

}  // namespace qvsvr
