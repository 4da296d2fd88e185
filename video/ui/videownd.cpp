/*
 * Plays the media files behind a transcript's synchronisation points and announces the point
 * reached. Play, the position slider and the end of a file go through OnVideoLocationChanged,
 * which finds and loads another file when the point lies in another source. Loading starts the
 * player and waits in WaitForDuration until DurationRead says how to go on. The timer completes a
 * pending change of state, follows the position or, in Scanning, retries a missing file. m_nBegin
 * and m_nEnd bound the range, m_nCurrent is the point the player was last put at or reached, and
 * m_requested is the one asked for.
 */
#include "video/ui/videownd.h"

#include "base/sdlogger.h"
#include "adapters/ui/cmdids.h"
#include "video/videolocations.h"
#include "util/messagebox.h"
#include "util/nativepath.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "video/historicalvideoevents.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cctype>
#include <memory>
#include <cstdio>
#include <algorithm>
#include <exception>

namespace {

#define VIDEO_TRACE() SDLOG_DEBUG(__PRETTY_FUNCTION__)

constexpr int kWindowId = AFX_IDW_PANE_FIRST + 1;
constexpr int kPlayerId = 101;

const char kDriveClosedMessage[] =
    "Windows Media Player has reported an error. Please make sure that the drive is closed. The Quovella Video "
    "Player will now close.";
const char kMovedMessage[] =
    "Windows Media Player has reported an error. Please make sure the video has not been moved or deleted. The "
    "Quovella Video Player will now close.";

// The result holds at most 511 characters; snprintf cuts longer text. The arguments must match the
// format, as with printf itself.
std::string Printf(const char* format, auto... args)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The last name of a stored path (after its last backslash or slash).
std::string FileNamePart(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Drive and folder of a stored path, with the separator after them.
std::string FolderPart(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// A media file's name from the synchronisation data: a plain name, never a
// way into another folder.
std::string SafeFileName(const std::string& source)
{
    std::string name = FileNamePart(source);
    // The drive is cut before the test for dots, so "C:.." becomes ".." and is then refused.
    // "d:\case\a.mpg" has already been reduced to "a.mpg" above. An empty answer means there is no
    // usable name.
    if (name.size() >= 2 && name[1] == ':')
        name = name.substr(2);  // "C:name", a drive-relative form
    if (name.empty() || name == "." || name == "..")
        return {};
    return name;
}

// A true answer guarantees that the lower-cased first letter minus 'a' lies in 0 to 25, which
// callers rely on when they index the drive table with it.
bool IsDriveForm(const std::string& path)
{
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

QV_BEGIN_MESSAGE_MAP(CHistoricalVideoWnd, CWnd)
    QV_ON_COMMAND(ID_VIDEO_PLAY, OnVideoPlay)
    QV_ON_UPDATE_COMMAND(ID_VIDEO_PLAY, OnUpdatePlay)
    QV_ON_COMMAND(ID_VIDEO_PAUSE, OnVideoPause)
    QV_ON_UPDATE_COMMAND(ID_VIDEO_PAUSE, OnUpdatePause)
    QV_ON_COMMAND(ID_VIDEO_STOP, OnVideoStop)
    QV_ON_UPDATE_COMMAND(ID_VIDEO_STOP, OnUpdateStop)
    QV_ON_COMMAND(ID_VIDEO_MUTE, OnVideoMute)
    QV_ON_UPDATE_COMMAND(ID_VIDEO_MUTE, OnUpdatePlaying)
    QV_ON_COMMAND(ID_VIDEO_FULLSCREEN, OnVideoFullscreen)
    QV_ON_UPDATE_COMMAND(ID_VIDEO_FULLSCREEN, OnUpdatePlaying)
QV_END_MESSAGE_MAP()

CHistoricalVideoWnd::CHistoricalVideoWnd(CHistoricalVideoDocument* document) : m_pDocument(document)
{
    VIDEO_TRACE();
    m_drives = VideoServices().GetDrives();
    // a and b never have a root of their own.
    m_drives.types[0] = m_drives.types[1] = kDriveNoRoot;
    // Needs to come after the drives and before the path below: NextValidDrive tests both the
    // drive types and the allowed letters read here.
    SetVideoDataOptions();
    // A bare drive serves as the first "current" path, because GetDesiredVideoFilePath takes the
    // folder for the next file from it. With c allowed and rooted, the search from a passes b and
    // gives "c:\".
    m_strCurrentVideoPath = std::string(1, static_cast<char>('a' + NextValidDrive(0))) + ":\\";
}

CHistoricalVideoWnd::~CHistoricalVideoWnd()
{
    VIDEO_TRACE();
    FireLocation(0, 0, 0, 0);
    if (m_pTimer)
        m_pTimer->stop();
    // The timer is stopped and the player deleted here in the body, while the members that ticks
    // and player callbacks use still exist.
    delete m_pPlayer;
    m_pPlayer = nullptr;
}

bool CHistoricalVideoWnd::Create(QWidget* parent, int id)
{
    VIDEO_TRACE();
    setObjectName("CHistoricalVideoWnd");
    setParent(parent);
    SetDlgCtrlID(id ? id : kWindowId);
    const auto options = VideoServices().GetVideoDataOptions(false);
    setVisible(!options || options->ShowVideoPane);
    if (!CreateWnd()) {
        SDLOG_DEBUG("Unable to create CHistoricalVideoWnd");
        return false;
    }
    m_pPlayer = CreateWmpWrapper("MediaPlayer", this, kPlayerId, this, Qt::black);
    if (!m_pPlayer) {
        SDLOG_DEBUG("Unable to create CWmpWrapper");
        return false;
    }
    m_pPlayer->SetAutoRewind(false);
    m_pPlayer->ShowControls(false);
    m_pPlayer->EnableContextMenu(m_bContextMenu);
    // The constructor read the options before there was a player; this second call hands it the
    // stored mute and volume.
    SetVideoDataOptions();
    m_pPlayer->MoveWindow(0, 0, width(), height());

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kVideoTimerMs);
    QObject::connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_pTimer->start();
    // Option changes arrive in Consume, which reads all the options again.
    Subscribe(DrxEventType::kOptionsController, DrxEventCode::kNotify);
    FireLocation(0, 0, 0, 0);
    return true;
}

// Returns to the state before the first Play. With m_nCurrent at -1 no source counts as loaded,
// and m_bRangeChanged makes UpdateSliders set the position range again.
void CHistoricalVideoWnd::Reset()
{
    VIDEO_TRACE();
    if (m_pPlayer)
        m_pPlayer->Stop();
    m_state = m_stateAfterLoad = m_stateAfterChange = Idle;
    m_nBegin = m_nEnd = m_nCurrent = -1;
    m_requested = CVideoLocation();
    m_bStopRequested = false;
    m_bRangeChanged = true;
}

bool CHistoricalVideoWnd::IsTimerActive() const
{
    return m_pTimer && m_pTimer->isActive();
}

const CVideoLocation& CHistoricalVideoWnd::Loc(int32_t index) const
{
    return m_pDocument->GetVideoLocationByOffset(index);
}

const CVideoLocation& CHistoricalVideoWnd::GetCurrent() const
{
    return Loc(m_nCurrent);
}

bool CHistoricalVideoWnd::NothingToPlay() const
{
    // A range of the first point alone is shown, not played.
    return m_nBegin == 0 && m_nEnd == 0;
}

void CHistoricalVideoWnd::FireLocation(int32_t lines, int32_t page, int32_t line, int32_t column)
{
    CQvHistoricalVideoLocationChangeEvent event(lines, page, line, column, m_pDocument->GetContentId().GetIdText());
    Fire(&event);
}

// Turns a page and line range into a range of point indexes and starts at its first point. The two
// column arguments are not used; points are looked up with column -1.
void CHistoricalVideoWnd::Play(int32_t beginPage, int32_t beginLine, int32_t, int32_t endPage, int32_t endLine,
                               int32_t)
{
    VIDEO_TRACE();
    if (const auto options = VideoServices().GetVideoDataOptions(false); options && !options->ShowVideoPane)
        return;
    if (!m_pPlayer)
        return;
    // Halts whatever is running before the range changes under it. The m_requested that this sets
    // is replaced below.
    OnVideoPause();
    PlayerState state = Playing;
    // Page -1 at both ends asks for the whole video.
    if (beginPage == -1 && endPage == -1) {
        m_nBegin = m_pDocument->GetFirstVideoLocation().nIndex;
        m_nEnd = m_pDocument->GetLastVideoLocation().nIndex;
    } else {
        const CVideoLocation& b = m_pDocument->GetVideoLocation(beginPage, beginLine, -1);
        const CVideoLocation& e = m_pDocument->GetVideoLocation(endPage, endLine, -1);
        m_nBegin = b.nIndex;
        m_nEnd = e.nIndex;
        // For a video covering pages 10 to 50, a request for pages 60 to 61 finds its end point on
        // page 50; 60 > 50, so the file is loaded but left stopped. Otherwise the end moves on by
        // one point, because m_nEnd is exclusive in CheckPosition. When the end point found lies
        // on another page than asked, the range becomes the begin point's segment alone.
        if (beginPage > e.nPage || endPage < b.nPage)
            state = Stopped;  // outside the video: shown at the nearest point
        else if (e.nPage == endPage)
            m_nEnd = m_pDocument->GetNextVideoLocation(e).nIndex;  // the end line's segment plays to its end
        else
            m_nEnd = b.nIndex;
    }
    m_bRangeChanged = true;
    m_nCurrent = -1;  // forces the file to be found and loaded
    m_requested = Loc(m_nBegin);
    OnVideoLocationChanged(Loc(m_nBegin), state);
}

// The common path for each change of point: it widens the range if needed, loads the file if the
// source differs, and announces the point. Within the same source it moves neither m_nCurrent nor
// the player, so the caller has to do that before or after the call.
void CHistoricalVideoWnd::OnVideoLocationChanged(const CVideoLocation& location, PlayerState state)
{
    VIDEO_TRACE();
    m_requested = location;
    // A range of one segment (begin = end) is no range to open up.
    const bool outside = m_requested.nIndex < m_nBegin || (m_requested.nIndex >= m_nEnd && m_nEnd != m_nBegin);
    if (outside) {
        SDLogPPDebug("Requested location outside of current begin/end - opening range to entire video");
        m_nBegin = m_pDocument->GetFirstVideoLocation().nIndex;
        m_nEnd = m_pDocument->GetLastVideoLocation().nIndex;
        m_bRangeChanged = true;
    }
    // The comparison is with the point the player stands at, so a new point in the loaded file
    // causes no search and no reload.
    if (GetCurrent().nSourceIndex != m_requested.nSourceIndex) {
        SDLogPPDebugF("Source index %d changed to %d. Finding source video file.",
                      static_cast<int>(GetCurrent().nSourceIndex), static_cast<int>(m_requested.nSourceIndex));
        GetDesiredVideoFilePath();
        StartScanningForDesiredVideoFile(state);
    }
    SDLogPPDebugF("Sending video location change event: hilites %d, page %d, line %d",
                  static_cast<int>(m_nLinesToHighlight), static_cast<int>(location.nPage),
                  static_cast<int>(location.nLine + 1));
    // The line sent out is one higher than the stored nLine: 4 goes out as 5.
    FireLocation(m_nLinesToHighlight, location.nPage, location.nLine + 1, location.nColumn);
}

// Each tick does one kind of work, in this order: report an error, look for a missing file, wait
// while the player is busy, finish a change of state, follow the position.
void CHistoricalVideoWnd::OnTimer()
{
    // ErrorDetected only stores the text; it is shown here, outside the player's callback. The
    // timer stops first because a modal box keeps handling events, and a further tick would open a
    // second box.
    if (!m_strErrorMessage.empty()) {
        if (m_pTimer)
            m_pTimer->stop();
        MessageBoxTypeF(kMbOk | kMbIconExclamation, "%s", m_strErrorMessage.c_str());
        CQvHistoricalVideoCloseEvent close;
        Fire(&close);
        return;
    }
    if (m_state == Scanning) {
        ScanStep();
        return;
    }
    if (!m_pPlayer || m_pPlayer->IsBusy())
        return;
    // After a load that is to end stopped or paused, the player is already running, since it was
    // started to learn the duration. It is halted, then put on the requested point, and m_state is
    // set last: until then PlayStateChanged ignores the callbacks these calls bring.
    if (m_state == ChangeState) {
        SDLogPPDebug("ChangeState requested");
        if (m_stateAfterChange == Stopped) {
            SDLogPPDebug("ChangeState to Stop");
            m_pPlayer->Stop();
        } else if (m_stateAfterChange == Paused) {
            SDLogPPDebug("ChangeState to Pause");
            m_pPlayer->Pause();
        }
        SetPlayerCurrentPosition(Loc(m_requested.nIndex));
        SetPlayerState(m_stateAfterChange);
    }
    m_nTickTime += kVideoTimerMs;
    if (m_state != WaitForDuration && m_nTickTime >= kVideoTimerMs) {
        if (m_state == Playing)
            CheckPosition();
        m_nTickTime = 0;
    }
}

// Compares the player's position with the one saved at the last tick, both in milliseconds. While
// playing, m_requested.nOffset holds that saved position rather than the offset of the point
// itself.
void CHistoricalVideoWnd::CheckPosition()
{
    const int32_t p = GetPlayerCurrentPosition();
    const int32_t d = GetPlayerSourceDuration();
    SDLogPPDebugF("Current Player position=%lu, Last saved Player postion=%lu", static_cast<unsigned long>(p),
                  static_cast<unsigned long>(m_requested.nOffset));
    if (p == m_requested.nOffset) {
        // An unchanged position with a stopped player means the file has ended, so playback goes
        // on with the next source. If the player is not stopped, nothing is done and the next tick
        // looks again.
        if (m_pPlayer->IsStopped()) {
            SDLogPPDebug("Media player is Stopped - Checking for next video source");
            CheckForNextVideo();
        } else if (!m_pPlayer->IsBusy() && m_pPlayer->IsPlaying()) {
            SDLogPPDebugF("Player not advancing, pos=%lu", static_cast<unsigned long>(p));
        }
        return;
    }
    if (p < d) {
        SDLogPPDebug("Media player position is less than current durations");
        const CVideoLocation& n = FindNextVideoLocation(p);
        // Still within the same segment: only the saved position moves on, and no event is sent.
        if (n.nIndex == m_nCurrent) {
            SDLogPPDebug("Playing video location has NOT CHANGED");
            m_requested.nOffset = p;
            return;
        }
        SDLogPPDebugF("Current video location has changed: index %d, media position %d", static_cast<int>(n.nIndex),
                      static_cast<int>(p));
        // The end index is exclusive: with m_nEnd = 13, reaching point 12 is announced and
        // reaching 13 stops.
        if (n.nIndex < m_nEnd) {
            SDLogPPDebugF("Current video location index %d < end video location %d", static_cast<int>(n.nIndex),
                          static_cast<int>(m_nEnd));
            // Set before the call, so that OnVideoLocationChanged finds the same source on both
            // sides and does not load the file again.
            m_nCurrent = n.nIndex;
            OnVideoLocationChanged(n, Playing);
        } else {
            OnVideoStop();
        }
        // OnVideoLocationChanged has put the point's own offset into m_requested; the player's
        // real position goes back in for the comparison at the next tick.
        m_requested.nOffset = p;
        return;
    }
    SDLogPPDebug("Media player position is greater than current video source and media player durations");
    CheckForNextVideo();
}

// Answers the latest point that the position has reached, walking forward from the current one.
// With points at 0, 1000 and 2500 and position 1800, the walk stops at 2500 and answers the point
// at 1000. It does not go back: a position before the current point answers the current point.
const CVideoLocation& CHistoricalVideoWnd::FindNextVideoLocation(int32_t position)
{
    const CVideoLocation* c = &GetCurrent();
    const CVideoLocation* r = c;
    // The walk ends at a source's end, or at the closing location, which is
    // its own next. The source's last point counts only once the position
    // has reached it, as every other point does: its line is spoken then.
    while (!c->bIsSourceEnd) {
        if (position < c->nOffset)
            return *r;
        r = c;
        const CVideoLocation& next = m_pDocument->GetNextVideoLocation(*c);
        if (&next == c || next.nIndex < 0)
            return *c;
        c = &next;
    }
    if (position < c->nOffset && r->nIndex >= 0 && r != c)
        return *r;
    return *c;
}

void CHistoricalVideoWnd::CheckForNextVideo()
{
    VIDEO_TRACE();
    // A request without a point, with an index below 0, ends in a stop just as the last source
    // does.
    if (!m_pDocument->GetVideoSource(m_requested).bIsLast && m_requested.nIndex >= 0) {
        SDLogPPDebug("Rolling to next video source");
        OnVideoPause();
        const CVideoLocation& next = m_pDocument->GetNextVideoLocation(Loc(m_requested.nIndex));
        OnVideoLocationChanged(next, Playing);
    } else {
        SDLogPPDebug("At last video source");
        OnVideoStop();
    }
}

// Completes a stop by going back to the start of the range. If playback had rolled on into a later
// source, OnVideoLocationChanged loads the first file of the range again, to be left stopped;
// otherwise the last line just moves the player back.
void CHistoricalVideoWnd::ProcessVideoStop()
{
    VIDEO_TRACE();
    m_bStopRequested = false;
    m_state = Stopped;
    OnVideoLocationChanged(Loc(m_nBegin), Stopped);
    SetPlayerCurrentPosition(Loc(m_requested.nIndex));
}

int32_t CHistoricalVideoWnd::GetPlayerSourceDuration()
{
    // The player counts in seconds and the points in milliseconds: 12.5 becomes 12500, and
    // fractions of a millisecond are cut off.
    const int32_t ms = m_pPlayer ? static_cast<int32_t>(m_pPlayer->GetDuration() * 1000) : 0;
    SDLogPPDebugF("Media player source duration = %d", static_cast<int>(ms));
    return ms;
}

int32_t CHistoricalVideoWnd::GetPlayerCurrentPosition()
{
    const double seconds = m_pPlayer ? m_pPlayer->GetCurrentPosition() : 0.0;
    SDLogPPDebugF("Media player current position=%f", seconds);
    return static_cast<int32_t>(seconds * 1000);
}

void CHistoricalVideoWnd::SetPlayerCurrentPosition(const CVideoLocation& location)
{
    // Recorded before the test below, so the current point moves even without a player or for a
    // point with a negative offset. An offset of 61500 then sets the player to 61.5 seconds.
    m_nCurrent = location.nIndex;
    if (!m_pPlayer || location.nOffset < 0)
        return;
    const double seconds = location.nOffset / 1000.0;
    m_pPlayer->SetCurrentPosition(seconds);
    SDLogPPDebugF("SetCurrentPosition=%f, then GetCurrentPosition=%f", seconds, m_pPlayer->GetCurrentPosition());
}

void CHistoricalVideoWnd::SetPlayerState(PlayerState state)
{
    SDLogPPDebugF("Setting player current state to %d", static_cast<int>(state));
    m_state = state;
}

void CHistoricalVideoWnd::SetVideoDataOptions()
{
    // Without options the values read earlier stay in force.
    const auto options = VideoServices().GetVideoDataOptions(true);
    if (!options)
        return;
    m_nLinesToHighlight = options->NumLines;
    m_strAllowedDrives = options->Drives;
    m_bContextMenu = options->EnableContextMenu;
    if (m_pPlayer) {
        m_pPlayer->EnableContextMenu(m_bContextMenu);
        m_pPlayer->SetMute(options->Mute);
        m_pPlayer->SetVolume(options->Volume);
    }
}

void CHistoricalVideoWnd::Consume(CDrxEvent* event)
{
    if (VideoServices().IsVideoOptionsEvent(event)) {
        SDLogPPDebug("Video Options changed");
        SetVideoDataOptions();
    }
}

// ---- player callbacks --------------------------------------------------------

void CHistoricalVideoWnd::PlayStateChanged(int32_t state)
{
    // While a file loads or a change of state is pending, the player's callbacks come from calls
    // made here to start, stop or pause it. Taking them over would overwrite WaitForDuration or
    // ChangeState before that step is done.
    if (m_state != Playing && m_state != Paused && m_state != Stopped)
        return;
    switch (state) {
    case 0:
        // Only a stop asked for by OnVideoStop goes back to the start. When a file simply runs
        // out, m_state stays Playing, so that CheckPosition sees the stopped player at a later
        // tick and rolls on to the next source.
        if (m_bStopRequested) {
            SDLogPPDebug("Changed to stop and stop was requested");
            m_bStopRequested = false;
            ProcessVideoStop();
        } else {
            SDLogPPDebug("Changed to stop and stop was spurious");
        }
        break;
    case 1:
        SDLogPPDebug("Changed to paused");
        m_state = Paused;
        break;
    case 2:
        SDLogPPDebug("Changed to playing");
        m_state = Playing;
        break;
    default:
        break;
    }
}

// Ends the wait that LoadDesiredVideoFile began. The player is shown again because
// StartScanningForDesiredVideoFile hides it when no file was found.
void CHistoricalVideoWnd::DurationRead(double)
{
    if (m_pPlayer)
        m_pPlayer->show();
    update();
    if (m_state != WaitForDuration)
        return;
    SDLogPPDebug("In WaitForDuration state");
    if (m_stateAfterLoad == Playing) {
        SDLogPPDebug("Return to playing");
        m_state = Playing;
        return;
    }
    if (m_stateAfterLoad == Stopped) {
        SDLogPPDebug("Return to stopped");
        m_stateAfterChange = Stopped;
    } else if (m_stateAfterLoad == Paused) {
        SDLogPPDebug("Return to paused");
        m_stateAfterChange = Paused;
    }
    // Stopping or pausing is left to the next tick on which the player is not busy, instead of
    // being done inside the player's own callback.
    m_state = ChangeState;
}

void CHistoricalVideoWnd::ErrorDetected(int32_t code, const std::string& description)
{
    // The first error is kept; later ones are ignored, so the text waiting for OnTimer is not
    // replaced.
    if (!m_strErrorMessage.empty())
        return;
    int32_t type = kDriveNoRoot;
    // A path without a drive letter keeps the type for no root and so gets the message about a
    // moved file. For "e:\a.mpg" the type is the one at index 4.
    if (IsDriveForm(m_strCurrentVideoPath))
        type = m_drives.types[static_cast<size_t>(std::tolower(static_cast<unsigned char>(m_strCurrentVideoPath[0])) - 'a')];
    m_strErrorMessage = (type == kDriveCdRom || type == kDriveRamDisk) ? kDriveClosedMessage : kMovedMessage;
    SDLOG_DEBUG(Printf("Error Code: 0x%x\n\n%s\n\n", static_cast<unsigned>(code), description.c_str()));
}

// ---- commands ----------------------------------------------------------------

void CHistoricalVideoWnd::OnVideoPlay()
{
    VIDEO_TRACE();
    if (!m_pPlayer)
        return;
    // The single first point is put in place and the stop path run, without starting the player.
    if (NothingToPlay()) {
        SetPlayerCurrentPosition(Loc(m_requested.nIndex));
        OnVideoStop();
        return;
    }
    const int32_t before = GetPlayerCurrentPosition();
    SDLogPPDebugF("Media player position before invoke of Play()=%f", before / 1000.0);
    m_pPlayer->Play();
    m_state = Playing;
    const int32_t after = GetPlayerCurrentPosition();
    SDLogPPDebugF("Media player position after invoke of Play()=%f", after / 1000.0);
    // Starting can throw the player back to 0 from a position further on. The old position is then
    // set again; if the player still reports 0, the source counts as finished and
    // CheckForNextVideo takes over.
    if (after == 0 && before != 0) {
        m_pPlayer->SetCurrentPosition(before / 1000.0);
        if (GetPlayerCurrentPosition() == 0) {
            m_requested = m_pDocument->GetVideoSourceEndLocation(m_pDocument->GetVideoSource(GetCurrent()));
            CheckForNextVideo();
        }
    }
}

// Besides pausing, it copies the current point into m_requested with the player's actual position
// as its offset, in place of the point's own. Play, OnVideoPosition and CheckForNextVideo call it
// before they move elsewhere.
void CHistoricalVideoWnd::OnVideoPause()
{
    VIDEO_TRACE();
    m_requested = GetCurrent();
    if (!m_pPlayer)
        return;
    m_requested.nOffset = GetPlayerCurrentPosition();
    if (m_pPlayer->IsStopped()) {
        SDLogPPDebug("Player was Stopped");
        // A stopped player is started first, with Paused noted as the state to reach once
        // DurationRead comes. WaitForDuration is set before Play so that the callback about the
        // start is ignored.
        m_state = WaitForDuration;
        m_stateAfterLoad = Paused;
        m_pPlayer->Play();
    } else {
        SDLogPPDebug("Player was NOT Stopped");
        m_pPlayer->Pause();
        m_state = Paused;
    }
}

void CHistoricalVideoWnd::OnVideoStop()
{
    VIDEO_TRACE();
    // Set before Stop, since PlayStateChanged tests it and may run during that call. A player that
    // is already stopped reports no change, so in that case the stop is completed here directly.
    m_bStopRequested = true;
    if (!m_pPlayer)
        return;
    if (!m_pPlayer->IsStopped())
        m_pPlayer->Stop();  // completed when the player says it stopped
    else
        ProcessVideoStop();
    SDLogPPDebugF("Stop at player position=%lu", static_cast<unsigned long>(GetPlayerCurrentPosition()));
}

void CHistoricalVideoWnd::OnVideoMute()
{
    if (!m_pPlayer)
        return;
    // Read before saving: the options event may bring SetVideoDataOptions, which already switches
    // the player. Reading the mute state after that would turn it back again.
    const bool muted = m_pPlayer->IsMuted();
    if (auto options = VideoServices().GetVideoDataOptions(false)) {
        options->Mute = !muted;
        VideoServices().SaveVideoDataOptions(*options, true);
    }
    m_pPlayer->SetMute(!muted);
}

void CHistoricalVideoWnd::OnVideoFullscreen()
{
    if (m_pPlayer)
        m_pPlayer->SetFullScreen(true);
}

void CHistoricalVideoWnd::OnVideoVolume(int value)
{
    SDLogPPDebugF("Setting video volume = %d", value);
    if (auto options = VideoServices().GetVideoDataOptions(false)) {
        options->Volume = value;
        VideoServices().SaveVideoDataOptions(*options, true);
    }
    if (m_pPlayer)
        m_pPlayer->SetVolume(value);
}

// The index is that of a synchronisation point. An index outside the range opens it to the whole
// video, and one in another source loads that file to be left paused. The player ends up on the
// point itself, not where it was paused.
void CHistoricalVideoWnd::OnVideoPosition(int index)
{
    SDLogPPDebugF("Video position changed to %d", index);
    OnVideoPause();
    OnVideoLocationChanged(Loc(index), Paused);
    SetPlayerCurrentPosition(Loc(m_requested.nIndex));
}

// In Idle, Scanning, WaitForDuration and ChangeState none of the commands updated by these
// handlers is enabled, so the user cannot interrupt a load halfway.
void CHistoricalVideoWnd::OnUpdatePlay(CCmdUI& ui)
{
    ui.Enable(m_state == Paused || m_state == Stopped);
    ui.SetCheck(m_state == Playing);
}

void CHistoricalVideoWnd::OnUpdatePause(CCmdUI& ui)
{
    ui.Enable(m_state == Playing);
    ui.SetCheck(m_state == Paused);
}

void CHistoricalVideoWnd::OnUpdateStop(CCmdUI& ui)
{
    ui.Enable(m_state == Playing || m_state == Paused);
    ui.SetCheck(m_state == Stopped);
}

void CHistoricalVideoWnd::OnUpdatePlaying(CCmdUI& ui)
{
    ui.Enable(m_state == Playing);
}

int CHistoricalVideoWnd::MuteImage()
{
    return m_pPlayer && m_pPlayer->IsMuted() ? ID_VIDEO_MUTE : ID_VIDEO_UNMUTED_IMAGE;
}

// Copies the state of the player into the sliders; either may be null. Both are disabled while
// nothing is loaded or a file is being looked for.
void CHistoricalVideoWnd::UpdateSliders(QSlider* position, QSlider* volume)
{
    const bool live = m_state != Idle && m_state != Scanning;
    if (volume) {
        volume->setEnabled(live);
        if (live && m_pPlayer && volume->value() != m_pPlayer->GetVolume()) {
            const QSignalBlocker block(volume);
            volume->setValue(m_pPlayer->GetVolume());
        }
    }
    if (!position)
        return;
    position->setEnabled(live);
    if (!live)
        return;
    // With signals blocked, setRange and setValue do not report these changes as if the user had
    // moved the slider. The volume slider is treated the same way above.
    const QSignalBlocker block(position);
    // The flag is cleared only once the window is live, so a change made while scanning waits
    // until then. The range spans all the document's points, not just m_nBegin to m_nEnd.
    if (m_bRangeChanged) {
        m_bRangeChanged = false;
        const int32_t last = m_pDocument->GetLastVideoLocation().nIndex;
        SDLogPPDebugF("Updating video position range 0 to %d", static_cast<int>(last));
        position->setRange(0, std::max(0, last - m_pDocument->GetFirstVideoLocation().nIndex));
    }
    // While the user holds the slider it is left alone; otherwise each update would pull it back
    // to the playing point.
    if (position->value() != m_requested.nIndex && !position->isSliderDown()) {
        SDLogPPDebugF("Setting video position = %d", static_cast<int>(m_requested.nIndex));
        position->setValue(m_requested.nIndex);
    }
}

// ---- finding and loading media files --------------------------------------------

int32_t CHistoricalVideoWnd::NextValidDrive(int32_t drive) const
{
    // Brings any number into 0 to 25, negative ones too: -1 becomes 25.
    const int32_t start = ((drive % 26) + 26) % 26;
    int32_t i = start;
    do {
        i = (i + 1) % 26;
        if (m_drives.types[static_cast<size_t>(i)] != kDriveNoRoot &&
            m_strAllowedDrives.find(static_cast<char>('A' + i)) != std::string::npos)
            return i;
    } while (i != start);
    return 2;
}

bool CHistoricalVideoWnd::GetDesiredVideoFilePath()
{
    const CVideoSource& source = m_pDocument->GetVideoSource(m_requested);
    const std::string name = SafeFileName(source.strSource);
    // The next file is first expected beside the last one: after "e:\case\a.mpg", a source
    // "d:\b.mpg" is wanted as "e:\case\b.mpg". Without a usable name the wanted path is empty,
    // which FindDesiredVideoFile answers with false.
    m_strWantedPath = name.empty() ? std::string() : FolderPart(m_strCurrentVideoPath) + name;
    m_strMediaLabel = source.strMediaLabel;
    SDLogPPDebug("Desired video path = " + m_strWantedPath);
    return true;
}

// Finds and loads the file at once if it can. Failing that, or on an exception in either step, the
// window goes into Scanning: the player is hidden so that the prompt drawn by OnPaint can be seen,
// and each tick tries again.
void CHistoricalVideoWnd::StartScanningForDesiredVideoFile(PlayerState state)
{
    bool found = false;
    try {
        found = FindDesiredVideoFile();
    } catch (const std::exception& e) {
        SDLOG_DEBUG(std::string("Finding the video file failed: ") + e.what());
    }
    if (found) {
        try {
            if (LoadDesiredVideoFile(state))
                return;
        } catch (const std::exception& e) {
            SDLOG_DEBUG(std::string("Loading the video file failed: ") + e.what());
        }
    }
    SetPlayerState(Scanning);
    if (m_pPlayer)
        m_pPlayer->hide();
    update();
}

// Tries the wanted path, then the folder remembered for this transcript, then the root of each
// usable drive, and asks the user only when all of these fail. Success leaves the path found in
// m_strWantedPath.
bool CHistoricalVideoWnd::FindDesiredVideoFile()
{
    if (m_strWantedPath.empty())
        return false;
    if (VideoPathExists(m_strWantedPath, m_drives))
        return true;
    const std::string name = FileNamePart(m_strWantedPath);
    const std::string id = m_pDocument->GetContentId().GetIdText();
    const std::string workingFolder = VideoServices().GetWorkingFolderPath();
    std::unique_ptr<CVideoLocationDoc> folders;
    // Without a working folder there is no memory of folders, and the search goes on without it.
    if (!workingFolder.empty())
        folders = std::make_unique<CVideoLocationDoc>(StoredPathJoin(workingFolder, kVideoLocationsFile));

    if (folders) {
        // A remembered folder is a drive's ("e:\\") or one the user chose
        // here ("/home/me/media/"): its trailing separators go, the root stays.
        std::string folder = folders->GetLocation(id);
        while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        if (!folder.empty()) {
            const std::string candidate = StoredPathJoin(folder, name);
            if (VideoPathExists(candidate, m_drives)) {
                m_strWantedPath = candidate;
                return true;
            }
        }
    }
    m_strFileName = name;
    const int32_t first = NextValidDrive(0);
    int32_t drive = first;
    // Goes once round the usable drives: with c, e and f it tries c, e and f and ends when c comes
    // up again. If none is usable, NextValidDrive keeps answering c, so the loop ends after one
    // pass.
    do {
        const std::string root = std::string(1, static_cast<char>('a' + drive)) + ":\\";
        if (VideoPathExists(root + name, m_drives)) {
            m_strWantedPath = root + name;
            // Remembered for this transcript, so that the next search tries this drive's root
            // before going round them all.
            if (folders)
                folders->SetLocation(id, root);
            return true;
        }
        drive = NextValidDrive(drive);
    } while (drive != first);

    CFindVideoFileDlg dialog(m_strMediaLabel, "C:\\", m_strFileName, m_drives, VideoServices().GetMainWindow());
    if (dialog.DoModal() == QDialog::Accepted) {
        if (folders)
            folders->SetLocation(id, dialog.m_strChosenFolder);
        m_strWantedPath = dialog.m_strChosenPath;
        return true;
    }
    MessageBoxF("Could not find the video file.");
    return false;
}

bool CHistoricalVideoWnd::LoadDesiredVideoFile(PlayerState state)
{
    // Kept in its stored form, with the drive letter, because the next file's folder and the
    // choice of error message are taken from it; only the player gets the native path.
    m_strCurrentVideoPath = m_strWantedPath;
    SDLogPPDebug("Setting filename=" + m_strWantedPath + " to play");
    m_pPlayer->SetFileName(VideoNativePath(m_strWantedPath, m_drives));
    // Makes the new file's point current before any stop below. ProcessVideoStop then finds the
    // same source loaded and does not start another load.
    SetPlayerCurrentPosition(Loc(m_requested.nIndex));
    if (NothingToPlay()) {
        SDLogPPDebug("Start=End, No Play");
        OnVideoStop();
        return true;
    }
    SDLogPPDebug("Invoking play to wait for duration event");
    // Both states are set before Play, since the player's callbacks may come during that call and
    // depend on them.
    m_stateAfterLoad = state;
    SetPlayerState(WaitForDuration);
    m_pPlayer->Play();
    return true;
}

// Makes one attempt per tick, so the window stays usable while it waits for a disc. A file that
// turns up is loaded to play.
void CHistoricalVideoWnd::ScanStep()
{
    if (!m_strWantedPath.empty() && VideoPathExists(m_strWantedPath, m_drives)) {
        LoadDesiredVideoFile(Playing);
        return;
    }
    // The same folder and name on the next allowed drive; a path without a
    // drive waits for its file to appear.
    if (IsDriveForm(m_strWantedPath)) {
        const int32_t index = std::tolower(static_cast<unsigned char>(m_strWantedPath[0])) - 'a';
        // Only the letter changes: with e and f usable, "e:\case\a.mpg" becomes "f:\case\a.mpg"
        // for the next tick.
        m_strWantedPath[0] = static_cast<char>('a' + NextValidDrive(index));
    }
}

// ---- window --------------------------------------------------------------------

void CHistoricalVideoWnd::resizeEvent(QResizeEvent*)
{
    if (m_pPlayer)
        m_pPlayer->MoveWindow(0, 0, width(), height());
}

void CHistoricalVideoWnd::OnPaint(QPainter& painter)
{
    if (m_state != Scanning) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QString text = ToQString(Printf("Please insert the disk labeled \"%s\".", m_strMediaLabel.c_str()));
    const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
    const QRect measure = rect().adjusted(10, 0, -10, 0);
    const QRect needed = painter.boundingRect(measure, flags, text);
    // Centres the text vertically: in a window 200 high, a text of 40 gets a margin of 80 above
    // and below. Text taller than the window gets 0 instead of a negative margin.
    const int margin = std::max(0, (height() - needed.height()) / 2);
    painter.drawText(rect().adjusted(10, margin, -10, -margin), flags, text);
}

// ---- CFindVideoFileDlg ------------------------------------------------------------

CFindVideoFileDlg::CFindVideoFileDlg(const std::string& mediaLabel, const std::string& initialFolder,
                                     const std::string& fileName, const SVideoDrives& drives, QWidget* parent)
    : CDialog(parent), m_strMediaLabel(mediaLabel), m_strInitialFolder(initialFolder), m_strFileName(fileName),
      m_drives(drives)
{
    setWindowTitle("Find Video File");
    // The labels, buttons and inner rows are created without a parent; adding them to this layout
    // makes the dialog own them, so none is deleted by hand.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please insert the removable media labeled:"));
    auto* label = new QLabel(ToQString(mediaLabel));
    label->setObjectName("1000");
    layout->addWidget(label);
    layout->addWidget(new QLabel("Installed Location:"));
    auto* row = new QHBoxLayout;
    m_pLocation = new QLineEdit(ToQString(initialFolder));
    m_pLocation->setObjectName("1001");
    row->addWidget(m_pLocation);
    auto* browse = new QPushButton("Browse...");
    browse->setObjectName("1002");
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK");
    auto* cancel = new QPushButton("Cancel");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CFindVideoFileDlg::OnBrowse()
{
    const QString name = ToQString(m_strFileName);
    QFileDialog dialog(this, "Find Video File", ToQString(VideoNativePath(m_strInitialFolder, m_drives)),
                       QString("Video File (%1)").arg(name));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(name);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    std::string chosen = StoredNameFromNative(FromQString(dialog.selectedFiles().front()).c_str());
    // Cuts the name off by its length to leave the folder with its separator:
    // "/home/me/media/depo.mpg" without the 8 characters of "depo.mpg" gives "/home/me/media/".
    // This relies on the chosen file having the name looked for, which is the one the filter
    // offers.
    if (chosen.size() >= m_strFileName.size())
        chosen.resize(chosen.size() - m_strFileName.size());
    // Drive letters and names are kept as given: lower-casing a whole path
    // would lose a folder on a file system that tells case apart.
    m_pLocation->setText(ToQString(chosen));
    // Confirms straight away; the dialog stays open if the folder and name put together again do
    // not lead to a file.
    OnOK();
}

void CFindVideoFileDlg::OnOK()
{
    m_strChosenFolder = FromQString(m_pLocation->text());
    // Folder and name are joined without adding a separator, so the text has to end in one, as
    // "C:\" does. Both results are set before the test and count only once the dialog is accepted.
    m_strChosenPath = m_strChosenFolder + m_strFileName;
    if (!VideoPathExists(m_strChosenPath, m_drives)) {
        // Nothing is there: the field goes back to the initial folder and the dialog stays open
        // for another try.
        m_pLocation->setText(ToQString(m_strInitialFolder));
        return;
    }
    accept();
}
