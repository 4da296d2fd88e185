// The transcript reader: opening, the lump index and its bounds, pages and
// their cache, derived line classes, page-number look-ups, text between
// positions, the auxiliary-data block and the text source of the digest.
// Files are built byte by byte by ptxfixture, independent of the writer.
#include "ptxfixture.h"

#include "testsupport/bytes.h"
#include "testsupport/tool.h"
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/lh5.h"
#include "transcript/pageref.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txpoint.h"
#include "util/transcripttext.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace ptxfixture;

namespace {

// A theme hook that resolves nothing, so the block reader needs no theme
// manager.
class NoThemes : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader&, CTXAuxData&, bool, bool) override { return true; }
    bool GetThemeHdrFtr(const CTXAuxData&, CTXHdrFtrText&) override { return false; }
    bool WritePrintSetups(CTXAuxWriter&, const CTXAuxData&) override { return false; }
};

Page TextPage(uint32_t number, std::vector<Line> lines, uint32_t flags = 0, std::vector<int16_t> classes = {})
{
    Record r;
    r.lines = std::move(lines);
    r.flags = flags;
    r.classes = std::move(classes);
    Page p;
    p.pageNumber = number;
    p.record = EncodeRecord(r);
    return p;
}

class TXFileTest : public ::testing::Test {
protected:
    std::string Write(const Spec& spec, const std::string& name = "t.ptx")
    {
        const std::string path = dir.Path() + "/" + name;
        EXPECT_TRUE(WriteFile(path, Build(spec, dir.Path())));
        return path;
    }
    std::unique_ptr<CTXFile> OpenFile(const std::string& path, const std::string& password = "")
    {
        auto f = std::make_unique<CTXFile>();
        if (!f->Open(path, password))
            return nullptr;
        return f;
    }
    static std::string LineText(CTranscriptPage* page, uint32_t position)
    {
        CNumberedLine* line = page ? page->GetLine(position) : nullptr;
        return line ? std::string(line->GetTextView()) : "<none>";
    }

    qvtest::TempDir dir;
};

Spec ThreePages()
{
    Spec s;
    s.pages.push_back(TextPage(7, {{1, "Q.  First page?", ""}, {2, "A.  Yes.", "00:01"}}));
    s.pages.push_back(TextPage(8, {{1, "second page", ""}}));
    s.pages.push_back(TextPage(9, {{1, "third\npage", ""}, {2, "end", ""}}));
    return s;
}

// Counts, page numbers and the page cache's sharing and references.
TEST_F(TXFileTest, OpensAndSharesCachedPages)
{
    auto f = OpenFile(Write(ThreePages()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPageCount(), 3);
    EXPECT_EQ(f->GetFileType(), kTXFileTypeDisk);
    EXPECT_TRUE(f->IsFileOpen());
    EXPECT_EQ(f->GetPageNumber(0), 7u);
    EXPECT_EQ(f->GetPageNumber(2), 9u);
    EXPECT_EQ(f->GetPageNumber(3), 0u);
    EXPECT_EQ(f->GetPage(3), nullptr);

    CTranscriptPage* a = f->GetPage(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(LineText(a, 0), "second page");
    EXPECT_EQ(a->dwPageNumber, 8u);
    CTranscriptPage* b = f->GetPage(1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->nRefCount, 2);
    f->ReleasePage(a);
    f->ReleasePage(b);
    EXPECT_EQ(a->nRefCount, 0);
    EXPECT_EQ(f->GetPage(1), a);  // still cached
    f->ReleasePage(a);

    // MovePage gives the page in hand back and stops at the page count.
    CTranscriptPage* held = f->GetPage(0);
    CNumberedLine* first = nullptr;
    EXPECT_TRUE(f->MovePage(held, 2, first));
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(first->GetTextView()), "third\npage");
    EXPECT_FALSE(f->MovePage(held, 3, first));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(f->GetPage(0)->nRefCount, 1);
}

// No pages: Count 0, IndexOffset 8; the block is still read and the final
// step still sets the page count and numbers.
TEST_F(TXFileTest, EmptyTranscriptHasReadableBlock)
{
    Spec s;
    const std::string path = Write(s);
    EXPECT_EQ(GetU32(ReadFile(path), 0), 8u);
    auto f = OpenFile(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPageCount(), 0);
    EXPECT_EQ(f->GetPage(0), nullptr);
    CTXAuxData aux;
    aux.dwPageCount = 99;
    uint16_t option = 1;
    NoThemes themes;
    EXPECT_TRUE(f->ReadHeader(aux, option, false, &themes));
    EXPECT_EQ(aux.dwPageCount, 0u);
    EXPECT_STREQ(aux.szTitle.c_str(), "Fixture");
    EXPECT_EQ(option, 0);
}

TEST_F(TXFileTest, ReadHeaderSetsPageRangeAndFailsWithoutBlock)
{
    Spec s = ThreePages();
    s.writeAux = [](CTXAuxWriter& w, uint32_t crc) { MinimalAuxBlock(w, crc, std::string(300, 'T')); };
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    CTXAuxData aux;
    uint16_t option = 0;
    NoThemes themes;
    ASSERT_TRUE(f->ReadHeader(aux, option, false, &themes));
    EXPECT_EQ(aux.dwPageCount, 3u);
    EXPECT_EQ(aux.dwFirstPage, 7u);
    EXPECT_EQ(aux.dwLastPage, 9u);
    EXPECT_EQ(std::string(aux.szTitle.c_str()), std::string(255, 'T'));  // cut to its cap

    s.withAux = false;
    auto g = OpenFile(Write(s, "noblock.ptx"));
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->ReadHeader(aux, option, false, &themes));
}

TEST_F(TXFileTest, PageWithoutLumpIsMissingOthersRead)
{
    Spec s = ThreePages();
    s.pages[1].record.clear();
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetPageCount(), 3);
    EXPECT_EQ(f->GetPage(1), nullptr);
    EXPECT_EQ(f->GetPageNumber(1), 8u);
    EXPECT_EQ(LineText(f->GetPage(2), 1), "end");
}

