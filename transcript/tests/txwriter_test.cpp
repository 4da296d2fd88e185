/*
 * Builds transcripts in memory, writes them in stages and checks the bytes, then reads them back.
 * Pages are serialized into a lump file, which WriteFinalFile turns into a transcript with a page
 * region, an auxiliary block and a trailer; RewriteTranscriptFile covers the whole path from an
 * existing transcript. The base fixture gives each test its own folders and clears the shared
 * error state, from which XErrGetCode later reports failures. The rewrite fixtures also install
 * their own session manager and put the former one back. The sample tests are built only when
 * QV_SAMPLES_DIR is defined.
 */
#include "transcript/txwriter.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/lh5.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/themes/thememanager.h"
#include "transcript/themes/themesd.h"
#include "transcript/txcipher.h"
#include "transcript/txcrc.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using qvtest::Bytes;
using qvtest::TempDir;

// Reads the low byte first on any host: the bytes 8, 0, 0, 0 give 8. The four bytes from at must
// lie inside b.
uint32_t U32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

uint16_t U16At(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Appends in the order U32At reads: 17 becomes the bytes 17, 0, 0, 0.
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool WriteAll(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the result of closing counts too, because
    // buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Names that start with a dot are kept, apart from the two folder links, because the writer's
// temporary files may be hidden ones. A folder that cannot be opened gives the same empty list as
// an empty folder.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

// A page built in memory: lines of (number, text, second text).
struct LineSpec {
    uint8_t number;
    // A newline in text starts another row of the same numbered line; it does not make a new line.
    std::string text;
    std::string text2;
};

// Speech flags are not set here. CTXWriteFile::WritePage works them out and stores them in the
// page it is given.
std::unique_ptr<CTranscriptPage> MakePage(uint32_t pageNumber, const std::vector<LineSpec>& lines,
                                          const std::string& header = {}, const std::string& footer = {},
                                          uint32_t flags = 0)
{
    auto page = std::make_unique<CTranscriptPage>(0, pageNumber);
    for (const LineSpec& l : lines)
        page->AddLine(l.number, l.text, l.text2);
    page->SetHeaderText(header);
    page->SetFooterText(footer);
    page->SetPageFlags(flags);
    return page;
}

// A few pages of testimony: multi-row lines, second texts, page texts.
std::vector<std::unique_ptr<CTranscriptPage>> MakePages(uint32_t count)
{
    std::vector<std::unique_ptr<CTranscriptPage>> pages;
    for (uint32_t p = 0; p < count; ++p) {
        std::vector<LineSpec> lines;
        for (uint8_t n = 1; n <= 25; ++n) {
            std::string text = n % 3 == 1 ? "Q.  Where were you on the " + std::to_string(n) + "th?"
                               : n % 3 == 2 ? "A.  At home.\nAll evening." : "MR. SMITH:  Objection, page " + std::to_string(p);
            lines.push_back({n, text, n % 5 == 0 ? "10:0" + std::to_string(n % 10) : std::string()});
        }
        // Printed numbers start at 100, so index and number differ: index 5 is page 105. Page 0
        // alone has a flag set, which shows whether flags stay with their page.
        pages.push_back(MakePage(100 + p, lines, "Header " + std::to_string(p), "Footer", p == 0 ? 1u : 0u));
    }
    return pages;
}

// Lays pages down in a lump file.
bool WriteLumps(const std::string& path, const std::vector<std::unique_ptr<CTranscriptPage>>& pages)
{
    // Pages must go in reading order, as the speech state found on one page is carried into the
    // next.
    CTXWriteFile lumps;
    if (!lumps.Create(path))
        return false;
    for (const auto& page : pages) {
        if (!lumps.WritePage(*page))
            return false;
    }
    return lumps.Finish();
}

// A whole transcript from pages.
bool MakeTranscript(const std::string& folder, const std::string& path,
                    const std::vector<std::unique_ptr<CTranscriptPage>>& pages, CTXAuxData& aux,
                    const std::string& password = {}, const std::string& envelope = {})
{
    // This lump file lies in the test's own folder and not in TMPDIR, so the checks for an empty
    // temporary folder see the writer's files alone.
    const std::string temp = folder + "/lumps.tmp";
    if (!WriteLumps(temp, pages))
        return false;
    // WriteFinalFile takes the password from aux and not as an argument, so the text and the flag
    // beside it have to be set together.
    aux.szPassword.Set(password);
    aux.bHasPassword = password.empty() ? 0 : 1;
    const bool ok = WriteFinalFile(temp, path, !envelope.empty(), 1, aux, 0, envelope, false);
    // Removed whether or not the final step succeeded; the result was saved in ok before.
    std::remove(temp.c_str());
    return ok;
}

// The smallest program file the envelope test takes: relocation table
// offset 64 at 24, the second header at 64, "PE" there.
Bytes MakeEnvelopeProgram(size_t length)
{
    // length must be at least 68, since bytes up to index 67 are set. The rest is filler, which
    // lets a test change a byte outside the headers.
    Bytes program(length, 0x90);
    program[0] = 'M';
    program[1] = 'Z';
    program[24] = 64;
    program[25] = 0;
    program[60] = 64;
    program[61] = 0;
    program[64] = 'P';
    program[65] = 'E';
    program[66] = 0;
    program[67] = 0;
    return program;
}

void ExpectSamePages(CTXFile& a, CTXFile& b)
{
    // The counts must agree before the loop asks both files for the same index. ASSERT leaves this
    // helper only; the calling test goes on.
    ASSERT_EQ(a.GetPageCount(), b.GetPageCount());
    for (uint32_t i = 0; i < a.GetPageCount(); ++i) {
        SCOPED_TRACE("page index " + std::to_string(i));
        EXPECT_EQ(a.GetPageNumber(i), b.GetPageNumber(i));
        CTranscriptPage* pa = a.GetPage(i);
        CTranscriptPage* pb = b.GetPage(i);
        // A page without a record is null, and null on both sides counts as equal. Null on one
        // side ends the comparison before either pointer is used.
        ASSERT_EQ(pa == nullptr, pb == nullptr);
        if (pa == nullptr)
            continue;
        EXPECT_EQ(pa->GetHeaderView(), pb->GetHeaderView());
        EXPECT_EQ(pa->GetFooterView(), pb->GetFooterView());
        EXPECT_EQ(pa->GetPageFlags(), pb->GetPageFlags());
        ASSERT_EQ(pa->GetLineCount(), pb->GetLineCount());
        for (uint32_t k = 0; k < pa->GetLineCount(); ++k) {
            const CNumberedLine* la = pa->GetLine(k);
            const CNumberedLine* lb = pb->GetLine(k);
            EXPECT_EQ(la->bLineNumber, lb->bLineNumber);
            EXPECT_EQ(la->GetTextView(), lb->GetTextView());
            EXPECT_EQ(la->GetText2View(), lb->GetText2View());
            EXPECT_EQ(la->dwSpeechFlags, lb->dwSpeechFlags);
        }
        // Given back after the comparisons, because the views and line pointers above refer to
        // data inside the pages.
        a.ReleasePage(pa);
        b.ReleasePage(pb);
    }
}

// Base for the tests that write files: one folder for their results and a second one for the
// writer's temporaries, so that leftovers in either can be found.
class TXWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty folder name, Path would give "/" plus the name, and the test would write
        // to the root folder.
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_FALSE(m_tmp.Path().empty());
        // The error state outlasts a single test, so a code left by an earlier one could be taken
        // for this test's result.
        XErrClear();
    }
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }

    TempDir m_dir{"txwriter-"};
    // Must stand before m_tmpdir, whose initializer uses its path. Members are destroyed in
    // reverse order, so the TMPDIR setting goes before the folder it names.
    TempDir m_tmp{"txwriter-tmp-"};
    // The writer's temporary lump files go here, where a test can see them.
    qvtest::ScopedEnv m_tmpdir{"TMPDIR", m_tmp.Path().c_str()};
};

// ---------------------------------------------------------------- page records

