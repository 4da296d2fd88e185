// The link canvas over a QPainter: what the transcript controller hands
// CTxExhibitLinkRenderer::DrawLineWithLinks when the display control asks
// it to draw a row. Text positions are the top of the character cell, as
// the control passes them (drawn on the baseline, ascent further down);
// texts are Windows-1252 bytes. Made for one row's drawing on the painter's
// stack; the painter's pen and font are restored after every linked piece.
//
// Header only: the display control's targets carry Qt; the link library
// does not. Threads: the user-interface thread.
#pragma once

#include "platform/codepage/codepage.h"
#include "txview/txlinks.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QString>

class CQtTxLinkCanvas : public ITxLinkCanvas {
public:
    // boldFont: the control's bold font, selected for linked pieces when
    // asked; ascent: the normal font's, from the cell top to the baseline.
    CQtTxLinkCanvas(QPainter& dc, const QFont& boldFont, int ascent)
        : m_dc(dc), m_boldFont(boldFont), m_ascent(ascent)
    {
    }

    // A COLORREF (0x00BBGGRR) as a colour.
    static QColor FromColorRef(uint32_t colour)
    {
        return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    }

    void DrawText(int32_t x, int32_t y, std::string_view text) override
    {
        m_dc.drawText(x, y + m_ascent,
                      QString::fromStdString(codepage::ToUtf8(codepage::CodePage::Ansi1252, text)));
    }
    void BeginLink(uint32_t colour, bool bold) override
    {
        m_dc.save();
        m_linkColour = FromColorRef(colour);
        m_dc.setPen(m_linkColour);
        if (bold)
            m_dc.setFont(m_boldFont);
    }
    void EndLink() override { m_dc.restore(); }
    void DrawStroke(int32_t x1, int32_t x2, int32_t y, Stroke stroke) override
    {
        if (x2 <= x1)
            return;
        m_dc.save();
        m_dc.setPen(QPen(stroke == Stroke::Link ? m_linkColour : QColor(Qt::white), 1));
        m_dc.drawLine(x1, y, x2 - 1, y);
        m_dc.restore();
    }

private:
    QPainter& m_dc;
    QFont m_boldFont;
    int m_ascent;
    QColor m_linkColour = FromColorRef(CTxExhibitLinkRenderer::kLinkColour);
};