// The lump base comes from the trailer only for names ending in ".exe"
// that are longer than the extension.
TEST_F(TXFileTest, LumpBaseOnlyForExeNames)
{
    struct Row {
        const char* name;
        bool envelope;
    } rows[] = {{"a.exe", true}, {"A.EXE", true}, {"x.Exe", true}, {".exe", false}, {"a.ptx", false},
                {"a.exe.ptx", false}, {"exe", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TranscriptNameHasEnvelope(r.name), r.envelope);
    }

    // A .ptx renamed to .exe (LumpBase 0) still opens.
    const std::string renamed = Write(ThreePages(), "renamed.exe");
    auto f = OpenFile(renamed);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetLumpBase(), 0u);
    EXPECT_EQ(LineText(f->GetPage(0), 0), "Q.  First page?");

    // A transcript behind a 1001-byte program: B = 1008 ('X' padding).
    Spec s = ThreePages();
    s.envelope = MinimalPeProgram(1001);
    const std::string exe = Write(s, "viewer.exe");
    auto g = OpenFile(exe);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetLumpBase(), 1008u);
    EXPECT_EQ(LineText(g->GetPage(2), 1), "end");
    const Bytes bytes = ReadFile(exe);
    EXPECT_EQ(std::string(bytes.begin() + 1001, bytes.begin() + 1008), std::string(7, 'X'));

    // The same bytes under another name are read from offset 0: no transcript.
    const std::string other = dir.Path() + "/viewer.ptx";
    WriteFile(other, bytes);
    EXPECT_FALSE(OpenFile(other));
}

TEST_F(TXFileTest, ProtectedFileNeedsPasswordAndReadsThroughCipher)
{
    Spec plain = ThreePages();
    Spec locked = ThreePages();
    locked.password = "SECRET";
    const std::string plainPath = Write(plain, "plain.ptx");
    const std::string path = Write(locked, "locked.ptx");

    EXPECT_FALSE(OpenFile(path));
    auto f = OpenFile(path, "secret");  // upper-cased before keying
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsProtected());
    EXPECT_EQ(LineText(f->GetPage(0), 1), "A.  Yes.");
    EXPECT_EQ(LineText(f->GetPage(2), 0), "third\npage");
    CTXAuxData aux;
    uint16_t option = 0;
    NoThemes themes;
    EXPECT_TRUE(f->ReadHeader(aux, option, false, &themes));
    EXPECT_STREQ(aux.szTitle.c_str(), "Fixture");

    // Unaligned reads decrypt the covering blocks: 3 bytes at 13, 1 at 15.
    auto p = OpenFile(plainPath);
    ASSERT_TRUE(p);
    uint8_t want[3], got[3];
    ASSERT_EQ(p->ReadAt(13, want, 3), 3u);
    ASSERT_EQ(f->ReadAt(13, got, 3), 3u);
    EXPECT_EQ(qvtest::Hex(got, 3), qvtest::Hex(want, 3));
    ASSERT_EQ(f->ReadAt(15, got, 1), 1u);
    EXPECT_EQ(got[0], want[2]);

    // A wrong password is not detected by the open, but never yields pages
    // of garbage: the index fails its bounds or the lumps fail to decode.
    auto w = OpenFile(path, "WRONG");
    if (w) {
        for (uint32_t i = 0; i < w->GetPageCount(); ++i)
            EXPECT_EQ(w->GetPage(i), nullptr);
    }
}

