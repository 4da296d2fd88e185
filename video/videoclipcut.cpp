/*
 * Cuts time ranges out of MPEG and WMV/ASF video files by running ffmpeg as a child process. A
 * collection gives its clips distinct names and cuts them in turn; each cut becomes a job picked
 * by the source's extension and driven by an exchangeable runner that starts it, polls it and may
 * cancel it. The cutter writes into a private temporary folder, and the result reaches its
 * destination only after the cutter has succeeded, so a failed or cancelled cut leaves the
 * destination alone. The runner and the ffmpeg already found fit for ASF are shared by the whole
 * process under one mutex.
 */
#include "video/videoclipcut.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "adapters/media/cuttools.h"
#include "platform/spawn/spawn.h"
#include "util/pathfs.h"
#include "util/xerr.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

#define CLIP_TRACE() SDLOG_DEBUG(__PRETTY_FUNCTION__)

// The stop icon of an error box (MB_ICONHAND).
constexpr unsigned kErrorBoxStyle = 0x10;

// What a cut job says while it runs.
constexpr char kCutDescription[] = "Creating video clip...";

std::string Format(const char* format, const std::string& a, const std::string& b = {},
                   const std::string& c = {})
{
    std::string text;
    FormatSDError(text, format, a.c_str(), b.c_str(), c.c_str());
    return text;
}

// The command line of a program and its arguments, for messages.
std::string CommandText(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args) {
        if (!text.empty())
            text += ' ';
        // An argument with a blank, tab or quote is put in quotes, so my clip.mpg reads as one
        // item; an empty one shows as "" and does not vanish from the text.
        text += arg.find_first_of(" \t\"") == std::string::npos && !arg.empty() ? arg : "\"" + arg + "\"";
    }
    return text;
}

// Guards g_runner and g_wmvRuntime. It is not recursive, so it must not be held while a job runs.
std::mutex g_mutex;
// Empty means that BuiltInRunner does the work.
LongProcessRunner g_runner;
// The ffmpeg found to have the asf muxer.
std::string g_wmvRuntime;

// Tells whether the job got past its start, so that a dialog's "cancelled"
// for a job that never started is not taken for the user's cancel.
class StartWatch : public ILongProcess {
public:
    // Keeps a reference only: the job must outlive each forwarded call, while Started() reads the
    // watch's own flag and works after the job is gone.
    explicit StartWatch(ILongProcess& job) : m_job(job) {}
    bool Start() override { return m_started = m_job.Start(); }
    bool WaitForCompletion(bool& succeeded) override { return m_job.WaitForCompletion(succeeded); }
    void Cancel() override { m_job.Cancel(); }
    std::string GetDescription() const override { return m_job.GetDescription(); }
    bool Started() const { return m_started; }

private:
    ILongProcess& m_job;
    bool m_started = false;
};

// Returns 2 when the job did not start, 1 when it succeeded and 0 when it failed, the codes Cut
// expects from a runner.
int BuiltInRunner(ILongProcess& job)
{
    if (!job.Start())
        return 2;
    bool succeeded = false;
    // A short poll: without a dialog to keep alive, the wait is the job's.
    while (!job.WaitForCompletion(succeeded))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return succeeded ? 1 : 0;
}

}  // namespace

// ---- file kinds ------------------------------------------------------------------

std::string ClipFileExtension(std::string_view path)
{
    // The folder part is cut off first, so a dot in a folder name does not count: /a.b/clip gives
    // an empty extension, /a.b/clip.x.MPG gives MPG. Both kinds of slash end a folder.
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

bool IsMpegExtension(std::string_view extension)
{
    return QVFC::AsciiEqualNoCase(extension, "mpg") || QVFC::AsciiEqualNoCase(extension, "mpe") ||
           QVFC::AsciiEqualNoCase(extension, "mpeg");
}

bool IsWmvExtension(std::string_view extension)
{
    return QVFC::AsciiEqualNoCase(extension, "wmv") || QVFC::AsciiEqualNoCase(extension, "asf");
}

bool IsSupportedVideoFile(std::string_view path)
{
    const std::string extension = ClipFileExtension(path);
    return IsMpegExtension(extension) || IsWmvExtension(extension);
}

// ---- the cutters -------------------------------------------------------------------

bool IsWmvRuntimeInstalled()
{
    // The program is looked up on each call, but the muxer test runs only when the path differs
    // from the one that last passed. A failure is not remembered, so an ffmpeg installed or
    // replaced later is noticed without a restart.
    const std::string ffmpeg = mediacut::FindFfmpegProgram();
    if (ffmpeg.empty())
        return false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (ffmpeg == g_wmvRuntime)
            return true;
    }
    // Tested without the lock, so other users of the mutex need not wait for it; two threads may
    // both test, and the later one stores its path.
    if (!mediacut::FfmpegHasAsfMuxer(ffmpeg)) {
        SDLogPPWarn("ffmpeg at " + ffmpeg + " cannot write ASF files.");
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_wmvRuntime = ffmpeg;
    return true;
}

bool EnsureWmvSupport(std::string_view path)
{
    // Files of other kinds pass without a search for ffmpeg.
    return !IsWmvExtension(ClipFileExtension(path)) || IsWmvRuntimeInstalled();
}

// ---- the long-process runner -------------------------------------------------------------

LongProcessRunner SetLongProcessRunner(LongProcessRunner runner)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // After the swap the parameter holds the former runner, which the caller can pass back later
    // to restore it.
    std::swap(g_runner, runner);
    return runner;
}

