/*
 * Maps the report options to named settings values through constant tables, so that loading and
 * saving walk the same keys. A display options object loads itself when constructed: Load clears
 * the tabled fields, then reads the subset that belongs to the object's report kind. Context
 * options load only when the caller asks, and read their whole table. Both Save methods and
 * SaveSummary hand the location to the base class, open a settings batch, write, and report the
 * result of its Commit. The delimiter set at the end is separate: it does not touch the settings
 * and only copies, compares and formats its bytes.
 */
#include "binderdb/reportoptions.h"

#include <array>
#include <string_view>

namespace {

using D = CReportDisplayOptions;

// One general display value: its key, the member and its defaults for the
// case, annotation and characters reports.
struct DisplayFlag {
    // Also a selector: the key facts branch of Load picks its rows by the key prefix "KF", so a
    // new key beginning that way joins that report.
    const char* key;
    // A function rather than a pointer to member, because the flags sit inside nested unnamed
    // structs and a C++ pointer to member cannot name a member of a member.
    bool& (*member)(D&);
    bool caseDefault;
    bool annotDefault;
    bool charDefault;
};

// The lambda captures nothing, which is what lets it convert to the plain function pointer in
// DisplayFlag. The defaults are constants 0 or 1; another number would be a narrowing error inside
// the braces.
#define QV_FLAG(key, expr, c, a, ch) {key, [](D& d) -> bool& { return d.expr; }, c, a, ch}
// The size must match the rows. With 41 declared and 40 rows given, the last element would be
// zero-filled, and the loops below would call its null member function; a row too many does not
// compile. The same holds for the other tables.
const std::array<DisplayFlag, 41> kDisplayFlags = {{
    QV_FLAG("TxType", transcripts.bType, 1, 0, 0),
    QV_FLAG("TxStatus", transcripts.bStatus, 1, 0, 0),
    QV_FLAG("TxSignature", transcripts.bSignature, 1, 0, 0),
    QV_FLAG("TxPageNum", transcripts.bPageLine, 0, 1, 1),
    QV_FLAG("TxRange", transcripts.bRange, 0, 0, 0),
    QV_FLAG("VideoPosition", transcripts.bVideo, 0, 0, 0),
    QV_FLAG("DocType", documents.bType, 1, 0, 0),
    QV_FLAG("DocAuthor", documents.bAuthor, 1, 0, 0),
    QV_FLAG("DocBatesRange", documents.bBates, 1, 0, 0),
    QV_FLAG("DocRecipient", documents.bRecipient, 1, 0, 0),
    QV_FLAG("DocPageNum", documents.bPageNum, 0, 1, 1),
    QV_FLAG("PleadType", pleadings.bType, 1, 0, 0),
    QV_FLAG("PleadAuthor", pleadings.bAuthor, 1, 0, 0),
    QV_FLAG("PleadRecipient", pleadings.bRecipient, 1, 0, 0),
    QV_FLAG("PleadPageNum", pleadings.bPageNum, 0, 1, 1),
    QV_FLAG("RschType", research.bType, 1, 0, 0),
    QV_FLAG("RschAuthor", research.bAuthor, 1, 0, 0),
    QV_FLAG("RschCategory", research.bCategory, 1, 0, 0),
    QV_FLAG("RschComments", research.bComment, 1, 0, 0),
    QV_FLAG("QMStatus", research.bQMStatus, 1, 0, 0),
    QV_FLAG("QMUpdated", research.bQMUpdated, 1, 0, 0),
    QV_FLAG("RschPageNum", research.bPageNum, 0, 1, 0),
    QV_FLAG("KFIssues", keyFacts.bIssues, 1, 1, 1),
    QV_FLAG("KFAuthor", keyFacts.bAuthor, 1, 1, 1),
    QV_FLAG("KFDate", keyFacts.bDate, 1, 1, 1),
    QV_FLAG("KFDescription", keyFacts.bDescription, 1, 1, 1),
    QV_FLAG("KFSources", keyFacts.bSources, 1, 1, 1),
    QV_FLAG("KFUndisputed", keyFacts.bUndisputed, 1, 1, 1),
    QV_FLAG("KFCharacters", keyFacts.bCharacters, 1, 0, 0),
    QV_FLAG("AnnotIssues", annotations.bIssues, 0, 1, 1),
    QV_FLAG("AnnotAuthor", annotations.bAuthor, 0, 1, 1),
    QV_FLAG("AnnotNotes", annotations.bNotes, 0, 1, 1),
    QV_FLAG("AnnotHighlight", annotations.bHighlight, 0, 1, 1),
    QV_FLAG("AnnotAttachments", annotations.bAttachments, 0, 0, 0),
    QV_FLAG("CharacterRole", characters.bRole, 1, 0, 1),
    QV_FLAG("CharacterAddress", characters.bAddress, 1, 0, 1),
    QV_FLAG("CharacterPhone", characters.bPhone, 1, 0, 1),
    QV_FLAG("CharacterOrganization", characters.bOrganization, 1, 0, 1),
    QV_FLAG("CharacterCell", characters.bCell, 1, 0, 1),
    QV_FLAG("CharacterEmail", characters.bEmail, 1, 0, 1),
    QV_FLAG("CharacterComment", characters.bComment, 1, 0, 1),
}};

// Apart from the larger table so that the key facts branch can read both rows whole while it
// filters kDisplayFlags by prefix.
const std::array<DisplayFlag, 2> kPageFlags = {{
    QV_FLAG("PrintCoverPage", bPrintCoverPage, 1, 1, 1),
    QV_FLAG("ShowIssueNumbering", bShowIssueNumbering, 1, 1, 1),
}};

// The deposition-summary flags, all with default 1.
const std::array<DisplayFlag, 13> kSummaryFlags = {{
    QV_FLAG("TitleChecked", summaries.bTitle, 1, 1, 1),
    QV_FLAG("DepName", summaries.bDeponentName, 1, 1, 1),
    QV_FLAG("DeposDate", summaries.bDepositionDate, 1, 1, 1),
    QV_FLAG("CaseName", summaries.bCaseName, 1, 1, 1),
    QV_FLAG("ClientMatter", summaries.bCaseNum, 1, 1, 1),
    QV_FLAG("Exhibits", summaries.bExhibits, 1, 1, 1),
    QV_FLAG("ExhibitPageNums", summaries.bExhibitPageNum, 1, 1, 1),
    QV_FLAG("Body", summaries.bBody, 1, 1, 1),
    QV_FLAG("PageLine", summaries.bPageLine, 1, 1, 1),
    QV_FLAG("Subject", summaries.bSubject, 1, 1, 1),
    QV_FLAG("Summary", summaries.bSummary, 1, 1, 1),
    QV_FLAG("IncludeCP", summaries.bIncludeCoverPage, 1, 1, 1),
    QV_FLAG("Header", summaries.bHeader, 1, 1, 1),
}};
#undef QV_FLAG

// The colours are direct members of the options class, so an ordinary pointer to member is enough
// here, without an accessor function.
struct DisplayColour {
    const char* key;
    int32_t D::*member;
};
const std::array<DisplayColour, 3> kColours = {{
    {"IssueColor", &D::nIssueColor},
    {"AutoTagColor", &D::nAutoTagColor},
    {"QuickMarkColor", &D::nQuickMarkColor},
}};

// Selects the default column of a DisplayFlag row. Report kinds share columns: all annotations,
// quick marks, issues, full text search and auto tag use kAnnotation.
enum class Defaults { kCase, kAnnotation, kCharacters };

// For "TxPageNum", whose row ends 0, 1, 1, this gives false for kCase and true for kAnnotation and
// kCharacters.
bool DefaultOf(const DisplayFlag& f, Defaults which)
{
    switch (which) {
    case Defaults::kCase: return f.caseDefault;
    case Defaults::kAnnotation: return f.annotDefault;
    case Defaults::kCharacters: return f.charDefault;
    }
    // Reached only by a value outside the three enumerators; it gives the function a result on
    // that path too.
    return false;
}

using C = CReportContextOptions;

// Exactly one of the two accessors is set in a row. Load and Save test flag alone and call number
// when flag is null, so a row with neither would call through a null pointer.
struct ContextValue {
    const char* key;
    bool* (*flag)(C&);      // null for a number
    int32_t* (*number)(C&); // null for a flag
    // Serves both sorts of row: for a flag, nonzero means true; for a number it is the value
    // itself, such as 10 for "TxAddlLines".
    int32_t defaultValue;
};

// These two macros keep the one-accessor rule of ContextValue, each filling the other slot with
// nullptr. The accessors return addresses, which the callers dereference.
#define QV_CFLAG(key, expr, def) {key, [](C& c) -> bool* { return &c.expr; }, nullptr, def}
#define QV_CNUM(key, expr, def) {key, nullptr, [](C& c) -> int32_t* { return &c.expr; }, def}
const std::array<ContextValue, 19> kContextValues = {{
    QV_CFLAG("TxShowAnnotText", transcripts.bShowAnnotText, 1),
    QV_CFLAG("TxAddlContext", transcripts.bAddlContext, 1),
    QV_CFLAG("TxEntirePage", transcripts.bEntirePage, 1),
    QV_CFLAG("TxUseQAPairs", transcripts.bUseQAPairs, 0),
    QV_CFLAG("TxUseLinesAboveBelow", transcripts.bUseLines, 0),
    QV_CFLAG("TxIncludeQAPairs", transcripts.bIncludeQAPairs, 0),
    QV_CNUM("TxAddlQAPairs", transcripts.numQAPairs, 1),
    QV_CNUM("TxAddlLines", transcripts.numLines, 10),
    QV_CFLAG("TextShowAnnotText", textDocs.bShowAnnotText, 1),
    QV_CFLAG("TextAddlContext", textDocs.bAddlContext, 1),
    QV_CFLAG("TextEntirePage", textDocs.bEntirePage, 0),
    QV_CFLAG("TextUseLinesAboveBelow", textDocs.bUseLines, 1),
    QV_CNUM("TextAddlLines", textDocs.numLines, 5),
    QV_CFLAG("ImgShowAnnotation", imageDocs.bShowAnnot, 1),
    QV_CFLAG("ImgAddlContext", imageDocs.bAddlContext, 1),
    QV_CFLAG("ImgEntirePage", imageDocs.bEntirePage, 0),
    QV_CFLAG("ImgAddlPixels", imageDocs.bPixels, 1),
    QV_CNUM("ImgAddlWidth", imageDocs.numWidth, 4000),
    QV_CNUM("ImgAddlHeight", imageDocs.numHeight, 400),
}};
#undef QV_CFLAG
#undef QV_CNUM

}  // namespace

