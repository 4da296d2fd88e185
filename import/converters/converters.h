// The transcript format converters the import wizard drives: one pattern
// for each (construct, bind wizard, source, output and log, convert, read
// the results). Every converter does its own conversion; a failed one
// answers false with the cause in the error state.
//
// The wizard makes its converters through the process-wide factory
// (GetConverterFactory), so a test or a later build puts real ones in its
// place without touching the wizard.
//
// Threads: the user-interface thread. Nothing throws but the annotation
// readers (CSDException) and the side-file reader (QVFC::LFileException).
#pragma once

#include "import/converters/phasedprogress.h"
#include "import/converters/txpreparser.h"
#include "import/txannotation.h"
#include "import/txisource.h"
#include "util/settings.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTXAuxData;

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

// The converters' issue and summary records (IssueInfo, SummaryInfo) are
// in import/txannotation.h, beside the annotation data that holds them.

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

    // wizard: the wizard's window (a QWidget, opaque here), which the user
    // interface's progress dialogs belong to; none: not under a wizard.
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
    // Converts the source into the output; false with the cause in the
    // error state.
    virtual bool Convert() = 0;
    // The kind of source the converter reads, in words ("plain text").
    const char* GetKindName() const { return m_kindName; }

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

// What a plain-text conversion shows under a wizard (the progress dialog
// and the import query); the user interface installs one
// (SetTextConversionUI). Without one a conversion shows nothing and every
// event takes its default answer.
class ITXConversionUI {
public:
    virtual ~ITXConversionUI() = default;
    // Shows the progress dialog over wizard; false when it cannot be made.
    virtual bool BeginProgress(void* wizard, const std::string& source, int32_t firstPage, int32_t linesPerPage) = 0;
    // percent 0-100; false when the user pressed Cancel.
    virtual bool UpdateProgress(int32_t percent, int32_t page, int32_t line, int32_t pagesFound,
                                int32_t pagesWithoutLineNumbers) = 0;
    virtual void EndProgress(int32_t page, int32_t line) = 0;
    // Asks about an event (answer in: the default; out: 1 keep, 2 discard,
    // 4 override). False when the user chose "Cancel Import".
    virtual bool Query(void* wizard, int32_t lastPage, const std::string& message, int32_t flags,
                       int32_t& answer) = 0;
    // Shows the pending error message.
    virtual void ShowError() = 0;
};
void SetTextConversionUI(ITXConversionUI* ui);
ITXConversionUI* GetTextConversionUI();

class CTXWriteFile;
class CWorkingTranscript;
class CTranscriptPage;
class XFile;

// Plain text (and Timaro page files) to a transcript (texttopvx.cpp): the
// pre-parser's items become pages of numbered lines, written page by page
// into the output lump file.
class CTextToPvxConverter : public CTXConverterBase, public CDrxSettings {
public:
    CTextToPvxConverter();
    ~CTextToPvxConverter() override;
    // Its settings ("AssumeDosAscii") live under the import wizard's key.
    std::string GetKeyName() const override { return "ImportWiz"; }
    virtual void SetLayout(const STXTextLayout& layout)
    {
        m_layout = layout;
        m_layoutSet = true;
    }
    const STXTextLayout& GetLayout() const { return m_layout; }
    // The whole conversion; false with the error pending (shown under a
    // wizard unless the user cancelled).
    bool Convert() override;
    bool WasCancelled() const { return m_cancelled; }
    // The tokenizer's time of day when the first page ended.
    uint16_t GetTimeValue() const { return m_time; }
    const CTXVideoSourceMap& GetVideoSources() const { return m_videoSources; }
    const CTXVideoSegmentMap& GetVideoSegments() const { return m_videoSegments; }
    // Pages without line numbers met, and whether line one varies from page
    // to page (the count the repaginate page reads).
    int32_t GetPagesWithoutLineNumbers() const { return m_pagesNoLineNums; }
    int32_t GetFurtherCount() const { return m_furtherCount; }
    int32_t GetLastPageNumber() const { return m_lastPageNumber; }

    // The event callback's answer for (code, flags, found, expected).
    virtual bool OnParserEvent(int32_t code, int32_t flags, int32_t found, int32_t expected, int32_t& answer);

protected:
    virtual CBaseTXPreParser* CreateParser(XFile& source);
    virtual bool AddLine(const std::string& text, const std::string& timeStamp, int32_t pageNumber,
                         int32_t lineNumber, int32_t flags);
    virtual bool Finish();
    virtual bool BeginProgress(int64_t size);
    virtual bool UpdateProgress(int64_t position, int32_t line, int32_t page);
    virtual void EndProgress();
    void OpenLog();
    void CloseLog();
    void WriteLog(const std::string& text);
    void ReportFailure();

