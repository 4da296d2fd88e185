// Realtime messages and their store file.
//
// The records: LRtmUser (a messaging user: identifier, name, colour, flags),
// LRtmAnno (an annotation of the transcript a message may carry) and LRtmMsg
// (a message: number, flags, time, colour, two bodies, addressees). The
// messaging channel owns the users; a message's addressees point into its
// list. A message owns its annotation unless kRtmMsgAnnoNotOwned is set.
//
// CRtMessageStore keeps one session's messages in "<project folder><session
// number>.qvm". Little-endian; texts are bytes without terminator:
//   header  "QVIM", kind 1, version 1, u32 header length (18), u32 record
//           count, u32 hidden count; a reader skips to the header length.
//   record  kind 2, version 1, u32 length from its first byte, u8 owner
//           identifier length and bytes, then the header block (kind 3:
//           u16 state word 0 visible / 65535 hidden, u32 time, u32 number,
//           u16 addressee count, per addressee u8 id length + id + u16 name
//           length + name, 3 colour bytes), the body block (kind 4: tag 1,
//           u32 length, bytes, tag 2, u32 length, bytes) and, when the
//           message has one, the annotation block (kind 5: two u8-length
//           identifiers, u32 + u16 twice, u16-length text, u16 item count,
//           u16-length items). Every block starts with kind, version and
//           its u32 length, and readers skip to each block's end by it.
// Each user sees only the records carrying the user's own identifier (an
// empty identifier sees them all).
//
// Writing: every change (a message appended, state words rewritten) gives
// the file its whole new content through the one file-replacement primitive,
// so a failed write leaves the store as it was. Reading bounds every length
// by the file.
//
// Threads: the thread that drives the realtime session. Nothing throws but
// std::bad_alloc.
#pragma once

#include "foundation/lident.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Flag words of users and messages.
inline constexpr uint32_t kRtmUserPresent = 1;
inline constexpr uint32_t kRtmUserOwn = 4;
inline constexpr uint32_t kRtmMsgStored = 2;
inline constexpr uint32_t kRtmMsgHidden = 4;
inline constexpr uint32_t kRtmMsgHasAnno = 8;
inline constexpr uint32_t kRtmMsgAnnoNotOwned = 0x40;

class LRtmUser {
public:
    LRtmUser() = default;
    LRtmUser(const QVFC::LIdent& id, std::string name) : m_id(id), m_name(std::move(name)) {}
    QVFC::LIdent m_id;
    std::string m_name;
    uint32_t m_colour = 255;
    uint32_t m_flags = 0;
};
using LRtmUserList = std::vector<LRtmUser*>;

// The user-list operations of the channel and of loading.
void DeleteUsers(LRtmUserList& users);
// Appends unless a user with the same identifier is listed; true when added.
bool AddUser(LRtmUserList& users, LRtmUser* user);
// Inserts at the front, marked kRtmUserOwn, unless listed.
bool InsertOwnUser(LRtmUserList& users, LRtmUser* user);
LRtmUser* FindUser(const LRtmUserList& users, const QVFC::LIdent& id);
int32_t UserPosition(const LRtmUserList& users, const LRtmUser* user);
void RemoveUser(LRtmUserList& users, const LRtmUser* user);
void MarkUsersPresent(LRtmUserList& users);

class LRtmAnno {
public:
    QVFC::LIdent m_id1;
    QVFC::LIdent m_id2;
    uint32_t m_start = 0;
    uint16_t m_startColumn = 0;
    uint32_t m_end = 0;
    uint16_t m_endColumn = 0;
    std::string m_text;
    std::vector<std::string> m_items;
};

class LRtmMsg {
public:
    LRtmMsg() = default;
    virtual ~LRtmMsg();
    LRtmMsg(const LRtmMsg&) = delete;
    LRtmMsg& operator=(const LRtmMsg&) = delete;

    // The annotation, made on demand (which sets kRtmMsgHasAnno).
    LRtmAnno& GetAnno();
    LRtmAnno* FindAnno() const { return m_anno; }
    // Adds the user unless present.
    void AddAddressee(LRtmUser* user);

    uint32_t m_number = 0;
    uint32_t m_flags = 0;
    int32_t m_time = 0;  // C time
    uint32_t m_value = 0;
    uint32_t m_colour = 0xDCDCDC;
    std::string m_body1;
    std::string m_body2;
    std::vector<LRtmUser*> m_addressees;

private:
    LRtmAnno* m_anno = nullptr;
};

// Where the store lives and whose records it serves.
struct RtMessageStoreContext {
    // The open case's project folder (stored form, with its trailing
    // separator); empty when no case is open: nothing is stored then.
    std::string projectFolder;
    // The current user's identifier; empty when nobody is logged in.
    QVFC::LIdent currentUser;
    // The channel's known users (not owned); addressees are looked up and
    // added here. Null: messages are loaded without addressees.
    LRtmUserList* users = nullptr;
};

class CRtMessageStore {
public:
    CRtMessageStore(RtMessageStoreContext context, int32_t sessionNumber);

    // "<folder><session>.qvm"; empty when no case is open.
    const std::string& GetPath() const { return m_path; }

    // Appends the current user's visible messages to list (the caller owns
    // them). False for a missing or foreign file, or a record whose blocks
    // are out of order (the messages before it are kept).
    bool Load(std::vector<LRtmMsg*>& list);
    // Hides (show false) or shows and stores (show true) the listed
    // messages.
    void Mark(std::vector<LRtmMsg*>& list, bool show);
    // Appends one record (owner: the current user, visible) and sets the
    // message's stored flag. False when the file could not be written.
    bool Append(LRtmMsg& message);
    // Writes the state word of every record of the current user; false
    // when the store cannot be read or written.
    [[nodiscard]] bool WriteStateWords(bool hide);

    uint32_t GetRecordCount() const { return m_recordCount; }
    uint32_t GetHiddenCount() const { return m_hiddenCount; }

private:
    bool ReadFile(std::vector<uint8_t>& bytes, uint32_t& headerLength);
    [[nodiscard]] bool WriteFile(const std::vector<uint8_t>& bytes);
    bool IsOwnRecord(const uint8_t* owner, uint32_t length) const;

    RtMessageStoreContext m_context;
    std::string m_path;
    uint32_t m_recordCount = 0;
    uint32_t m_hiddenCount = 0;
};