// The result is a string literal, never null, so callers may keep the pointer or build a
// std::string from it. Kinds without a case, for instance eReportKeyFacts2 (9) beside
// eReportKeyFacts (13), get the empty name.
const char* ReportOptionsKeyName(int32_t reportType)
{
    switch (reportType) {
    case eReportAllAnnotations: return "AllAnnotReportOptions";
    case eReportQuickMarks: return "QuickMarkReportOptions";
    case eReportIssues: return "IssuesReportOptions";
    // Kinds 4 and 7 get the same key name, so neither has a name of its own.
    case eReportFullTextSearch:
    case eReportSearchHits: return "FullTextSearchReportOptions";
    case eReportCase: return "CaseReportOptions";
    case eReportAutoTag: return "AutoTagReportOptions";
    case eReportTxSummary: return "TxSummaryReportOptions";
    case eReportCharacters: return "CharacterReportOptions";
    case eReportKeyFacts: return "KeyFactsReportOptions";
    default: return "";
    }
}

// ---- display options ----------------------------------------------------------

CReportDisplayOptions::CReportDisplayOptions(int32_t reportType)
    : strKeyName(ReportOptionsKeyName(reportType)), eReportType(reportType)
{
    // Runs after the initializer list has set the key name and the kind, both of which loading
    // depends on. During construction the virtual call resolves to this class's Load, not to an
    // override in a derived class.
    Load();
}

