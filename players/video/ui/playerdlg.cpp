/*
 * Runs the player window as a loop between user commands, the media player's callbacks and
 * requests from other programs. A request attaches to its sender over D-Bus, loads the
 * transcript's video XML and places m_cursor; StartCurrentSource then locates and plays the media.
 * From there a timer feeds the playing position to the cursor, and SyncTranscriptDisplay passes a
 * new line to the sender. When the player reports a stop, PlayStateChanged moves on to the next
 * source or winds back. m_bTranscriptMode, m_pDoc and m_cursor are the shared state that separates
 * following a transcript from playing a plain file, and Create must succeed before the other
 * handlers run, since they use the player and actions it makes.
 */
#include "players/video/ui/playerdlg.h"

#include "players/video/requestpaths.h"
#include "players/video/ui/automation.h"
#include "players/video/ui/finddlg.h"
#include "players/video/ui/playericons.h"
#include "players/video/ui/sourcesdlg.h"
#include "players/video/ui/videoserver.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "util/pathfs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusObjectPath>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cinaro {

namespace reg = platform::registry;

namespace {

// Half a second between ticks, so the shown position, and a pause that the cursor asks for, can
// lag the video by about that much.
constexpr int kPositionTimerMs = 500;
constexpr const char* kLockName = "Sandorian Devido Video Player";

bool FileThere(const std::string& path)
{
    return pathfs::FileExists(NativePath{StoredPath(path)});
}

}  // namespace

// ---------------------------------------------------------------- volume

CVolumeSliderCtrl::CVolumeSliderCtrl(int32_t minimum, int32_t maximum, CPlayerDlg* owner, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_min(minimum), m_max(maximum), m_lineSize((maximum - minimum) / 50),
      m_pageSize((maximum - minimum) / 10), m_owner(owner)
{
    // With the range -2000 to 0 the steps come to 40 for a line and 200 for a page.
    setRange(m_min, m_max);
    setSingleStep(m_lineSize);
    setPageStep(m_pageSize);
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::NoFocus);
    // A user's move arrives here. The comparison with m_pos drops a value the owner already has,
    // and m_pos must be stored because paintEvent draws from it, not from value().
    QObject::connect(this, &QSlider::valueChanged, this, [this](int value) {
        if (value == m_pos)
            return;
        m_pos = value;
        if (m_owner)
            m_owner->OnVolumeMessage(m_pos);
    });
}

// Clamps first, so a position outside the range lands on the nearer end, and the owner is told
// even if the position has not changed.
void CVolumeSliderCtrl::SetPos(int32_t position)
{
    m_pos = std::clamp(position, m_min, m_max);
    {
        // Without the blocker setValue could emit valueChanged as well as the direct call below;
        // blocked, the owner hears of the change from one place.
        const QSignalBlocker block(this);
        setValue(m_pos);
    }
    // Asked for explicitly because the painting depends on m_pos, which may have changed even
    // where QSlider sees no new value.
    update();
    if (m_owner)
        m_owner->OnVolumeMessage(m_pos);
}

void CVolumeSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.button());
    // The channel: a wedge rising to the right.
    const QPoint bl(r.left() + 2, r.bottom() - 3);
    const QPoint br(r.right() - 2, r.bottom() - 3);
    const QPoint tr(r.right() - 2, r.top() + 3);
    p.setPen(pal.light().color());
    p.drawLine(bl, br);
    p.drawLine(br, tr);
    p.setPen(pal.dark().color());
    p.drawLine(bl, tr);
    // The thumb: a raised box.
    const int span = std::max(1, m_max - m_min);
    const int thumbWidth = 8;
    // The thumb's left edge runs over the width less the thumb itself, so it stays inside at both
    // ends. In a slider 60 wide at -500: 52 * 1500 / 2000 = 39 pixels from the left.
    const int x = r.left() + (r.width() - thumbWidth) * (m_pos - m_min) / span;
    const QRect thumb(x, r.top(), thumbWidth, r.height() - 4);
    p.fillRect(thumb, pal.button());
    p.setPen(pal.light().color());
    p.drawLine(thumb.topLeft(), thumb.topRight());
    p.drawLine(thumb.topLeft(), thumb.bottomLeft());
    p.setPen(Qt::black);
    p.drawLine(thumb.bottomLeft(), thumb.bottomRight());
    p.drawLine(thumb.topRight(), thumb.bottomRight());
    p.setPen(pal.dark().color());
    p.drawLine(thumb.bottomLeft() + QPoint(1, -1), thumb.bottomRight() + QPoint(-1, -1));
}

// ---------------------------------------------------------------- window

