#include "import/importwizard/wizard.h"

#include "import/importwizard/timeddelaybutton.h"
#include "import/importwizard/wizpage.h"

#include "base/sdlogger.h"
#include "adapters/ui/dialogunits.h"
#include "adapters/ui/window.h"
#include "adapters/ui/wndmsg.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/widgetplacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <dlfcn.h>

#include <algorithm>

namespace {

QString FromText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The banner's picture (bitmap 139): a page with a corner folded, drawn
// here since the library carries no image files.
QPixmap BannerPicture(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    const QRectF sheet(w * 0.25, h * 0.12, w * 0.5, h * 0.76);
    painter.setPen(QPen(QColor(40, 70, 130), 1));
    painter.setBrush(QColor(230, 238, 250));
    painter.drawRect(sheet);
    painter.setPen(QPen(QColor(90, 110, 150), 1));
    for (int i = 1; i <= 5; ++i) {
        const double y = sheet.top() + sheet.height() * i / 6.5;
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
    }
    return pixmap;
}

// Controls that take every key themselves.
bool FrameWantsAllKeys(const QWidget* widget)
{
    return widget != nullptr && widget->property("wantAllKeys").toBool();
}

// The wizards whose windows are alive, for FromObject.
std::vector<CWizard*>& LiveWizards()
{
    static std::vector<CWizard*> wizards;
    return wizards;
}

}  // namespace

CWizard::CWizard(const std::string& keyName, const std::string& caption, int templateId, QWidget* owner,
                 WizardNotifyCallback notify, uintptr_t user, int32_t spare1, int32_t spare2)
    : QDialog(owner),
      m_keyName(keyName),
      m_caption(caption),
      m_templateId(templateId),
      m_owner(owner),
      m_notify(notify),
      m_user(user),
      m_spare1(spare1),
      m_spare2(spare2),
      m_finishText(kWizTextClose),
      m_dialogFont(DialogFont())
{
    setModal(false);
    setFont(m_dialogFont);
    m_headingFont = QFont(QStringLiteral("Liberation Sans"));
    m_headingFont.setStyleHint(QFont::SansSerif);
    m_headingFont.setPixelSize(12);
    m_headingFont.setWeight(QFont::Bold);
    SetControlId(this, templateId);
}

CWizard::~CWizard()
{
    if (m_windowCreated && !m_windowDestroyed)
        DestroyWindow();
    // A host that deletes the wizard before the queued 130 ran still hears
    // of the destroyed window, once.
    if (m_windowDestroyed && !m_destroyNotified)
        PostNcDestroy();
    auto& live = LiveWizards();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    qApp->removeEventFilter(this);
    // The pages belong to the concrete wizard: those it has not deleted yet
    // leave the window rather than go with it.
    const QList<CWizPage*> pages = findChildren<CWizPage*>(QString(), Qt::FindDirectChildrenOnly);
    for (CWizPage* page : pages)
        page->setParent(nullptr);
}

void CWizard::AddPage(CWizPage* page)
{
    if (page != nullptr)
        m_pages.push_back(page);
}

CWizPage* CWizard::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int CWizard::GetPageIndex(const CWizPage* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == page)
            return static_cast<int>(i);
    }
    return -1;
}

CWizPage* CWizard::GetCurrentPage() const
{
    return GetPage(m_currentIndex);
}

QWidget* CWizard::GetDlgItem(int id) const
{
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (ControlId(child) == id && qobject_cast<CWizPage*>(child) == nullptr)
            return child;
    }
    return nullptr;
}

CWizard* CWizard::FromObject(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        if (auto* window = qobject_cast<QWindow*>(object)) {
            for (CWizard* wizard : LiveWizards()) {
                if (wizard->windowHandle() == window)
                    return wizard;
            }
        }
        return nullptr;
    }
    QWidget* top = widget->window();
    for (CWizard* wizard : LiveWizards()) {
        if (wizard == top)
            return wizard;
    }
    return nullptr;
}

