/*
 * Plays and captures PCM blocks by pairing one queue with one of three endpoints: a WAVE file
 * being written, a WAVE file being read, or an ALSA stream. Open checks the id and format, builds
 * the endpoint and hands it to a WaveDevice, whose worker thread takes headers from the front of
 * the queue and passes each block to Transfer. WaveOut and WaveIn add little beyond choosing the
 * direction and forwarding calls. One mutex guards the queue and state flags, and it is released
 * around Transfer and around notices so that callers can queue meanwhile. A header must be
 * prepared before it is queued, and Close succeeds only once the queue is empty.
 */
#include "platform/audio/waveaudio.h"

#include "platform/fs/fs.h"

#include <alsa/asoundlib.h>

#include <algorithm>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace platform::audio {

namespace {

// Guards both file settings below, since FileFor takes them by reference and reads them only after
// locking.
std::mutex g_filesMutex;
std::optional<std::string> g_outputFile;
std::optional<std::string> g_inputFile;

// A path set by the program wins over the environment variable. The result is a copy, so callers
// go on using it without the lock.
std::string FileFor(const std::optional<std::string>& set, const char* variable)
{
    std::lock_guard<std::mutex> hold(g_filesMutex);
    if (set)
        return *set;
    const char* value = std::getenv(variable);
    return value ? value : "";
}

std::string OutputFile() { return FileFor(g_outputFile, "QUOVELLA_AUDIO_OUT"); }
std::string InputFile() { return FileFor(g_inputFile, "QUOVELLA_AUDIO_IN"); }

// Accepts only formats whose derived fields agree with the basic ones: 16-bit stereo at 44100
// needs blockAlign 2 * 16 / 8 = 4 and avgBytesPerSec 44100 * 4 = 176400. Passing also means
// blockAlign is never zero, which the remainder in WaveDevice::Prepare and the division in
// AlsaEndpoint::Transfer depend on.
bool ValidPcm(const WaveFormat& f)
{
    return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= 1000 &&
           f.samplesPerSec <= 192000 && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// Stores the low 16 bits, low byte first, and drops the rest; Put32 relies on that when it passes
// its whole value for the lower half.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// WAVE fields are little-endian whatever the host is: 0x00012345 is stored as 45 23 01 00.
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Returns 32 bits so that Get32 can shift the upper half left by 16 without losing it or reaching
// a sign bit.
uint32_t Get16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

} // namespace

// What a device moves its blocks to or from.
class Endpoint {
public:
    // WaveDevice destroys its endpoint through this base, so the derived destructors that close
    // descriptors and PCM handles must be reached virtually.
    virtual ~Endpoint() = default;
    // Plays or fills length bytes; false when it cannot (an input that has
    // nothing more to give keeps the header queued).
    virtual bool Transfer(uint8_t* data, uint32_t length) = 0;
    // Throws away what is in flight (reset).
    virtual void Drop() {}
    // Ends the endpoint; false when what it wrote is lost.
    virtual bool Finish() = 0;
};

namespace {

// A RIFF WAVE file written through one replacement of the target, which
// appears complete when the device closes.
class FileSink final : public Endpoint {
public:
    static WaveResult Make(const std::string& path, const WaveFormat& format,
                           std::unique_ptr<Endpoint>& out)
    {
        std::unique_ptr<FileSink> sink(new FileSink(format));
        if (sink->m_file.Begin(path) != 0)
            return WaveResult::BadDevice;
        // Reserves the header's 44 bytes with zeros, because the sizes are known only at the end;
        // Finish seeks back and overwrites them.
        uint8_t header[44] = {};
        if (fs::WriteAll(sink->m_file.Descriptor(), header, sizeof header) != 0)
            return WaveResult::Error;
        // The caller's pointer is set only on success; on the earlier returns the local sink is
        // destroyed.
        out = std::move(sink);
        return WaveResult::Ok;
    }

