/*
 * Turns a line of caption mark-up into a flat list of runs, each a piece of text or a picture with
 * its complete style, then measures or paints them from left to right. Parse keeps a stack of
 * styles, so a nested tag starts from a copy of the style around it. Draw and Measure both use
 * Parse and RunWidth, so their widths agree when they start from the same font. Draw also records
 * the first link it paints, and the next Draw call replaces that record.
 */
#include "shell/xhtmldraw.h"

#include "util/ui/qttext.h"
#include "foundation/lxmlescape.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

struct Style {
    QFont font;
    QColor color;
    QColor background;  // invalid: none
    bool link = false;
    QString href;
    int shift = 0;  // -1 subscript, +1 superscript
};

// A run with an image index of 0 or more has empty text; its style still matters, because a
// picture inside a link counts as part of the link.
struct Run {
    QString text;
    int image = -1;  // an image list index instead of text
    Style style;
};

// Decodes in one pass, so the result of an entity is not read again: "&amp;lt;" becomes "&lt;" and
// not "<".
QString Unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(u';', i + 1);
        // A name may have at most nine characters before its semicolon; otherwise the '&' is
        // ordinary text.
        if (end < 0 || end - i > 10) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, end - i - 1).toLower();
        std::optional<QChar> c;
        if (name == u"amp")
            c = u'&';
        else if (name == u"lt")
            c = u'<';
        else if (name == u"gt")
            c = u'>';
        else if (name == u"quot")
            c = u'"';
        else if (name == u"nbsp")
            c = QChar(0xA0);
        else if (name.startsWith(u'#')) {
            bool ok = false;
            // The name is already in lower case, so "&#X41;" and "&#x41;" both give 'A', as does
            // "&#65;".
            const uint code = name.startsWith(u"#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            // One QChar holds 16 bits, so larger codes are left as written, and so is zero.
            if (ok && code > 0 && code < 0xFFFF)
                c = QChar(static_cast<char16_t>(code));
        }
        // Only the '&' is copied here; the following characters are then read as usual, which
        // leaves an unknown entity unchanged.
        if (!c) {
            out += text[i];
            continue;
        }
        out += *c;
        i = end;
    }
    return out;
}