CReportDisplayOptions::~CReportDisplayOptions() = default;

// Reads by the current eReportType, which is a public field; strKeyName was derived in the
// constructor and is not derived again here. The user, project and client matter texts and
// eSaveFileType are left as they are.
bool CReportDisplayOptions::Load(const char* location)
{
    // Comes before the reads so that the base class has the location first.
    CDrxSettings::Load(location);
    // Whatever the kind does not read stays false or 0.
    for (const auto& f : kDisplayFlags)
        f.member(*this) = false;
    for (const auto& f : kPageFlags)
        f.member(*this) = false;
    for (const auto& f : kSummaryFlags)
        f.member(*this) = false;
    // Without these resets, a second Load on the same object would keep colours and summary values
    // from the earlier one in kinds that do not read them.
    for (const auto& c : kColours)
        this->*c.member = 0;
    summaries.numWhichLink = 0;
    summaries.strHeader.clear();

    // The shared path of seven kinds, which differ only in default title and default column. The
    // summary fields are not read, and a missing colour gives 0.
    auto general = [this](const char* title, Defaults which) {
        GetString("Title", strTitle, title, kTextChars);
        for (const auto& f : kDisplayFlags)
            GetBool(f.key, f.member(*this), DefaultOf(f, which));
        for (const auto& f : kPageFlags)
            GetBool(f.key, f.member(*this), DefaultOf(f, which));
        for (const auto& c : kColours)
            GetLong(c.key, this->*c.member, 0);
    };
    // Fills in the case report defaults without reading any setting. The colours stay at the 0 set
    // above.
    auto caseDefaults = [this] {
        strTitle = "Case Report";
        for (const auto& f : kDisplayFlags)
            f.member(*this) = f.caseDefault;
        for (const auto& f : kPageFlags)
            f.member(*this) = f.caseDefault;
    };

    switch (eReportType) {
    // Only the title is set; the flags stay false and no stored value is consulted, even though
    // eReportSearchHits has a key name.
    case eReportNone:
    case eReportSearchHits: strTitle = "No Report"; break;
    case eReportAllAnnotations: general("All Annotations Report", Defaults::kAnnotation); break;
    case eReportQuickMarks: general("Quick Marks Report", Defaults::kAnnotation); break;
    case eReportIssues: general("Issues Report", Defaults::kAnnotation); break;
    case eReportFullTextSearch: general("Full Text Search Report", Defaults::kAnnotation); break;
    case eReportAutoTag: general("Auto Tag Report", Defaults::kAnnotation); break;
    case eReportCase: general("Case Report", Defaults::kCase); break;
    case eReportCharacters: general("Characters Report", Defaults::kCharacters); break;
    // Reads the summary table only, so the general display flags, page flags and colours stay
    // false or 0 for this kind. These keys are the ones SaveSummary writes.
    case eReportTxSummary:
        GetString("Title", strTitle, "Deposition Summary", kSummaryTextChars);
        for (const auto& f : kSummaryFlags)
            GetBool(f.key, f.member(*this), true);
        GetLong("WhichLink", summaries.numWhichLink, 0);
        GetString("HeaderText", summaries.strHeader, "CONFIDENTIAL ATTORNEY WORK PRODUCT", kSummaryTextChars);
        break;
    case eReportKeyFacts:
        GetString("Title", strTitle, "Key Facts Report", kTextChars);
        // The table's default columns are bypassed: "KFCharacters" is 0 for annotation and
        // characters reports but defaults to true here. A key such as "TxType" fails the prefix
        // test and its flag stays false.
        for (const auto& f : kDisplayFlags)
            if (std::string_view(f.key).substr(0, 2) == "KF")
                GetBool(f.key, f.member(*this), true);
        for (const auto& f : kPageFlags)
            GetBool(f.key, f.member(*this), true);
        break;
    // Takes in the kinds not listed above, such as eReportCaseTimeline (12), and any unknown
    // number.
    default: caseDefaults(); break;
    }
    return true;
}