    bool Transfer(uint8_t* data, uint32_t length) override
    {
        if (m_failed || m_bytes + uint64_t(length) > 0xFFFFFFF0u) {
            m_failed = true;
            return false;
        }
        if (fs::WriteAll(m_file.Descriptor(), data, length) != 0) {
            // The failure is remembered because part of the block may already be in the file.
            // Later blocks are then refused and Finish abandons the replacement instead of
            // committing it.
            m_failed = true;
            return false;
        }
        m_bytes += length;
        return true;
    }

    // Completes the file in a fixed order: pad byte at the end, then the header at offset 0, then
    // the commit. A failure before the commit abandons the replacement.
    bool Finish() override
    {
        if (m_failed) {
            m_file.Abandon();
            return false;
        }
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        // The RIFF size counts everything after its own 8 bytes, pad included, while the data size
        // leaves the pad out. With 5 data bytes it is 36 + 5 + 1 = 42, the data size is 5 and the
        // file is 50 bytes long.
        Put32(h + 4, uint32_t(36 + m_bytes + (m_bytes & 1)));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        Put16(h + 20, m_format.formatTag);
        Put16(h + 22, m_format.channels);
        Put32(h + 24, m_format.samplesPerSec);
        Put32(h + 28, m_format.avgBytesPerSec);
        Put16(h + 32, m_format.blockAlign);
        Put16(h + 34, m_format.bitsPerSample);
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, uint32_t(m_bytes));
        fs::FileSystem& fsys = fs::Current();
        int fd = m_file.Descriptor();
        const uint8_t pad = 0;
        // RIFF chunks start on even offsets, so an odd data length gets one zero byte. It must be
        // written before the seek, while the file position is still behind the samples.
        if ((m_bytes & 1) && fs::WriteAll(fd, &pad, 1) != 0) {
            m_file.Abandon();
            return false;
        }
        if (fsys.Seek(fd, 0, SEEK_SET) != 0 || fs::WriteAll(fd, h, sizeof h) != 0) {
            m_file.Abandon();
            return false;
        }
        return m_file.Commit() == 0;
    }

private:
    explicit FileSink(const WaveFormat& format) : m_format(format) {}

    // Kept from Make until Finish, which writes it into the header.
    WaveFormat m_format;
    fs::FileReplacement m_file;
    // Sample bytes written so far, without header or pad. It is 64 bits wide so that the sum in
    // Transfer cannot wrap before it is compared.
    uint64_t m_bytes = 0;
    bool m_failed = false;
};

// The samples of a RIFF WAVE file, whole buffers at a time.
class FileSource final : public Endpoint {
public:
    ~FileSource() override
    {
        if (m_fd >= 0)
            (void)fs::Current().Close(m_fd);  // the file was only read
    }

