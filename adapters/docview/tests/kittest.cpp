/*
 * Drives the kit through its C calls and gathers what outside tools report on the same PDF, so
 * that a test can hold one against the other. A document from Open goes into Export and
 * CheckExports; the latter writes both XML exports, reads them back through the viewer's classes
 * and compares them with the text stream. StreamWords and PdftotextBoxes both give lists of Word,
 * which BoxMismatches compares by text and position. The kit's initialisation is shared by the
 * whole test program, so handles are opened and closed inside the tests, between its set-up and
 * tear-down.
 */
#include "kittest.h"

#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechpages.h"
#include "docviewer/viewertechwordinfo.h"
#include "platform/codepage/codepage.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <sstream>

namespace kittest {

namespace {

// The suite holds a use of the kit, as the program does, so that the
// session (and its cache) outlives each document.
class KitSession : public ::testing::Environment {
public:
    void SetUp() override { DAInit(); }
    void TearDown() override { DADeInit(); }
};

// gtest takes ownership of the environment and deletes it, so it must come from new and must not
// be deleted here. The initialiser registers it before the tests run; nothing reads the pointer
// afterwards.
[[maybe_unused]] ::testing::Environment* const g_session = ::testing::AddGlobalTestEnvironment(new KitSession);

}  // namespace

DAHandle Open(const std::string& path, uint32_t* code)
{
    DAHandle document = nullptr;
    const uint32_t result = DAOpenDocument(&document, kDASpecAnsiPath, path.c_str(), 0);
    if (code)
        *code = result;
    // The result code alone decides, so a caller may test the handle for null without asking for
    // the code.
    return result == kKitOk ? document : nullptr;
}

uint32_t Export(DAHandle document, uint32_t format, const std::string& path)
{
    EXHandle handle = nullptr;
    uint32_t code = EXOpenExport(document, format, kDASpecAnsiPath, path.c_str(), 0, 0, nullptr, nullptr, &handle);
    if (code != kKitOk)
        return code;
    code = EXRunExport(handle);
    // The close runs even after a failed run, so that the handle is not left open. Its own code is
    // returned just when the run succeeded, which keeps the first failure visible.
    const uint32_t closed = EXCloseExport(handle);
    return code != kKitOk ? code : closed;
}

namespace {

bool IsSpace(char c)
{
    // The range is bytes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
    // Plain comparisons also hold for bytes above 127, such as \xe9, which may be negative as char
    // and must not be passed to std::isspace.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    // Extraction skips whole runs of white space, so no empty words arise, and the form feed that
    // pdftotext puts after a page does not stick to a word.
    while (in >> w)
        words.push_back(w);
    return words;
}

double Attribute(const std::string& tag, const char* name)
{
    // The key takes in the opening quote, and atof stops at the closing one: xMin="72.5" gives
    // 72.5. A missing attribute gives 0, the same as a real zero.
    const std::string key = std::string(name) + "=\"";
    const size_t at = tag.find(key);
    return at == std::string::npos ? 0 : std::atof(tag.c_str() + at + key.size());
}

std::string Unescape(std::string s)
{
    // The ampersand comes last. "&amp;lt;" must become "&lt;"; with the ampersand first, a later
    // round would turn that into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        size_t at = 0;
        while ((at = s.find(from, at)) != std::string::npos) {
            s.replace(at, std::strlen(from), to);
            // Moves past the text just put in, so that it is not matched again: "&amp;amp;" ends
            // as "&amp;" and not as "&".
            at += std::strlen(to);
        }
    }
    return s;
}

}  // namespace

