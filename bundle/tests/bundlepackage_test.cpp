// The bundle package: layout and order of the members, the digest and its
// block rule, the reader's checks, hostile members, and writes that fail.
#include "bundle/bundlepackage.h"

#include "bundle/bundlexmldoc.h"
#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bundletest;

size_t CountEntries(const std::string& folder)
{
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        }
        closedir(d);
    }
    return n;
}

// The digest of contents fed in order, by the package rule.
std::string DigestOf(const std::vector<std::string>& contents)
{
    Ripemd160State state;
    uint8_t block[64];
    CHashPTZ::Begin(state, block);
    for (const std::string& c : contents) {
        CHashPTZ::Feed(state, block, reinterpret_cast<const uint8_t*>(c.data()), c.size());
    }
    return CHashPTZ::End(state);
}

class BundlePackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    }

    // A working folder with one file of every kind the package takes, and
    // some it leaves out.
    void MakeWorkingFolder(const std::string& folder)
    {
        mkdir(folder.c_str(), 0700);
        for (const char* sub : {"Summaries", "Transcripts", "Exhibits", "Video", "Links", "Transcripts/Sub", "Other"}) {
            mkdir((folder + "/" + sub).c_str(), 0700);
        }
        for (const auto& [name, content] : WorkingFiles()) {
            WriteText(folder + "/" + name, content);
        }
        WriteText(folder + "/Transcripts/Sub/deeper.ptx", "not packed");
        WriteText(folder + "/Other/x.txt", "not packed");
        WriteText(folder + "/Transcripts/t.ptx.ficache", "cache");
        WriteText(folder + "/..hidden.dtd", "skipped");
        WriteText(folder + "/notes.txt", "not a packed pattern");
    }

    static Members WorkingFiles()
    {
        std::string transcript;
        for (int i = 0; i < 400; ++i) {
            transcript += "Q. Line " + std::to_string(i) + "\r\n";
        }
        return {
            {"bundle.xml", "<?xml version=\"1.0\"?><Bundle/>"},
            {"bundle.dtd", "<!ELEMENT Bundle EMPTY>"},
            {"aux.dtd", "<!ELEMENT Aux EMPTY>"},
            {"CoverPage.htm", "<html></html>"},
            {"CoverPageInfo.xml", "<Cover/>"},
            {"logo.gif", "GIF89a"},
            {"photo.jpg", std::string(300, 'j')},
            {"Summaries/s1.txt", "summary"},
            {"Transcripts/T1.PTX", transcript},
            {"Transcripts/T2.ptx", transcript + "2"},
            {"Exhibits/E1.pex", "pex bytes"},
            {"Exhibits/inner.ptz", "ptz bytes"},
            {"Video/v.sync", "sync"},
            {"Links/l.xml", "<Links/>"},
        };
    }

    // The package order: sign.xml, bundle.xml, DTDs, cover files, GIFs,
    // JPEGs, then each subfolder; each folder's files in the reverse of
    // name order.
    static std::vector<std::string> ExpectedOrder()
    {
        return {"sign.xml",           "bundle.xml",        "bundle.dtd",      "aux.dtd",
                "CoverPage.htm",      "CoverPageInfo.xml", "logo.gif",        "photo.jpg",
                "Summaries/s1.txt",   "Transcripts/T2.ptx", "Transcripts/T1.PTX", "Exhibits/inner.ptz",
                "Exhibits/E1.pex",    "Video/v.sync",      "Links/l.xml"};
    }

    qvtest::TempDir dir{"bundlepackage-"};
    const std::string tmp = dir.Path() + "/tmp";
    const std::string work = dir.Path() + "/work";
    const std::string scratch = dir.Path() + "/scratch";
    // Temporary folders of the code under test land where the test sees them.
    qvtest::ScopedEnv tmpdir{"TMPDIR", tmp.c_str()};
};

