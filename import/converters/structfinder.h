// Heading and structure detection over the lines of a transcript: witnesses,
// examinations and headings, delivered one page late through a callback
// (the analysis of a page may still change the page before it).
//
// Threads: one finder per thread.
#pragma once

#include "import/converters/txtokenizer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// (page index, line number, kind 1 witness / 2 examination / 3 heading,
// level, title, text or null, context).
using TXStructureCallback = void (*)(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title,
                                     const char* text, void* context);

struct CStructureLine;

class CStructureFinder {
public:
    static constexpr int32_t kMaxLines = 255;

    CStructureFinder(TXStructureCallback callback, void* context);
    ~CStructureFinder();
    CStructureFinder(const CStructureFinder&) = delete;
    CStructureFinder& operator=(const CStructureFinder&) = delete;

    // One line of the current page: its number (0: the last line number),
    // its tokens, the index of the first text token and the blanks written
    // before it.
    void AddLine(int32_t lineNumber, const CTXToken* tokens, int32_t count, int32_t firstText, int32_t indent);
    // Ends the current page (index from 0): analyses it and delivers the
    // entries of the page before.
    void EndPage(int32_t pageIndex);
    // Delivers the entries of the previous page.
    void Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
