/*
 * Builds the video pane from a caption, the video window and two toolbars, stacks them by height
 * and keeps the controls in step with the player. User commands travel through the pane's OnCmdMsg
 * to its parts, while the sliders call the video window directly through Qt signals. State flows
 * back by polling: an idle timer calls UpdateControls, which copies the window's state into
 * buttons and sliders. Expanding or collapsing the caption sets one flag that height, layout and
 * painting share. Init gives the pane its transcript, and the window made in Create works on that
 * same document.
 */
#include "video/ui/videopanes.h"

#include "video/ui/panecaption.h"

#include "base/sdlogger.h"
#include "adapters/ui/cmdids.h"
#include "video/historicalvideoevents.h"
#include "video/ui/videownd.h"

#include <QApplication>
#include <QHeaderView>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <initializer_list>
#include <algorithm>

namespace {

constexpr int kPaneId = AFX_IDW_PANE_FIRST + 1;
constexpr int kHeaderId = AFX_IDW_PANE_FIRST;
constexpr int kToolBarId = AFX_IDW_TOOLBAR;
constexpr int kCaptionTop = 10;
constexpr int kCaptionHeight = 19;
// The caption fills rows 10 to 28, so a collapsed pane is 10 + 19 = 29 high. The video starts at
// 30, which leaves row 29 for the separator line.
constexpr int kVideoTop = 30;
constexpr int kCollapsedHeight = 29;
const QColor kCaptionLine(175, 210, 255);


}  // namespace

// ---- caption bar ------------------------------------------------------------

int CHistoricalVideoHeader::Create(QWidget* parent, unsigned)
{
    return CreateCaption(parent, kHeaderId, "CHistoricalVideoHeader", " Video");
}

// ---- toolbars ---------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CHistoricalVideoCmdToolBar, CToolBar)
    QV_ON_COMMAND(ID_VIDEO_CLOSE, OnVideoClose)
QV_END_MESSAGE_MAP()

CHistoricalVideoCmdToolBar::CHistoricalVideoCmdToolBar(CCmdTarget* videoWindow) : CToolBar(videoWindow) {}

// Returns 0 when the native part cannot be made, else 1. The buttons get no state here; that comes
// with the first UpdateControls.
int CHistoricalVideoCmdToolBar::Create(QWidget* parent)
{
    setParent(parent);
    SetDlgCtrlID(kToolBarId);
    setObjectName("CHistoricalVideoCmdToolBar");
    if (!CreateWnd()) {
        SDLOG_DEBUG("Unable to create CHistoricalVideoCmdToolBar");
        return 0;
    }
    StylePaneToolBar(*this);
    QStyle* s = style();
    m_pPlay = AddCommand(ID_VIDEO_PLAY, "Play");
    m_pPlay->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    m_pPause = AddCommand(ID_VIDEO_PAUSE, "Pause");
    m_pPause->setIcon(s->standardIcon(QStyle::SP_MediaPause));
    m_pStop = AddCommand(ID_VIDEO_STOP, "Stop");
    m_pStop->setIcon(s->standardIcon(QStyle::SP_MediaStop));
    // Checkable, so that the button of the current state can be shown pressed.
    for (QAction* action : {m_pPlay, m_pPause, m_pStop})
        action->setCheckable(true);
    m_pVolume = new QSlider(Qt::Horizontal);
    m_pVolume->setObjectName(QString::number(ID_VIDEO_VOLUME));
    m_pVolume->setRange(0, 100);
    m_pVolume->setFixedWidth(80);
    // Disabled until UpdateSliders finds something to control.
    m_pVolume->setEnabled(false);
    addWidget(m_pVolume);
    m_pMute = AddCommand(ID_VIDEO_MUTE, "Mute");
    m_pMute->setIcon(s->standardIcon(QStyle::SP_MediaVolume));
    m_pFullScreen = AddCommand(ID_VIDEO_FULLSCREEN, "Full Screen");
    m_pFullScreen->setIcon(s->standardIcon(QStyle::SP_TitleBarMaxButton));
    // An empty expanding widget takes up the spare width and pushes Close to the right edge.
    auto* spring = new QWidget;
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spring);
    m_pClose = AddCommand(ID_VIDEO_CLOSE, "Close");
    m_pClose->setIcon(s->standardIcon(QStyle::SP_TitleBarCloseButton));
    show();
    return 1;
}

// Gives null for an id that is not one of the six buttons, the volume slider's included.
QAction* CHistoricalVideoCmdToolBar::GetButton(int id) const
{
    for (QAction* action : {m_pPlay, m_pPause, m_pStop, m_pMute, m_pFullScreen, m_pClose})
        if (action && CommandIdOfAction(action) == id)
            return action;
    return nullptr;
}

