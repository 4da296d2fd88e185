// The kit's data-access and export calls over its session: a private folder
// (mkdtemp) holding LibreOffice's profile and the converted PDFs, and the
// cache that keeps each conversion and its text stream for the session.
#include "adapters/docview/kit.h"

#include "base/sdlogger.h"
#include "adapters/docview/mail.h"
#include "adapters/docview/office.h"
#include "platform/fs/fs.h"
#include "adapters/pdf/pdfkit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

// ------------------------------------------------------------ handles

namespace docview {
struct Converted;
}

// What a DAHandle points to. The path, size and time are taken once, at opening, and later form
// the cache key, so a document opened again after its file was saved gets a conversion of its own.
struct DADocument {
    std::string path;  // absolute, links resolved
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    const docview::FileKind* kind = nullptr;
    uint32_t charSet = kDACharSetGuess;
    uint32_t formatting = 0;
    uint32_t graphics = 0;
    // Null until Prepare succeeds. It is shared with the session's cache and with other open
    // documents of the same content, but the converted PDF file itself belongs to the session's
    // folder.
    std::shared_ptr<docview::Converted> converted;
};

// The document is borrowed, not owned: it has to stay open until EXRunExport has returned.
struct EXExport {
    DADocument* document = nullptr;
    uint32_t format = 0;
    std::string path;
};

namespace docview {

// A document turned into pages: the PDF (or picture) read for it, and its
// text stream once made.
struct Converted {
    // For PDF and picture documents this is the source file itself, not a copy in the session's
    // folder.
    std::string pdf;
    std::string pictureKind;  // MIME type of a picture, else empty
    std::mutex mutex;         // guards what follows
    // Set after a failed reading too. The failure code in textCode is then given to each later
    // caller without opening the PDF again.
    bool textDone = false;
    uint32_t textCode = kKitOk;
    std::shared_ptr<const TextStream> text;
};

namespace {

// What a conversion's result depends on.
struct Key {
    // Size and time stand for the file's contents, and import for the way they are read. Without
    // import, one text file read as UTF-8 and as Windows text would share a single PDF.
    std::string path;
    off_t size;
    int64_t modified;
    int import;
    bool operator<(const Key& o) const
    {
        return std::tie(path, size, modified, import) < std::tie(o.path, o.size, o.modified, o.import);
    }
};

// Deletes depth first, since a folder has to be empty before it can go. The names "." and ".." are
// skipped because following them would make the recursion loop or climb out of the tree. A path
// that cannot be looked up is left alone.
void RemoveTree(const std::string& path)
{
    auto& fs = platform::fs::Current();
    struct stat st {};
    if (fs.LinkStat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (fs.ListFolder(path.c_str(), names) == 0)
            for (const std::string& name : names)
                if (name != "." && name != "..")
                    RemoveTree(path + "/" + name);
        (void)fs.RemoveFolder(path.c_str());  // a folder left behind in the temporary root only costs space
    } else {
        (void)fs.Remove(path.c_str());  // a conversion left behind in the temporary root only costs space
    }
}

// A TMPDIR that is set but empty counts as unset; otherwise the session's folder would be made
// directly under the root.
std::string TempRoot()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// The state all documents of the process share. There are two locks with a fixed order:
// convertLock first, then mutex. Taking convertLock while holding mutex could deadlock with
// Prepare, which takes mutex while it holds convertLock.
class Session {
public:
    static Session& Get()
    {
        // Made on first use, so documents can be opened without DAInit. Its destructor runs at
        // process exit and removes the folder if DADeInit has not done so.
        static Session session;
        return session;
    }

    // The file layer is made first, so that it is still there when the
    // session removes its folder at exit.
    Session() { (void)platform::fs::System(); }
    ~Session() { Clear(); }

    std::mutex mutex;  // guards every member below but the conversion lock
    int inits = 0;
    // Keeps the folder alive. While this is above zero DADeInit clears nothing, so a conversion
    // under way for an open document does not lose its files.
    int openDocuments = 0;
    std::string folder;  // empty until the first conversion
    bool profileReady = false;
    // Numbers the job folders: job-1, job-2 and so on. Clear does not reset it, and a failed job
    // uses up its number, so a retry does not meet the leftovers of the earlier attempt.
    uint64_t serial = 0;
    std::map<Key, std::shared_ptr<Converted>> cache;
    std::chrono::milliseconds limit{120000};
    std::string program = "soffice";
    // Atomic because Prepare raises it without holding mutex and ConversionCount reads it the same
    // way. It counts conversions started, failed ones included, but not cache hits.
    std::atomic<size_t> conversions{0};
    // LibreOffice converts one document at a time.
    std::mutex convertLock;