TEST(SerializePage, WritesLinesTextsFlagsAndOneClassPerLine)
{
    std::vector<LineSpec> lines;
    for (uint8_t n = 1; n <= 25; ++n)
        lines.push_back({n, n == 2 ? "first row\nsecond row" : "line " + std::to_string(n), n == 3 ? std::string(300, 'z') : ""});
    auto page = MakePage(7, lines, "HEAD", "FOOT", 1);
    // SerializePage stores the flags as they stand, without working them out. A different value
    // per line makes a wrong order show.
    for (uint32_t k = 0; k < 25; ++k)
        page->GetLine(k)->dwSpeechFlags = 0x1000 + k;

    std::vector<uint8_t> record;
    ASSERT_TRUE(SerializePage(*page, record));

    // Walk the record by hand.
    size_t at = 0;
    // The record holds a 2-byte line count; for each line a 2-byte number, a 2-byte text length,
    // the text, a 1-byte length and the second text; then header and footer, each after a 2-byte
    // length; 4 bytes of page flags; and 2 bytes of class per line. The variable at moves through
    // it in that order.
    ASSERT_EQ(25, U16At(record, at));
    at += 2;
    for (uint32_t k = 0; k < 25; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(k + 1, U16At(record, at));  // high byte 0
        const uint16_t len = U16At(record, at + 2);
        const std::string text(record.begin() + at + 4, record.begin() + at + 4 + len);
        EXPECT_EQ(lines[k].text, text);
        at += 4 + len;
        // This length has a single byte, so a second text can keep 255 characters at most.
        const uint8_t len2 = record[at];
        EXPECT_EQ(k == 2 ? 255u : 0u, len2);  // a 300-character second text keeps 255
        at += 1 + len2;
    }
    EXPECT_EQ(4, U16At(record, at));
    EXPECT_EQ("HEAD", std::string(record.begin() + at + 2, record.begin() + at + 6));
    at += 6;
    EXPECT_EQ(4, U16At(record, at));
    at += 6;
    EXPECT_EQ(1u, U32At(record, at));
    at += 4;
    // The classes must end the record exactly: 25 lines leave 50 bytes here. The check also keeps
    // the reads of the loop below in range.
    ASSERT_EQ(at + 2 * 25, record.size());
    for (uint32_t k = 0; k < 25; ++k)
        EXPECT_EQ(0x1000 + k, U16At(record, at + 2 * k));

    // And the page reader takes it back.
    bool hasClasses = false;
    std::string error;
    // Parse hands over a raw pointer that the caller owns. On failure it is null and error holds
    // the reason.
    std::unique_ptr<CTranscriptPage> back(
        CTranscriptPage::Parse(record.data(), static_cast<uint32_t>(record.size()), 0, 7, nullptr, hasClasses, error));
    ASSERT_NE(nullptr, back) << error;
    EXPECT_TRUE(hasClasses);
    EXPECT_EQ(26, back->wRowCount);
    EXPECT_EQ(std::string(255, 'z'), back->GetLine(2)->GetText2View());
}

TEST(SerializePage, EmptyPageIsCountTextsAndFlags)
{
    auto page = MakePage(1, {});
    std::vector<uint8_t> record;
    ASSERT_TRUE(SerializePage(*page, record));
    // Two bytes of line count, two for each empty page text and four of flags: ten zero bytes.
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), record);
}

// ---------------------------------------------------------------- lump files

TEST_F(TXWriterTest, LumpFileHoldsLumpsIndexAndEmptyPagesAsOffsetZero)
{
    const std::string path = Path("lumps.tmp");
    const std::string a(5000, 'a');
    const std::string b = "short record";
    CIndexLumpWriteFile file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(1, file.AddLump(11, a.data(), static_cast<uint32_t>(a.size())));
    // A page without a record: it gets an entry in the index but takes up no room among the lumps.
    EXPECT_EQ(1, file.AddLump(12, nullptr, 0));
    EXPECT_EQ(1, file.AddLump(13, b.data(), static_cast<uint32_t>(b.size())));
    ASSERT_TRUE(file.Finish());
    EXPECT_FALSE(file.Finish());  // nothing open any more

    const Bytes bytes = qvtest::ReadBytes(path);
    // The file starts with the offset of the index, followed by a word that stays 0 until
    // WriteFinalFile fills it in.
    const uint32_t index = U32At(bytes, 0);
    EXPECT_EQ(0u, U32At(bytes, 4));
    // The index is a count, then all offsets, then all page numbers. For three pages that is 4 + 3
    // * 8 = 28 bytes, with offsets from index + 4 and numbers from index + 16.
    ASSERT_EQ(index + 4 + 3 * 8, bytes.size());
    ASSERT_EQ(3u, U32At(bytes, index));
    const uint32_t off[3] = {U32At(bytes, index + 4), U32At(bytes, index + 8), U32At(bytes, index + 12)};
    // The first lump follows the two header words directly.
    EXPECT_EQ(8u, off[0]);
    EXPECT_EQ(0u, off[1]);
    EXPECT_EQ(11u, U32At(bytes, index + 16));
    EXPECT_EQ(12u, U32At(bytes, index + 20));
    EXPECT_EQ(13u, U32At(bytes, index + 24));

    // Each lump: its length, then a stream that decodes to the data.
    const std::string* data[3] = {&a, nullptr, &b};
    // A lump's packed size is not stored, so its end comes from what follows: the first ends where
    // the third starts, as the empty one takes no space, and the third ends at the index.
    const uint32_t ends[3] = {off[2], 0, index};
    for (int k : {0, 2}) {
        ASSERT_EQ(data[k]->size(), U32At(bytes, off[k]));
        std::string out(data[k]->size(), '\0');
        // The 4 bytes skipped here are the unpacked length checked above, which also sets the size
        // of the output buffer.
        CMemoryDecompressor dec(bytes.data() + off[k] + 4, ends[k] - off[k] - 4, out.data(),
                                static_cast<uint32_t>(out.size()));
        EXPECT_EQ(out.size(), dec.Decompress());
        EXPECT_EQ(*data[k], out);
    }
}

TEST_F(TXWriterTest, LumpFileWithoutPagesHasIndexAtEight)
{
    const std::string path = Path("empty.tmp");
    CIndexLumpWriteFile file;
    EXPECT_FALSE(file.Finish());
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.Finish());
    // The index offset 8, the zero word and a page count of 0 make 12 bytes in all.
    EXPECT_EQ((Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), qvtest::ReadBytes(path));
}

TEST_F(TXWriterTest, SpeechStateCarriesFromPageToPage)
{
    auto first = MakePage(1, {{1, "Q.  Did you see it?", ""}});
    auto second = MakePage(2, {{1, "in the morning?", ""}, {2, "A.  Yes.", ""}});
    CTXWriteFile lumps;
    ASSERT_TRUE(lumps.Create(Path("speech.tmp")));
    ASSERT_TRUE(lumps.WritePage(*first));
    ASSERT_TRUE(lumps.WritePage(*second));
    ASSERT_TRUE(lumps.Finish());
    // The lines that open with "Q." or "A." carry 0x1000. The continuation line has the same low
    // part, 3, as the question before it, but without that bit.
    EXPECT_EQ(0x1003u, first->GetLine(0)->dwSpeechFlags);
    // The continuation keeps the question from the page before.
    EXPECT_EQ(0x0003u, second->GetLine(0)->dwSpeechFlags);
    EXPECT_EQ(0x1005u, second->GetLine(1)->dwSpeechFlags);

    // A new file starts again from no state.
    ASSERT_TRUE(lumps.Create(Path("speech2.tmp")));
    ASSERT_TRUE(lumps.WritePage(*second));
    EXPECT_EQ(0x0001u, second->GetLine(0)->dwSpeechFlags);
}