int RunLongProcess(ILongProcess& job)
{
    LongProcessRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The runner is copied and called after the lock is released. CSaveWmvClip::Start takes
        // the same mutex through IsWmvRuntimeInstalled, so holding it here would deadlock.
        runner = g_runner;
    }
    return runner ? runner(job) : BuiltInRunner(job);
}

// ---- the jobs -------------------------------------------------------------------------------

CClipScratch::CClipScratch(std::string destination, std::string_view extension)
    : m_folder(std::make_unique<CTempFolder>()), m_destination(std::move(destination))
{
    // A name nobody else can take: the cutters refuse or ask about an
    // output that exists, and a shared folder would let another user's
    // file stand in for the cut.
    if (!m_folder->GetPath().empty())
        m_temp = m_folder->GetPath() + "/~vid" + std::string(extension);
    else
        m_error = errno;
}

CClipScratch::~CClipScratch() = default;

bool CClipScratch::Ready() const
{
    // The constructor only stores the error; it is reported here, when the job is started. Cleanup
    // leaves m_temp set, so a job can be started again with the same path.
    if (!m_temp.empty())
        return true;
    SDShowReport(Format("Failed to create a temporary folder in\n%s\n%s", GetTempFolderPath(),
                        GetSystemErrorText(m_error)),
                 kSDMessageBoxOK);
    return false;
}

bool CClipScratch::Finish(IExecProcessUICallback& ui)
{
    CLIP_TRACE();
    platform::fs::FileSystem& fs = platform::fs::Current();
    struct stat status;
    // A new file is moved in (a rename where the folders share a file
    // system, flushed first), so the clip is not written twice; a file the
    // user chose to replace keeps its mode, owner and links.
    const int error = fs.LinkStat(m_destination.c_str(), &status) == 0
                          ? platform::fs::ReplaceContentsWithFile(m_temp, m_destination, {})
                          : platform::fs::MoveFile(m_temp, m_destination);
    // Runs after success and failure alike: when the move failed, the finished cut is discarded
    // too, and the message below names a path that is already gone.
    Cleanup();
    if (error != 0) {
        ui.ShowMessage(Format("Failed to copy\n%s\nto\n%s\n%s", m_temp, m_destination, GetSystemErrorText(error)));
        return false;
    }
    return true;
}

void CClipScratch::Cleanup()
{
    if (!m_temp.empty())
        (void)platform::fs::Current().Remove(m_temp.c_str());  // the folder goes with the object anyway
}

namespace {

std::string DotExtension(const std::string& path)
{
    const std::string extension = ClipFileExtension(path);
    return extension.empty() ? std::string() : "." + extension;
}

}  // namespace

// The base class is built before m_scratch, so it gets an empty argument list first; the real one
// needs the temporary path and is set in the body. The end is summed in 64 bits because two
// uint32_t values can overflow: 4000000000 + 500000000 does not fit in 32.
CTrimMpegFile::CTrimMpegFile(const std::string& source, const std::string& destination, uint32_t start,
                             uint32_t length, const std::string& program)
    : CExecProcess(program, std::vector<std::string>{}, kCutDescription, new IExecProcessUICallbackDefault),
      m_scratch(destination, DotExtension(source))
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    SetArgumentVector(mediacut::FfmpegMpegArguments(source, start, int64_t(start) + length, m_scratch.GetTempPath(),
                                                    mediacut::MpegMuxerFor(source)));
}