// The package written: members in order, .ptx/.pex stored, the rest
// deflated, a 53-byte sign.xml first; ordinary tools read it; the reader
// extracts and checks it.
TEST_F(BundlePackageTest, WritesAndReadsBack)
{
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    EXPECT_EQ(CountEntries(tmp), 0u);  // the writer's temporary folder is gone

    const Members members = ReadArchive(package);
    std::vector<std::string> names;
    for (const auto& m : members) {
        names.push_back(m.first);
    }
    EXPECT_EQ(names, ExpectedOrder());
    ASSERT_FALSE(members.empty());
    const std::string& sign = members[0].second;
    EXPECT_EQ(sign.size(), 53u);
    EXPECT_EQ(sign.substr(0, 6), "<Sign>");
    EXPECT_EQ(sign.substr(46), "</Sign>");
    EXPECT_EQ(sign.substr(6, 40).find_first_not_of("0123456789ABCDEF"), std::string::npos) << sign;
    std::vector<std::string> contents;
    for (size_t i = 1; i < members.size(); ++i) {
        contents.push_back(members[i].second);
    }
    EXPECT_EQ(sign.substr(6, 40), DigestOf(contents));

    if (qvtest::ToolOrSkip("unzip") && qvtest::ToolOrSkip("zipinfo")) {
        EXPECT_TRUE(qvtest::RunTool({"unzip", "-tq", package}).has_value());
        auto listing = qvtest::RunToolText({"zipinfo", "-l", package});
        ASSERT_TRUE(listing.has_value());
        for (const char* line : {"stor 00-Dec-05 13:55 Transcripts/T1.PTX", "stor 00-Dec-05 13:55 Exhibits/E1.pex",
                                 "defN 00-Dec-05 13:55 Exhibits/inner.ptz", "defN 00-Dec-05 13:55 bundle.xml"}) {
            EXPECT_NE(listing->find(line), std::string::npos) << line << "\n" << *listing;
        }
    }
    if (qvtest::ToolOrSkip("xmllint")) {
        WriteText(scratch + "/sign.xml", sign);
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", scratch + "/sign.xml"}).has_value());
    }

    std::string folder;
    {
        CReaderPTZ reader;
        ASSERT_EQ(reader.Open(package, folder, false), kPtzOpened);
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), '/');
        for (const auto& [name, content] : WorkingFiles()) {
            EXPECT_EQ(ReadText(folder + name), content) << name;
        }
        EXPECT_FALSE(Exists(folder + "Transcripts/Sub"));
        EXPECT_FALSE(Exists(folder + "notes.txt"));
    }
    EXPECT_FALSE(Exists(folder));  // the reader's folder goes with it
}

TEST_F(BundlePackageTest, WorkingFolderWithoutBundleDocument)
{
    WriteText(work + "/other.xml", "<x/>");
    EXPECT_EQ(CWriterPTZ::WritePackage(dir.Path() + "/b.ptz", work), kPtzNoBundleDocument);
    EXPECT_FALSE(Exists(dir.Path() + "/b.ptz"));
    EXPECT_EQ(CountEntries(tmp), 0u);
}

// Same files, different time stamps: the same digest; another order of the
// same files: another digest.
TEST_F(BundlePackageTest, DigestDependsOnContentAndOrderOnly)
{
    MakeWorkingFolder(work + "/a");
    MakeWorkingFolder(work + "/b");
    struct utimbuf old = {1000000000, 1000000000};
    utime((work + "/b/bundle.xml").c_str(), &old);
    std::unique_ptr<CAddFilePTZ> a(CWriterPTZ::BuildFileList(work + "/a"));
    std::unique_ptr<CAddFilePTZ> b(CWriterPTZ::BuildFileList(work + "/b"));
    std::string digestA;
    std::string digestB;
    CHashPTZ::HashFileList(a.get(), digestA);
    CHashPTZ::HashFileList(b.get(), digestB);
    EXPECT_EQ(digestA, digestB);
    // Swap the first two files.
    CAddFilePTZ* first = a.release();
    CAddFilePTZ* second = first->m_next;
    first->m_next = second->m_next;
    second->m_next = first;
    std::unique_ptr<CAddFilePTZ> swapped(second);
    std::string digestSwapped;
    CHashPTZ::HashFileList(swapped.get(), digestSwapped);
    EXPECT_NE(digestSwapped, digestA);
    // A file that cannot be opened adds nothing.
    CAddFilePTZ missing(work + "/missing", "missing", false, nullptr);
    std::string digestMissing;
    CHashPTZ::HashFileList(&missing, digestMissing);
    EXPECT_EQ(digestMissing, DigestOf({}));
}