// Relies on text and chars running in parallel: the character at byte i has its box at chars[i].
std::vector<Word> StreamWords(const docview::TextStream& stream)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < stream.text.size()) {
        if (IsSpace(stream.text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        Word w;
        // Inverted limits, so that the first character sets all four sides. The loop below runs at
        // least once, since the character at start is not white space, and so no word keeps these
        // values.
        w.left = w.top = 1e9;
        w.right = w.bottom = -1e9;
        while (i < stream.text.size() && !IsSpace(stream.text[i])) {
            const docview::StreamChar& c = stream.chars[i];
            w.left = std::min<double>(w.left, c.left);
            w.top = std::min<double>(w.top, c.top);
            w.right = std::max<double>(w.right, c.right);
            w.bottom = std::max<double>(w.bottom, c.bottom);
            ++i;
        }
        // The stream holds one Windows-1252 byte per character. Converting after the cut keeps the
        // indexes valid, since \x80 alone grows to three bytes in UTF-8.
        w.text = codepage::ToUtf8(codepage::CodePage::Ansi1252, stream.text.substr(start, i - start));
        words.push_back(w);
    }
    return words;
}

std::optional<std::vector<std::string>> PdftotextWords(const std::string& pdf)
{
    const auto text = qvtest::RunToolText({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"});
    if (!text)
        return std::nullopt;
    return SplitWords(*text);
}

std::optional<std::vector<Word>> PdftotextBoxes(const std::string& pdf)
{
    const auto html = qvtest::RunToolText({"pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"});
    if (!html)
        return std::nullopt;
    std::vector<Word> words;
    size_t at = 0;
    while ((at = html->find("<word ", at)) != std::string::npos) {
        const size_t close = html->find('>', at);
        const size_t end = html->find("</word>", close);
        // An incomplete element ends the scan; the words found before it are still returned.
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = html->substr(at, close - at);
        Word w;
        w.left = Attribute(tag, "xMin");
        w.top = Attribute(tag, "yMin");
        w.right = Attribute(tag, "xMax");
        w.bottom = Attribute(tag, "yMax");
        w.text = Unescape(html->substr(close + 1, end - close - 1));
        words.push_back(w);
        // The search resumes at the closing tag, which "<word " cannot match because of its slash.
        at = end;
    }
    return words;
}

std::optional<std::vector<std::pair<double, double>>> PdfinfoSizes(const std::string& pdf)
{
    // Given a page range, pdfinfo prints a size line for each page; the high last page is there to
    // reach the end of the document.
    const auto text = qvtest::RunToolText({"pdfinfo", "-f", "1", "-l", "100000", pdf});
    if (!text)
        return std::nullopt;
    std::vector<std::pair<double, double>> sizes;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // "Page    1 size: 612 x 792 pts (letter)"
        if (line.compare(0, 5, "Page ") != 0)
            continue;
        const size_t size = line.find("size:");
        if (size == std::string::npos)
            continue;
        double w = 0, h = 0;
        if (std::sscanf(line.c_str() + size, "size: %lf x %lf", &w, &h) == 2)
            sizes.emplace_back(w, h);
    }
    return sizes;
}

std::vector<std::string> BoxMismatches(const std::vector<Word>& ours, const std::vector<Word>& theirs,
                                       double tolerance)
{
    // A multimap, since the same word may stand in many places. It points into theirs, which must
    // stay unchanged while it is in use.
    std::multimap<std::string, const Word*> byText;
    for (const Word& w : theirs)
        byText.emplace(w.text, &w);
    std::vector<std::string> bad;
    for (const Word& w : ours) {
        bool found = false;
        const auto [from, to] = byText.equal_range(w.text);
        // A match does not use up the entry, so two of our words may match the same one. Counts
        // and order have to be compared separately, by the word lists.
        for (auto it = from; it != to && !found; ++it) {
            const Word& t = *it->second;
            found = std::fabs(t.left - w.left) <= tolerance && std::fabs(t.top - w.top) <= tolerance &&
                    std::fabs(t.right - w.right) <= tolerance && std::fabs(t.bottom - w.bottom) <= tolerance;
        }
        if (!found) {
            char box[96];
            std::snprintf(box, sizeof box, " (%.2f %.2f %.2f %.2f)", w.left, w.top, w.right, w.bottom);
            bad.push_back(w.text + box);
        }
    }
    return bad;
}

size_t CheckExports(DAHandle document, const qvtest::TempDir& dir)
{
    std::shared_ptr<const docview::TextStream> stream;
    EXPECT_EQ(docview::DocumentText(document, &stream), kKitOk);
    // gtest's ASSERT macros return void and cannot be used in a function with a result, so a
    // missing stream is handled by hand.
    if (!stream)
        return 0;
    const std::string pageXml = dir.Path() + "/page.xml";
    const std::string wordXml = dir.Path() + "/word.xml";
    EXPECT_EQ(Export(document, kEXFormatPageXml, pageXml), kKitOk);
    EXPECT_EQ(Export(document, kEXFormatWordOffsetXml, wordXml), kKitOk);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", pageXml}).has_value());
        EXPECT_TRUE(qvtest::RunTool({"xmllint", "--noout", "--nonet", wordXml}).has_value());
    }

    CViewerTechPages table;
    table.LoadPageXml(pageXml);
    CViewerTechPageInfo info;
    info.Open(pageXml, false);
    EXPECT_EQ(table.GetPageCount(), stream->pages.size());

    // Each page's three groups cover exactly that page's offsets, once each,
    // and each offset lies in the group the stream gives it.
    size_t p = 0;
    for (const CViewerTechPageEntry& page : table.GetPages()) {
        // A surplus page has already failed the count above; stopping here keeps the index within
        // the stream's pages.
        if (p >= stream->pages.size())
            break;
        const docview::StreamPage& sp = stream->pages[p];
        std::map<uint32_t, int> cover;
        for (int g = 0; g < 3; ++g)
            for (const SViewerTechOffsetRange& r : page.groups[g])
                for (uint32_t o = r.start; o <= r.end; ++o) {
                    // r.end belongs to the range, whereas sp.end below is one past the page's last
                    // offset.
                    ++cover[o];
                    // The table's groups count from 0 and the stream's group values from 1.
                    EXPECT_EQ(stream->chars[o - docview::TextStream::kFirstOffset].group, g + 1) << o;
                }
        // Size, count and bounds together prove exact cover. For a page with offsets 10 to 13,
        // four different offsets, each seen once and each inside, leave none out.
        EXPECT_EQ(cover.size(), sp.end - sp.first) << "page " << p + 1;
        for (const auto& [o, n] : cover) {
            EXPECT_EQ(n, 1) << o;
            EXPECT_TRUE(o >= sp.first && o < sp.end) << o;
        }
        // The page information's view of the body.
        uint32_t first = UINT32_MAX, last = 0;
        for (uint32_t o = sp.first; o < sp.end; ++o)
            if (stream->chars[o - docview::TextStream::kFirstOffset].group == docview::kGroupBody) {
                first = std::min(first, o);
                last = std::max(last, o);
            }
        // Without body text, first stays at UINT32_MAX and last at 0, so the page is passed over,
        // as is a body of a single character.
        if (first < last) {
            const SPageInfoEntry e = info.GetPageEntry(static_cast<uint16_t>(p + 1));
            EXPECT_EQ(e.firstOffset, first);
            EXPECT_EQ(e.lastOffset, last);
            EXPECT_EQ(info.GetPage(first), p + 1);
        }
        ++p;
    }

    // The word list gives the stream's text back at its offsets.
    CViewerTechWordInfo words;
    EXPECT_TRUE(words.OpenOffsetXML(wordXml, &info, false));
    // The word list has one entry per line of the stream, so w.text below may hold several words.
    EXPECT_EQ(words.GetWordList().size(), stream->lines.size());
    for (const SViewerTechWord& w : words.GetWordList()) {
        // The lower bound is tested first because the subtraction is unsigned and would wrap for a
        // smaller offset.
        const bool inside = w.offset >= docview::TextStream::kFirstOffset &&
                            w.offset - docview::TextStream::kFirstOffset + w.text.size() <= stream->text.size();
        EXPECT_TRUE(inside) << w.offset;
        if (inside) {
            EXPECT_EQ(w.text, stream->text.substr(w.offset - docview::TextStream::kFirstOffset, w.text.size()));
        }
    }
    return table.GetPageCount();
}

std::string FakeOffice(const qvtest::TempDir& dir, const std::string& body)
{
    const std::string path = dir.Path() + "/fake-office";
    // The arguments are recorded before the loop shifts them away. The body comes last, so it can
    // use $outdir, and it settles the script's exit status. The folder's path stands in single
    // quotes and so must not contain one.
    qvtest::WriteText(path, "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                dir.Path() + "/args.txt'\n"
                                             "outdir=\nwhile [ $# -gt 0 ]; do\n"
                                             "  if [ \"$1\" = --outdir ]; then outdir=$2; fi\n"
                                             "  shift\ndone\n" +
                                body + "\n");
    ::chmod(path.c_str(), 0700);
    return path;
}

std::string CopyPdf(const std::string& pdf)
{
    // Double quotes let the script expand $outdir when it runs; the PDF's path is fixed now, in
    // single quotes.
    return "cp '" + pdf + "' \"$outdir/out.pdf\"";
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(qvtest::ReadText(path));
    std::string line;
    // The newline is dropped and a final one adds no empty line; a carriage return would stay.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

}  // namespace kittest