CPlayerDlg::CPlayerDlg(QDBusConnection bus, QWidget* parent)
    : QDialog(parent), m_bus(std::move(bus))
{
    m_timer.setInterval(kPositionTimerMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnPositionTimer(); });
    (void)m_lock.Open(kLockName);  // a lock that does not open refuses every Lock, and the callers go on unlocked
    // The locator calls back here when it needs the user to point out a file; the dialog gets this
    // window as its parent.
    m_locator.SetAsk([this](const std::string& label, const std::string& start, const std::string& file) {
        return CFindVideoFileDlg::Ask(label, start, file, this);
    });
}

CPlayerDlg::~CPlayerDlg()
{
    // closeEvent does the same two steps, but a window destroyed without being closed comes
    // through here alone.
    m_timer.stop();
    ReleaseAutomation();
}

// Null for an id that BuildMenu did not register. Callers in this class use the result unchecked,
// so an id they pass must have been added there.
QAction* CPlayerDlg::GetAction(int id) const
{
    const auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

// The order matters: the layout must exist before BuildMenu hangs the menu bar on it, the player
// before BuildToolBar sends it the first volume, and the menu before the tool bar, which reuses
// the menu's actions. Without a player it returns false and the window is not shown.
bool CPlayerDlg::Create()
{
    setWindowTitle(QStringLiteral(" Sandorian Video Player"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(WindowIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(2);

    m_pPlayer = CreateWmpWrapper("player", this, 1009, this, QColor(Qt::black));
    if (m_pPlayer == nullptr)
        return false;
    m_pPlayer->setMinimumSize(348, 240);
    m_pSeek = new QSlider(Qt::Horizontal, this);
    m_pSeek->setObjectName(QStringLiteral("Slider1"));
    m_pSeek->setTickPosition(QSlider::NoTicks);
    // Moves made by the program set m_bSettingSeek, so what passes through as a seek is the user's
    // own.
    QObject::connect(m_pSeek, &QSlider::valueChanged, this, [this](int value) {
        if (!m_bSettingSeek)
            OnSeek(value);
    });
    m_pReadyText = new QLabel(this);
    m_pPlayStateText = new QLabel(this);
    m_pPositionText = new QLabel(QStringLiteral(" 00:00 / 00:00 "), this);
    auto* status = new QHBoxLayout;
    for (QLabel* label : {m_pReadyText, m_pPlayStateText, m_pPositionText}) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        status->addWidget(label, label == m_pPlayStateText ? 3 : 2);
    }

    m_dPosition = 0;
    BuildMenu();
    BuildToolBar();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_pPlayer, 1);
    layout->addWidget(m_pSeek);
    layout->addLayout(status);
    RestorePosition();
    // Needs the actions and the seek slider, so it follows the building steps; at play state 0 it
    // leaves the slider disabled.
    RefreshCommandStates();
    m_pPlayer->ShowControls(false);
    show();
    return true;
}

void CPlayerDlg::BuildMenu()
{
    auto* bar = new QMenuBar(this);
    // Makes a menu entry whose trigger goes to OnCommand with its id, and keeps it in m_actions,
    // from where the tool bar and RefreshCommandStates fetch it.
    auto add = [this](QMenu* menu, int id, const QString& text) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        m_actions[id] = action;
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, ID_FILE_OPEN, QStringLiteral("Open...   \tCtrl+O"));
    add(file, ID_FILE_SOURCES, QStringLiteral("&Video Sources...\tCtrl+V"));
    file->addSeparator();
    add(file, ID_EXIT, QStringLiteral("&Exit"));
    QMenu* video = bar->addMenu(QStringLiteral("&Video"));
    add(video, ID_VIDEO_PLAY, QStringLiteral("&Play"))->setCheckable(true);
    add(video, ID_VIDEO_PAUSE, QStringLiteral("P&ause"))->setCheckable(true);
    add(video, ID_VIDEO_STOP, QStringLiteral("&Stop"))->setCheckable(true);
    video->addSeparator();
    add(video, ID_VIDEO_DISPLAY, QStringLiteral("&Display Transcript"))->setCheckable(true);
    video->addSeparator();
    QMenu* volume = video->addMenu(QStringLiteral("Volume"));
    add(volume, ID_VOLUME_UP, QStringLiteral("Up"))->setShortcut(QKeySequence(Qt::Key_F10));
    add(volume, ID_VOLUME_DOWN, QStringLiteral("Down"))->setShortcut(QKeySequence(Qt::Key_F9));
    QAction* mute = add(volume, ID_VOLUME_MUTE, QStringLiteral("Mute"));
    mute->setShortcut(QKeySequence(Qt::Key_F8));
    mute->setCheckable(true);
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    add(help, ID_HELP_CONTENTS, QStringLiteral("&Contents"));
    // Adding the volume actions to the dialog as well ties their shortcuts to the window itself,
    // not just to the menu they sit in.
    for (QAction* action : {GetAction(ID_VOLUME_UP), GetAction(ID_VOLUME_DOWN), GetAction(ID_VOLUME_MUTE)}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    layout()->setMenuBar(bar);
}

void CPlayerDlg::BuildToolBar()
{
    m_toolBar = new CToolBarEx(this);
    m_toolBar->setIconSize(QSize(16, 15));
    struct Button {
        int id;
        int image;  // in the tool bar's strip
        const char* tip;
    };
    // Id 0 marks a separator. The other ids must already be in m_actions, because the buttons are
    // the menu's own actions: check marks, icons and enabling are shared by both places.
    const Button buttons[] = {
        {ID_FILE_OPEN, 0, "Open Video File"},
        {ID_FILE_SOURCES, 1, "Transcript Video Sources"},
        {ID_VIDEO_DISPLAY, 2, "Display Transcript Text"},
        {0, -1, nullptr},
        {ID_VIDEO_PLAY, 3, "Play"},
        {ID_VIDEO_PAUSE, 4, "Pause"},
        {ID_VIDEO_STOP, 5, "Stop"},
        {0, -1, nullptr},
        {ID_VOLUME_MUTE, kImageSoundOn, nullptr},
    };
    for (const Button& b : buttons) {
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = GetAction(b.id);
        action->setIcon(ToolBarIcon(b.image));
        m_toolBar->addAction(action);
        // The menu's text would be the tip otherwise; the mute button has none.
        action->setToolTip(b.tip != nullptr ? QString::fromLatin1(QByteArray(b.tip).left(79)) : QString());
    }
    m_toolBar->addSeparator();
    m_toolBar->m_pVolume = new CVolumeSliderCtrl(kMinVolume, kMaxVolume, this, m_toolBar);
    m_toolBar->m_pVolume->setFixedWidth(60);
    m_toolBar->addWidget(m_toolBar->m_pVolume);
    // Also brings the player to the starting volume, as SetPos reports to OnVolumeMessage, which
    // reaches PutVolume. m_nVolume starts at 0, the top of the range, so the player gets 100.
    m_toolBar->m_pVolume->SetPos(m_nVolume);
}

// Moves the window only when both coordinates are stored as strings and read as numbers; with one
// missing or malformed, it stays at its default place.
void CPlayerDlg::RestorePosition()
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, kPositionKey, reg::KEY_READ, &key) != 0)
        return;
    auto read = [key](const char* name) -> std::optional<int> {
        uint8_t data[64];
        uint32_t size = sizeof data;
        uint32_t type = 0;
        if (reg::QueryValue(key, name, &type, data, &size) != 0 || type != reg::REG_SZ)
            return std::nullopt;
        // The stored string may come with or without its closing NUL, so the length stops at the
        // first NUL or at the size returned, whichever comes first.
        return ReadNumber(std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size)));
    };
    const auto left = read("left");
    const auto top = read("top");
    reg::CloseKey(key);
    if (left && top)
        move(*left, *top);
}

