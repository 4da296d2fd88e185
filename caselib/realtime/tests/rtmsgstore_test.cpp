#include "caselib/realtime/rtmsgstore.h"

#include "caselib/realtime/rtfile.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

QVFC::LIdent Ident(const std::string& text)
{
    QVFC::LIdent id;
    id.SetBytes(text.data(), static_cast<int32_t>(text.size()));
    return id;
}

// Store bytes laid out from the format table, independently of the writer.
class StoreBytes {
public:
    explicit StoreBytes(uint32_t headerLength = 18, uint32_t count = 0, uint32_t hidden = 0)
    {
        Raw("QVIM");
        U8(1);
        U8(1);
        U32(headerLength);
        U32(count);
        U32(hidden);
        for (uint32_t i = 18; i < headerLength; ++i)
            U8(0xEE);
    }
    // A record without annotation: owner, state, one addressee, two bodies.
    StoreBytes& Record(const std::string& owner, uint16_t state, uint32_t number, const std::string& body,
                       uint8_t headerKind = 3)
    {
        const std::string to = "u1";
        const std::string name = "Reporter";
        const uint32_t header = 18 + static_cast<uint32_t>(to.size() + name.size() + 3) + 3;
        const uint32_t bodyLength = static_cast<uint32_t>(body.size()) + 0 + 16;
        U8(2);
        U8(1);
        U32(static_cast<uint32_t>(owner.size()) + header + static_cast<uint32_t>(body.size()) + 23);
        U8(static_cast<uint8_t>(owner.size()));
        Raw(owner);
        U8(headerKind);
        U8(1);
        U32(header);
        U16(state);
        U32(1700000000);
        U32(number);
        U16(1);
        U8(static_cast<uint8_t>(to.size()));
        Raw(to);
        U16(static_cast<uint16_t>(name.size()));
        Raw(name);
        U8(0x11);
        U8(0x22);
        U8(0x33);
        U8(4);
        U8(1);
        U32(bodyLength);
        U8(1);
        U32(static_cast<uint32_t>(body.size()));
        Raw(body);
        U8(2);
        U32(0);
        return *this;
    }
    void WriteTo(const std::string& path) const { qvtest::WriteText(path, m_bytes); }

private:
    void Raw(const std::string& s) { m_bytes += s; }
    void U8(uint32_t v) { m_bytes += static_cast<char>(v & 0xFF); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    std::string m_bytes;
};

class RtMsgStoreTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (LRtmMsg* m : m_list)
            delete m;
        DeleteUsers(m_users);
    }
    RtMessageStoreContext Context(const std::string& user)
    {
        RtMessageStoreContext c;
        c.projectFolder = m_dir.Path() + "/";
        c.currentUser = Ident(user);
        c.users = &m_users;
        return c;
    }
    std::string StorePath() const { return m_dir.Path() + "/12.qvm"; }
    std::string Dump()
    {
        if (!qvtest::ToolOrSkip("python3"))
            return {};
        return qvtest::RunToolText({"python3", "data/qvm_dump.py", StorePath()}).value_or("<failed>");
    }

    qvtest::TempDir m_dir{"qvrtmsg-"};
    LRtmUserList m_users;
    std::vector<LRtmMsg*> m_list;
};

