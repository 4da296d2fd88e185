/*
 * Turns report options, report filters and data groups into XML fragments by plain string
 * concatenation. ReportOptionsXml wraps the display and context fragments; ReportFiltersXml wraps
 * the issue and author ids and the output of DataGroupXml, which asks MemberSetXml for the ids of
 * each content kind. Attributes follow two rules: a clear flag is left out, while a number or text
 * is written even when zero or empty. The functions share no changing state, so they can be called
 * in any order.
 */
#include "repository/manager/rasreportxml.h"

#include "util/xmldoc.h"

namespace rasxml {

namespace {

// A flag attribute: its literal when set, nothing when clear.
std::string Flag(const char* name, bool set)
{
    // The trailing space lets callers string attributes together without separators. A clear flag
    // gives an empty string, so a false value travels as a missing attribute.
    return set ? std::string(name) + "=\"1\" " : std::string();
}

// Zero is written too, unlike a clear flag: numLines of 0 goes out as numLines="0".
std::string Number(const char* name, int32_t value)
{
    return std::string(name) + "=\"" + std::to_string(value) + "\" ";
}

// Only the value is escaped; the name is copied as it is and must already be a valid attribute
// name.
std::string Text(const char* name, const std::string& value)
{
    return std::string(name) + "=\"" + XMLEscape(value) + "\" ";
}

}  // namespace

std::string DisplayOptionsXml(const CReportDisplayOptions& d, int32_t reportType)
{
    std::string out = "<ReportDisplayOptions " + Text("strTitle", d.strTitle) + Text("strUserName", d.strUserName) +
                      Text("strProjectName", d.strProjectName) + Text("strClientMatter", d.strClientMatter) +
                      Flag("bShowIssueNumbering", d.bShowIssueNumbering) + Flag("bPrintCoverPage", d.bPrintCoverPage) +
                      Number("IssueColor", d.nIssueColor) + Number("AutoTagColor", d.nAutoTagColor) +
                      Number("QuickMarkColor", d.nQuickMarkColor) + ">";
    const auto& t = d.transcripts;
    out += "<Transcripts " + Flag("bType", t.bType) + Flag("bStatus", t.bStatus) + Flag("bSignature", t.bSignature) +
           Flag("bRange", t.bRange) + Flag("bPageLine", t.bPageLine) + Flag("bVideo", t.bVideo) + "/>";
    const auto& o = d.documents;
    out += "<Documents " + Flag("bType", o.bType) + Flag("bAuthor", o.bAuthor) + Flag("bBates", o.bBates) +
           Flag("bRecipient", o.bRecipient) + Flag("bPageNum", o.bPageNum) + "/>";
    const auto& p = d.pleadings;
    out += "<Pleadings " + Flag("bType", p.bType) + Flag("bAuthor", p.bAuthor) + Flag("bRecipient", p.bRecipient) +
           Flag("bPageNum", p.bPageNum) + "/>";
    const auto& r = d.research;
    out += "<Research " + Flag("bType", r.bType) + Flag("bAuthor", r.bAuthor) + Flag("bCategory", r.bCategory) +
           Flag("bComment", r.bComment) + Flag("bPageNum", r.bPageNum) + Flag("bQMStatus", r.bQMStatus) +
           Flag("bQMUpdated", r.bQMUpdated) + "/>";
    const auto& k = d.keyFacts;
    // The last flag is written by hand without the trailing space, as the element closes right
    // after it; an attribute added behind it would need a space in front.
    out += "<KeyFacts " + Flag("bIssues", k.bIssues) + Flag("bAuthor", k.bAuthor) + Flag("bDate", k.bDate) +
           Flag("bDescription", k.bDescription) + Flag("bUndisputed", k.bUndisputed) + Flag("bSources", k.bSources) +
           (k.bCharacters ? "bCharacters=\"1\"" : "") + "/>";
    const auto& a = d.annotations;
    out += "<Annotations " + Flag("bIssues", a.bIssues) + Flag("bAuthor", a.bAuthor) + Flag("bNotes", a.bNotes) +
           Flag("bAttachments", a.bAttachments) + Flag("bHighlight", a.bHighlight) + "/>";
    const auto& c = d.characters;
    out += "<Characters " + Flag("bRole", c.bRole) + Flag("bOrganization", c.bOrganization) +
           Flag("bPhone", c.bPhone) + Flag("bAddress", c.bAddress) + Flag("bCell", c.bCell) +
           Flag("bEmail", c.bEmail) + Flag("bComment", c.bComment) + "/>";
    // Summaries settings go out for report type 10 alone; for another type they are dropped even
    // when set.
    if (reportType == 10) {
        const auto& s = d.summaries;
        out += "<Summaries " + Flag("bTitle", s.bTitle) + Flag("bDeponentName", s.bDeponentName) +
               Flag("bDepositionDate", s.bDepositionDate) + Flag("bCaseNum", s.bCaseNum) +
               Flag("bExhibits", s.bExhibits) + Flag("bExhibitPageNum", s.bExhibitPageNum) +
               Number("numWhichLink", s.numWhichLink) + Flag("bBody", s.bBody) + Flag("bPageLine", s.bPageLine) +
               Flag("bSubject", s.bSubject) + Flag("bSummary", s.bSummary) +
               Flag("bIncludeCoverPage", s.bIncludeCoverPage) + Flag("bHeader", s.bHeader) +
               Text("strHeader", s.strHeader) + Flag("bCaseName", s.bCaseName) + "/>";
    }
    return out + "</ReportDisplayOptions>";
}

// Counts and sizes are sent whatever the flags beside them say: with bUseLines clear and numLines
// at 5, the element has numLines="5" and no bUseLines.
std::string ContextOptionsXml(const CReportContextOptions& x)
{
    const auto& t = x.transcripts;
    const auto& d = x.textDocs;
    const auto& i = x.imageDocs;
    return "<ReportContextOptions><Transcripts " + Flag("bShowAnnotText", t.bShowAnnotText) +
           Flag("bAddlContext", t.bAddlContext) + Flag("bEntirePage", t.bEntirePage) +
           Flag("bUseQAPairs", t.bUseQAPairs) + Flag("bUseLines", t.bUseLines) +
           Flag("bIncludeQAPairs", t.bIncludeQAPairs) + Number("numQAPairs", t.numQAPairs) +
           Number("numLines", t.numLines) + " /><TextDocs " + Flag("bShowAnnotText", d.bShowAnnotText) +
           Flag("bAddlContext", d.bAddlContext) + Flag("bEntirePage", d.bEntirePage) +
           Flag("bUseLines", d.bUseLines) + Flag("bIncludeQAPairs", t.bIncludeQAPairs) +
           Number("numLines", d.numLines) + " /><ImageDocs " + Flag("bShowAnnot", i.bShowAnnot) +
           Flag("bAddlContext", i.bAddlContext) + Flag("bEntirePage", i.bEntirePage) + Flag("bPixels", i.bPixels) +
           Number("numWidth", i.numWidth) + Number("numHeight", i.numHeight) + " /></ReportContextOptions>";
}

std::string ReportOptionsXml(const CReportOptionsEx& options, int32_t reportType, bool conflate)
{
    // The report type matters to the display part only. With conflate clear the opening tag keeps
    // a space before its end, which XML allows.
    return std::string("<ReportOptions ") + (conflate ? "bConflate=\"1\" " : "") + ">" +
           DisplayOptionsXml(options.display, reportType) + ContextOptionsXml(options.context) + "</ReportOptions>";
}

std::string MemberSetXml(const CGroupContentSet& set)
{
    // The all flag decides which list counts: with it set, an empty excluded list means nothing to
    // write; with it clear, an empty included list does, even if some ids are excluded.
    if (set.GetAllFlag() ? set.GetExcluded().empty() : set.GetIncluded().empty())
        return {};
    std::string out;
    // Past that test both lists are written, included ids first: with the all flag set, 3 included
    // and 7 excluded give an On element for 3, then an Off element for 7.
    for (int32_t id : set.GetIncluded())
        out += "<On>" + std::to_string(id) + "</On>";
    for (int32_t id : set.GetExcluded())
        out += "<Off>" + std::to_string(id) + "</Off>";
    return out;
}

std::string DataGroupXml(CBinderDB* caseDb, CDataGroup& group)
{
    if (caseDb == nullptr)
        return {};
    // The three tables are read with one index, so a kind added or moved in one must change at the
    // same place in the others, or a selection goes out under another kind's name.
    static const EGroupCategory::Type kKinds[] = {EGroupCategory::eTranscripts, EGroupCategory::eDocuments,
                                                  EGroupCategory::ePleadings,   EGroupCategory::eResearch,
                                                  EGroupCategory::eKeyFacts,    EGroupCategory::eCharacters};
    static const char* const kAllNames[] = {"bAllTxSelected",   "bAllDocSelected", "bAllPleadSelected",
                                            "bAllRschSelected", "bAllKFSelected",  "bAllChSelected"};
    static const char* const kElements[] = {"Transcripts", "Documents", "Pleadings",
                                            "Research",    "KeyFacts",  "Characters"};
    std::string out = "<DataGroup ID=\"" + std::to_string(group.GetId()) + "\" ";
    // The kinds are walked twice because these flags are attributes of the opening tag and must be
    // complete before the first child element. They come from SelectsAll, whereas bAll on each
    // child comes from GetAllFlag.
    for (size_t i = 0; i < std::size(kKinds); ++i)
        out += Flag(kAllNames[i], group.GetContentSet(kKinds[i], caseDb, true)->SelectsAll());
    out += Flag("bAllANSelected", group.GetAllNotes(true));
    out += "><Name>" + XMLEscape(group.GetName()) + "</Name>";
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        const CGroupContentSet* set = group.GetContentSet(kKinds[i], caseDb, true);
        out += std::string("<") + kElements[i] + " " + Flag("bAll", set->GetAllFlag()) + ">" + MemberSetXml(*set) +
               "</" + kElements[i] + ">";
    }
    return out + "<AnnotNotes></AnnotNotes></DataGroup>";
}

