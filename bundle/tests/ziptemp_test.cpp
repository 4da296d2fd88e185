// Zip temporary folders: their making and removal, extraction (plain and
// with the package digest, hostile names refused), rebuilding archives, and
// members read as a stream or an XML document.
#include "bundle/ziptemp.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bundletest;

class ZipTempTest : public ::testing::Test {
protected:
    qvtest::TempDir dir{"ziptemp-"};
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
};

// Each object has its own folder, named from a GUID, made on first use and
// removed with nested subfolders when the object ends.
TEST_F(ZipTempTest, FoldersAreUniqueAndRemoved)
{
    std::string first;
    std::string second;
    {
        CZipTempDir a(nullptr, nullptr);
        CZipTempDir b(nullptr, nullptr);
        first = a.GetPath();
        second = b.GetPath();
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_NE(first, second);
        EXPECT_EQ(a.GetPath(), first);  // made once
        EXPECT_EQ(first.back(), '/');
        const std::string name = first.substr(first.rfind('/', first.size() - 2) + 1);
        EXPECT_LE(name.size(), 33u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef/"), std::string::npos) << name;
        ASSERT_EQ(mkdir((first + "sub").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((first + "sub/deeper").c_str(), 0700), 0);
        WriteText(first + "sub/deeper/f.txt", "x");
        WriteText(first + "top.txt", "y");
        // Native names that are no stored text: a backslash, a byte that is
        // not UTF-8. They are removed as they are, not read as paths again.
        for (const char* odd : {"back\\slash", "caf\xE9"}) {
            ASSERT_EQ(mkdir((first + odd).c_str(), 0700), 0);
            WriteText(first + odd + "/f.txt", "z");
        }
    }
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

// A folder the caller names is used and left; one the object made goes.
TEST_F(ZipTempTest, GivenFolderStays)
{
    const std::string given = Path("given");
    ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
    std::string made;
    {
        CZipTempDirEx mine(nullptr, nullptr, given + "/");
        EXPECT_FALSE(mine.OwnsFolder());
        EXPECT_EQ(mine.GetPath(), given + "/");
        CZipTempDirEx owned(nullptr, nullptr, "");
        EXPECT_TRUE(owned.OwnsFolder());
        made = owned.GetPath();
        ASSERT_FALSE(made.empty());
    }
    EXPECT_TRUE(Exists(given));
    EXPECT_FALSE(Exists(made));
}

TEST(ZipMemberNameTest, UnsafeFormsAreRecognised)
{
    for (const char* bad : {"", "../x.txt", "..\\x.txt", "a/../../x.txt", "a\\..\\..\\x.txt", "..", "a/..", "/etc/x",
                            "\\x.txt", "C:\\x.txt", "c:x.txt"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsSafeZipMemberName(bad));
    }
    for (const char* good : {"bundle.xml", "Exhibits/E1.pex", "a..b.txt", "..x", "x..", "Links/a/b.xml", "./x"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(IsSafeZipMemberName(good));
    }
}

// Plain extraction: folder + name; an existing file is kept; hostile names
// and damaged members give no file.
TEST_F(ZipTempTest, ExtractEntry)
{
    const std::string zip = Path("x.zip");
    MakeArchive(dir.Path(), zip,
                {{"bundle.xml", "<Bundle/>"}, {"../escape.txt", "out"}, {"C:\\escape.txt", "out"}, {"keep.txt", "new"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    const std::string folder = Path("out");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteText(folder + "/keep.txt", "old");
    {
        CZipTempDirEx temp(&engine, archive, folder);
        std::string out;
        ASSERT_TRUE(temp.ExtractEntry(0, out));
        EXPECT_EQ(out, folder + "/bundle.xml");
        EXPECT_EQ(ReadText(out), "<Bundle/>");
        EXPECT_FALSE(temp.ExtractEntry(1, out));
        EXPECT_FALSE(temp.ExtractEntry(2, out));
        EXPECT_FALSE(temp.ExtractEntry(4, out));
        ASSERT_TRUE(temp.ExtractEntry(3, out));
        EXPECT_EQ(ReadText(out), "old");
    }
    EXPECT_FALSE(Exists(dir.Path() + "/escape.txt"));
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// A member whose data is damaged leaves no file that a later extraction
// would take for it.
TEST_F(ZipTempTest, DamagedMemberLeavesNoFile)
{
    const std::string zip = Path("d.zip");
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "text " + std::to_string(i) + "\n";
    }
    MakeArchive(dir.Path(), zip, {{"a.txt", text}});
    std::string bytes = ReadText(zip);
    bytes[30 + 5 + 40] ^= 0x10;
    WriteText(zip, bytes);
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    CZipTempDir temp(&engine, archive);
    std::string out;
    EXPECT_FALSE(temp.ExtractEntry(0, out));
    EXPECT_FALSE(Exists(temp.GetPath() + "a.txt"));
    Ripemd160State state;
    Ripemd160Init(state);
    uint8_t block[64] = {};
    EXPECT_FALSE(temp.ExtractEntryHashed(0, state, block));
    EXPECT_FALSE(Exists(temp.GetPath() + "a.txt"));
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// Extraction with digest makes subfolders, feeds 64-byte blocks through the
// shared buffer (a short last block over its start) and refuses names that
// climb out.
TEST_F(ZipTempTest, ExtractEntryHashed)
{
    const std::string zip = Path("h.zip");
    const std::string big(5000, 'b');  // more than one chunk, short last block
    const std::string small = "0123456789";
    MakeArchive(dir.Path(), zip,
                {{"Transcripts/Deep/t.ptx", big}, {"s.txt", small}, {"a/../../x.txt", "x"}, {"..\\x.txt", "x"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    CZipTempDir temp(&engine, archive);
    Ripemd160State state;
    Ripemd160Init(state);
    uint8_t block[64];
    std::memset(block, 0xAA, sizeof block);
    ASSERT_TRUE(temp.ExtractEntryHashed(0, state, block));
    ASSERT_TRUE(temp.ExtractEntryHashed(1, state, block));
    EXPECT_EQ(ReadText(temp.GetPath() + "Transcripts/Deep/t.ptx"), big);
    EXPECT_EQ(ReadText(temp.GetPath() + "s.txt"), small);
    EXPECT_FALSE(temp.ExtractEntryHashed(2, state, block));
    EXPECT_FALSE(temp.ExtractEntryHashed(3, state, block));
    EXPECT_FALSE(Exists(dir.Path() + "/x.txt"));

    // The same blocks by hand.
    Ripemd160State expected;
    Ripemd160Init(expected);
    uint8_t buffer[64];
    std::memset(buffer, 0xAA, sizeof buffer);
    uint32_t words[16];
    auto feed = [&](const std::string& data) {
        for (size_t at = 0; at < data.size(); at += 64) {
            const size_t n = std::min<size_t>(64, data.size() - at);
            std::memcpy(buffer, data.data() + at, n);
            Ripemd160BlockWords(buffer, words);
            Ripemd160Compress(expected, words);
        }
    };
    feed(big);
    feed(small);
    EXPECT_EQ(std::memcmp(state.h, expected.h, sizeof state.h), 0);
    EXPECT_EQ(std::memcmp(block, buffer, sizeof block), 0);

    // An existing file is neither rewritten nor fed.
    const Ripemd160State before = state;
    ASSERT_TRUE(temp.ExtractEntryHashed(1, state, block));
    EXPECT_EQ(std::memcmp(state.h, before.h, sizeof state.h), 0);
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// Rebuilding: a new member replaces the old one at its place, others keep
// their order, unknown new names are appended, removals drop members.
TEST_F(ZipTempTest, RezipReplacesRemovesAndAppends)
{
    const std::string zip = Path("e.pex");
    MakeArchive(dir.Path(), zip, {{"exhibit.pdf", "PDF"}, {"auxdata.xml", "<old/>"}, {"page1.tif", "TIFF"}, {"x", "X"}});
    WriteText(Path("aux.new"), "<new/>");
    WriteText(Path("added.new"), "added");
    const char* newNames[] = {"AUXDATA.XML", "notes.txt"};
    const std::string aux = Path("aux.new");
    const std::string added = Path("added.new");
    const char* newPaths[] = {aux.c_str(), added.c_str()};
    const char* removeNames[] = {"X"};
    CZipTempDir scratch(nullptr, nullptr);
    ASSERT_TRUE(scratch.Rezip(zip.c_str(), 2, newNames, newPaths, 1, removeNames));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"exhibit.pdf", "PDF"}, {"AUXDATA.XML", "<new/>"}, {"page1.tif", "TIFF"}, {"notes.txt", "added"}};
    EXPECT_EQ(ReadArchive(zip), expected);
    if (qvtest::ToolOrSkip("unzip")) {
        EXPECT_TRUE(qvtest::RunTool({"unzip", "-tq", zip}).has_value());
    }
}

// A rebuild that cannot succeed leaves the archive as it was.
TEST_F(ZipTempTest, FailedRezipKeepsArchive)
{
    const std::string zip = Path("k.pex");
    MakeArchive(dir.Path(), zip, {{"a", "A"}, {"b", "B"}});
    const std::string before = ReadText(zip);
    CZipTempDir scratch(nullptr, nullptr);
    const char* all[] = {"A", "b"};
    EXPECT_FALSE(scratch.Rezip(zip.c_str(), 0, nullptr, nullptr, 2, all));
    EXPECT_EQ(ReadText(zip), before);
    EXPECT_FALSE(scratch.Rezip(Path("missing.pex").c_str(), 0, nullptr, nullptr, 0, nullptr));

    // The replacement failing midway: the old archive stays whole.
    std::string large;
    for (int i = 0; i < 20000; ++i) {
        large += std::to_string(i * 7919) + ",";
    }
    WriteText(Path("large.new"), large);
    const std::string largePath = Path("large.new");
    const char* names[] = {"c"};
    const char* paths[] = {largePath.c_str()};
    {
        // Any write to the new archive that reaches past its first 4096 bytes.
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t position, size_t count) {
            return op == platform::fs::Op::Write && path.find(dir.Path()) == 0 && path.find(".new") == std::string::npos &&
                           position + int64_t(count) > 4096
                       ? ENOSPC
                       : 0;
        });
        EXPECT_FALSE(scratch.Rezip(zip.c_str(), 1, names, paths, 0, nullptr));
    }
    EXPECT_EQ(ReadText(zip), before);
    ASSERT_TRUE(scratch.Rezip(zip.c_str(), 1, names, paths, 0, nullptr));
    EXPECT_EQ(ReadArchive(zip).size(), 3u);
}

// The stream: three interfaces, reads of the open member, nothing else.
TEST(ZipStreamTest, InterfacesAndOperations)
{
    CZipStream* stream = new CZipStream();
    void* object = nullptr;
    for (const GUID* iid : {&kIID_IUnknown, &kIID_ISequentialStream, &kIID_IStream}) {
        object = nullptr;
        EXPECT_EQ(stream->QueryInterface(*iid, &object), kZipStreamOk);
        EXPECT_EQ(object, stream);
        stream->Release();
    }
    const GUID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    object = stream;
    EXPECT_EQ(stream->QueryInterface(other, &object), kZipStreamNoInterface);
    EXPECT_EQ(object, nullptr);
    char buffer[4];
    uint32_t got = 99;
    EXPECT_EQ(stream->Read(buffer, 4, &got), kZipStreamFalse);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(stream->Write(buffer, 4, nullptr), kZipStreamUnexpected);
    EXPECT_EQ(stream->Seek(0, 0, nullptr), kZipStreamUnexpected);
    EXPECT_EQ(stream->SetSize(0), kZipStreamUnexpected);
    EXPECT_EQ(stream->CopyTo(nullptr, 0, nullptr, nullptr), kZipStreamUnexpected);
    EXPECT_EQ(stream->Commit(0), kZipStreamUnexpected);
    EXPECT_EQ(stream->Revert(), kZipStreamUnexpected);
    EXPECT_EQ(stream->LockRegion(0, 0, 0), kZipStreamUnexpected);
    EXPECT_EQ(stream->UnlockRegion(0, 0, 0), kZipStreamUnexpected);
    EXPECT_EQ(stream->Stat(nullptr, 0), kZipStreamUnexpected);
    EXPECT_EQ(stream->Clone(nullptr), kZipStreamUnexpected);
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u);  // gone
}

// XML members parse straight from the archive; white space between elements
// is dropped; a broken member gives its parse error code.
TEST_F(ZipTempTest, XmlDocumentFromMember)
{
    const std::string zip = Path("x.zip");
    MakeArchive(dir.Path(), zip,
                {{"auxdata.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Aux>\n  <Page n=\"1\">caf\xC3\xA9</Page>\n</Aux>\n"},
                 {"broken.xml", "<Aux><Page></Aux>"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    {
        CZipXmlDoc doc;
        ASSERT_EQ(engine.OpenEntry(archive, 0), archive);
        EXPECT_EQ(doc.LoadFromZipEntry(&engine, archive), 0);
        EXPECT_EQ(engine.CloseEntry(archive), 0);
        XMLNodePtr root = doc.GetRootElement();
        ASSERT_NE(root, nullptr);
        const XMLNodeList children = doc.GetChildNodes(root);
        ASSERT_EQ(children.size(), 1u);  // no white-space text nodes
        EXPECT_EQ(doc.GetNodeText(children[0]), "caf\xE9");  // Windows-1252
    }
    {
        CZipXmlDoc doc;
        ASSERT_EQ(engine.OpenEntry(archive, 1), archive);
        const int32_t code = doc.LoadFromZipEntry(&engine, archive);
        EXPECT_NE(code, 0);
        EXPECT_EQ(doc.GetRootElement(), nullptr);
        EXPECT_EQ(engine.CloseEntry(archive), 0);
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// The member is parsed from a copy in the temporary folder: a copy whose
// close fails is a failure of this machine, not of the member.
TEST_F(ZipTempTest, XmlDocumentFailsWhenItsCopyDoesNotClose)
{
    const std::string zip = Path("c.zip");
    MakeArchive(dir.Path(), zip, {{"doc.xml", "<r><a/></r>"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Close, 1, EIO, "zipxml");
        platform::fs::ScopedFileSystem installed(fs);
        CZipXmlDoc doc;
        ASSERT_EQ(engine.OpenEntry(archive, 0), archive);
        EXPECT_EQ(doc.LoadFromZipEntry(&engine, archive), kXMLDocFail);
        EXPECT_EQ(doc.GetRootElement(), nullptr);
        EXPECT_FALSE(doc.MemberAtFault());
        EXPECT_EQ(engine.CloseEntry(archive), 0);
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// With the folder's listing kept by the folder, members differing in case
// only still meet: "Dir/A.txt" then "dir/a.txt" finds the first (kept,
// not fed), as without the listing.
TEST_F(ZipTempTest, KeptListingStillMatchesWithoutCase)
{
    const std::string zip = Path("case.zip");
    MakeArchive(dir.Path(), zip, {{"Dir/A.txt", "first"}, {"dir/a.txt", "second"}, {"Dir/b.txt", "third"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    const std::string folder = Path("out");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    {
        CZipTempDirEx temp(&engine, archive, folder);
        Ripemd160State state;
        uint8_t block[64] = {};
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(temp.ExtractEntryHashed(i, state, block));
        }
    }
    EXPECT_EQ(ReadText(folder + "/Dir/A.txt"), "first");
    EXPECT_FALSE(Exists(folder + "/dir"));
    EXPECT_FALSE(Exists(folder + "/Dir/a.txt"));
    EXPECT_EQ(ReadText(folder + "/Dir/b.txt"), "third");
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// The steps the file layer was asked for, by kind, on folder and the paths
// below it.
std::map<platform::fs::Op, int> StepsBelow(const platform::fs::FaultyFileSystem& fs, const std::string& folder)
{
    std::map<platform::fs::Op, int> counts;
    for (const platform::fs::Call& call : fs.Calls()) {
        if (call.path.rfind(folder, 0) == 0) {
            ++counts[call.op];
        }
    }
    return counts;
}

// Extracting into a folder of the object's own: no folder is ever read,
// and each member is written in place with one open (no temporary, rename
// or mode change); a given folder is read once per folder, not once per
// member. Both ways extract the same files.
TEST_F(ZipTempTest, ExtractionReadsNoFolderPerMember)
{
    using platform::fs::Op;
    constexpr int kMembers = 60;
    Members members;
    for (int i = 0; i < kMembers; ++i) {
        members.emplace_back((i % 2 ? "Exhibits/e" : "Links/l") + std::to_string(i) + ".txt",
                             "member " + std::to_string(i));
    }
    members.emplace_back("top.txt", "top");
    const std::string zip = Path("many.zip");
    MakeArchive(dir.Path(), zip, members);
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());

    const std::string given = Path("given");
    ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own folder" : "given folder");
        CZipTempDirEx temp(&engine, archive, own ? std::string() : given);
        const std::string folder = temp.GetPath();
        ASSERT_FALSE(folder.empty());
        platform::fs::FaultyFileSystem fs;
        Ripemd160State state;
        Ripemd160Init(state);
        uint8_t block[64] = {};
        for (int32_t i = 0; i <= kMembers; ++i) {
            ASSERT_TRUE(temp.ExtractEntryHashed(i, state, block)) << i;
        }
        std::string out;
        ASSERT_TRUE(temp.ExtractEntry(kMembers, out));  // there already: kept
        const std::map<Op, int> steps = StepsBelow(fs, folder.substr(0, folder.size() - 1));
        const auto count = [&](Op op) { return steps.count(op) ? steps.at(op) : 0; };
        // The given folder itself; the subfolders are made, so known empty.
        EXPECT_EQ(count(Op::ListFolder), own ? 0 : 1);
        EXPECT_EQ(count(Op::Create), kMembers + 1);
        EXPECT_EQ(count(Op::MakeFolder), 2);
        EXPECT_EQ(count(Op::Rename), 0);
        EXPECT_EQ(count(Op::SetStatus), 0);
        EXPECT_EQ(count(Op::Flush), 0);
        EXPECT_EQ(count(Op::Stat), 1);  // the member extracted twice
        EXPECT_EQ(ReadText(folder + "Exhibits/e59.txt"), "member 59");
        EXPECT_EQ(ReadText(folder + "Links/l0.txt"), "member 0");
        EXPECT_EQ(out, folder + "top.txt");
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// The folder's listing does not hide what others do there: a file made
// behind its back is kept, not overwritten; one removed is extracted again.
TEST_F(ZipTempTest, ListingGivesWayToTheFolder)
{
    const std::string zip = Path("two.zip");
    MakeArchive(dir.Path(), zip, {{"a.txt", "from the archive"}, {"b.txt", "b"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    {
        CZipTempDir temp(&engine, archive);
        const std::string folder = temp.GetPath();
        WriteText(folder + "a.txt", "made meanwhile");
        std::string out;
        ASSERT_TRUE(temp.ExtractEntry(0, out));
        EXPECT_EQ(ReadText(out), "made meanwhile");
        ASSERT_TRUE(temp.ExtractEntry(1, out));
        ASSERT_EQ(::unlink(out.c_str()), 0);
        ASSERT_TRUE(temp.ExtractEntry(1, out));
        EXPECT_EQ(ReadText(out), "b");
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// A bound on a member's bytes: one that declares more is refused before
// anything is made; one that declares less than it inflates to is damaged
// and leaves no file; the reason is kept.
TEST_F(ZipTempTest, MemberBoundAndFailureReasons)
{
    const std::string big(5000, 'x');
    const std::string zip = Path("bound.zip");
    MakeArchive(dir.Path(), zip, {{"big.xml", big}, {"small.xml", "<a/>"}, {"../out.xml", "x"}});
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    CZipTempDir temp(&engine, archive);
    Ripemd160State state;
    Ripemd160Init(state);
    uint8_t block[64] = {};
    std::string out;
    EXPECT_FALSE(temp.ExtractEntry(0, out, 4999));
    EXPECT_EQ(temp.LastFailure(), ZipExtractFailure::TooLarge);
    EXPECT_FALSE(temp.ExtractEntryHashed(0, state, block, 4999));
    EXPECT_EQ(temp.LastFailure(), ZipExtractFailure::TooLarge);
    EXPECT_FALSE(Exists(temp.GetPath() + "big.xml"));
    EXPECT_FALSE(temp.ExtractEntry(2, out));
    EXPECT_EQ(temp.LastFailure(), ZipExtractFailure::UnsafeName);
    EXPECT_TRUE(temp.ExtractEntry(1, out, 4));
    EXPECT_EQ(temp.LastFailure(), ZipExtractFailure::None);
    EXPECT_TRUE(temp.ExtractEntry(0, out, 5000));
    EXPECT_EQ(engine.CloseArchive(archive), 0);

    // The big member declaring 100 bytes: inflating stops there.
    std::string bytes = ReadText(zip);
    const auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + size_t(i)] = static_cast<char>(value >> (8 * i));
        }
    };
    put32(22, 100);                                      // the local header
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    put32(central + 24, 100);                            // its directory record
    const std::string lying = Path("lying.zip");
    WriteText(lying, bytes);
    archive = engine.OpenArchive(lying.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    {
        CZipTempDir second(&engine, archive);
        EXPECT_FALSE(second.ExtractEntryHashed(0, state, block, 1000));
        EXPECT_EQ(second.LastFailure(), ZipExtractFailure::Damaged);
        EXPECT_FALSE(Exists(second.GetPath() + "big.xml"));
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

// What the parser could build from a text, counted without parsing it:
// markup in comments and sections counts nothing, markup an entity would
// make counts.
TEST(CountXmlNodes, CountsWhatBecomesNodes)
{
    struct Row {
        const char* name;
        std::string text;
        uint64_t nodes;
    };
    const std::vector<Row> rows = {
        {"one element", "<a/>", 1},
        {"attributes, quoted both ways", "<a b='1' c=\"2\"/>", 3},
        {"an equals sign inside a value", "<a t='x=y'/>", 2},
        {"predefined entities are text", "<a>x &lt; &amp; &gt; &quot; &apos;</a>", 1},
        {"other entity references", "<a>&e;<b c='&f;'/></a>", 5},
        {"comments, CDATA and processing instructions", "<a><!-- <b/> --><![CDATA[<c/>]]><?pi <d/>?></a>", 1},
        {"markup in an entity's value", "<!DOCTYPE a [<!ENTITY e \"<b/><b/>\">]><a>&e;</a>", 4},
        {"character references to <", "<a>&#60;b/>&#x3C;c/>&#233;&#x41;</a>", 3},
        {"end tags and a lone <", "</a>a < b", 0},
        {"UTF-16 text", std::string("<\0a\0/\0>\0", 8), 1},
        {"unterminated comment", "<a/><!-- <b/>", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CountXmlNodes(row.text.data(), row.text.size()), row.nodes);
    }
}

// A member past either bound fails before it is parsed, and says the
// member is at fault; one at the bounds loads.
TEST_F(ZipTempTest, XmlDocumentBounds)
{
    const std::string text = "<r><a/><a x='1'/></r>";  // 21 bytes, 4 nodes
    const std::string zip = Path("b.zip");
    MakeArchive(dir.Path(), zip, {{"doc.xml", text}});
    struct Row {
        const char* name;
        uint32_t maxBytes;
        uint64_t maxNodes;
        bool loads;
    };
    const std::vector<Row> rows = {
        {"at both bounds", 21, 4, true},
        {"one byte too many", 20, 4, false},
        {"one node too many", 21, 3, false},
    };
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(zip.c_str(), "r");
    ASSERT_NE(archive, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CZipXmlDoc doc;
        ASSERT_EQ(engine.OpenEntry(archive, 0), archive);
        const int32_t code = doc.LoadFromZipEntry(&engine, archive, row.maxBytes, row.maxNodes);
        EXPECT_EQ(engine.CloseEntry(archive), 0);
        EXPECT_EQ(code == 0, row.loads);
        EXPECT_EQ(doc.GetRootElement() != nullptr, row.loads);
        EXPECT_EQ(doc.MemberAtFault(), !row.loads);
    }
    EXPECT_EQ(engine.CloseArchive(archive), 0);
}

}  // namespace
