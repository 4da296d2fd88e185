/*
 * Measures and draws Windows-1252 text through Qt. Both operations convert the text with the same
 * helper and pick from the same two fonts, so a measured width matches what is drawn.
 */
#include "transcript/ui/hitrow_qt.h"

#include "platform/codepage/codepage.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QString FromAnsi(std::string_view text)
{
    const std::string utf8 = codepage::ToUtf8(codepage::CodePage::Ansi1252, text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

int32_t CQtRowDevice::GetTextWidth(std::string_view text, bool wordFont)
{
    if (text.empty())
        return 0;
    return QFontMetrics(wordFont ? m_wordFont : m_rowFont).horizontalAdvance(FromAnsi(text));
}

bool CQtRowDevice::TextOut(int32_t x, int32_t y, std::string_view text, bool wordFont)
{
    if (!m_painter)
        return false;
    // drawText wants a baseline, so this font's ascent is added: y 2 with ascent 11 draws at 13.
    const QFont& font = wordFont ? m_wordFont : m_rowFont;
    const QFont previous = m_painter->font();
    m_painter->setFont(font);
    // (x, y) is the top left of the text, as the preview lays out rows.
    m_painter->drawText(QPoint(x, y + QFontMetrics(font).ascent()), FromAnsi(text));
    m_painter->setFont(previous);
    return true;
}