    // BadDevice when the file cannot be read as PCM WAVE, BadFormat when its
    // format is not the one asked for.
    static WaveResult Make(const std::string& path, const WaveFormat& format,
                           std::unique_ptr<FileSource>& out)
    {
        std::unique_ptr<FileSource> source(new FileSource);
        fs::FileSystem& fsys = fs::Current();
        // From here on the source owns the descriptor, so each early return closes it through the
        // destructor.
        source->m_fd = fsys.Open(path.c_str(), O_RDONLY, 0);
        if (source->m_fd < 0)
            return WaveResult::BadDevice;
        struct stat st;
        // Only a regular file will do, because its size bounds the walk over the chunks.
        if (fsys.FileStat(source->m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return WaveResult::BadDevice;
        const uint64_t size = uint64_t(st.st_size);
        uint8_t riff[12];
        if (!source->ReadAt(riff, 12, 0) || std::memcmp(riff, "RIFF", 4) != 0 ||
            std::memcmp(riff + 8, "WAVE", 4) != 0)
            return WaveResult::BadDevice;
        std::optional<WaveFormat> found;
        uint64_t at = 12;
        // Visits chunks until fewer than 8 bytes are left for a chunk header. In a plain file the
        // format chunk at 12 has its body at 20 and length 16, so the next chunk is at 36 and its
        // body at 44.
        while (at + 8 <= size) {
            uint8_t chunk[8];
            if (!source->ReadAt(chunk, 8, at))
                return WaveResult::BadDevice;
            const uint64_t length = Get32(chunk + 4);
            const uint64_t body = at + 8;
            // The loop condition keeps body at or below size, so the subtraction cannot wrap.
            if (length > size - body) {
                // A data chunk cut short (or of unknown length) holds what
                // the file has.
                if (std::memcmp(chunk, "data", 4) != 0)
                    return WaveResult::BadDevice;
            }
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                uint8_t f[16];
                // Only the first 16 bytes are used; a longer format chunk is accepted and its
                // extra bytes are skipped.
                if (length < 16 || !source->ReadAt(f, 16, body))
                    return WaveResult::BadDevice;
                WaveFormat w;
                w.formatTag = uint16_t(Get16(f));
                w.channels = uint16_t(Get16(f + 2));
                w.samplesPerSec = Get32(f + 4);
                w.avgBytesPerSec = Get32(f + 8);
                w.blockAlign = uint16_t(Get16(f + 12));
                w.bitsPerSample = uint16_t(Get16(f + 14));
                found = w;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                // The format chunk has to come before the samples, since the first data chunk ends
                // the search.
                if (!found)
                    return WaveResult::BadDevice;
                // There is no conversion for files, so the fields that decide the sample layout
                // and rate must match exactly. The file's avgBytesPerSec is not compared.
                if (found->formatTag != format.formatTag || found->channels != format.channels ||
                    found->samplesPerSec != format.samplesPerSec ||
                    found->bitsPerSample != format.bitsPerSample ||
                    found->blockAlign != format.blockAlign)
                    return WaveResult::BadFormat;
                source->m_at = body;
                // Limits the range to bytes that exist. In a 1044-byte file with its data body at
                // 44, a length of 0xFFFFFFFF gives an end of 44 + 1000 = 1044.
                source->m_end = body + std::min<uint64_t>(length, size - body);
                out = std::move(source);
                return WaveResult::Ok;
            }
            // Steps over the pad byte of an odd chunk: a body at 44 with length 5 puts the next
            // chunk at 50.
            at = body + length + (length & 1);
        }
        return WaveResult::BadDevice;
    }

    bool Transfer(uint8_t* data, uint32_t length) override
    {
        // All or nothing: with 1000 bytes left, a 1024-byte request fails and the position stays
        // where it is. m_at never passes m_end, so the difference cannot wrap.
        if (m_end - m_at < length || !ReadAt(data, length, m_at))
            return false;
        m_at += length;
        return true;
    }

    // Nothing was written, so nothing can be lost; the destructor closes the descriptor.
    bool Finish() override { return true; }

private:
    FileSource() = default;

    // Gathers short reads until count bytes have arrived. End of file counts as failure, just like
    // an error, so true means the buffer is full.
    bool ReadAt(uint8_t* buffer, size_t count, uint64_t offset)
    {
        size_t got = 0;
        while (got < count) {
            ssize_t n = fs::Current().ReadAt(m_fd, buffer + got, count - got, off_t(offset + got));
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }

    int m_fd = -1;
    // Absolute file offsets of the next unread sample byte and, in m_end, of the end of the
    // samples.
    uint64_t m_at = 0;
    uint64_t m_end = 0;
};

// ALSA would print its own complaints about missing cards: our callers
// learn of failures from the results.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The error handler is global to the ALSA library, so it is installed once per process, before the
// first card listing or open. Devices may be opened from several threads, which call_once allows
// for.
void QuietAlsa()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaError); });
}

std::string DefaultAlsaName()
{
    const char* name = std::getenv("QUOVELLA_AUDIO_ALSA");
    // A variable that is set but empty counts as unset.
    return name && *name ? name : "default";
}

class AlsaEndpoint final : public Endpoint {
public:
    ~AlsaEndpoint() override
    {
        if (m_pcm)
            snd_pcm_close(m_pcm);
    }

