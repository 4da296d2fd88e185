/*
 * Plays local files through Qt Multimedia and paints the decoded frames on a plain child widget
 * that can leave the wrapper for full screen. CreateWmpWrapper builds a player, through the
 * factory in force, and Create gives it a window and then its control; CreatePlayerControl makes
 * the Qt objects and connects their signals. From then on commands go straight to QMediaPlayer,
 * while its signals update Impl and tell the IWmpClient. Two pieces of Impl bridge the time a file
 * takes to load: playingPending holds back the report of playing, and seekTo holds the position
 * asked for. SetFileName clears both, so neither carries over to the next file.
 */
#include "adapters/media/wmpwrapper.h"

#include "base/sdlogger.h"
#include "util/nativepath.h"
#include "util/ui/qttext.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

// ---- CWmpWrapper ------------------------------------------------------------

bool CWmpWrapper::Create(const std::string& name, QWidget* parent, int id)
{
    setObjectName(QString::fromStdString(name));
    setParent(parent);
    SetDlgCtrlID(id);
    if (!CreateWnd())
        return false;
    return CreatePlayerControl(name);
}

void CWmpWrapper::MoveWindow(int x, int y, int width, int height)
{
    setGeometry(x, y, width, height);
    // A control in full screen has no parent and covers the screen, so it is left alone here;
    // SetFullScreen fits it to the wrapper again on the way back.
    if (QWidget* control = GetPlayerControl(); control && control->parentWidget() == this)
        control->setGeometry(0, 0, width, height);
}

void CWmpWrapper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void CWmpWrapper::resizeEvent(QResizeEvent*)
{
    if (QWidget* control = GetPlayerControl(); control && control->parentWidget() == this)
        control->setGeometry(0, 0, width(), height());
}

namespace {

// Folds Qt's statuses into the numbers ReadyStateChanged documents; 2 is not used. EndOfMedia
// counts as complete, since the media are still loaded then.
int32_t ReadyStateOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadingMedia: return 1;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia: return 3;
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia: return 4;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::InvalidMedia: return 0;
    }
    return 0;
}

// The static sits inside a function so that it is built on first use, whatever the order in which
// other files' statics are set up.
WmpWrapperFactory& Factory()
{
    static WmpWrapperFactory factory;
    return factory;
}

// Draws the latest frame, scaled to fit with its aspect kept, on black.
class CVideoFrameView : public QWidget {
public:
    std::function<void()> onEscape;
    std::function<void(const QPoint&)> onContextMenu;
    QImage image;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (image.isNull())
            return;
        QSize size = image.size();
        // The largest size of the frame's shape that fits, then centred: a 160x120 frame in a
        // 320x200 view becomes 266x200 and is drawn at x = (320 - 266) / 2 = 27, y = 0.
        size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                           size.height());
        painter.drawImage(target, image);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Other keys go to QWidget, which ignores them, so that they travel on to the parent
        // window.
        if (event->key() == Qt::Key_Escape && onEscape)
            onEscape();
        else
            QWidget::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onContextMenu)
            onContextMenu(event->globalPos());
    }
};

}  // namespace

WmpWrapperFactory SetWmpWrapperFactory(WmpWrapperFactory factory)
{
    // A moved-from std::function has no defined content, so the new factory has to be assigned
    // before anything calls Factory() again.
    WmpWrapperFactory before = std::move(Factory());
    Factory() = std::move(factory);
    return before;
}

CWmpWrapper* CreateWmpWrapper(const std::string& name, QWidget* parent, int id, IWmpClient* client,
                              const QColor& background)
{
    CWmpWrapper* player = Factory() ? Factory()(client) : new CQtMediaWrapper(client);
    if (player == nullptr)
        return nullptr;
    // Create may already have made the player a child of parent; deleting it also takes it out of
    // the parent's children.
    if (!player->Create(name, parent, id)) {
        delete player;
        return nullptr;
    }
    player->SetBackgroundColor(background);
    return player;
}

// ---- CQtMediaWrapper --------------------------------------------------------

