/*
 * Runs a label as a link: showing it attaches it, a mouse move starts the hover, a timer ends it,
 * and releasing the left button inside opens the target. Before Attach the setters only store
 * their values; Attach then prepares the fonts, size and colours. The hover and visited flags
 * decide the colour, and the underline mode decides the font. Opening goes through a file-wide
 * opener if one is installed, else to the desktop, and answers a number: above 32 is success,
 * anything else is an error code that is turned into a message.
 */
#include "shellbase/hyperlink.h"

#include "adapters/ui/modal.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/process.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <sys/stat.h>

namespace {

CHyperLink::Opener g_opener;

bool DocumentExists(const std::string& target)
{
    struct stat st;
    return pathfs::Stat(StoredPath(target), &st) == 0;
}

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kTimerMs);
    // The hover ends by polling: every 100 ms the pointer's position is tested against the label.
    connect(m_timer, &QTimer::timeout, this, [this] { OnHoverTimer(QCursor::pos()); });
    // Without tracking, Qt sends move events only while a button is held, and pointing at the link
    // would not start the hover.
    setMouseTracking(true);
}

CHyperLink::~CHyperLink()
{
    m_timer->stop();
}

void CHyperLink::Attach()
{
    // Each show event calls this, so only the first call has an effect; a font set on the label
    // later does not reach the two stored fonts.
    if (m_bAttached)
        return;
    // Set before the steps below, because FitToText and SetUnderlineMode touch the widget only
    // when it is attached.
    m_bAttached = true;
    if (m_target.empty())
        m_target = FromQString(text());
    if (text().isEmpty())
        setText(ToQString(m_target));
    m_plainFont = font();
    m_underlineFont = m_plainFont;
    m_underlineFont.setUnderline(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    FitToText();
    // The desktop's hand cursor stands for the one of the old help program.
    setCursor(Qt::PointingHandCursor);
    m_nUnderline = 0;  // so that -1 counts as a change
    // This replaces a mode chosen before attaching, so modes 0 and 1 have to be set after Attach.
    SetUnderlineMode(-1);
    ApplyLook();
}

void CHyperLink::SetTarget(const std::string& target)
{
    // The shown text does not follow the target; only a label without text takes it, in Attach.
    m_target = target;
    if (m_bAttached)
        FitToText();
}

void CHyperLink::SetVisitedState(bool visited)
{
    m_bVisited = visited;
    if (m_bAttached)
        ApplyLook();
}

void CHyperLink::SetUnderlineMode(int mode)
{
    if (mode != m_nUnderline && m_bAttached) {
        // Mode -1 starts with the plain font; the underline comes when the next hover begins.
        setFont(mode == 1 ? m_underlineFont : m_plainFont);
        update();
    }
    m_nUnderline = mode;
}

QColor CHyperLink::CurrentColor() const
{
    // Hover wins over visited, so a visited link also turns to the hover colour under the pointer.
    if (m_bOverControl)
        return m_crHoverColour;
    return m_bVisited ? m_crVisitedColour : m_crLinkColour;
}

void CHyperLink::ApplyLook()
{
    QPalette look = palette();
    look.setColor(QPalette::WindowText, CurrentColor());
    // The label fills its own background from the Window role, so this gives it the button colour.
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    update();
}

void CHyperLink::FitToText()
{
    if (!m_bFitToText || !m_bAttached)
        return;
    // Measured with the underlined font, whichever font is set now, so the size does not depend on
    // the hover.
    const QSize text = QFontMetrics(m_underlineFont).size(Qt::TextSingleLine, QLabel::text());
    const QRect now = geometry();
    const QSize extra = size() - contentsRect().size();
    const int width = text.width() + extra.width();
    const int height = text.height() + extra.height();
    const Qt::Alignment align = alignment();
    // For a label at left 10 and 200 wide whose text needs 80, centring gives left 70 and right
    // alignment 130; left alignment keeps 10.
    const int top = (align & Qt::AlignVCenter) ? now.top() + (now.height() - height) / 2 : now.top();
    int left = now.left();
    if (align & Qt::AlignHCenter)
        left = now.left() + (now.width() - width) / 2;
    else if (align & Qt::AlignRight)
        left = now.left() + now.width() - width;
    setGeometry(left, top, width, height);
}

void CHyperLink::OnMouseOver()
{
    // Moves inside the label keep arriving; without this test each would restart the timer and put
    // off its next timeout.
    if (m_bOverControl)
        return;
    m_bOverControl = true;
    if (m_nUnderline == -1)
        setFont(m_underlineFont);
    ApplyLook();
    m_timer->start();
}

void CHyperLink::OnHoverTimer(const QPoint& globalPos)
{
    if (rect().contains(mapFromGlobal(globalPos)))
        return;
    m_bOverControl = false;
    m_timer->stop();
    // Mode 1 keeps its underline; modes 0 and -1 go back to the plain font.
    if (m_nUnderline != 1)
        setFont(m_plainFont);
    ApplyLook();
}

void CHyperLink::OnClicked()
{
    // Cleared before opening, so that ApplyLook picks the visited or link colour instead of the
    // hover colour. The timer is left running, and its first timeout with the pointer outside
    // restores the font.
    m_bOverControl = false;
    const int result = OpenTarget(m_target, 5);
    if (result > 32) {
        SetVisitedState(true);
    } else {
        QApplication::beep();
        ShowOpenError(result);
        ApplyLook();
    }
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bAttached)
        OnMouseOver();
    QLabel::mouseMoveEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    // The release position decides: a press dragged off the label before letting go opens nothing.
    if (m_bAttached && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::showEvent(QShowEvent* event)
{
    Attach();
    QLabel::showEvent(event);
}

int CHyperLink::OpenTarget(const std::string& target, int)
{
    // Only web addresses and documents that exist are handed over; every
    // other form (file:, script and command texts) is refused.
    if (target.empty() || (!IsWebAddress(target) && !DocumentExists(target)))
        return 2;
    const bool opened = g_opener ? g_opener(target) : OpenWithDesktop(target);
    // The opener only says yes or no, so each of its failures becomes 31, the text about no
    // associated application.
    return opened ? 33 : 31;
}

std::string CHyperLink::OpenErrorText(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 0: text = "The operating system is out\nof memory or resources."; break;
    case 2: text = "The specified file was not found."; break;
    case 3: text = "The specified path was not found."; break;
    case 5: text = "The operating system denied\naccess to the specified file."; break;
    case 8: text = "There was not enough memory to complete the operation."; break;
    case 11: text = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: text = "A sharing violation occurred. "; break;
    case 27: text = "The filename association is\nincomplete or invalid."; break;
    case 28: text = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: text = "The DDE transaction failed."; break;
    case 30:
        text = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case 31: text = "There is no application associated\nwith the given filename extension."; break;
    case 32: text = "The specified dynamic-link library was not found."; break;
    default: break;
    }
    // A code without a case, such as 7, gives "Unknown Error (7) occurred." OpenTarget itself
    // fails only with 2 or 31.
    const std::string detail = text ? std::string(text) : "Unknown Error (" + std::to_string(code) + ") occurred.";
    return "Unable to open hyperlink:\n\n" + detail;
}

void CHyperLink::ShowOpenError(int code)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), ToQString(OpenErrorText(code)),
                    QMessageBox::Ok);
    RunModal(box);
}

CHyperLink::Opener CHyperLink::SetOpener(Opener opener)
{
    // Installing an empty opener brings OpenWithDesktop back, since OpenTarget tests for one at
    // each call.
    Opener old = std::move(g_opener);
    g_opener = std::move(opener);
    return old;
}
