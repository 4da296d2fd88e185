/*
 * Manages the shared user list and the ownership of message annotations, and keeps one binary
 * message file per session. The file is a header with two counts, followed by records that carry
 * their own length and an owner identifier; Load returns the visible records of the current user.
 * Append and WriteStateWords read the whole file through ReadFile, which also refreshes the
 * counts, change the bytes in memory and write everything back. Mark ties file and memory
 * together: it updates the state words first and the flags of the listed messages after that.
 */
#include "caselib/realtime/rtmsgstore.h"

#include "base/sdlogger.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Magic 4, kind 1, version 1, header length 4, record count 4 and hidden count 4 make 18 bytes,
// which puts the two counts at offsets 10 and 14.
constexpr uint32_t kStoreHeaderLength = 18;
constexpr uint8_t kStateHiddenByte = 0xFF;  // state word 65535, both bytes
// A store larger than this is not a message store.
constexpr int64_t kMaxStoreBytes = 256LL * 1024 * 1024;

// A bounded little-endian reader over the store's bytes: a read past the end
// fails and leaves the position at the end.
class StoreReader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    StoreReader(const std::vector<uint8_t>& bytes, size_t pos) : m_bytes(bytes), m_pos(pos) {}
    size_t Pos() const { return m_pos; }
    size_t Size() const { return m_bytes.size(); }
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    // Only ever forward: a block length too small cannot move back.
    void SkipTo(size_t pos) { m_pos = std::max(m_pos, std::min(pos, m_bytes.size())); }
    bool U8(uint8_t& v) { return Take(1, [&](const uint8_t* p) { v = p[0]; }); }
    bool U16(uint16_t& v)
    {
        return Take(2, [&](const uint8_t* p) { v = static_cast<uint16_t>(p[0] | (p[1] << 8)); });
    }
    bool U32(uint32_t& v)
    {
        // Each byte is widened before the shift, since a top byte of 0x80 or more shifted by 24
        // would not fit a signed int.
        return Take(4, [&](const uint8_t* p) {
            v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        });
    }
    bool Bytes(size_t n, std::string& out)
    {
        return Take(n, [&](const uint8_t* p) { out.assign(reinterpret_cast<const char*>(p), n); });
    }
    bool Ident(QVFC::LIdent& id)
    {
        uint8_t n = 0;
        std::string bytes;
        if (!U8(n) || !Bytes(n, bytes))
            return false;
        id.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        return true;
    }
    bool Text16(std::string& out)
    {
        uint16_t n = 0;
        return U16(n) && Bytes(n, out);
    }

private:
    // Compares n with the bytes left instead of adding it to the position, so a huge length cannot
    // overflow. With 10 bytes, position 8 and n 4, 2 are left: the read fails and the position
    // becomes 10.
    template <typename F>
    bool Take(size_t n, F f)
    {
        if (m_bytes.size() - std::min(m_pos, m_bytes.size()) < n) {
            m_pos = m_bytes.size();
            return false;
        }
        f(m_bytes.data() + m_pos);
        m_pos += n;
        return true;
    }
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos;
};

void Put8(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
}
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes that must already be there; used for lengths and counts known after their
// place was written.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
// Texts and identifiers longer than their length field are cut to it.
void PutIdent(std::vector<uint8_t>& out, const QVFC::LIdent& id)
{
    // The length field is a single byte, hence 255.
    const size_t n = std::min<size_t>(static_cast<size_t>(id.GetLength()), 255);
    Put8(out, static_cast<uint32_t>(n));
    PutBytes(out, id.GetBytes(), n);
}
void PutText16(std::vector<uint8_t>& out, const std::string& text)
{
    const size_t n = std::min<size_t>(text.size(), 0xFFFF);
    Put16(out, static_cast<uint32_t>(n));
    PutBytes(out, text.data(), n);
}