// A 10-byte member after a 100-byte one is one block: its 10 bytes, bytes
// 74-99 of the 100-byte member, then bytes 36-63 of it.
TEST_F(BundlePackageTest, ShortBlockKeepsTheBlockBefore)
{
    std::string first(100, 0);
    for (int i = 0; i < 100; ++i) {
        first[size_t(i)] = static_cast<char>(i + 1);
    }
    const std::string second = "ABCDEFGHIJ";
    Ripemd160State state;
    uint8_t block[64];
    CHashPTZ::Begin(state, block);
    Ripemd160State expected = state;
    CHashPTZ::Feed(state, block, reinterpret_cast<const uint8_t*>(first.data()), first.size());
    CHashPTZ::Feed(state, block, reinterpret_cast<const uint8_t*>(second.data()), second.size());

    uint8_t signing[64];
    CPackageSigningSettings::GetDefaultBlock(signing);
    std::string b1 = first.substr(0, 64);
    std::string b2 = first.substr(64, 36) + std::string(reinterpret_cast<char*>(signing) + 36, 28);
    b2.replace(36, 28, first.substr(36, 28));  // the buffer held bytes 0-63 of the first member
    std::string b3 = second + first.substr(74, 26) + first.substr(36, 28);
    ASSERT_EQ(b3.size(), 64u);
    uint32_t words[16];
    for (const std::string& b : {b1, b2, b3}) {
        Ripemd160BlockWords(reinterpret_cast<const uint8_t*>(b.data()), words);
        Ripemd160Compress(expected, words);
    }
    EXPECT_EQ(std::memcmp(state.h, expected.h, sizeof state.h), 0);
    EXPECT_EQ(std::memcmp(block, b3.data(), 64), 0);
}

// Packages the reader refuses, and the code it gives.
TEST_F(BundlePackageTest, ReaderChecks)
{
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    const Members good = ReadArchive(package);
    ASSERT_GE(good.size(), 3u);
    std::string lower = good[0].second.substr(6, 40);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    lower = "<Sign>" + lower + "</Sign>";
    std::string otherDigest = good[0].second;
    otherDigest[6] = otherDigest[6] == '0' ? '1' : '0';

    struct Case {
        const char* name;
        std::function<void(Members&)> change;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](Members&) {}, kPtzOpened},
        {"digest in lower case", [&](Members& m) { m[0].second = lower; }, kPtzOpened},
        {"sign.xml not first", [](Members& m) { std::swap(m[0], m[1]); }, kPtzSignatureFailed},
        {"no sign.xml", [](Members& m) { m.erase(m.begin()); }, kPtzSignatureFailed},
        {"member bytes changed", [](Members& m) { m[2].second += "x"; }, kPtzSignatureFailed},
        {"member order changed", [](Members& m) { std::swap(m[1], m[2]); }, kPtzSignatureFailed},
        {"digest differs", [&](Members& m) { m[0].second = otherDigest; }, kPtzSignatureFailed},
        {"sign.xml without the tags", [](Members& m) { m[0].second = "no signature"; }, kPtzSignatureFailed},
        {"sign.xml empty between the tags", [](Members& m) { m[0].second = "<Sign></Sign>"; }, kPtzSignatureFailed},
        // The digest file is read whole, so its size is bounded first.
        {"sign.xml of 4 KiB", [](Members& m) { m[0].second.resize(kPtzMaxSignFileSize, ' '); }, kPtzOpened},
        {"sign.xml above 4 KiB", [](Members& m) { m[0].second.resize(kPtzMaxSignFileSize + 1, ' '); },
         kPtzSignatureFailed},
        {"member climbing out", [](Members& m) { m.emplace_back("../escape.txt", "x"); }, kPtzExtractFailed},
        {"member climbing out with backslashes", [](Members& m) { m.emplace_back("Links\\..\\..\\escape.txt", "x"); },
         kPtzExtractFailed},
        {"absolute member", [&](Members& m) { m.emplace_back(dir.Path() + "/escape.txt", "x"); }, kPtzExtractFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Members members = good;
        c.change(members);
        const std::string changed = dir.Path() + "/changed.ptz";
        MakeArchive(scratch, changed, members);
        std::string folder;
        {
            CReaderPTZ reader;
            EXPECT_EQ(reader.Open(changed, folder, false), c.result);
            if (c.result != kPtzOpened) {
                EXPECT_TRUE(folder.empty());
                EXPECT_EQ(CountEntries(tmp), 0u);  // a failed open keeps no folder
            }
        }
        EXPECT_FALSE(Exists(dir.Path() + "/escape.txt"));
        EXPECT_FALSE(Exists(tmp + "/escape.txt"));
        EXPECT_EQ(CountEntries(tmp), 0u);
    }

    CReaderPTZ reader;
    std::string folder;
    EXPECT_EQ(reader.Open("", folder, false), kPtzNoPackage);
    EXPECT_EQ(reader.Open(dir.Path() + "/missing.ptz", folder, false), kPtzNoPackage);
    WriteText(scratch + "/not.ptz", "not a zip archive at all, just text");
    EXPECT_EQ(reader.Open(scratch + "/not.ptz", folder, false), kPtzNotArchive);
}

