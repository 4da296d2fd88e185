// The hit-row device of the word index's preview over Qt: widths from
// QFontMetrics, drawing with QPainter, in the row's font and in the hit
// word's font.
//
// Threads: the user-interface thread.
#pragma once

#include "transcript/hitexcerpt.h"

#include <QFont>

class QPainter;

class CQtRowDevice : public ITXRowDevice {
public:
    // painter may be null: then the device only measures (TextOut false).
    CQtRowDevice(QPainter* painter, const QFont& rowFont, const QFont& wordFont)
        : m_painter(painter), m_rowFont(rowFont), m_wordFont(wordFont)
    {
    }

    int32_t GetTextWidth(std::string_view text, bool wordFont) override;
    bool TextOut(int32_t x, int32_t y, std::string_view text, bool wordFont) override;

private:
    QPainter* m_painter;
    QFont m_rowFont;
    QFont m_wordFont;
};
