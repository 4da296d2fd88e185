// RTF into a QTextDocument: blocks carry the paragraph alignment, fragments
// the character formats, fonts their Linux stand-in faces.
#include "platform/rtf/rtfdocument.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/sanitizers.h"

namespace {

std::vector<QTextFragment> Fragments(const QTextBlock& block)
{
    std::vector<QTextFragment> out;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        out.push_back(it.fragment());
    return out;
}

TEST(RtfDocument, CoverPageBecomesBlocksAndFormats)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old text goes"));
    const auto report = rtf::ReadIntoDocument(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
        "{\\colortbl;\\red0\\green0\\blue255;}"
        "\\qc\\b\\fs36 Deposition of\\line Harriet Vell\\b0\\par"
        "\\pard\\li1440\\f1\\cf1\\i caf\\'e9\\i0 , \\ul taken\\ul0\\par}",
        doc);
    EXPECT_TRUE(report.isRtf);
    EXPECT_EQ(report.issues, 0u);

    ASSERT_EQ(doc.blockCount(), 3);  // the last \par opens an empty paragraph
    const QTextBlock title = doc.begin();
    EXPECT_EQ(title.text(), QString::fromUtf8("Deposition of\u2028Harriet Vell"));
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const auto titleRuns = Fragments(title);
    ASSERT_FALSE(titleRuns.empty());
    const QTextCharFormat bold = titleRuns.front().charFormat();
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(bold.fontPointSize(), 18.0);
    EXPECT_EQ(bold.fontFamilies().toStringList(), (QStringList{"Arial", "Liberation Sans"}));

    const QTextBlock body = title.next();
    EXPECT_EQ(body.text(), QString::fromUtf8("café, taken"));
    EXPECT_EQ(body.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_DOUBLE_EQ(body.blockFormat().leftMargin(), 96.0);  // 1440 twips: one inch
    const auto bodyRuns = Fragments(body);
    ASSERT_EQ(bodyRuns.size(), 3u);
    EXPECT_TRUE(bodyRuns[0].charFormat().fontItalic());
    EXPECT_EQ(bodyRuns[0].charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(bodyRuns[0].charFormat().fontFamilies().toStringList(),
              (QStringList{"Courier New", "Liberation Mono"}));
    EXPECT_FALSE(bodyRuns[1].charFormat().fontItalic());
    EXPECT_TRUE(bodyRuns[2].charFormat().fontUnderline());
    EXPECT_EQ(bodyRuns[2].text(), QStringLiteral("taken"));
}

TEST(RtfDocument, EmptyAndPlainInput)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    rtf::ReadIntoDocument("", doc);
    EXPECT_TRUE(doc.isEmpty());
    const auto report = rtf::ReadIntoDocument("line one\r\nline two", doc);
    EXPECT_FALSE(report.isRtf);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("line one\nline two"));
}

// A picture becomes an image resource shown at its goal size; bytes that do
// not decode are left out.
TEST(RtfDocument, PicturesBecomeImages)
{
    QImage source(4, 2, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const std::string rtf = "{\\rtf1 logo{\\pict\\pngblip\\picwgoal1500\\pichgoal750 " + png.toHex().toStdString() +
                            "}{\\pict\\pngblip 89504e47}{\\pict\\jpegblip " + png.toHex().toStdString() + "}}";
    QTextDocument doc;
    rtf::ReadIntoDocument(rtf, doc);
    const auto runs = Fragments(doc.begin());
    std::vector<QTextImageFormat> images;
    for (const QTextFragment& f : runs)
        if (f.charFormat().isImageFormat())
            images.push_back(f.charFormat().toImageFormat());
    ASSERT_EQ(images.size(), 1u);  // the damaged PNG and the PNG called JPEG left out
    EXPECT_DOUBLE_EQ(images[0].width(), 100.0);
    EXPECT_DOUBLE_EQ(images[0].height(), 50.0);
    const QVariant stored = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name()));
    EXPECT_EQ(stored.value<QImage>().size(), QSize(4, 2));
}

}  // namespace

// ---- Hostile input: a few megabytes made to cost the document far more
// than their size (paragraph ends that carry no text, a run per character,
// pictures that decode to far more than their bytes). Each is read within
// the bounds, with the reason for what was cut, and reads and lays out in
// bounded time and memory.

