// RTF into a QTextDocument: blocks carry the paragraph alignment, fragments
// the character formats, fonts their Linux stand-in faces.
#include "platform/rtf/rtfdocument.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextDocument>
#include <QTextFragment>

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
