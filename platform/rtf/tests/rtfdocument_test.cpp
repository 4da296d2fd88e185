// RTF into a QTextDocument: blocks carry the paragraph alignment, fragments
// the character formats, fonts their Linux stand-in faces.
#include "platform/rtf/rtfdocument.h"

#include <gtest/gtest.h>

#include <QTextBlock>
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

}  // namespace
