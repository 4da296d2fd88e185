// Transcript text for the clipboard and the small location operations of
// the transcript view:
// - CTxClipboard formats a range as plain text in one of three numbering
//   styles, optionally with a citation heading and a closing citation, and
//   places it on the system clipboard;
// - CTranscriptLocationTranslator holds a transcript open through the
//   session manager for its life;
// - MovePointToPreviousLineEnd moves a point at the start of a line to the
//   end of the line before it.
// The clipboard itself is an interface (ITXClipboard) that the user
// interface installs (transcript/ui fills it with Qt's); without one, Copy
// answers false.
//
// Texts are Windows-1252; lines end in CR LF. Page numbers in the output are
// printed page numbers, line numbers are written whole.
//
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include "transcript/stream/auxdata.h"
#include "picture/imagelib.h"
#include "transcript/txpoint.h"

#include <cstdint>
#include <string>

class CTXFile;
class CTXSessionMgr;

// The system clipboard.
class ITXClipboard {
public:
    virtual ~ITXClipboard() = default;
    // Opens the clipboard for the window (may be null); false when it
    // cannot be had.
    virtual bool Open(void* window) = 0;
    virtual void Empty() = 0;
    // Places the terminated Windows-1252 text of the block as plain text;
    // the clipboard takes the block.
    virtual bool SetText(TXGlobalHandle block) = 0;
    virtual void Close() = 0;
};
// Installs the clipboard (not owned; null: none) and returns the one before.
ITXClipboard* SetTXClipboard(ITXClipboard* clipboard);
ITXClipboard* GetTXClipboard();

class CTxClipboard {
public:
    enum PAGE_LINE_STYLE {
        PAGE_LINE_NONE = 0,      // text only
        PAGE_LINE_HEADINGS = 1,  // a page-number heading per page, "NN   " before each line
        PAGE_LINE_PREFIX = 2,    // "PPP:LL " before each line (any other value too)
    };

    CTxClipboard() = default;
    virtual ~CTxClipboard() = default;
    CTxClipboard(const CTxClipboard&) = delete;
    CTxClipboard& operator=(const CTxClipboard&) = delete;

    // Formats the range (heading when asked, style 1 when numbered, no
    // citation) and places it on the installed clipboard. False when
    // nothing was formatted, no clipboard is installed or it cannot be
    // opened.
    virtual bool Copy(CTXFile& transcript, const CTranscriptRange& range, void* window, bool withHeading,
                      bool numbered, bool lineBreaks);
    // The text of the range with a terminating zero, in a block of exactly
    // its size; null when nothing was produced. The first call reads the
    // transcript's auxiliary data (for the title) and keeps it.
    virtual TXGlobalHandle FormatRange(CTXFile& transcript, const CTranscriptRange& range, bool withHeading,
                                       int style, bool withCitation, bool lineBreaks, const char* citationText1,
                                       const char* citationText2);
    // The same text as a string (empty when nothing was produced).
    std::string FormatRangeText(CTXFile& transcript, const CTranscriptRange& range, bool withHeading, int style,
                                bool withCitation, bool lineBreaks, const char* citationText1,
                                const char* citationText2);

    CTXAuxData aux;
    bool bAuxLoaded = false;
};

// Holds a transcript opened through a session manager; gives it back when
// destroyed.
class CTranscriptLocationTranslator {
public:
    // Takes over a transcript the caller opened through sessions
    // (sessionOpen: the session is to be closed).
    CTranscriptLocationTranslator(CTXSessionMgr* sessions, CTXFile* transcript, bool sessionOpen)
        : pTranscript(transcript), bSessionOpen(sessionOpen), pSessionMgr(sessions)
    {
    }
    CTranscriptLocationTranslator(const CTranscriptLocationTranslator&) = delete;
    CTranscriptLocationTranslator& operator=(const CTranscriptLocationTranslator&) = delete;
    virtual ~CTranscriptLocationTranslator();

    CTXFile* pTranscript;
    bool bSessionOpen;
    CTXSessionMgr* pSessionMgr;
};

// A point at column 0 of a line moves to column 255 of the line before it
// (on the previous page when it is the page's first line, unless the page
// is the first); any other point, or no transcript, stays. Always true.
bool MovePointToPreviousLineEnd(CTranscriptPoint& point, CTXFile* transcript);
