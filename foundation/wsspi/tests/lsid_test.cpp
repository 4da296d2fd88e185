// Account SIDs: the binary layout, the text form (checked against
// libwbclient's own conversion) and the account domain of a user SID.
#include "foundation/wsspi/lsid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern "C" {
#include <wbclient.h>
}

namespace {

using QVFC::LSid;

LSid Make(uint64_t authority, std::vector<uint32_t> subs)
{
    return LSid::FromParts(authority, subs.data(),
                           static_cast<uint8_t>(subs.size()));
}

// The well-known Administrators alias as the platform stores it.
TEST(LSidTest, BinaryLayoutOfAWellKnownSid)
{
    const unsigned char administrators[] = {1, 2, 0, 0, 0, 0, 0, 5,
                                            0x20, 0, 0, 0, 0x20, 2, 0, 0};
    const LSid made = Make(5, {32, 544});
    ASSERT_EQ(made.GetLength(), sizeof administrators);
    EXPECT_EQ(std::memcmp(made.GetSid(), administrators, sizeof administrators),
              0);
    const LSid read(administrators, sizeof administrators);
    EXPECT_TRUE(read.IsValid());
    EXPECT_EQ(read.ToString(), "S-1-5-32-544");
}

// Text form and account domain; the text agrees with libwbclient, which also
// parses it back to the same bytes.
TEST(LSidTest, TextFormAndAccountDomain)
{
    struct Row {
        const char* name;
        uint64_t authority;
        std::vector<uint32_t> subs;
        const char* text;
        const char* domain;
    } const rows[] = {
        {"domain user", 5, {21, 1004336348, 1177238915, 682003330, 1104},
         "S-1-5-21-1004336348-1177238915-682003330-1104",
         "S-1-5-21-1004336348-1177238915-682003330"},
        {"largest numbers", 5, {21, 4294967295u, 4294967295u, 4294967295u, 500},
         "S-1-5-21-4294967295-4294967295-4294967295-500",
         "S-1-5-21-4294967295-4294967295-4294967295"},
        {"domain SID itself", 5, {21, 1, 2, 3}, "S-1-5-21-1-2-3",
         "S-1-5-21-1-2-3"},
        {"too short for a domain", 5, {21, 1, 2}, "S-1-5-21-1-2", ""},
        {"local system", 5, {18}, "S-1-5-18", ""},
        {"builtin alias", 5, {32, 544}, "S-1-5-32-544", ""},
        {"unix user of winbind", 22, {1, 1000}, "S-1-22-1-1000", ""},
        {"21 under another authority", 4, {21, 1, 2, 3, 4}, "S-1-4-21-1-2-3-4",
         ""},
        {"everyone", 1, {0}, "S-1-1-0", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LSid sid = Make(row.authority, row.subs);
        ASSERT_TRUE(sid.IsValid());
        EXPECT_EQ(sid.ToString(), row.text);
        EXPECT_EQ(QVFC::GetDomainSidText(sid), row.domain);

        struct wbcDomainSid parsed;
        ASSERT_TRUE(WBC_ERROR_IS_OK(wbcStringToSid(row.text, &parsed)));
        char theirs[WBC_SID_STRING_BUFLEN];
        wbcSidToStringBuf(&parsed, theirs, sizeof theirs);
        EXPECT_EQ(sid.ToString(), theirs);
        uint64_t authority = 0;
        for (int i = 0; i < 6; ++i)
            authority = authority << 8 | parsed.id_auth[i];
        EXPECT_EQ(authority, row.authority);
        ASSERT_EQ(parsed.num_auths, row.subs.size());
        for (size_t i = 0; i < row.subs.size(); ++i)
            EXPECT_EQ(parsed.sub_auths[i], row.subs[i]);
    }
}

// Authorities of 2^32 and more are written in upper-case hex, as the platform
// does; libwbclient differs (lower case, and hex from 2^32 - 1 on), so it is
// no reference here.
TEST(LSidTest, WideAuthorityInHex)
{
    EXPECT_EQ(Make(0xFFFFFFFFull, {7}).ToString(), "S-1-4294967295-7");
    EXPECT_EQ(Make(0x123456789ABCull, {1}).ToString(), "S-1-0x123456789ABC-1");
    EXPECT_EQ(Make(0x100000000ull, {}).ToString(), "S-1-0x000100000000");
    EXPECT_FALSE(Make(1ull << 48, {1}).IsValid());
}

// Bytes that do not form a SID give no text and no domain, and are never
// read beyond their length.
TEST(LSidTest, MalformedBytes)
{
    const unsigned char good[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
    struct Row {
        const char* name;
        std::vector<unsigned char> bytes;
    } const rows[] = {
        {"empty", {}},
        {"header only, count 1", {good, good + 8}},
        {"one byte extra", {1, 0, 0, 0, 0, 0, 0, 5, 0}},
        {"revision 2", {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}},
        {"sixteen sub-authorities", std::vector<unsigned char>(8 + 64, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<unsigned char> bytes = row.bytes;
        if (bytes.size() == 72) {
            bytes[0] = 1;
            bytes[1] = 16;
        }
        const LSid sid(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_FALSE(sid.IsValid());
        EXPECT_EQ(sid.ToString(), "");
        EXPECT_EQ(QVFC::GetDomainSidText(sid), "");
        EXPECT_EQ(sid.GetSubAuthority(0), 0u);
    }
    EXPECT_TRUE(LSid(good, sizeof good).IsValid());
}

TEST(LSidTest, CopiesOwnTheirBytes)
{
    LSid copy;
    {
        const LSid original = Make(5, {21, 1, 2, 3, 1000});
        copy = original;
        LSid moved(std::move(copy));
        copy = moved;
    }
    EXPECT_EQ(copy.ToString(), "S-1-5-21-1-2-3-1000");
}

// No winbind daemon here: the process user has no SID, and no domain text.
TEST(LSidTest, ProcessUserWithoutWinbind)
{
    if (WBC_ERROR_IS_OK(wbcPing()))
        GTEST_SKIP() << "a winbind daemon answers";
    EXPECT_FALSE(QVFC::GetProcessUserSid().IsValid());
    EXPECT_EQ(QVFC::GetDomainSidText(), "");
}

}  // namespace