    // The session's folder, made on first use. Called with mutex held.
    uint32_t Folder(std::string* out)
    {
        // The member is set only once the folder exists, so after a failure the next conversion
        // tries again.
        if (folder.empty()) {
            std::string name = TempRoot() + "/qvdocview-XXXXXX";
            if (platform::fs::Current().MakeTempFolder(name) != 0) {
                SDLogPPErrorF("The kit cannot make its session folder: %s", std::strerror(errno));
                return kKitFileCreateFailed;
            }
            folder = name;
        }
        *out = folder;
        return kKitOk;
    }

    // Expects mutex to be held, except in the destructor. Cache, folder and profile go together: a
    // cached entry names a PDF inside the folder, and the profile lives there too, so keeping
    // either would leave paths to deleted files. The next conversion then starts with a new
    // folder.
    void Clear()
    {
        cache.clear();
        if (!folder.empty())
            RemoveTree(folder);
        folder.clear();
        profileReady = false;
    }
};

// Whether the file's bytes are UTF-8 throughout (a leading byte-order mark
// included).
bool IsUtf8File(const std::string& path)
{
    auto& fs = platform::fs::Current();
    const int fd = fs.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    // A file that cannot be opened counts as not UTF-8, so ImportOf falls back to Windows text.
    if (fd < 0)
        return false;
    std::string data;
    char buffer[65536];
    ssize_t n;
    // The first 16 MiB decide.
    while (data.size() < (size_t{16} << 20) && (n = fs.Read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<size_t>(n));
    (void)fs.Close(fd);  // nothing was written through it
    // Unsigned bytes matter here: with a signed char, bytes from 0x80 up would be negative and
    // would pass the ASCII test below.
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    const size_t size = data.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        size_t extra;
        uint32_t cp;
        // The lead byte tells how many continuation bytes follow and gives the code point's top
        // bits. For E2 82 AC, extra is 2 and cp starts at 0x02; the loop makes it 0x82 and then
        // 0x20AC, the euro sign.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence would run past the data read. In a 10-byte file with a two-byte lead at
        // index 9, 9 + 1 >= 10 holds and the answer is false. Only data of exactly 16 MiB is
        // accepted here.
        if (i + extra >= size) {
            // A sequence cut by the 16 MiB window is not held against it.
            return size == (size_t{16} << 20) || i + extra < size;
        }
        for (size_t k = 1; k <= extra; ++k) {
            // This is where most Windows text drops out: an accented letter such as E9 followed by
            // a space (20) lacks the 10xxxxxx pattern of a continuation byte.
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Rejects forms that decode but are not valid UTF-8: longer encodings than needed (C0 80
        // gives 0 with extra 1), values above 0x10FFFF, and surrogates.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Chooses how LibreOffice is to read the file. For plain text without a forced character set this
// reads up to 16 MiB of it, which is why Prepare calls it before taking any lock.
office::Import ImportOf(const DADocument& d)
{
    switch (d.kind->route) {
    case Route::Calc: return office::Import::Calc;
    case Route::Html:
    case Route::Mail: return office::Import::Html;
    case Route::Text:
        // Any other value of the option, not just kDACharSetGuess, leads to the guess from the
        // file's bytes.
        if (d.charSet == kDACharSetWindows1252)
            return office::Import::TextWindows;
        return IsUtf8File(d.path) ? office::Import::TextUtf8 : office::Import::TextWindows;
    default: return office::Import::Writer;
    }
}

// Makes sure the document has its pages: converts once per session.
uint32_t Prepare(DADocument* d)
{
    // A document keeps its pages once it has them; only a change of character set on plain text
    // makes it come here again.
    if (d->converted)
        return kKitOk;
    // These kinds are read directly, so they need neither LibreOffice nor the session's folder,
    // and they do not enter the cache.
    if (d->kind->route == Route::Pdf || d->kind->route == Route::Picture) {
        auto c = std::make_shared<Converted>();
        c->pdf = d->path;
        if (d->kind->route == Route::Picture)
            c->pictureKind = d->kind->mime;
        d->converted = std::move(c);
        return kKitOk;
    }

    Session& s = Session::Get();
    const office::Import import = ImportOf(*d);
    // The key holds the import chosen, not the option set. A text file guessed to be Windows text
    // and the same file with that character set forced therefore share one conversion.
    const Key key{d->path, d->size, d->modified, static_cast<int>(import)};
    {
        // A first look under the short lock only, so that documents already converted do not wait
        // behind another one's conversion.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (auto it = s.cache.find(key); it != s.cache.end()) {
            d->converted = it->second;
            return kKitOk;
        }
    }

    // Held to the end of the function, through the whole conversion, while mutex is released
    // before the slow work so that other calls on the session can go on.
    std::lock_guard<std::mutex> one(s.convertLock);
    office::Job job;
    std::string folder;
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Another thread may have converted it while this one waited.
        if (auto it = s.cache.find(key); it != s.cache.end()) {
            d->converted = it->second;
            return kKitOk;
        }
        if (const uint32_t code = s.Folder(&folder))
            return code;
        // Done once for each session folder. The flag is set only after both steps succeed, so a
        // failure is retried by the next conversion.
        if (!s.profileReady) {
            const std::string profile = folder + "/profile";
            // EEXIST is accepted because an earlier attempt may have made the folder and then
            // failed to write the profile into it.
            if (platform::fs::Current().MakeFolder(profile.c_str(), 0700) != 0 && errno != EEXIST) {
                SDLogPPErrorF("The kit cannot make LibreOffice's profile: %s", std::strerror(errno));
                return kKitFileCreateFailed;
            }
            if (const int e = office::PrepareProfile(profile)) {
                SDLogPPErrorF("The kit cannot write LibreOffice's profile: %s", std::strerror(e));
                return kKitFileCreateFailed;
            }
            s.profileReady = true;
        }
        // Everything needed from the session is copied while mutex is held; a new time limit or
        // program set from now on applies to the next job.
        serial = ++s.serial;
        job.program = s.program;
        job.limit = s.limit;
    }
    job.profile = folder + "/profile";
    job.outdir = folder + "/job-" + std::to_string(serial);
    job.import = import;
    job.input = d->path;
    if (platform::fs::Current().MakeFolder(job.outdir.c_str(), 0700) != 0)
        return kKitFileCreateFailed;

    // For a message in job-3, the page is job-3/message.html and the PDF goes to job-3/pdf. The
    // cache key still describes the message file, not the page made from it.
    if (d->kind->route == Route::Mail) {
        // The message becomes an HTML page first, which LibreOffice converts.
        std::string html;
        const uint32_t code = mail::MessageToHtml(d->path, &html);
        if (code != kKitOk)
            return code;
        job.input = job.outdir + "/message.html";
        if (platform::fs::ReplaceFileContents(job.input, html.data(), html.size()) != 0)
            return kKitFileCreateFailed;
        // The PDF is written beside it, under the page's name.
        const std::string pdfdir = job.outdir + "/pdf";
        if (platform::fs::Current().MakeFolder(pdfdir.c_str(), 0700) != 0)
            return kKitFileCreateFailed;
        job.outdir = pdfdir;
    }

    ++s.conversions;
    std::string pdf;
    // A failure is returned without being cached, so the next call for this document converts
    // again, for instance after the time limit was raised.
    const uint32_t code = office::Convert(job, &pdf);
    if (code != kKitOk)
        return code;
    auto c = std::make_shared<Converted>();
    c->pdf = pdf;
    std::lock_guard<std::mutex> lock(s.mutex);
    // The entry is published only when the PDF is complete, so a cache hit can be used without
    // further checks. The map takes a copy of the pointer first, because the next line moves it
    // away.
    s.cache[key] = c;
    d->converted = std::move(c);
    return kKitOk;
}

// Gives the text stream, converting first if need be and building the stream once for each
// Converted. Documents sharing a conversion share the stream too, which is handed out as const for
// that reason.
uint32_t TextOf(DADocument* d, std::shared_ptr<const TextStream>* out)
{
    if (const uint32_t code = Prepare(d))
        return code;
    Converted& c = *d->converted;
    // Locks this conversion only. A second document with the same content waits here and then
    // finds the stream ready, while other documents are not held up.
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.textDone) {
        std::string error;
        std::unique_ptr<platform::pdf::Document> pdf =
            c.pictureKind.empty() ? platform::pdf::Document::OpenPath(c.pdf, &error)
                                  : platform::pdf::Document::OpenPicturePath(c.pdf, c.pictureKind, &error);
        // The reason goes to the log; callers see only the code for a corrupt file, now and on
        // each later call.
        if (!pdf) {
            SDLogPPErrorF("The kit cannot read '%s': %s", c.pdf.c_str(), error.c_str());
            c.textCode = kKitFileCorrupt;
        } else {
            auto stream = std::make_shared<TextStream>();
            c.textCode = BuildTextStream(*pdf, stream.get());
            // The stream is kept only on success, so a partly built one is not handed out.
            if (c.textCode == kKitOk)
                c.text = std::move(stream);
        }
        c.textDone = true;
    }
    if (c.textCode != kKitOk)
        return c.textCode;
    *out = c.text;
    return kKitOk;
}

// Answers null for a code without a text, such as 0 or 49, and DAGetErrorString then writes the
// number instead.
const char* ErrorText(uint32_t code)
{
    switch (code) {
    case 1: return "The passed or generated file ID is invalid";
    case 2: return "The filter DLL for this file type could not be loaded.";
    case 3: return "The filter DLL could not allocate enough memory";
    case 4: return "No filter available for this file type";
    case 5: return "The display window could not be initialized";
    case 6: return "The chunker (SCCCH.DLL) could not be initialized";
    case 7: return "The file could not be opened";
    case 8: return "An unknown error has occurred";
    case 9: return "The file is corrupt";
    case 10: return "The file is empty";
    case 11: return "The file is password protected or encrypted";
    case 12: return "The filter could not open additional files needed to view";
    case 13: return "Not enough memory for an allocation";
    case 14: return "The file is in an unsupported format";
    case 15: return "One or more of the passed in parameters is invalid";
    case 16: return "No file is currently open";
    case 17: return "This feature is not supported in this build";
    case 18: return "An unknown error has occurred";
    case 19: return "A display engine is not available for this file type";
    case 20: return "User cancelled";
    case 21: return "Module has not yet been initialized";
    case 22: return "Page just drawn is the last in the file";
    case 23: return "Requested page doesn't exist or isn't yet available";
    case 24: return "Message Handled";
    case 25: return "The requested item could not be found";
    case 26: return "Raw text is disabled";
    case 27: return "Filter timed out";
    case 28: return "SCCVW_MACINIT message process failed";
    case 29: return "Another print process is already in progress";
    case 30: return "Insufficient memory to perform the operation";
    case 31: return "Unexpected EOF in file";
    case 32: return "User aborted or exception trapped";
    case 33: return "Character mapping routines failed";
    case 34: return "Error while creating file";
    case 35: return "More";
    case 36: return "Viewer bailed out";
    case 37: return "No Item";
    case 38: return "File has changed unexpectedly";
    case 39: return "Exception in filter: access violation";
    case 40: return "Exception in filter: divide by zero";
    case 41: return "Exception in filter: other exception";
    case 42: return "Filter failed scramble test";
    case 43: return "Bitmap tile size exceeded maximum";
    case 44: return "RFA remote data error";
    case 45: return "The requested data is not yet available";
    case 46: return "The provided buffer is not large enough to contain the result";
    case 47: return "Error writing to file";
    case 48: return "A memory leak was detected";
    case 50: return "The callback function was not handled or does not exist";
    case 51: return "No data to render - used by MULTIMEDIA display engine";
    case 128: return "A system call failed";
    case 256: return "No file is currently open";
    case 325: return "The path is not valid";
    case 336: return "The document refers to an outside URL";
    default: return nullptr;
    }
}

}  // namespace

// ------------------------------------------------------------ C++ side

uint32_t DocumentKind(DAHandle document, const FileKind** kind)
{
    if (!document || !kind)
        return kKitBadParameter;
    *kind = document->kind;
    return kKitOk;
}

// May run a whole conversion before it returns. For converted kinds the path lies in the session's
// folder, so it is good only until the session is cleared; keeping the document open prevents
// DADeInit from doing that.
uint32_t DocumentPdf(DAHandle document, std::string* path)
{
    if (!document || !path)
        return kKitBadParameter;
    if (const uint32_t code = Prepare(document))
        return code;
    *path = document->converted->pdf;
    return kKitOk;
}

uint32_t DocumentText(DAHandle document, std::shared_ptr<const TextStream>* text)
{
    if (!document || !text)
        return kKitBadParameter;
    return TextOf(document, text);
}

void SetConversionTimeLimit(std::chrono::milliseconds limit)
{
    Session& s = Session::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.limit = limit;
}

void SetOfficeProgram(const std::string& program)
{
    Session& s = Session::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.program = program;
}

size_t ConversionCount()
{
    // Read without the session's lock, so asking does not wait for one.
    return Session::Get().conversions.load();
}

void UseFileSystem(platform::fs::FileSystem* fs)
{
    static std::unique_ptr<platform::fs::ScopedFileSystem> scope;
    // The old scope has to end before the new one begins. A plain assignment would build the new
    // scope first and destroy the old one after it. With null, no replacement is left in place.
    scope.reset();
    if (fs)
        scope = std::make_unique<platform::fs::ScopedFileSystem>(*fs);
}

}  // namespace docview

// ------------------------------------------------------------ C calls

using docview::Session;

extern "C" {

uint32_t DAInit()
{
    Session& s = Session::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.inits;
    return kKitOk;
}

// Calls are counted: after two DAInit calls the first DADeInit leaves 1 and clears nothing. A
// surplus call is harmless to the count, which stays at 0, and still answers success.
uint32_t DADeInit()
{
    Session& s = Session::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.inits > 0)
        --s.inits;
    // The session ends with the last user, unless a document is still open
    // on its files.
    if (s.inits == 0 && s.openDocuments == 0)
        s.Clear();
    return kKitOk;
}

// Checks the file and finds its kind but converts nothing; that waits until pages or text are
// asked for. On success the caller owns the handle and gives it back through DACloseDocument.
// After the first check *document is null on every failure.
uint32_t DAOpenDocument(DAHandle* document, uint32_t specType, const char* path, uint32_t flags)
{
    (void)flags;
    if (!document)
        return kKitBadParameter;
    *document = nullptr;
    if (specType != kDASpecAnsiPath || !path)
        return kKitBadParameter;
    if (!*path)
        return kKitInvalidPath;
    // LibreOffice is given the absolute path, links resolved.
    char* resolved = ::realpath(path, nullptr);
    if (!resolved)
        return kKitFileOpenFailed;
    std::string real(resolved);
    std::free(resolved);

    auto& fs = platform::fs::Current();
    const int fd = fs.Open(real.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return kKitFileOpenFailed;
    struct stat st {};
    // Asked of the open descriptor, so size, time and file type describe the file that was really
    // opened. Folders and devices are refused here.
    const bool stated = fs.FileStat(fd, &st) == 0;
    (void)fs.Close(fd);  // nothing was written through it
    if (!stated || !S_ISREG(st.st_mode))
        return kKitFileOpenFailed;
    // An empty file gets its own code before its kind is looked up.
    if (st.st_size == 0)
        return kKitFileEmpty;

    const std::string mime = docview::MimeOfFile(real);
    // An unknown type arrives here as an empty string and finds no row, so it is reported as an
    // unsupported format.
    const docview::FileKind* kind = docview::KindOfFile(real, mime);
    if (!kind) {
        SDLogPPInfoF("The kit cannot show '%s' (%s)", real.c_str(), mime.empty() ? "unknown kind" : mime.c_str());
        return kKitFormatNotSupported;
    }
    auto* d = new DADocument;
    d->path = std::move(real);
    d->size = st.st_size;
    // Whole nanoseconds, so that two saves within one second still give different keys: 5 s and 7
    // ns become 5000000007.
    d->modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    d->kind = kind;
    Session& s = Session::Get();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Counted only once nothing can fail any more, so that each successful opening is matched
        // by one DACloseDocument.
        ++s.openDocuments;
    }
    *document = d;
    return kKitOk;
}

uint32_t DASetOption(DAHandle document, uint32_t optionId, const void* value, uint32_t size)
{
    // Every option is exactly four bytes; any other size is refused before the value is read.
    if (!document || !value || size != sizeof(uint32_t))
        return kKitBadParameter;
    uint32_t v = 0;
    // Copied byte by byte because the caller's pointer need not be aligned for a 32-bit value.
    std::memcpy(&v, value, sizeof v);
    switch (optionId) {
    case kDAOptionInputCharSet:
        // Setting the same value again keeps the pages. A real change on plain text drops only
        // this document's reference: the cache still holds the earlier conversion, so switching
        // back finds it without running LibreOffice.
        if (v != document->charSet) {
            document->charSet = v;
            // Another character set is another conversion.
            if (document->kind->route == docview::Route::Text)
                document->converted.reset();
        }
        break;
    case kDAOptionExportFormatting: document->formatting = v; break;
    case kDAOptionExportGraphics: document->graphics = v; break;
    default: break;  // options of the original kit that change nothing here
    }
    return kKitOk;
}

uint32_t DACloseDocument(DAHandle document)
{
    if (!document)
        return kKitBadParameter;
    // The handle is invalid from here on, as is the document pointer in any export still open on
    // it. The shared conversion lives on in the cache.
    delete document;
    Session& s = Session::Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The session stays (a caller that never initialised keeps its cache
    // until the process ends).
    if (s.openDocuments > 0)
        --s.openDocuments;
    return kKitOk;
}

// The text is cut to fit and still ends in a zero: with size 10, "The file is empty" becomes "The
// file " and the terminator. An unknown code is not an error; it gives a text with its number.
uint32_t DAGetErrorString(uint32_t code, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return kKitBadParameter;
    const char* text = docview::ErrorText(code);
    if (text)
        std::snprintf(buffer, size, "%s", text);
    else
        std::snprintf(buffer, size, "Unknown error code %u", code);
    return kKitOk;
}

// Only checks and records the request. The output file is not touched and the document not
// converted before EXRunExport, so problems with either show up there.
uint32_t EXOpenExport(DAHandle document, uint32_t outputFormat, uint32_t specType, const char* outputPath,
                      uint32_t flags, uint32_t reserved, EXCallback callback, void* callbackData,
                      EXHandle* exportHandle)
{
    (void)flags;
    (void)reserved;
    (void)callback;  // the export runs through without asking anything
    (void)callbackData;
    if (!exportHandle)
        return kKitBadParameter;
    *exportHandle = nullptr;
    if (!document || specType != kDASpecAnsiPath || !outputPath)
        return kKitBadParameter;
    if (!*outputPath)
        return kKitInvalidPath;
    if (outputFormat != kEXFormatPageXml && outputFormat != kEXFormatWordOffsetXml)
        return kKitUnsupportedFeature;
    *exportHandle = new EXExport{document, outputFormat, outputPath};
    return kKitOk;
}

// Does the export's work: fetches the shared text stream, converting if no one has yet, builds the
// XML in memory and then writes it in one step. If the text cannot be had, an existing output file
// is left as it was. Running the same handle again writes the file anew.
uint32_t EXRunExport(EXHandle exportHandle)
{
    if (!exportHandle || !exportHandle->document)
        return kKitBadParameter;
    std::shared_ptr<const docview::TextStream> text;
    if (const uint32_t code = docview::TextOf(exportHandle->document, &text))
        return code;
    const std::string xml = exportHandle->format == kEXFormatPageXml ? docview::PageXmlOf(*text)
                                                                     : docview::WordOffsetXmlOf(*text);
    const int e = platform::fs::ReplaceFileContents(exportHandle->path, xml.data(), xml.size());
    if (e == 0)
        return kKitOk;
    SDLogPPErrorF("The kit cannot write '%s': %s", exportHandle->path.c_str(), std::strerror(e));
    // Errors about the path or the right to write there, such as a missing folder (ENOENT), count
    // as failing to create the file; others, such as a full disk (ENOSPC), as failing to write it.
    return e == ENOENT || e == EACCES || e == ENOTDIR || e == EPERM ? kKitFileCreateFailed : kKitFileWriteFailed;
}

uint32_t EXCloseExport(EXHandle exportHandle)
{
    if (!exportHandle)
        return kKitBadParameter;
    // Frees the handle alone; the output file stays, and the document remains open for its owner
    // to close.
    delete exportHandle;
    return kKitOk;
}

}  // extern "C"
