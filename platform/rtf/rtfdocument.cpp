#include "platform/rtf/rtfdocument.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <limits>

namespace rtf {
namespace {

// Twips to pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;

QColor ColourOf(uint32_t rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

class DocumentSink : public ISink {
public:
    explicit DocumentSink(QTextDocument& document) : m_document(document), m_cursor(&document) {}

    void Text(std::u32string_view text, const TextStyle& style) override
    {
        if (!(style == m_lastStyle) || !m_haveFormat) {
            m_format = FormatOf(style);
            m_lastStyle = style;
            m_haveFormat = true;
        }
        m_cursor.insertText(QString::fromUcs4(text.data(), qsizetype(text.size())), m_format);
    }

    void ParagraphEnd(const ParagraphStyle& style) override
    {
        m_cursor.setBlockFormat(BlockFormatOf(style));
        m_cursor.insertBlock();
    }

    void Finish(const ParagraphStyle& style) override { m_cursor.setBlockFormat(BlockFormatOf(style)); }

    void Picture(PictureFormat format, std::string_view bytes, int32_t widthTwips, int32_t heightTwips) override
    {
        if (bytes.size() > size_t(std::numeric_limits<int>::max()))
            return;
        QImage image;
        // Qt's decoders refuse images above their allocation limit.
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()),
                                format == PictureFormat::Png ? "PNG" : "JPEG"))
            return;  // not a picture after all: left out
        const QString name = QStringLiteral("rtf-picture:%1").arg(++m_pictures);
        m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat picture;
        picture.setName(name);
        picture.setWidth(widthTwips > 0 ? widthTwips / kTwipsPerPixel : image.width());
        picture.setHeight(heightTwips > 0 ? heightTwips / kTwipsPerPixel : image.height());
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

    QTextDocument& m_document;
    QTextCursor m_cursor;
    int m_pictures = 0;
    QTextCharFormat m_format;
    TextStyle m_lastStyle;
    bool m_haveFormat = false;
};

}  // namespace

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
    DocumentSink sink(document);
    return Parse(bytes, sink, limits);
}

}  // namespace rtf
