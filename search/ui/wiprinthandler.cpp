#include "search/ui/wiprinthandler.h"

#include "base/sdlogger.h"
#include "shell/placement.h"
#include "util/ui/qttext.h"

#include <QFontMetrics>
#include <QPainter>

namespace cui {

CPubWIPrintHandler::CPubWIPrintHandler(const CBasePS* setup, std::shared_ptr<IWIWordList> list, int flag1, int flag2)
    : m_pSetup(setup), m_nFlag1(flag1), m_nFlag2(flag2)
{
    SetWordList(std::move(list));
    m_font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    m_font.setPointSize(9);
    m_boldFont = m_font;
    m_boldFont.setWeight(QFont::Bold);
}

CPubWIPrintHandler::~CPubWIPrintHandler()
{
    SDLOG_DEBUG("cui::CPubWIPrintHandler::~CPubWIPrintHandler()");
}

void CPubWIPrintHandler::BeginWordReferences(QPainter& dc, int& firstX, int&, SWIRect&, int& continuationIndent,
                                             CConcordedWord*, int, int, uint32_t)
{
    firstX = 0;
    continuationIndent = 2 * dc.fontMetrics().horizontalAdvance(QChar(' '));
}

void CPubWIPrintHandler::DrawReference(QPainter& dc, int x, int& y, const SWIReference*, int index,
                                       const std::string& text, int, int height, uint32_t mode)
{
    if (y + height > m_rcPage.y() + m_rcPage.height()) {
        if (m_nBreakIndex < 0)
            m_nBreakIndex = index;
        return;
    }
    if (mode == kWIModePaint)
        WITextOut(dc, x, y, ToQString(text));
}

bool CPubWIPrintHandler::LayOutPage(QPainter& dc, const SPageStart& start, bool draw, SPageStart& next)
{
    if (m_pWordList == nullptr)
        return false;
    const int top = m_rcPage.y();
    const int bottom = m_rcPage.y() + m_rcPage.height();
    const int left = m_rcPage.x();
    const int right = m_rcPage.x() + m_rcPage.width();
    dc.setFont(m_boldFont);
    const int boldLine = dc.fontMetrics().height();
    int y = top;
    for (uint32_t entry = start.entry; entry < m_pWordList->GetEntryCount(); ++entry) {
        const CWordListEntry* item = m_pWordList->GetEntry(entry);
        if (item == nullptr)
            break;
        const int first = entry == start.entry ? start.firstReference : 0;
        if (item->dwKind == WORDLIST_HEADING) {
            if (y + boldLine > bottom && y > top) {
                next = SPageStart{entry, 0};
                return true;
            }
            if (draw) {
                dc.setFont(m_boldFont);
                WITextOut(dc, left, y, ToQString(std::string(1, static_cast<char>(item->dwLetter))));
            }
            y += boldLine;
            continue;
        }
        if (item->dwKind != WORDLIST_WORD || !IsWordShown(item->pWord))
            continue;
        // A word starts where its text and a first line of references fit.
        if (y + 2 * boldLine > bottom && y > top) {
            next = SPageStart{entry, first};
            return true;
        }
        dc.setFont(m_boldFont);
        if (draw) {
            const char* text = item->pWord->GetText();
            DrawTextEllipsis(dc, left, y, ToQString(text != nullptr ? text : ""), right - left);
        }
        y += boldLine;
        dc.setFont(m_font);
        m_nBreakIndex = -1;
        SWIRect rect{left, y, right, bottom};
        FormatWordReferences(dc, draw ? kWIModePaint : kModePaginate, y, rect, item->pWord, first);
        // A page too short for a single line of references takes the word
        // whole rather than never getting past it.
        if (m_nBreakIndex > first || (m_nBreakIndex >= 0 && entry != start.entry)) {
            next = SPageStart{entry, m_nBreakIndex};
            return true;
        }
    }
    return false;
}

int CPubWIPrintHandler::Paginate(QPainter& dc, const QRect& pageRect)
{
    m_rcPage = pageRect;
    m_pages.assign(1, SPageStart{});
    SPageStart next;
    while (LayOutPage(dc, m_pages.back(), false, next)) {
        if (next == m_pages.back())
            break;
        m_pages.push_back(next);
    }
    return static_cast<int>(m_pages.size());
}

bool CPubWIPrintHandler::DrawPage(QPainter& dc, int page)
{
    if (page < 0 || page >= GetPageCount())
        return false;
    SPageStart next;
    LayOutPage(dc, m_pages[static_cast<size_t>(page)], true, next);
    return true;
}

}  // namespace cui
