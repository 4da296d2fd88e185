// Cutting clips into video files.
//
// A clip's times are media offsets of its source file (milliseconds). The
// cut is made by ffmpeg found on PATH (adapters/media/cuttools.h), copying
// the streams of the range unchanged into a file of the source's kind,
// chosen by its extension: an MPEG program stream for "mpg", "mpe" and
// "mpeg", ASF for "wmv" and "asf". An MPEG cut is a whole stream of the
// clip's length (time stamps from its start, pictures from a whole picture
// group). Each cut is a job (ILongProcess) run under the long-process dialog, which the
// shell installs as the runner (SetLongProcessRunner); without one a job
// is run to its end on the calling thread.
//
// A job writes into a private folder of its own (mkdtemp, 0700) that goes
// with the job whatever happens, and a finished clip is put in place
// through the file layer (a new file moved in, an existing one replaced
// through the replacement primitive), so a failed write leaves the old
// file as it was and no cut ever leaves a partial file behind.
//
// Messages go through the base kit's report hook (SDShowReport). A user's
// cancel of a running cut throws the application exception of type 10
// ("The user cancelled the operation.") out of CVideoClip::Cut.
//
// Threads: the user-interface thread; the cutters run as processes of
// their own, in a process group each, ended with the group on cancel.
#pragma once

#include "util/process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTempFolder;

// ---- file kinds ------------------------------------------------------------------

// The extension of a stored or native path, without its dot; empty when
// its name has none.
std::string ClipFileExtension(std::string_view path);
// By extension (without the dot, any case).
bool IsMpegExtension(std::string_view extension);
bool IsWmvExtension(std::string_view extension);
// A path whose extension is MPEG or WMV.
bool IsSupportedVideoFile(std::string_view path);

// ---- the cutters -------------------------------------------------------------------

// Whether WMV clips can be cut: ffmpeg on PATH with its asf muxer. A true
// answer is kept for that ffmpeg; a false one is asked again next time.
bool IsWmvRuntimeInstalled();
// True for a path that is no WMV file, else IsWmvRuntimeInstalled(). The
// runtime cannot be installed from here: nothing is asked.
bool EnsureWmvSupport(std::string_view path);

// ---- the long-process runner -------------------------------------------------------------

// Runs a job to its end: 1 succeeded, 0 failed, 2 cancelled by the user or
// not started (as the long-process dialog answers).
using LongProcessRunner = std::function<int(ILongProcess& job)>;
// Installs the runner (empty: the built-in one); answers the one before.
LongProcessRunner SetLongProcessRunner(LongProcessRunner runner);
// Through the installed runner, or the built-in one: Start, then poll until
// the job ends.
int RunLongProcess(ILongProcess& job);

// ---- the jobs -------------------------------------------------------------------------------

// The private folder of one cut and the place of its result. Finish puts
// the cut file at the destination: moved there when no file is there (a
// rename within one file system, flushed), else through the replacement
// primitive, which keeps the old file's mode, owner and links ("Failed to
// copy\n<temp>\nto\n<destination>\n<reason>" when it cannot). The folder
// goes with the object.
class CClipScratch {
public:
    // extension: with its dot, for the cut file's name ("~vid.mpg").
    CClipScratch(std::string destination, std::string_view extension);
    ~CClipScratch();
    CClipScratch(const CClipScratch&) = delete;
    CClipScratch& operator=(const CClipScratch&) = delete;

    // Empty when no private folder could be made.
    const std::string& GetTempPath() const { return m_temp; }
    const std::string& GetDestination() const { return m_destination; }
    // The folder could not be made: shows why; false.
    bool Ready() const;
    [[nodiscard]] bool Finish(IExecProcessUICallback& ui);
    void Cleanup();

private:
    std::unique_ptr<CTempFolder> m_folder;
    std::string m_destination;
    std::string m_temp;
    int m_error = 0;
};

// An MPEG cut: ffmpeg copies the streams of the range into a program
// stream of the source's kind (mediacut::FfmpegMpegArguments).
class CTrimMpegFile : public CExecProcess {
public:
    // program: ffmpeg's path; a bare name is looked for beside the program.
    CTrimMpegFile(const std::string& source, const std::string& destination, uint32_t start, uint32_t length,
                  const std::string& program);

    bool Start() override;
    const std::string& GetTempPath() const { return m_scratch.GetTempPath(); }

protected:
    bool Finish() override;
    void Cleanup() override;

private:
    CClipScratch m_scratch;
    IExecProcessUICallbackDefault m_ui;
};

// A WMV cut: ffmpeg copies the streams of the range into an ASF file.
class CSaveWmvClip : public ILongProcess {
public:
    CSaveWmvClip(const std::string& source, const std::string& destination, int64_t start, int64_t length);
    // Ends a cutter that still runs, with its process group.
    ~CSaveWmvClip() override;
    CSaveWmvClip(const CSaveWmvClip&) = delete;
    CSaveWmvClip& operator=(const CSaveWmvClip&) = delete;

    // "WMV support is not installed!..." without ffmpeg; false when the
    // cutter cannot be started.
    bool Start() override;
    bool WaitForCompletion(bool& succeeded) override;
    void Cancel() override;
    std::string GetDescription() const override { return "Creating video clip..."; }

    // The program and its arguments (for messages and tests).
    std::vector<std::string> GetCommand() const;
    const std::string& GetTempPath() const { return m_scratch.GetTempPath(); }
    pid_t GetProcessId() const { return m_pid; }

private:
    void Show(const std::string& text);

    std::string m_source;
    int64_t m_start;
    int64_t m_length;
    CClipScratch m_scratch;
    IExecProcessUICallbackDefault m_ui;
    pid_t m_pid = 0;
};

// The job for the source's kind: MPEG a CTrimMpegFile (ffmpeg, or "ffmpeg"
// beside the program when PATH has none), WMV a CSaveWmvClip; null for any
// other kind.
std::unique_ptr<ILongProcess> CreateClipJob(const std::string& source, const std::string& destination,
                                            uint32_t start, uint32_t length);

// ---- clips and their collection -------------------------------------------------------------

// One clip to cut.
class CVideoClip {
public:
    std::string strLabel;       // the transcript's name and "[page:line]"
    std::string strText;        // its lines, each ended by "\n"
    std::string strSource;      // the source video file (native)
    uint32_t dwStart = 0;       // media offset, ms
    uint32_t dwLength = 0;      // ms
    std::string strName;        // the transcript's name in the bundle
    std::string strNameSuffix;  // appended to a title when several are cut
    bool bNoSource = true;      // the source is empty

    // path = basePath, the suffix when useSuffix, the source's extension
    // with its dot; then Cut(path).
    [[nodiscard]] bool SaveToFolder(const std::string& basePath, bool useSuffix, std::string& path) const;
    // Cuts the clip to destination (native). False after a message; throws
    // the cancel exception when the user cancelled the running cut.
    [[nodiscard]] bool Cut(const std::string& destination) const;
};

class CVideoClipCollection {
public:
    std::string strName;
    std::vector<CVideoClip> clips;

    void Add(CVideoClip clip) { clips.push_back(std::move(clip)); }
    // A later clip whose suffix is taken gets "<suffix> (2)", (3), ...
    void MakeNamesUnique();
    // Cuts every clip that has a source to outputPath (plus its suffix when
    // there are several clips) and appends the paths made to created.
    // Stops at the first failure, with a message: a source that no longer
    // exists, or "Failed to create video clip file to\n<path>". Cancel
    // throws as Cut does.
    [[nodiscard]] bool SaveClips(const std::string& outputPath, std::vector<std::string>& created);
};