// Appended messages read back, field by field, through a reader written
// from the layout; the record length of a message without annotation is
// owner + header block + both parts + 23.
TEST_F(RtMsgStoreTest, AppendedRecordsReadBackOutside)
{
    auto* reporter = new LRtmUser(Ident("rp"), "Reporter");
    m_users.push_back(reporter);
    CRtMessageStore store(Context("me"), 12);
    EXPECT_EQ(store.GetPath(), StorePath());

    LRtmMsg plain;
    plain.m_number = 3;
    plain.m_time = 1234;
    plain.m_colour = 0x0000FF;
    plain.m_body1 = "Hello";
    plain.m_body2 = "xy";
    plain.AddAddressee(reporter);
    ASSERT_TRUE(store.Append(plain));
    EXPECT_TRUE(plain.m_flags & kRtmMsgStored);

    LRtmMsg noted;
    noted.m_number = 4;
    noted.m_body1 = "See this";
    LRtmAnno& a = noted.GetAnno();
    a.m_id1 = Ident("A");
    a.m_id2 = Ident("BC");
    a.m_start = 0x00050100;
    a.m_startColumn = 2;
    a.m_end = 0x00050300;
    a.m_endColumn = 9;
    a.m_text = "note";
    a.m_items = {"one", "two"};
    ASSERT_TRUE(store.Append(noted));

    const std::string header = "header kind=1 version=1 length=18 count=2 hidden=0\n";
    // 2 + header block (18 + 2 + 8 + 3 + 3 = 34) + 5 + 2 + 23
    const std::string first = "record owner=6d65 length=66 state=0 time=1234 number=3 colour=0000ff "
                              "to=[7270:Reporter] body1=Hello body2=xy\n";
    const std::string dump = Dump();
    if (dump.empty())
        return;
    EXPECT_EQ(dump.substr(0, header.size() + first.size()), header + first);
    EXPECT_NE(dump.find("annotation ids=41,4243 from=327936.2 to=328448.9 text=note items=one|two\n"),
              std::string::npos);
    EXPECT_EQ(dump.find("error"), std::string::npos) << dump;

    // And our own reader gives both back.
    CRtMessageStore reader(Context("me"), 12);
    ASSERT_TRUE(reader.Load(m_list));
    ASSERT_EQ(m_list.size(), 2u);
    EXPECT_EQ(m_list[0]->m_body1, "Hello");
    EXPECT_EQ(m_list[0]->m_body2, "xy");
    ASSERT_EQ(m_list[0]->m_addressees.size(), 1u);
    EXPECT_EQ(m_list[0]->m_addressees[0], reporter);  // found in the channel's list
    EXPECT_EQ(m_list[0]->m_flags, kRtmMsgStored);
    ASSERT_NE(m_list[1]->FindAnno(), nullptr);
    EXPECT_EQ(m_list[1]->FindAnno()->m_items, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(m_list[1]->m_flags & kRtmMsgHasAnno);
}

// Records of users A and B: A loads only A's visible records; hiding as A
// changes only A's state words, and the hidden count by A's visible ones.
// The header here is 20 bytes long: the extra two are skipped.
TEST_F(RtMsgStoreTest, EachUserSeesAndHidesOnlyOwnRecords)
{
    StoreBytes(20, 4, 1)
        .Record("A", 0, 1, "a-one")
        .Record("B", 0, 2, "b-one")
        .Record("A", 65535, 3, "a-hidden")
        .Record("A", 0, 4, "a-two")
        .WriteTo(StorePath());

    CRtMessageStore asA(Context("A"), 12);
    ASSERT_TRUE(asA.Load(m_list));
    ASSERT_EQ(m_list.size(), 2u);
    EXPECT_EQ(m_list[0]->m_body1, "a-one");
    EXPECT_EQ(m_list[1]->m_body1, "a-two");
    EXPECT_EQ(m_list[0]->m_colour, 0x332211u);
    ASSERT_EQ(m_users.size(), 1u);  // the unknown addressee joined the list
    EXPECT_EQ(m_users[0]->m_name, "Reporter");

    asA.Mark(m_list, false);
    EXPECT_TRUE(m_list[0]->m_flags & kRtmMsgHidden);
    const std::string dump = Dump();
    if (dump.empty())
        return;
    EXPECT_NE(dump.find("length=20 count=4 hidden=3"), std::string::npos) << dump;
    EXPECT_NE(dump.find("owner=42 length=63 state=0 "), std::string::npos) << dump;  // B untouched
    EXPECT_EQ(dump.find("owner=41 length=63 state=0 "), std::string::npos) << dump;

    // Shown again: the state words go back, nothing is appended twice.
    asA.Mark(m_list, true);
    const std::string shown = Dump();
    EXPECT_NE(shown.find("count=4 hidden=0"), std::string::npos) << shown;
    EXPECT_FALSE(m_list[0]->m_flags & kRtmMsgHidden);

    // An append keeps the longer header as it is and counts the record.
    LRtmMsg added;
    added.m_body1 = "a-three";
    ASSERT_TRUE(CRtMessageStore(Context("A"), 12).Append(added));
    const std::string appended = Dump();
    EXPECT_NE(appended.find("length=20 count=5 hidden=0"), std::string::npos) << appended;
    EXPECT_NE(appended.find("body1=a-three"), std::string::npos) << appended;
    EXPECT_EQ(appended.find("error"), std::string::npos) << appended;
}

TEST_F(RtMsgStoreTest, EmptyListShownWritesNothing)
{
    CRtMessageStore store(Context("A"), 12);
    store.Mark(m_list, true);
    EXPECT_FALSE(qvtest::Exists(StorePath()));
}

// A foreign file loads nothing and is not written over; a record whose
// blocks are out of order stops the load with what came before it.
TEST_F(RtMsgStoreTest, ForeignFileAndBrokenRecord)
{
    qvtest::WriteText(StorePath(), "NOPE and more bytes here");
    CRtMessageStore store(Context("A"), 12);
    EXPECT_FALSE(store.Load(m_list));
    EXPECT_TRUE(m_list.empty());
    LRtmMsg m;
    EXPECT_FALSE(store.Append(m));
    EXPECT_EQ(qvtest::ReadText(StorePath()), "NOPE and more bytes here");

    StoreBytes(18, 2, 0).Record("A", 0, 1, "good").Record("A", 0, 2, "bad", 7).WriteTo(StorePath());
    EXPECT_FALSE(store.Load(m_list));
    ASSERT_EQ(m_list.size(), 1u);
    EXPECT_EQ(m_list[0]->m_body1, "good");
}

// Bytes cut anywhere never read past the end.
TEST_F(RtMsgStoreTest, TruncatedStoresLoadWhatTheyHold)
{
    StoreBytes full(18, 2, 0);
    full.Record("A", 0, 1, "first").Record("A", 0, 2, "second").WriteTo(StorePath());
    const std::string bytes = qvtest::ReadText(StorePath());
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        qvtest::WriteText(StorePath(), bytes.substr(0, cut));
        std::vector<LRtmMsg*> list;
        CRtMessageStore(Context("A"), 12).Load(list);
        EXPECT_LE(list.size(), 2u);
        for (LRtmMsg* m : list)
            delete m;
    }
}

