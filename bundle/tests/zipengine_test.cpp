// The zip engine: archives written, read back and checked with unzip and
// zipinfo; archives written by zip read back; damaged and hostile archives
// refused or reported.
#include "bundle/zipengine.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/bytes.h"
#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bundletest;

using qvtest::Bytes;

// Checks the zip engine from two sides: through its own calls and through the raw bytes of the
// archives it writes. WriteArchive turns a list of members into source files and then an archive,
// and ExpectReadsBack streams that archive back and compares it with the same list. The damage
// tests load a good archive into memory, change chosen header fields or data bytes by offset,
// write the result under another name and expect a refusal or an error code. Those offsets rest on
// the layout that LayoutFieldsAgree pins down: no extra fields, no comments, and an end record in
// the last 22 bytes. Injected read and write faults cover failures that changed bytes cannot
// produce.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators copy raw bytes without skipping whitespace. A file that does not
    // open yields an empty vector, so check the size before counting back from the end.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // Truncation matters because the damage tests write one case after another to the same
    // bad.zip; a shorter case must not keep the tail of a longer one. The stream closes on return,
    // before the engine opens the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

uint32_t Le32(const Bytes& b, size_t at)
{
    // Each byte is widened before the shift, so the top byte cannot run into the sign bit of an
    // int. There is no bounds check: at + 3 must lie inside the vector.
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

uint16_t Le16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

void PutLe32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        // The lowest byte goes first and the cast drops the rest: 0x7FFFFFF0 is written as F0 FF
        // FF 7F. The bytes are overwritten in place, so the vector keeps its length and later
        // offsets stay valid.
        b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

struct Member {
    std::string name;
    Bytes data;
    // The default lets a list such as {"a", TextBytes("aaa")} mean a deflated member.
    bool stored = false;
};

// Writes the members' sources into dir and the archive at path.
int32_t WriteArchive(const std::string& dir, const std::string& path, const std::vector<Member>& members,
                     int32_t level = 6)
{
    std::vector<std::string> sources;
    std::vector<const char*> srcs;
    std::vector<const char*> names;
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < members.size(); ++i) {
        // Sources are named by position, not by member name, so member names with slashes,
        // backslashes or differences in case alone need no matching files or folders on disk.
        sources.push_back(dir + "/src" + std::to_string(i));
        WriteBytes(sources.back(), members[i].data);
        stored.push_back(members[i].stored ? 1 : 0);
    }
    // The pointers are collected in a second pass, once sources has stopped growing. Taken in the
    // first loop they could dangle, since a growing vector moves its strings and short strings
    // hold their characters inside the object.
    for (size_t i = 0; i < members.size(); ++i) {
        srcs.push_back(sources[i].c_str());
        names.push_back(members[i].name.c_str());
    }
    ZlibEngineEx engine;
    return engine.CreateArchive(static_cast<int32_t>(members.size()), srcs.data(), names.data(), path.c_str(), level,
                                stored.data());
}

// Reads every member back; fails the test on any difference.
void ExpectReadsBack(const std::string& path, const std::vector<Member>& members)
{
    // An ASSERT that fails in here returns from this helper alone; the calling test is marked as
    // failed but carries on with its next line.
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(path.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(engine.GetEntryCount(archive), static_cast<int32_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        const auto index = static_cast<int32_t>(i);
        EXPECT_STREQ(engine.GetEntryName(archive, index), members[i].name.c_str());
        EXPECT_EQ(engine.GetEntrySize(archive, index), members[i].data.size());
        // Streamed in odd-sized pieces.
        ASSERT_EQ(engine.OpenEntry(archive, index), archive);
        Bytes got;
        // 777 divides none of the large sample sizes, so reads end at uneven places: 20000 bytes
        // are 25 full pieces and a last one of 575.
        uint8_t piece[777];
        while (uint32_t n = engine.ReadEntry(piece, sizeof piece, archive)) {
            got.insert(got.end(), piece, piece + n);
        }
        // A zero from ReadEntry ends the loop for a finished member and for a damaged one alike.
        // The result of CloseEntry tells them apart, so it is checked as well as the bytes.
        EXPECT_EQ(engine.CloseEntry(archive), 0);
        EXPECT_EQ(got, members[i].data);
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

std::vector<Member> SampleMembers()
{
    // The fixed seed repeats the same generator sequence on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 900; ++i) {
        text += "Line " + std::to_string(i) + " of the transcript.\r\n";
    }
    // The order here is the order in the archive. Tests rely on it for the indexes, and the six
    // entries match the "6 files" expected from zipinfo, so a new member means changing that text
    // too.
    return {
        {"bundle.xml", TextBytes("<Bundle/>"), false},
        {"empty-deflated.txt", {}, false},
        {"empty-stored.txt", {}, true},
        {"Transcripts/big.ptx", qvtest::RandomBytes(rng, 20000), true},
        {"Exhibits/long.txt", TextBytes(text), false},
        {"random.bin", qvtest::RandomBytes(rng, 9000), false},
    };
}

class ZipEngineTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each gets its own folder and
    // archive names such as a.zip or o.zip can be used in more than one test.
    qvtest::TempDir dir{"zipengine-"};
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
};

// Each shape written (deflated, stored, empty, multi-buffer, incompressible)
// reads back byte for byte and passes unzip's own test.
TEST_F(ZipEngineTest, WrittenArchiveReadsBackAndPassesUnzip)
{
    const auto members = SampleMembers();
    const std::string zip = Path("a.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, members), kZipOk);
    ExpectReadsBack(zip, members);

    // The skip comes after the engine's own read-back, so that part is still tested on machines
    // without the tools.
    if (!qvtest::ToolAvailable("unzip") || !qvtest::ToolAvailable("zipinfo")) {
        GTEST_SKIP() << "unzip or zipinfo missing";
    }
    EXPECT_TRUE(qvtest::RunTool({"unzip", "-tq", zip}).has_value());
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        auto out = qvtest::RunTool({"unzip", "-p", zip, m.name});
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, m.data);
    }
    // zipinfo shows the method, the archive attribute (made on NTFS) and
    // the fixed stamp.
    auto listing = qvtest::RunToolText({"zipinfo", "-l", "-T", zip});
    ASSERT_TRUE(listing.has_value());
    EXPECT_NE(listing->find("-rw-a--     2.3 ntf"), std::string::npos) << *listing;
    EXPECT_NE(listing->find("stor 20001205.135542 Transcripts/big.ptx"), std::string::npos) << *listing;
    EXPECT_NE(listing->find("defN 20001205.135542 random.bin"), std::string::npos) << *listing;
    EXPECT_NE(listing->find("6 files"), std::string::npos) << *listing;
}