// Writes the title, 41 display flags, two page flags and three colours whatever the kind is. The
// summary values are not among them, so a deposition summary has to be stored through SaveSummary.
bool CReportDisplayOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // only stores the location; always true
    // Must exist before the first write and be committed after the last, since the results of the
    // single writes are discarded.
    SettingsBatch batch;
    (void)WriteString("Title", strTitle);  // the batch's Commit answers for every write
    for (const auto& f : kDisplayFlags)
        (void)WriteInt(f.key, f.member(*this) ? 1 : 0);  // the batch's Commit answers
    for (const auto& f : kPageFlags)
        (void)WriteInt(f.key, f.member(*this) ? 1 : 0);  // the batch's Commit answers
    for (const auto& c : kColours)
        (void)WriteInt(c.key, this->*c.member);  // the batch's Commit answers
    return batch.Commit();
}

// Stores the 16 values that Load reads for eReportTxSummary: title, 13 flags, link number and
// header text. It does not check the kind, so choosing between this and Save is up to the caller.
bool CReportDisplayOptions::SaveSummary(const char* location)
{
    (void)CDrxSettings::Save(location);  // only stores the location; always true
    SettingsBatch batch;
    (void)WriteString("Title", strTitle);  // the batch's Commit answers for every write
    for (const auto& f : kSummaryFlags)
        (void)WriteInt(f.key, f.member(*this) ? 1 : 0);  // the batch's Commit answers
    (void)WriteInt("WhichLink", summaries.numWhichLink);  // the batch's Commit answers
    (void)WriteString("HeaderText", summaries.strHeader);  // the batch's Commit answers
    return batch.Commit();
}

// ---- context options ----------------------------------------------------------

CReportContextOptions::CReportContextOptions(int32_t reportType) : strKeyName(ReportOptionsKeyName(reportType)) {}

CReportContextOptions::~CReportContextOptions() = default;

