// The transcript format converters the import wizard drives: one pattern
// for each (construct, bind wizard, source, output and log, convert, read
// the results). A converter not yet built leaves "Converting <kind>
// sources is not available in this version." in the error state and
// answers false; the XML converters, the edition annotation reader and the
// transcript-information writer are built.
//
// The wizard makes its converters through the process-wide factory
// (GetConverterFactory), so a test or a later build puts real ones in its
// place without touching the wizard.
//
// Threads: the user-interface thread. Nothing throws but the annotation
// readers (CSDException) and the side-file reader (QVFC::LFileException).
#pragma once

#include "import/txannotation.h"
#include "import/txisource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTXAuxData;

// Error code the stand-ins leave.
inline constexpr const char* kConvNotAvailableCode = "XERR_NOTAVAILABLE";
// Records "Converting <kind> sources is not available in this version."
// under kConvNotAvailableCode.
void ReportConverterMissing(const char* kindName);

// A video reference of an edition XML source: its name, the absolute line
// where it starts and three numbers the wizard does not use.
struct STXVideoReference {
    std::string strName;
    int32_t nAbsLine = 0;
    int32_t n2 = 0;
    int32_t n3 = 0;
    int32_t n4 = 0;
};
using CTXVideoRefList = std::vector<STXVideoReference>;
using CTXLineMap = std::map<int32_t, int32_t>;
using CTXVideoSourceMap = std::map<std::string, STXVideoSourceEntry>;
using CTXExhibitMap = std::map<std::string, STXImportExhibit>;

// A line map value: page * 256 + line.
inline int32_t LineMapPage(int32_t value) { return value >> 8; }
inline int32_t LineMapLine(int32_t value) { return value & 0xFF; }

// The converters' issue and summary records; the wizard's helpers copy,
// clear and free them (texts are malloc'ed; absent texts are null).
struct IssueInfo {
    int32_t nNumber = 0;
    char* pszText1 = nullptr;
    char* pszText2 = nullptr;
    char* pszText3 = nullptr;
};
struct SummaryInfo {
    int32_t n1 = 0;
    int32_t n2 = 0;
    int32_t n3 = 0;
    int32_t n4 = 0;
    char* pszSubject = nullptr;
    char* pszText = nullptr;
};

// The nine layout values of the plain-text pages, in the converter's order.
struct STXTextLayout {
    int32_t nKeepHdrFtr = 1;
    int32_t nLinesPerPage = 25;
    int32_t nFirstPage = 1;
    int32_t nInitialPagesNoLineNums = 0;
    int32_t nApplyLineNumsToUnnumbered = 0;
    int32_t nApplyFromFirstNumbered = 0;
    int32_t nPageNumsPresent = 0;
    int32_t nLastPageWithLineNums = 2147483647;
    int32_t nIncludeFooters = 0;
};

// The part every converter shares.
class CTXConverterBase {
public:
    explicit CTXConverterBase(const char* kindName) : m_kindName(kindName) {}
    virtual ~CTXConverterBase() = default;
    CTXConverterBase(const CTXConverterBase&) = delete;
    CTXConverterBase& operator=(const CTXConverterBase&) = delete;

    virtual void SetWizard(void* wizard, int32_t flag)
    {
        m_wizard = wizard;
        m_wizardFlag = flag;
    }
    virtual void SetSourceFile(const std::string& path) { m_source = path; }
    virtual void SetOutputFile(const std::string& path) { m_output = path; }
    virtual void SetLog(bool on, const std::string& fileName)
    {
        m_log = on;
        m_logFile = fileName;
    }
    // The stand-in reports the missing converter and answers false.
    virtual bool Convert();

    int32_t GetFirstPage() const { return m_firstPage; }
    int32_t GetLinesPerPage() const { return m_linesPerPage; }
    int32_t GetPageCount() const { return m_pageCount; }
    // The one further text kept from the source (a video file path); empty
    // when there is none.
    const std::string& GetKeptText() const { return m_keptText; }