void CPlayerDlg::SavePosition()
{
    // A minimized window's position is not one worth restoring, so the last one saved is kept.
    if (isMinimized())
        return;
    reg::HKEY key = nullptr;
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, kPositionKey, reg::KEY_ALL_ACCESS, &key) != 0)
        return;
    // a position not kept only opens the window at its default place next time
    (void)reg::SetString(key, "left", std::to_string(pos().x()));
    // a position not kept only opens the window at its default place next time
    (void)reg::SetString(key, "top", std::to_string(pos().y()));
    reg::CloseKey(key);
}

// The timer stops before the document goes, so no tick works on a half-released state, and the
// cursor is emptied because its nodes came from that document. SetPlayerWindow(nullptr)
// unregisters the window before deleteLater frees it on return to the event loop, so the dialog
// must have been created with new.
void CPlayerDlg::closeEvent(QCloseEvent* event)
{
    SavePosition();
    m_timer.stop();
    ReleaseAutomation();
    m_pDoc.reset();
    m_cursor.Forget();
    event->accept();
    QDialog::closeEvent(event);
    SetPlayerWindow(nullptr);
    deleteLater();
}

// Escape ends a QDialog through reject, which by itself would just hide it; going through close
// runs the saving and releasing in closeEvent.
void CPlayerDlg::reject()
{
    close();
}

// Fractions of a second are cut off and minutes run past 59, as there is no hours field: 125.7 of
// 3725 seconds gives "02:05 / 62:05 ".
QString CPlayerDlg::FormatPosition(double position, double duration)
{
    const int p = static_cast<int>(position);
    const int d = static_cast<int>(duration);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d / %02d:%02d ", p / 60, p % 60, d / 60, d % 60);
    return QString::fromLatin1(text);
}

