// The part both XML converters share while one conversion runs: the loaded
// document, the page writer over the output lump file, the conversion log
// and the progress display. Private to the converters.
#pragma once

#include "import/converters/workingtx.h"
#include "import/converters/xmltopvx.h"
#include "transcript/casexml.h"
#include "transcript/txwriter.h"
#include "util/xfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CTXAuxData;
class CTranscriptPage;

struct SXmlRunSetup {
    CTXAuxData* aux = nullptr;
    std::string source;
    std::string output;
    bool log = false;
    std::string logFile;
    void* wizard = nullptr;
    IXmlConversionProgress* progress = nullptr;
};

class CXmlConversionRun : public CBinderXMLDoc {
public:
    explicit CXmlConversionRun(const SXmlRunSetup& setup);
    ~CXmlConversionRun() override;

    // Line numbers live in 8 bits in the page records and the line map.
    static constexpr int32_t kMaxLineNumber = 255;
    // Today's local date packed as year << 16 | month << 8 | day.
    static uint32_t TodayPacked();
    // Leading decimal number of text (blanks and a sign allowed; 0 when
    // there is none), clamped to 32 bits.
    static int32_t ReadDecimal(const std::string& text) { return ReadDecimal(text.c_str()); }
    static int32_t ReadDecimal(const char* text);
    // The attribute's leading decimal number (0 when missing).
    int32_t AttrInt(XMLNodePtr node, const char* name) const;
    // An element whose qualified name is name (names are ASCII: compared
    // on the document's own bytes).
    static bool IsNamed(XMLNodePtr node, const char* name);
    // The index-th child of node (any kind) whose name equals name, or null.
    XMLNodePtr FindNamedChild(XMLNodePtr node, const char* name) const;
    // The element whose ID is id: through the definitions' ID index, else
    // through an index of the ID attributes built on first need (a source
    // whose definition file is not at hand).
    XMLNodePtr FindById(const std::string& id);

    bool OpenOutput();
    // Closes the log, then finishes the page writer: its result.
    [[nodiscard]] bool CloseOutput();
    // After a failure: the log closed, the page writer closed unfinished
    // (the output stays as it was before).
    void AbandonOutput();
    bool BeginProgress(int32_t pageCount);
    // False once the user cancelled.
    bool UpdateProgress(int32_t pageIndex, int32_t line, int32_t pageNumber);
    void EndProgress();
    // Hands the page to the page writer; one more page written.
    [[nodiscard]] bool WritePage(CTranscriptPage& page);
    // A refusal of the document: the cause in the error state.
    static void Refuse(const char* fmt, const std::string& a1 = {}, const std::string& a2 = {});

    SXmlRunSetup m;
    CWorkingTranscript m_writer;
    bool m_writerOpen = false;
    XFile m_log;
    bool m_logOpen = false;
    bool m_cancelled = false;
    bool m_progressShown = false;
    int32_t m_pageCountForBar = 0;
    int32_t m_pagesWritten = 0;
    int32_t m_firstPageNumber = 0;
    int32_t m_linesPerPage = 0;

private:
    std::unique_ptr<std::unordered_map<std::string, XMLNodePtr>> m_ids;
};