// The attributes of a tag's text after its name: name=value pairs, values
// quoted or bare.
std::vector<std::pair<QString, QString>> Attributes(const QString& body)
{
    std::vector<std::pair<QString, QString>> attrs;
    qsizetype i = 0;
    const qsizetype n = body.size();
    while (i < n) {
        while (i < n && (body[i].isSpace() || body[i] == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && !body[i].isSpace() && body[i] != u'=' && body[i] != u'/')
            ++i;
        const QString name = body.mid(nameStart, i - nameStart).toLower();
        while (i < n && body[i].isSpace())
            ++i;
        QString value;
        if (i < n && body[i] == u'=') {
            ++i;
            while (i < n && body[i].isSpace())
                ++i;
            if (i < n && (body[i] == u'"' || body[i] == u'\'')) {
                const QChar quote = body[i++];
                const qsizetype end = body.indexOf(quote, i);
                // A quote that is never closed takes the rest of the tag as its value.
                const qsizetype stop = end < 0 ? n : end;
                value = body.mid(i, stop - i);
                i = end < 0 ? n : end + 1;
            } else {
                const qsizetype valueStart = i;
                // A slash ends a bare value only as the last character: "INDEX=3/" gives "3",
                // while "href=a/b" keeps its slash.
                while (i < n && !body[i].isSpace() && !(body[i] == u'/' && i + 1 == n))
                    ++i;
                value = body.mid(valueStart, i - valueStart);
            }
        }
        if (!name.isEmpty())
            attrs.emplace_back(name, value);
        else if (i < n && nameStart == i)
            ++i;
    }
    return attrs;
}

// Unreadable text gives an invalid colour, which Parse takes as a reason to keep the inherited
// one.
QColor ParseColor(const QString& text)
{
    QColor color = QColor::fromString(text.trimmed());
    return color;
}

// Tags are found in the raw text and entities are decoded only when a run is stored, so
// "&lt;b&gt;" is drawn as "<b>" and does not turn on bold. The stack keeps the base style at the
// bottom and is never empty.
std::vector<Run> Parse(const QString& markup, const Style& base)
{
    std::vector<Run> runs;
    std::vector<Style> stack{base};
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty())
            runs.push_back({Unescape(pending), -1, stack.back()});
        pending.clear();
    };
    qsizetype i = 0;
    const qsizetype n = markup.size();
    while (i < n) {
        const QChar c = markup[i];
        if (c != u'<') {
            pending += c;
            ++i;
            continue;
        }
        const qsizetype end = markup.indexOf(u'>', i + 1);
        if (end < 0) {
            pending += markup.mid(i);
            break;
        }
        QString body = markup.mid(i + 1, end - i - 1).trimmed();
        const bool closing = body.startsWith(u'/');
        if (closing)
            body = body.mid(1).trimmed();
        qsizetype nameEnd = 0;
        while (nameEnd < body.size() && !body[nameEnd].isSpace() && body[nameEnd] != u'/')
            ++nameEnd;
        const QString name = body.left(nameEnd).toLower();
        // In "1 <2> 3" the name would be "2", so just the '<' is added to the text and reading
        // goes on after it.
        if (name.isEmpty() || !name[0].isLetter()) {
            // Not a tag: the text stands as written.
            pending += c;
            ++i;
            continue;
        }
        // Text gathered so far belongs to the style before this tag, so it must be stored before
        // the stack changes.
        flush();
        i = end + 1;
        static const QStringList kPaired = {"b", "i", "u", "s", "strike", "sub", "sup", "font", "a"};
        if (closing) {
            // An end tag removes the innermost style without comparing names, so paired tags have
            // to be nested in order. A surplus end tag leaves the base style in place.
            if (kPaired.contains(name) && stack.size() > 1)
                stack.pop_back();
            continue;
        }
        const auto attrs = Attributes(body.mid(nameEnd));
        // When an attribute is repeated, the first one counts.
        auto attr = [&](const char* key) -> std::optional<QString> {
            for (const auto& [k, v] : attrs)
                if (k == QLatin1String(key))
                    return v;
            return std::nullopt;
        };
        if (name == u"img" || name == u"imga") {
            bool ok = false;
            const int index = attr("index").value_or(QString()).toInt(&ok);
            // A missing, unreadable or negative index adds no run; an index past the end of the
            // list is dealt with by RunWidth.
            if (ok && index >= 0)
                runs.push_back({QString(), index, stack.back()});
            continue;
        }
        if (name == u"br") {
            pending += u' ';
            continue;
        }
        // The end tag of an unknown tag is ignored too, so the stack stays balanced.
        if (!kPaired.contains(name))
            continue;
        Style style = stack.back();
        if (name == u"b")
            style.font.setBold(true);
        else if (name == u"i")
            style.font.setItalic(true);
        else if (name == u"u")
            style.font.setUnderline(true);
        else if (name == u"s" || name == u"strike")
            style.font.setStrikeOut(true);
        else if (name == u"sub" || name == u"sup") {
            style.shift = name == u"sub" ? -1 : 1;
            // Qt reports a point size of -1 for a font set in pixels, hence the second branch.
            // Each level takes three quarters: 12 points become 9, and 16 pixels become 12.
            if (style.font.pointSizeF() > 0)
                style.font.setPointSizeF(std::max(1.0, style.font.pointSizeF() * 0.75));
            else if (style.font.pixelSize() > 0)
                style.font.setPixelSize(std::max(1, style.font.pixelSize() * 3 / 4));
        } else if (name == u"font") {
            if (auto v = attr("color")) {
                QColor color = ParseColor(*v);
                if (color.isValid())
                    style.color = color;
            }
            if (auto v = attr("bgcolor")) {
                QColor color = ParseColor(*v);
                if (color.isValid())
                    style.background = color;
            }
            if (auto v = attr("face"); v && !v->isEmpty())
                style.font.setFamily(*v);
            if (auto v = attr("size")) {
                bool ok = false;
                const double points = v->toDouble(&ok);
                // A size outside 1 to 200 points leaves the inherited size.
                if (ok && points >= 1 && points <= 200)
                    style.font.setPointSizeF(points);
            }
        } else if (name == u"a") {
            style.link = true;
            style.href = attr("href").value_or(QString());
            style.font.setUnderline(true);
        }
        stack.push_back(style);
    }
    flush();
    return runs;
}

int RunWidth(const Run& run, const XHTMLDRAWSTRUCT& settings)
{
    if (run.image >= 0) {
        const std::vector<QPixmap>* images = settings.pImageList;
        // Width 0 for a missing list or picture also tells Draw not to look the picture up.
        if (!images || run.image >= static_cast<int>(images->size()))
            return 0;
        return (*images)[static_cast<size_t>(run.image)].width();
    }
    return QFontMetrics(run.style.font).horizontalAdvance(run.text);
}

Style BaseStyle(const QFont& painterFont, const XHTMLDRAWSTRUCT& settings)
{
    Style base;
    base.font = settings.bUseLogFont ? settings.lf : painterFont;
    base.color = settings.crText;
    return base;
}

}  // namespace