bool CWizard::Create(const char* finishText)
{
    m_finishText = finishText != nullptr ? finishText : kWizTextClose;
    if (m_windowCreated)
        return false;
    OnInitDialog();
    m_windowCreated = true;
    LiveWizards().push_back(this);
    if (m_pages.empty() || !CreatePage(0)) {
        DestroyWindow();
        return false;
    }
    qApp->installEventFilter(this);
    show();
    ShowPage(0);
    m_history.assign(1, 0);
    m_historyPosition = 0;
    m_pages[0]->OnNextEntry();
    return true;
}

void CWizard::OnInitDialog()
{
    const QFont& font = m_dialogFont;
    auto place = [&](QWidget* control, int id, int x, int y, int w, int h) {
        if (id != 0)
            SetControlId(control, id);
        control->setGeometry(MapDialogRect(QRect(x, y, w, h), font));
    };
    setWindowTitle(QStringLiteral("Import Transcript Wizard"));
    setFixedSize(DialogUnitsToPixels(QSize(332, 228), font));

    m_banner = new QFrame(this);
    m_banner->setAutoFillBackground(true);
    QPalette white = m_banner->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_banner->setPalette(white);
    place(m_banner, kIdWizBanner, 0, 0, 331, 36);

    m_picture = new QLabel(this);
    place(m_picture, 0, 290, 0, 41, 36);
    m_picture->setAttribute(Qt::WA_TranslucentBackground);
    m_picture->setPixmap(BannerPicture(m_picture->size()));

    m_heading = new QLabel(QStringLiteral("Heading 1"), this);
    place(m_heading, kIdWizHeading, 7, 7, 280, 8);
    m_subheading = new QLabel(QStringLiteral("Subheading 1"), this);
    place(m_subheading, kIdWizSubheading, 13, 18, 276, 8);
    for (QLabel* label : {m_heading, m_subheading}) {
        label->setAutoFillBackground(false);
        label->setTextFormat(Qt::PlainText);
    }

    auto* line1 = new QFrame(this);
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    place(line1, 0, 2, 36, 330, 1);

    m_placeholder = new QFrame(this);
    m_placeholder->setFrameShape(QFrame::Box);
    place(m_placeholder, kIdWizPlaceholder, 1, 40, 330, 155);
    m_placeholder->setEnabled(false);
    m_placeholder->hide();

    auto* line2 = new QFrame(this);
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);
    place(line2, 0, 2, 198, 329, 1);

    auto* viewAscii = new QPushButton(QStringLiteral("&View ASCII"), this);
    viewAscii->setAutoDefault(false);
    place(viewAscii, kIdWizViewAscii, 53, 206, 53, 14);
    connect(viewAscii, &QPushButton::clicked, this, [this] { SendCommand(kIdWizViewAscii); });
    m_viewAscii = viewAscii;

    m_help = new CTimedDelayButton(QString::fromLatin1(kWizTextHelp), this);
    place(m_help, kIdWizHelp, 112, 206, 50, 14);
    m_back = new CTimedDelayButton(QString::fromLatin1(kWizTextBack), this);
    place(m_back, kIdWizBack, 168, 206, 50, 14);
    m_next = new CTimedDelayButton(QString::fromLatin1(kWizTextNext), this);
    place(m_next, kIdWizNext, 218, 206, 50, 14);
    m_cancel = new CTimedDelayButton(QString::fromLatin1(kWizTextCancel), this);
    place(m_cancel, kIdWizCancel, 273, 206, 50, 14);
    for (CTimedDelayButton* button : {m_help, m_back, m_next, m_cancel}) {
        const int id = ControlId(button);
        // The button has just turned itself off for its delay: its own click
        // runs the command as it stands.
        connect(button, &QPushButton::clicked, this, [this, id] { RunCommand(id); });
    }
    m_heading->raise();
    m_subheading->raise();
    m_picture->raise();

    ::RestoreWindowPlacement(*this, this);
    setFixedSize(DialogUnitsToPixels(QSize(332, 228), font));
    m_heading->setFont(m_headingFont);
    if (!m_caption.empty())
        setWindowTitle(FromText(m_caption));
}