    static WaveResult Make(uint32_t id, const WaveFormat& format, bool input,
                           std::unique_ptr<AlsaEndpoint>& out)
    {
        QuietAlsa();
        // The plughw device converts rate, channels and sample format where the card lacks them,
        // so more formats are accepted than the hardware has.
        std::string name = id == kWaveMapper ? DefaultAlsaName() : "plughw:" + std::to_string(id);
        std::unique_ptr<AlsaEndpoint> e(new AlsaEndpoint);
        if (snd_pcm_open(&e->m_pcm, name.c_str(), input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                         0) < 0) {
            // Keeps the destructor from closing a handle that was never opened.
            e->m_pcm = nullptr;
            return WaveResult::BadDevice;
        }
        const snd_pcm_format_t sample = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // Allows ALSA to resample (the 1) and asks for a latency of 250000 microseconds, a quarter
        // of a second. If this fails, the destructor closes the PCM again.
        if (snd_pcm_set_params(e->m_pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                               format.samplesPerSec, 1, 250000) < 0)
            return WaveResult::BadFormat;
        e->m_input = input;
        e->m_frameBytes = format.blockAlign;
        out = std::move(e);
        return WaveResult::Ok;
    }

    bool Transfer(uint8_t* data, uint32_t length) override
    {
        // ALSA counts frames, not bytes: 1000 bytes of 16-bit stereo are 1000 / 4 = 250 frames.
        // Prepare has already refused lengths that are not whole frames, so the division leaves
        // nothing over.
        snd_pcm_uframes_t left = length / m_frameBytes;
        while (left > 0) {
            snd_pcm_sframes_t n = m_input ? snd_pcm_readi(m_pcm, data, left) : snd_pcm_writei(m_pcm, data, left);
            if (n < 0) {
                // Recovers from an interrupted call, an underrun or overrun, or a suspended
                // stream, then retries with the same data and count, since the failed call moved
                // no frames. Other errors come back negative and end the transfer.
                if (snd_pcm_recover(m_pcm, int(n), 1) < 0)
                    return false;
                continue;
            }
            data += size_t(n) * m_frameBytes;
            left -= snd_pcm_uframes_t(n);
        }
        return true;
    }

    // Dropping discards what ALSA still buffers and stops the stream; preparing it again is what
    // lets the next Transfer work.
    void Drop() override
    {
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }

    bool Finish() override
    {
        int e = snd_pcm_close(m_pcm);
        // Cleared whatever the close returned, so that the destructor does not close the handle
        // twice.
        m_pcm = nullptr;
        return e == 0;
    }

private:
    AlsaEndpoint() = default;

    snd_pcm_t* m_pcm = nullptr;
    bool m_input = false;
    uint32_t m_frameBytes = 1;
};

uint32_t AlsaCardCount()
{
    QuietAlsa();
    uint32_t count = 0;
    // Starting from -1 asks for the first card; ALSA sets card back to -1 after the last one.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
        ++count;
    return count;
}

// The default id passes even with a count of zero; whether such a device exists is then found out
// by opening it.
bool IdFits(uint32_t id, uint32_t count) { return id == kWaveMapper || id < count; }

// A file set for the direction stands in for the sound cards, as the only device.
WaveResult CheckRequest(uint32_t id, const std::string& file, const WaveFormat& format)
{
    // The id is judged before the format, so a request wrong in both gets BadDevice. With a file
    // set, id 0 and the default id are accepted and id 1 is not.
    if (!IdFits(id, file.empty() ? AlsaCardCount() : 1))
        return WaveResult::BadDevice;
    if (!ValidPcm(format))
        return WaveResult::BadFormat;
    return WaveResult::Ok;
}

// Sets endpoint only when it returns Ok. Input files and ALSA streams are built through their own
// pointer types, which the Query functions also use for probing.
WaveResult MakeEndpoint(bool input, uint32_t id, const std::string& file, const WaveFormat& format,
                        std::unique_ptr<Endpoint>& endpoint)
{
    if (WaveResult r = CheckRequest(id, file, format); r != WaveResult::Ok)
        return r;
    if (!file.empty()) {
        if (!input)
            return FileSink::Make(file, format, endpoint);
        std::unique_ptr<FileSource> source;
        if (WaveResult r = FileSource::Make(file, format, source); r != WaveResult::Ok)
            return r;
        endpoint = std::move(source);
        return WaveResult::Ok;
    }
    std::unique_ptr<AlsaEndpoint> alsa;
    if (WaveResult r = AlsaEndpoint::Make(id, format, input, alsa); r != WaveResult::Ok)
        return r;
    endpoint = std::move(alsa);
    return WaveResult::Ok;
}

} // namespace