// Only announces the wish to close: playback and the pane stay as they are until a listener acts.
// The event lives on the stack, so a consumer that needs it later has to clone it.
void CHistoricalVideoCmdToolBar::OnVideoClose()
{
    CQvHistoricalVideoCloseEvent close;
    Fire(&close);
}

CHistoricalVideoPosToolBar::CHistoricalVideoPosToolBar(CCmdTarget* videoWindow) : CToolBar(videoWindow) {}

int CHistoricalVideoPosToolBar::Create(QWidget* parent)
{
    setParent(parent);
    // The same control id as the command bar's; the object names tell the two apart.
    SetDlgCtrlID(kToolBarId);
    setObjectName("CHistoricalVideoPosToolBar");
    if (!CreateWnd()) {
        SDLOG_DEBUG("Unable to create CHistoricalVideoPosToolBar");
        return 0;
    }
    StylePaneToolBar(*this);
    m_pSlider = new QSlider(Qt::Horizontal);
    m_pSlider->setObjectName(QString::number(ID_VIDEO_POSITION));
    m_pSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pSlider->setEnabled(false);
    addWidget(m_pSlider);
    show();
    return 1;
}

// ---- pane -------------------------------------------------------------------

CHistoricalVideoPane::CHistoricalVideoPane() = default;

// The caption is disconnected first, since Qt deletes it as a child after this body and it must
// not call into a half-destroyed pane. The same order is why the window is deleted by hand: as a
// child it would go after the m_document member it points to.
CHistoricalVideoPane::~CHistoricalVideoPane()
{
    m_captionConnection.disconnect();
    m_visibilitySignal.disconnect_all_slots();
    // The video window goes first: it reads the document while it closes.
    delete m_pVideoWnd;
    m_pVideoWnd = nullptr;
}

bool CHistoricalVideoPane::Init(CContentId id)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    // Compared before m_contentId is overwritten. Another transcript resets the window before the
    // document under it changes; the same id just reopens the document.
    const bool another = m_contentId.GetIdText() != id.GetIdText();
    m_contentId = id;
    if (another && m_pVideoWnd)
        m_pVideoWnd->Reset();
    return m_document.Open(id);
}

bool CHistoricalVideoPane::Create(QWidget* parent, unsigned)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    setObjectName("CHistoricalVideoPane");
    setParent(parent);
    SetDlgCtrlID(kPaneId);
    // Without stored options the pane is shown.
    const auto options = VideoServices().GetVideoDataOptions(false);
    setVisible(!options || options->ShowVideoPane);
    if (!CreateWnd())
        return false;
    m_pVideoWnd = new CHistoricalVideoWnd(&m_document);
    if (!m_pVideoWnd->Create(this, kPaneId))
        return false;
    m_pCmdToolBar = new CHistoricalVideoCmdToolBar(m_pVideoWnd);
    if (!m_pCmdToolBar->Create(this))
        return false;
    m_pPosToolBar = new CHistoricalVideoPosToolBar(m_pVideoWnd);
    if (!m_pPosToolBar->Create(this))
        return false;
    QObject::connect(m_pCmdToolBar->GetVolumeSlider(), &QSlider::valueChanged, this, [this](int value) {
        if (m_pVideoWnd)
            m_pVideoWnd->OnVideoVolume(value);
    });
    QSlider* position = m_pPosToolBar->GetSlider();
    // While the handle is dragged valueChanged is ignored, and sliderReleased seeks once: a drag
    // from 0 to 4 ends in a single OnVideoPosition(4). Keys and clicks in the groove do not hold
    // the handle down and seek at once.
    auto moved = [this, position] {
        if (m_pVideoWnd && !position->isSliderDown())
            m_pVideoWnd->OnVideoPosition(position->value());
    };
    QObject::connect(position, &QSlider::valueChanged, this, moved);
    QObject::connect(position, &QSlider::sliderReleased, this, moved);
    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setInterval(CToolBar::kIdleUpdateMs);
    QObject::connect(m_pIdleTimer, &QTimer::timeout, this, [this] { UpdateControls(); });
    m_pIdleTimer->start();

    m_pHeader = new CHistoricalVideoHeader;
    // Connected before Create, so a change signalled while the caption is being built is not lost.
    m_captionConnection = m_pHeader->m_signal.connect([this](bool visible) { OnVideoVisibleChanged(visible); });
    if (!m_pHeader->Create(this))
        return false;
    // Resizes that came before the header existed were ignored by Layout, so the parts are placed
    // once here.
    Layout(width(), height());
    return true;
}

void CHistoricalVideoPane::PlayVideo(int32_t beginPage, int32_t beginLine, int32_t beginColumn, int32_t endPage,
                                     int32_t endLine, int32_t endColumn)
{
    if (m_pVideoWnd)
        m_pVideoWnd->Play(beginPage, beginLine, beginColumn, endPage, endLine, endColumn);
}