TEST_F(TXWriterTest, SignatureRecordEndsAfterAnEmptyFirstText)
{
    const std::string path = Path("sig.bin");
    CTXSignature empty;
    // Set to show that an empty first text ends the record at once: this second text must not
    // reach the file.
    empty.szText2.Set("ignored");
    CTXSignature full;
    full.szText1.Set("Reporter");
    full.szText2.Set(std::string(40, 'n'));  // cut to 32
    full.Data = {9, 8, 7};
    full.Date = 1.5;
    full.Page = 4;
    full.Line = 11;
    {
        XFile file;
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        CTXAuxWriter writer(file);
        ASSERT_TRUE(WriteSignatureRecord(writer, empty));
        ASSERT_TRUE(WriteSignatureRecord(writer, full));
        // Closed and checked inside the block, so that the bytes are in the file before it is read
        // back.
        ASSERT_TRUE(file.Close());
    }
    const Bytes b = qvtest::ReadBytes(path);
    size_t at = 0;
    EXPECT_EQ(0, U16At(b, at));  // the empty record: 2 bytes
    at += 2;
    ASSERT_EQ(8, U16At(b, at));
    EXPECT_EQ("Reporter", std::string(b.begin() + at + 2, b.begin() + at + 10));
    at += 10;
    EXPECT_EQ(32, U16At(b, at));
    at += 2 + 32;
    // The third, fourth and fifth texts are empty but still take a 2-byte length each, unlike
    // those of a record whose first text is empty.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0, U16At(b, at));
        at += 2;
    }
    ASSERT_EQ(3u, U32At(b, at));
    EXPECT_EQ((Bytes{9, 8, 7}), Bytes(b.begin() + at + 4, b.begin() + at + 7));
    at += 7;
    double date = 0;
    // Copied byte by byte, because the date follows data of varying length and need not lie on an
    // address suited to a double.
    std::memcpy(&date, b.data() + at, 8);
    EXPECT_EQ(1.5, date);
    at += 8;
    EXPECT_EQ(4, U16At(b, at));
    EXPECT_EQ(11, U16At(b, at + 2));
    // Nothing follows the line number. The full record takes 10 + 34 + 6 + 7 + 8 + 4 = 69 bytes,
    // after the 2 bytes of the empty one.
    EXPECT_EQ(at + 4, b.size());
}

// ---------------------------------------------------------------- final file layout

// A hand-made lump file of exactly length bytes holding no pages.
void WriteBareLumpFile(const std::string& path, uint32_t length)
{
    Bytes bytes;
    // The index offset points at the last 4 bytes, which hold a page count of 0. For length 16
    // that is offset 12, with the filler bytes 8 to 11 between header and index. length must be at
    // least 12, the size of header and count.
    PutU32(bytes, length - 4);
    PutU32(bytes, 0);
    while (bytes.size() < length - 4)
        bytes.push_back(static_cast<uint8_t>(bytes.size()));
    PutU32(bytes, 0);
    ASSERT_TRUE(WriteAll(path, bytes));
}

TEST_F(TXWriterTest, FinalFileLayoutPadsThePageRegionAndClosesWithTheTrailer)
{
    struct Case {
        uint32_t length;
        const char* filler;
    };
    // The region is completed to a multiple of 8 from the filler text.
    const Case cases[] = {{16, ""}, {17, "coovuzf"}, {23, "c"}, {20, "coov"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string temp = Path("bare.tmp");
        const std::string out = Path("bare.ptx");
        WriteBareLumpFile(temp, c.length);
        CTXAuxData aux;
        aux.szTitle.Set("Layout");
        ASSERT_TRUE(WriteFinalFile(temp, out, false, 1, aux, 0, "", false)) << XErrGetCode();

        const Bytes bytes = qvtest::ReadBytes(out);
        // Rounds up to the next multiple of 8: 17 gives 24 with seven filler bytes, 20 gives 24
        // with four, 23 gives 24 with one, and 16 stays as it is.
        const uint32_t padded = (c.length + 7) & ~7u;
        EXPECT_EQ(c.length - 4, U32At(bytes, 0));
        // The second header word was 0 in the lump file and now gives the offset of the auxiliary
        // block, directly after the padded region.
        EXPECT_EQ(padded, U32At(bytes, 4));
        EXPECT_EQ(std::string(c.filler), std::string(bytes.begin() + c.length, bytes.begin() + padded));
        // The checksum matches the region as it stands in the file, so it must be taken after the
        // second header word and the padding are in place. It is also returned in the caller's
        // aux.
        EXPECT_EQ(TXCrc32(bytes.data(), padded), aux.dwPageDataCrc);
        EXPECT_EQ(16u, U32At(bytes, padded));  // the block's version
        const size_t n = bytes.size();
        // The trailer's last 12 bytes are the password marker, 0 here, then the file checksum and
        // the lump base, 0 because there is no envelope.
        EXPECT_EQ(0u, U32At(bytes, n - 12));
        // Covers all bytes before the checksum itself, so n - 8. The lump base after it is not
        // included.
        EXPECT_EQ(TXCrc32(bytes.data(), n - 8), U32At(bytes, n - 8));
        EXPECT_EQ(0u, U32At(bytes, n - 4));
        EXPECT_TRUE(VerifyTranscriptChecksum(out));

        CTXFile file;
        ASSERT_TRUE(file.Open(out, ""));
        EXPECT_EQ(0, file.GetPageCount());
        CTXAuxData back;
        // Starts at 0 so that the 1 given to WriteFinalFile has to come from the file.
        uint16_t option = 0;
        ASSERT_TRUE(file.ReadHeader(back, option, false));
        EXPECT_STREQ("Layout", back.szTitle.c_str());
        EXPECT_EQ(1, option);
        EXPECT_EQ(aux.dwPageDataCrc, back.dwPageDataCrc);
    }
}

TEST_F(TXWriterTest, ProtectedFileEnciphersRegionAndBlockAndCarriesTheCheckBlock)
{
    const std::string temp = Path("bare.tmp");
    const std::string out = Path("locked.ptx");
    // Length 21 is no multiple of 8, so the cipher has to complete the region, and the index
    // offset becomes 17.
    WriteBareLumpFile(temp, 21);
    CTXAuxData aux;
    aux.szTitle.Set("Locked");
    aux.szPassword.Set("secret");  // upper-cased by the writer
    aux.bHasPassword = 1;
    ASSERT_TRUE(WriteFinalFile(temp, out, false, 0, aux, 0, "", false)) << XErrGetCode();
    // The writer changes the caller's aux in place, and the upper-case form is the one that serves
    // as the key.
    EXPECT_STREQ("SECRET", aux.szPassword.c_str());

    const Bytes bytes = qvtest::ReadBytes(out);
    const size_t n = bytes.size();
    // A protected file has this marker where an unprotected one has 0.
    EXPECT_EQ(0xE79A45C9u, U32At(bytes, n - 12));
    EXPECT_EQ(TXCrc32(bytes.data(), n - 8), U32At(bytes, n - 8));
    uint8_t check[16];
    MakePasswordCheckBlock("SECRET", check);
    // The 16-byte check block stands right before the 12-byte trailer, hence 28 bytes from the
    // end.
    EXPECT_EQ(0, std::memcmp(check, bytes.data() + n - 28, 16));
    // The cipher works on blocks of 8 bytes, so the enciphered region and auxiliary block together
    // must fill whole blocks.
    EXPECT_EQ(0u, (n - 28) % 8);
    EXPECT_TRUE(IsTranscriptPasswordProtected(out));
    EXPECT_TRUE(CheckTranscriptPassword(out, "SECRET"));
    EXPECT_FALSE(CheckTranscriptPassword(out, "WRONG"));

    // The region is enciphered: the first block deciphers to the header,
    // the last one ends in the cipher's 'X' completion (21 -> 24).
    CBlowfishClient cipher;
    cipher.SetKey("SECRET");
    // A copy, because DecryptBuffer works in place and the checksum below needs the bytes as they
    // are in the file.
    Bytes region(bytes.begin(), bytes.begin() + 24);
    EXPECT_NE(17u, U32At(region, 0));
    cipher.DecryptBuffer(region.data(), region.size());
    EXPECT_EQ(17u, U32At(region, 0));
    EXPECT_EQ(24u, U32At(region, 4));
    EXPECT_EQ("XXX", std::string(region.begin() + 21, region.end()));
    // Taken over the enciphered bytes, so the region can be checked without the password.
    EXPECT_EQ(TXCrc32(bytes.data(), 24), aux.dwPageDataCrc);

    CTXFile file;
    // Lower case is accepted here although the key is in upper case.
    ASSERT_TRUE(file.Open(out, "secret"));
    CTXAuxData back;
    uint16_t option = 1;
    ASSERT_TRUE(file.ReadHeader(back, option, false));
    EXPECT_STREQ("Locked", back.szTitle.c_str());
}

TEST_F(TXWriterTest, EnvelopeIsPaddedToEightAndNamedAsLumpBase)
{
    const auto pages = MakePages(3);
    // 1000 is a multiple of 8 and needs no padding, while 1001 grows to 1008 with seven 'X' bytes.
    for (size_t length : {size_t(1000), size_t(1001)}) {
        SCOPED_TRACE(length);
        const std::string program = Path("viewer.bin");
        ASSERT_TRUE(WriteAll(program, MakeEnvelopeProgram(length)));
        const std::string out = Path("bundle.exe");
        CTXAuxData aux;
        ASSERT_TRUE(MakeTranscript(m_dir.Path(), out, pages, aux, "", program)) << XErrGetCode();

        const Bytes bytes = qvtest::ReadBytes(out);
        const size_t base = (length + 7) & ~size_t(7);
        EXPECT_EQ(MakeEnvelopeProgram(length), Bytes(bytes.begin(), bytes.begin() + length));
        EXPECT_EQ(std::string(base - length, 'X'), std::string(bytes.begin() + length, bytes.begin() + base));
        // The last word of the file tells the reader where the transcript starts behind the
        // program.
        EXPECT_EQ(base, U32At(bytes, bytes.size() - 4));
        EXPECT_TRUE(IsTranscriptEnvelope(out));
        EXPECT_TRUE(VerifyTranscriptChecksum(out));

        CTXFile file;
        ASSERT_TRUE(file.Open(out, ""));
        EXPECT_EQ(3, file.GetPageCount());
        EXPECT_EQ(101u, file.GetPageNumber(1));

        // Any changed byte of the envelope fails the checksum.
        Bytes changed = bytes;
        // Byte 100 lies in the program's filler, past the header fields at 24 and 60 to 67. A test
        // of the headers alone would still accept the file, so IsTranscriptEnvelope has to take
        // the checksum into account.
        changed[100] ^= 1;
        ASSERT_TRUE(WriteAll(Path("changed.exe"), changed));
        EXPECT_FALSE(VerifyTranscriptChecksum(Path("changed.exe")));
        EXPECT_FALSE(IsTranscriptEnvelope(Path("changed.exe")));
    }
}

// ---------------------------------------------------------------- rewriting

// Offers a company theme of its own, as the theme manager's hook would.
class CompanyThemeHook : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader&, CTXAuxData&, bool, bool) override { return false; }
    bool GetThemeHdrFtr(const CTXAuxData& aux, CTXHdrFtrText& texts) override
    {
        // Takes the texts from the theme applied to aux, not from company directly, so they appear
        // only once the writer has applied that theme.
        return CopyThemeHdrFtr(aux.AppliedTheme.Theme, texts);
    }
    bool WritePrintSetups(CTXAuxWriter& writer, const CTXAuxData& aux) override
    {
        return aux.AppliedTheme.Theme && WriteThemePrintSetups(writer, *aux.AppliedTheme.Theme);
    }
    CThemeSD* GetCompanyTheme() override { return &company; }

    // Owned by the hook. GetCompanyTheme gives out its address and aux keeps that pointer, so the
    // hook has to outlive the aux data that uses it.
    CThemeSD company;
};