    STXTextLayout m_layout;
    bool m_layoutSet = false;
    int32_t m_pagesNoLineNums = 0;
    int32_t m_furtherCount = 0;
    bool m_cancelled = false;
    uint16_t m_time = 0;
    CTXVideoSourceMap m_videoSources;
    CTXVideoSegmentMap m_videoSegments;

    std::unique_ptr<XFile> m_logHandle;
    bool m_logOpen = false;
    bool m_logOn = false;
    bool m_wizardWasEnabled = false;
    CPhasedProgressRange m_range;  // one phase: the source bytes
    bool m_progressShown = false;
    std::string m_header;
    std::string m_footer;
    std::unique_ptr<CTranscriptPage> m_page;
    // The working transcript the wizard previews and repaginates.
    std::unique_ptr<CWorkingTranscript> m_writer;
    int32_t m_lastPageNumber = -1;
    CBaseTXPreParser* m_parser = nullptr;
};

// One structure entry: page index, line, kind (1 witness, 2 examination,
// 3 heading; the wizard's duplicate test reads it as wColumn), level,
// title and text.
struct STXStructureEntry {
    uint16_t wPage = 0;
    uint8_t bLine = 0;
    uint16_t wColumn = 0;
    std::string strText;
    uint16_t wLevel = 0;
    std::string strDetail;
};

class CTXAuxData;

// The receiver of structure entries.
class CStructureRecipient {
public:
    virtual ~CStructureRecipient() = default;
    // Appends an entry (texts cut to 255 characters).
    virtual bool AddEntry(int32_t page, int32_t line, int32_t kind, int32_t level, const char* title,
                          const char* text);
    virtual void Progress(int32_t) {}
    virtual bool Confirm(int32_t, int32_t, int32_t, int32_t) { return true; }
    // Scans a written transcript for structure entries into aux's list
    // (emptied first when asked); true when the whole transcript was read.
    bool ScanTranscript(const std::string& path, CTXAuxData* aux, bool dos, bool emptyFirst);

    std::vector<STXStructureEntry> m_entries;

protected:
    CTXAuxData* m_target = nullptr;
};

class CStructureFinder;

// The plain-text converter that also collects structure entries (with
// bDetectStructure). The end of a conversion calls ReleaseStructure, which
// a subclass uses to report.
class CTextToPvxStructure : public CTextToPvxConverter {
public:
    CTextToPvxStructure();
    ~CTextToPvxStructure() override;
    virtual void ReleaseStructure() { m_structure.clear(); }
    const std::vector<STXStructureEntry>& GetStructure() const { return m_structure; }

    bool bDetectStructure = false;
    // Also receives the entries in its index list (emptied first); not
    // owned, may be null.
    CTXAuxData* pTargetAux = nullptr;

protected:
    CBaseTXPreParser* CreateParser(XFile& source) override;
    bool Finish() override;

    std::vector<STXStructureEntry> m_structure;
    std::unique_ptr<CStructureRecipient> m_sink;
    std::unique_ptr<CStructureFinder> m_finder;
};

// Measures a plain-text file's layout: CTXPreParser (txpreparser.h).

