// File kinds: libmagic names a file's contents by MIME type, and one table
// turns that into the kit's type number (inside the ranges the viewer sorts
// into categories: word processing 1000-1199 and 1300-1322, spreadsheets
// 1400-1459, graphics 1500-1649, text 4000, HTML 4038, bitmaps 5000-5015)
// and the route by which the kind becomes pages.
#include "adapters/docview/kit.h"

#include "base/sdlogger.h"

#include <magic.h>

#include <mutex>

namespace docview {

// The table is built on the first call and lives until the process ends, so a pointer to one of
// its rows can be kept without owning it, as DADocument does with its kind. Growing or reordering
// it at run time would break those pointers.
const std::vector<FileKind>& KnownKinds()
{
    static const std::vector<FileKind> kinds = {
        {1000, "application/msword", "Microsoft Word", Route::Writer},
        {1001, "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "Microsoft Word 2007",
         Route::Writer},
        {1002, "text/rtf", "Rich Text Format", Route::Writer},
        {1003, "application/rtf", "Rich Text Format", Route::Writer},
        {1004, "application/vnd.oasis.opendocument.text", "OpenDocument Text", Route::Writer},
        {1005, "application/vnd.wordperfect", "WordPerfect", Route::Writer},
        {1006, "application/vnd.ms-word.document.macroEnabled.12", "Microsoft Word 2007 with macros", Route::Writer},
        {1007, "application/vnd.sun.xml.writer", "StarOffice Writer", Route::Writer},
        {1300, "message/rfc822", "Internet mail message", Route::Mail},
        {1400, "application/vnd.ms-excel", "Microsoft Excel", Route::Calc},
        {1401, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "Microsoft Excel 2007",
         Route::Calc},
        {1402, "application/vnd.oasis.opendocument.spreadsheet", "OpenDocument Spreadsheet", Route::Calc},
        {1403, "text/csv", "Comma-separated values", Route::Calc},
        {1404, "application/csv", "Comma-separated values", Route::Calc},
        {1500, "application/pdf", "Portable Document Format", Route::Pdf},
        {4000, "text/plain", "Plain text", Route::Text},
        {4038, "text/html", "HTML", Route::Html},
        {4044, "application/xhtml+xml", "XHTML", Route::Html},
        {5000, "image/png", "PNG picture", Route::Picture},
        {5001, "image/jpeg", "JPEG picture", Route::Picture},
        {5002, "image/gif", "GIF picture", Route::Picture},
        {5003, "image/bmp", "Windows bitmap", Route::Picture},
        {5004, "image/x-ms-bmp", "Windows bitmap", Route::Picture},
        {5005, "image/tiff", "TIFF picture", Route::Picture},
    };
    return kinds;
}

// Compares the whole string, case included, and answers the first row that matches, or null. An
// empty type, which MimeOfFile gives on failure, matches no row.
const FileKind* KindOfMime(std::string_view mime)
{
    for (const FileKind& kind : KnownKinds())
        if (mime == kind.mime)
            return &kind;
    return nullptr;
}

const FileKind* KindOfFile(const std::string& path, std::string_view mime)
{
    // The exact lookup has to come first: text/html, text/csv and text/rtf also begin with "text/"
    // and would otherwise end up as plain text.
    if (const FileKind* kind = KindOfMime(mime))
        return kind;
    // Text types without a row of their own, such as text/x-c, are shown as plain text.
    if (mime.substr(0, 5) == "text/")
        return KindOfMime("text/plain");
    // These types name only the container that old Word and Excel files share, so the file name's
    // extension has to decide between them.
    if (mime == "application/CDFV2" || mime == "application/x-ole-storage") {
        // The search covers the whole path, not just the last name. "/a.b/file" yields "b/file",
        // which matches nothing below and ends in null, while "Report.XLS" yields "xls".
        const size_t dot = path.rfind('.');
        std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
        for (char& c : ext)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == "xls" || ext == "xlt")
            return KindOfMime("application/vnd.ms-excel");
        if (ext == "doc" || ext == "dot")
            return KindOfMime("application/msword");
    }
    return nullptr;
}

std::string MimeOfFile(const std::string& path)
{
    // One cookie for the process: loading the database is the slow part,
    // and a cookie is not safe on two threads at once.
    static std::mutex mutex;
    static magic_t cookie = nullptr;
    static bool loaded = false;
    std::lock_guard<std::mutex> lock(mutex);
    // If magic_open fails, the cookie stays null and the next call tries again. If only the
    // database fails to load, the cookie is kept with loaded false, so later calls answer empty at
    // once and the error is logged a single time.
    if (!cookie) {
        cookie = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR | MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_ELF);
        if (!cookie)
            return {};
        loaded = magic_load(cookie, nullptr) == 0;
        if (!loaded)
            SDLogPPErrorF("The file kind database cannot be loaded: %s", magic_error(cookie));
    }
    if (!loaded)
        return {};
    // The text belongs to the cookie and the next magic_file call may overwrite it, so it is
    // copied into the returned string while the lock is still held.
    const char* type = magic_file(cookie, path.c_str());
    return type ? type : "";
}

}  // namespace docview