// A transcript written without a theme takes the company theme of the
// installed hook; without one it stays without, and writing and reading it
// back neither make the theme manager nor open the registry.
TEST_F(TXWriterTest, CompanyThemeComesFromTheInstalledHookOnly)
{
    TempDir registry("txwriter-registry-");
    ASSERT_FALSE(registry.Path().empty());
    // Points the registry at an empty folder of the test's own, which must still be empty after
    // the plain transcript has been written and read.
    qvtest::ScopedEnv registryEnv("QUOVELLA_REGISTRY_DIR", registry.Path().c_str());
    std::vector<std::unique_ptr<CTranscriptPage>> pages = MakePages(2);
    {
        CTXAuxData aux;
        ASSERT_TRUE(MakeTranscript(m_dir.Path(), Path("plain.ptx"), pages, aux)) << XErrGetCode();
        EXPECT_EQ(aux.AppliedTheme.Theme, nullptr);
        CTXFile file;
        ASSERT_TRUE(file.Open(Path("plain.ptx"), ""));
        CTXAuxData back;
        uint16_t option = 0;
        ASSERT_TRUE(file.ReadHeader(back, option, false));
        EXPECT_EQ(back.AppliedTheme.Theme, nullptr);
    }
    // ExistingInstance reports the manager without making one, so the check does not bring about
    // what it tests for.
    EXPECT_EQ(CThemeManager::ExistingInstance(), nullptr);
    EXPECT_TRUE(FolderEntries(registry.Path()).empty());

    CompanyThemeHook hook;
    hook.company.GetHdrFtr().SetLine(0, "", "Company header", "");
    ITXThemeHook* before = TXSetDefaultThemeHook(&hook);
    CTXAuxData aux;
    // The result is kept and checked after the old hook is back. An ASSERT here would leave the
    // test with the default still pointing at a local object.
    const bool written = MakeTranscript(m_dir.Path(), Path("company.ptx"), pages, aux);
    TXSetDefaultThemeHook(before);
    ASSERT_TRUE(written) << XErrGetCode();
    EXPECT_EQ(aux.AppliedTheme.Theme, &hook.company);
    CTXFile file;
    ASSERT_TRUE(file.Open(Path("company.ptx"), ""));
    CTXAuxData back;
    uint16_t option = 0;
    // The default hook has been restored by now, so the reader is given this one directly.
    ASSERT_TRUE(file.ReadHeader(back, option, false, &hook));
    EXPECT_STREQ(back.HdrFtrTexts.Get(CTXHdrFtrText::Center, 0), "Company header");
    EXPECT_EQ(CThemeManager::ExistingInstance(), nullptr);
}

// Adds a session manager of the test's own and a finished source of 12 pages, printed 100 to 111,
// with titles and one signature to follow through a rewrite.
class TXRewriteTest : public TXWriterTest {
protected:
    void SetUp() override
    {
        TXWriterTest::SetUp();
        // Rewriting goes through the installed session manager. With one of its own, a test can
        // open sessions and see afterwards whether any was left behind.
        m_oldManager = SetSessionManager(&m_manager);
        m_pages = MakePages(12);
        m_aux.szTitle.Set("Deposition of J. Doe");
        m_aux.szCaseNumber.Set("2024-CV-0042");
        m_aux.szWitness.Set("Jane Doe");
        m_aux.SignatureCount = 1;
        m_aux.Signatures[0].szText1.Set("Reporter");
        m_aux.Signatures[0].Data = {1, 2, 3, 4};
        m_aux.Signatures[0].Page = 3;
        m_aux.Signatures[0].Line = 7;
        m_source = Path("source.ptx");
        ASSERT_TRUE(MakeTranscript(m_dir.Path(), m_source, m_pages, m_aux)) << XErrGetCode();
    }
    void TearDown() override
    {
        // Sessions are closed while the manager is still installed; then the old one returns,
        // because m_manager is destroyed with the fixture.
        m_manager.CloseAll();
        SetSessionManager(m_oldManager);
    }

    CTXSessionMgr m_manager;
    CTXSessionMgr* m_oldManager = nullptr;
    std::vector<std::unique_ptr<CTranscriptPage>> m_pages;
    CTXAuxData m_aux;
    std::string m_source;
};

TEST_F(TXRewriteTest, CopyKeepsPagesAndAuxiliaryData)
{
    const std::string out = Path("copy.ptx");
    // Left empty on purpose: the sixth argument is true, so the titles and the signature expected
    // below must come from the source. The rewrite onto itself passes false to store the data in
    // its aux.
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", out, "", false, true, 1, aux, 0, "")) << XErrGetCode();
    EXPECT_FALSE(IsTranscriptPasswordProtected(out));
    EXPECT_TRUE(VerifyTranscriptChecksum(out));

    CTXFile a, b;
    ASSERT_TRUE(a.Open(m_source, ""));
    ASSERT_TRUE(b.Open(out, ""));
    ExpectSamePages(a, b);
    CTXAuxData back;
    uint16_t option = 0;
    ASSERT_TRUE(b.ReadHeader(back, option, false));
    EXPECT_STREQ("Deposition of J. Doe", back.szTitle.c_str());
    EXPECT_STREQ("2024-CV-0042", back.szCaseNumber.c_str());
    EXPECT_STREQ("Jane Doe", back.szWitness.c_str());
    ASSERT_EQ(1, back.SignatureCount);
    EXPECT_STREQ("Reporter", back.Signatures[0].szText1.c_str());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), back.Signatures[0].Data);
    EXPECT_EQ(3, back.Signatures[0].Page);
    EXPECT_EQ(7, back.Signatures[0].Line);
    // Count, first and last page are derived from the pages: 12 pages from 100 end at 111.
    EXPECT_EQ(12u, back.dwPageCount);
    EXPECT_EQ(100u, back.dwFirstPage);
    EXPECT_EQ(111u, back.dwLastPage);

    // The temporary lump file is gone.
    EXPECT_TRUE(FolderEntries(m_tmp.Path()).empty());
    // The session was given back.
    EXPECT_EQ(nullptr, m_manager.GetFirstFile());
}

