// LibreOffice as the kit's converter to PDF (internal to the kit).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace docview::office {

// How LibreOffice reads the input.
enum class Import {
    Writer,       // its own detection, Writer's PDF export
    Calc,         // its own detection, Calc's PDF export
    Html,         // Writer's HTML import
    TextUtf8,     // plain text in UTF-8 (a file that is valid UTF-8)
    TextWindows,  // plain text in Windows-1252 (anything else, or forced by
                  // the input character set option)
};

struct Job {
    std::string program;  // "soffice" or a path
    std::string profile;  // the private profile folder (made by PrepareProfile)
    std::string input;    // absolute path
    std::string outdir;   // an empty private folder
    Import import = Import::Writer;
    std::chrono::milliseconds limit{120000};
};

// Writes the private profile's settings into folder (which exists): macros
// off, links from untrusted documents blocked, links never updated. 0 or an
// errno.
int PrepareProfile(const std::string& folder);

// Converts job.input into a PDF in job.outdir, tagged (the text stream
// tells headers and footers by the tags) and with bookmarks as named
// destinations. kKitOk and *pdf, or the kit's
// code: kKitTimedOut past the limit (the whole process group is ended),
// kKitFilterLoadFailed when LibreOffice fails or writes no PDF.
uint32_t Convert(const Job& job, std::string* pdf);

// A file: URL of an absolute path.
std::string FileUrl(const std::string& path);

}  // namespace docview::office
