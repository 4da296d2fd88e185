// The options of one report run, chosen per report kind and kept in the
// user's settings (one key per kind below the settings root): which fields of
// each content type appear, the title, the highlight colours, the context
// shown around a hit and the deposition-summary layout. The report engine and
// the remote access client both take them as one record, CReportOptionsEx.
// CReportDelimiters is the CSV delimiter set of a report, with the XML form
// remote report requests carry.
//
// Reads: a value that is missing or does not fit gives its default. Saves run
// in one settings batch: stored whole, or not at all and answered false.
// Threads: as util/settings.h. Nothing throws but std::bad_alloc.
#pragma once

#include "binderdb/binderdb_export.h"
#include "util/settings.h"

#include <cstdint>
#include <string>

// The report kinds the options know (the shared report kind numbers).
enum EReportType : int32_t {
    eReportNone = 0,
    eReportAllAnnotations = 1,
    eReportQuickMarks = 2,
    eReportIssues = 3,
    eReportFullTextSearch = 4,
    eReportCase = 5,
    eReportQuillmarkUpdate = 6,
    eReportSearchHits = 7,
    eReportAutoTag = 8,
    eReportKeyFacts2 = 9,
    eReportTxSummary = 10,
    eReportCharacters = 11,
    eReportCaseTimeline = 12,
    eReportKeyFacts = 13,
    eReportCharacters2 = 14,
    // The same kinds under the report controllers' names.
    eReportFullTextHits = eReportSearchHits,
    eReportKeyFactsPrint = eReportKeyFacts2,
    eReportTranscriptSummary = eReportTxSummary,
    eReportCharactersPrint = eReportCharacters2,
};

// The output file type of a run; the controller sets CSV for a delimited
// output.
enum EReportSaveFileType : int32_t {
    eReportSaveNone = 0,
    eReportSaveCsv = 4,
    // The file formats of a saved report.
    eSaveHtml = 1,
    eSaveWebArchive = 2,
    eSaveRtf = 3,
    eSaveCsv = 4,
    eSaveTMPro = 5,
    eSaveXml = 6,
};

// The registry key name of a kind; empty for the kinds without one.
const char* ReportOptionsKeyName(int32_t reportType);

class BINDERDB_EXPORT CReportDisplayOptions : public CDrxSettings {
public:
    explicit CReportDisplayOptions(int32_t reportType = eReportNone);
    CReportDisplayOptions(const CReportDisplayOptions&) = default;
    CReportDisplayOptions& operator=(const CReportDisplayOptions&) = default;
    ~CReportDisplayOptions() override;

    // Writes "Title" and the general display values.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // Reads the values of the object's kind (see the .cpp); always true.
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return strKeyName; }
    // Writes "Title" and the deposition-summary values.
    [[nodiscard]] virtual bool SaveSummary(const char* location = nullptr);

    // Texts of a stored value: read with room for this many characters, the
    // terminating zero included (the summary's title and header: one more).
    static constexpr uint32_t kTextChars = 255;
    static constexpr uint32_t kSummaryTextChars = 256;

    std::string strTitle;
    // Set by the caller before generation, never stored.
    std::string strUserName;
    std::string strProjectName;
    std::string strClientMatter;
    struct {
        bool bType = false, bStatus = false, bSignature = false, bPageLine = false, bRange = false, bVideo = false;
    } transcripts;
    struct {
        bool bType = false, bAuthor = false, bBates = false, bRecipient = false, bPageNum = false;
    } documents;
    struct {
        bool bType = false, bAuthor = false, bRecipient = false, bPageNum = false;
    } pleadings;
    struct {
        bool bType = false, bAuthor = false, bCategory = false, bComment = false, bQMStatus = false,
             bQMUpdated = false, bPageNum = false;
    } research;
    struct {
        bool bIssues = false, bAuthor = false, bDate = false, bDescription = false, bSources = false,
             bUndisputed = false, bCharacters = false;
    } keyFacts;
    struct {
        bool bIssues = false, bAuthor = false, bNotes = false, bHighlight = false, bAttachments = false;
    } annotations;
    struct {
        bool bRole = false, bAddress = false, bPhone = false, bOrganization = false, bCell = false,
             bEmail = false, bComment = false;
    } characters;
    // The deposition summary ("ClientMatter" is bCaseNum).
    struct {
        bool bTitle = false, bDeponentName = false, bDepositionDate = false, bCaseName = false, bCaseNum = false,
             bExhibits = false, bExhibitPageNum = false;
        int32_t numWhichLink = 0;
        bool bBody = false, bPageLine = false, bSubject = false, bSummary = false, bIncludeCoverPage = false,
             bHeader = false;
        std::string strHeader;
    } summaries;
    bool bPrintCoverPage = false;
    bool bShowIssueNumbering = false;
    int32_t nIssueColor = 0;
    int32_t nAutoTagColor = 0;
    int32_t nQuickMarkColor = 0;
    std::string strKeyName;
    int32_t eReportType = eReportNone;
    int32_t eSaveFileType = eReportSaveNone;
};