TEST_F(TXRewriteTest, PasswordsAddedAndRemoved)
{
    // Protect with a lower-case password; the rewrite upper-cases it.
    const std::string locked = Path("locked.ptx");
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", locked, "hush", false, true, 1, aux, 0, "")) << XErrGetCode();
    EXPECT_TRUE(IsTranscriptPasswordProtected(locked));
    EXPECT_TRUE(CheckTranscriptPassword(locked, "HUSH"));
    // A longer password that begins with the right one must fail as well.
    EXPECT_FALSE(CheckTranscriptPassword(locked, "HUSHED"));

    // A wrong old password is refused before anything is read.
    XErrClear();
    CTXAuxData aux2;
    EXPECT_FALSE(RewriteTranscriptFile(locked, "nope", Path("x.ptx"), "", false, true, 1, aux2, 0, ""));
    EXPECT_EQ("INVALIDPWD", XErrGetCode());
    ASSERT_NE(nullptr, XErrGetHandler());
    EXPECT_EQ(std::string::npos, XErrGetHandler()->GetMessage().find("NOPE"));  // never shown
    EXPECT_FALSE(qvtest::Exists(Path("x.ptx")));

    // The right one in lower case removes the protection; pages stay.
    const std::string open = Path("open.ptx");
    CTXAuxData aux3;
    ASSERT_TRUE(RewriteTranscriptFile(locked, "hush", open, "", false, true, 1, aux3, 0, "")) << XErrGetCode();
    EXPECT_FALSE(IsTranscriptPasswordProtected(open));
    // The marker word in the trailer is back to 0, as in a file that was never protected.
    EXPECT_EQ(0u, U32At(qvtest::ReadBytes(open), qvtest::ReadBytes(open).size() - 12));
    CTXFile a, b;
    ASSERT_TRUE(a.Open(m_source, ""));
    ASSERT_TRUE(b.Open(open, ""));
    // Compared with the first source and not with the locked file, so the pages must have come
    // through enciphering and deciphering unchanged.
    ExpectSamePages(a, b);
}

TEST_F(TXRewriteTest, PasswordLongerThanTheCheckBlockIsRefused)
{
    CTXAuxData aux;
    // Seventeen characters, one more than the 16 bytes of the check block. The refusal comes
    // before any output file appears.
    EXPECT_FALSE(RewriteTranscriptFile(m_source, "", Path("long.ptx"), "ABCDEFGHIJKLMNOPQ", false, true, 1, aux, 0, ""));
    EXPECT_EQ("XBADPASSWORD", XErrGetCode());
    EXPECT_FALSE(qvtest::Exists(Path("long.ptx")));
    // Sixteen characters are fine.
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", Path("ok.ptx"), "ABCDEFGHIJKLMNOP", false, true, 1, aux, 0, ""));
    EXPECT_TRUE(CheckTranscriptPassword(Path("ok.ptx"), "ABCDEFGHIJKLMNOP"));
}

TEST_F(TXRewriteTest, MissingSourceFailsWithNoOpenSource)
{
    CTXAuxData aux;
    EXPECT_FALSE(RewriteTranscriptFile(Path("none.ptx"), "", Path("out.ptx"), "", false, true, 1, aux, 0, ""));
    EXPECT_EQ("NOOPENSOURCE", XErrGetCode());
    EXPECT_FALSE(qvtest::Exists(Path("out.ptx")));
}

TEST_F(TXRewriteTest, EmptyPagesAreKeptInPlace)
{
    // A page without a record sits between two pages.
    const std::string temp = Path("gap.tmp");
    {
        CTXWriteFile lumps;
        ASSERT_TRUE(lumps.Create(temp));
        ASSERT_TRUE(lumps.WritePage(*m_pages[0]));
        // Makes an index entry with number 555 and no lump. The number is far from its neighbours
        // 100 and 101, so a number made up from the position would show.
        ASSERT_TRUE(lumps.WriteEmptyPage(555));
        ASSERT_TRUE(lumps.WritePage(*m_pages[1]));
        ASSERT_TRUE(lumps.Finish());
    }
    const std::string gap = Path("gap.ptx");
    CTXAuxData aux;
    ASSERT_TRUE(WriteFinalFile(temp, gap, false, 1, aux, 0, "", false));

    const std::string out = Path("gap-copy.ptx");
    CTXAuxData aux2;
    ASSERT_TRUE(RewriteTranscriptFile(gap, "", out, "", false, true, 1, aux2, 0, "")) << XErrGetCode();
    CTXFile file;
    ASSERT_TRUE(file.Open(out, ""));
    ASSERT_EQ(3, file.GetPageCount());
    EXPECT_EQ(555u, file.GetPageNumber(1));
    // The gap keeps its place and its number but yields no page, so the pages after it are not
    // shifted forward.
    EXPECT_EQ(nullptr, file.GetPage(1));
    CTranscriptPage* last = file.GetPage(2);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(101u, last->dwPageNumber);
    file.ReleasePage(last);
}