bool CTrimMpegFile::Start()
{
    CLIP_TRACE();
    if (!m_scratch.Ready())
        return false;
    SDLogPPDebug("Cutting: " + GetCommandText());
    return CExecProcess::Start();
}

bool CTrimMpegFile::Finish()
{
    return m_scratch.Finish(m_ui);
}

void CTrimMpegFile::Cleanup()
{
    m_scratch.Cleanup();
}

CSaveWmvClip::CSaveWmvClip(const std::string& source, const std::string& destination, int64_t start,
                           int64_t length)
    : m_source(source), m_start(start), m_length(length), m_scratch(destination, DotExtension(source))
{
    CLIP_TRACE();
}

// A cutter still running is killed and reaped here, before the members go and m_scratch takes its
// folder away.
CSaveWmvClip::~CSaveWmvClip()
{
    Cancel();
}

void CSaveWmvClip::Show(const std::string& text)
{
    m_ui.ShowMessage(text);
}

std::vector<std::string> CSaveWmvClip::GetCommand() const
{
    // The program comes first and its arguments follow, the form spawn::Start is given. The cutter
    // gets an end position, not a length: start 5000 and length 2000 give 7000.
    std::vector<std::string> args{mediacut::FindFfmpegProgram()};
    for (std::string& arg :
         mediacut::FfmpegAsfArguments(m_source, m_start, m_start + m_length, m_scratch.GetTempPath()))
        args.push_back(std::move(arg));
    return args;
}

bool CSaveWmvClip::Start()
{
    CLIP_TRACE();
    if (!IsWmvRuntimeInstalled()) {
        Show("WMV support is not installed!\nThe application cannot save video clips from the transcript at this "
             "time.");
        return false;
    }
    if (!m_scratch.Ready())
        return false;
    // Ends a cut still running from an earlier Start; otherwise its process id would be
    // overwritten below and it could no longer be stopped or reaped.
    Cancel();
    const std::vector<std::string> args = GetCommand();
    SDLogPPDebug("Cutting: " + CommandText(args));
    spawn::Options options;
    options.searchPath = false;
    // Cancel signals the group whose id is the child's process id. Without a group of its own that
    // signal would miss the cutter, and the blocking wait after it would last until the cut ended
    // by itself.
    options.ownProcessGroup = true;
    options.out = spawn::Output::Discard;
    options.err = spawn::Output::Discard;
    pid_t pid = 0;
    if (const int error = spawn::Start(args, options, &pid); error != 0) {
        Show(Format("Failed to run wmvtx installation!\n%s\n%s", CommandText(args), GetSystemErrorText(error)));
        return false;
    }
    // Nonzero from here until the child is reaped or the wait fails; the other methods take it as
    // the sign of a running cutter.
    m_pid = pid;
    return true;
}

bool CSaveWmvClip::WaitForCompletion(bool& succeeded)
{
    // Nothing is running: never started, cancelled, or already reported. The outcome is thus given
    // once, and a further call after a success says false.
    if (m_pid == 0) {
        succeeded = false;
        return true;
    }
    int status = 0;
    const pid_t waited = spawn::Wait(m_pid, &status, WNOHANG);
    if (waited == 0) {
        // Only provisional: the flag counts once the method returns true.
        succeeded = true;
        return false;
    }
    if (waited < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        m_pid = 0;
        Show(Format("Internal error while creating video clip!\n%s", GetSystemErrorText(error)));
        m_scratch.Cleanup();
        succeeded = false;
        return true;
    }
    // The child is reaped and the system may reuse its id, so it is forgotten before anything
    // else; a later Cancel could otherwise kill a foreign process group.
    m_pid = 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        // A clean exit is not yet success: if the clip cannot be moved to its destination, the job
        // is complete but has failed.
        succeeded = m_scratch.Finish(m_ui);
        return true;
    }
    // Any other end, a signal among them: nothing of the cut is kept.
    SDLogPPWarn(WIFEXITED(status) ? "The cutter ended with exit code " + std::to_string(WEXITSTATUS(status))
                                  : "The cutter was ended by signal " + std::to_string(WTERMSIG(status)));
    m_scratch.Cleanup();
    succeeded = false;
    return true;
}

void CSaveWmvClip::Cancel()
{
    if (m_pid == 0)
        return;
    // The group: whatever the cutter started goes with it.
    kill(-m_pid, SIGKILL);
    // The blocking wait reaps the child and makes sure it no longer writes when the temporary file
    // is removed. SIGKILL cannot be caught, so the wait is normally short.
    int status = 0;
    spawn::Wait(m_pid, &status, 0);
    m_pid = 0;
    m_scratch.Cleanup();
}