bool CWizard::CreatePage(int index)
{
    CWizPage* page = GetPage(index);
    if (page == nullptr || !page->CreatePageWindow(this))
        return false;
    page->setProperty("tabStop", true);
    if (index == 0)
        m_pageSize = DialogUnitsToPixels(page->GetTemplateSize(), page->font());
    page->InitPage();
    return true;
}

void CWizard::ShowPage(int index)
{
    CWizPage* page = GetPage(index);
    if (page == nullptr)
        return;
    CWizPage* current = GetCurrentPage();
    if (current != nullptr && current != page)
        current->hide();
    m_currentIndex = index;
    if (m_heading != nullptr)
        m_heading->setText(FromText(page->GetHeading()));
    if (m_subheading != nullptr)
        m_subheading->setText(FromText(page->GetSubheading()));
    const QPoint corner = m_placeholder != nullptr ? m_placeholder->geometry().topLeft() : QPoint();
    page->setGeometry(QRect(corner, m_pageSize.isValid() ? m_pageSize : page->size()));
    page->show();
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus == m_back || focus == m_help) && m_next != nullptr)
        m_next->setFocus(Qt::OtherFocusReason);
    // Qt moves the focus off a hidden page only while this window is the
    // active one; after a box the step showed, the window's focus control
    // would stay on the page left behind.
    if (QWidget* kept = focusWidget(); kept != nullptr && !kept->isVisible())
        FocusCurrentPage();
    if (m_back != nullptr)
        m_back->Enable(index != 0);
}

int CWizard::GetNextPage(bool&)
{
    return m_currentIndex + 1;
}

bool CWizard::Next()
{
    CWizPage* current = GetCurrentPage();
    if (current == nullptr || !IsWindowAlive() || !current->OnNext())
        return false;
    // The page may have ended the window (a refusal that closed it).
    if (!IsWindowAlive())
        return false;
    bool finish = false;
    const int target = GetNextPage(finish);
    const int last = GetPageCount() - 1;
    if (finish || (m_currentIndex == last && target > m_currentIndex)) {
        const bool wasEnabled = isEnabled();
        setEnabled(false);
        Notify(kWizNotifyHidden);
        setEnabled(wasEnabled);
        DestroyWindow(true);
        return true;
    }
    CWizPage* page = GetPage(target);
    if (page == nullptr) {
        SDLogPPErrorF("CWizard::Next: no page %d of %d", target, GetPageCount());
        return false;
    }
    if (!page->IsPageWindowCreated() && !CreatePage(target))
        return false;
    if (!page->OnNextEntry())
        return false;
    ShowPage(target);
    UpdateButtons();
    if (m_back != nullptr)
        m_back->Enable(target != 0 && target != last);

    const int historyLength = static_cast<int>(m_history.size());
    if (m_historyPosition < historyLength && m_history[static_cast<size_t>(m_historyPosition)] == last) {
        const auto found = std::find(m_history.begin(), m_history.end(), static_cast<uint16_t>(target));
        m_historyPosition = found != m_history.end() ? static_cast<int>(found - m_history.begin()) : 0;
    } else {
        ++m_historyPosition;
    }
    if (m_historyPosition >= static_cast<int>(m_history.size()))
        m_history.push_back(static_cast<uint16_t>(target));
    else
        m_history[static_cast<size_t>(m_historyPosition)] = static_cast<uint16_t>(target);

    SaveWindowPlacementNow();
    return true;
}

