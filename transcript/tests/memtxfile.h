// A transcript held in memory for tests of the exports, the text routines
// and the comparison: a CTXFile whose pages and auxiliary data are built in
// code, so those tests need no file on disk.
#pragma once

#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvtest {

class CMemoryTXFile : public CTXFile {
public:
    using CTXFile::ReadHeader;

    // A new last page with the printed number.
    CTranscriptPage& AddPage(uint32_t pageNumber)
    {
        m_pages.push_back(std::make_unique<CTranscriptPage>(static_cast<uint16_t>(m_pages.size()), pageNumber));
        return *m_pages.back();
    }
    // A page of lines numbered 1, 2, ... with the texts.
    CTranscriptPage& AddPage(uint32_t pageNumber, const std::vector<std::string>& lines)
    {
        CTranscriptPage& page = AddPage(pageNumber);
        uint8_t n = 1;
        for (const std::string& text : lines)
            page.AddLine(n++, text);
        return page;
    }

    uint16_t GetPageCount() override { return static_cast<uint16_t>(m_pages.size()); }
    CTranscriptPage* GetPage(uint32_t index) override
    {
        if (index >= m_pages.size())
            return nullptr;
        pagesRead.insert(index);
        ++held;
        m_pages[index]->AddRef();
        return m_pages[index].get();
    }
    void ReleasePage(CTranscriptPage* page) override
    {
        if (page) {
            --held;
            page->Release();
        }
    }
    uint32_t GetPageNumber(uint32_t index) override
    {
        return index < m_pages.size() ? m_pages[index]->dwPageNumber & 0xFFFF : 0;
    }
    bool ReadHeader(CTXAuxData& aux, uint16_t& hdrFtrOption, bool) override
    {
        hdrFtrOption = 0;
        if (!auxReadable)
            return false;
        if (fillAux)
            fillAux(aux);
        return true;
    }

    // What ReadHeader puts into the record.
    std::function<void(CTXAuxData&)> fillAux;
    bool auxReadable = true;
    // Pages handed out and not given back.
    int held = 0;
    // Every page index ever handed out.
    std::set<uint32_t> pagesRead;

private:
    std::vector<std::unique_ptr<CTranscriptPage>> m_pages;
};

}  // namespace qvtest