// Portable transcript format (ptftopvx.cpp): pages through the page
// writer, title, comments, date and time into the aux data, issues and
// annotations into the import data, and the absolute line map (absolute
// line -> page index * 256 + line position; an existing key is kept).
// False with "XERR_PTFPARSE" pending on a format error (shown when a wizard
// is set and the user did not cancel); false without a message after
// Cancel (WasCancelled). Sections may come in any order; one the reader
// does not know is passed over to its own end line. Files before version
// 1.3 also end a page at its page length.
class CPtfData;
class CTranscriptPage;
struct SPtfReadState;
class CPtfToPvxConverter : public CTXConverterBase, public CDrxSettings {
public:
    // Fills data, the source record's annotation set (emptied here; the
    // caller keeps it); none: the converter keeps its own.
    CPtfToPvxConverter(CTXAuxData* aux, CPtfData* data);
    ~CPtfToPvxConverter() override;
    // A settings object under the import wizard's key, as the plain-text
    // converter is.
    std::string GetKeyName() const override { return "ImportWiz"; }
    void SetLineMap(CTXLineMap* map) { m_lineMap = map; }
    bool Convert() override;
    bool WasCancelled() const { return m_cancelled; }
    // Called once per Text line with the source position, the line
    // position and the page number; false is the user's Cancel. Without
    // one, a conversion under a wizard shows the installed plain-text
    // display (SetTextConversionUI), whose Cancel ends it.
    using ProgressHook = std::function<bool(int64_t position, int32_t line, int32_t page)>;
    void SetProgressHook(ProgressHook hook) { m_progressHook = std::move(hook); }
    // The import data being filled.
    CPtfData& GetImportData() { return *m_data; }
    // The decimal value of the line name at absoluteLine; -1 outside the
    // list.
    int32_t GetLineName(int32_t absoluteLine) const;
    // The structure scan of each page before it is written (the plain-text
    // road's structure finder): assumeDos is ingrel.ini's [ParseInput]
    // "AssumeDOSASCII" (default 1); false fails the conversion. The aux
    // data's structure entries are emptied before the first scan.
    using PageScanner = std::function<bool(CTranscriptPage& page, bool assumeDos)>;
    void SetPageScanner(PageScanner scanner) { m_pageScanner = std::move(scanner); }

protected:
    virtual bool OpenOutput();
    // text null: no text (a page break or the section's end).
    virtual bool AddLine(const std::string* text, int32_t number, bool pageBreak);
    virtual bool Finish();
    virtual bool BeginProgress(int64_t size);
    virtual bool UpdateProgress(int64_t position, int32_t line, int32_t page);
    virtual void EndProgress();

    CTXAuxData* m_aux;
    CTXLineMap* m_lineMap = nullptr;

private:
    friend struct SPtfReadState;
    std::unique_ptr<CPtfData> m_ownData;
    CPtfData* m_data;
    std::unique_ptr<SPtfReadState> m_state;
    ProgressHook m_progressHook;
    PageScanner m_pageScanner;
    bool m_cancelled = false;
};

// The program's own XML and Devido XML (xmltopvx.cpp); the edition's
// transcript XML (qvxmltopvx.cpp). Convert writes the pages through the
// page writer into the output lump file and fills the record; false with
// the cause in the error state (and, with a wizard set and no Cancel, the
// parse message shown); WasCancelled after the user's Cancel.
class IXmlConversionProgress;
IXmlConversionProgress* GetXmlConversionProgress();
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
    // The display set, else under a wizard the installed one.
    IXmlConversionProgress* ShownProgress() const
    {
        return m_progress != nullptr ? m_progress : m_wizard != nullptr ? GetXmlConversionProgress() : nullptr;
    }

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

// The Summation annotation reader (trnannotations.cpp): loads the corrected
// annotation XML that SplitTrnFile writes. One reader serves one file.
// Failure throws the base kit's CSDException ("Error opening XML
// Annotation file", "Error parsing XML Annotation file"); the annotation
// data is then freed. The reading steps are virtual for the edition
// reader, which overrides some of them.
struct _annotationElement;
class CParseTrnAnnotations : public XMLDoc {
public:
    CParseTrnAnnotations();
    ~CParseTrnAnnotations() override;
    // The wizard's form: the annotation data, the caller's; ParseData's.
    virtual std::unique_ptr<CTXAnnotationList> Parse(const std::string& path, std::string& title);
    // The annotation data (now the caller's) and the description.
    virtual CPtfData* ParseData(const std::string& path, std::string& description);
    // The (index + 1)-th child element of parent named exactly name.
    bool FindNamedChild(XMLNodePtr parent, const std::string& name, XMLNodePtr& node, int index = 0) const;

protected:
    virtual bool ReadDescription(std::string& description);
    virtual bool ParseIssueList();
    virtual bool ParseIssues(XMLNodePtr node, _annotationElement& record);
    virtual bool ParseAnnotations();
    virtual bool ParseAnnotation(XMLNodePtr node, _annotationElement& record);
    virtual bool ParseText(XMLNodePtr node, _annotationElement& record);
    [[noreturn]] void ThrowParseError(const char* message);

    std::unique_ptr<CPtfData> m_data;
    std::map<std::string, uint32_t> m_issueMap;
    uint32_t m_nextIssue = 0;
};

// The edition's annotation reader (qvxmlannotations.cpp): the "Anno"
// records of an edition transcript XML, located by absolute line ids and
// columns, with their issue numbers (and, when some record names issues by
// number, the document's issue list) or issue names. Parse answers the
// annotation data, the caller's; title is left untouched. Throws
// CSDException on a file it cannot open or parse.
class CParseQvXmlAnnotations : public CParseTrnAnnotations {
public:
    std::unique_ptr<CTXAnnotationList> Parse(const std::string& path, std::string& title) override;

protected:
    bool ParseAnnotations() override;
    bool ParseAnnotation(XMLNodePtr node, _annotationElement& record) override;
    bool ParseText(XMLNodePtr node, _annotationElement& record) override;