bool CWizard::Back()
{
    CWizPage* current = GetCurrentPage();
    if (current == nullptr || !IsWindowAlive() || !current->OnBack() || m_historyPosition <= 0)
        return false;
    const size_t previousAt = static_cast<size_t>(m_historyPosition - 1);
    if (previousAt >= m_history.size())
        return false;
    const int previous = m_history[previousAt];
    CWizPage* page = GetPage(previous);
    if (page == nullptr || !page->OnBackTo())
        return false;
    --m_historyPosition;
    ShowPage(previous);
    if (m_next != nullptr)
        m_next->setText(QString::fromLatin1(kWizTextNext));
    if (m_cancel != nullptr)
        m_cancel->setText(QString::fromLatin1(kWizTextCancel));
    return true;
}

void CWizard::UpdateButtons()
{
    if (m_next == nullptr || m_cancel == nullptr)
        return;
    const int n = GetPageCount();
    const int c = m_currentIndex;
    if (n >= 3 && c == n - 2) {
        m_next->setText(QString::fromLatin1(kWizTextFinish));
    } else if (c != n - 1) {
        m_next->setText(QString::fromLatin1(kWizTextNext));
        m_cancel->setText(QString::fromLatin1(kWizTextCancel));
        m_next->Enable(m_bNextEnabled);
    } else {
        if (QString::fromStdString(m_finishText).compare(QString::fromLatin1(kWizTextClose), Qt::CaseInsensitive) != 0)
            m_next->setText(FromText(m_finishText));
        else
            m_next->Enable(false);
        m_cancel->setText(QString::fromLatin1(kWizTextCloseButton));
        m_cancel->setFocus(Qt::OtherFocusReason);
    }
}

namespace {

CWizard::HelpContentsHook& HelpContents()
{
    static CWizard::HelpContentsHook hook;
    return hook;
}

// The library file the frame lives in, for its help file's name.
std::string OwnLibraryPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
}

}  // namespace

void CWizard::OnHelp()
{
    CWizPage* page = GetCurrentPage();
    if (page != nullptr && page->OnHelp())
        return;
    SDLogPPDebug(SDLocatedText("Help not implemented for current page", __FILE__, __LINE__, __func__));
    std::string helpFile = OwnLibraryPath();
    const size_t dot = helpFile.rfind('.');
    const size_t slash = helpFile.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        helpFile.erase(dot);
    helpFile += ".hlp";
    SDLogPPDebugF("CWizard::OnHelp: contents of %s", helpFile.c_str());
    if (HelpContents())
        HelpContents()(this, helpFile);
}

void CWizard::SetHelpContentsHook(HelpContentsHook hook)
{
    HelpContents() = std::move(hook);
}

void CWizard::OnCancel()
{
    if (!IsWindowAlive())
        return;
    HideWindow();
    DestroyWindow(true);
}

bool CWizard::OnCommand(int id)
{
    // A long step (a conversion with its progress window) lets events run:
    // a press of Next, Back or Cancel meanwhile would start a second step,
    // or end the window, under the one still running.
    if (m_bInStep && id != kIdWizHelp)
        return true;
    struct SStep {
        bool& flag;
        explicit SStep(bool& f) : flag(f) { flag = true; }
        ~SStep() { flag = false; }
    };
    SStep step(m_bInStep);
    switch (id) {
    case kIdWizClose:
    case kIdWizCancel: OnCancel(); return true;
    case kIdWizNext: Next(); return true;
    case kIdWizBack: Back(); return true;
    case kIdWizHelp: OnHelp(); return true;
    default: return false;
    }
}

void CWizard::SendCommand(int id)
{
    // A key for Back or Next while that button is off does nothing: Back
    // from the last page would leave a middle page whose Next stays off,
    // and a Next within a press's delay would run the step twice.
    if ((id == kIdWizBack && m_back != nullptr && !m_back->isEnabled()) ||
        (id == kIdWizNext && m_next != nullptr && !m_next->isEnabled()))
        return;
    RunCommand(id);
}