// One record of the current user as owner, state word visible.
std::vector<uint8_t> BuildRecord(const LRtmMsg& m, const QVFC::LIdent& owner)
{
    // Layout: kind 2, version, length, owner, then block 3 (header), block 4 (bodies) and, if
    // there is one, block 5 (annotation). Each length counts from its own kind byte.
    std::vector<uint8_t> r;
    Put8(r, 2);
    Put8(r, 1);
    Put32(r, 0);  // the record's length, patched below
    PutIdent(r, owner);

    const size_t header = r.size();
    Put8(r, 3);
    Put8(r, 1);
    Put32(r, 0);
    // The state word, 0 for visible. WriteStateWords finds it by offset, so nothing may be
    // inserted before it without changing that calculation.
    Put16(r, 0);
    Put32(r, static_cast<uint32_t>(m.m_time));
    Put32(r, m.m_number);
    const size_t count = std::min<size_t>(m.m_addressees.size(), 0xFFFF);
    Put16(r, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const LRtmUser* u = m.m_addressees[i];
        // A null addressee still gets an empty entry, so that the entries match the count written
        // before them.
        PutIdent(r, u ? u->m_id : QVFC::LIdent());
        PutText16(r, u ? u->m_name : std::string());
    }
    // Three bytes, lowest first, with Put8 dropping the higher bits: 0x112233 is stored as 33 22
    // 11.
    Put8(r, m.m_colour);
    Put8(r, m.m_colour >> 8);
    Put8(r, m.m_colour >> 16);
    // The length field sits two bytes into the block, after kind and version.
    Patch32(r, header + 2, static_cast<uint32_t>(r.size() - header));

    const size_t body = r.size();
    Put8(r, 4);
    Put8(r, 1);
    Put32(r, 0);
    Put8(r, 1);
    Put32(r, static_cast<uint32_t>(m.m_body1.size()));
    PutBytes(r, m.m_body1.data(), m.m_body1.size());
    Put8(r, 2);
    Put32(r, static_cast<uint32_t>(m.m_body2.size()));
    PutBytes(r, m.m_body2.data(), m.m_body2.size());
    Patch32(r, body + 2, static_cast<uint32_t>(r.size() - body));

    // Both the flag and the pointer are needed; otherwise the record ends after the bodies, which
    // is how Load tells that there is no annotation.
    if (const LRtmAnno* a = (m.m_flags & kRtmMsgHasAnno) ? m.FindAnno() : nullptr) {
        const size_t anno = r.size();
        Put8(r, 5);
        Put8(r, 1);
        Put32(r, 0);
        PutIdent(r, a->m_id1);
        PutIdent(r, a->m_id2);
        Put32(r, a->m_start);
        Put16(r, a->m_startColumn);
        Put32(r, a->m_end);
        Put16(r, a->m_endColumn);
        PutText16(r, a->m_text);
        const size_t items = std::min<size_t>(a->m_items.size(), 0xFFFF);
        Put16(r, static_cast<uint32_t>(items));
        for (size_t i = 0; i < items; ++i)
            PutText16(r, a->m_items[i]);
        Patch32(r, anno + 2, static_cast<uint32_t>(r.size() - anno));
    }
    Patch32(r, 2, static_cast<uint32_t>(r.size()));
    return r;
}

}  // namespace

// ---- users and messages ------------------------------------------------------

void DeleteUsers(LRtmUserList& users)
{
    for (LRtmUser* u : users)
        delete u;
    users.clear();
}

LRtmUser* FindUser(const LRtmUserList& users, const QVFC::LIdent& id)
{
    for (LRtmUser* u : users)
        if (u && u->m_id == id)
            return u;
    return nullptr;
}

// On false the list has not taken the user, and the caller still has to deal with it.
bool AddUser(LRtmUserList& users, LRtmUser* user)
{
    if (user == nullptr || FindUser(users, user->m_id))
        return false;
    users.push_back(user);
    return true;
}

// The own user goes to the front, which moves the position of the others up by one.
bool InsertOwnUser(LRtmUserList& users, LRtmUser* user)
{
    if (user == nullptr || FindUser(users, user->m_id))
        return false;
    user->m_flags |= kRtmUserOwn;
    users.insert(users.begin(), user);
    return true;
}

// Compares pointers, not identifiers: another object with the same identifier gives -1.
int32_t UserPosition(const LRtmUserList& users, const LRtmUser* user)
{
    const auto it = std::find(users.begin(), users.end(), user);
    return it == users.end() ? -1 : static_cast<int32_t>(it - users.begin());
}

// Takes the user out of the list without deleting it.
void RemoveUser(LRtmUserList& users, const LRtmUser* user)
{
    users.erase(std::remove(users.begin(), users.end(), user), users.end());
}

void MarkUsersPresent(LRtmUserList& users)
{
    for (LRtmUser* u : users)
        if (u)
            u->m_flags |= kRtmUserPresent;
}

// A shared annotation is left to the message that owns it.
LRtmMsg::~LRtmMsg()
{
    if (!(m_flags & kRtmMsgAnnoNotOwned))
        delete m_anno;
}

LRtmAnno& LRtmMsg::GetAnno()
{
    // A new annotation is owned by this message. An existing one is returned as it is, so changes
    // to a shared one show in its owner too.
    if (m_anno == nullptr) {
        m_anno = new LRtmAnno;
        m_flags &= ~kRtmMsgAnnoNotOwned;
    }
    m_flags |= kRtmMsgHasAnno;
    return *m_anno;
}