std::string EscapeMarkupText(const std::string& text)
{
    // Rich text for the viewer in UTF-8: the apostrophe needs no entity.
    QVFC::XmlEscapeRules rules;
    rules.apostrophe = false;
    rules.ansiAsReferences = false;
    rules.controls = QVFC::XmlEscapeRules::Controls::Keep;
    return QVFC::XmlEscaped(text, rules);
}

// There is no painter to ask for a font, so lf is the base font here whatever bUseLogFont says.
// The result matches Draw's only if Draw starts from that same font.
int CXHtmlDraw::Measure(const std::string& markup, const XHTMLDRAWSTRUCT& settings) const
{
    const Style base = BaseStyle(settings.lf, settings);
    int width = 0;
    for (const Run& run : Parse(ToQString(markup), base))
        width += RunWidth(run, settings);
    return width;
}

int CXHtmlDraw::Draw(QPainter& dc, const std::string& markup, const XHTMLDRAWSTRUCT& settings)
{
    // The old link is cleared before the early return, so an empty rectangle also leaves no link
    // reported.
    m_bAnchor = false;
    m_anchorRect = QRect();
    m_anchorHref.clear();
    const QRect rect = settings.rect;
    if (rect.isEmpty())
        return 0;
    const Style base = BaseStyle(dc.font(), settings);
    const std::vector<Run> runs = Parse(ToQString(markup), base);

    // All widths are needed before the first run is painted, because centring and right alignment
    // depend on the total.
    std::vector<int> widths;
    int total = 0;
    for (const Run& run : runs) {
        widths.push_back(RunWidth(run, settings));
        total += widths.back();
    }

    dc.save();
    // Intersecting keeps a clip the caller has already set; restore brings back the caller's clip,
    // font and pen.
    dc.setClipRect(rect, Qt::IntersectClip);
    if (!settings.bTransparent)
        dc.fillRect(rect, settings.crBackground);

    const QFontMetrics baseMetrics(base.font);
    int baseline = rect.top() + baseMetrics.ascent();
    // In a rectangle 30 high, a font of height 16 and ascent 12 has its baseline 7 + 12 = 19 below
    // the top.
    if (settings.uFormat & DT_VCENTER)
        baseline = rect.top() + (rect.height() - baseMetrics.height()) / 2 + baseMetrics.ascent();
    int x = rect.left();
    // Centring wins if both flags are set. Mark-up wider than the rectangle starts left of it and
    // is clipped on both sides.
    if (settings.uFormat & DT_CENTER)
        x = rect.left() + (rect.width() - total) / 2;
    else if (settings.uFormat & DT_RIGHT)
        x = rect.right() + 1 - total;

    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const int width = widths[i];
        QRect cell;
        if (run.image >= 0) {
            if (width > 0) {
                const QPixmap& picture = (*settings.pImageList)[static_cast<size_t>(run.image)];
                // Pictures are centred in the height of the rectangle, whether or not DT_VCENTER
                // is set.
                const int top = rect.top() + (rect.height() - picture.height()) / 2;
                cell = QRect(x, top, width, picture.height());
                dc.drawPixmap(x, top, picture);
            }
        } else {
            const QFontMetrics metrics(run.style.font);
            int y = baseline;
            // A subscript drops by the base font's descent. A superscript rises until its top
            // meets the base font's top: ascents of 12 and 9 lift it by 3.
            if (run.style.shift < 0)
                y += baseMetrics.descent();
            else if (run.style.shift > 0)
                y -= baseMetrics.ascent() - metrics.ascent();
            cell = QRect(x, y - metrics.ascent(), width, metrics.height());
            if (run.style.background.isValid())
                dc.fillRect(cell, run.style.background);
            dc.setFont(run.style.font);
            // The link colour wins over a font colour set inside or around the link.
            dc.setPen(run.style.link ? settings.crAnchorText : run.style.color);
            dc.drawText(x, y, run.text);
        }
        if (run.style.link && !cell.isEmpty()) {
            // The first link is the one reported; its runs join into one.
            if (!m_bAnchor) {
                m_bAnchor = true;
                m_anchorRect = cell;
                m_anchorHref = FromQString(run.style.href);
            } else if (run.style.href == ToQString(m_anchorHref) && cell.left() <= m_anchorRect.right() + 1) {
                m_anchorRect = m_anchorRect.united(cell);
            }
        }
        x += width;
    }
    dc.restore();
    (void)m_nMaxText;
    // This is the full width even when part was clipped, so a result above the rectangle's width
    // means that the caption did not fit.
    return total;
}