// A state outside 0 to 8 gives an empty string, which PlayStateChanged takes as a sign to keep the
// present text.
QString CPlayerDlg::PlayStateText(int32_t state)
{
    static const char* const texts[] = {" stopped ",      " paused ",       " playing ",      " waiting ",
                                        " scan forward ", " scan reverse ", " skip forward ", " skip reverse ",
                                        " closed "};
    return state >= 0 && state < 9 ? QString::fromLatin1(texts[state]) : QString();
}

QString CPlayerDlg::ReadyStateText(int32_t state)
{
    static const char* const texts[] = {" uninitialized ", " loading ", " ", " interactive ", " "};
    return state >= 0 && state < 5 ? QString::fromLatin1(texts[state]) : QString();
}

void CPlayerDlg::ReadyStateChanged(int32_t state)
{
    // States 2 and 4 give a single space, which is not empty, so they blank the field.
    if (const QString text = ReadyStateText(state); !text.isEmpty())
        m_pReadyText->setText(text);
}

void CPlayerDlg::RefreshPositionText()
{
    m_pPositionText->setText(FormatPosition(m_dPosition, m_dDuration));
}

// The slider counts milliseconds: 90.5 seconds makes a range of 0 to 90500. Shrinking the range
// can move the slider's value and emit valueChanged, so the flag keeps that from being taken for a
// seek by the user.
void CPlayerDlg::SetSeekRange(double duration)
{
    m_bSettingSeek = true;
    m_pSeek->setRange(0, static_cast<int>(duration * 1000));
    m_bSettingSeek = false;
}

// QSlider bounds the value to its range, so SetSeekRange has to come first when both change.
void CPlayerDlg::SetSeekPos(double position)
{
    m_bSettingSeek = true;
    m_pSeek->setValue(static_cast<int>(position * 1000));
    m_bSettingSeek = false;
}

// Brings check marks and enabling in line with the state fields. setChecked does not emit
// triggered, so no command runs from here.
void CPlayerDlg::RefreshCommandStates()
{
    for (int id : {ID_FILE_SOURCES, ID_VIDEO_DISPLAY})
        GetAction(id)->setEnabled(m_bTranscriptMode);
    GetAction(ID_VIDEO_PLAY)->setChecked(m_nPlayState == 2);
    GetAction(ID_VIDEO_PAUSE)->setChecked(m_nPlayState == 1);
    GetAction(ID_VIDEO_STOP)->setChecked(m_nPlayState == 0);
    GetAction(ID_VIDEO_DISPLAY)->setChecked(m_bDisplayTranscript);
    m_pSeek->setEnabled(m_nPlayState != 0);
}

void CPlayerDlg::PutVolume(int32_t volume)
{
    // The player takes a percentage: -2000 gives 0, -500 gives 1500 * 100 / 2000 = 75, and 0 gives
    // 100.
    m_nVolume = std::clamp(volume, kMinVolume, kMaxVolume);
    if (m_pPlayer)
        m_pPlayer->SetVolume((m_nVolume - kMinVolume) * 100 / (kMaxVolume - kMinVolume));
}

// Called from within the slider's SetPos, so it must not set the slider in turn, or the two would
// call each other without end.
void CPlayerDlg::OnVolumeMessage(int32_t volume)
{
    PutVolume(volume);
}

void CPlayerDlg::PutFileName(const std::string& path)
{
    // A start position still waiting belonged to the file before; left in place, DurationRead
    // would apply it to this one.
    m_dPendingSeek = -1;
    m_pPlayer->SetFileName(path);
    // The control starts playing once it has the file.
    m_pPlayer->Play();
}