    const std::string& GetSourceFile() const { return m_source; }
    const std::string& GetOutputFile() const { return m_output; }

protected:
    const char* m_kindName;
    void* m_wizard = nullptr;
    int32_t m_wizardFlag = 0;
    std::string m_source;
    std::string m_output;
    bool m_log = false;
    std::string m_logFile;
    int32_t m_firstPage = 1;
    int32_t m_linesPerPage = 25;
    int32_t m_pageCount = 0;
    std::string m_keptText;
};

// Plain text (and Timaro page files) to a transcript.
class CTextToPvxConverter : public CTXConverterBase {
public:
    CTextToPvxConverter() : CTXConverterBase("plain text") {}
    static const char* GetKeyName() { return "ImportWiz"; }
    virtual void SetLayout(const STXTextLayout& layout) { m_layout = layout; }
    const STXTextLayout& GetLayout() const { return m_layout; }
    bool WasCancelled() const { return m_cancelled; }
    // The 16-bit time value the conversion found (0xFFFF: none).
    uint16_t GetTimeValue() const { return m_time; }
    const CTXVideoSourceMap& GetVideoSources() const { return m_videoSources; }
    // Pages without line numbers met, and the count the repaginate page reads.
    int32_t GetPagesWithoutLineNumbers() const { return m_pagesNoLineNums; }
    int32_t GetFurtherCount() const { return m_furtherCount; }

protected:
    STXTextLayout m_layout;
    int32_t m_pagesNoLineNums = 0;
    int32_t m_furtherCount = 0;
    bool m_cancelled = false;
    uint16_t m_time = 0xFFFF;
    CTXVideoSourceMap m_videoSources;
};

// One structure (heading) entry found by the plain-text converter.
struct STXStructureEntry {
    uint16_t wPage = 0;
    uint8_t bLine = 0;
    uint16_t wColumn = 0;
    std::string strText;
};

class CStructureRecipient {
public:
    virtual ~CStructureRecipient() = default;
    virtual void AddEntry(const STXStructureEntry& entry) = 0;
    virtual bool AcceptsEntry(int32_t, int32_t, int32_t, int32_t) { return true; }
};

// The plain-text converter that also collects structure entries. The end
// of a conversion calls ReleaseStructure, which a subclass uses to report.
class CTextToPvxStructure : public CTextToPvxConverter {
public:
    virtual void ReleaseStructure() { m_structure.clear(); }
    const std::vector<STXStructureEntry>& GetStructure() const { return m_structure; }

protected:
    std::vector<STXStructureEntry> m_structure;
};

// Measures a plain-text file's layout.
class CTXPreParser {
public:
    explicit CTXPreParser(bool assumeDos) : m_assumeDos(assumeDos) {}
    virtual ~CTXPreParser() = default;
    virtual bool ReadFile(const std::string& path);
    struct Result {
        int32_t nFirstPage = 0;
        int32_t nSecondPage = 0;
        int32_t nLinesPerPage = 0;
        int32_t nInitialPagesNoLineNums = 0;
        int32_t nApplyFromFirstNumbered = 0;
        int32_t nPageNumsPresent = 0;
    };
    // False with the error pending.
    virtual bool Analyze(Result& result);

protected:
    bool m_assumeDos;
    std::string m_path;
};

// Portable transcript format; fills the line map.
class CPtfToPvxConverter : public CTXConverterBase {
public:
    CPtfToPvxConverter(CTXAuxData* aux, CTXAnnotationList* annotations)
        : CTXConverterBase("portable transcript format"), m_aux(aux), m_annotations(annotations)
    {
    }
    void SetLineMap(CTXLineMap* map) { m_lineMap = map; }

protected:
    CTXAuxData* m_aux;
    CTXAnnotationList* m_annotations;
    CTXLineMap* m_lineMap = nullptr;
};