bool CReportContextOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    // No reset is needed first, unlike in the display options: the loop assigns all nineteen
    // fields, with the row's default where nothing usable is stored.
    for (const auto& v : kContextValues) {
        if (v.flag != nullptr)
            GetBool(v.key, *v.flag(*this), v.defaultValue != 0);
        else
            GetLong(v.key, *v.number(*this), v.defaultValue);
    }
    return true;
}

bool CReportContextOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // only stores the location; always true
    SettingsBatch batch;
    // Flags are stored as 1 or 0 and numbers unchanged, under the keys Load reads, because both
    // walk the same table.
    for (const auto& v : kContextValues)
        // The batch's Commit answers for every write.
        (void)WriteInt(v.key, v.flag != nullptr ? (*v.flag(*this) ? 1 : 0) : *v.number(*this));
    return batch.Commit();
}

// ---- delimiters -----------------------------------------------------------------

CReportDelimiters::~CReportDelimiters() = default;

// Reads the other object through its virtual getters, so overridden getters in a derived class are
// honoured, but assigns this object's fields directly, without calling its setters.
void CReportDelimiters::Copy(const CReportDelimiters& other)
{
    m_fieldDelimiter = other.GetFieldDelimiter();
    m_embeddedDelimiter1 = other.GetEmbeddedDelimiter1();
    m_embeddedDelimiter2 = other.GetEmbeddedDelimiter2();
    m_fieldSeparator1 = other.GetFieldSeparator1();
    m_fieldSeparator2 = other.GetFieldSeparator2();
    m_subFieldSeparator1 = other.GetSubFieldSeparator1();
    m_subFieldSeparator2 = other.GetSubFieldSeparator2();
    m_recordTerminator1 = other.GetRecordTerminator1();
    m_recordTerminator2 = other.GetRecordTerminator2();
    m_showLabels = other.GetShowLabels();
}

// Compares this object's stored bytes with what the other's getters return, label setting
// included. If a derived class overrides getters, a.IsEqual(b) and b.IsEqual(a) can therefore
// differ.
bool CReportDelimiters::IsEqual(const CReportDelimiters& other) const
{
    return m_fieldDelimiter == other.GetFieldDelimiter() && m_embeddedDelimiter1 == other.GetEmbeddedDelimiter1() &&
           m_embeddedDelimiter2 == other.GetEmbeddedDelimiter2() && m_fieldSeparator1 == other.GetFieldSeparator1() &&
           m_fieldSeparator2 == other.GetFieldSeparator2() &&
           m_subFieldSeparator1 == other.GetSubFieldSeparator1() &&
           m_subFieldSeparator2 == other.GetSubFieldSeparator2() &&
           m_recordTerminator1 == other.GetRecordTerminator1() &&
           m_recordTerminator2 == other.GetRecordTerminator2() && m_showLabels == other.GetShowLabels();
}

std::string CReportDelimiters::GetXML() const
{
    // The array order is the attribute order in the output.
    const std::pair<const char*, uint8_t> values[] = {
        {"FieldDelimiter", m_fieldDelimiter},         {"EmbeddedDelimiter1", m_embeddedDelimiter1},
        {"EmbeddedDelimiter2", m_embeddedDelimiter2}, {"FieldSeparator1", m_fieldSeparator1},
        {"FieldSeparator2", m_fieldSeparator2},       {"SubFieldSeparator1", m_subFieldSeparator1},
        {"SubFieldSeparator2", m_subFieldSeparator2}, {"RecordTerminator1", m_recordTerminator1},
        {"RecordTerminator2", m_recordTerminator2},   {"ShowLabels", m_showLabels},
    };
    std::string out = "<ReportDelimitersXML><ReportDelimiters";
    // Widening to unsigned makes the number explicit: a comma is written as "44", not as the
    // character. As the values are digits only, nothing in them needs XML escaping.
    for (const auto& [name, value] : values)
        out += std::string(" ") + name + "=\"" + std::to_string(static_cast<unsigned>(value)) + "\"";
    return out + "></ReportDelimiters></ReportDelimitersXML>\n";
}

// Only the second byte can be absent. Pair(13, 10) gives a carriage return and line feed, Pair(44,
// 0) gives a single comma, and Pair(0, 0) gives a string of length one holding a zero byte, not an
// empty string.
std::string CReportDelimiters::Pair(uint8_t first, uint8_t second)
{
    std::string out(1, static_cast<char>(first));
    if (second != 0)
        out += static_cast<char>(second);
    return out;
}