struct CQtMediaWrapper::Impl {
    // The player, the audio output and the sink are QObject children of the wrapper. The view is
    // its child too, except in full screen.
    QMediaPlayer* player = nullptr;
    QAudioOutput* audio = nullptr;  // none without a device
    QVideoSink* sink = nullptr;
    CVideoFrameView* view = nullptr;
    std::string fileName;
    int32_t volume = 100;
    bool muted = false;
    bool contextMenu = false;
    bool autoRewind = false;
    bool fullScreen = false;
    // A change to playing seen while the media were still loading: reported
    // when they are loaded, so that the duration is known.
    bool playingPending = false;
    // The position last asked for, until the player reports one: a seek
    // takes effect a little later.
    std::optional<qint64> seekTo;
};

CQtMediaWrapper::CQtMediaWrapper(IWmpClient* client) : CWmpWrapper(client), m_impl(std::make_unique<Impl>()) {}

CQtMediaWrapper::~CQtMediaWrapper()
{
    // The pipeline is taken down while its sink still exists.
    if (m_impl->player) {
        // Without this, the stop() below would send a last play state to the client from inside
        // the destructor.
        QObject::disconnect(m_impl->player, nullptr, this, nullptr);
        m_impl->player->stop();
        m_impl->player->setVideoSink(nullptr);
        delete m_impl->player;
    }
    // A view that is still a child is left to the wrapper's own QWidget destructor, which deletes
    // its children.
    delete m_impl->sink;
    if (m_impl->view && m_impl->view->parentWidget() != this)
        delete m_impl->view;  // a full-screen control is a window of its own
}

bool CQtMediaWrapper::CreatePlayerControl(const std::string& name)
{
    Impl& d = *m_impl;
    d.view = new CVideoFrameView;
    d.view->setParent(this);
    d.view->setObjectName(QString::fromStdString(name));
    d.view->setGeometry(0, 0, width(), height());
    // Lets the view take the keyboard by click or tab, without which Escape would not reach
    // keyPressEvent.
    d.view->setFocusPolicy(Qt::StrongFocus);
    d.view->onEscape = [this] {
        if (IsFullScreen())
            SetFullScreen(false);
    };
    d.view->onContextMenu = [this](const QPoint& at) {
        if (!m_impl->contextMenu)
            return;
        // exec runs its own event loop until the menu closes, so the menu can live on the stack
        // and its actions run before this returns.
        QMenu menu;
        menu.addAction("Play", [this] { Play(); });
        menu.addAction("Pause", [this] { Pause(); });
        menu.addAction("Stop", [this] { Stop(); });
        menu.exec(at);
    };
    d.view->show();

    d.player = new QMediaPlayer(this);
    d.sink = new QVideoSink(this);
    d.player->setVideoSink(d.sink);
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        d.audio = new QAudioOutput(this);
        d.player->setAudioOutput(d.audio);
    }
    // With this as the context object the lambda runs in the wrapper's thread, and the connection
    // ends with the wrapper.
    QObject::connect(d.sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        Impl& i = *m_impl;
        i.view->image = frame.toImage();
        // Counts frames as they arrive; update() may merge several of them into one paint.
        ++i.view->frames;
        i.view->update();
    });
    QObject::connect(d.player, &QMediaPlayer::positionChanged, this, [this](qint64) {
        // While a file loads, the player may report a position of its own, such as 0. Clearing
        // seekTo then would lose the seek before mediaStatusChanged can make it.
        if (!IsBusy())
            m_impl->seekTo.reset();
    });
    QObject::connect(d.player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        Impl& i = *m_impl;
        switch (state) {
        case QMediaPlayer::StoppedState:
            i.playingPending = false;
            // The rewind is asked for before the client hears of the stop.
            if (i.autoRewind)
                i.player->setPosition(0);
            if (m_pClient)
                m_pClient->PlayStateChanged(0);
            break;
        case QMediaPlayer::PausedState:
            i.playingPending = false;
            if (m_pClient)
                m_pClient->PlayStateChanged(1);
            break;
        case QMediaPlayer::PlayingState:
            // The duration may not be known yet, so nothing is reported now; the
            // mediaStatusChanged handler below sends the same two calls once IsBusy turns false.
            if (IsBusy()) {
                i.playingPending = true;
                break;
            }
            m_dDuration = GetDuration();
            if (m_pClient) {
                m_pClient->DurationRead(m_dDuration);
                m_pClient->PlayStateChanged(2);
            }
            break;
        }
    });
    QObject::connect(d.player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        Impl& i = *m_impl;
        m_bBuffering = status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::StalledMedia;
        if (m_pClient)
            m_pClient->ReadyStateChanged(ReadyStateOf(status));
        // A seek asked for while the file was loading is made now that it can take.
        if (i.seekTo && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia))
            i.player->setPosition(*i.seekTo);
        // The play state is checked again because the status can change after playback has ended
        // or been paused. Clearing the flag keeps a later status change from reporting the same
        // start twice.
        if (i.playingPending && !IsBusy() && i.player->playbackState() == QMediaPlayer::PlayingState) {
            i.playingPending = false;
            m_dDuration = GetDuration();
            if (m_pClient) {
                m_pClient->DurationRead(m_dDuration);
                m_pClient->PlayStateChanged(2);
            }
        }
    });
    QObject::connect(d.player, &QMediaPlayer::errorOccurred, this,
                     [this](QMediaPlayer::Error error, const QString& text) {
                         // Qt's error number is passed on as it is, so the client's code is a
                         // QMediaPlayer::Error value.
                         if (error != QMediaPlayer::NoError && m_pClient)
                             m_pClient->ErrorDetected(static_cast<int32_t>(error), FromQString(text));
                     });
    return true;
}