// The program's own XML and Devido XML (xmltopvx.cpp); the edition's
// transcript XML (qvxmltopvx.cpp). Convert writes the pages through the
// page writer into the output lump file and fills the record; false with
// the cause in the error state (and, with a wizard set and no Cancel, the
// parse message shown); WasCancelled after the user's Cancel.
class IXmlConversionProgress;
struct CXmlImportResults;
class CXMLToPvxConverter : public CTXConverterBase {
public:
    // Empties annotations (when given).
    CXMLToPvxConverter(CTXAuxData* aux, CTXAnnotationList* annotations, const char* kindName = "Devido XML");
    ~CXMLToPvxConverter() override;
    bool Convert() override;
    bool WasCancelled() const { return m_cancelled; }
    // The document brought no structure entries.
    bool HasNoStructure() const { return m_noStructure; }
    // The source itself when it carries video synchronisation data.
    const std::string& GetVideoFile() const { return m_keptText; }
    // The progress display (not owned); none: nothing is shown.
    void SetProgress(IXmlConversionProgress* progress) { m_progress = progress; }
    // The issues, annotations and summaries read, in full (xmltopvx.h).
    const CXmlImportResults& GetResults() const { return *m_results; }

protected:
    CTXAuxData* m_aux;
    CTXAnnotationList* m_annotations;
    IXmlConversionProgress* m_progress = nullptr;
    bool m_cancelled = false;
    bool m_noStructure = false;
    std::unique_ptr<CXmlImportResults> m_results;
};

// The case edition's transcript XML: fills the line map and the video
// references, reads the exhibit map (appending exhibit names).
class CQvXMLToPvxConverter : public CXMLToPvxConverter {
public:
    CQvXMLToPvxConverter(CTXAuxData* aux, CTXAnnotationList* annotations)
        : CXMLToPvxConverter(aux, annotations, "transcript XML")
    {
    }
    void SetMaps(CTXLineMap* lineMap, CTXVideoRefList* videoRefs, CTXExhibitMap* exhibits)
    {
        m_lineMap = lineMap;
        m_videoRefs = videoRefs;
        m_exhibits = exhibits;
    }
    bool Convert() override;
    // Names the text copy (one text line per transcript line) that the
    // next Convert writes, whole, when it succeeds; false without a name.
    virtual bool OpenLog(const std::string& path)
    {
        m_reportPath = path;
        return !path.empty();
    }
    const std::string& GetReportPath() const { return m_reportPath; }

protected:
    CTXLineMap* m_lineMap = nullptr;
    CTXVideoRefList* m_videoRefs = nullptr;
    CTXExhibitMap* m_exhibits = nullptr;
    std::string m_reportPath;
};

// Annotation readers: a new list and a title; throw CSDException on a file
// they cannot open or parse.
class CParseQvXmlAnnotations {
public:
    virtual ~CParseQvXmlAnnotations() = default;
    virtual std::unique_ptr<CTXAnnotationList> Parse(const std::string& path, std::string& title);
};
class CParseTrnAnnotations {
public:
    virtual ~CParseTrnAnnotations() = default;
    virtual std::unique_ptr<CTXAnnotationList> Parse(const std::string& path, std::string& title);
};

// The exchange-package reader.
class CLPFile {
public:
    virtual ~CLPFile() = default;
    // Extracts package into folder; false with the error pending.
    virtual bool Extract(const std::string& package, const std::string& folder, int32_t& filesUncompressed);
};

// Writes the transcript information XML of a converted transcript
// (ptsxmlexporter.cpp): the document stands whole at xmlPath afterwards, or
// what stood there before; false with the error pending.
class CPtsXMLExporter {
public:
    virtual ~CPtsXMLExporter() = default;
    virtual bool Export(const CTXAuxData& aux, const CTXVideoSourceMap& sources, const std::string& outputPath,
                        const std::string& xmlPath);
};

