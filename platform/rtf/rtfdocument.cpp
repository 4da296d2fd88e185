/*
 * Fills a QTextDocument from the callbacks of an RTF parser. ReadIntoDocument empties the
 * document, opens one edit block and gives Parse a sink, which inserts runs, paragraph breaks and
 * pictures at a single cursor, so the order of the calls is the order in the document. A
 * paragraph's style comes with its end, after its text, and is set on the block the cursor is
 * still in. Pictures draw on a shared budget of decoded bytes; those refused for lack of room are
 * noted as issue bits and merged into the parser's report.
 */
#include "platform/rtf/rtfdocument.h"

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace rtf {
namespace {

// Twips to pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;
// The largest side a picture is shown at: 22 inches.
constexpr double kMaxPicturePixels = 31680 / kTwipsPerPixel;

// Takes 0xRRGGBB and ignores the top byte: 0xFF8000 gives 255, 128, 0.
QColor ColourOf(uint32_t rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

class DocumentSink : public ISink {
public:
    DocumentSink(QTextDocument& document, const Limits& limits)
        : m_document(document), m_cursor(&document), m_pictureRoom(limits.maxPictureTotal)
    {
    }

    // Lets the caller bracket the reading in an edit block on the same cursor that inserts.
    QTextCursor& Cursor() { return m_cursor; }
    // What the sink itself left out (issue bits).
    uint32_t Issues() const { return m_issues; }

    void Text(std::u32string_view text, const TextStyle& style) override
    {
        // The flag matters for the first run: a default style equals the initial m_lastStyle, and
        // without it m_format would be used before it was ever built.
        if (!(style == m_lastStyle) || !m_haveFormat) {
            m_format = FormatOf(style);
            m_lastStyle = style;
            m_haveFormat = true;
        }
        m_cursor.insertText(QString::fromUcs4(text.data(), qsizetype(text.size())), m_format);
    }

    void ParagraphEnd(const ParagraphStyle& style) override
    {
        // Must come before insertBlock, or the style would land on the following paragraph.
        SetBlockFormat(style);
        // The new block takes the format of the one that ends.
        m_cursor.insertBlock();
    }

    // The last paragraph gets its style but no new block, which would leave an empty paragraph at
    // the end.
    void Finish(const ParagraphStyle& style) override { SetBlockFormat(style); }

    void Picture(PictureFormat format, std::string_view bytes, int32_t widthTwips, int32_t heightTwips) override
    {
        if (bytes.size() > size_t(std::numeric_limits<int>::max()))
            return;
        // Wraps the bytes without copying, so they must stay valid until the reader is done, which
        // is within this call.
        QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format == PictureFormat::Png ? "PNG" : "JPEG");
        // The size from the header bounds what decoding will take, before
        // anything is decoded; Qt's decoders also refuse images above their
        // own allocation limit.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return;  // not a picture after all: left out
        const QImage::Format kind = reader.imageFormat();
        const uint64_t bits = kind == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(kind).bitsPerPixel();
        // Each row is padded to a multiple of 4 bytes. For 10 by 10 pixels at 24 bits, a row is
        // 240 bits, rounded up to 32 bytes, so the cost is 320.
        const uint64_t cost = (uint64_t(size.width()) * bits + 31) / 32 * 4 * uint64_t(size.height());
        // A refused picture uses up no room, so a smaller one later can still fit.
        if (cost > m_pictureRoom) {
            m_issues |= kIssuePicturesTotalCut;
            return;
        }
        const QImage image = reader.read();
        if (image.isNull())
            return;
        // Charges the larger of estimate and real size. The inner minimum keeps the unsigned room
        // from wrapping: with 1000 left and an image of 1200, it drops to 0.
        m_pictureRoom -= std::min<uint64_t>(m_pictureRoom, std::max<uint64_t>(cost, uint64_t(image.sizeInBytes())));
        // The number makes each name distinct; a repeated name would replace the earlier picture's
        // resource.
        const QString name = QStringLiteral("rtf-picture:%1").arg(++m_pictures);
        m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat picture;
        picture.setName(name);
        // Each side falls back to the image's pixels on its own; a goal of 1440 twips gives 96.
        double width = widthTwips > 0 ? widthTwips / kTwipsPerPixel : image.width();
        double height = heightTwips > 0 ? heightTwips / kTwipsPerPixel : image.height();
        // Never shown larger than the largest goal size (22 inches a side),
        // in proportion: a picture of its own size can be a strip millions
        // of pixels long.
        const double scale = std::min({1.0, kMaxPicturePixels / width, kMaxPicturePixels / height});
        // At 4224 by 1000 the scale is 0.5, so it shows at 2112 by 500. Only the shown size
        // shrinks; the stored image keeps its pixels.
        picture.setWidth(width * scale);
        picture.setHeight(height * scale);
        m_cursor.insertImage(picture);
    }

private:
    static QTextCharFormat FormatOf(const TextStyle& style)
    {
        QTextCharFormat format;
        if (!style.fontName.empty())
            format.setFontFamilies(FontFamiliesFor(QString::fromStdString(style.fontName)));
        format.setFontPointSize(style.halfPoints / 2.0);
        format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(style.italic);
        format.setFontUnderline(style.underline);
        format.setFontStrikeOut(style.strike);
        // An unset colour leaves the property out, so the default applies, while a set value of 0
        // gives black.
        if (style.colour)
            format.setForeground(QBrush(ColourOf(*style.colour)));
        if (style.background)
            format.setBackground(QBrush(ColourOf(*style.background)));
        return format;
    }

    static QTextBlockFormat BlockFormatOf(const ParagraphStyle& style)
    {
        QTextBlockFormat format;
        switch (style.align) {
        case Align::Left:
            format.setAlignment(Qt::AlignLeft);
            break;
        case Align::Centre:
            format.setAlignment(Qt::AlignHCenter);
            break;
        case Align::Right:
            format.setAlignment(Qt::AlignRight);
            break;
        case Align::Justify:
            format.setAlignment(Qt::AlignJustify);
            break;
        }
        format.setLeftMargin(style.leftTwips / kTwipsPerPixel);
        format.setRightMargin(style.rightTwips / kTwipsPerPixel);
        format.setTextIndent(style.firstLineTwips / kTwipsPerPixel);
        format.setTopMargin(style.beforeTwips / kTwipsPerPixel);
        format.setBottomMargin(style.afterTwips / kTwipsPerPixel);
        return format;
    }

    // The current block's format; unchanged, it is not set again.
    void SetBlockFormat(const ParagraphStyle& style)
    {
        // Skipping is right only because insertBlock carries the format over, so the cache also
        // describes the new block. Changing the block format elsewhere through this cursor would
        // make it stale.
        if (m_haveBlockFormat && style == m_lastPara)
            return;
        m_cursor.setBlockFormat(BlockFormatOf(style));
        m_lastPara = style;
        m_haveBlockFormat = true;
    }

    QTextDocument& m_document;
    QTextCursor m_cursor;
    int m_pictures = 0;
    // Decoded bytes still allowed; starts at the limit and only falls.
    uint64_t m_pictureRoom;
    uint32_t m_issues = 0;
    QTextCharFormat m_format;
    TextStyle m_lastStyle;
    bool m_haveFormat = false;
    ParagraphStyle m_lastPara;
    bool m_haveBlockFormat = false;
};

}  // namespace

// The requested name stays first and unchanged, so an installed font wins over the substitute.
// Trimming and lower case serve the comparison only; a name not listed here comes back alone.
QStringList FontFamiliesFor(const QString& fontName)
{
    QStringList families{fontName};
    const QString key = fontName.trimmed().toLower();
    if (key == QLatin1String("courier new") || key == QLatin1String("courier"))
        families << QStringLiteral("Liberation Mono");
    else if (key == QLatin1String("arial") || key == QLatin1String("ms sans serif") || key == QLatin1String("helvetica"))
        families << QStringLiteral("Liberation Sans");
    else if (key == QLatin1String("times new roman") || key == QLatin1String("times"))
        families << QStringLiteral("Liberation Serif");
    return families;
}

ReadReport ReadIntoDocument(std::string_view bytes, QTextDocument& document, const Limits& limits)
{
    document.clear();
    // One edit block: the document is laid out once, at its end, not again
    // after every run; and no undo step is kept of what is read.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    DocumentSink sink(document, limits);
    // Ends the edit block and restores the undo setting on every way out, an exception from Parse
    // included. Declared after the sink, it is destroyed first, while the cursor it refers to
    // still exists.
    struct EditBlock {
        QTextCursor& cursor;
        QTextDocument& document;
        bool undo;
        ~EditBlock()
        {
            cursor.endEditBlock();
            document.setUndoRedoEnabled(undo);
        }
    } block{sink.Cursor(), document, undo};
    sink.Cursor().beginEditBlock();
    ReadReport report = Parse(bytes, sink, limits);
    // Read after Parse, since the sink gathers its bits during the callbacks.
    report.issues |= sink.Issues();
    return report;
}

}  // namespace rtf
