// What the XML converters (CXMLToPvxConverter, CQvXMLToPvxConverter,
// converters.h) give beyond the transcript: the progress display they
// drive and the source's issues, annotations and summaries in full.
//
// Threads: the user-interface thread, as the converters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The progress display of one conversion (the import wizard's dialog).
// Update answers false once the user pressed Cancel; the converter then
// stops and reports a cancellation. Not owned by the converter.
class IXmlConversionProgress {
public:
    virtual ~IXmlConversionProgress() = default;
    // Shown with the source, the starting page and the lines per page
    // over a bar of pageCount steps, owned by owner (the wizard's window
    // the converter was given; none: no owner); false when it cannot be
    // shown.
    virtual bool Begin(void* owner, const std::string& source, int32_t firstPage, int32_t linesPerPage,
                       int32_t pageCount) = 0;
    // The page number and line being read, the pages written so far and the
    // bar's position (a page index).
    virtual bool Update(int32_t pageNumber, int32_t line, int32_t pagesWritten, int32_t position) = 0;
    // Removed; harmless when not shown.
    virtual void End() = 0;
};

// The display a conversion under a wizard shows when none was set on the
// converter; the user interface installs one. None: nothing is shown.
void SetXmlConversionProgress(IXmlConversionProgress* progress);
IXmlConversionProgress* GetXmlConversionProgress();

// One issue of a transcript-information document.
struct SXmlIssue {
    int32_t nNumber = 0;
    std::string strName;
    std::string strColour;
    std::optional<std::string> numbering;
};

// One annotation of a transcript-information document, with what the
// wizard's record has no room for.
struct SXmlAnnotation {
    bool bFollowUp = false;
    bool bQuickMark = false;
    int32_t nAbsStartLine = 0;
    int32_t nAbsEndLine = 0;
    int32_t nStartPage = 0, nStartLine = 0, nStartColumn = 0;
    int32_t nEndPage = 0, nEndLine = 0, nEndColumn = 0;
    int32_t nYear = 0, nMonth = 0, nDay = 0;
    bool bDateValid = false;
    std::vector<int32_t> issueIds;
    std::optional<std::string> text;
    std::optional<std::string> attachment;
};

// One transcript summary.
struct SXmlSummary {
    int32_t nStartPage = 0, nStartLine = 0, nEndPage = 0, nEndLine = 0;
    std::optional<std::string> subject;
    std::optional<std::string> text;
};

struct CXmlImportResults {
    std::vector<SXmlIssue> issues;
    std::vector<SXmlAnnotation> annotations;
    std::vector<SXmlSummary> summaries;
};

// The message a failed conversion shows when a wizard window is set.
inline constexpr char kXmlParseFailedMessage[] =
    "Error parsing XML file.  Either the file is bad or you need a newer version of Internet Explorer.";
// The error code the XML converters leave for a document they refuse.
inline constexpr char kXmlParseErrorCode[] = "XERR_XMLPARSE";