// The queue and worker thread every device has.
class WaveDevice {
public:
    // Output starts active and plays as soon as a header is queued, while input waits for
    // SetActive.
    WaveDevice(std::unique_ptr<Endpoint> endpoint, bool input, uint32_t blockAlign, WaveNoticeFn notice,
               void* instance)
        : m_endpoint(std::move(endpoint)), m_input(input), m_blockAlign(blockAlign), m_notice(notice),
          m_instance(instance), m_active(!input)
    {
        // Started in the body, when all members, including the mutex and the flags that Run reads,
        // are already constructed.
        m_worker = std::thread([this] { Run(); });
        Notify(WaveNotice::Open, nullptr);
    }

    ~WaveDevice()
    {
        // After a successful Close the worker is already joined, so nothing is left to do here and
        // Finish does not run a second time.
        if (m_worker.joinable()) {
            {
                std::lock_guard<std::mutex> hold(m_mutex);
                m_queue.clear();
                m_closing = true;
            }
            m_wake.notify_all();
            m_worker.join();
            m_endpoint->Finish();
        }
    }

    WaveResult Prepare(WaveHeader* h)
    {
        // A block must hold whole frames: with a blockAlign of 4, 1000 bytes pass and 1001 do not.
        if (!h || !h->data || h->bufferLength == 0 || h->bufferLength % m_blockAlign != 0)
            return WaveResult::InvalidHeader;
        if (h->flags & kHeaderInQueue)
            return WaveResult::StillPlaying;
        h->flags |= kHeaderPrepared;
        return WaveResult::Ok;
    }

    WaveResult Unprepare(WaveHeader* h)
    {
        if (!h)
            return WaveResult::InvalidHeader;
        // The worker changes the flags under this mutex, so the test and the clearing must happen
        // under it too.
        std::lock_guard<std::mutex> hold(m_mutex);
        if (h->flags & kHeaderInQueue)
            return WaveResult::StillPlaying;
        h->flags &= ~kHeaderPrepared;
        return WaveResult::Ok;
    }

    WaveResult Queue(WaveHeader* h)
    {
        if (!h)
            return WaveResult::InvalidHeader;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            if (!(h->flags & kHeaderPrepared))
                return WaveResult::Unprepared;
            if (h->flags & kHeaderInQueue)
                return WaveResult::StillPlaying;
            // Drops the done mark of an earlier round and keeps the prepared one, so a header can
            // be queued again without preparing it anew: 0x3 becomes 0x12 here and 0x3 again when
            // it is finished.
            h->flags = (h->flags & ~kHeaderDone) | kHeaderInQueue;
            if (m_input)
                h->bytesRecorded = 0;
            // The queue stores the caller's pointer, so header and data must stay alive until the
            // Done notice.
            m_queue.push_back(h);
        }
        m_wake.notify_all();
        return WaveResult::Ok;
    }

    // The worker looks at m_active only between blocks, so a block already in Transfer is finished
    // after a pause.
    void SetActive(bool active)
    {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_active = active;
        }
        m_wake.notify_all();
    }

    WaveResult Reset()
    {
        std::deque<WaveHeader*> returned;
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            // The wait below releases the mutex, and this flag keeps the worker from starting
            // another block in that time.
            m_resetting = true;
            // The endpoint may only be dropped once Transfer has returned, so Reset can block for
            // as long as the current block takes.
            m_idle.wait(hold, [this] { return !m_busy; });
            m_endpoint->Drop();
            returned.swap(m_queue);
            for (WaveHeader* h : returned)
                h->flags = (h->flags & ~kHeaderInQueue) | kHeaderDone;
            // Capture goes back to stopped; headers added after a reset are not filled until
            // Start.
            if (m_input)
                m_active = false;
            m_resetting = false;
        }
        m_wake.notify_all();
        // These notices run on the thread that called Reset, in queue order and without the mutex,
        // so the notice function may queue headers again.
        for (WaveHeader* h : returned)
            Notify(WaveNotice::Done, h);
        return WaveResult::Ok;
    }

    WaveResult Close()
    {
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            // A block in transfer stays at the front of the queue until it is done, so an empty
            // queue also means that no Transfer is running. When StillPlaying is returned nothing
            // has changed and the device goes on working.
            if (!m_queue.empty())
                return WaveResult::StillPlaying;
            m_closing = true;
        }
        m_wake.notify_all();
        // Waits for a last Done notice still running on the worker. For the same reason Close must
        // not be called from a notice on that thread, which cannot join itself.
        m_worker.join();
        // Finish comes first in the condition so that it runs even when a block has failed.
        // m_failed needs no lock once the worker has ended.
        const bool kept = m_endpoint->Finish() && !m_failed;
        Notify(WaveNotice::Close, nullptr);
        return kept ? WaveResult::Ok : WaveResult::Error;
    }