class BINDERDB_EXPORT CReportContextOptions : public CDrxSettings {
public:
    // Sets the key name only; the caller loads.
    explicit CReportContextOptions(int32_t reportType = eReportNone);
    CReportContextOptions(const CReportContextOptions&) = default;
    CReportContextOptions& operator=(const CReportContextOptions&) = default;
    ~CReportContextOptions() override;

    // The nineteen context values below the key.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return strKeyName; }

    struct {
        bool bShowAnnotText = false, bAddlContext = false, bEntirePage = false, bUseQAPairs = false,
             bUseLines = false, bIncludeQAPairs = false;
        int32_t numQAPairs = 0;
        int32_t numLines = 0;
    } transcripts;
    struct {
        bool bShowAnnotText = false, bAddlContext = false, bEntirePage = false, bUseLines = false;
        int32_t numLines = 0;
    } textDocs;
    struct {
        bool bShowAnnot = false, bAddlContext = false, bEntirePage = false, bPixels = false;
        int32_t numWidth = 0;
        int32_t numHeight = 0;
    } imageDocs;
    std::string strKeyName;
};

// The options of one run: the display options (loaded at construction) and
// the context options of the same kind (not loaded).
class CReportOptionsEx {
public:
    explicit CReportOptionsEx(int32_t reportType = eReportNone) : display(reportType), context(reportType) {}
    int32_t ReportType() const { return display.eReportType; }

    CReportDisplayOptions display;
    CReportContextOptions context;
};

// The CSV delimiters of a report. The numbered pairs are the first and
// second character of a sequence of one or two (a second 0 is none).
class BINDERDB_EXPORT CReportDelimiters {
public:
    CReportDelimiters() = default;
    CReportDelimiters(const CReportDelimiters&) = default;
    CReportDelimiters& operator=(const CReportDelimiters&) = default;
    virtual ~CReportDelimiters();

    virtual uint8_t GetFieldDelimiter() const { return m_fieldDelimiter; }
    virtual uint8_t GetEmbeddedDelimiter1() const { return m_embeddedDelimiter1; }
    virtual uint8_t GetEmbeddedDelimiter2() const { return m_embeddedDelimiter2; }
    virtual uint8_t GetFieldSeparator1() const { return m_fieldSeparator1; }
    virtual uint8_t GetFieldSeparator2() const { return m_fieldSeparator2; }
    virtual uint8_t GetSubFieldSeparator1() const { return m_subFieldSeparator1; }
    virtual uint8_t GetSubFieldSeparator2() const { return m_subFieldSeparator2; }
    virtual uint8_t GetRecordTerminator1() const { return m_recordTerminator1; }
    virtual uint8_t GetRecordTerminator2() const { return m_recordTerminator2; }
    virtual uint8_t GetShowLabels() const { return m_showLabels; }
    virtual void Copy(const CReportDelimiters& other);
    virtual bool IsEqual(const CReportDelimiters& other) const;
    virtual void SetFieldDelimiter(uint8_t value) { m_fieldDelimiter = value; }
    virtual void SetEmbeddedDelimiter1(uint8_t value) { m_embeddedDelimiter1 = value; }
    virtual void SetEmbeddedDelimiter2(uint8_t value) { m_embeddedDelimiter2 = value; }
    virtual void SetFieldSeparator1(uint8_t value) { m_fieldSeparator1 = value; }
    virtual void SetFieldSeparator2(uint8_t value) { m_fieldSeparator2 = value; }
    virtual void SetSubFieldSeparator1(uint8_t value) { m_subFieldSeparator1 = value; }
    virtual void SetSubFieldSeparator2(uint8_t value) { m_subFieldSeparator2 = value; }
    virtual void SetRecordTerminator1(uint8_t value) { m_recordTerminator1 = value; }
    virtual void SetRecordTerminator2(uint8_t value) { m_recordTerminator2 = value; }
    virtual void SetShowLabels(uint8_t value) { m_showLabels = value; }

    // <ReportDelimitersXML><ReportDelimiters FieldDelimiter="n" ... />
    // </ReportDelimitersXML> and a line end; the bytes as unsigned numbers.
    std::string GetXML() const;

    // The pairs as the engine's CSV parameters take them: one or two
    // characters.
    static std::string Pair(uint8_t first, uint8_t second);

private:
    uint8_t m_fieldDelimiter = 0;
    uint8_t m_embeddedDelimiter1 = 0;
    uint8_t m_embeddedDelimiter2 = 0;
    uint8_t m_fieldSeparator1 = 0;
    uint8_t m_fieldSeparator2 = 0;
    uint8_t m_subFieldSeparator1 = 0;
    uint8_t m_subFieldSeparator2 = 0;
    uint8_t m_recordTerminator1 = 0;
    uint8_t m_recordTerminator2 = 0;
    uint8_t m_showLabels = 0;
};