// Play, pause and stop act just in the play states that allow them and with a medium chosen. They
// refresh the command states even when nothing was done, because the click has already toggled the
// checkable action and the mark must go back to the real state.
void CPlayerDlg::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_OPEN: {
        QFileDialog dialog(this, QString(), QString(), QStringLiteral("All Files (*)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::ReadOnly, false);
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        OpenFile(dialog.selectedFiles().first().toStdString());
        return;
    }
    case ID_VIDEO_PLAY:
        if ((m_nPlayState == 0 || m_nPlayState == 1) && !m_strMediaPath.empty())
            m_pPlayer->Play();
        RefreshCommandStates();
        return;
    case ID_VIDEO_PAUSE:
        if (m_nPlayState == 2 && !m_strMediaPath.empty())
            m_pPlayer->Pause();
        RefreshCommandStates();
        return;
    case ID_VIDEO_STOP:
        if ((m_nPlayState == 1 || m_nPlayState == 2) && !m_strMediaPath.empty()) {
            m_pPlayer->Stop();
            m_pPlayer->SetCurrentPosition(0);
        }
        RefreshCommandStates();
        return;
    case ID_FILE_SOURCES:
        OnVideoSources();
        return;
    case ID_VIDEO_DISPLAY:
        OnDisplayTranscript();
        return;
    case ID_EXIT:
        close();
        return;
    case ID_VOLUME_UP: {
        // A step is a twentieth of the range, cut off at the end: from -50 it goes to 0, not 50.
        const int32_t v = std::min(m_nVolume + 100, kMaxVolume);
        PutVolume(v);
        GetVolumeSlider()->SetPos(v);
        return;
    }
    case ID_VOLUME_DOWN: {
        const int32_t v = std::max(m_nVolume - 100, kMinVolume);
        PutVolume(v);
        GetVolumeSlider()->SetPos(v);
        return;
    }
    case ID_VOLUME_MUTE: {
        // The player's own mute state decides, and setChecked then overrides the toggle made by
        // the click, so mark, icon and sound agree.
        const bool mute = !m_pPlayer->IsMuted();
        QAction* action = GetAction(ID_VOLUME_MUTE);
        action->setChecked(mute);
        action->setIcon(ToolBarIcon(mute ? kImageMuted : kImageSoundOn));
        m_pPlayer->SetMute(mute);
        return;
    }
    default:
        return;  // Help > Contents has no handler
    }
}

void CPlayerDlg::OpenFile(const std::string& path)
{
    // Cleared before the file starts, so that state changes and ticks during playback no longer
    // drive the old transcript.
    m_bTranscriptMode = false;
    PutFileName(path);
    m_strMediaPath = path;
    m_dPosition = 0;
    // May not be known yet just after the file is set; DurationRead then supplies the duration and
    // the slider's range.
    m_dDuration = m_pPlayer->GetDuration();
    RefreshPositionText();
    SetSeekRange(m_dDuration);
    RefreshCommandStates();
}

void CPlayerDlg::DurationRead(double seconds)
{
    m_dDuration = seconds;
    SetSeekRange(seconds);
    // Zero is a valid waiting position, so -1 stands for none. The start is bounded by the
    // duration now known: a wait for 90 in a medium of 60 seconds becomes 60.
    if (m_dPendingSeek >= 0) {
        m_dPosition = std::min(m_dPendingSeek, seconds);
        m_dPendingSeek = -1;
        m_pPlayer->SetCurrentPosition(m_dPosition);
        SetSeekPos(m_dPosition);
    }
    RefreshPositionText();
}

void CPlayerDlg::ErrorDetected(int32_t, const std::string&)
{
    // The play state that follows says what is left.
}

// Paused stops the timer, playing starts it and shows the current line, and stopped either moves
// on to the next source or resets to the beginning. Other states change the text and m_nPlayState
// alone.
void CPlayerDlg::PlayStateChanged(int32_t state)
{
    m_pPlayStateText->setText(PlayStateText(state).isEmpty() ? m_pPlayStateText->text() : PlayStateText(state));
    if (state == 1) {
        m_timer.stop();
    } else if (state == 2) {
        m_timer.start();
        SyncTranscriptDisplay();
    } else if (state == 0) {
        // Starting the next source or setting the position can itself report a stop; the guard
        // ignores one that arrives while this one is being handled.
        if (m_bStopGuard)
            return;
        m_bStopGuard = true;
        if (isVisible() && m_bTranscriptMode) {
            RefreshPositionText();
            m_timer.stop();
            // Playback goes on, so the return skips the reset below and the stop is not recorded
            // in m_nPlayState. If there is no next source, or its media are not found, the
            // ordinary stop follows.
            if (ContinueWithNextSource()) {
                m_timer.start();
                m_bStopGuard = false;
                return;
            }
        }
        RefreshPositionText();
        m_timer.stop();
        m_dPosition = 0;
        m_pPlayer->SetCurrentPosition(0);
        m_dDuration = m_pPlayer->GetDuration();
        SetSeekPos(0);
        m_bStopAtEnd = m_cursor.stopAtEnd = false;
        // Winding the cursor back lets Play follow the transcript again from its start; if that
        // fails, the window goes on as a plain player.
        if (m_bTranscriptMode && !m_cursor.Rewind())
            m_bTranscriptMode = false;
        m_bStopGuard = false;
    }
    m_nPlayState = state;
    RefreshCommandStates();
}