private:
    void Notify(WaveNotice notice, WaveHeader* h)
    {
        if (m_notice)
            m_notice(m_instance, notice, h);
    }

    void Run()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        for (;;) {
            // Sleeps until there is a block to move or the device closes. Each change that can
            // make this true is followed by a notify on m_wake.
            m_wake.wait(hold, [this] {
                return m_closing || (m_active && !m_resetting && !m_queue.empty() && !m_exhausted);
            });
            if (m_closing)
                return;
            WaveHeader* h = m_queue.front();
            // The header stays in the queue with its flag set while the lock is off, so Queue and
            // Unprepare refuse it. Queue may append others meanwhile, and Reset waits on m_busy
            // before it touches the queue.
            m_busy = true;
            hold.unlock();
            const bool moved = m_endpoint->Transfer(h->data, h->bufferLength);
            hold.lock();
            m_busy = false;
            // Reset may wake here, but it gets the mutex only after the flags below are settled,
            // or when the worker waits again.
            m_idle.notify_all();
            if (!moved) {
                if (m_input) {
                    // Nothing more to capture: the headers wait for a reset.
                    m_exhausted = true;
                    continue;
                }
                // A sink that fails still gives its blocks back in time, so
                // the writer keeps its pace; Close reports the loss.
                m_failed = true;
            }
            m_queue.pop_front();
            if (m_input)
                h->bytesRecorded = h->bufferLength;
            // Marked done before the notice goes out, so the notice function can queue or
            // unprepare this header at once.
            h->flags = (h->flags & ~kHeaderInQueue) | kHeaderDone;
            // The notice function may call Queue, which locks this same non-recursive mutex.
            hold.unlock();
            Notify(WaveNotice::Done, h);
            hold.lock();
        }
    }

    // Used without m_mutex during Transfer; m_busy keeps Reset's Drop apart from it, and Finish
    // runs only after the worker is joined.
    std::unique_ptr<Endpoint> m_endpoint;
    const bool m_input;
    const uint32_t m_blockAlign;
    const WaveNoticeFn m_notice;
    void* const m_instance;

    std::mutex m_mutex;
    // m_wake tells the worker to look at the state again; m_idle tells Reset that a transfer has
    // ended.
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<WaveHeader*> m_queue;
    bool m_active;
    bool m_busy = false;
    bool m_resetting = false;
    bool m_closing = false;
    // Set when an input transfer fails and not cleared afterwards, so this device fills no more
    // headers.
    bool m_exhausted = false;
    bool m_failed = false;
    std::thread m_worker;
};

void SetOutputFile(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_filesMutex);
    // An empty path removes the setting, which makes FileFor look at the environment variable
    // again.
    g_outputFile = path.empty() ? std::nullopt : std::optional<std::string>(path);
}

void SetInputFile(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_filesMutex);
    g_inputFile = path.empty() ? std::nullopt : std::optional<std::string>(path);
}

// ---- output

WaveOut::WaveOut(std::unique_ptr<WaveDevice> device) : m_device(std::move(device)) {}
// Defined here because the header only declares WaveDevice, and unique_ptr needs the complete type
// to delete it.
WaveOut::~WaveOut() = default;

uint32_t WaveOut::DeviceCount() { return OutputFile().empty() ? AlsaCardCount() : 1; }