QWidget* CQtMediaWrapper::GetPlayerControl()
{
    return m_impl->view;
}

void CQtMediaWrapper::EnableContextMenu(bool enable)
{
    m_impl->contextMenu = enable;
}

void CQtMediaWrapper::SetAutoRewind(bool rewind)
{
    m_impl->autoRewind = rewind;
}

void CQtMediaWrapper::ShowControls(bool)
{
    // The control draws the picture only; the owner's toolbars are the controls.
}

void CQtMediaWrapper::SetVolume(int32_t volume)
{
    // The clamped value is kept even without an audio output, so GetVolume answers it either way.
    // 40 reaches Qt as 0.4, and 250 is held to 100 and reaches it as 1.0.
    m_impl->volume = std::clamp<int32_t>(volume, 0, 100);
    if (m_impl->audio)
        m_impl->audio->setVolume(static_cast<float>(m_impl->volume) / 100.0f);
}

void CQtMediaWrapper::SetMute(bool mute)
{
    m_impl->muted = mute;
    if (m_impl->audio)
        m_impl->audio->setMuted(mute);
}

bool CQtMediaWrapper::IsMuted()
{
    return m_impl->muted;
}

void CQtMediaWrapper::SetFullScreen(bool fullScreen)
{
    Impl& d = *m_impl;
    if (!d.view || fullScreen == d.fullScreen)
        return;
    d.fullScreen = fullScreen;
    if (fullScreen) {
        // setParent and setWindowFlag both hide the widget, so each branch has to end by showing
        // it again.
        d.view->setParent(nullptr);
        d.view->setWindowFlag(Qt::Window, true);
        d.view->showFullScreen();
        d.view->setFocus();
    } else {
        d.view->setWindowFlag(Qt::Window, false);
        d.view->setParent(this);
        // The wrapper may have been resized while the view was away, and MoveWindow and
        // resizeEvent skip a view that is not its child.
        d.view->setGeometry(0, 0, width(), height());
        d.view->show();
    }
}

bool CQtMediaWrapper::IsFullScreen()
{
    return m_impl->fullScreen;
}

bool CQtMediaWrapper::IsPlaying()
{
    return m_impl->player && m_impl->player->playbackState() == QMediaPlayer::PlayingState;
}

bool CQtMediaWrapper::IsStopped()
{
    return !m_impl->player || m_impl->player->playbackState() == QMediaPlayer::StoppedState;
}

bool CQtMediaWrapper::IsPaused()
{
    return m_impl->player && m_impl->player->playbackState() == QMediaPlayer::PausedState;
}