// A package whose directory points many members at one local header: the
// first of them fails the open before the copies fill the disk.
TEST_F(BundlePackageTest, MembersSharingOneHeaderFailTheOpen)
{
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    const std::string bomb = dir.Path() + "/shared.ptz";
    WriteText(bomb, ShareOneLocalHeader(ReadText(package), 1, 30));
    std::string folder;
    CReaderPTZ reader;
    EXPECT_EQ(reader.Open(bomb, folder, false), kPtzExtractFailed);
    EXPECT_TRUE(folder.empty());
    EXPECT_EQ(CountEntries(tmp), 0u);
}

// Into a given folder: left in place; a member's file already there is kept
// and not fed, so the full check fails while the document-only read works.
TEST_F(BundlePackageTest, GivenFolderAndDocumentOnly)
{
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    const std::string given = dir.Path() + "/given/";
    ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
    {
        CReaderPTZ reader;
        std::string folder = given;
        ASSERT_EQ(reader.Open(package, folder, false), kPtzOpened);
        EXPECT_EQ(folder, given);
    }
    EXPECT_EQ(ReadText(given + "bundle.xml"), WorkingFiles()[0].second);
    {
        CReaderPTZ reader;
        std::string folder = given;
        EXPECT_EQ(reader.Open(package, folder, false), kPtzSignatureFailed);
    }
    EXPECT_TRUE(Exists(given + "Links/l.xml"));

    std::string folder;
    {
        CReaderPTZ reader;
        ASSERT_EQ(reader.OpenBundleDocument(package, folder), kPtzOpened);
        EXPECT_EQ(ReadText(folder + "bundle.xml"), WorkingFiles()[0].second);
        EXPECT_EQ(CountEntries(folder), 1u);
        // Opening another package drops the folder of the first.
        std::string second;
        ASSERT_EQ(reader.OpenBundleDocument(package, second), kPtzOpened);
        EXPECT_FALSE(Exists(folder));
        folder = second;
    }
    EXPECT_FALSE(Exists(folder));
    const std::string noDocument = dir.Path() + "/nodoc.ptz";
    MakeArchive(scratch, noDocument, {{"sign.xml", "<Sign>x</Sign>"}, {"other.xml", "<x/>"}});
    CReaderPTZ reader;
    std::string none;
    EXPECT_EQ(reader.OpenBundleDocument(noDocument, none), kPtzExtractFailed);
}

// The bound on XML members in force while it lives.
class ScopedXmlBound {
public:
    explicit ScopedXmlBound(uint32_t bytes) : m_before(SetBundleMaxXmlBytes(bytes)) {}
    ~ScopedXmlBound() { SetBundleMaxXmlBytes(m_before); }

private:
    uint32_t m_before;
};

