// CTranscriptRtfWriter: one open transcript as a Rich Text Format document
// that a word processor lays out with the transcript's own pagination: a
// document page per transcript page, the lines spaced to fill the page, the
// word processor's line numbers on the transcript lines and the page number
// in the header, counted from the first printed page number. The text is
// Windows-1252 as the transcript holds it; lines end in CR LF. A transcript
// line takes one line number whatever breaks (CR, LF, CR LF) its text
// holds: the text after a break goes in a one-cell table row, which word
// processors do not number, and a page's lines and rows share its height.
// The page after one with rows starts itself (\pagebb), since a page
// break right after a table is lost by some readers. Line numbering is
// not switched off with \noline (LibreOffice ignores it); a document whose
// last line holds a break ends in an empty paragraph, since none may follow
// a table, and that paragraph is numbered.
//
// The file is written through the one file replacement: a file that cannot
// be written completely leaves the target as it was, and the answer is
// false. The writer shows nothing; the caller tells the user
// (kRtfCreateFailedFormat when the file could not be made).
//
// Threads: the caller's; the transcript is not owned and is read only.
#pragma once

#include "util/pathfs.h"

#include <cstdint>
#include <string>

class CTXFile;
class CTranscriptPage;
class CNumberedLine;

// "%s": the path.
inline constexpr char kRtfCreateFailedFormat[] =
    "Unable to create file %s.\nThe file may exist and be read-only, or in use by another application.";

class CTranscriptRtfWriter {
public:
    enum class Result { Written, CreateFailed, WriteFailed };

    CTranscriptRtfWriter() = default;
    CTranscriptRtfWriter(const CTranscriptRtfWriter&) = delete;
    CTranscriptRtfWriter& operator=(const CTranscriptRtfWriter&) = delete;

    // Writes the document at path (a stored path is converted on the way
    // in; an existing file, read only too, is replaced once the new one is
    // whole). True when written; GetResult and GetErrno say why not.
    [[nodiscard]] bool Write(CTXFile& transcript, const pathfs::FilePath& path);
    // The document as text (what Write puts in the file).
    std::string ToText(CTXFile& transcript);

    Result GetResult() const { return m_result; }
    int GetErrno() const { return m_errno; }

    // The line spacing (twips) of a page of lineCount lines: the lines of
    // every page fill the same height.
    static int32_t LineSpacing(uint32_t lineCount);

private:
    void WriteHeader(std::string& out, uint32_t firstPageNumber);
    void WritePage(std::string& out, const CTranscriptPage& page);
    void WriteLine(std::string& out, const CNumberedLine& line, bool firstOfPage, bool lastOfPage);
    void WriteTrailer(std::string& out);

    int32_t m_lineSpacing = 480;
    // The page written last has continuation rows, and the next page's
    // first paragraph is still to carry the page break.
    bool m_pageHasRows = false;
    bool m_lastPage = false;
    bool m_breakBefore = false;
    Result m_result = Result::Written;
    int m_errno = 0;
};