WaveResult WaveOut::Query(uint32_t id, const WaveFormat& format)
{
    const std::string file = OutputFile();
    if (WaveResult r = CheckRequest(id, file, format); r != WaveResult::Ok)
        return r;
    // A file device takes whatever format passed the check. No sink is made for the test, as that
    // would begin replacing the target file.
    if (!file.empty())
        return WaveResult::Ok;
    // The probe really opens the PCM and sets its parameters, then closes it on return. A device
    // that cannot be opened at that moment therefore gives BadDevice.
    std::unique_ptr<AlsaEndpoint> probe;
    return AlsaEndpoint::Make(id, format, false, probe);
}

WaveResult WaveOut::Open(std::unique_ptr<WaveOut>& out, uint32_t id, const WaveFormat& format,
                         WaveNoticeFn notice, void* instance)
{
    std::unique_ptr<Endpoint> endpoint;
    if (WaveResult r = MakeEndpoint(false, id, OutputFile(), format, endpoint); r != WaveResult::Ok)
        return r;
    // The Open notice is sent from the WaveDevice constructor, before out is set, so the notice
    // function cannot use out yet.
    out.reset(new WaveOut(std::make_unique<WaveDevice>(std::move(endpoint), false, format.blockAlign, notice,
                                                       instance)));
    return WaveResult::Ok;
}

WaveResult WaveOut::Prepare(WaveHeader* header) { return m_device->Prepare(header); }
WaveResult WaveOut::Unprepare(WaveHeader* header) { return m_device->Unprepare(header); }
WaveResult WaveOut::Write(WaveHeader* header) { return m_device->Queue(header); }

WaveResult WaveOut::Pause()
{
    m_device->SetActive(false);
    return WaveResult::Ok;
}

WaveResult WaveOut::Restart()
{
    m_device->SetActive(true);
    return WaveResult::Ok;
}

WaveResult WaveOut::Reset() { return m_device->Reset(); }
WaveResult WaveOut::Close() { return m_device->Close(); }

// ---- input

WaveIn::WaveIn(std::unique_ptr<WaveDevice> device) : m_device(std::move(device)) {}
WaveIn::~WaveIn() = default;

uint32_t WaveIn::DeviceCount() { return InputFile().empty() ? AlsaCardCount() : 1; }

WaveResult WaveIn::Query(uint32_t id, const WaveFormat& format)
{
    const std::string file = InputFile();
    if (WaveResult r = CheckRequest(id, file, format); r != WaveResult::Ok)
        return r;
    if (!file.empty()) {
        std::unique_ptr<FileSource> probe;
        // Unlike output, the file itself decides: its header is parsed and must match the format.
        // The probe closes the file on return.
        return FileSource::Make(file, format, probe);
    }
    std::unique_ptr<AlsaEndpoint> probe;
    return AlsaEndpoint::Make(id, format, true, probe);
}

WaveResult WaveIn::Open(std::unique_ptr<WaveIn>& in, uint32_t id, const WaveFormat& format,
                        WaveNoticeFn notice, void* instance)
{
    std::unique_ptr<Endpoint> endpoint;
    if (WaveResult r = MakeEndpoint(true, id, InputFile(), format, endpoint); r != WaveResult::Ok)
        return r;
    // The device opens stopped, so buffers can be added before Start without losing the first
    // samples of a file.
    in.reset(new WaveIn(std::make_unique<WaveDevice>(std::move(endpoint), true, format.blockAlign, notice,
                                                     instance)));
    return WaveResult::Ok;
}

WaveResult WaveIn::Prepare(WaveHeader* header) { return m_device->Prepare(header); }
WaveResult WaveIn::Unprepare(WaveHeader* header) { return m_device->Unprepare(header); }
WaveResult WaveIn::AddBuffer(WaveHeader* header) { return m_device->Queue(header); }

WaveResult WaveIn::Start()
{
    m_device->SetActive(true);
    return WaveResult::Ok;
}

WaveResult WaveIn::Reset() { return m_device->Reset(); }
WaveResult WaveIn::Close() { return m_device->Close(); }

} // namespace platform::audio