TEST_F(TXRewriteTest, EnvelopeErrorsLeaveNothingBehind)
{
    struct Case {
        const char* name;
        std::string envelope;
        const char* code;
    };
    const Case cases[] = {
        {"a resource alone has no program here", "", "XNOENVELOPE"},
        {"a missing program file", Path("missing.bin"), "XERR_FILENOTFOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XErrClear();
        CTXAuxData aux;
        // The fifth argument asks for an envelope, and 101 names a resource. With an empty path
        // that number is all there is, which gives XNOENVELOPE; with a path the file is tried, so
        // its absence is what gets reported.
        EXPECT_FALSE(RewriteTranscriptFile(m_source, "", Path("out.exe"), "", true, true, 1, aux, 101, c.envelope));
        EXPECT_EQ(c.code, XErrGetCode());
        EXPECT_FALSE(qvtest::Exists(Path("out.exe")));
        EXPECT_TRUE(FolderEntries(m_tmp.Path()).empty());
        // "~pvx" is part of the name of the writer's replacement file, which is made beside the
        // target and must be gone after a failure.
        for (const std::string& name : FolderEntries(m_dir.Path()))
            EXPECT_EQ(std::string::npos, name.find("~pvx")) << name;
    }
}

// Regression: an unreadable page was left out and the copy reported as good.
TEST_F(TXRewriteTest, UnreadablePageFailsTheRewrite)
{
    Bytes bytes = qvtest::ReadBytes(m_source);
    const uint32_t index = U32At(bytes, 0);
    // Offsets start 4 bytes into the index, after the count, with 4 bytes each, so page index 5
    // has its offset at index + 24. There is no envelope, so it counts from the start of the file.
    // The four bytes set next make the stored length 0x00FFFFFF, or 16777215.
    const uint32_t lump = U32At(bytes, index + 4 + 4 * 5);  // page index 5
    // A record length no lump of that size can decode to.
    bytes[lump] = 0xFF;
    bytes[lump + 1] = 0xFF;
    bytes[lump + 2] = 0xFF;
    bytes[lump + 3] = 0x00;
    const std::string damaged = Path("damaged.ptx");
    ASSERT_TRUE(WriteAll(damaged, bytes));

    CTXAuxData aux;
    EXPECT_FALSE(RewriteTranscriptFile(damaged, "", Path("out.ptx"), "", false, true, 1, aux, 0, ""));
    EXPECT_EQ("NOPAGE", XErrGetCode());
    // The message counts pages from 1: index 5 is "page 6", not the printed number 105.
    EXPECT_NE(std::string::npos, XErrGetHandler()->GetMessage().find("page 6"));
    EXPECT_FALSE(qvtest::Exists(Path("out.ptx")));
    EXPECT_TRUE(FolderEntries(m_tmp.Path()).empty());
}

// Regression: a page whose record was above the reader's bound was written,
// and then read as no page. The bound is one for both sides: just below it
// a page is written and read back; above it the writer refuses the page.
TEST_F(TXWriterTest, OneRecordBoundForWriterAndReader)
{
    // Each such line takes 2 + 2 + 32767 + 1 bytes plus 2 for its class, 32774 in all. With 10
    // bytes for the rest of the page, 511 lines make 16747524 bytes and 520 lines make 17042490,
    // one on each side of the bound.
    const std::string line(32767, 'x');
    struct Case {
        const char* name;
        int lines;
        bool written;
    };
    const Case cases[] = {
        {"511 long lines stay below the bound", 511, true},
        {"520 long lines are above it", 520, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XErrClear();
        auto page = std::make_unique<CTranscriptPage>(0, 4);
        // Line numbers run from 1 to 25 over and over, because they are passed as a single byte; a
        // page may hold the same number more than once.
        for (int i = 0; i < c.lines; ++i)
            page->AddLine(static_cast<uint8_t>(i % 25 + 1), line, "");
        std::vector<uint8_t> record;
        // Serializing succeeds for both sizes. The bound is applied when the page is written to
        // the lump file.
        ASSERT_TRUE(SerializePage(*page, record));
        EXPECT_EQ(record.size() <= kMaxPageRecordLength, c.written);

        const std::string temp = Path("big.tmp");
        CTXWriteFile lumps;
        ASSERT_TRUE(lumps.Create(temp));
        EXPECT_EQ(lumps.WritePage(*page), c.written);
        // After a refused page Finish fails too, so a caller that checks only the end does not
        // take a file with a page left out for a complete one.
        EXPECT_EQ(lumps.Finish(), c.written);
        if (!c.written) {
            EXPECT_EQ("BADPAGE", XErrGetCode());
            EXPECT_NE(std::string::npos, XErrGetHandler()->GetMessage().find(std::to_string(kMaxPageRecordLength)))
                << XErrGetHandler()->GetMessage();
            continue;
        }
        const std::string out = Path("big.ptx");
        CTXAuxData aux;
        ASSERT_TRUE(WriteFinalFile(temp, out, false, 1, aux, 0, "", false)) << XErrGetCode();
        CTXFile file;
        ASSERT_TRUE(file.Open(out, ""));
        CTranscriptPage* back = file.GetPage(0);
        ASSERT_NE(nullptr, back) << file.GetLastError();
        EXPECT_EQ(uint32_t(c.lines), back->GetLineCount());
        file.ReleasePage(back);
    }
}

// Regression: a page stored as a 1-byte record, which the reader takes as
// no page, stopped the rewrite with NOPAGE. It is carried as a missing page.
TEST_F(TXRewriteTest, RecordTooShortForAPageIsCarriedAsAMissingPage)
{
    const std::string temp = Path("short.tmp");
    {
        // The plain lump writer takes raw bytes, so it can store a record that CTXWriteFile would
        // not make from a page.
        CIndexLumpWriteFile lumps;
        ASSERT_TRUE(lumps.Create(temp));
        std::vector<uint8_t> record;
        ASSERT_TRUE(SerializePage(*m_pages[0], record));
        ASSERT_EQ(1, lumps.AddLump(100, record.data(), uint32_t(record.size())));
        const uint8_t one = 0x01;
        // One byte is less than the 2-byte line count that starts a page record.
        ASSERT_EQ(1, lumps.AddLump(556, &one, 1));
        // The same record serves twice. The page number comes from the index, which is why the
        // last page is read back as 102.
        ASSERT_EQ(1, lumps.AddLump(102, record.data(), uint32_t(record.size())));
        ASSERT_TRUE(lumps.Finish());
    }
    const std::string shortPage = Path("short.ptx");
    CTXAuxData aux;
    ASSERT_TRUE(WriteFinalFile(temp, shortPage, false, 1, aux, 0, "", false));
    {
        XErrClear();
        CTXFile source;
        ASSERT_TRUE(source.Open(shortPage, ""));
        EXPECT_EQ(nullptr, source.GetPage(1));
        EXPECT_FALSE(XErrGetHandler()->IsErrorSet());  // no page, not a damaged one
    }

    const std::string out = Path("short-copy.ptx");
    CTXAuxData aux2;
    ASSERT_TRUE(RewriteTranscriptFile(shortPage, "", out, "", false, true, 1, aux2, 0, "")) << XErrGetCode();
    CTXFile file;
    ASSERT_TRUE(file.Open(out, ""));
    ASSERT_EQ(3, file.GetPageCount());
    EXPECT_EQ(556u, file.GetPageNumber(1));
    std::vector<uint8_t> record;
    uint32_t number = 0;
    // GetPage would give null both for the 1-byte record and for none, so the lump is read
    // directly to show that the copy dropped the byte.
    ASSERT_TRUE(file.ReadLump(1, record, number));
    EXPECT_TRUE(record.empty());  // now a page without a record
    CTranscriptPage* last = file.GetPage(2);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(102u, last->dwPageNumber);
    file.ReleasePage(last);
}

TEST_F(TXRewriteTest, FileHeldOpenIsNotWrittenOver)
{
    const std::string other = Path("other.ptx");
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", other, "", false, true, 1, aux, 0, ""));
    const Bytes before = qvtest::ReadBytes(other);

    // An open session in the installed manager is what makes the target count as in use.
    CTXFile* view = m_manager.OpenSession(other, "");
    ASSERT_NE(nullptr, view);
    XErrClear();
    EXPECT_FALSE(RewriteTranscriptFile(m_source, "", other, "", false, true, 1, aux, 0, ""));
    EXPECT_EQ("XERR_FILESHAREVIOLATION", XErrGetCode());
    // Through the final step directly too.
    XErrClear();
    WriteBareLumpFile(Path("bare.tmp"), 16);
    // The final step has to refuse by itself, as it can be called without RewriteTranscriptFile.
    EXPECT_FALSE(WriteFinalFile(Path("bare.tmp"), other, false, 1, aux, 0, "", false));
    EXPECT_EQ("XERR_FILESHAREVIOLATION", XErrGetCode());
    EXPECT_EQ(before, qvtest::ReadBytes(other));

    EXPECT_TRUE(m_manager.CloseSession(view));
    // The same call succeeds once the session is closed, so the open session was the only
    // obstacle.
    EXPECT_TRUE(RewriteTranscriptFile(m_source, "", other, "", false, true, 1, aux, 0, ""));
}

// A read-only target is not replaced through its folder's permission (the
// mode bits decide, so this holds for root too).
TEST_F(TXRewriteTest, ReadOnlyTargetIsRefused)
{
    const std::string target = Path("readonly.ptx");
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", target, "", false, true, 1, aux, 0, ""));
    const Bytes before = qvtest::ReadBytes(target);
    ASSERT_EQ(0, chmod(target.c_str(), 0444));
    XErrClear();
    // The new password would change the file's bytes, so a write that got through could not pass
    // the comparison below.
    EXPECT_FALSE(RewriteTranscriptFile(m_source, "", target, "pw", false, true, 1, aux, 0, ""));
    EXPECT_EQ("XERR_FILEACCESSDENIED", XErrGetCode());
    EXPECT_TRUE(qvtest::ReadBytes(target) == before);
    for (const std::string& name : FolderEntries(m_dir.Path()))
        EXPECT_EQ(std::string::npos, name.find("~pvx")) << name;
    chmod(target.c_str(), 0644);
}

TEST_F(TXRewriteTest, RewriteOntoItselfReplacesTheSource)
{
    // Another user holds the source and a page of it: its own rewrite may
    // still replace it, and the user goes on reading the new file.
    CTXFile* view = m_manager.OpenSession(m_source, "");
    ASSERT_NE(nullptr, view);
    // This hold is kept until near the end, so the page object has to stay valid while the file
    // under it is replaced.
    CTranscriptPage* held = view->GetPage(4);
    ASSERT_NE(nullptr, held);

    // A rewrite that fails leaves the session on the file it has.
    ASSERT_EQ(0, chmod(m_source.c_str(), 0444));
    CTXAuxData refused;
    EXPECT_FALSE(RewriteTranscriptFile(m_source, "", m_source, "lock", false, true, 1, refused, 0, ""));
    ASSERT_EQ(0, chmod(m_source.c_str(), 0644));
    // The same pointer shows that the session kept its loaded pages. This call takes a second
    // hold, which the next line gives back; the first one remains.
    EXPECT_EQ(held, view->GetPage(4));
    view->ReleasePage(held);

    CTXAuxData aux;
    aux.szTitle.Set("Revised title");
    // The sixth argument is false here, so the title in aux replaces the one from the source.
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", m_source, "lock", false, false, 1, aux, 0, "")) << XErrGetCode();
    EXPECT_TRUE(CheckTranscriptPassword(m_source, "LOCK"));
    // The session is the same object as before, so the pointer its user has remains good after the
    // replacement.
    ASSERT_EQ(view, m_manager.GetFirstFile());
    // Opened without a password, the session now works on a protected file and can read it.
    EXPECT_TRUE(view->IsProtected());
    CTXAuxData back;
    uint16_t option = 0;
    ASSERT_TRUE(view->ReadHeader(back, option, false));
    EXPECT_STREQ("Revised title", back.szTitle.c_str());
    CTranscriptPage* fresh = view->GetPage(4);
    ASSERT_NE(nullptr, fresh);
    // A page loaded before the replacement is not handed out again. The pointers can be compared
    // because held is still alive, so its address cannot have been reused.
    EXPECT_NE(held, fresh);
    ASSERT_EQ(held->GetLineCount(), fresh->GetLineCount());
    for (uint32_t k = 0; k < held->GetLineCount(); ++k)
        EXPECT_EQ(held->GetLine(k)->GetTextView(), fresh->GetLine(k)->GetTextView());
    view->ReleasePage(fresh);
    // The old page has its own hold and is released separately from the fresh one.
    view->ReleasePage(held);
    EXPECT_TRUE(m_manager.CloseSession(view));

    CTXFile file;
    ASSERT_TRUE(file.Open(m_source, "LOCK"));
    EXPECT_EQ(12, file.GetPageCount());
    EXPECT_EQ(nullptr, m_manager.GetFirstFile());
}

// The protection removed from a source that a user holds open: the session
// reads the unprotected file from then on, pages held across included.
TEST_F(TXRewriteTest, PasswordRemovedFromAnOpenSourceLeavesItReadable)
{
    const std::string locked = Path("locked.ptx");
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", locked, "hush", false, true, 1, aux, 0, ""));
    CTXFile* view = m_manager.OpenSession(locked, "HUSH");
    ASSERT_NE(nullptr, view);
    CTranscriptPage* held = view->GetPage(11);
    ASSERT_NE(nullptr, held);
    // A copy of the text, not a view, so the later check compares with what was there before the
    // rewrite.
    const std::string heldText(held->GetLine(0)->GetTextView());

    CTXAuxData aux2;
    ASSERT_TRUE(RewriteTranscriptFile(locked, "hush", locked, "", false, true, 1, aux2, 0, "")) << XErrGetCode();
    EXPECT_FALSE(IsTranscriptPasswordProtected(locked));
    EXPECT_FALSE(view->IsProtected());
    EXPECT_EQ(heldText, held->GetLine(0)->GetTextView());
    CTXFile original;
    ASSERT_TRUE(original.Open(m_source, ""));
    // Reads all pages through the open session, so pages not loaded before must now come from the
    // unprotected file.
    ExpectSamePages(original, *view);
    view->ReleasePage(held);
    EXPECT_TRUE(m_manager.CloseSession(view));
    EXPECT_EQ(nullptr, m_manager.GetFirstFile());
}

// Every writer step that fails midway leaves the target as it was, reports
// the failure and leaves no file of its own behind.
TEST_F(TXRewriteTest, FailureMidwayLeavesTheTargetIntact)
{
    const std::string program = Path("viewer.bin");
    ASSERT_TRUE(WriteAll(program, MakeEnvelopeProgram(1001)));
    const std::string target = Path("target.exe");
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(m_source, "", target, "", true, true, 1, aux, 0, program));
    // The writer's temporaries: lump files in the temporary folder, the
    // hidden replacement beside the target.
    auto inFolder = [](const std::string& native, const std::string& folder) {
        // Temporaries are told by folder and name: "~pvx" in the name or a leading dot. Reads and
        // writes of the source and of the finished target are thus left out.
        const std::string name = native.substr(native.rfind('/') + 1);
        return native.compare(0, folder.size(), folder) == 0 &&
               (name.find("~pvx") != std::string::npos || name[0] == '.');
    };
    // The writes of a whole rewrite beside the target and in the temporary
    // folder; the rewrite puts the target back as it was.
    auto countWrites = [&](const std::string& out, bool envelope, int& staging, int& lumps) {
        // Runs one whole rewrite without faults to learn how many writes it makes. The last writes
        // can then be named by number even when the writer's steps change.
        staging = lumps = 0;
        const Bytes before = qvtest::ReadBytes(out);
        {
            // The callback sees each file operation; 0 lets it go ahead and an error number makes
            // it fail. This one only counts.
            platform::fs::FaultScope count([&](platform::fs::Op op, const std::string& native, int64_t, size_t) {
                staging += op == platform::fs::Op::Write && inFolder(native, m_dir.Path());
                lumps += op == platform::fs::Op::Write && inFolder(native, m_tmp.Path());
                return 0;
            });
            CTXAuxData again;
            ASSERT_TRUE(RewriteTranscriptFile(m_source, "", out, "pw", envelope, true, 1, again, 0,
                                              envelope ? program : ""));
        }
        // Done after the scope has ended, so these writes are not counted.
        ASSERT_TRUE(WriteAll(out, before));
    };

    // First a separate target with an envelope, then the source itself without one, where a
    // failure must not cost the only copy.
    for (const bool inPlace : {false, true}) {
        const std::string out = inPlace ? m_source : target;
        const Bytes expected = qvtest::ReadBytes(out);
        int stagingWrites = 0;
        int lumpWrites = 0;
        countWrites(out, !inPlace, stagingWrites, lumpWrites);
        // Enough writes are needed for the table's positions to exist and to be different steps:
        // the second, the one three before the end, and the last.
        ASSERT_GT(stagingWrites, 4);
        ASSERT_GT(lumpWrites, 2);

        struct Case {
            std::string name;
            platform::fs::Op op;
            std::string folder;
            int nth;  // fail the nth such step (1-based)
        };
        const std::vector<Case> cases = {
            {"first lump write", platform::fs::Op::Write, m_tmp.Path(), 1},
            {"last lump write", platform::fs::Op::Write, m_tmp.Path(), lumpWrites},
            {"first write (envelope or lump region)", platform::fs::Op::Write, m_dir.Path(), 1},
            {"second write", platform::fs::Op::Write, m_dir.Path(), 2},
            {"last block write", platform::fs::Op::Write, m_dir.Path(), stagingWrites - 3},
            {"trailer write", platform::fs::Op::Write, m_dir.Path(), stagingWrites},
            {"flush", platform::fs::Op::Flush, m_dir.Path(), 1},
            {"rename", platform::fs::Op::Rename, m_dir.Path(), 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (inPlace ? " (onto the source)" : ""));
            XErrClear();
            // Starts again for each case, so nth counts within a single rewrite.
            int seen = 0;
            {
                platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& native, int64_t, size_t) {
                    // A rename is matched by its folder alone, while other steps must also concern
                    // a temporary file.
                    const bool match = op == c.op && (c.op == platform::fs::Op::Rename ? native.compare(0, c.folder.size(), c.folder) == 0
                                                                               : inFolder(native, c.folder));
                    // seen grows on matching steps only, because && skips the increment otherwise.
                    // Exactly one step fails, with "no space left"; the clean-up that follows can
                    // work normally.
                    return match && ++seen == c.nth ? ENOSPC : 0;
                });
                CTXAuxData attempt;
                EXPECT_FALSE(RewriteTranscriptFile(m_source, "", out, "pw", !inPlace, true, 1, attempt, 0,
                                                   inPlace ? "" : program));
            }
            // A false result is not enough: the failure must also have set an error with a code.
            EXPECT_TRUE(XErrGetHandler()->IsErrorSet());
            EXPECT_FALSE(XErrGetCode().empty());
            EXPECT_TRUE(qvtest::ReadBytes(out) == expected);
            EXPECT_TRUE(FolderEntries(m_tmp.Path()).empty());
            for (const std::string& name : FolderEntries(m_dir.Path()))
                EXPECT_EQ(std::string::npos, name.find("~pvx")) << name;
        }
    }
}

