/*
 * Reads bytes from a serial port, a text file or a looping simulation file and turns them into
 * transcript lines. On each tick ProcessInput reads a batch, ParseByte runs every byte through the
 * feed's state machine, and the line being built is then handed to the transcript. That line lives
 * in one shared buffer: m_cursor is its length and m_sent the length last handed over, and
 * backspaces edit the same buffer. Most feeds differ only in the rules they pass to the common
 * line machine; the others bring their own ParseByte. Open resets the parser, so it has to come
 * before any input.
 */
#include "caselib/realtime/catsystem.h"

#include "base/sdlogger.h"
#include "caselib/realtime/connectprofile.h"
#include "foundation/serialport.h"
#include "platform/fs/fs.h"
#include "util/storedpath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kFileNotSet = "The text file is not set in the current connection license.";
constexpr const char* kCannotOpenText = "Can't open CAT system text file.";

CatFeedHost& Host()
{
    // Built on first use, so it exists whatever order the program's static objects start in.
    static CatFeedHost host;
    return host;
}

std::string Native(const std::string& stored)
{
    return NativePath(StoredPath(stored)).native();
}

bool IsFile(const std::string& native)
{
    // A folder, a device or an empty path gives false; a link is judged by what it points to.
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramFolder()
{
    if (!Host().programFolder.empty())
        return Host().programFolder;
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the count. A program at
    // /opt/app/run gives /opt/app, and a failure gives an empty folder.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The folder part of a stored path (either separator).
std::string StoredFolder(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool IsPrintableOrHigh(uint8_t b)
{
    // Leaves out 127 and everything below 32, tab included; bytes from 128 up count as characters
    // of the feed.
    return (b >= 32 && b <= 126) || b >= 128;
}

}  // namespace

void SetCatFeedHost(const CatFeedHost& host)
{
    Host() = host;
}

const CatFeedHost& GetCatFeedHost()
{
    return Host();
}

void CatFeedMessage(const std::string& text, CatIcon icon)
{
    if (Host().showMessage)
        Host().showMessage(text, icon);
    else
        SDLOG_WARN(text);
}

bool CatFeedAsk(const std::string& text, CatIcon icon)
{
    // With nobody to ask, the answer is no, so a log is not deleted and a stream is not
    // reconnected unasked.
    return Host().askYesNo ? Host().askYesNo(text, icon) : false;
}

// ---- LCatSystem -------------------------------------------------------------

LCatSystem::~LCatSystem()
{
    // A feed deleted while open gives the process's serial port back.
    if (m_open && m_inputKind == kSerialInput && GetSerialPort().IsOpen())
        (void)GetSerialPort().Close();  // false only when not open, checked above
    if (m_inputFd >= 0)
        ::close(m_inputFd);
    if (m_logFd >= 0)
        CloseLog();
}

void LCatSystem::CloseLog()
{
    // The log's bytes went out unbuffered; a close that fails may still
    // have lost them, and is told as a failed write is.
    if (platform::fs::Current().Close(m_logFd) != 0)
        SDLOG_ERROR(std::string("Could not close the serial log: ") + std::strerror(errno));
    // Forgotten even when the close failed: the number may be reused, and a second close could hit
    // another file.
    m_logFd = -1;
}

bool LCatSystem::Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript)
{
    // An open feed keeps the transcript and profile it has; close it first to change either.
    if (m_open)
        return true;
    m_transcript = transcript;
    // The line and the parser start afresh, so half a line from an earlier session cannot run into
    // this one.
    ClearLine();
    Reset();
    if (!profile)
        return false;
    bool opened = false;
    switch (profile->GetKind()) {
    case LConnectProfile::kSerial: opened = OpenSerial(profile); break;
    case LConnectProfile::kSimulation: opened = OpenSimulation(profile); break;
    case LConnectProfile::kTextFile: opened = OpenTextFile(profile); break;
    default: break;
    }
    if (opened)
        m_open = 1;
    return m_open != 0;
}

bool LCatSystem::OpenSerial(LConnectProfile* profile)
{
    // The cast relies on GetKind alone, so a profile's kind has to match its real type. The same
    // holds for the two opens below.
    auto* serial = static_cast<LSerialProfile*>(profile);
    m_inputKind = kSerialInput;
    SerialPortClass& port = GetSerialPort();
    port.SetBufferSize(1024);
    if (!port.Open(serial->m_serialPort.c_str(), static_cast<uint32_t>(serial->m_baudRate), serial->m_dataBits,
                   serial->m_stopBits, serial->m_parity)) {
        SDLOG_ERROR("Serial port " + serial->m_serialPort + ": " + port.GetErrorText());
        CatFeedMessage(serial->m_serialPort +
                           " could not be opened.\nThis may be because it is in use by another application.\n"
                           "Please check and try again.",
                       CatIcon::kError);
        return false;
    }
    m_logInput = serial->m_logInput ? 1 : 0;
    if (m_logInput) {
        const std::string folder = StoredFolder(serial->m_logPath);
        // A folder that cannot be made is only a warning here; opening the log below then fails
        // and tells the user.
        if (!folder.empty()) {
            FolderPath make(folder.c_str(), 0);
            if (!make.Create())
                SDLOG_WARN("The folder of the serial log could not be made: " + make.GetErrorText());
        }
        const std::string log = Native(serial->m_logPath);
        // Offered only while the transcript has no lines. With lines in it the session is being
        // resumed, and its log is appended to.
        if (TranscriptLines() == 0 && IsFile(log) && CatFeedAsk("Delete cat.log file?", CatIcon::kWarning)) {
            if (::unlink(log.c_str()) != 0)
                CatFeedMessage("Unable to delete cat.log file: other users may still be connected", CatIcon::kError);
        }
        // Unbuffered appends; readers may share it, a second writer may not.
        // Through the file layer, so that tests can fail its writes.
        platform::fs::FileSystem& files = platform::fs::Current();
        m_logFd = files.Open(log.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        // LOCK_NB makes a held lock fail at once instead of stalling the user-interface thread.
        // The failure then takes the same path as a file that would not open.
        if (m_logFd >= 0 && files.Lock(m_logFd, LOCK_EX | LOCK_NB) != 0) {
            (void)files.Close(m_logFd);  // nothing was written: another writer holds the log
            m_logFd = -1;
        }
        if (m_logFd < 0) {
            CatFeedMessage("Cannot open serial port log file 'cat.log'. There may be other users connected to this file.",
                           CatIcon::kError);
            // The log is optional: without it the feed still opens and runs unlogged.
            m_logInput = 0;
        }
    }
    return true;
}

bool LCatSystem::OpenSimulation(LConnectProfile* profile)
{
    auto* sim = static_cast<LSimProfile*>(profile);
    m_inputKind = kSimulationInput;
    if (sim->m_filePath.empty()) {
        CatFeedMessage(kFileNotSet, CatIcon::kError);
        return false;
    }
    // The stored path is tried as it stands, then below the program's folder, so a sample file
    // shipped with the program is found by a relative name. If that folder is unknown the path
    // becomes empty and IsFile turns it down.
    std::string path = Native(sim->m_filePath);
    if (!IsFile(path)) {
        const std::string folder = ProgramFolder();
        path = folder.empty() ? std::string() : NativePath::FromNative(folder).Below(sim->m_filePath).native();
        if (!IsFile(path)) {
            CatFeedMessage(kFileNotSet, CatIcon::kError);
            return false;
        }
    }
    m_inputFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_inputFd < 0) {
        CatFeedMessage(kCannotOpenText, CatIcon::kError);
        return false;
    }
    // Clears a setting that an earlier serial open of this feed may have left on.
    m_logInput = 0;
    return true;
}

bool LCatSystem::OpenTextFile(LConnectProfile* profile)
{
    auto* file = static_cast<LFileProfile*>(profile);
    m_inputKind = kTextFileInput;
    if (file->m_filePath.empty()) {
        CatFeedMessage(kFileNotSet, CatIcon::kError);
        return false;
    }
    // Unlike the simulation, this looks in one place only, and a missing file is reported as one
    // that cannot be opened.
    m_inputFd = ::open(Native(file->m_filePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_inputFd < 0) {
        CatFeedMessage(kCannotOpenText, CatIcon::kError);
        return false;
    }
    m_logInput = 0;
    return true;
}

void LCatSystem::CloseInput()
{
    if (m_inputKind == kSerialInput) {
        if (!GetSerialPort().Close())
            SDLOG_WARN("The serial port was not open");
        if (m_logFd >= 0)
            CloseLog();
    } else if (m_inputFd >= 0) {
        ::close(m_inputFd);
        m_inputFd = -1;
    }
}

void LCatSystem::Close()
{
    if (!m_open)
        return;
    // More sent than the line now holds means that characters were erased since the last handover,
    // which the end of a read leaves waiting. With 10 sent and 8 left, the transcript gets the 8
    // here. This has to happen before the input is closed and the feed marked as closed.
    if (m_sent > m_cursor && m_transcript)
        UpdateLastLine();
    CloseInput();
    m_open = 0;
}

// Gives the number of bytes read; 0 stands for no data, the end of a file and an error alike, and
// a caller cannot tell them apart.
int32_t LCatSystem::ReadInput(uint8_t* buffer, int32_t size)
{
    if (size <= 0)
        return 0;
    if (m_inputKind == kSerialInput) {
        // Goes in as the room in the buffer and comes back as the number of bytes received.
        uint32_t count = static_cast<uint32_t>(size);
        if (!GetSerialPort().Read(buffer, count))
            return 0;
        if (m_logInput && m_logFd >= 0 && count > 0) {
            // The raw bytes are logged before they are parsed. A failed write is reported, but the
            // bytes still go to the transcript.
            if (const int error = platform::fs::WriteAll(m_logFd, buffer, count); error != 0)
                SDLOG_ERROR(std::string("Could not write the serial log: ") + std::strerror(error));
        }
        return static_cast<int32_t>(count);
    }
    if (m_inputFd < 0)
        return 0;
    auto readSome = [&](int32_t at) -> int32_t {
        ssize_t n;
        // A signal can interrupt the read before any byte has come; that is no error, so it is
        // tried again.
        do {
            n = ::read(m_inputFd, buffer + at, static_cast<size_t>(size - at));
        } while (n < 0 && errno == EINTR);
        return n < 0 ? 0 : static_cast<int32_t>(n);
    };
    int32_t n = readSome(0);
    // A short read is taken as the end. A file of 20 bytes read 9 at a time gives 9, 9 and 2, then
    // 9 from the start again. The second read happens only when the first gave nothing, and once
    // only, so an empty file returns 0 instead of looping.
    if (m_inputKind == kSimulationInput && n < size) {
        // At the end: play again from the start, with no empty tick between.
        ::lseek(m_inputFd, 0, SEEK_SET);
        if (n == 0)
            n = readSome(0);
    }
    // A text file at its end gives 0 on each tick, and bytes appended to it later are picked up by
    // the next read.
    return n;
}

int32_t LCatSystem::TranscriptLines()
{
    return m_transcript ? m_transcript->GetLineCount() : 0;
}

// Adds the buffer to the transcript as a new last line, stamped with the local time, such as
// 14:05:09:000. False means that there is no transcript or that it refused the line.
bool LCatSystem::StartNewLine()
{
    if (!m_transcript)
        return false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d:000", local.tm_hour, local.tm_min, local.tm_sec);
    ITranscriptRT* sink = m_transcript;
    const bool wasFull = m_transcript->IsFull();
    // Remembered because the buffer now has no line of its own in the transcript: UpdateLastLine
    // has to leave the last kept line alone until a later line is accepted.
    m_lineRefused = !sink->AddLine(&line, 0, stamp);
    if (m_lineRefused) {
        // Told only when this very line finds the transcript newly full, so the lines refused
        // after it do not bring up the message again.
        if (!wasFull && m_transcript->IsFull())
            CatFeedMessage("The realtime transcript has reached its last page (" + std::to_string(kRealtimeMaxPages) +
                               "); further lines are not recorded.",
                           CatIcon::kError);
        return false;
    }
    // The line that fills a page opens the next one: with 25 lines to a page, that is the line at
    // position 25.
    if (sink->GetLineInPage(sink->GetLineCount() - 1) == sink->GetLinesPerPage())
        sink->NewPage(0);
    return true;
}

void LCatSystem::TakeBackLastLine()
{
    // Nothing to take back: the sink would count a line it does not have.
    if (TranscriptLines() <= 0) {
        ClearLine();
        return;
    }
    if (ResumeLastKeptLine()) {
        m_cursor = m_sent = static_cast<int32_t>(std::strlen(line.GetText()));
        return;
    }
    // The buffer is emptied for the sink to fill with the line before, and the length is measured
    // only after the call, so the cursor lands at the end of that text.
    line.SetText("");
    static_cast<ITranscriptRT*>(m_transcript)->TakeBackLastLine(&line);
    m_cursor = m_sent = static_cast<int32_t>(std::strlen(line.GetText()));
}

// Tells whether the backspace met a refused line and was dealt with here; on false the caller goes
// on to the sink's own take-back.
bool LCatSystem::ResumeLastKeptLine()
{
    if (!m_lineRefused)
        return false;
    // The refused line was never in the transcript: backing over its start
    // goes on editing the last line kept, which stays where it is.
    m_lineRefused = false;
    const CNumberedLineRT* last = m_transcript->GetLastLine();
    // With no last line the buffer becomes empty instead of keeping the refused text.
    line.SetText(last ? last->GetTextView() : std::string_view());
    return true;
}

void LCatSystem::TakeBackLastCharacter()
{
    if (TranscriptLines() <= 0) {
        ClearLine();
        return;
    }
    if (ResumeLastKeptLine()) {
        const int32_t length = static_cast<int32_t>(std::strlen(line.GetText()));
        // A line of 5 characters puts the cursor at 4, and an empty one at 0, never at -1.
        m_cursor = m_sent = length > 0 ? length - 1 : 0;
        return;
    }
    // The sink's take-back lowers the line count with the line, so the
    // count stays that of the lines in the transcript.
    line.SetText("");
    static_cast<ITranscriptRT*>(m_transcript)->TakeBackLastLine(&line);
    const int32_t length = static_cast<int32_t>(std::strlen(line.GetText()));
    m_cursor = m_sent = length > 0 ? length - 1 : 0;
}

void LCatSystem::UpdateLastLine()
{
    // A refused line is dropped here; replacing would overwrite the last line that was kept.
    if (!m_transcript || m_lineRefused)
        return;
    ITranscriptRT* sink = m_transcript;
    // With no line there is nothing to replace: the text becomes the line.
    if (TranscriptLines() <= 0) {
        sink->AddLine(&line, 0, nullptr);
        return;
    }
    if (!line.IsEmpty()) {
        if (!sink->ReplaceLastLine(&line))
            SDLOG_ERROR("The transcript's last line could not be replaced");
        return;
    }
    // The sink's replacement fills an empty buffer with the line before, so
    // an empty line is put in its place here, under the realtime mutex.
    CNumberedLineRT* last = m_transcript->GetLastLine();
    // The last line is already empty, so there is nothing to change and no need for the mutex.
    if (last && last->GetTextView().empty())
        return;
    // Held over both calls below, so that a reader does not see the transcript one line short
    // between them.
    const bool locked = m_transcript->LockForReading();
    if (!locked)
        SDLOG_WARN("The realtime mutex was not free; the line is emptied without it");
    TextLineClass keep;
    // The space keeps this buffer from being empty, so the take-back removes the line without
    // fetching the one before it.
    keep.SetText(" ");
    sink->TakeBackLastLine(&keep);
    sink->AddLine(&line, 0, nullptr);
    if (locked)
        m_transcript->UnlockForReading();
}

void LCatSystem::ClearLine()
{
    // Zeroing everything, not just the first byte, keeps the text terminated wherever a byte is
    // stored next.
    std::memset(line.GetBuffer(), 0, kMaxLine);
    m_cursor = m_sent = 0;
}

void LCatSystem::Begin(uint8_t b)
{
    ClearLine();
    line.GetBuffer()[0] = static_cast<char>(b);
    // One character counts as sent already, because StartNewLine hands the buffer over with it.
    m_cursor = m_sent = 1;
    StartNewLine();
}

void LCatSystem::Append(uint8_t b)
{
    // A full line drops further characters until a new line begins.
    if (m_cursor >= kMaxLine)
        return;
    char* text = line.GetBuffer();
    text[m_cursor++] = static_cast<char>(b);
    text[m_cursor] = '\0';
}

void LCatSystem::Blank()
{
    ClearLine();
    StartNewLine();
}

// Splits a full line at its last space: "... the witness sa" keeps "... the witness" and carries
// "sa" to a new line, and the space itself is lost. True means that the new line has begun with
// the carried text. False means that nothing was carried, as with no space at all or a space at
// the very end, and that the next character has to begin a line.
bool LCatSystem::Wrap()
{
    char* text = line.GetBuffer();
    const std::string whole(text, static_cast<size_t>(m_cursor));
    const size_t space = whole.rfind(' ');
    const std::string kept = space == std::string::npos ? whole : whole.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : whole.substr(space + 1);
    line.SetText(kept);
    m_cursor = m_sent = static_cast<int32_t>(kept.size());
    // The kept part has to reach the transcript before the buffer is reused for the rest, since
    // UpdateLastLine sends whatever the buffer holds.
    UpdateLastLine();
    line.SetText(rest);
    m_cursor = m_sent = static_cast<int32_t>(rest.size());
    if (rest.empty())
        return false;
    StartNewLine();
    return true;
}

// The text of a finished line stays in the buffer, so a cursor above 0 means that only the line's
// end is to be undone, and editing goes on in it. A cursor of 0 means a blank line, which is taken
// out of the transcript. Callers need 1 as their in-line state and 0 as the one between lines.
void LCatSystem::BackspaceBetween(int32_t& state)
{
    if (m_cursor == 0)
        TakeBackLastLine();
    else
        state = 1;
}

void LCatSystem::BackspaceInLine(int32_t& state)
{
    if (m_cursor > 1) {
        // Only the buffer gets shorter; m_sent keeps its value, and the transcript follows at the
        // next handover.
        --m_cursor;
        line.GetBuffer()[m_cursor] = '\0';
    } else {
        // The line's first character goes: the transcript is changed directly and the machine is
        // back between lines.
        TakeBackLastCharacter();
        state = 0;
    }
}

bool LCatSystemTID::Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript)
{
    SDLOG_DEBUG("LCatSystemTID::Open");
    return LCatSystem::Open(profile, transcript);
}

// ---- the line machine -------------------------------------------------------

bool LLineCatSystem::IsText(uint8_t b)
{
    // LineByte asks this before it looks for a line end, so a feed whose line end is a high byte
    // such as 250 needs controlBytes on; otherwise that byte could only be text.
    if (!IsPrintableOrHigh(b))
        return false;
    return !(m_rules.controlBytes && IsControlByte(b));
}

// A tick that comes late leaves more waiting than one read takes, and a feed
// running at the read size would then stay that far behind for good. So a tick
// reads on while its reads come back full, up to a few reads, which lets the
// backlog drain and still keeps a tick short.
constexpr int kReadsPerTick = 4;

bool LLineCatSystem::ProcessInput()
{
    uint8_t buffer[300];
    // The feed's read size is capped at the buffer, so a tick takes at most 4 * 300 = 1200 bytes.
    const int32_t size = std::min<int32_t>(ReadSize(), sizeof buffer);
    bool read = false;
    for (int reads = 0; reads < kReadsPerTick; ++reads) {
        const int32_t n = ReadInput(buffer, size);
        if (n <= 0)
            break;
        read = true;
        for (int32_t i = 0; i < n; ++i)
            ParseByte(buffer[i]);
        // A short read has emptied the source, so another one would most likely find nothing.
        if (n < size)
            break;
    }
    // False means that no byte came at all; the manager counts such ticks as idle.
    if (!read)
        return false;
    EndOfRead();
    return true;
}

void LLineCatSystem::EndOfRead()
{
    // Shows an unfinished line as it grows. After backspaces the cursor is below m_sent, and the
    // handover waits until the text is typed again or the line ends. Equal lengths are sent as
    // well: with 10 sent, two erased and two typed, the length is 10 again but the text may
    // differ.
    if (m_state == kInLine && m_cursor >= m_sent) {
        m_sent = m_cursor;
        UpdateLastLine();
    }
}

// Adds text, ends lines and takes backspaces; a byte that is none of these is dropped. Line ends
// do not clear the buffer, so that a backspace right after one can open the line again.
void LLineCatSystem::LineByte(uint8_t b)
{
    if (IsText(b)) {
        if (m_state == kBetween) {
            Begin(b);
            m_state = kInLine;
            return;
        }
        // A line holds 70 characters. The 71st wraps it and is then parsed again in the new state,
        // so it either follows the carried word or begins a line.
        if (m_rules.wrap && m_cursor > 69) {
            m_state = Wrap() ? kInLine : kBetween;
            LineByte(b);
            return;
        }
        Append(b);
        return;
    }
    if (IsLineEnd(b)) {
        if (m_state == kInLine) {
            UpdateLastLine();
            m_state = kBetween;
        } else {
            // A line end with no line open is a blank line, so two in a row give one.
            Blank();
        }
        return;
    }
    if (b == 8 && m_rules.backspace) {
        if (m_state == kBetween)
            BackspaceBetween(m_state);
        else
            BackspaceInLine(m_state);
    }
}

// Deals with form feeds and space codes, then leaves the byte to LineByte. After a form feed the
// next formFeedSkip bytes, such as a page number, are dropped.
void LLineCatSystem::ParseByte(uint8_t b)
{
    if (m_state == kSkip) {
        // With this rule, repeated form feeds do not use up the count.
        if (m_rules.formFeedNotCounted && b == 12)
            return;
        if (++m_count >= m_rules.formFeedSkip)
            m_state = kBetween;
        return;
    }
    const bool inLine = m_state == kInLine;
    // Has to come before the text test, which would keep a code such as 255 as a character and
    // drop one such as 9.
    if ((b == m_rules.toSpace1 || b == m_rules.toSpace2) && (inLine || !m_rules.toSpaceInLineOnly))
        b = ' ';
    if (b == 12 && m_rules.formFeedSkip > 0) {
        // The open line is handed over now, because the state after the skipped bytes is between
        // lines.
        if (inLine)
            UpdateLastLine();
        m_state = kSkip;
        m_count = 0;
        return;
    }
    LineByte(b);
}

// ---- simulation ---------------------------------------------------------------

bool SimCatSystemClass::Open(LConnectProfile* profile, CTranscriptFileQVRT* transcript)
{
    SDLOG_DEBUG("SimCatSystemClass::Open");
    const bool opened = LCatSystem::Open(profile, transcript);
    if (opened) {
        if (GetCatFeedHost().serverConnect)
            GetCatFeedHost().serverConnect(true);
        SDLOG_DEBUG("SimCatSystemClass::Open Opened successfully");
    } else {
        SDLOG_ERROR("SimCatSystemClass::Open Open failed");
    }
    return opened;
}

// The manager also calls this after a failed open, so the disconnect hook can run with no connect
// before it.
void SimCatSystemClass::Close()
{
    if (m_transcript)
        m_transcript->SetDepoLines(m_transcript->GetLineCount());
    LCatSystem::Close();
    if (GetCatFeedHost().serverDisconnect)
        GetCatFeedHost().serverDisconnect(true);
}

// State 0 is between lines and 1 is in a line, as the shared backspace methods expect. Only byte
// 10 ends a line; 13 is dropped, so files with either kind of line end read the same.
void SimCatSystemClass::ParseByte(uint8_t b)
{
    if (IsPrintableOrHigh(b)) {
        if (m_state == 0) {
            Begin(b);
            m_state = 1;
        } else {
            Append(b);
        }
    } else if (b == 10) {
        if (m_state == 1) {
            UpdateLastLine();
            m_state = 0;
        } else {
            Blank();
        }
    } else if (b == 8) {
        if (m_state == 0)
            BackspaceBetween(m_state);
        else
            BackspaceInLine(m_state);
    }
}

bool SimCatSystemClass::ProcessInput()
{
    // About 18 bytes a second at two ticks a second.
    uint8_t buffer[9];
    const int32_t n = ReadInput(buffer, sizeof buffer);
    if (n <= 0)
        return false;
    for (int32_t i = 0; i < n; ++i)
        ParseByte(buffer[i]);
    if (m_state == 1 && m_cursor >= m_sent) {
        m_sent = m_cursor;
        UpdateLastLine();
    }
    return true;
}

// ---- AdvoCAT ------------------------------------------------------------------

AdvoCatSystemClass::AdvoCatSystemClass() : LLineCatSystem(CatLineRules{10, -1, true, false, false})
{
    m_state = kPrefix;
}

void AdvoCatSystemClass::Reset()
{
    // Input is taken to start at a line's prefix, not in its text.
    m_state = kPrefix;
    m_prefix = 0;
    m_count = 0;
}

// Each line starts with ten bytes that are dropped: "0123456789ABC" and a line feed give the line
// "ABC". A form feed starts a page header, which is dropped up to its third line feed.
void AdvoCatSystemClass::ParseByte(uint8_t b)
{
    switch (m_state) {
    case kHeader:
        // The count moves only on a line feed, because the second test is not reached for other
        // bytes.
        if (b == 10 && ++m_count >= 3) {
            m_state = kPrefix;
            m_prefix = 0;
        }
        return;
    case kPrefix:
        if (b == 12) {
            m_state = kHeader;
            m_count = 0;
        } else if (b == 10) {
            // A line feed inside the prefix is a line with no text, and the next byte starts a new
            // prefix.
            Blank();
            m_prefix = 0;
        } else if (++m_prefix >= 10) {
            // The tenth byte is still dropped; text can begin with the eleventh.
            m_state = kBetween;
        }
        return;
    default:
        break;
    }
    if (b == 12) {
        m_state = kHeader;
        m_count = 0;
        return;
    }
    if (b == 10) {
        if (m_state == kInLine)
            UpdateLastLine();
        else
            Blank();
        m_state = kPrefix;
        m_prefix = 0;
        return;
    }
    if (IsText(b)) {
        if (m_state == kBetween) {
            Begin(b);
            m_state = kInLine;
        } else {
            Append(b);
        }
    }
}

void AdvoCatSystemClass::EndOfRead()
{
    // Backspaces are not handled in this feed, so an equal length means unchanged text and nothing
    // has to be sent.
    if (m_state == kInLine && m_cursor > m_sent) {
        m_sent = m_cursor;
        UpdateLastLine();
    }
}

// ---- the plain line machines ------------------------------------------------

namespace {

// The fields not set here keep the defaults of CatLineRules; the two helpers below add to a copy.
CatLineRules Rules(uint8_t lineEnd, bool controlBytes, bool backspace, bool wrap)
{
    CatLineRules r;
    r.lineEnd1 = lineEnd;
    r.controlBytes = controlBytes;
    r.backspace = backspace;
    r.wrap = wrap;
    return r;
}

CatLineRules WithFormFeed(CatLineRules r, int32_t skip, bool notCounted)
{
    r.formFeedSkip = skip;
    r.formFeedNotCounted = notCounted;
    return r;
}

// The codes are wider than a byte so that -1 can mean none: it equals no byte from 0 to 255.
CatLineRules WithSpaces(CatLineRules r, int16_t a, int16_t b, bool inLineOnly)
{
    r.toSpace1 = a;
    r.toSpace2 = b;
    r.toSpaceInLineOnly = inLineOnly;
    return r;
}

}  // namespace

AristoCatSystemClass::AristoCatSystemClass() : LLineCatSystem(Rules(13, true, false, true)) {}
ASCIICatSystemClass::ASCIICatSystemClass() : LLineCatSystem(Rules(13, true, true, false)) {}
GlobalCatSystemClass::GlobalCatSystemClass() : LLineCatSystem(Rules(13, true, true, false)) {}
ASCIIWrapCatSystemClass::ASCIIWrapCatSystemClass() : LLineCatSystem(Rules(13, true, true, true)) {}
RapidtextCatSystemClass::RapidtextCatSystemClass() : LLineCatSystem(Rules(13, true, true, true)) {}
CICBoltCatSystemClass::CICBoltCatSystemClass() : LLineCatSystem(WithFormFeed(Rules(250, true, false, false), 4, false))
{
}
// A zero byte is a space here, but only inside a line; between lines it is dropped.
OmniCatSystemClass::OmniCatSystemClass()
    : LLineCatSystem(WithSpaces(WithFormFeed(Rules(250, true, false, false), 4, true), 0, -1, true))
{
}
PalantypeCatSystemClass::PalantypeCatSystemClass()
    : LLineCatSystem(WithFormFeed(Rules(13, false, false, false), 4, true))
{
}
// Bytes 255 and 9 both become spaces, in a line or between lines.
SCATSystemClass::SCATSystemClass() : LLineCatSystem(WithSpaces(Rules(13, false, false, false), 255, 9, false))
{
    // Rules sets one line end only, so the second is added here.
    m_rules.lineEnd2 = 14;
}
StenoCatSystemClass::StenoCatSystemClass() : LLineCatSystem(WithSpaces(Rules(13, false, true, false), 255, -1, false))
{
}
TomCatSystemClass::TomCatSystemClass() : LLineCatSystem(WithFormFeed(Rules(10, false, false, false), 5, false)) {}
XEC2001CatSystemClass::XEC2001CatSystemClass() : LLineCatSystem(Rules(10, false, false, false)) {}

// ---- ProCAT -------------------------------------------------------------------

ProCatSystemClass::ProCatSystemClass() : LLineCatSystem(WithSpaces(Rules(13, false, true, true), 31, 9, false)) {}

void ProCatSystemClass::Reset()
{
    m_state = kBetween;
    m_savedState = kBetween;
    m_fieldCount = 0;
}

void ProCatSystemClass::ParseByte(uint8_t b)
{
    // A field ends at its own code or, if that never comes, at the given number of bytes, so a
    // lost code costs little text. For code 18 the third byte after it is the last one dropped.
    auto field = [&](uint8_t code, int32_t limit, int32_t after) {
        if (b == code || ++m_fieldCount >= limit)
            m_state = after;
    };
    switch (m_state) {
    // Fields 18 and 22 go back to the state they broke into, while field 20 leaves the machine
    // between lines.
    case kField18: field(18, 3, m_savedState); return;
    case kField22: field(22, 4, m_savedState); return;
    case kField20: field(20, 2, kBetween); return;
    default: break;
    }
    // The rules' space codes are applied in the base ParseByte, which this one replaces, so they
    // are applied here. Bytes inside a field never get this far.
    if (b == 31 || b == 9)
        b = ' ';
    if (b == 18 || b == 20 || b == 22) {
        // A field that starts inside a line ends it first; a time or line
        // number field then resumes where it began.
        if (m_state == kInLine)
            UpdateLastLine();
        m_savedState = m_state;
        m_fieldCount = 0;
        m_state = b == 18 ? kField18 : b == 22 ? kField22 : kField20;
        return;
    }
    LineByte(b);
}

// ---- the VidiZizo family ------------------------------------------------------

VidiZizoCatSystemClass::VidiZizoCatSystemClass() : LLineCatSystem(Rules(250, true, true, false))
{
    // The ring keeps what the last 2000 bytes did, so that a backspace can tell whether it undoes
    // a character, a line end or a byte without effect.
    m_ringCapacity = 2000;
    m_ring = new uint8_t[static_cast<size_t>(m_ringCapacity)];
    m_state = kText;
}

VidiZizoCatSystemClass::~VidiZizoCatSystemClass()
{
    delete[] m_ring;
}

void VidiZizoCatSystemClass::Reset()
{
    m_state = kText;
    // Counts as ended before any input, so the first character begins a line.
    m_lineEnded = 1;
    m_count = 0;
    m_ringCount = 0;
    m_ringStart = 0;
}

// When the ring is full the new entry replaces the oldest: with the start at 0 it goes to slot
// 2000 % 2000 = 0, and the start moves to 1.
void VidiZizoCatSystemClass::Push(uint8_t b)
{
    m_ring[(m_ringStart + m_ringCount) % m_ringCapacity] = b;
    if (m_ringCount < m_ringCapacity)
        ++m_ringCount;
    else
        m_ringStart = (m_ringStart + 1) % m_ringCapacity;
}

void VidiZizoCatSystemClass::Pop()
{
    if (m_ringCount > 0)
        --m_ringCount;
}

uint8_t VidiZizoCatSystemClass::Last() const
{
    // An empty ring looks like a byte without effect, so a backspace changes no text then.
    if (m_ringCount == 0)
        return 0;
    return m_ring[(m_ringStart + m_ringCount - 1) % m_ringCapacity];
}

void VidiZizoCatSystemClass::HandOver()
{
    // UpdateLastLine adds a line when the transcript has none, so without this test a code ahead
    // of the first text would leave an empty line.
    if (TranscriptLines() > 0) {
        m_sent = m_cursor;
        UpdateLastLine();
    }
}

// Undoes exactly one ring entry. After A, B and 250, the first backspace opens the line "AB" again
// and the second leaves "A". An entry of 0 is only removed, and the text stays.
void VidiZizoCatSystemClass::Backspace()
{
    const uint8_t r = Last();
    char* text = line.GetBuffer();
    if (m_cursor != 0 && r == static_cast<uint8_t>(text[m_cursor - 1])) {
        --m_cursor;
        text[m_cursor] = '\0';
        if (m_cursor == 0) {
            // The line's last character was erased, so the transcript's copy has to change too,
            // and the next character begins a line.
            TakeBackLastCharacter();
            m_lineEnded = 1;
        }
    } else if (r == 250 || r == 251) {
        // A cursor of 0 means that the line end made a blank line, which is taken back whole.
        if (m_cursor == 0) {
            if (TranscriptLines() > 0)
                TakeBackLastLine();
            if (m_cursor == 0)
                m_lineEnded = 1;
        } else {
            m_lineEnded = 0;
        }
    }
    Pop();
}

void VidiZizoCatSystemClass::ParseByte(uint8_t b)
{
    // Comes before the codes are looked at, since a byte inside a field may have the value of any
    // of them.
    if (m_state == kSkipField || m_state == kSkipRecorded) {
        if (m_state == kSkipRecorded)
            Push(0);
        if (--m_count <= 0)
            m_state = kText;
        return;
    }
    int32_t skip = 0;
    switch (b) {
    case 15: skip = 8; break;
    case 12: skip = 4; break;
    case 11: skip = 4; break;
    case 14: skip = 13; break;
    case 249: skip = 4; break;
    default: break;
    }
    if (skip > 0) {
        HandOver();
        // This field is recorded, the code and then a 0 for each of its four bytes, so it takes
        // five backspaces to get past it. The other fields leave no trace in the ring.
        if (b == 249)
            Push(b);
        m_state = b == 249 ? kSkipRecorded : kSkipField;
        m_count = skip;
        return;
    }
    if (IsText(b)) {
        if (m_lineEnded) {
            // The old text has to be handed over before Begin clears the buffer.
            HandOver();
            Begin(b);
            m_lineEnded = 0;
        } else {
            Append(b);
        }
        Push(b);
        return;
    }
    if (b == 250 || b == 251) {
        HandOver();
        // The first line end closes the line, and each further one adds a blank line.
        if (m_lineEnded)
            Blank();
        else
            m_lineEnded = 1;
        Push(b);
        return;
    }
    if (b == 8) {
        Backspace();
        return;
    }
    // A byte without effect still takes an entry, so a backspace meant for it does not erase a
    // character.
    Push(0);
}

void VidiZizoCatSystemClass::EndOfRead()
{
    // Inside a field there is nothing to do: the line was handed over when the field began.
    if (m_state == kText && !m_lineEnded && m_cursor > 0 && m_cursor >= m_sent) {
        m_sent = m_cursor;
        UpdateLastLine();
    }
}

// ---- the catalogue's feeds ----------------------------------------------------

LCatSystem* MakeLocalCatSystem(int32_t id)
{
    // The caller owns the new feed. Connection profiles refer to feeds by these numbers, so
    // changing one would open a different feed for them. The manager makes the feed for 2
    // elsewhere; here it gives null, like any unknown number.
    switch (id) {
    case 1: return new SimCatSystemClass();
    case 3: return new AdvoCatSystemClass();
    case 4: return new AristoCatSystemClass();
    case 5: return new ASCIICatSystemClass();
    case 6: return new ASCIIWrapCatSystemClass();
    case 7: return new VidiZizoCatSystemClass();
    case 8: return new CICBoltCatSystemClass();
    case 9: return new EclipseCatSystemClass();
    case 10: return new GlobalCatSystemClass();
    case 11: return new OmniCatSystemClass();
    case 12: return new PalantypeCatSystemClass();
    case 13: return new ProCatSystemClass();
    case 14: return new RapidtextCatSystemClass();
    case 15: return new SCATSystemClass();
    case 16: return new StenoCatSystemClass();
    case 17: return new TomCatSystemClass();
    case 18: return new TurboCatSystemClass();
    case 19: return new XEC2001CatSystemClass();
    default: return nullptr;
    }
}
