// Repagination of a converted transcript: pages cut to a fixed number of
// lines or kept one to one, text re-wrapped to a width with the indents of
// questions, answers and colloquy kept, pages numbered from a chosen first
// number, leading and trailing pages left as they are, and a numbered
// header line one dropped, inserted blank or carried to every new page.
//
// The source is read through its own file object and the result written
// with the page writer as a new lump file. Failures answer false with the
// cause in the error state ("NOPAGE" for a page of the source that cannot
// be read; the file layer's codes for the writer); the output then holds
// the pages written before. Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CTXFile;
class CTXWriteFile;

struct RepaginateSettings {
    int32_t Repaginate = 0;
    int32_t RepaginateLines = 25;  // compared as its low 8 bits
    int32_t Rewrap = 0;
    int32_t RewrapChars = 60;
    int32_t PreserveMode = 0;  // 0 all pages, 1 StartIgnore/EndIgnore kept, 2 unnumbered kept
    uint16_t StartIgnore = 0;
    uint16_t EndIgnore = 0;
    int32_t SetFirstPage = 0;
    int32_t FirstPageNumber = 0;  // 0: the source's first printed number (written back)
    int32_t DiscardLineOne = 0;
    int32_t InsertLineOne = 0;  // 1 insert mode, 0 remove mode
};

class CTXRepaginator {
public:
    // Asks for the password of a protected source; false is a cancel.
    using PasswordPrompt = std::function<bool(std::string& password)>;

    // Opens source (asking through prompt when it is protected), runs
    // RepaginatePages and gives the file back.
    bool RepaginateTranscript(const std::string& source, const std::string& output, RepaginateSettings& settings,
                              uint32_t& pageCount, const PasswordPrompt& prompt = {});
    bool RepaginatePages(CTXFile& source, const std::string& output, RepaginateSettings& settings,
                         uint32_t& pageCount);

    // First and last page index of the range; empty (last < first) when
    // the kept pages cover the source.
    static void GetPageRange(RepaginateSettings& settings, CTXFile& source, int32_t& first, int32_t& last);
    void LearnIndents(CTXFile& source, int32_t first, int32_t last);
    // Builds wrapped lines: text becomes the line to write (complete set)
    // or waits in carry.
    void RewrapLine(int32_t width, std::string& text, std::string& carry, int32_t& previousIndent,
                    bool& questionOrAnswer, bool& colloquy, bool& complete);

    int32_t m_joinFlag = 0;
    int32_t m_inQuestionAnswer = 0;
    int32_t m_inColloquy = 0;
    int32_t m_qaIndent = 0;
    int32_t m_colloquyIndent = 0;
    int32_t m_qaContinuationIndent = 0;
    int32_t m_colloquyContinuationIndent = 0;
};

// One run with a new repaginator.
bool RepaginateTranscript(const std::string& source, const std::string& output, RepaginateSettings& settings,
                          uint32_t& pageCount);