// ---------------------------------------------------------------- sample transcripts

#ifdef QV_SAMPLES_DIR

const std::string kPlainSample = std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx";
const std::string kProtectedSample = std::string(QV_SAMPLES_DIR) + "/sample-deposition-protected.ptx";

// Compares what must survive a rewrite. The page data checksum is left out, since it is taken over
// the stored bytes and those change with the password.
void ExpectSameAux(const CTXAuxData& a, const CTXAuxData& b)
{
    EXPECT_STREQ(a.szTitle.c_str(), b.szTitle.c_str());
    EXPECT_STREQ(a.szCaseNumber.c_str(), b.szCaseNumber.c_str());
    EXPECT_STREQ(a.szCaseName.c_str(), b.szCaseName.c_str());
    EXPECT_STREQ(a.szWitness.c_str(), b.szWitness.c_str());
    EXPECT_STREQ(a.szReporter.c_str(), b.szReporter.c_str());
    EXPECT_STREQ(a.szSplashText.c_str(), b.szSplashText.c_str());
    EXPECT_EQ(a.bShowSplashText, b.bShowSplashText);
    EXPECT_EQ(a.TxDate.ToU32(), b.TxDate.ToU32());
    EXPECT_EQ(a.TxTime, b.TxTime);
    EXPECT_TRUE(a.TxGuid == b.TxGuid);
    EXPECT_STREQ(a.CoverPageRtf.c_str(), b.CoverPageRtf.c_str());
    EXPECT_EQ(a.StoredTheme.Name, b.StoredTheme.Name);
    EXPECT_EQ(a.StoredTheme.Guid, b.StoredTheme.Guid);
    EXPECT_EQ(a.StoredTheme.Version, b.StoredTheme.Version);
    EXPECT_EQ(a.dwPageCount, b.dwPageCount);
    EXPECT_EQ(a.dwFirstPage, b.dwFirstPage);
    EXPECT_EQ(a.dwLastPage, b.dwLastPage);
    // Both counts must agree before the loop uses one of them to index the signatures of both.
    ASSERT_EQ(a.SignatureCount, b.SignatureCount);
    for (int i = 0; i < a.SignatureCount; ++i) {
        EXPECT_STREQ(a.Signatures[i].szText1.c_str(), b.Signatures[i].szText1.c_str());
        EXPECT_STREQ(a.Signatures[i].szText5.c_str(), b.Signatures[i].szText5.c_str());
        EXPECT_EQ(a.Signatures[i].Data, b.Signatures[i].Data);
        EXPECT_EQ(a.Signatures[i].Date, b.Signatures[i].Date);
        EXPECT_EQ(a.Signatures[i].Page, b.Signatures[i].Page);
        EXPECT_EQ(a.Signatures[i].Line, b.Signatures[i].Line);
    }
}

