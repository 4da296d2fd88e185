// Helpers of the XML converters' tests: sources written as text from the
// formats, a converted lump file read back through the transcript library's
// reader, small transcripts for the transcript-information writer.
#pragma once

#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace xmlfix {

struct Line {
    int number = 0;
    std::string text;
    std::string text2;
    bool operator==(const Line&) const = default;
};
inline void PrintTo(const Line& line, std::ostream* os)
{
    *os << line.number << " [" << line.text << "] [" << line.text2 << "]";
}
struct Page {
    uint32_t number = 0;
    std::vector<Line> lines;
    std::string header;
    std::string footer;
};

// Reads the pages of a converter's working transcript back.
inline std::vector<Page> ReadLumps(const std::string& path, const std::string&)
{
    std::vector<Page> pages;
    CTXSessionMgr sessions;
    CTXFile* file = sessions.OpenSession(path);
    if (file == nullptr)
        return pages;
    for (uint32_t i = 0; i < file->GetPageCount(); ++i) {
        CTranscriptPage* page = file->GetPage(i);
        if (page == nullptr)
            break;
        Page p;
        p.number = page->dwPageNumber;
        p.header = std::string(page->GetHeaderView());
        p.footer = std::string(page->GetFooterView());
        for (CNumberedLine* l = page->GetFirstLine(); l != nullptr; l = l->GetNext())
            p.lines.push_back({l->bLineNumber, std::string(l->GetTextView()), std::string(l->GetText2View())});
        file->ReleasePage(page);
        pages.push_back(std::move(p));
    }
    (void)sessions.CloseSession(file);
    return pages;
}

// Writes a transcript of pages (page numbers from 1) at path.
inline bool WriteTranscript(const std::string& path, const std::vector<std::vector<Line>>& pages, CTXAuxData& aux)
{
    const std::string lumps = path + ".lumps";
    {
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        for (size_t p = 0; p < pages.size(); ++p) {
            CTranscriptPage page(static_cast<uint16_t>(p), static_cast<uint32_t>(p + 1));
            for (const Line& l : pages[p])
                page.AddLine(static_cast<uint8_t>(l.number), l.text, l.text2);
            if (!writer.WritePage(page))
                return false;
        }
        if (!writer.Finish())
            return false;
    }
    const bool written = WriteFinalFile(lumps, path, false, 1, aux, 0, "", true);
    (void)std::remove(lumps.c_str());
    return written;
}

// The most memory the process has held since ResetPeak, in bytes; -1
// where the system does not tell.
inline int64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// Gives freed memory back first, so that the peak after it counts what
// comes next; false where the peak cannot be reset.
inline bool ResetPeak()
{
    malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

}  // namespace xmlfix