void CWizard::RunCommand(int id)
{
    // The command may end the run; the object itself stays until its
    // owner's clean-up, which the queued 130 reaches only later.
    if (!OnCommand(id))
        ForwardToOwner(id);
}

bool CWizard::ForwardToOwner(int id)
{
    if (m_owner != nullptr) {
        if (CWindow* target = WindowFromWidget(m_owner)) {
            if (SendMessage(target, WM_COMMAND, id, 0).has_value())
                return true;
            if (target->OnCmdMsg(id, nullptr))
                return true;
        }
    }
    if (m_unhandled) {
        m_unhandled(id);
        return true;
    }
    return false;
}

bool CWizard::IsInCurrentPage(QObject* object) const
{
    CWizPage* page = GetCurrentPage();
    auto* widget = qobject_cast<QWidget*>(object);
    return page != nullptr && widget != nullptr && (widget == page || page->isAncestorOf(widget));
}

void CWizard::FocusCurrentPage()
{
    if (CWizPage* page = GetCurrentPage()) {
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if ((control->focusPolicy() & Qt::TabFocus) != 0 && control->isVisible() && control->isEnabled()) {
                control->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (m_next != nullptr && m_next->isVisible())
        m_next->setFocus(Qt::OtherFocusReason);
}

bool CWizard::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    if (event == nullptr || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Tab and Shift+Tab follow Qt's focus chain, which runs through the
    // frame's buttons and then the page's controls as the template orders
    // them; a control that takes Tab keeps it.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape;
    if ((!enter && !escape) || (mods != Qt::NoModifier && !(enter && mods == Qt::ShiftModifier)))
        return false;
    if (FrameWantsAllKeys(focus))
        return false;
    // An open list of a combo box is its own window; a combo box itself
    // takes Enter as Next.
    if (escape) {
        if (m_cancel == nullptr || m_cancel->isEnabled())
            SendCommand(kIdWizCancel);
        return true;
    }
    // Enter on one of the frame's buttons presses that button.
    if (auto* button = qobject_cast<QAbstractButton*>(focus);
        button != nullptr && button->window() == this && !IsInCurrentPage(button) && button != m_next) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    (void)receiver;
    if (m_next == nullptr || m_next->isEnabled())
        SendCommand(kIdWizNext);
    return true;
}

bool CWizard::TranslateKeyEvent(QObject* receiver, QEvent* event)
{
    if (event == nullptr || event->type() != QEvent::KeyPress || !IsWindowAlive())
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || widget->window() != this)
        return false;
    CWizPage* page = GetCurrentPage();
    return (page != nullptr && IsInCurrentPage(widget)) ? page->PreTranslateMessage(receiver, event)
                                                        : PreTranslateMessage(receiver, event);
}

bool CWizard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && IsWindowAlive() && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // The press after an override the wizard took was handled already,
        // wherever it is delivered now (the focus may have moved).
        // Qt may send the override again before that press (for a press
        // sent by a program): the key was taken once.
        if (m_swallowKey != 0 && widget != nullptr && widget->window() == this) {
            const bool same = key->key() == m_swallowKey && key->modifiers() == m_swallowModifiers;
            if (type == QEvent::ShortcutOverride && same) {
                event->accept();
                return true;
            }
            if (type == QEvent::KeyPress) {
                m_swallowKey = 0;
                if (same)
                    return true;
            }
        }
        // The control that has the focus in this window takes the key
        // once (not again on its way up the parents). Qt hands it the keys
        // of this window even before the window is the active one again
        // (after a box, or while the window manager is slow), when the
        // application has no focus control: the wizard's keys count then too.
        // A page the wizard has left may keep the window's focus control in
        // that time, and Qt may hand that hidden control the keys: they are
        // the frame's keys then, and nothing is typed into a page out of
        // sight.
        const bool ours = widget != nullptr && widget->window() == this;
        const bool hidden = ours && widget != this && !widget->isVisible();
        QWidget* focusControl = focusWidget() != nullptr ? focusWidget() : this;
        if (ours && (hidden || widget == focusControl)) {
            CWizPage* page = GetCurrentPage();
            auto translate = [&](QEvent* keyEvent) {
                return (!hidden && page != nullptr && IsInCurrentPage(widget))
                           ? page->PreTranslateMessage(watched, keyEvent)
                           : PreTranslateMessage(watched, keyEvent);
            };
            if (type == QEvent::ShortcutOverride) {
                // The wizard's keys come before the controls' mnemonics and
                // shortcuts, as an accelerator table does: they run now and
                // the key press that follows is dropped.
                // The mark is set before the step: a step that shows a box
                // runs events, and the press must not land meanwhile.
                const int pressKey = key->key();
                const Qt::KeyboardModifiers pressModifiers = key->modifiers();
                m_swallowKey = pressKey;
                m_swallowModifiers = pressModifiers;
                QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                                key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                                key->count());
                if (!translate(&press)) {
                    m_swallowKey = 0;
                    if (!hidden)
                        return false;
                    // Taken from the hidden control's shortcuts; its press
                    // is dropped below.
                    event->accept();
                    return true;
                }
                event->accept();
                // A box the step showed may have taken the mark's press.
                m_swallowKey = pressKey;
                m_swallowModifiers = pressModifiers;
                return true;
            }
            if (hidden) {
                if (!translate(event))
                    FocusCurrentPage();
                return true;
            }
            if (translate(event))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CWizard::event(QEvent* event)
{
    return QDialog::event(event);
}

void CWizard::keyPressEvent(QKeyEvent* event)
{
    // Keys the filter did not take (the window itself had the focus).
    if (PreTranslateMessage(this, event))
        return;
    QWidget::keyPressEvent(event);
}

void CWizard::reject()
{
    OnCancel();
}

void CWizard::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (IsWindowAlive())
        SendCommand(kIdWizClose);
}