// The bytes of the layout: local headers, central records and end record
// agree, with the fixed fields and no extra fields or data descriptors.
TEST_F(ZipEngineTest, LayoutFieldsAgree)
{
    const auto members = SampleMembers();
    const std::string zip = Path("a.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, members), kZipOk);
    const Bytes b = ReadBytes(zip);
    // The end record without a comment is 22 bytes. The check comes first because end would wrap
    // round to a huge offset for a shorter file.
    ASSERT_GE(b.size(), 22u);
    const size_t end = b.size() - 22;
    ASSERT_EQ(Le32(b, end), 0x06054B50u);
    // In the end record, offsets 8 and 10 hold the entry count for this disk and in total, 12 the
    // directory's size, 16 its offset and 20 the length of the archive comment.
    EXPECT_EQ(Le16(b, end + 8), members.size());
    EXPECT_EQ(Le16(b, end + 10), members.size());
    EXPECT_EQ(Le16(b, end + 20), 0);
    size_t central = Le32(b, end + 16);
    size_t directorySize = 0;
    // Running total of where the next local header must start. It begins at 0 and moves past
    // header, name and compressed data, so a gap or an overlap between members shows at the next
    // one.
    size_t expectedLocal = 0;
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        ASSERT_EQ(Le32(b, central), 0x02014B50u);
        // The low byte 0x17 is 23, shown by zipinfo as 2.3, and the high byte 0x0B is the system
        // it lists as ntf.
        EXPECT_EQ(Le16(b, central + 4), 0x0B17);
        EXPECT_EQ(Le16(b, central + 6), 20);
        EXPECT_EQ(Le16(b, central + 8), 0);
        // Method 0 is stored and 8 is deflate. An empty member that is not marked stored still
        // goes through deflate.
        EXPECT_EQ(Le16(b, central + 10), m.stored ? 0 : 8);
        EXPECT_EQ(Le32(b, central + 12), kZipFixedStamp);
        EXPECT_EQ(Le16(b, central + 30), 0);
        EXPECT_EQ(Le16(b, central + 32), 0);
        EXPECT_EQ(Le16(b, central + 36), 1);
        EXPECT_EQ(Le32(b, central + 38), 0x81B60020u);
        // The record points back to its local header. From here the two are compared: bytes 8 to
        // 25 of the header must equal bytes 10 to 27 of the record, because the record has one
        // extra two-byte version field in front.
        const size_t local = Le32(b, central + 42);
        EXPECT_EQ(local, expectedLocal);
        ASSERT_EQ(Le32(b, local), 0x04034B50u);
        EXPECT_EQ(Le16(b, local + 4), 20);
        EXPECT_EQ(Le16(b, local + 6), 0);  // no data descriptor
        // Method, stamp, CRC and both sizes: the same bytes as the record.
        EXPECT_TRUE(std::equal(b.begin() + long(local + 8), b.begin() + long(local + 26), b.begin() + long(central + 10)));
        EXPECT_EQ(Le16(b, local + 28), 0);
        const uint16_t nameLength = Le16(b, local + 26);
        // The name follows the fixed 30 bytes directly. With a ten-letter name such as bundle.xml,
        // the data of the first member starts at byte 40.
        EXPECT_EQ(std::string(b.begin() + long(local + 30), b.begin() + long(local + 30 + nameLength)), m.name);
        EXPECT_EQ(Le32(b, central + 24), m.data.size());
        if (m.stored) {
            // Stored data is copied as it is, so the compressed size must equal the plain one. For
            // other deflated members the size is not pinned, since it depends on the compressor.
            EXPECT_EQ(Le32(b, central + 20), m.data.size());
        } else if (m.data.empty()) {
            EXPECT_EQ(Le32(b, central + 20), 2u);  // the deflate stream of nothing
        }
        if (m.data.empty()) {
            // The CRC-32 of no bytes is 0, whichever method is used.
            EXPECT_EQ(Le32(b, central + 16), 0u);
        }
        // The extra field length was expected to be 0 above, so it is left out of this sum.
        expectedLocal = local + 30 + nameLength + Le32(b, central + 20);
        directorySize += 46 + Le16(b, central + 28);
        central += 46 + Le16(b, central + 28);
    }
    // After the last member the running offset is the end of its data, which must be exactly where
    // the directory starts.
    EXPECT_EQ(Le32(b, end + 16), expectedLocal);
    EXPECT_EQ(Le32(b, end + 12), directorySize);
}