void CPlayerDlg::OnPositionTimer()
{
    const double duration = m_pPlayer->GetDuration();
    // An unknown duration must not wipe out one already read.
    if (duration > 0)
        m_dDuration = duration;
    m_dPosition = m_pPlayer->GetCurrentPosition();
    RefreshPositionText();
    SetSeekPos(m_dPosition);
    if (!m_bTranscriptMode || m_pDoc == nullptr)
        return;
    // The cursor decides by position what the tick means: pause now, a new current line to show,
    // or nothing to do.
    switch (m_cursor.Advance(*m_pDoc, m_dPosition)) {
    case COffsetCursor::Step::PauseNow:
        m_bStopAtEnd = false;
        m_pPlayer->Pause();
        break;
    case COffsetCursor::Step::Moved:
        SyncTranscriptDisplay();
        break;
    case COffsetCursor::Step::Nothing:
        break;
    }
}

void CPlayerDlg::OnSeek(int milliseconds)
{
    // The result is kept because Unlock may be called only after a Lock that succeeded; without
    // the lock the seek still goes ahead.
    const bool locked = m_lock.Lock();
    if (m_nPlayState == 1 || m_nPlayState == 2) {
        // Whole seconds, since the integer division drops the rest: 12900 milliseconds seeks to
        // 12.
        double t = milliseconds / 1000;
        if (t > m_dDuration)
            t = m_dDuration;
        m_pPlayer->SetCurrentPosition(t);
        // Read back from the player, so the text and the cursor go by where it really landed.
        m_dPosition = m_pPlayer->GetCurrentPosition();
        RefreshPositionText();
        // A seek by the user cancels the stop at the end of the requested range.
        m_bStopAtEnd = m_cursor.stopAtEnd = false;
        if (m_bTranscriptMode && m_pDoc) {
            // When the cursor finds no place for the new position, transcript mode ends, and the
            // sync that follows returns at once.
            if (m_cursor.Reposition(*m_pDoc, m_dPosition) == COffsetCursor::Replace::Lost)
                m_bTranscriptMode = false;
            SyncTranscriptDisplay();
        }
    }
    if (locked)
        m_lock.Unlock();
}

// ---------------------------------------------------------------- requests

void CPlayerDlg::Message(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("cinaro"), QString::fromStdString(codepage::TextToUtf8(text)), QMessageBox::Ok, this);
    RunModal(box);
}

// The transcript object goes before the application it was obtained through. The fields may
// already be null.
void CPlayerDlg::ReleaseAutomation()
{
    m_pBinderTranscript.reset();
    m_pBinderApp.reset();
    m_pViewerApp.reset();
}

void CPlayerDlg::OnPlayRequest(const CPlayRequest& request)
{
    // A box or dialog shown while handling a request runs the event loop, and the next request can
    // come in here, nested. It is queued, and the outer call's loop takes it in order once the
    // current one is done.
    if (m_bHandling) {
        m_pending.push_back(request);
        return;
    }
    m_bHandling = true;
    HandleRequest(request);
    while (!m_pending.empty()) {
        // Copied out before pop_front, which destroys the element; the handling may also add to
        // the queue.
        const CPlayRequest next = m_pending.front();
        m_pending.pop_front();
        HandleRequest(next);
    }
    m_bHandling = false;
}

void CPlayerDlg::HandleRequest(const CPlayRequest& request)
{
    const bool locked = m_lock.Lock();
    // Kind 1 is a project request; any other value is handled as a standalone one.
    if (request.kind == 1)
        ProjectRequest(request);
    else
        StandaloneRequest(request);
    if (locked)
        m_lock.Unlock();
}

bool CPlayerDlg::LoadVideoXml(const std::string& path)
{
    // Comes before the document can be replaced, so the cursor does not keep nodes of the old one,
    // and the caller must place it again even when the document is reused.
    m_cursor.Forget();
    // Compared without regard to case, so a path that differs just in case reuses the loaded
    // document and the file is not read again.
    if (m_pDoc == nullptr || strcasecmp(m_pDoc->GetFileName().c_str(), path.c_str()) != 0) {
        m_pDoc = std::make_unique<CTranscriptVideoXml>();
        if (!m_pDoc->Load(path)) {
            // A document that failed to load is dropped, so the next request for the same path
            // tries afresh.
            m_pDoc.reset();
            Message("Failed to parse the transcript:\n" + path);
            return false;
        }
    }
    return true;
}

std::unique_ptr<CAutomationObject> CPlayerDlg::AttachRequester(const char* service, const char* path,
                                                               const char* iface, const std::string& failure)
{
    if (m_nPlayState == 2)
        m_pPlayer->Pause();
    // Lets go of both kinds of requester, so the lines of the new transcript do not go to the
    // program that asked before.
    ReleaseAutomation();
    auto app = CAutomationObject::Attach(m_bus, QLatin1String(service), QLatin1String(path), QLatin1String(iface));
    if (!app)
        Message(failure);
    return app;
}