bool CQtMediaWrapper::IsBusy()
{
    // Without a player nothing can take a command, which callers see as busy.
    if (!m_impl->player)
        return true;
    switch (m_impl->player->mediaStatus()) {
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
        return true;
    // Buffering counts as busy only until the buffer is full. InvalidMedia falls to the default
    // and is not busy, so a file that failed to load does not look like one still loading.
    case QMediaPlayer::BufferingMedia:
        return m_impl->player->bufferProgress() < 1.0f;
    default:
        return false;
    }
}

bool CQtMediaWrapper::IsReconnecting()
{
    return false;
}

// These numbers are one higher than those sent through PlayStateChanged: playing is 3 here and 2
// there. The two must not be mixed.
int32_t CQtMediaWrapper::GetPlayState()
{
    if (!m_impl->player)
        return 0;
    switch (m_impl->player->playbackState()) {
    case QMediaPlayer::StoppedState:
        return 1;
    case QMediaPlayer::PausedState:
        return 2;
    case QMediaPlayer::PlayingState:
        return 3;
    }
    return 0;
}

std::string CQtMediaWrapper::GetFileName()
{
    return m_impl->fileName;
}

void CQtMediaWrapper::SetFileName(const std::string& path)
{
    Impl& d = *m_impl;
    if (!d.player)
        return;
    const bool muted = IsMuted();
    // The name is kept even when the file is refused below, so GetFileName answers the path last
    // asked for. The old file's state is cleared before setSource, which may emit signals at once.
    d.fileName = path;
    m_dDuration = 0;
    d.seekTo.reset();
    d.playingPending = false;
    const std::string native = NativePath(StoredPath(path)).native();
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Empties the player, so that a later Play does not go on with the file loaded before.
        d.player->setSource(QUrl());
        SDLOG_DEBUG("Not a media file: " + path);
        if (m_pClient)
            m_pClient->ErrorDetected(static_cast<int32_t>(QMediaPlayer::ResourceError), "Not a media file: " + path);
        return;
    }
    // fromLocalFile treats the whole text as a path, so characters such as # or ? in a file name
    // are not read as parts of a URL.
    d.player->setSource(QUrl::fromLocalFile(QString::fromStdString(native)));
    if (muted)
        SetMute(true);
}

double CQtMediaWrapper::GetDuration()
{
    return m_impl->player ? static_cast<double>(m_impl->player->duration()) / 1000.0 : 0.0;
}

void CQtMediaWrapper::SetCurrentPosition(double seconds)
{
    if (!m_impl->player)
        return;
    // Qt counts in whole milliseconds: 2.5 becomes 2500, and a negative time becomes 0.
    const qint64 ms = static_cast<qint64>(std::max(0.0, seconds) * 1000.0);
    // Stored before setPosition, as positionChanged may come from within that call and clear it;
    // stored afterwards, it would hide the real position until the next report.
    m_impl->seekTo = ms;
    m_impl->player->setPosition(ms);
}

double CQtMediaWrapper::GetCurrentPosition()
{
    if (!m_impl->player)
        return 0.0;
    // A pending seek wins over the player's own position, so a caller reads back what it has just
    // set.
    const qint64 ms = m_impl->seekTo ? *m_impl->seekTo : m_impl->player->position();
    return static_cast<double>(ms) / 1000.0;
}

int32_t CQtMediaWrapper::GetVolume()
{
    return m_impl->volume;
}

void CQtMediaWrapper::Play()
{
    if (m_impl->player)
        m_impl->player->play();
}

void CQtMediaWrapper::Stop()
{
    if (m_impl->player)
        m_impl->player->stop();
}

void CQtMediaWrapper::Pause()
{
    if (m_impl->player)
        m_impl->player->pause();
}

bool CQtMediaWrapper::HasPlayerControl()
{
    return m_impl->player != nullptr;
}

int CQtMediaWrapper::FramesShown() const
{
    return m_impl->view ? m_impl->view->frames : 0;
}

bool CQtMediaWrapper::HasAudioOutput() const
{
    return m_impl->audio != nullptr;
}
