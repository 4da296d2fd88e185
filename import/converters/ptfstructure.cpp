/*
 * Feeds converted pages to the structure finder and passes on what it finds. The converter calls
 * ScanPage for each page through the function from Scanner; the finder answers through the
 * callback, which ends in AddEntry. Flush has to follow the last page.
 */
#include "import/converters/ptfstructure.h"

#include "import/converters/structfinder.h"
#include "import/converters/txtokenizer.h"
#include "transcript/txpage.h"

namespace {

void ForwardPtfStructureEntry(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title, const char* text,
                  void* context)
{
    static_cast<CStructureRecipient*>(context)->AddEntry(page, line, kind, level, title, text);
}

}  // namespace

CPtfStructureScan::CPtfStructureScan(CTXAuxData* aux, std::vector<STXStructureEntry>* list)
    : m_list(list), m_finder(std::make_unique<CStructureFinder>(ForwardPtfStructureEntry, this))
{
    m_target = aux;
    (void)m_reader.Open(std::string(), 0);  // a reader over pages in memory: it only resets its counters
}

CPtfStructureScan::~CPtfStructureScan() = default;

// The function captures this scan, so the scan has to outlive the converter's use of it.
CPtfToPvxConverter::PageScanner CPtfStructureScan::Scanner()
{
    return [this](CTranscriptPage& page, bool dos) { return ScanPage(page, dos); };
}

bool CPtfStructureScan::ScanPage(CTranscriptPage& page, bool dos)
{
    m_reader.SetPage(&page);
    std::vector<CTXToken> tokens;
    for (bool more = page.GetLineCount() > 0; more; more = m_reader.NextLine()) {
        CTXTokenizer tokenizer;
        tokens.clear();
        if (tokenizer.Attach(&m_reader, dos)) {
            CTXToken token;
            while (tokenizer.GetToken(token) && token.nKind != TXTOK_LINEEND && token.nKind != TXTOK_END)
                tokens.push_back(token);
        }
        int32_t first = 0, indent = 0;
        // A leading blank token is not content: its length becomes the indent, and first makes the
        // finder start at the token after it.
        if (!tokens.empty() && tokens[0].nKind == TXTOK_BLANK) {
            first = 1;
            indent = static_cast<int32_t>(tokens[0].strText.size());
        }
        m_finder->AddLine(m_reader.GetLineNumber(), tokens.data(), static_cast<int32_t>(tokens.size()), first,
                          indent);
    }
    // Runs for a page without lines too, so the page index stays in step with the pages written.
    m_finder->EndPage(m_pageIndex++);
    return true;
}

void CPtfStructureScan::Flush()
{
    m_finder->Flush();
}

bool CPtfStructureScan::AddEntry(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title,
                                 const char* text)
{
    CStructureRecipient::AddEntry(page, line, kind, level, title, text);
    if (m_list != nullptr)
        m_list->push_back(m_entries.back());
    // The base class call leaves the new entry in m_entries; it is cleared after the copy so that
    // it does not pile up.
    m_entries.clear();
    return true;
}