// Needs a cursor already placed on m_pDoc. Each new request turns the transcript display on again,
// even if the user had switched it off.
void CPlayerDlg::FollowFromCursor()
{
    m_bTranscriptMode = true;
    m_bDisplayTranscript = true;
    m_bStopAtEnd = m_cursor.stopAtEnd;
    StartCurrentSource();
}

void CPlayerDlg::ProjectRequest(const CPlayRequest& request)
{
    m_pBinderApp = AttachRequester(kBinderService, kBinderPath, kBinderInterface,
                                   "Failed to create Sandorian Devido automation object.");
    if (!m_pBinderApp)
        return;
    const auto transcript = m_pBinderApp->Call(QStringLiteral("Transcript"), {QVariant(request.transcriptNumber)});
    const QString transcriptPath =
        transcript && transcript->canConvert<QDBusObjectPath>() ? transcript->value<QDBusObjectPath>().path() : QString();
    // Both a failed call and the bare root path "/" count as no transcript.
    if (transcriptPath.isEmpty() || transcriptPath == QLatin1String("/")) {
        Message("Failed to find the transcript automation object.");
        return;
    }
    m_pBinderTranscript = std::make_unique<CAutomationObject>(m_pBinderApp->Bus(), m_pBinderApp->Service(),
                                                              transcriptPath, QLatin1String(kBinderTranscriptInterface));
    m_strProjectId = request.projectId;
    m_strTranscriptName = TextFromBus(m_pBinderTranscript->CallText(QStringLiteral("Name")).value_or(QString()));
    const std::string project = TextFromBus(m_pBinderApp->CallText(QStringLiteral("ProjectPath")).value_or(QString()));
    const std::string xmlPath = ProjectXmlPath(project, m_strTranscriptName);
    if (!FileThere(xmlPath)) {
        Message("Failed to find transcript:\n" + xmlPath);
        return;
    }
    if (!LoadVideoXml(xmlPath))
        return;
    const CLineRange range{request.beginPage, request.beginLine, request.endPage, request.endLine};
    // A range whose first line is not found ends the request without a box, while a missing start
    // offset is reported. In both cases nothing new starts to play.
    switch (m_cursor.Place(*m_pDoc, range)) {
    case COffsetCursor::PlaceResult::NoFirstLine:
        return;
    case COffsetCursor::PlaceResult::NoStart:
        Message("Failed to read starting offset node. Devido Transcript DTD (bndr2001_02_12.dtd) may be missing "
                "from project video directory.");
        return;
    case COffsetCursor::PlaceResult::Placed:
        break;
    }
    FollowFromCursor();
}

void CPlayerDlg::StandaloneRequest(const CPlayRequest& request)
{
    m_pViewerApp = AttachRequester(kViewerService, kViewerPath, kViewerInterface,
                                   "Failed to create Parvex Viewer automation object.");
    if (!m_pViewerApp)
        return;
    m_strProjectId = kStandaloneProjectId;
    m_strTranscriptName = TextFromBus(m_pViewerApp->CallText(QStringLiteral("TranscriptName")).value_or(QString()));
    const std::string path = TextFromBus(m_pViewerApp->CallText(QStringLiteral("TranscriptPath")).value_or(QString()));
    // Two places are tried in order; if neither has the file, the box names the second.
    const auto [first, second] = StandaloneXmlPaths(path, m_strTranscriptName);
    std::string xmlPath = first;
    if (!FileThere(xmlPath)) {
        xmlPath = second;
        if (!FileThere(xmlPath)) {
            Message("Failed to find transcript:\n" + xmlPath);
            return;
        }
    }
    if (!LoadVideoXml(xmlPath))
        return;
    const CLineRange range{request.beginPage, request.beginLine, request.endPage, request.endLine};
    if (m_cursor.Place(*m_pDoc, range) != COffsetCursor::PlaceResult::Placed)
        return;
    // Unlike a project request, a standalone one also needs a following offset; without it the
    // request ends quietly.
    if (m_cursor.next == nullptr)
        return;
    FollowFromCursor();
}