// Opens the file anew for each call, so the data comes from the disk. A failed ASSERT ends this
// helper and not the test that called it.
void ReadAux(const std::string& path, const std::string& password, CTXAuxData& aux)
{
    CTXFile file;
    ASSERT_TRUE(file.Open(path, password)) << path;
    uint16_t option = 0;
    ASSERT_TRUE(file.ReadHeader(aux, option, false));
}

TEST(SampleTranscripts, CarryWhatTheTestsNeed)
{
    CTXFile file;
    ASSERT_TRUE(file.Open(kPlainSample, ""));
    EXPECT_GE(file.GetPageCount(), 300);
    // Laid out as a reporter's transcript (its printed text numbers every
    // row): no line runs over several rows.
    bool text2 = false;
    for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
        CTranscriptPage* page = file.GetPage(i);
        ASSERT_NE(nullptr, page);
        // Equal counts mean that each line has one row, unlike the pages of MakePages with their
        // two-row answers.
        EXPECT_EQ(page->wRowCount, page->GetLineCount()) << "page " << i;
        // Adds up over all pages: a single page with second texts is enough.
        text2 = text2 || page->wText2Count > 0;
        file.ReleasePage(page);
    }
    EXPECT_TRUE(text2);
    CTXAuxData aux;
    ReadAux(kPlainSample, "", aux);
    EXPECT_EQ(2, aux.SignatureCount);
    EXPECT_EQ("Sample Theme", aux.StoredTheme.Name);
    EXPECT_TRUE(VerifyTranscriptChecksum(kPlainSample));
    EXPECT_FALSE(IsTranscriptPasswordProtected(kPlainSample));
}

TEST(SampleTranscripts, ProtectedSampleOpensOnlyWithItsPassword)
{
    EXPECT_TRUE(IsTranscriptPasswordProtected(kProtectedSample));
    EXPECT_TRUE(CheckTranscriptPassword(kProtectedSample, "SAMPLE"));
    EXPECT_TRUE(CheckTranscriptPassword(kProtectedSample, "sample"));
    // Neither a longer password nor an empty one may pass, though the right one is accepted in
    // either case.
    EXPECT_FALSE(CheckTranscriptPassword(kProtectedSample, "SAMPLES"));
    EXPECT_FALSE(CheckTranscriptPassword(kProtectedSample, ""));
    CTXFile locked;
    EXPECT_FALSE(locked.Open(kProtectedSample, ""));
    CTXFile plain, opened;
    ASSERT_TRUE(plain.Open(kPlainSample, ""));
    ASSERT_TRUE(opened.Open(kProtectedSample, "SAMPLE"));
    // Both samples hold the same pages, which lets later tests compare the protected one with the
    // plain one.
    ExpectSamePages(plain, opened);
}

// Installs a session manager as TXRewriteTest does, but builds no source, since these tests start
// from the samples.
class SampleRewriteTest : public TXWriterTest {
protected:
    void SetUp() override
    {
        TXWriterTest::SetUp();
        m_old = SetSessionManager(&m_manager);
    }
    void TearDown() override
    {
        m_manager.CloseAll();
        SetSessionManager(m_old);
    }
    CTXSessionMgr m_manager;
    CTXSessionMgr* m_old = nullptr;
};

// Pages and auxiliary data survive a rewrite, with or without a password.
// Regression: the single theme carries no identity of its own, and a
// rewrite wrote that empty identity over the transcript's own.
TEST_F(SampleRewriteTest, SamplesReadBackIdenticallyAfterARewrite)
{
    struct Case {
        std::string sample, oldPassword, newPassword;
    };
    const Case cases[] = {
        {kPlainSample, "", ""},
        {kProtectedSample, "sample", "SAMPLE"},
        {kProtectedSample, "SAMPLE", ""},  // removing the password
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample + " -> password '" + c.newPassword + "'");
        const std::string out = Path("rewritten.ptx");
        CTXAuxData aux;
        ASSERT_TRUE(RewriteTranscriptFile(c.sample, c.oldPassword, out, c.newPassword, false, true, 1, aux, 0, ""))
            << XErrGetCode();
        // Protection of the result follows the new password alone; an empty one removes it,
        // whatever the sample had.
        EXPECT_EQ(!c.newPassword.empty(), IsTranscriptPasswordProtected(out));
        EXPECT_TRUE(VerifyTranscriptChecksum(out));

        CTXFile a, b;
        ASSERT_TRUE(a.Open(c.sample, c.oldPassword));
        ASSERT_TRUE(b.Open(out, c.newPassword));
        ExpectSamePages(a, b);
        CTXAuxData before, after;
        // The source is read again into data of its own and not taken from aux, which the rewrite
        // was given to fill.
        ReadAux(c.sample, c.oldPassword, before);
        ReadAux(out, c.newPassword, after);
        ExpectSameAux(before, after);
    }
}

TEST_F(SampleRewriteTest, EnvelopeOutputPassesTheEnvelopeTestAndExtractsBack)
{
    const std::string program = Path("viewer.bin");
    // 3333 is no multiple of 8, so the transcript starts at 3336 and extraction has to use the
    // stored base, not the program's length.
    ASSERT_TRUE(WriteAll(program, MakeEnvelopeProgram(3333)));
    const std::string out = Path("sample.exe");
    CTXAuxData aux;
    ASSERT_TRUE(RewriteTranscriptFile(kProtectedSample, "SAMPLE", out, "SAMPLE", true, true, 1, aux, 0, program))
        << XErrGetCode();
    EXPECT_TRUE(IsTranscriptEnvelope(out));
    EXPECT_TRUE(VerifyTranscriptChecksum(out));
    EXPECT_TRUE(CheckTranscriptPassword(out, "SAMPLE"));

    bool badPassword = false;
    uint32_t auxOffset = 0;
    std::string used;
    const std::string extracted = Path("extracted.ptx");
    ASSERT_TRUE(ExtractTranscriptFromEnvelope(extracted, out, badPassword, auxOffset, "SAMPLE", &used, false));
    // Extraction takes the envelope and the password off together.
    EXPECT_FALSE(IsTranscriptPasswordProtected(extracted));
    CTXFile a, b;
    ASSERT_TRUE(a.Open(kPlainSample, ""));
    ASSERT_TRUE(b.Open(extracted, ""));
    // Compared with the plain sample: the pages must have passed through rewriting, envelope and
    // extraction without change.
    ExpectSamePages(a, b);
}

#endif  // QV_SAMPLES_DIR

}  // namespace