void LRtmMsg::ShareAnno(LRtmAnno* anno)
{
    // An annotation of its own is freed before the pointer is replaced, or it would leak.
    if (!(m_flags & kRtmMsgAnnoNotOwned))
        delete m_anno;
    // From here on the pointer is borrowed: the owner has to outlive this message's use of it.
    m_anno = anno;
    m_flags |= kRtmMsgAnnoNotOwned;
    if (anno)
        m_flags |= kRtmMsgHasAnno;
}

void LRtmMsg::AddAddressee(LRtmUser* user)
{
    if (user && std::find(m_addressees.begin(), m_addressees.end(), user) == m_addressees.end())
        m_addressees.push_back(user);
}

// ---- the store -----------------------------------------------------------------

CRtMessageStore::CRtMessageStore(RtMessageStoreContext context, int32_t sessionNumber)
    : m_context(std::move(context))
{
    // Without a project folder the path stays empty, and reading and appending return false.
    if (!m_context.projectFolder.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "%d.%s", sessionNumber, "qvm");
        // The name is joined on directly, so the folder has to end with its separator. Session 12
        // gives the file name 12.qvm.
        m_path = m_context.projectFolder + name;
    }
}

bool CRtMessageStore::IsOwnRecord(const uint8_t* owner, uint32_t length) const
{
    const QVFC::LIdent& me = m_context.currentUser;
    // Without a current user, the records of every owner count as own.
    if (me.IsEmpty())
        return true;
    return static_cast<uint32_t>(me.GetLength()) == length && std::memcmp(me.GetBytes(), owner, length) == 0;
}

bool CRtMessageStore::ReadFile(std::vector<uint8_t>& bytes, uint32_t& headerLength)
{
    bytes.clear();
    if (m_path.empty())
        return false;
    XFileStatus status;
    if (!XFileSys().GetFileStatus(m_path, status))
        return false;
    XFile file;
    if (!file.Open(m_path, kXFileModeRead))
        return false;
    const int64_t length = file.GetLength();
    // Checked before the resize, so that an odd file cannot ask for a huge buffer.
    if (length < 0 || length > kMaxStoreBytes)
        return false;
    bytes.resize(static_cast<size_t>(length));
    size_t got = 0;
    while (got < bytes.size()) {
        const int32_t n = file.Read(bytes.data() + got, static_cast<uint32_t>(bytes.size() - got));
        if (n <= 0)
            break;
        // A read may bring less than asked for, so the loop goes on from there until it gets
        // nothing more.
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    (void)file.Close();  // the store was only read

    StoreReader in(bytes, 0);
    std::string magic;
    uint8_t kind = 0;
    uint8_t version = 0;
    // Also refreshes m_recordCount and m_hiddenCount from the file; callers that change the counts
    // rely on that.
    if (!in.Bytes(4, magic) || magic != "QVIM" || !in.U8(kind) || !in.U8(version) || !in.U32(headerLength) ||
        !in.U32(m_recordCount) || !in.U32(m_hiddenCount))
        return false;
    // A longer header of a later version is skipped; a shorter length
    // field cannot move the records into the header.
    headerLength = std::max(headerLength, kStoreHeaderLength);
    // Equal lengths are fine: that is a store without records.
    if (headerLength > bytes.size())
        return false;
    return true;
}

bool CRtMessageStore::WriteFile(const std::vector<uint8_t>& bytes)
{
    XFile file;
    if (!file.Open(m_path, kXFileModeWrite))
        return false;
    const bool written = file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!written) {
        file.Abandon();
        return false;
    }
    // The result of closing counts too: the store is reported as written if both steps succeed.
    return file.Close();
}