// Plays the medium that holds the cursor's current offset, starting at that offset. False means
// that nothing was started: no transcript, no current offset, or media not found.
bool CPlayerDlg::StartCurrentSource()
{
    if (!m_bTranscriptMode || m_pDoc == nullptr || m_cursor.current == nullptr)
        return false;
    // The source is two levels above the offset node in the XML.
    XMLNodePtr source = CTranscriptVideoXml::ParentElement(CTranscriptVideoXml::ParentElement(m_cursor.current));
    const std::string name = m_pDoc->GetAttributeValue(source, "Source");
    const std::string label = CleanMediaLabel(m_pDoc->GetNodeText(m_pDoc->FindChildElement(source, "MediaLabel")));
    if (!m_locator.Locate(m_strProjectId, m_strTranscriptName, name, label).empty()) {
        // located below
    } else {
        return false;
    }
    const std::string path = CVideoLocator::LastFileFound();
    if (isMinimized())
        showNormal();
    if (!isVisible())
        show();
    RefreshCommandStates();
    // Must come before the position is set, since it clears m_dPendingSeek, which is filled again
    // below if needed.
    PutFileName(path);
    m_strMediaPath = path;
    const double position = static_cast<double>(m_pDoc->OffsetMs(m_cursor.current) / 1000);
    m_dDuration = m_pPlayer->GetDuration();
    // Until the media are loaded their duration is not known: the start is
    // put again, bounded, when it is.
    m_dPosition = m_dDuration > 0 ? std::min(position, m_dDuration) : position;
    m_pPlayer->SetCurrentPosition(m_dPosition);
    // An offset of 90000 ms asks for second 90. With the duration unknown the slider's range is
    // still 0 to 0, so the slider too gets its place when DurationRead applies the waiting start.
    if (m_dDuration <= 0)
        m_dPendingSeek = position;
    RefreshPositionText();
    SetSeekRange(m_dDuration);
    SetSeekPos(m_dPosition);
    SyncTranscriptDisplay();
    return true;
}

bool CPlayerDlg::ContinueWithNextSource()
{
    if (!m_cursor.NextSource())
        return false;
    return StartCurrentSource();
}

// Does nothing unless a transcript is being followed, its display is on and the current node's ID
// yields a page and line, so callers need not check first.
void CPlayerDlg::SyncTranscriptDisplay()
{
    if (!m_bTranscriptMode || !m_bDisplayTranscript || m_pDoc == nullptr || m_cursor.current == nullptr)
        return;
    int32_t page = 0;
    int32_t line = 0;
    if (!ParseOffsetLine(m_pDoc->GetAttributeValue(m_cursor.current, "ID"), page, line))
        return;
    const QVariantList args{QVariant(page), QVariant(line), QVariant(int32_t{0})};
    if (m_pBinderTranscript) {
        const auto shown = m_pBinderTranscript->CallBool(QStringLiteral("ShowLine"), args);
        // A failed call or a false answer drops the requester: later lines are no longer sent to
        // it, while the video plays on.
        if (!shown || !*shown)
            m_pBinderTranscript.reset();
    } else if (m_pViewerApp) {
        const auto shown = m_pViewerApp->CallBool(QStringLiteral("ShowLine"), args);
        if (!shown || !*shown)
            m_pViewerApp.reset();
    }
}

void CPlayerDlg::OnDisplayTranscript()
{
    if (!m_bTranscriptMode)
        return;
    m_bDisplayTranscript = !m_bDisplayTranscript;
    RefreshCommandStates();
    // Just the project's transcript object is told that following ends; a viewer simply gets no
    // more lines.
    if (!m_bDisplayTranscript && m_pBinderTranscript) {
        // bus calls answer empty on failure; the transcript window follows no more either way
        (void)m_pBinderTranscript->Call(QStringLiteral("EndFollowing"));
        // bus calls answer empty on failure; a transcript not refreshed shows as before
        (void)m_pBinderTranscript->Call(QStringLiteral("Refresh"));
    } else if (m_bDisplayTranscript) {
        // Shows the current line at once instead of waiting for the cursor's next move.
        SyncTranscriptDisplay();
    }
}

void CPlayerDlg::OnVideoSources()
{
    if (!m_bTranscriptMode || m_pDoc == nullptr)
        return;
    // Remembered so that cancelling the dialog resumes only a video that was playing before.
    const bool wasPlaying = m_nPlayState == 2;
    if (wasPlaying)
        m_pPlayer->Pause();
    XMLNodePtr sources = m_pDoc->GetVideoSources();
    if (sources == nullptr)
        return;
    CVideoSourcesDlg dialog(*m_pDoc, m_strProjectId, m_strTranscriptName, sources, this);
    if (RunModal(dialog) != QDialog::Accepted) {
        if (wasPlaying)
            m_pPlayer->Play();
        return;
    }
    XMLNodePtr source = m_pDoc->FindSource(dialog.GetChosenID());
    // Off until the cursor is placed on the chosen source; if that fails, the window is left out
    // of transcript mode.
    m_bTranscriptMode = false;
    if (!m_cursor.PlaceSource(*m_pDoc, source))
        return;
    // The user picked a whole source, so the end of the range requested earlier no longer pauses
    // it.
    m_cursor.stopAtEnd = m_bStopAtEnd = false;
    m_bTranscriptMode = true;
    StartCurrentSource();
    RefreshCommandStates();
}

}  // namespace cinaro