// True when the pane holds this transcript, whether or not the player runs. The ids are compared
// exactly, case included.
bool CHistoricalVideoPane::IsPlaying(const std::string& contentId) const
{
    return contentId == m_contentId.GetIdText();
}

std::string CHistoricalVideoPane::GetCurrentVideoPath() const
{
    // The path being looked for, which during a drive scan may name a file that has not been
    // found.
    return m_pVideoWnd ? m_pVideoWnd->GetWantedPath() : std::string();
}

// A 4:3 picture below the caption plus the bars that exist: width 400 gives 300 + 30 and both bar
// heights.
int CHistoricalVideoPane::GetDesiredHeight(int width, int) const
{
    if (!m_bVideoVisible)
        return kCollapsedHeight;
    int height = (3 * width) / 4 + kVideoTop;
    if (m_pPosToolBar)
        height += m_pPosToolBar->sizeHint().height();
    if (m_pCmdToolBar)
        height += m_pCmdToolBar->sizeHint().height();
    return height;
}

// Stacks from the bottom up: position bar, command bar, and the video takes the rest. With cy 390
// and bars of 30 each they start at 360 and 330, and the video gets rows 30 to 329.
void CHistoricalVideoPane::Layout(int cx, int cy)
{
    if (!m_pHeader)
        return;
    m_pHeader->setGeometry(0, kCaptionTop, cx, kCaptionHeight);
    if (!m_bVideoVisible) {
        // Hiding leaves the window and its timer alive, so a collapsed video plays on. The element
        // type is spelled out because the pointers are of different classes.
        for (QWidget* part : std::initializer_list<QWidget*>{m_pVideoWnd, m_pPosToolBar, m_pCmdToolBar})
            if (part)
                part->hide();
        return;
    }
    int h1 = 0, h2 = 0;
    if (m_pPosToolBar) {
        m_pPosToolBar->show();
        h2 = m_pPosToolBar->sizeHint().height();
        m_pPosToolBar->setGeometry(0, cy - h2, cx, h2);
    }
    if (m_pCmdToolBar) {
        m_pCmdToolBar->show();
        h1 = m_pCmdToolBar->sizeHint().height();
        m_pCmdToolBar->setGeometry(0, cy - h1 - h2, cx, h1);
    }
    if (m_pVideoWnd) {
        m_pVideoWnd->show();
        // A pane lower than its caption and bars would otherwise give a negative height.
        m_pVideoWnd->setGeometry(0, kVideoTop, cx, std::max(0, cy - h1 - h2 - kVideoTop));
    }
    update();
}

// The signal comes last, so a listener that asks for GetDesiredHeight already gets the new height.
void CHistoricalVideoPane::OnVideoVisibleChanged(bool visible)
{
    m_bVideoVisible = visible;
    Layout(width(), height());
    m_visibilitySignal(visible);
}

// The first part that handles the command ends the search; the base class is asked last. Parts may
// still be null while Create runs.
bool CHistoricalVideoPane::OnCmdMsg(int id, CCmdUI* ui)
{
    for (CCmdTarget* part : std::initializer_list<CCmdTarget*>{m_pHeader, m_pCmdToolBar, m_pPosToolBar, m_pVideoWnd})
        if (part && part->OnCmdMsg(id, ui))
            return true;
    return CWnd::OnCmdMsg(id, ui);
}

void CHistoricalVideoPane::UpdateControls()
{
    if (!m_pVideoWnd || !m_pCmdToolBar || !m_pPosToolBar)
        return;
    m_pCmdToolBar->UpdateButtons();
    m_pVideoWnd->UpdateSliders(m_pPosToolBar->GetSlider(), m_pCmdToolBar->GetVolumeSlider());
    // MuteImage answers ID_VIDEO_MUTE when the sound is off and ID_VIDEO_UNMUTED_IMAGE when it is
    // on.
    const bool muted = m_pVideoWnd->MuteImage() == ID_VIDEO_MUTE;
    m_pCmdToolBar->GetMuteButton()->setIcon(
        style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
}

void CHistoricalVideoPane::resizeEvent(QResizeEvent*)
{
    Layout(width(), height());
}

void CHistoricalVideoPane::OnPaint(QPainter& painter)
{
    painter.fillRect(QRect(0, 0, width(), kCaptionTop), palette().window());
    if (m_bVideoVisible) {
        painter.setPen(QPen(kCaptionLine, 1));
        // Row 29 lies between caption and video; a collapsed pane ends at row 28 and has no such
        // row.
        painter.drawLine(0, kCollapsedHeight, width(), kCollapsedHeight);
    }
}