std::unique_ptr<ILongProcess> CreateClipJob(const std::string& source, const std::string& destination,
                                            uint32_t start, uint32_t length)
{
    CLIP_TRACE();
    const std::string extension = ClipFileExtension(source);
    if (IsMpegExtension(extension)) {
        std::string program = mediacut::FindFfmpegProgram();
        // The bare name still yields a job, so a null result stands only for an unsupported
        // extension.
        if (program.empty())
            program = "ffmpeg";
        return std::make_unique<CTrimMpegFile>(source, destination, start, length, program);
    }
    if (IsWmvExtension(extension))
        return std::make_unique<CSaveWmvClip>(source, destination, start, length);
    return nullptr;
}

// ---- clips and their collection -------------------------------------------------------------

bool CVideoClip::SaveToFolder(const std::string& basePath, bool useSuffix, std::string& path) const
{
    CLIP_TRACE();
    // Set before the cut, so SaveClips can name the file even when cutting fails. The base is a
    // path without extension: /out/Smith with suffix _2 and source a.mpg gives /out/Smith_2.mpg.
    path = basePath;
    if (useSuffix)
        path += strNameSuffix;
    path += DotExtension(strSource);
    return Cut(path);
}

bool CVideoClip::Cut(const std::string& destination) const
{
    CLIP_TRACE();
    const std::string extension = ClipFileExtension(destination);
    if (!IsMpegExtension(extension) && !IsWmvExtension(extension)) {
        SDShowReport("Video clips can only be created from MPEG and WMV video files.", kSDMessageBoxOK);
        return false;
    }
    if (!EnsureWmvSupport(destination)) {
        SDShowReport("Failed to install WMF support.", kSDMessageBoxOK);
        return false;
    }
    std::unique_ptr<ILongProcess> job = CreateClipJob(strSource, destination, dwStart, dwLength);
    if (!job)
        return false;
    StartWatch watch(*job);
    const int result = RunLongProcess(watch);
    // The job's private folder goes before anything is said.
    job.reset();
    if (result == 2) {
        // A job that did not start has said why; only the user's cancel is
        // a cancel.
        if (!watch.Started())
            return false;
        // A cancel leaves as an exception and not as false, so SaveClips shows no failure message
        // for it and stops; the clips already listed in created stay there.
        ThrowSDExceptionFn(kSDErrorCancelled, "The user cancelled the operation.", nullptr, "VideoClipCollection",
                           476, false);
    }
    return result != 0;
}

void CVideoClipCollection::MakeNamesUnique()
{
    CLIP_TRACE();
    // The first clip with a suffix keeps it and later ones get a number: A, A, A becomes A, A (2),
    // A (3). A numbered name counts as used as well, so A, A, A (2) ends as A, A (2), A (2) (2).
    std::set<std::string> used;
    for (CVideoClip& clip : clips) {
        if (used.count(clip.strNameSuffix) != 0) {
            for (int n = 2; n <= 65534; ++n) {
                std::string candidate = clip.strNameSuffix + " (" + std::to_string(n) + ")";
                if (used.count(candidate) == 0) {
                    clip.strNameSuffix = std::move(candidate);
                    break;
                }
            }
        }
        used.insert(clip.strNameSuffix);
    }
}

bool CVideoClipCollection::SaveClips(const std::string& outputPath, std::vector<std::string>& created)
{
    CLIP_TRACE();
    MakeNamesUnique();
    // Stops at the first failure; clips cut before it stay on disk and in created.
    for (const CVideoClip& clip : clips) {
        if (clip.bNoSource)
            continue;
        // One message for a media file that went away, not a failed cut.
        if (!pathfs::FileExists(NativePath::FromNative(clip.strSource))) {
            SDShowReport(Format("The video file\n%s\ncannot be found. It may have been moved or deleted.",
                                clip.strSource),
                         kErrorBoxStyle);
            return false;
        }
        std::string path;
        // The count includes clips skipped for want of a source, so of two clips with one skipped
        // the other still gets its suffix.
        if (!clip.SaveToFolder(outputPath, clips.size() > 1, path)) {
            SDShowReport("Failed to create video clip file to\n" + path, kErrorBoxStyle);
            return false;
        }
        created.push_back(path);
    }
    return true;
}