// The package's bytes with the uncompressed size that member declares (in
// its directory record and its local header) replaced.
std::string WithDeclaredSize(std::string zip, const std::string& member, uint32_t size)
{
    auto le16 = [&](size_t at) { return uint32_t(uint8_t(zip[at])) | uint32_t(uint8_t(zip[at + 1])) << 8; };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            zip[at + size_t(i)] = static_cast<char>(value >> (8 * i));
        }
    };
    const size_t end = zip.size() - 22;
    size_t at = le32(end + 16);
    for (uint32_t i = 0; i < le16(end + 10); ++i) {
        const uint32_t nameLength = le16(at + 28);
        if (zip.compare(at + 46, nameLength, member) == 0) {
            put32(at + 24, size);
            put32(le32(at + 42) + 22, size);
        }
        at += 46 + nameLength + le16(at + 30) + le16(at + 32);
    }
    return zip;
}

// The XML members are read whole as documents, so each is bounded: one
// that declares more than the bound fails the open, naming the member,
// before any of it is inflated (a declared 4 GiB costs nothing); one that
// declares less than it holds is damaged and stops there. Other members
// are not bounded.
TEST_F(BundlePackageTest, XmlMembersAreBoundedWhileInflating)
{
    MakeWorkingFolder(work);
    const std::string document = "<?xml version=\"1.0\"?><!--" + std::string(3000, 'x') + "--><Bundle/>";
    WriteText(work + "/bundle.xml", document);
    WriteText(work + "/Transcripts/T1.PTX", std::string(8000, 't'));
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);

    struct Case {
        const char* name;
        uint32_t bound;
        std::string bytes;
        int32_t result;
        const char* member;
        ZipExtractFailure failure;
    };
    const std::string original = ReadText(package);
    const std::vector<Case> cases = {
        {"at the bound", uint32_t(document.size()), original, kPtzOpened, "", ZipExtractFailure::None},
        {"past the bound", uint32_t(document.size() - 1), original, kPtzExtractFailed, "bundle.xml",
         ZipExtractFailure::TooLarge},
        {"declares 4 GiB", kBundleMaxXmlBytes, WithDeclaredSize(original, "bundle.xml", 0xFFFFFFFFu),
         kPtzExtractFailed, "bundle.xml", ZipExtractFailure::TooLarge},
        {"declares less than it holds", kBundleMaxXmlBytes, WithDeclaredSize(original, "bundle.xml", 100),
         kPtzExtractFailed, "bundle.xml", ZipExtractFailure::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedXmlBound bound(c.bound);
        const std::string path = dir.Path() + "/case.ptz";
        WriteText(path, c.bytes);
        for (bool documentOnly : {false, true}) {
            CReaderPTZ reader;
            std::string folder;
            EXPECT_EQ(reader.Open(path, folder, documentOnly), c.result);
            EXPECT_EQ(reader.FailedMember(), c.member);
            EXPECT_EQ(reader.MemberFailure(), c.failure);
        }
        EXPECT_EQ(CountEntries(tmp), 0u);
    }

    // A link document past the bound, bundle.xml within it.
    WriteText(work + "/bundle.xml", "<Bundle/>");
    WriteText(work + "/Links/l.xml", "<Links>" + std::string(100, ' ') + "</Links>");
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    ScopedXmlBound bound(100);
    CReaderPTZ reader;
    std::string folder;
    EXPECT_EQ(reader.Open(package, folder, false), kPtzExtractFailed);
    EXPECT_EQ(reader.FailedMember(), "Links/l.xml");
    EXPECT_EQ(reader.MemberFailure(), ZipExtractFailure::TooLarge);
    EXPECT_EQ(reader.Open(package, folder, true), kPtzOpened);
}

// A full open reports its progress after every member, in uncompressed
// bytes, up to the whole; a progress that answers false stops the open
// with nothing kept.
TEST_F(BundlePackageTest, ProgressAndCancel)
{
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    uint64_t whole = 0;
    for (const auto& [name, content] : ReadArchive(package)) {
        whole += name == "sign.xml" ? 0 : content.size();
    }
    std::vector<std::pair<uint64_t, uint64_t>> steps;
    {
        CReaderPTZ reader;
        std::string folder;
        ASSERT_EQ(reader.Open(package, folder, false,
                              [&](uint64_t done, uint64_t total) {
                                  steps.emplace_back(done, total);
                                  return true;
                              }),
                  kPtzOpened);
    }
    ASSERT_EQ(steps.size(), ExpectedOrder().size() - 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].second, whole);
        EXPECT_LE(i == 0 ? 0 : steps[i - 1].first, steps[i].first);
    }
    EXPECT_EQ(steps.back().first, whole);

    int calls = 0;
    CReaderPTZ reader;
    std::string folder;
    EXPECT_EQ(reader.Open(package, folder, false, [&](uint64_t, uint64_t) { return ++calls < 3; }), kPtzCancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(folder.empty());
    EXPECT_EQ(CountEntries(tmp), 0u);
}