    bool m_issueAttributeSeen = false;
};

// Splits a Summation transcript into its plain text and its notes as
// corrected annotation XML, both in a private temporary folder that the
// next split (or the end of the process) removes. False with error set to
// the message the wizard shows.
bool SplitTrnFile(const std::string& source, std::string& xmlPath, std::string& textPath, std::string& error);
// Removes the folder of the last split.
void ReleaseTrnSplitFiles();

// The exchange-package reader (lpfile.cpp): a text header ended by byte 26,
// then a zip archive. Extract copies the archive to "lpf.zip" in the
// folder and unpacks its members into the folder, each as named below it
// (absolute prefixes and ".." components dropped, links and devices never
// made); a member whose data fail (CRC, a size past its directory size, a
// write) is removed and not counted. A run that would pass the total bound
// or the free space of the folder's file system, or whose writes fail,
// fails. Settings: ingrel.ini [Exchange] "Password" (default empty) and
// "MaxExtractMB" (default 4096). One extraction at a time per process.
//
// While it runs, the extraction shows its progress window (IExtractProgress:
// the one set on the reader, else the one the user interface installed),
// owned by the owner window (the wizard's); it is closed whenever the
// extraction ends.
class IExtractProgress {
public:
    virtual ~IExtractProgress() = default;
    // Shows the window owned by owner (or restarts the one shown) with the
    // caption, the bar's range, the message and the detail line.
    virtual void Begin(void* owner, const std::string& caption, int32_t range, const std::string& message,
                       const std::string& detail) = 0;
    virtual void SetPosition(int32_t position) = 0;
    virtual void SetDetail(const std::string& detail) = 0;
    // Closes the window; harmless when none is shown.
    virtual void End() = 0;
};
// The window extractions show when their reader has none set; the user
// interface installs one. None: nothing is shown.
void SetExtractProgress(IExtractProgress* progress);
IExtractProgress* GetExtractProgress();

class CLPFile {
public:
    explicit CLPFile(void* owner = nullptr) : m_owner(owner) {}
    virtual ~CLPFile() = default;
    // The window that owns the progress window (the wizard's).
    void SetOwner(void* owner) { m_owner = owner; }
    // The progress window (not owned); none: the installed one.
    void SetProgress(IExtractProgress* progress) { m_progress = progress; }
    // Extracts package into folder (which must exist); false with the error
    // pending. filesUncompressed: the members unpacked.
    virtual bool Extract(const std::string& package, const std::string& folder, int32_t& filesUncompressed);
    // Unpacks the zip archive that starts at offset of the file at path.
    virtual bool Unzip(const std::string& path, int64_t offset, const std::string& folder);

    void SetPassword(const std::string& password) { m_password = password; }
    void SetTotalLimit(uint64_t bytes) { m_totalLimit = bytes; }
    // The bytes free under a folder (UINT64_MAX: unknown); by default the
    // file system's own figure.
    using FreeSpaceQuery = std::function<uint64_t(const std::string& folder)>;
    void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }
    int32_t GetAnnouncedCount() const { return m_announced; }
    int32_t GetUnpackedCount() const { return m_unpacked; }

protected:
    IExtractProgress* ShownProgress() const { return m_progress != nullptr ? m_progress : GetExtractProgress(); }

    void* m_owner;
    IExtractProgress* m_progress = nullptr;
    std::string m_password;
    uint64_t m_totalLimit = 0;  // 0: the setting
    FreeSpaceQuery m_freeSpace;
    bool m_settingsRead = false;
    int32_t m_announced = 0;
    int32_t m_unpacked = 0;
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

// The converted transcript writer: the lump file at source and record
// become the finished transcript at output, which is replaced only by a
// complete file (on failure it is as it was). The record's password is
// upper-cased in place first; newGuid gives the record a new GUID; a
// record without a theme gets the company theme; its body CRC is set.
// False with the error pending. Not the transcript library's envelope
// writer of the same name.
[[nodiscard]] bool WriteEnvelope(const std::string& source, const std::string& output, uint16_t headerFlags,
                                 CTXAuxData& record, bool newGuid);

// The process-wide factory (the built-in converters until another is
// installed).
CConverterFactory& GetConverterFactory();
// Installs factory (null: the built-in one again); the caller keeps it.
void SetConverterFactory(CConverterFactory* factory);