std::string ReportFiltersXml(const CReportFilters& f, CBinderDB* caseDb)
{
    if (caseDb == nullptr)
        return {};
    // Ids keep the order of the vectors, duplicates included, and are listed even when the
    // matching all-selected flag is set.
    std::string issues;
    for (int32_t id : f.issues)
        issues += "<ID>" + std::to_string(id) + "</ID>";
    std::string authors;
    for (int32_t id : f.authors)
        authors += "<ID>" + std::to_string(id) + "</ID>";
    // DataGroupXml takes a group it may change, while the filters are const here; working on a
    // copy satisfies both.
    CDataGroup group = f.dataGroup;
    return "<ReportFilters " + Flag("bAllIssuesSelected", f.bAllIssuesSelected) +
           Flag("bAllAuthorsSelected", f.bAllAuthorsSelected) + Flag("bIncludeQuickHits", f.bIncludeQuickHits) +
           Flag("bIncludeAnnotsWithNoIssues", f.bIncludeAnnotsWithNoIssues) +
           Flag("bOnlyIncludeAnnotsWithAllIssues", f.bOnlyIncludeAnnotsWithAllIssues) +
           Flag("bOnlyIncludeAnnotsWithNotes", f.bOnlyIncludeAnnotsWithNotes) +
           Flag("bIncludeDisputed", f.bIncludeDisputed) + Flag("bIncludeUndisputed", f.bIncludeUndisputed) +
           Flag("bGroupByUndisputed", f.bGroupByUndisputed) + " strSearchText=\"" + XMLEscape(f.strSearchText) +
           "\" strSortKFBy=\"" + XMLEscape(f.strSortKFBy) + "\"><Issues>" + issues + "</Issues><Authors>" + authors +
           "</Authors>" + DataGroupXml(caseDb, group) + "</ReportFilters>";
}

}  // namespace rasxml