// Held lumps (the whole region read at once) give every page, and every
// failure, as reading lump by lump does: plain, enciphered and behind an
// envelope, with a lump that does not decode and a page with no lump.
TEST_F(TXFileTest, HeldLumpsReadAsLumpByLump)
{
    struct Row {
        const char* name;
        std::string password;
        Bytes envelope;
    } rows[] = {
        {"t.ptx", "", {}},
        {"locked.ptx", "SECRET", {}},
        {"wrapped.exe", "", MinimalPeProgram(200)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Spec s = ThreePages();
        s.pages.push_back(TextPage(10, {{1, "never read", ""}}));
        s.pages.back().rawStream = Bytes(40, 0xA5);
        s.pages.push_back(Page{11, {}, {}, 0});
        s.pages.push_back(TextPage(12, {{1, "after the damage", ""}}));
        s.password = r.password;
        s.envelope = r.envelope;
        auto f = OpenFile(Write(s, r.name), r.password);
        ASSERT_TRUE(f);
        auto readAll = [&] {
            std::vector<std::string> out;
            for (uint32_t i = 0; i < f->GetPageCount(); ++i) {
                const std::unique_ptr<CTranscriptPage> page = f->ReadPageOnce(i);
                out.push_back(page ? LineText(page.get(), 0) + "|" + LineText(page.get(), 1) : f->GetLastError());
            }
            return out;
        };
        const std::vector<std::string> streamed = readAll();
        ASSERT_TRUE(f->HoldLumps());
        EXPECT_EQ(readAll(), streamed);
        f->ReleaseLumps();
        EXPECT_EQ(readAll(), streamed);
        EXPECT_EQ(streamed[2], "third\npage|end");
        EXPECT_NE(streamed[3].find("page index 3: the lump is damaged"), std::string::npos) << streamed[3];
        EXPECT_EQ(streamed[5], "after the damage|<none>");
    }
}

// Damaged files: every bound is checked and the failure names the file.
TEST_F(TXFileTest, DamagedIndexFailsToOpenWithNamedError)
{
    const Bytes good = Build(ThreePages(), dir.Path());
    const uint32_t indexOffset = GetU32(good, 0);
    struct Row {
        const char* name;
        std::function<void(Bytes&)> damage;
    } rows[] = {
        {"index offset past the end", [](Bytes& b) { b[3] = 0x7F; }},
        {"index offset inside the header", [](Bytes& b) { b[0] = 4; b[1] = b[2] = b[3] = 0; }},
        {"count larger than the file", [&](Bytes& b) { b[indexOffset + 2] = 0x01; }},
        {"count of 2^32 - 1", [&](Bytes& b) { b[indexOffset] = b[indexOffset + 1] = b[indexOffset + 2] = b[indexOffset + 3] = 0xFF; }},
        {"shorter than a trailer", [](Bytes& b) { b.resize(10); }},
        {"empty", [](Bytes& b) { b.clear(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Bytes b = good;
        r.damage(b);
        const std::string path = dir.Path() + "/damaged.ptx";
        WriteFile(path, b);
        CTXFile f;
        EXPECT_FALSE(f.Open(path, ""));
        EXPECT_NE(f.GetLastError().find(path), std::string::npos) << f.GetLastError();
        EXPECT_FALSE(f.IsFileOpen());
        EXPECT_EQ(f.GetPageCount(), 0);
    }
}

TEST_F(TXFileTest, DamagedLumpsGiveNoPage)
{
    struct Row {
        const char* name;
        std::function<void(Spec&)> damage;
        // What the error says beside the page (the cause, where it is one).
        const char* says = "page index 1";
    } rows[] = {
        {"stream of noise", [](Spec& s) { s.pages[1].rawStream = Bytes(40, 0xA5); }},
        {"stream cut short", [](Spec& s) {
             CMemoryCompressor c(s.pages[1].record.data(), static_cast<uint32_t>(s.pages[1].record.size()));
             const uint32_t n = c.Compress();
             s.pages[1].rawStream.assign(c.GetData(), c.GetData() + n / 2);
         }},
        {"length beyond the page bound", [](Spec& s) { s.pages[1].lengthOverride = 0x7FFFFFFF; },
         "page index 1: the record length 2147483647 is above the bound of 16777216 bytes"},
        {"length beyond what a 5-byte stream can hold", [](Spec& s) {
             s.pages[1].rawStream = Bytes(5, 0x11);
             s.pages[1].lengthOverride = 1000000;
         }},
        {"length larger than the stream delivers", [](Spec& s) { s.pages[1].lengthOverride = 60000; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Spec s = ThreePages();
        r.damage(s);
        auto f = OpenFile(Write(s));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->ReadPageOnce(1), nullptr);  // the comparer's read refuses what GetPage refuses
        EXPECT_EQ(f->GetPage(1), nullptr);
        EXPECT_NE(f->GetLastError().find(r.says), std::string::npos) << f->GetLastError();
        EXPECT_EQ(LineText(f->GetPage(2), 1), "end");
    }
}

// A page read once (the comparer's read) has the text GetPage gives, is
// the caller's, and leaves the cache as it was.
TEST_F(TXFileTest, PageReadOnceIsNotCached)
{
    Spec s = ThreePages();
    s.pages[1].record.clear();  // no lump: no page
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    std::unique_ptr<CTranscriptPage> once = f->ReadPageOnce(2);
    ASSERT_TRUE(once);
    EXPECT_EQ(LineText(once.get(), 0), "third\npage");
    EXPECT_EQ(LineText(once.get(), 1), "end");
    EXPECT_EQ(once->dwPageNumber, 9u);
    EXPECT_EQ(f->ReadPageOnce(1), nullptr);
    EXPECT_EQ(f->ReadPageOnce(3), nullptr);
    CTranscriptPage* cached = f->GetPage(2);
    ASSERT_TRUE(cached);
    EXPECT_NE(cached, once.get());
    EXPECT_EQ(cached->nRefCount, 1);  // made now, by GetPage
    EXPECT_EQ(LineText(cached, 1), "end");
    f->ReleasePage(cached);
}

// A record that decodes but does not hold a page is refused with its reason
// in the error state as well as the log; one too short to hold a page is
// no page, not a damaged one.
TEST_F(TXFileTest, RecordThatDoesNotParseSetsTheErrorState)
{
    struct Row {
        const char* name;
        Bytes record;
        bool damaged;
    } rows[] = {
        {"five lines promised, none stored", {5, 0}, true},
        {"one byte", {1}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Spec s = ThreePages();
        s.pages[1].record = r.record;
        auto f = OpenFile(Write(s));
        ASSERT_TRUE(f);
        XErrClear();
        EXPECT_EQ(f->ReadPageOnce(1), nullptr);
        EXPECT_EQ(XErrGetHandler()->IsErrorSet(), r.damaged);
        XErrClear();
        EXPECT_EQ(f->GetPage(1), nullptr);
        EXPECT_EQ(XErrGetHandler()->IsErrorSet(), r.damaged);
        if (r.damaged) {
            EXPECT_EQ(XErrGetCode(), "XERR_FILEHARDIO");
            EXPECT_NE(XErrGetHandler()->GetMessage().find("page index 1"), std::string::npos)
                << XErrGetHandler()->GetMessage();
            EXPECT_NE(f->GetLastError().find("page index 1"), std::string::npos) << f->GetLastError();
        }
        EXPECT_EQ(LineText(f->GetPage(2), 1), "end");
    }
}

// Regression: a damaged file read as a sound one, its checksum never
// checked. It still opens, but says it is damaged, and where: the page
// region's own checksum (PageDataCrc) tells whether the pages are intact.
TEST_F(TXFileTest, ChecksumsTellWhetherAndWhereTheFileIsDamaged)
{
    auto flipTitle = [](Bytes& b) {
        const std::string title = "Fixture";
        auto at = std::search(b.begin(), b.end(), title.begin(), title.end());
        ASSERT_NE(at, b.end());
        *at ^= 0x01;
    };
    auto flipStoredCrc = [](Bytes& b) { b[b.size() - 8] ^= 0x01; };
    auto flipFirstLump = [](Bytes& b) { b[12] ^= 0x01; };  // lump base 0: past the lump's length word
    struct Row {
        const char* name;
        std::function<void(Spec&)> shape;
        std::function<void(Bytes&)> damage;
        TXFileIntegrity integrity;
        const char* fileName = "t.ptx";
    } rows[] = {
        {"untouched", [](Spec&) {}, [](Bytes&) {}, TXFileIntegrity::Intact},
        {"a flip in the block", [](Spec&) {}, flipTitle, TXFileIntegrity::DamagedOutsidePages},
        {"a flip in the stored checksum", [](Spec&) {}, flipStoredCrc, TXFileIntegrity::DamagedOutsidePages},
        {"a flip in a page's lump", [](Spec&) {}, flipFirstLump, TXFileIntegrity::PagesDamaged},
        {"no block to ask", [](Spec& s) { s.withAux = false; }, flipFirstLump, TXFileIntegrity::Unknown},
        {"protected, a flip in the stored checksum", [](Spec& s) { s.password = "SECRET"; }, flipStoredCrc,
         TXFileIntegrity::DamagedOutsidePages},
        {"protected, a flip in a page's lump", [](Spec& s) { s.password = "SECRET"; }, flipFirstLump,
         TXFileIntegrity::PagesDamaged},
        {"a flip in the envelope", [](Spec& s) { s.envelope = MinimalPeProgram(200); },
         [](Bytes& b) { b[150] ^= 0x01; }, TXFileIntegrity::DamagedOutsidePages, "t.exe"},
        {"a flip in a page's lump behind an envelope", [](Spec& s) { s.envelope = MinimalPeProgram(200); },
         [](Bytes& b) { b[200 + 12] ^= 0x01; }, TXFileIntegrity::PagesDamaged, "t.exe"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Spec s = ThreePages();
        r.shape(s);
        Bytes b = Build(s, dir.Path());
        r.damage(b);
        const std::string path = dir.Path() + "/" + r.fileName;
        ASSERT_TRUE(WriteFile(path, b));
        auto f = OpenFile(path, s.password);
        ASSERT_TRUE(f);  // a damaged file is still opened
        EXPECT_EQ(f->GetIntegrity(), r.integrity);
        const bool damaged = r.integrity != TXFileIntegrity::Intact;
        EXPECT_EQ(f->IsDamaged(), damaged);
        EXPECT_EQ(f->GetLastError().find("checksum") != std::string::npos, damaged) << f->GetLastError();
        EXPECT_EQ(LineText(f->GetPage(2), 1), "end");  // an intact lump still reads
    }
}

TEST_F(TXFileTest, LumpOffsetOutsideRegionGivesNoPage)
{
    Bytes b = Build(ThreePages(), dir.Path());
    const uint32_t indexOffset = GetU32(b, 0);
    for (uint32_t bad : {indexOffset, indexOffset + 100, 4u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(bad);
        Bytes d = b;
        for (int i = 0; i < 4; ++i)
            d[indexOffset + 4 + 4 + i] = static_cast<uint8_t>(bad >> (8 * i));  // page 1's offset
        const std::string path = dir.Path() + "/off.ptx";
        WriteFile(path, d);
        auto f = OpenFile(path);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetPage(1), nullptr);
        EXPECT_EQ(LineText(f->GetPage(0), 0), "Q.  First page?");
    }
}

// The file is read through the descriptor opened first: a file renamed over
// the path afterwards is never read at the old object's offsets.
TEST_F(TXFileTest, FileRenamedOverIsNotRead)
{
    const std::string path = Write(ThreePages());
    auto f = OpenFile(path);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->AcquireHandle());
    f->ReleaseHandle();  // last hold gone: the descriptor stays open all the same
    Spec other;
    other.pages.push_back(TextPage(1, {{1, "a completely different transcript", ""}}));
    const std::string replacement = Write(other, "other.ptx");
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    EXPECT_TRUE(f->IsFileOpen());
    EXPECT_EQ(LineText(f->GetPage(2), 1), "end");
}

// What a file object answers, page by page, equals what a fresh open of
// the same file answers: counts, numbers, flagged pages, maxima, texts and
// derived line classes.
void ExpectLikeFreshOpen(CTXFile& f, const std::string& path, const std::string& password = "")
{
    CTXFile fresh;
    ASSERT_TRUE(fresh.Open(path, password));
    ASSERT_EQ(f.GetPageCount(), fresh.GetPageCount());
    uint16_t lf = 0, tf = 0, lw = 0, tw = 0;
    f.GetFlaggedPageCounts(lf, tf);
    fresh.GetFlaggedPageCounts(lw, tw);
    EXPECT_EQ(lf, lw);
    EXPECT_EQ(tf, tw);
    EXPECT_EQ(f.GetMaxTextWidth(), fresh.GetMaxTextWidth());
    EXPECT_EQ(f.GetMaxText2Width(), fresh.GetMaxText2Width());
    EXPECT_EQ(f.IsProtected(), fresh.IsProtected());
    for (uint32_t i = 0; i <= fresh.GetPageCount(); ++i) {
        SCOPED_TRACE("page index " + std::to_string(i));
        EXPECT_EQ(f.GetPageNumber(i), fresh.GetPageNumber(i));
        CTranscriptPage* a = f.GetPage(i);
        CTranscriptPage* b = fresh.GetPage(i);
        ASSERT_EQ(a == nullptr, b == nullptr);
        for (uint32_t k = 0; a && k < b->GetLineCount(); ++k) {
            ASSERT_NE(a->GetLine(k), nullptr);
            EXPECT_EQ(a->GetLine(k)->GetTextView(), b->GetLine(k)->GetTextView());
            EXPECT_EQ(a->GetLine(k)->dwSpeechFlags, b->GetLine(k)->dwSpeechFlags);
        }
        f.ReleasePage(a);
        fresh.ReleasePage(b);
    }
}

// A page handed out before the file under the object is switched stays
// whole while it is held (its text readable, deleted at its last release);
// everything else comes from the new file.
TEST_F(TXFileTest, ReopenSwitchesToTheNewFileAndKeepsHeldPages)
{
    const std::string path = Write(ThreePages());
    auto f = OpenFile(path);
    ASSERT_TRUE(f);
    // Fill every cached value of the old file first.
    ExpectLikeFreshOpen(*f, path);
    CTranscriptPage* held = f->GetPage(2);
    f->GetPage(2);  // a second reference
    ASSERT_TRUE(held);

    // Wider, flagged, and a page that derives its classes from the one
    // before: colloquy here, where the old file's page 1 carried an answer.
    Spec other;
    other.pages.push_back(TextPage(0, {{1, "MR. SMITH:  Objection to the form of the question.", ""}}, 1));
    other.pages.push_back(TextPage(21, {{1, "continued", "10:02:03"}}));
    const std::string replacement = Write(other, "new.ptx");
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);

    ASSERT_TRUE(f->Reopen(""));
    EXPECT_EQ(f->GetLastError(), "");
    ExpectLikeFreshOpen(*f, path);
    EXPECT_EQ(f->GetPage(2), nullptr);
    CTranscriptPage* continued = f->GetPage(1);
    ASSERT_TRUE(continued);
    EXPECT_EQ(continued->GetLine(0)->dwSpeechFlags & SPEECH_COLLOQUY, SPEECH_COLLOQUY);
    f->ReleasePage(continued);

    EXPECT_EQ(LineText(held, 1), "end");
    EXPECT_EQ(f->GetDetachedPageCount(), 1u);
    f->ReleasePage(held);
    EXPECT_EQ(LineText(held, 0), "third\npage");
    f->ReleasePage(held);  // the last reference: deleted now
    EXPECT_EQ(f->GetDetachedPageCount(), 0u);
}

// Whatever is wrong with the file now at the path, a failed reopen leaves
// the object reading the file it had, pages and cache included.
TEST_F(TXFileTest, FailedReopenKeepsTheOldFile)
{
    Spec locked;
    locked.pages.push_back(TextPage(1, {{1, "locked", ""}}));
    locked.password = "RIGHT";
    struct Case {
        const char* name;
        Bytes replacement;  // empty: the path is removed
        const char* password;
    };
    // Pages enciphered with RIGHT under the check block of another password:
    // the open alone cannot tell, the check block can.
    Bytes mismatched = Build(locked, dir.Path());
    uint8_t block[kTranscriptCheckBlockSize];
    MakePasswordCheckBlock("OTHER", block);
    std::copy(block, block + sizeof block, mismatched.end() - kTranscriptTrailerSize - kTranscriptCheckBlockSize);
    const Case cases[] = {
        {"no file", {}, ""},
        {"check block of another password", mismatched, "RIGHT"},
        {"not a transcript", Bytes(64, 0xAB), ""},
        {"protected, no password", Build(locked, dir.Path()), ""},
        {"protected, wrong password", Build(locked, dir.Path()), "WRONG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(ThreePages());
        auto f = OpenFile(path);
        ASSERT_TRUE(f);
        uint16_t leading = 0, trailing = 0;
        f->GetFlaggedPageCounts(leading, trailing);
        CTranscriptPage* held = f->GetPage(1);
        ASSERT_EQ(std::remove(path.c_str()), 0);
        if (!c.replacement.empty()) {
            ASSERT_TRUE(WriteFile(path, c.replacement));
        }

        EXPECT_FALSE(f->Reopen(c.password));
        EXPECT_NE(f->GetLastError(), "");
        EXPECT_TRUE(f->IsFileOpen());
        EXPECT_EQ(f->GetPageCount(), 3);
        EXPECT_EQ(f->GetPageNumber(2), 9u);
        EXPECT_EQ(f->GetPage(1), held);  // still the cached page
        EXPECT_EQ(LineText(f->GetPage(2), 1), "end");
        EXPECT_EQ(LineText(f->GetPage(0), 1), "A.  Yes.");
        f->ReleasePage(held);
        f->ReleasePage(held);
    }
    // The right password switches to the protected file.
    const std::string path = Write(ThreePages());
    auto f = OpenFile(path);
    ASSERT_TRUE(f);
    ASSERT_TRUE(WriteFile(path, Build(locked, dir.Path())));
    ASSERT_TRUE(f->Reopen("right"));
    EXPECT_TRUE(f->IsProtected());
    EXPECT_EQ(LineText(f->GetPage(0), 0), "locked");
}

// Dropping the cache, or opening another file on the object, never deletes
// a page that someone still holds.
TEST_F(TXFileTest, DroppedCacheKeepsHeldPagesUntilReleased)
{
    const std::string path = Write(ThreePages());
    Spec other;
    other.pages.push_back(TextPage(5, {{1, "other file", ""}}));
    const std::string otherPath = Write(other, "other.ptx");
    auto f = OpenFile(path);
    ASSERT_TRUE(f);

    CTranscriptPage* held = f->GetPage(0);
    f->ReleasePage(f->GetPage(1));  // cached at zero references
    f->FreePageCache();
    EXPECT_EQ(LineText(held, 0), "Q.  First page?");
    CTranscriptPage* again = f->GetPage(0);
    EXPECT_NE(again, held);  // read anew
    EXPECT_EQ(LineText(again, 0), "Q.  First page?");
    f->ReleasePage(again);

    ASSERT_TRUE(f->Open(otherPath, ""));
    EXPECT_EQ(LineText(f->GetPage(0), 0), "other file");  // kept to the end: the destructor deletes it
    EXPECT_EQ(LineText(held, 1), "A.  Yes.");
    EXPECT_FALSE(f->Open(dir.Path() + "/missing.ptx", ""));
    EXPECT_EQ(f->GetPageCount(), 0);
    EXPECT_EQ(f->GetPage(0), nullptr);
    EXPECT_EQ(LineText(held, 1), "A.  Yes.");
    f->ReleasePage(held);
    EXPECT_EQ(f->GetDetachedPageCount(), 1u);  // the other file's page 0, still held
}

// Pages without stored classes continue the speech state of the pages
// before them; stored classes are kept.
TEST_F(TXFileTest, DerivedLineClassesCarryAcrossPages)
{
    Spec s;
    s.pages.push_back(TextPage(1, {{1, "Q.  Where were you", ""}, {2, "    that night?", ""}}));
    // Every line continues: classifies 0 from state 0, so it takes its
    // state from page 0, and so does page 2.
    s.pages.push_back(TextPage(2, {{1, "    at home", ""}, {2, "    all evening", ""}}));
    s.pages.push_back(TextPage(3, {{1, "    or so I believe", ""}, {2, "A.  At home.", ""}}));
    s.pages.push_back(TextPage(4, {{1, "stored", ""}}, 0, {0x0008}));
    s.pages.push_back(Page{5, {}, {}, 0});  // no lump
    s.pages.push_back(TextPage(6, {{1, "    after a missing page", ""}}));
    const std::string path = Write(s);

    auto flagsOf = [](CTXFile& f, uint32_t page, uint32_t line) {
        CTranscriptPage* p = f.GetPage(page);
        const uint32_t flags = p && p->GetLine(line) ? p->GetLine(line)->dwSpeechFlags : 0xDEAD;
        f.ReleasePage(p);
        return flags;
    };
    const uint32_t question = SPEECH_QUESTION | SPEECH_CLASSIFIED;
    // In page order and in reverse order the classes are the same: the
    // carried state does not depend on which page was read first.
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "last page first" : "in order");
        auto f = OpenFile(path);
        ASSERT_TRUE(f);
        if (reverse)
            flagsOf(*f, 5, 0), flagsOf(*f, 2, 0);
        EXPECT_EQ(flagsOf(*f, 0, 0), question | SPEECH_QA_START);
        EXPECT_EQ(flagsOf(*f, 0, 1), question);  // continues the question
        EXPECT_EQ(flagsOf(*f, 1, 0), question);
        EXPECT_EQ(flagsOf(*f, 2, 0), question);
        EXPECT_EQ(flagsOf(*f, 2, 1), SPEECH_ANSWER | SPEECH_QA_START | SPEECH_CLASSIFIED);
        EXPECT_EQ(flagsOf(*f, 3, 0), SPEECH_COLLOQUY | SPEECH_CLASSIFIED);  // stored
        EXPECT_EQ(flagsOf(*f, 5, 0), SPEECH_CLASSIFIED);  // the page before is missing: state 0
    }
}

// The worst case of the carried state: questions and answers on the first
// page, then a long run of prose pages that carry it on (one of them with
// stored classes, which its successors ignore), a colloquy page, and more
// prose. Reading the last page of the run first, then every page in a
// shuffled order (the cache dropped halfway), gives each page the text and
// classes that reading in order gives, and the same page object for as
// long as it stays cached, however many pages the file has.
TEST_F(TXFileTest, WorstCaseFirstReadMatchesReadingInOrder)
{
    constexpr uint32_t kPages = 1200;
    constexpr uint32_t kColloquy = 900;
    Spec s;
    s.pages.push_back(TextPage(1, {{1, "Q.  Where were you", ""}, {2, "A.  At home", ""}}));
    for (uint32_t i = 1; i < kPages; ++i) {
        const std::string n = std::to_string(i + 1);
        if (i == kColloquy)
            s.pages.push_back(TextPage(i + 1, {{1, "    prose " + n, ""}, {2, "    MR. SMITH:  Objection.", ""}}));
        else if (i == 500)
            s.pages.push_back(TextPage(i + 1, {{1, "    stored " + n, ""}}, 0, {0x0002}));
        else
            s.pages.push_back(TextPage(i + 1, {{1, "    prose " + n, ""}, {2, "    more prose", ""}}));
    }
    const std::string path = Write(s);

    using Lines = std::vector<std::pair<std::string, uint32_t>>;
    auto linesOf = [](CTXFile& f, uint32_t index) {
        Lines lines;
        CTranscriptPage* page = f.GetPage(index);
        for (CNumberedLine* line = page ? page->GetFirstLine() : nullptr; line; line = line->GetNext())
            lines.emplace_back(std::string(line->GetTextView()), line->dwSpeechFlags);
        f.ReleasePage(page);
        return lines;
    };
    auto inOrder = OpenFile(path);
    ASSERT_TRUE(inOrder);
    std::vector<Lines> expected;
    for (uint32_t i = 0; i < kPages; ++i)
        expected.push_back(linesOf(*inOrder, i));
    // The answer of page 1 reaches the colloquy page, and the colloquy the end.
    const uint32_t answer = SPEECH_ANSWER | SPEECH_CLASSIFIED;
    const uint32_t colloquy = SPEECH_COLLOQUY | SPEECH_CLASSIFIED;
    EXPECT_EQ(expected[kColloquy - 1][1].second, answer);
    EXPECT_EQ(expected[kColloquy][0].second, answer);
    EXPECT_EQ(expected[kPages - 1][0].second, colloquy);
    EXPECT_EQ(expected[501][0].second, answer);  // past the page with stored classes

    auto f = OpenFile(path);
    ASSERT_TRUE(f);
    EXPECT_EQ(linesOf(*f, kColloquy - 1), expected[kColloquy - 1]);
    EXPECT_EQ(linesOf(*f, kPages - 1), expected[kPages - 1]);
    std::vector<uint32_t> order(kPages);
    for (uint32_t i = 0; i < kPages; ++i)
        order[i] = (i * 7919u) % kPages;  // every page once, scattered
    std::vector<CTranscriptPage*> cached(kPages, nullptr);
    for (uint32_t k = 0; k < kPages; ++k) {
        if (k == kPages / 2)
            f->FreePageCache();
        const uint32_t i = order[k];
        SCOPED_TRACE("page index " + std::to_string(i));
        EXPECT_EQ(linesOf(*f, i), expected[i]);
        cached[i] = f->GetPage(i);
        f->ReleasePage(cached[i]);
    }
    for (uint32_t k = kPages / 2; k < kPages; ++k) {
        CTranscriptPage* page = f->GetPage(order[k]);
        EXPECT_EQ(page, cached[order[k]]);
        EXPECT_EQ(page->wPageIndex, order[k]);
        f->ReleasePage(page);
    }
}

TEST_F(TXFileTest, FlaggedPagesAndPageIndexSearch)
{
    Spec s;
    const uint32_t numbers[] = {0, 0, 3, 5, 7, 0};
    const uint32_t flags[] = {1, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        s.pages.push_back(TextPage(numbers[i], {{1, "x", ""}}, flags[i]));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    uint16_t leading = 0, trailing = 0;
    EXPECT_TRUE(f->GetFlaggedPageCounts(leading, trailing));
    EXPECT_EQ(leading, 2);
    EXPECT_EQ(trailing, 1);
    EXPECT_EQ(f->FindPageIndex(5, false), 3);
    EXPECT_EQ(f->FindPageIndex(0, false), 2);  // the unnumbered front pages are skipped
    EXPECT_EQ(f->FindPageIndex(0, true), 0);
    EXPECT_EQ(f->FindPageIndex(4, true), 3);
    EXPECT_EQ(f->FindPageIndex(8, false), kNoPageIndex);
}

// One conversion between page indexes and printed numbers, both ways, for
// numbers from 1, from elsewhere and with a gap: the citation of a point
// names the printed page, and looking that number up finds the index again.
TEST_F(TXFileTest, PageIndexesAndPrintedNumbers)
{
    struct Row {
        const char* name;
        std::vector<uint32_t> numbers;
        std::vector<const char*> cited;  // line 3 of each page
    };
    const Row rows[] = {
        {"from 1", {1, 2, 3, 4}, {"1:3", "2:3", "3:3", "4:3"}},
        {"from 41", {41, 42, 43}, {"41:3", "42:3", "43:3"}},
        {"with a gap", {1, 2, 7, 8}, {"1:3", "2:3", "7:3", "8:3"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spec s;
        for (uint32_t number : row.numbers)
            s.pages.push_back(TextPage(number, {{1, "a", ""}, {2, "b", ""}, {3, "c", ""}}));
        auto f = OpenFile(Write(s, std::string(row.name) + ".ptx"));
        ASSERT_TRUE(f);
        for (uint32_t index = 0; index < row.numbers.size(); ++index) {
            const CTranscriptPoint point(index, 3, 4);
            EXPECT_EQ(f->CitePageLine(point), row.cited[index]) << index;
            EXPECT_EQ(f->ToPageNumberPoint(point), CTranscriptPoint(row.numbers[index], 3, 4));
            EXPECT_EQ(f->FindPageIndex(row.numbers[index], true), index);
            // The typed conversion the windows use answers the same both ways.
            EXPECT_EQ(PageIndexOfNumber(*f, TxPageNumber(row.numbers[index])), TxPageIndex(uint16_t(index)));
            EXPECT_EQ(PageNumberOfIndex(*f, TxPageIndex(uint16_t(index))), TxPageNumber(row.numbers[index]));
        }
    }
    // A number in the gap finds the next printed page; past the end none.
    Spec gap;
    for (uint32_t number : {1u, 2u, 7u})
        gap.pages.push_back(TextPage(number, {{1, "a", ""}}));
    auto f = OpenFile(Write(gap, "gap.ptx"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FindPageIndex(4, true), 2);
    EXPECT_EQ(f->FindPageIndex(8, true), kNoPageIndex);
    EXPECT_EQ(PageIndexOfNumber(*f, TxPageNumber(4)), TxPageIndex(2));
    EXPECT_EQ(PageIndexOfNumber(*f, TxPageNumber(8)), std::nullopt);
}

TEST_F(TXFileTest, LineTextBetweenPositions)
{
    Spec s;
    s.pages.push_back(TextPage(12, {{1, "Q. Was it", ""}, {2, "dark?", ""}, {3, "well-", ""}, {4, "known", ""}}));
    s.pages.push_back(TextPage(13, {{1, "next page", ""}}));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    std::string text;
    f->GetLineText(text, 0, 1, 4, 0, 2, 1, false);
    EXPECT_EQ(text, "as it da");
    f->GetLineText(text, 0, 1, 4, 0, 2, 1, true);
    EXPECT_EQ(text, "Was it dark");
    f->GetLineText(text, 0, 3, 0, 0, 4, 255, false);
    EXPECT_EQ(text, "well-known");  // a line ending in "-" joins without a blank
    f->GetLineText(text, 0, 2, 0, 1, 1, 3, false);
    EXPECT_EQ(text, "dark? well-known next");
    f->GetRangeText(text, CTranscriptPoint(0, 9, 0), CTranscriptPoint(0, 9, 5), false);
    EXPECT_EQ(text, "");
    // An end line that its page lacks stops at that page instead of
    // running on through the rest of the file.
    f->GetLineText(text, 0, 4, 0, 0, 9, 255, false);
    EXPECT_EQ(text, "known");

    std::vector<std::string> lines;
    f->GetText(CTranscriptRange(CTranscriptPoint(0, 2, 0), CTranscriptPoint(1, 1, 4)), lines, "%d:%d ");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "12:2 dark?");
    EXPECT_EQ(lines[3], "13:1 next");
    // A format can only ever take the two numbers.
    lines.clear();
    f->GetLinesText(0, 1, 0, 1, lines, "%s %n %d|%05d|%d ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "%s %n 12|00001|%d Q. Was it");
    lines.clear();
    f->GetText(CTranscriptRange(CTranscriptPoint(5, 1, 0), CTranscriptPoint(5, 1, 4)), lines, "");
    EXPECT_TRUE(lines.empty());
}

TEST_F(TXFileTest, RowsOfLinesWithLineFeeds)
{
    Spec s;
    s.pages.push_back(TextPage(1, {{1, "one", "ts1"}, {2, "two\nrows", ""}, {3, "a\nb\nc", "longer"}}));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    char buffer[16];
    uint32_t rowStart = 99;
    EXPECT_TRUE(f->GetRowText(0, 2, buffer, sizeof buffer, 5, rowStart));
    EXPECT_STREQ(buffer, "rows");
    EXPECT_EQ(rowStart, 4u);
    // A column past the text reads its last row.
    EXPECT_TRUE(f->GetRowText(0, 3, buffer, sizeof buffer, 200, rowStart));
    EXPECT_STREQ(buffer, "c");
    EXPECT_TRUE(f->GetRowText(0, 2, buffer, 3, 0, rowStart));
    EXPECT_STREQ(buffer, "tw");
    EXPECT_FALSE(f->GetRowText(0, 9, buffer, sizeof buffer, 0, rowStart));
    EXPECT_STREQ(buffer, "");

    EXPECT_EQ(f->CountRowsBefore(0, 0), 0u);
    EXPECT_EQ(f->CountRowsBefore(0, 3), 3u);
    EXPECT_EQ(f->CountRowsBefore(1, 3), 0u);
    int32_t row = -1;
    EXPECT_TRUE(f->GetRowIndex(0, 3, 4, row));
    EXPECT_EQ(row, 5);
    EXPECT_FALSE(f->GetRowIndex(4, 1, 0, row));
    EXPECT_EQ(f->GetMaxText2Width(), 6);
    EXPECT_EQ(f->GetMaxTextWidth(), 5);

    // Row steps across pages.
    int32_t start = 0, number = 0;
    uint32_t flags = 0, used = 9;
    EXPECT_TRUE(f->FindFromLine(0, 1, 3, buffer, sizeof buffer, start, number, flags, used));
    EXPECT_STREQ(buffer, "b");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(used, 0u);
    EXPECT_FALSE(f->FindFromLine(0, 0, -1, buffer, sizeof buffer, start, number, flags, used));
    CTranscriptPage* page = nullptr;
    uint32_t pageIndex = 0;
    row = 6;
    EXPECT_FALSE(f->FindAcrossPages(false, page, pageIndex, row, buffer, sizeof buffer, start, number, flags));
    EXPECT_EQ(page, nullptr);
}

class FailingSink : public ITXTextSink {
public:
    bool Write(const void*, size_t) override { return false; }
};

TEST_F(TXFileTest, PlainTextAndRangeText)
{
    Spec s;
    s.pages.push_back(TextPage(12, {{1, "first line", ""}, {2, "two\nrows", ""}}));
    s.pages.push_back(TextPage(13, {{1, "other page", ""}}, TXPAGE_NO_PAGE_NUMBER));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    CTXStringTextSink sink;
    EXPECT_TRUE(f->WriteText(sink, false, 0, 0, false, false, false, false, 0, 1, false, false));
    EXPECT_NE(sink.Text().find("other page"), std::string::npos);
    // A write that fails is not answered as success.
    FailingSink failing;
    EXPECT_FALSE(f->WriteText(failing, false, 0, 0, false, false, false, false, 0, 1, false, false));

    char* text = f->ExtractRangeText(CTranscriptPoint(0, 1, 6), CTranscriptPoint(1, 1, 5), false, "|");
    ASSERT_TRUE(text);
    EXPECT_STREQ(text, "line|two|rows|other");
    f->FreeExtractedText(text);
    text = f->ExtractRangeText(CTranscriptPoint(0, 2, 0), CTranscriptPoint(1, 1, 255), true, "\n");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text), std::string(76, ' ') + "12\n 2  two\n    rows\n\n\n 1  other page");
    f->FreeExtractedText(text);
    EXPECT_EQ(f->ExtractRangeText(CTranscriptPoint(1, 1, 0), CTranscriptPoint(0, 1, 0), false, "\n"), nullptr);
    f->FreeExtractedText(nullptr);

    EXPECT_EQ(f->ToPageNumberPoint(CTranscriptPoint(1, 4, 9)), CTranscriptPoint(13, 4, 9));
}

TEST_F(TXFileTest, LineTextToColumn255TakesLongLinesWhole)
{
    Spec s;
    const std::string longLine(300, 'x');
    s.pages.push_back(TextPage(1, {{1, longLine, ""}, {2, "next", ""}}));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    std::string text;
    f->GetLineText(text, 0, 1, 0, 0, 1, 255, false);
    EXPECT_EQ(text, longLine);
    f->GetLineText(text, 0, 1, 290, 0, 2, 255, false);
    EXPECT_EQ(text, std::string(10, 'x') + " next");
}

TEST_F(TXFileTest, RangeTextPrintsLineNumbersOfThreeDigitsWhole)
{
    Spec s;
    s.pages.push_back(TextPage(7, {{123, "long\nrow", ""}}, TXPAGE_NO_PAGE_NUMBER));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    char* text = f->ExtractRangeText(CTranscriptPoint(0, 123, 0), CTranscriptPoint(0, 123, 255), true, "\n");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text), "\n123  long\n     row");
    f->FreeExtractedText(text);
}

// The digest and phrase search of the utility library read the file's
// pages through the text source.
TEST_F(TXFileTest, TextSourceFeedsDigestAndPhraseSearch)
{
    Spec s;
    s.pages.push_back(TextPage(1, {{1, "Q.  Did you see", ""}, {2, "Exhibit 12 there?", ""}}));
    s.pages.push_back(TextPage(2, {{1, "A.  I saw Exhibit", ""}, {2, "12 yes.", ""}}));
    auto f = OpenFile(Write(s));
    ASSERT_TRUE(f);
    CTXFileTextSource source(*f);
    EXPECT_EQ(source.GetPageCount(), 2);
    ASSERT_TRUE(source.AcquirePage(1));
    EXPECT_EQ(source.GetLineCount(1), 2);
    EXPECT_EQ(source.GetLineText(1, 1), "12 yes.");
    EXPECT_EQ(source.GetLineText(1, 5), "");
    source.ReleasePage(1);
    EXPECT_FALSE(source.AcquirePage(2));

    std::vector<TranscriptTextRange> ranges;
    ASSERT_TRUE(FindPhraseInTranscript("exhibit 12", &source, ranges, true, nullptr));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].start, PackTranscriptPoint(0, 2, 0));
    EXPECT_EQ(ranges[1].start, PackTranscriptPoint(1, 1, 10));

    uint8_t d1[kTranscriptTextDigestSize], d2[kTranscriptTextDigestSize];
    ASSERT_TRUE(ComputeTranscriptTextDigest(source, d1));
    s.pages[1] = TextPage(2, {{1, "A.  I saw Exhibit", ""}, {2, "13 yes.", ""}});
    auto g = OpenFile(Write(s, "changed.ptx"));
    CTXFileTextSource other(*g);
    ASSERT_TRUE(ComputeTranscriptTextDigest(other, d2));
    EXPECT_NE(qvtest::Hex(d1, sizeof d1), qvtest::Hex(d2, sizeof d2));
}

}  // namespace