// What the repaginate page asks for and what the repaginator reports. The
// fields keep the repaginator's order and widths.
struct STXRepaginateRecord {
    int32_t bReformat = 0;             // rewrite to nTargetLinesPerPage
    uint8_t nTargetLinesPerPage = 25;
    int32_t bRewrap = 0;               // rewrap to nCharsPerLine
    int32_t nCharsPerLine = 60;
    // 0 every page rewritten; 1 the first and last pages below kept as
    // they are; 2 pages without page numbers kept.
    int32_t nPreserveMode = 0;
    uint16_t nFirstPagesKept = 0;
    uint16_t nLastPagesKept = 0;
    int32_t bSetFirstPage = 0;
    // 0: the transcript's own, which the repaginator writes back here.
    int32_t nFirstPage = 0;
    // Line one of each page: inserted blank (nNewYorkVariant nonzero) or
    // discarded.
    int32_t bNewYorkHeader = 0;
    int32_t nNewYorkVariant = 0;
};
struct STXRepaginateResult {
    int32_t nPageCount = 0;
    int32_t nLinesPerPage = 0;
    int32_t nFirstPage = 0;
};

// The Summation splitter: the transcript's text and its annotations (as
// corrected XML) in two new files; false with an error text.
struct STrnSplit {
    std::string strTextPath;
    std::string strAnnotationPath;
    std::string strError;
};

// The converters the wizard makes; replace with SetConverterFactory.
class CConverterFactory {
public:
    virtual ~CConverterFactory() = default;
    virtual std::unique_ptr<CTextToPvxStructure> MakeTextConverter();
    virtual std::unique_ptr<CTXPreParser> MakePreParser(bool assumeDos);
    virtual std::unique_ptr<CPtfToPvxConverter> MakePtfConverter(CTXAuxData* aux, CTXAnnotationList* annotations);
    virtual std::unique_ptr<CXMLToPvxConverter> MakeXmlConverter(CTXAuxData* aux, CTXAnnotationList* annotations);
    virtual std::unique_ptr<CQvXMLToPvxConverter> MakeQvXmlConverter(CTXAuxData* aux,
                                                                     CTXAnnotationList* annotations);
    virtual std::unique_ptr<CParseQvXmlAnnotations> MakeQvXmlAnnotationReader();
    virtual std::unique_ptr<CParseTrnAnnotations> MakeTrnAnnotationReader();
    virtual std::unique_ptr<CLPFile> MakeExchangeReader();
    virtual std::unique_ptr<CPtsXMLExporter> MakeVideoXmlExporter();

    // Repaginates source into output (asks for the password of a protected
    // source); a first page of 0 in the record receives the source's.
    virtual bool RepaginateTranscript(const std::string& source, const std::string& output,
                                      STXRepaginateRecord& record, STXRepaginateResult& result);
    // Splits a Summation transcript (see STrnSplit).
    virtual bool SplitSummation(const std::string& source, STrnSplit& split);
    // Writes the converted transcript input as output with aux (a plain
    // file unless selfViewing; newGuid gives the aux data a new GUID).
    // False with the error pending. Not the transcript library's envelope
    // writer.
    [[nodiscard]] virtual bool WriteEnvelope(const std::string& input, const std::string& output, CTXAuxData& aux,
                               uint16_t hdrFtrOption, bool selfViewing, bool newGuid);
};

// The process-wide factory (the stand-ins until one is installed).
CConverterFactory& GetConverterFactory();
// Installs factory (null: the stand-ins again); the caller keeps it.
void SetConverterFactory(CConverterFactory* factory);

// The plain-text converter's side file, loaded whole: the version text
// "1.0" at its start, then fixed-size records until one is short. A
// different version throws QVFC::LFileException "Incorrect LPX file format".
std::vector<std::string> ReadSideFileRecords(const std::string& bytes, size_t recordSize);