// A store that breaks off in the middle of a field gives true with what was read so far; an
// unreadable file or a wrong block kind gives false. In both cases the messages already added stay
// in the list, and the caller has to free them.
bool CRtMessageStore::Load(std::vector<LRtmMsg*>& list)
{
    std::vector<uint8_t> bytes;
    uint32_t headerLength = 0;
    if (!ReadFile(bytes, headerLength))
        return false;
    StoreReader in(bytes, headerLength);
    while (!in.AtEnd()) {
        const size_t start = in.Pos();
        uint8_t kind = 0;
        uint8_t version = 0;
        uint32_t length = 0;
        // Kind, version, length and the owner's length byte take 7 bytes, so a smaller length
        // cannot be a record.
        if (!in.U8(kind) || !in.U8(version) || !in.U32(length) || length < 7)
            return true;
        const size_t end = start + length;
        QVFC::LIdent owner;
        if (!in.Ident(owner))
            return true;
        if (!IsOwnRecord(owner.GetBytes(), static_cast<uint32_t>(owner.GetLength()))) {
            in.SkipTo(end);
            continue;
        }

        // The header block.
        const size_t headerStart = in.Pos();
        uint32_t blockLength = 0;
        uint16_t state = 0;
        uint32_t time = 0;
        uint32_t number = 0;
        uint16_t count = 0;
        if (!in.U8(kind) || kind != 3)
            return false;
        if (!in.U8(version) || !in.U32(blockLength) || !in.U16(state) || !in.U32(time) || !in.U32(number) ||
            !in.U16(count))
            return true;
        std::vector<LRtmUser*> addressees;
        for (uint16_t i = 0; i < count; ++i) {
            QVFC::LIdent id;
            std::string name;
            if (!in.Ident(id) || !in.Text16(name))
                return true;
            // Identifier and name are read even without a user list, to keep the position right
            // for the next field.
            if (m_context.users == nullptr)
                continue;
            LRtmUser* user = FindUser(*m_context.users, id);
            if (user == nullptr) {
                // The list takes the new user. This happens before the state is tested, so
                // addressees of hidden records are added as well.
                user = new LRtmUser(id, name);
                m_context.users->push_back(user);
            }
            if (std::find(addressees.begin(), addressees.end(), user) == addressees.end())
                addressees.push_back(user);
        }
        uint8_t colour[3] = {0, 0, 0};
        if (!in.U8(colour[0]) || !in.U8(colour[1]) || !in.U8(colour[2]))
            return true;
        // Steps over fields that a longer block may have after the known ones.
        in.SkipTo(headerStart + blockLength);
        // Any value but 0 counts as hidden, not just 65535.
        if (state != 0) {
            in.SkipTo(end);
            continue;
        }

        auto message = std::make_unique<LRtmMsg>();
        message->m_flags = kRtmMsgStored;
        message->m_time = static_cast<int32_t>(time);
        message->m_number = number;
        message->m_colour = colour[0] | (colour[1] << 8) | (static_cast<uint32_t>(colour[2]) << 16);
        message->m_addressees = std::move(addressees);
        LRtmMsg* m = message.get();
        // Added before the bodies are read, so a message whose record breaks off later is still in
        // the list with the parts that were read.
        list.push_back(message.release());

        // The body block.
        const size_t bodyStart = in.Pos();
        if (!in.U8(kind) || kind != 4)
            return false;
        uint8_t tag = 0;
        uint32_t partLength = 0;
        // Each body is limited to the bytes left: a length of 100 with 40 left takes those 40, and
        // the next read then ends the load with true.
        if (!in.U8(version) || !in.U32(blockLength) || !in.U8(tag) || !in.U32(partLength) ||
            !in.Bytes(std::min<size_t>(partLength, in.Size() - in.Pos()), m->m_body1) || !in.U8(tag) ||
            !in.U32(partLength) || !in.Bytes(std::min<size_t>(partLength, in.Size() - in.Pos()), m->m_body2))
            return true;
        in.SkipTo(bodyStart + blockLength);
        m->m_flags &= ~kRtmMsgHasAnno;
        // Nothing left in the record after the bodies means no annotation.
        if (in.Pos() >= end) {
            in.SkipTo(end);
            continue;
        }

        // The annotation block.
        const size_t annoStart = in.Pos();
        if (!in.U8(kind) || kind != 5)
            return false;
        LRtmAnno& a = m->GetAnno();
        uint16_t items = 0;
        if (!in.U8(version) || !in.U32(blockLength) || !in.Ident(a.m_id1) || !in.Ident(a.m_id2) ||
            !in.U32(a.m_start) || !in.U16(a.m_startColumn) || !in.U32(a.m_end) || !in.U16(a.m_endColumn) ||
            !in.Text16(a.m_text) || !in.U16(items))
            return true;
        for (uint16_t i = 0; i < items; ++i) {
            std::string item;
            if (!in.Text16(item))
                return true;
            a.m_items.push_back(std::move(item));
        }
        in.SkipTo(annoStart + blockLength);
        // The record's own length has the last word, so the next record is found even if more
        // blocks follow.
        in.SkipTo(end);
    }
    return true;
}