namespace hostile {

// Laying a document out needs the fonts of a QGuiApplication; made once and
// never destroyed (tearing it down among the exit handlers crashes).
void EnsureApplication()
{
    static QGuiApplication* app = nullptr;
    if (app == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "rtf_document_tests";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
    }
}

std::string Repeat(std::string_view piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A PNG header claiming width x height RGB pixels, with the zlib stream of
// its all-zero rows (made in pieces: the rows are never held whole).
std::string ZeroPng(uint32_t width, uint32_t height)
{
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, uint32_t(data.size()));
        const std::string typed = std::string(type, 4) + data;
        out += typed;
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<Bytef> zeros(1 << 20, 0);
    std::string idat;
    std::vector<Bytef> out(1 << 16);
    uint64_t left = uint64_t(height) * (1 + 3ull * width);
    int flush = Z_NO_FLUSH;
    do {
        const uInt piece = uInt(std::min<uint64_t>(left, zeros.size()));
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = piece;
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

std::string Hex(const std::string& bytes)
{
    return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toHex().toStdString();
}

// The most memory the process has held since the last reset, in bytes; -1
// where the system does not tell.
int64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// Gives freed memory back first, so that the peak after it counts what a
// read takes, not what the allocator kept from the rows before.
bool ResetPeak()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

}  // namespace hostile

TEST(RtfDocument, HostileInputReadsWithinBounds)
{
    using namespace hostile;
    EnsureApplication();
    const std::string png = Hex(ZeroPng(4000, 4000));  // 64 MB decoded from 50 KB
    std::string jpeg = "ffd8ffc0001108ffdcffdc03012200022201032201ffd9";  // claims 65500 x 65500
    struct Row {
        const char* name;
        std::string rtf;
        uint32_t cut;  // the issue expected; 0: read whole
        int blocks;    // blocks of the document (-1: not checked)
    };
    const std::string mixed = "{\\b word} " + Repeat("plain ", 7) + "{\\i word}\\par ";
    const Row rows[] = {
        {"2.5 million paragraph ends", "{\\rtf1 " + Repeat("\\par", 2500000) + "}", rtf::kIssueParagraphsCut,
         20001},
        {"a million paragraph separators as text", "{\\rtf1 " + Repeat("\\u8233?", 1000000) + "}",
         rtf::kIssueParagraphsCut, 20001},
        {"a million line feeds as text", "{\\rtf1 " + Repeat("\\'0a", 1000000) + "}", rtf::kIssueParagraphsCut,
         20001},
        {"a million carriage returns as text", "{\\rtf1 " + Repeat("\\'0d", 1000000) + "}",
         rtf::kIssueParagraphsCut, 20001},
        {"1.7 million line breaks", "{\\rtf1 " + Repeat("\\line ", 1700000) + "}", rtf::kIssueParagraphsCut, 1},
        {"32,768 one-character runs, read whole", "{\\rtf1 " + Repeat("{\\b a}b", 16384) + "}", 0, 1},
        {"a run per character", "{\\rtf1 " + Repeat("\\b a\\b0 b", 1200000) + "}", rtf::kIssueRunsCut, 1},
        {"runs in paragraphs", "{\\rtf1 " + Repeat("{\\i a}\\par b", 900000) + "}", rtf::kIssueParagraphsCut,
         20001},
        {"text in one paragraph", "{\\rtf1 " + Repeat("witness ", 1300000) + "}", rtf::kIssueTextCut, 1},
        {"one word of 10 MB", "{\\rtf1 " + std::string(10000000, 'w') + "}", rtf::kIssueTextCut, 1},
        {"text, runs and paragraphs just within the bounds", "{\\rtf1 " + Repeat(mixed, 16000) + "}", 0, 16001},
        {"huge letters", "{\\rtf1\\fs3276 " + Repeat("W ", 5000000) + "}", rtf::kIssueTooLong, 1},
        {"huge letters on lines of their own", "{\\rtf1\\fs3276 " + Repeat("W\\line ", 1500000) + "}",
         rtf::kIssueTooLong, 1},
        {"indents that leave no room", "{\\rtf1\\li31680\\ri31680 " + Repeat("a ", 5000000) + "}",
         rtf::kIssueTooLong, 1},
        {"spacing around empty paragraphs", "{\\rtf1\\sb31680\\sa31680 " + Repeat("\\par", 2000000) + "}",
         rtf::kIssueTooLong, -1},
        {"64 pictures of 64 MB decoded each",
         "{\\rtf1 " + Repeat("{\\pict\\pngblip " + png + "}", 64) + Repeat("{\\pict\\jpegblip " + jpeg + "}", 8) +
             "}",
         rtf::kIssuePicturesTotalCut | rtf::kIssuePictureCut, 1},
        {"a picture 900,000 pixels long", "{\\rtf1{\\pict\\pngblip " + Hex(ZeroPng(1, 900000)) + "}}", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        [[maybe_unused]] const bool measured = ResetPeak();
        const int64_t before = PeakResident();
        const auto start = std::chrono::steady_clock::now();
        // As the preview's text box lays it out.
        QTextDocument doc;
        QTextOption wrap = doc.defaultTextOption();
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(wrap);
        doc.setTextWidth(540);
        const auto report = rtf::ReadIntoDocument(row.rtf, doc);
        const QSizeF size = doc.size();  // lays the whole document out
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int64_t peak = PeakResident() - before;

        EXPECT_EQ(report.issues, row.cut) << std::hex << report.issues;
        const std::string why = rtf::CutMessage(report);
        EXPECT_EQ(why.empty(), row.cut == 0) << why;
        if (row.blocks >= 0) {
            EXPECT_EQ(doc.blockCount(), row.blocks);
        }
        EXPECT_GT(size.height(), 0);
        // No picture is shown larger than 22 inches a side.
        int pictures = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            for (const QTextFragment& f : Fragments(block)) {
                if (!f.charFormat().isImageFormat())
                    continue;
                ++pictures;
                EXPECT_LE(f.charFormat().toImageFormat().height(), 2112.0);
                EXPECT_LE(f.charFormat().toImageFormat().width(), 2112.0);
            }
        }
        if (row.rtf.find("\\pict") != std::string::npos) {
            EXPECT_GE(pictures, 1);
        }
        std::printf("    %-48s %.2f s, %lld MB, %s\n", row.name, seconds, (long long)(peak >> 20),
                    why.empty() ? "read whole" : why.c_str());
#if !QV_HAS_ASAN
        // Coarse: the faults these guard against took minutes and gigabytes.
        EXPECT_LT(seconds, 4.0);
        if (measured && before >= 0) {
            EXPECT_LT(peak, int64_t(300) << 20);
        }
#endif
    }
}
