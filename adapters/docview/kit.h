// The document viewer kit's own C++ side, beside its C calls
// (docviewkit.h): the file kinds it knows, the one text stream of a
// document (one offset per Windows-1252 character, shared by both exports
// and the viewer), the converted PDF behind a document, and the settings of
// the conversion.
//
// A document opened with DAOpenDocument is converted once, when something
// first needs its pages (an export, its text, its PDF): LibreOffice turns
// word processing, spreadsheets, text, HTML and mail into PDF; PDFs and
// pictures are read by MuPDF as they are. The result is kept for the
// session by path, size and modification time, so a showing and its two
// exports convert once.
//
// Threads: every call here may run on any thread; conversions run one at a
// time.
#pragma once

#include "adapters/docview/docviewkit.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::pdf {
class Document;
}
namespace platform::fs {
class FileSystem;
}

namespace docview {

// How a kind of file becomes pages.
enum class Route : uint8_t {
    Pdf,      // read as it is
    Picture,  // read as it is, by MuPDF's picture reader
    Text,     // LibreOffice, with an explicit character set
    Html,     // LibreOffice's HTML import
    Writer,   // LibreOffice Writer
    Calc,     // LibreOffice Calc
    Mail,     // a message made into an HTML page first
};

// A file kind: the kit's type number (inside the viewer's category ranges),
// the MIME type libmagic names it by, a display name and its route.
struct FileKind {
    uint32_t typeNumber;
    const char* mime;
    const char* name;
    Route route;
};

// The kind of a MIME type; null for one the kit cannot show.
DOCVIEWKIT_API const FileKind* KindOfMime(std::string_view mime);
// Every kind the kit knows, in type-number order.
DOCVIEWKIT_API const std::vector<FileKind>& KnownKinds();
// libmagic's MIME type of the file's contents ("" when it cannot tell).
DOCVIEWKIT_API std::string MimeOfFile(const std::string& path);
// The kind of the file at path with that MIME type: the table's, else any
// other text as plain text, and an OLE compound file libmagic cannot name
// by its extension (a spreadsheet's or a word processor's). Null when the
// kit cannot show it.
DOCVIEWKIT_API const FileKind* KindOfFile(const std::string& path, std::string_view mime);

// Page groups of the text: the page's main text, its header, its footer.
enum TextGroupNumber : uint8_t { kGroupBody = 1, kGroupHeader = 2, kGroupFooter = 3 };

// One character of the stream: its box on its page (points from the page's
// top left) and its group.
struct StreamChar {
    float left = 0, top = 0, right = 0, bottom = 0;
    uint8_t group = kGroupBody;
};

// A line of the stream: offsets [first, end), the last one its separator
// (a space, or a line feed at the end of a paragraph).
struct StreamLine {
    uint32_t first = 0;
    uint32_t end = 0;
};

// A page of the stream: offsets [first, end), its lines [firstLine,
// endLine), its size in points.
struct StreamPage {
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t firstLine = 0;
    uint32_t endLine = 0;
    double width = 0;
    double height = 0;
};

// The document's text as the kit counts it: offset kFirstOffset + i is
// text[i] (Windows-1252; a character the page lacks is '?'), drawn at
// chars[i].
struct TextStream {
    static constexpr uint32_t kFirstOffset = 1;
    // The most text one document gives; the rest of a larger one is left out.
    static constexpr size_t kMaxChars = size_t{256} << 20;

    std::string text;
    std::vector<StreamChar> chars;
    std::vector<StreamLine> lines;
    std::vector<StreamPage> pages;

    // One past the last offset.
    uint32_t EndOffset() const { return kFirstOffset + static_cast<uint32_t>(text.size()); }
};

// The text stream of a PDF or picture read through adapters/pdf. A code of
// the kit (kKitOk, kKitFileCorrupt for a page that cannot be read).
DOCVIEWKIT_API uint32_t BuildTextStream(platform::pdf::Document& document, TextStream* stream);

// The two exports of a stream: the page XML (output 1183: page, ordinal,
// name, first child body, then header and footer; sizes in twips) and the
// word-offset XML (output 1305: a paragraph per line with its offset).
DOCVIEWKIT_API std::string PageXmlOf(const TextStream& stream);
DOCVIEWKIT_API std::string WordOffsetXmlOf(const TextStream& stream);

// An open document's kind, its PDF (converted on first use; a picture
// answers its own path) and its text stream. Kit codes.
DOCVIEWKIT_API uint32_t DocumentKind(DAHandle document, const FileKind** kind);
DOCVIEWKIT_API uint32_t DocumentPdf(DAHandle document, std::string* path);
DOCVIEWKIT_API uint32_t DocumentText(DAHandle document, std::shared_ptr<const TextStream>* text);

// The conversion's time limit (default two minutes): a conversion that
// takes longer is ended and answers kKitTimedOut.
DOCVIEWKIT_API void SetConversionTimeLimit(std::chrono::milliseconds limit);
// The LibreOffice program run (default "soffice", looked up on PATH).
DOCVIEWKIT_API void SetOfficeProgram(const std::string& program);
// The settings of the kit's private LibreOffice profile, as its
// "registrymodifications.xcu" holds them (a comparison prepares its own
// profile alike).
DOCVIEWKIT_API const char* OfficeProfileSettings();
// Conversions started this process (to see that the cache holds).
DOCVIEWKIT_API size_t ConversionCount();

// The file layer the kit's own copy of it goes through (a test's failing
// one); null puts the real one back.
DOCVIEWKIT_API void UseFileSystem(platform::fs::FileSystem* fs);

}  // namespace docview