// Rewrites the whole file with one more record. It does not look at the stored flag, so a second
// call for the same message adds a second record.
bool CRtMessageStore::Append(LRtmMsg& message)
{
    if (m_path.empty())
        return false;
    std::vector<uint8_t> bytes;
    uint32_t headerLength = 0;
    XFileStatus status;
    if (XFileSys().GetFileStatus(m_path, status)) {
        if (!ReadFile(bytes, headerLength))
            return false;  // a foreign file is not written over
        // ReadFile has just taken the count from the file, so this adds to the stored value.
        ++m_recordCount;
    } else {
        bytes.clear();
        PutBytes(bytes, "QVIM", 4);
        Put8(bytes, 1);
        Put8(bytes, 1);
        Put32(bytes, kStoreHeaderLength);
        Put32(bytes, 0);
        Put32(bytes, 0);
        m_recordCount = 1;
        m_hiddenCount = 0;
    }
    // Offsets of the record and hidden counts in the header; a new file got zeros there above.
    Patch32(bytes, 10, m_recordCount);
    Patch32(bytes, 14, m_hiddenCount);
    const std::vector<uint8_t> record = BuildRecord(message, m_context.currentUser);
    bytes.insert(bytes.end(), record.begin(), record.end());
    if (!WriteFile(bytes))
        return false;
    // Set after a successful write, so a message that failed here is tried again by Mark when it
    // shows the list.
    message.m_flags |= kRtmMsgStored;
    return true;
}

// Changes all records of the current user, not just those of the messages in a list, and leaves
// the other owners' records alone.
bool CRtMessageStore::WriteStateWords(bool hide)
{
    std::vector<uint8_t> bytes;
    uint32_t headerLength = 0;
    if (!ReadFile(bytes, headerLength))
        return false;
    StoreReader in(bytes, headerLength);
    bool changed = false;
    while (!in.AtEnd()) {
        const size_t start = in.Pos();
        uint8_t kind = 0;
        uint8_t version = 0;
        uint32_t length = 0;
        uint8_t n = 0;
        if (!in.U8(kind) || !in.U8(version) || !in.U32(length) || length < 7 || !in.U8(n))
            break;
        // 7 bytes up to the owner, n bytes of owner, then 6 bytes of kind, version and length of
        // the header block. With n = 4 the state word is at start + 17.
        const size_t stateAt = start + n + 13;
        // A cut-off record ends the walk; changes made to earlier records are still written.
        if (start + length > bytes.size() || stateAt + 2 > bytes.size())
            break;
        if (IsOwnRecord(bytes.data() + start + 7, n) && bytes[start + 7 + n] == 3) {
            const uint16_t state = static_cast<uint16_t>(bytes[stateAt] | (bytes[stateAt + 1] << 8));
            // Records already in the wanted state are passed over, so each change moves the hidden
            // count by exactly one.
            if (hide && state == 0) {
                bytes[stateAt] = bytes[stateAt + 1] = kStateHiddenByte;
                ++m_hiddenCount;
                changed = true;
            } else if (!hide && state != 0) {
                bytes[stateAt] = bytes[stateAt + 1] = 0;
                // The count comes from the file and may be too small; it must not wrap below zero.
                if (m_hiddenCount > 0)
                    --m_hiddenCount;
                changed = true;
            }
        }
        in.SkipTo(start + length);
    }
    // Nothing to write counts as success and leaves the file untouched.
    if (!changed)
        return true;
    Patch32(bytes, 14, m_hiddenCount);
    return WriteFile(bytes);
}

void CRtMessageStore::Mark(std::vector<LRtmMsg*>& list, bool show)
{
    if (!show) {
        // The file is rewritten if at least one stored message is still visible. This has to be
        // asked before the flags are set below.
        const bool anyVisible = std::any_of(list.begin(), list.end(), [](const LRtmMsg* m) {
            return m && (m->m_flags & kRtmMsgStored) && !(m->m_flags & kRtmMsgHidden);
        });
        // The messages stay hidden for this session even when the store
        // cannot record it.
        if (anyVisible && !WriteStateWords(true))
            SDLOG_ERROR("Could not update the message store: " + m_path);
        for (LRtmMsg* m : list)
            if (m)
                m->m_flags |= kRtmMsgHidden;
        return;
    }
    const bool anyHidden = std::any_of(list.begin(), list.end(), [](const LRtmMsg* m) {
        return m && (m->m_flags & kRtmMsgStored) && (m->m_flags & kRtmMsgHidden);
    });
    // Done before the loop clears the hidden flags, which anyHidden is taken from.
    if (anyHidden && !WriteStateWords(false))
        SDLOG_ERROR("Could not update the message store: " + m_path);
    for (LRtmMsg* m : list) {
        if (m == nullptr)
            continue;
        // Messages not yet in the store are saved when they are shown. If that fails, the message
        // is shown anyway and stays without the stored flag.
        if (!(m->m_flags & kRtmMsgStored))
            Append(*m);
        m->m_flags &= ~kRtmMsgHidden;
    }
}