// The cases run in order and share one engine and one target name. The source path starts out
// absent, then gets a file, so that the later cases get past opening the source and fail for their
// own reason. After the refusals that name none.zip, the file must not exist.
TEST_F(ZipEngineTest, CreateRefusals)
{
    ZlibEngineEx engine;
    const std::string zip = Path("none.zip");
    const char* names[] = {"a"};
    const std::string missing = Path("missing");
    const char* sources[] = {missing.c_str()};
    // No members: nothing is created.
    EXPECT_EQ(engine.CreateArchive(0, sources, names, zip.c_str(), 6, nullptr), kZipNoSource);
    EXPECT_FALSE(Exists(zip));
    // A source that cannot be opened: no partial archive stays.
    EXPECT_EQ(engine.CreateArchive(1, sources, names, zip.c_str(), 6, nullptr), kZipNoSource);
    EXPECT_FALSE(Exists(zip));
    // An archive in a folder that does not exist.
    WriteBytes(missing, TextBytes("x"));
    const std::string nowhere = Path("no/such/folder.zip");
    EXPECT_EQ(engine.CreateArchive(1, sources, names, nowhere.c_str(), 6, nullptr), kZipCannotCreate);
    // A level deflate does not know is deflate's error.
    EXPECT_EQ(engine.CreateArchive(1, sources, names, zip.c_str(), 42, nullptr), -2);  // zlib's Z_STREAM_ERROR
    EXPECT_FALSE(Exists(zip));
    // A source that fails while it is read is not taken as ending there.
    {
        // The handler returns an errno to fail an operation and 0 to let it through. It matches
        // reads of the source alone, and the braces end the fault before the next case.
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Read && path == missing ? EIO : 0;
        });
        EXPECT_EQ(engine.CreateArchive(1, sources, names, zip.c_str(), 6, nullptr), kZipNoSource);
    }
    EXPECT_FALSE(Exists(zip));
    // A source beyond the 32-bit sizes of the layout (a sparse file).
    const std::string huge = Path("huge");
    {
        std::ofstream touch(huge);
    }
    // 0x100000000 is 4294967296, one more than the largest value a 32-bit size field can hold. The
    // file has to exist before truncate can extend it, hence the stream opened and closed above.
    ASSERT_EQ(truncate(huge.c_str(), 0x100000000ll), 0);
    const char* hugeSources[] = {huge.c_str()};
    EXPECT_EQ(engine.CreateArchive(1, hugeSources, names, zip.c_str(), 6, nullptr), kZipTooLarge);
    EXPECT_FALSE(Exists(zip));
}