// A write that fails leaves the store as it was and says so.
TEST_F(RtMsgStoreTest, FailedAppendLeavesTheStore)
{
    CRtMessageStore store(Context("A"), 12);
    LRtmMsg first;
    first.m_body1 = "kept";
    ASSERT_TRUE(store.Append(first));
    const std::string before = qvtest::ReadText(StorePath());

    LRtmMsg second;
    second.m_body1 = "lost";
    {
        platform::fs::FaultyFileSystem fs([](const platform::fs::Call& c) {
            return c.op == platform::fs::Op::Write ? platform::fs::Fault::Error(ENOSPC)
                                                   : platform::fs::Fault::None();
        });
        EXPECT_FALSE(CRtMessageStore(Context("A"), 12).Append(second));
    }
    EXPECT_FALSE(second.m_flags & kRtmMsgStored);
    EXPECT_EQ(qvtest::ReadText(StorePath()), before);
}

// The realtime file loads the session's store once and stores through it.
TEST_F(RtMsgStoreTest, RealtimeFileLoadsOnceAndStores)
{
    CTranscriptFileQVRT file(12);
    file.SetMessageContext([this] { return Context("A"); });
    StoreBytes(18, 1, 0).Record("A", 0, 1, "old").WriteTo(StorePath());
    EXPECT_TRUE(file.LoadMessages());
    ASSERT_EQ(file.GetMessages()->size(), 1u);
    EXPECT_TRUE(file.LoadMessages());
    EXPECT_EQ(file.GetMessages()->size(), 1u);

    auto* fresh = new LRtmMsg;
    fresh->m_body1 = "new";
    file.GetMessages()->push_back(fresh);
    file.MarkMessages(true);
    EXPECT_TRUE(fresh->m_flags & kRtmMsgStored);
    std::vector<LRtmMsg*> again;
    CRtMessageStore(Context("A"), 12).Load(again);
    EXPECT_EQ(again.size(), 2u);
    for (LRtmMsg* m : again)
        delete m;
    for (LRtmMsg* m : *file.GetMessages())
        delete m;
}

// With no case open there is no store: nothing is read or written.
TEST_F(RtMsgStoreTest, NoCaseNoStore)
{
    RtMessageStoreContext none;
    CRtMessageStore store(none, 12);
    EXPECT_TRUE(store.GetPath().empty());
    LRtmMsg m;
    EXPECT_FALSE(store.Append(m));
    EXPECT_FALSE(store.Load(m_list));
}

}  // namespace