// A package write that fails midway leaves the old package as it was.
TEST_F(BundlePackageTest, FailedWriteKeepsOldPackage)
{
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/out/b.ptz";
    ASSERT_EQ(mkdir((dir.Path() + "/out").c_str(), 0700), 0);
    WriteText(package, "the old package");
    // Enough data that the copy spans several writes.
    std::string big;
    for (int i = 0; i < 30000; ++i) {
        big += std::to_string(i * 2654435761u) + ";";
    }
    WriteText(work + "/Transcripts/big.ptx", big);
    {
        const std::string out = dir.Path() + "/out/";
        // Any write that reaches past the first 4096 bytes of the new file.
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t position, size_t count) {
            return op == platform::fs::Op::Write && path.rfind(out, 0) == 0 && position + int64_t(count) > 4096 ? ENOSPC
                                                                                                                : 0;
        });
        EXPECT_EQ(CWriterPTZ::WritePackage(package, work), kPtzArchiveFailed);
    }
    EXPECT_EQ(ReadText(package), "the old package");
    EXPECT_EQ(CountEntries(dir.Path() + "/out"), 1u);
    EXPECT_EQ(CountEntries(tmp), 0u);
    {
        // sign.xml itself cannot be written.
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Create && path.find("sign.xml") != std::string::npos ? EACCES : 0;
        });
        EXPECT_EQ(CWriterPTZ::WritePackage(package, work), kPtzSignFileFailed);
    }
    EXPECT_EQ(ReadText(package), "the old package");
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    CReaderPTZ reader;
    std::string folder;
    EXPECT_EQ(reader.Open(package, folder, false), kPtzOpened);
}

// The signing block comes from the settings; a package signed with one
// block fails the check under another.
// The default block, zeros included: every package written so far verifies
// only against these bytes.
TEST(BundlePackageSigningBlock, DefaultBlockIsPinned)
{
    uint8_t block[64];
    std::memset(block, 0xAA, sizeof block);
    CPackageSigningSettings::GetDefaultBlock(block);
    std::string hex;
    char digits[3];
    for (uint8_t b : block) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
    }
    EXPECT_EQ(hex,
              "51756F76656C6C612062756E646C65207061636B61676501020304207369676E696E6720626C6F636B207631202D2D20"
              "50545A202D2D2D2D207F000000000000");
}

TEST_F(BundlePackageTest, SigningBlockFromSettings)
{
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", scratch.c_str());
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\PackageTest"));
    MakeWorkingFolder(work);
    const std::string package = dir.Path() + "/b.ptz";
    ASSERT_EQ(CWriterPTZ::WritePackage(package, work), kPtzWritten);
    const std::string defaultDigest = DigestOf({"x"});

    uint8_t block[64];
    std::memset(block, 0x5A, sizeof block);
    CPackageSigningSettings settings;
    ASSERT_TRUE(settings.SetSigningBlock(block));
    uint8_t read[64];
    settings.GetSigningBlock(read);
    EXPECT_EQ(std::memcmp(read, block, 64), 0);
    EXPECT_NE(DigestOf({"x"}), defaultDigest);
    {
        CReaderPTZ reader;
        std::string folder;
        EXPECT_EQ(reader.Open(package, folder, false), kPtzSignatureFailed);
    }
    // A malformed value falls back to the default block.
    ASSERT_TRUE(settings.WriteString("SigningBlock", "not hexadecimal"));
    EXPECT_EQ(DigestOf({"x"}), defaultDigest);
    {
        CReaderPTZ reader;
        std::string folder;
        EXPECT_EQ(reader.Open(package, folder, false), kPtzOpened);
    }
    SetSettingsRootKeyPath(std::nullopt);
    platform::registry::CloseStores();
}

}  // namespace