// Names are written byte for byte, backslashes included, and looked up with
// ASCII case ignored (the first of two that differ only in case).
TEST_F(ZipEngineTest, NamesKeptAndFoundWithoutCase)
{
    const std::vector<Member> members = {
        {"bundle.xml", TextBytes("first"), false},
        {"BUNDLE.xml", TextBytes("second"), false},
        {"Exhibits\\E1.pex", TextBytes("pex"), true},
    };
    const std::string zip = Path("n.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, members), kZipOk);
    ExpectReadsBack(zip, members);
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    // Members 0 and 1 both match when case is ignored, and the lower index wins.
    EXPECT_EQ(engine.FindEntry(archive, "BUNDLE.XML"), 0);
    EXPECT_EQ(engine.FindEntry(archive, "exhibits\\e1.PEX"), 2);
    // A slash does not match a backslash: folding covers letter case and leaves separators alone.
    EXPECT_EQ(engine.FindEntry(archive, "Exhibits/E1.pex"), -1);
    EXPECT_EQ(engine.FindEntry(archive, nullptr), -1);
    EXPECT_EQ(engine.FindEntry(nullptr, "bundle.xml"), -1);
    // With three members, 3 is the first index out of range. The name comes back null, but the
    // size comes back 0, which looks the same as an empty member.
    EXPECT_EQ(engine.GetEntryName(archive, 3), nullptr);
    EXPECT_EQ(engine.GetEntryName(archive, -1), nullptr);
    EXPECT_EQ(engine.GetEntrySize(archive, 3), 0u);
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// The calling order: one member at a time, the archive closed last.
TEST_F(ZipEngineTest, OneOpenMemberAtATime)
{
    const std::string zip = Path("o.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, {{"a", TextBytes("aaa")}, {"b", TextBytes("bbbb")}, {"e", {}}}), kZipOk);
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(engine.OpenEntry(nullptr, 0), nullptr);
    EXPECT_EQ(engine.OpenEntry(archive, 3), nullptr);
    // No member is open yet; the two OpenEntry calls before this were refused and left nothing to
    // close.
    EXPECT_EQ(engine.CloseEntry(archive), -1);
    ASSERT_EQ(engine.OpenEntry(archive, 0), archive);
    // Member 0 stays open from here until CloseEntry succeeds below. The refusals in between must
    // not disturb it, which the read of its three bytes shows.
    EXPECT_EQ(engine.OpenEntry(archive, 1), nullptr);
    // A refused close leaves the archive open and still owned by the caller, who has to close the
    // member and then call again.
    EXPECT_EQ(engine.CloseArchive(archive), -1);
    char buffer[8];
    EXPECT_EQ(engine.ReadEntry(nullptr, 8, archive), 0u);
    EXPECT_EQ(engine.ReadEntry(buffer, 0, archive), 0u);
    // The engine's one stream serves one open member, in any archive.
    ZipArchive* other = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(engine.OpenEntry(other, 1), nullptr);
    EXPECT_EQ(engine.ReadEntry(buffer, 8, other), 0u);
    // This archive closes while a member of the other one is open, because the refusal applies to
    // the archive that holds the open member.
    EXPECT_EQ(engine.CloseArchive(other), 0);
    // Eight bytes are asked for and three are left, so a short count is normal. The next call
    // returns 0 for the end.
    EXPECT_EQ(engine.ReadEntry(buffer, 8, archive), 3u);
    EXPECT_EQ(engine.ReadEntry(buffer, 8, archive), 0u);
    EXPECT_EQ(engine.CloseEntry(archive), 0);
    // Still usable after the refused close.
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(engine.ReadEntryToBuffer(archive, 1, &block, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(block, "bbbb", 4), 0);
    // The block belongs to the caller and is released with free.
    std::free(block);
    // An empty member gives no block.
    EXPECT_FALSE(engine.ReadEntryToBuffer(archive, 2, &block, &size));
    // block still held the address freed above, so a null here shows that the failed call clears
    // the pointer itself.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(engine.CloseArchive(archive), 0);
    EXPECT_EQ(engine.CloseArchive(nullptr), -1);
    // The mode is checked: "rb" is refused although the same file opened with "r" above.
    EXPECT_EQ(engine.OpenArchive(zip.c_str(), "rb"), nullptr);
    EXPECT_EQ(engine.OpenArchive(zip.c_str(), nullptr), nullptr);
    EXPECT_EQ(engine.OpenArchive(Path("missing.zip").c_str(), "r"), nullptr);
}

// A stream the caller opened stays the caller's.
TEST_F(ZipEngineTest, BorrowedStreamStaysOpen)
{
    const std::string zip = Path("s.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, {{"m.txt", TextBytes("member")}}), kZipOk);
    FILE* stream = std::fopen(zip.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchiveStream(stream);
    ASSERT_NE(archive, nullptr);
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(engine.ReadEntryToBuffer(archive, 0, &block, &size));
    EXPECT_EQ(std::string(static_cast<char*>(block), size), "member");
    std::free(block);
    EXPECT_EQ(engine.CloseArchive(archive), 0);
    // CloseArchive must leave the stream open for these calls to work. The first byte is the P
    // that starts a local header's signature.
    EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0);  // still open
    EXPECT_EQ(std::fgetc(stream), 'P');
    std::fclose(stream);
}

// Archives that zip writes (extra fields in the local headers, folders,
// stored and deflated members) read back.
TEST_F(ZipEngineTest, ReadsArchivesWrittenByZip)
{
    if (!qvtest::ToolAvailable("zip") || !qvtest::ToolAvailable("env")) {
        GTEST_SKIP() << "zip missing";
    }
    const std::string src = Path("src");
    ASSERT_EQ(mkdir(src.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((src + "/Transcripts").c_str(), 0700), 0);
    std::mt19937 rng(3);
    const Bytes big = qvtest::RandomBytes(rng, 10000);
    std::string text;
    for (int i = 0; i < 500; ++i) {
        text += "repeated text " + std::to_string(i % 7) + "\n";
    }
    WriteBytes(src + "/bundle.xml", TextBytes(text));
    WriteBytes(src + "/Transcripts/t.ptx", big);
    WriteBytes(src + "/empty", {});
    const std::string zip = Path("z.zip");
    // Running zip inside src keeps the member names relative, so they match the list that
    // ExpectReadsBack gets. The order of the arguments gives the order of the indexes.
    ASSERT_TRUE(qvtest::RunTool({"env", "-C", src, "zip", "-q", "-X", zip, "bundle.xml", "Transcripts/t.ptx", "empty"})
                    .has_value());
    const std::string zip0 = Path("z0.zip");
    // Option -0 stores without compressing, so this archive covers zip's stored members.
    ASSERT_TRUE(qvtest::RunTool({"env", "-C", src, "zip", "-q", "-0", zip0, "bundle.xml"}).has_value());
    ExpectReadsBack(zip, {{"bundle.xml", TextBytes(text)}, {"Transcripts/t.ptx", big}, {"empty", {}}});
    ExpectReadsBack(zip0, {{"bundle.xml", TextBytes(text)}});
    // zip's own extra fields make the local header longer than ours.
    const Bytes b = ReadBytes(zip0);
    // Offset 28 of the first local header is its extra field length. Above zero, it shows that the
    // reader found the data by using this length and not by assuming 30 bytes plus the name.
    EXPECT_GT(Le16(b, 28), 0);
}

// Archives the reader must refuse to open.
TEST_F(ZipEngineTest, UnreadableDirectoriesAreRefused)
{
    const std::string zip = Path("r.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, {{"a.txt", TextBytes("alpha")}, {"b.txt", TextBytes("beta")}}), kZipOk);
    const Bytes good = ReadBytes(zip);
    const size_t end = good.size() - 22;
    const size_t central = Le32(good, end + 16);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The offsets refer to the undamaged archive and each case starts from a fresh copy. Both
    // names are five letters long, so a record takes 46 + 5 = 51 bytes and central + 51 is the
    // first byte of the second record.
    const std::vector<Case> cases = {
        {"comment at the end",
         [&](Bytes& b) {
             // The length field is set to match the three bytes added, so the format itself allows
             // this archive; the reader refuses it for having a comment at all.
             b[end + 20] = 3;
             b.insert(b.end(), {'a', 'b', 'c'});
         }},
        {"name longer than 255 bytes",
         [&](Bytes& b) {
             // Second record's name grows to 300 bytes.
             const size_t second = central + 46 + 5;
             // 300 is stored as 44 and 1, low byte first. The 295 added letters join the five
             // already there.
             b[second + 28] = 300 & 0xFF;
             b[second + 29] = 300 >> 8;
             b.insert(b.begin() + long(second + 46 + 5), 295, 'x');
             // The insertion has moved the end record by 295, so it is found again from the new
             // size. The directory still starts at the same offset; with its size corrected, the
             // long name is what remains to refuse.
             PutLe32(b, b.size() - 22 + 12, Le32(b, b.size() - 22 + 12) + 295);
         }},
        {"directory offset past the end", [&](Bytes& b) { PutLe32(b, end + 16, 0x7FFFFFF0u); }},
        {"entry count beyond the directory",
         [&](Bytes& b) {
             b[end + 10] = 0xFF;
             b[end + 11] = 0xFF;
         }},
        {"zero inside a name", [&](Bytes& b) { b[central + 46 + 1] = 0; }},
        {"bad central signature", [&](Bytes& b) { b[central + 46 + 5] = 'Q'; }},
        {"truncated", [&](Bytes& b) { b.resize(end + 10); }},
        {"empty file", [&](Bytes& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        const std::string bad = Path("bad.zip");
        WriteBytes(bad, b);
        ZlibEngineEx engine;
        ZipArchive* archive = engine.OpenArchive(bad.c_str(), "r");
        EXPECT_EQ(archive, nullptr);
        if (archive != nullptr) {
            (void)engine.CloseArchive(archive);  // the archive was only read
        }
    }
}

// Members that overlap do not open: several records on one local header
// (each would inflate the same data again), or data running into the next
// member. unzip -t refuses the shared header as well.
TEST_F(ZipEngineTest, OverlappingMembersAreRefused)
{
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "overlapping member text " + std::to_string(i) + "\n";
    }
    const std::string zip = Path("o.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, {{"a.txt", TextBytes(text)}, {"b.txt", TextBytes("beta")}}), kZipOk);
    const Bytes good = ReadBytes(zip);
    // The helper that builds the shared archive is given the bytes as a string.
    const std::string goodText(good.begin(), good.end());

    const std::string shared = Path("shared.zip");
    WriteText(shared, ShareOneLocalHeader(goodText, 0, 6));
    {
        ZlibEngineEx engine;
        ZipArchive* archive = engine.OpenArchive(shared.c_str(), "r");
        ASSERT_NE(archive, nullptr);  // the directory itself reads
        ASSERT_EQ(engine.GetEntryCount(archive), 6);
        // Even the first record on the shared header is refused, not just the repeats. A refused
        // OpenEntry leaves no member open, which is why CloseArchive succeeds after the loop.
        for (int32_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(engine.OpenEntry(archive, i), nullptr);
            EXPECT_EQ(engine.GetLastResult(), kZipBadData);
            void* block = nullptr;
            uint32_t size = 0;
            EXPECT_FALSE(engine.ReadEntryToBuffer(archive, i, &block, &size));
            EXPECT_EQ(block, nullptr);
        }
        EXPECT_EQ(engine.CloseArchive(archive), kZipOk);
    }
    if (qvtest::ToolAvailable("unzip")) {
        // The two runs belong together: unzip accepts the archive this one was made from, so its
        // refusal comes from the sharing and not from the sample itself.
        EXPECT_FALSE(qvtest::RunTool({"unzip", "-tqq", shared}).has_value());
        EXPECT_TRUE(qvtest::RunTool({"unzip", "-tqq", zip}).has_value());
    }

    // The first member's data declared 5 bytes longer: it runs into the
    // second member's header, which still reads.
    Bytes into = good;
    const size_t central0 = Le32(into, into.size() - 22 + 16);
    // Offset 20 is the compressed size. It is raised in the directory alone; the local header
    // keeps the true value.
    PutLe32(into, central0 + 20, Le32(into, central0 + 20) + 5);
    const std::string intoPath = Path("into.zip");
    WriteBytes(intoPath, into);
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(intoPath.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(engine.OpenEntry(archive, 0), nullptr);
    EXPECT_EQ(engine.GetLastResult(), kZipBadData);
    void* block = nullptr;
    uint32_t size = 0;
    // The same archive still works after the refusal, and the second member is readable because
    // its own header and data were not touched.
    ASSERT_TRUE(engine.ReadEntryToBuffer(archive, 1, &block, &size));
    EXPECT_EQ(std::string(static_cast<char*>(block), size), "beta");
    std::free(block);
    EXPECT_EQ(engine.CloseArchive(archive), kZipOk);
}

// Damaged member data is reported, never returned as a complete member.
TEST_F(ZipEngineTest, DamagedMembersAreReported)
{
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "member text " + std::to_string(i) + "\n";
    }
    const std::string zip = Path("d.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, {{"deflated.txt", TextBytes(text)}, {"stored.txt", TextBytes(text), true}}),
              kZipOk);
    const Bytes good = ReadBytes(zip);
    const size_t end = good.size() - 22;
    const size_t central0 = Le32(good, end + 16);
    // The offsets count name lengths by hand: deflated.txt has 12 letters and stored.txt has 10.
    // Renaming a member means changing them here as well.
    const size_t central1 = central0 + 46 + 12;
    const size_t data0 = 30 + 12;
    const size_t local1 = Le32(good, central1 + 42);
    const size_t data1 = local1 + 30 + 10;

    struct Case {
        const char* name;
        int32_t index;
        std::function<void(Bytes&)> damage;
        bool opens;  // false: OpenEntry refuses it at once
    };
    // Where opens is true, the headers are plausible and the fault comes out while the data is
    // read. The others are refused from the header fields: the text is 4690 bytes, so even
    // uncompressed it could not grow to the declared 0xFFFFFFF0, as deflate expands by about 1032
    // to 1 at most.
    const std::vector<Case> cases = {
        {"deflated data changed", 0, [&](Bytes& b) { b[data0 + 20] ^= 0x55; }, true},
        {"stored data changed", 1, [&](Bytes& b) { b[data1 + 100] ^= 0x01; }, true},
        {"CRC in the directory changed", 0, [&](Bytes& b) { b[central0 + 16] ^= 0x01; }, true},
        {"declared size too small", 0, [&](Bytes& b) { PutLe32(b, central0 + 24, Le32(b, central0 + 24) - 10); }, true},
        {"declared size too large", 0, [&](Bytes& b) { PutLe32(b, central0 + 24, Le32(b, central0 + 24) + 10); }, true},
        {"compressed size cut short", 0, [&](Bytes& b) { PutLe32(b, central0 + 20, 20); }, true},
        {"local header offset past the directory", 1, [&](Bytes& b) { PutLe32(b, central1 + 42, uint32_t(central0)); },
         false},
        {"local signature broken", 1, [&](Bytes& b) { b[local1] = 'X'; }, false},
        {"data runs into the directory", 1, [&](Bytes& b) { PutLe32(b, central1 + 20, 0x00FFFFFF); }, false},
        {"size beyond any deflate ratio", 0, [&](Bytes& b) { PutLe32(b, central0 + 24, 0xFFFFFFF0u); }, false},
        {"unknown method", 0, [&](Bytes& b) { b[central0 + 10] = 12; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        const std::string bad = Path("bad.zip");
        WriteBytes(bad, b);
        ZlibEngineEx engine;
        ZipArchive* archive = engine.OpenArchive(bad.c_str(), "r");
        ASSERT_NE(archive, nullptr);
        void* block = nullptr;
        uint32_t size = 0;
        EXPECT_FALSE(engine.ReadEntryToBuffer(archive, c.index, &block, &size));
        EXPECT_EQ(block, nullptr);
        // The exact code is left open here, as the cases fail for different reasons.
        EXPECT_NE(engine.GetLastResult(), kZipOk);
        // Streamed, the damage shows when the member is closed.
        if (c.opens) {
            ASSERT_EQ(engine.OpenEntry(archive, c.index), archive);
            char piece[100];
            // Pieces may come out before the damage is met, so a caller that streams must not
            // trust them until CloseEntry has returned 0.
            while (engine.ReadEntry(piece, sizeof piece, archive) != 0) {
            }
            EXPECT_EQ(engine.CloseEntry(archive), kZipBadData);
        } else {
            EXPECT_EQ(engine.OpenEntry(archive, c.index), nullptr);
        }
        // The other member is unharmed where its bytes are.
        EXPECT_EQ(engine.CloseArchive(archive), 0);
    }
}

// An archive several read-ahead windows long: runs of small members that
// straddle the window's edges, stored members read through the window and
// past it, a deflated member longer than the window and a long text that
// inflates in one step.
std::vector<Member> LargeMembers()
{
    // One generator feeds both the random bytes and the texts, so adding or moving a member
    // changes the contents of those after it.
    std::mt19937 rng(29);
    auto text = [&](size_t bytes) {
        std::string t;
        while (t.size() < bytes) {
            t += "Q. Did you sign exhibit " + std::to_string(rng() % 1000) + "? A. I did.\n";
        }
        // Cuts the last line so that the text has exactly the size asked for.
        t.resize(bytes);
        return TextBytes(t);
    };
    std::vector<Member> members;
    auto smallRun = [&](const std::string& prefix) {
        // Every third member is stored random data and the rest deflated text. The sizes grow with
        // i, from 200 to 599 bytes stored and 301 to 698 for the text, so members fall at varying
        // distances from a window's edge.
        for (int i = 0; i < 400; ++i) {
            members.push_back({prefix + std::to_string(i), i % 3 == 0 ? qvtest::RandomBytes(rng, 200 + i) : text(300 + i),
                               i % 3 == 0});
        }
    };
    smallRun("first/");
    members.push_back({"big-stored.bin", qvtest::RandomBytes(rng, 300000), true});
    members.push_back({"mid-stored.bin", qvtest::RandomBytes(rng, 40000), true});
    members.push_back({"big-random.bin", qvtest::RandomBytes(rng, 600000), false});
    members.push_back({"big-text.txt", text(1000000), false});
    smallRun("last/");
    return members;
}

int32_t IndexOf(const std::vector<Member>& members, const std::string& name)
{
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    // Callers check for -1 before using the index, so a misspelt name fails the test at that
    // point.
    return -1;
}

// Where member index's data starts in the archive bytes, and its length,
// from the central directory.
std::pair<size_t, size_t> DataOf(const Bytes& b, int32_t index)
{
    size_t central = Le32(b, b.size() - 22 + 16);
    for (int32_t i = 0; i < index; ++i) {
        // Steps over the fixed part and the name only. That is enough for archives from this
        // engine, whose records have no extra field or comment; records that do have them would be
        // misread.
        central += 46 + Le16(b, central + 28);
    }
    const size_t local = Le32(b, central + 42);
    // The length is the compressed size, so for deflated members an offset into it is a place in
    // the deflate stream, not in the text.
    return {local + 30 + Le16(b, local + 26) + Le16(b, local + 28), Le32(b, central + 20)};
}

// Every member reads back whole and streamed, in order and out of it, and
// through a stream the caller moves between members.
TEST_F(ZipEngineTest, LargeArchivesReadBackEveryWay)
{
    const std::vector<Member> members = LargeMembers();
    const std::string zip = Path("large.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, members), kZipOk);
    ExpectReadsBack(zip, members);

    struct Style {
        const char* name;
        bool borrowed;      // through a stream the caller keeps and moves
        bool lastFirst;     // members in reverse order
        uint32_t piece;     // 0: ReadEntryToBuffer
    };
    const Style styles[] = {
        {"whole, in order", false, false, 0},
        {"large pieces, last first", false, true, 100000},
        {"borrowed stream moved between members", true, false, 0},
        {"borrowed stream, pieces, last first", true, true, 65536},
    };
    for (const Style& style : styles) {
        SCOPED_TRACE(style.name);
        FILE* stream = style.borrowed ? std::fopen(zip.c_str(), "rb") : nullptr;
        ZlibEngineEx engine;
        ZipArchive* archive = style.borrowed ? engine.OpenArchiveStream(stream) : engine.OpenArchive(zip.c_str(), "r");
        ASSERT_NE(archive, nullptr);
        std::vector<uint8_t> piece(style.piece);
        for (size_t n = 0; n < members.size(); ++n) {
            const size_t i = style.lastFirst ? members.size() - 1 - n : n;
            SCOPED_TRACE(members[i].name);
            if (stream != nullptr) {
                // Moves the stream to an unrelated place and reads one byte, so the engine has to
                // find its own position again for each member. The stream is not moved while a
                // member is being read in pieces.
                ASSERT_EQ(std::fseek(stream, long(i * 7), SEEK_SET), 0);
                std::fgetc(stream);
            }
            Bytes got;
            if (style.piece == 0) {
                void* block = nullptr;
                uint32_t size = 0;
                EXPECT_EQ(engine.ReadEntryToBuffer(archive, int32_t(i), &block, &size), !members[i].data.empty());
                if (block != nullptr) {
                    got.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
                }
                // If the read failed, block is still null, and free accepts that.
                std::free(block);
            } else {
                ASSERT_EQ(engine.OpenEntry(archive, int32_t(i)), archive);
                while (uint32_t m = engine.ReadEntry(piece.data(), style.piece, archive)) {
                    got.insert(got.end(), piece.begin(), piece.begin() + m);
                }
                EXPECT_EQ(engine.CloseEntry(archive), 0);
            }
            // A fatal check, so one fault does not repeat itself over the 804 members.
            ASSERT_EQ(got, members[i].data);
        }
        EXPECT_EQ(engine.CloseArchive(archive), 0);
        if (stream != nullptr) {
            std::fclose(stream);
        }
    }
}

// Damage far into a large archive, and a read of the archive failing
// there, are reported; the members before it still read.
TEST_F(ZipEngineTest, DamageBeyondTheFirstWindowIsReported)
{
    const std::vector<Member> members = LargeMembers();
    const std::string zip = Path("large.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, members), kZipOk);
    const Bytes good = ReadBytes(zip);

    struct Case {
        const char* member;
        double at;         // where in its data, as a fraction
        bool readFails;    // the read fails there instead of a byte changing
    };
    const Case cases[] = {
        {"big-stored.bin", 0.8, false},
        {"mid-stored.bin", 0.5, false},
        {"big-random.bin", 0.7, false},
        {"big-text.txt", 0.9, false},
        {"last/399", 0.5, false},
        {"big-stored.bin", 0.8, true},
        {"big-random.bin", 0.7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.readFails ? ", read fails" : ", byte changed"));
        const int32_t index = IndexOf(members, c.member);
        ASSERT_GE(index, 0);
        const auto [dataAt, length] = DataOf(good, index);
        // For big-stored.bin, 0.8 of 300000 is byte 240000 of its data; for last/399, half of 599
        // is cut down to 299.
        const size_t at = dataAt + size_t(double(length) * c.at);
        Bytes b = good;
        if (!c.readFails) {
            b[at] ^= 0x20;
        }
        const std::string bad = Path("bad.zip");
        WriteBytes(bad, b);
        ZlibEngineEx engine;
        ZipArchive* archive = engine.OpenArchive(bad.c_str(), "r");
        ASSERT_NE(archive, nullptr);
        // The fault is optional and set only after the archive is open. Opening reads the
        // directory at the end of the file, beyond the chosen byte, and would fail if the fault
        // were already in force.
        std::optional<platform::fs::FaultScope> fault;
        if (c.readFails) {
            fault.emplace([&](platform::fs::Op op, const std::string& path, int64_t position, size_t count) {
                // Fails a read of this file whose range reaches past the chosen byte, including
                // reads that lie wholly after it. Reads that end before it go through.
                return op == platform::fs::Op::Read && path == bad && uint64_t(position) + count > at ? EIO : 0;
            });
        }
        void* block = nullptr;
        uint32_t size = 0;
        EXPECT_FALSE(engine.ReadEntryToBuffer(archive, index, &block, &size));
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(engine.GetLastResult(), kZipBadData);
        // The failed whole read must have released the member, or this second opening would be
        // refused.
        ASSERT_EQ(engine.OpenEntry(archive, index), archive);
        char piece[4096];
        while (engine.ReadEntry(piece, sizeof piece, archive) != 0) {
        }
        EXPECT_EQ(engine.CloseEntry(archive), kZipBadData);
        // The first member lies well before the damage.
        ASSERT_TRUE(engine.ReadEntryToBuffer(archive, 0, &block, &size));
        // An injected fault is still active here, so this also shows that reading the first member
        // does not depend on bytes near the damage.
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), members[0].data);
        std::free(block);
        EXPECT_EQ(engine.CloseArchive(archive), 0);
    }
}

// A write that fails midway leaves the old archive as it was and reports
// the failure.
TEST_F(ZipEngineTest, FailedWriteKeepsOldArchive)
{
    const std::string zip = Path("keep.zip");
    ASSERT_EQ(WriteArchive(dir.Path(), zip, {{"old.txt", TextBytes("the old archive")}}), kZipOk);
    const Bytes before = ReadBytes(zip);
    std::mt19937 rng(11);
    // Random bytes hardly shrink under deflate, so the new archive is sure to pass the 8192 bytes
    // at which the writes begin to fail.
    const std::vector<Member> members = {{"new.bin", qvtest::RandomBytes(rng, 30000), false}};
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string& path, int64_t position, size_t) {
            // The path is matched by part of its name, so a temporary file whose name contains
            // keep.zip is hit as well. The source file src0 is not.
            return op == platform::fs::Op::Write && path.find("keep.zip") != std::string::npos && position >= 8192 ? ENOSPC : 0;
        });
        EXPECT_EQ(WriteArchive(dir.Path(), zip, members), kZipWriteFailed);
    }
    // Compared byte for byte, since an old archive that had been rewritten in part could still
    // open.
    EXPECT_EQ(ReadBytes(zip), before);
    ExpectReadsBack(zip, {{"old.txt", TextBytes("the old archive")}});
    // Without the fault the same write replaces it.
    ASSERT_EQ(WriteArchive(dir.Path(), zip, members), kZipOk);
    // The new list has one member, so the entry count and the contents together show that old.txt
    // was replaced and not kept beside it.
    ExpectReadsBack(zip, members);
}

}  // namespace