void CWizard::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (m_hiding || m_windowDestroyed || !m_windowCreated || event->spontaneous())
        return;
    m_hiding = true;
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    Notify(kWizNotifyHidden);
    setEnabled(wasEnabled);
    m_hiding = false;
}

void CWizard::HideWindow()
{
    if (isVisible())
        hide();
}

void CWizard::DestroyWindow(bool queueNotification)
{
    if (!m_windowCreated || m_windowDestroyed)
        return;
    m_windowDestroyed = true;
    qApp->removeEventFilter(this);
    auto& live = LiveWizards();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (CWizPage* page : m_pages) {
        if (page != nullptr && page->IsPageWindowCreated())
            page->hide();
    }
    // Hidden without another 24: the window is going, not being hidden.
    m_hiding = true;
    hide();
    m_hiding = false;
    m_currentIndex = -1;
    if (!queueNotification) {
        PostNcDestroy();
        return;
    }
    // From inside the wizard's own handlers the host's clean-up (which
    // deletes this object) must not run under them: 130 comes queued.
    // The call's context is the application, not this window, so the
    // host may delete the wizard inside it.
    QMetaObject::invokeMethod(
        qApp,
        [wizard = QPointer<CWizard>(this)] {
            if (wizard != nullptr && !wizard->m_destroyNotified)
                wizard->PostNcDestroy();
        },
        Qt::QueuedConnection);
}

void CWizard::PostNcDestroy()
{
    if (m_destroyNotified)
        return;
    m_destroyNotified = true;
    Notify(kWizNotifyDestroyed);
}

void CWizard::Notify(int32_t code)
{
    if (m_notify != nullptr)
        m_notify(code, m_user);
}

void CWizard::SaveWindowPlacementNow()
{
    if (!::SaveWindowPlacement(*this, this))
        SDLogPPWarnF("CWizard: the window placement was not saved under \"%s\"", m_keyName.c_str());
}
