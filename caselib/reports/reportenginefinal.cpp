// The report engine's last stage: the result XML transformed with an XSL
// file and the report's parameters into the output file.
#include "caselib/reports/reportengineex.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "caselib/reports/filestreamsd.h"
#include "transcript/casexml.h"
#include "util/xsltransform.h"

#include <cstdio>
#include <ctime>

namespace {

// A switch reaches the style sheet as text, and a switch that is off is still given, as "0",
// rather than left out. The literals live as long as the program, so the pointer returned stays
// valid.
const char* Flag(bool on) { return on ? "1" : "0"; }

// The characters of a delimiter up to the first zero.
std::string DelimiterText(std::initializer_list<uint8_t> chars) {
    // Many report delimiters are held as a fixed pair of bytes, of which the second may be unused.
    // The pair 13, 10 gives CR LF, the pair 9, 0 gives a single tab, and a first byte of 0 gives
    // an empty text whatever follows it.
    std::string text;
    for (uint8_t c : chars) {
        // A zero must end the text rather than be added: std::string would keep it as a character,
        // and it would travel on inside the parameter.
        if (c == 0)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

std::string CreationDate() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct, so no other thread's time conversion can change it
    // before it is formatted.
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    // The month is written as a name in the C locale in force, and the day has two digits, so the
    // fifth of a month gives "05".
    std::strftime(text, sizeof text, "%B %d, %Y", &local);
    return text;
}

std::wstring WidePath(const std::string& path) {
    // Stored paths are Windows-1252; the stream takes the wide form.
    std::wstring wide;
    // Windows-1252 differs from Latin-1 in the bytes 0x80 to 0x9F, which this table covers,
    // indexed by the byte less 0x80. Byte 0x80 gives U+20AC, the euro sign, and byte 0x93 takes
    // entry 19, U+201C. The five bytes without a character in the code page (0x81, 0x8D, 0x8F,
    // 0x90, 0x9D) keep their own value.
    static const char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    // The bytes are read as unsigned char because a signed char would make those from 0x80 up
    // negative, and they would miss the range test. Bytes outside the table equal their code
    // point, so 0xE9 becomes U+00E9.
    for (unsigned char c : path)
        wide += static_cast<wchar_t>(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
    return wide;
}

}  // namespace

// Turns the request and the display options into the name and value pairs that GenerateFinalReport
// hands to the transform. The names are the link to the XSL files: a parameter renamed here must
// be renamed in the style sheets that read it. Neither the request nor the options are changed.
CXslParamList CReportEngineEx::BuildXslParams(const SFinalReportRequest& request, CReportOptionsEx& options) const {
    const uint32_t firstItem = request.firstItem, itemsPerPage = request.itemsPerPage;
    const uint32_t totalItems = request.totalItems, zoomPercent = request.zoomPercent;
    const EReportType reportType = request.reportType;
    const bool coverPage = request.coverPage, highlightOutlines = request.highlightOutlines;
    const bool excludeAppLinks = request.excludeAppLinks;
    const CReportDelimiters* delimiters = request.delimiters;
    const char* fieldSeparator = request.fieldSeparator;
    const CReportDisplayOptions& o = options.display;
    // Summary reports have their own block of parameters near the end, and this flag also switches
    // off the general cover page and the division into sections.
    const bool summary = reportType == eReportTxSummary;
    CXslParamList p;
    p.Add("g_bShowGroups", "1");
    p.Add("g_bShowIssueNumbering", Flag(o.bShowIssueNumbering));
    p.Add("g_nStartItem", std::to_string(firstItem));
    p.Add("g_nTotalItems", std::to_string(totalItems));
    p.Add("g_nItemsPerPage", std::to_string(itemsPerPage));
    p.Add("g_bShowTitle", "1");
    p.Add("g_bShowPageLine", Flag(o.transcripts.bPageLine));
    p.Add("g_bShowText", "1");
    p.Add("g_bShowSearchHit", "1");
    p.Add("g_bShowAnnotation", "1");
    // The general cover page needs the request and the user's option to agree, and is off for a
    // summary, which gets its own g_bTxSumCoverPage below.
    p.Add("g_bCoverPage", Flag(coverPage && !summary && o.bPrintCoverPage));
    // Given for key facts reports alone. In other reports the parameter is absent, and a style
    // sheet that declares it falls back on its own default.
    if (reportType == eReportKeyFacts)
        p.Add("g_bDoContentLabel", "0");
    // Delimiters are optional. When the caller gives none, or the report is a case timeline, these
    // five parameters are left out rather than given as empty texts.
    if (delimiters && reportType != eReportCaseTimeline) {
        const CReportDelimiters& d = *delimiters;
        p.Add("g_szFieldDelimiter", DelimiterText({d.GetFieldDelimiter()}));
        p.Add("g_szFieldSeparator", DelimiterText({d.GetFieldSeparator1(), d.GetFieldSeparator2()}));
        p.Add("g_szEmbeddedDelimiter", DelimiterText({d.GetEmbeddedDelimiter1(), d.GetEmbeddedDelimiter2()}));
        p.Add("g_szSubFieldDelimiter", DelimiterText({d.GetSubFieldSeparator1(), d.GetSubFieldSeparator2()}));
        p.Add("g_szRecordTerminator", DelimiterText({d.GetRecordTerminator1(), d.GetRecordTerminator2()}));
    }
    p.Add("g_szReportType", ReportTypeName(reportType));
    p.Add("g_szReportTitle", o.strTitle);
    p.Add("g_szUser", o.strUserName);
    // The colour comes from the case database, so an engine without one leaves the parameter out.
    if (reportType == eReportAutoTag && m_pBinderDB) {
        const uint32_t colour = static_cast<uint32_t>(m_pBinderDB->GetAutoTagColor());
        char text[16];
        // The lowest byte of the stored colour is red and the third is blue, the reverse of the
        // order in a web colour. The value 0x0000FFFF therefore gives "#FFFF00", which is yellow.
        // The result is seven characters and a zero, well within the buffer.
        std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        p.Add("g_szSearchColor", text);
    }
    p.Add("g_szProjectName", o.strProjectName);
    p.Add("g_czClientMatter", o.strClientMatter);
    // This is the day of the transform, not the day the result XML was written.
    p.Add("g_szCreationDate", CreationDate());
    p.Add("g_bShowAnnotationHighlight", Flag(o.annotations.bHighlight));
    p.Add("g_bShowIssues", Flag(o.annotations.bIssues));
    p.Add("g_bShowUser", Flag(o.annotations.bAuthor));
    p.Add("g_bShowAttachment", Flag(o.annotations.bAttachments));
    p.Add("g_bShowComment", Flag(o.annotations.bNotes));
    p.Add("g_bPageLineRange", Flag(o.transcripts.bRange));
    p.Add("g_bTxShowType", Flag(o.transcripts.bType));
    p.Add("g_bTxShowDraft", Flag(o.transcripts.bStatus));
    p.Add("g_bTxShowSigned", Flag(o.transcripts.bSignature));
    // Unlike its neighbours this switch is read from the context options, not the display options.
    p.Add("g_bTxShowAnnotationText", Flag(options.context.transcripts.bShowAnnotText));
    p.Add("g_bShowVideo", Flag(o.transcripts.bVideo));
    p.Add("g_bExhibitImage", "1");
    p.Add("g_bExhibitTitle", "1");
    p.Add("g_bExhibitType", Flag(o.documents.bType));
    p.Add("g_bExhibitAuthor", Flag(o.documents.bAuthor));
    p.Add("g_bExhibitBates", Flag(o.documents.bBates));
    // The prefix, number and date of an exhibit are fixed off and its full title fixed on,
    // whatever the user's document options say.
    p.Add("g_bExhibitPrefix", "0");
    p.Add("g_bExhibitNum", "0");
    p.Add("g_bExhibitFullTitle", "1");
    p.Add("g_bExhibitRecipient", Flag(o.documents.bRecipient));
    p.Add("g_bExhibitDate", "0");
    p.Add("g_bExhibitPageNum", Flag(o.documents.bPageNum));
    p.Add("g_bExhibitHighlightOutlines", Flag(highlightOutlines));
    p.Add("g_nZoomPercent", std::to_string(zoomPercent));
    p.Add("g_bShowResearchCategory", Flag(o.research.bCategory));
    p.Add("g_bShowResearchComments", Flag(o.research.bComment));
    p.Add("g_bShowResearchQMStatus", Flag(o.research.bQMStatus));
    p.Add("g_bShowResearchQMDate", Flag(o.research.bQMUpdated));
    p.Add("g_bShowResearchType", Flag(o.research.bType));
    p.Add("g_bShowResearchAuthor", Flag(o.research.bAuthor));
    p.Add("g_bShowResearchPageNum", Flag(o.research.bPageNum));
    p.Add("g_bShowPleadingType", Flag(o.pleadings.bType));
    p.Add("g_bShowPleadingAuthor", Flag(o.pleadings.bAuthor));
    p.Add("g_bShowPleadingPageNum", Flag(o.pleadings.bPageNum));
    p.Add("g_bShowPleadingRecipient", Flag(o.pleadings.bRecipient));
    p.Add("g_bShowKFCharacters", Flag(o.keyFacts.bCharacters));
    p.Add("g_bShowKFIssues", Flag(o.keyFacts.bIssues));
    p.Add("g_bShowKFDescription", Flag(o.keyFacts.bDescription));
    p.Add("g_bShowKFAuthor", Flag(o.keyFacts.bAuthor));
    p.Add("g_bShowKFSources", Flag(o.keyFacts.bSources));
    p.Add("g_bShowKFUndisputed", Flag(o.keyFacts.bUndisputed));
    p.Add("g_bShowKFDate", Flag(o.keyFacts.bDate));
    p.Add("g_bShowCharacterRole", Flag(o.characters.bRole));
    p.Add("g_bShowCharacterOrganization", Flag(o.characters.bOrganization));
    p.Add("g_bShowCharacterAddress", Flag(o.characters.bAddress));
    p.Add("g_bShowCharacterPhone", Flag(o.characters.bPhone));
    p.Add("g_bShowCharacterCell", Flag(o.characters.bCell));
    p.Add("g_bShowCharacterEmail", Flag(o.characters.bEmail));
    p.Add("g_bShowCharacterComment", Flag(o.characters.bComment));
    p.Add("g_bExcludeAppLinks", Flag(excludeAppLinks));
    // Given last, so that the transform sees this text rather than the
    // delimiters' separator.
    if (fieldSeparator)
        p.Add("g_szFieldSeparator", fieldSeparator);
    if (summary) {
        const auto& s = o.summaries;
        p.Add("g_TxSumShowTitle", Flag(s.bTitle));
        p.Add("g_TxSumShowDeponentName", Flag(s.bDeponentName));
        p.Add("g_TxSumShowDepositionDate", Flag(s.bDepositionDate));
        p.Add("g_TxSumShowCaseName", Flag(s.bCaseName));
        p.Add("g_TxSumShowClientMatter", Flag(s.bCaseNum));
        p.Add("g_TxSumShowExhibits", Flag(s.bExhibits));
        p.Add("g_TxSumShowExhibitPageNumbers", Flag(s.bExhibitPageNum));
        // Passed as the number of the enumeration value, not as a switch, so renumbering the
        // enumeration changes what the style sheet receives.
        p.Add("g_TxSumShowWhichExhibitPageNumbers", std::to_string(static_cast<uint32_t>(s.numWhichLink)));
        p.Add("g_TxSumShowBody", Flag(s.bBody));
        p.Add("g_TxSumShowPageLine", Flag(s.bPageLine));
        p.Add("g_TxSumShowSubject", Flag(s.bSubject));
        p.Add("g_TxSumShowSummary", Flag(s.bSummary));
        p.Add("g_TxSumIncludeCoverPage", Flag(s.bIncludeCoverPage));
        p.Add("g_TxSumShowHeader", Flag(s.bHeader));
        p.Add("g_TxSumHeader", s.strHeader);
        // Narrower than g_TxSumIncludeCoverPage above: that one repeats the user's option, while
        // this one also needs the request to ask for a cover page.
        p.Add("g_bTxSumCoverPage", Flag(coverPage && s.bIncludeCoverPage));
    }
    p.Add("g_ShowReportBrokenIntoSections", Flag(!summary));
    p.Add("g_bCharacterCSV", Flag(o.eSaveFileType == eReportSaveCsv));
    return p;
}

// Loads the result XML, builds the parameters, opens the output stream, fetches the style sheet
// and runs the transform into the stream. Each failure is logged and gives false; true means that
// the stream was also closed without an error.
bool CReportEngineEx::GenerateFinalReport(const SFinalReportRequest& request, CReportOptionsEx& options) {
    const std::string& xmlPath = request.xmlPath;
    const std::string& outputPath = request.outputPath;
    const std::string& xslFile = request.xslFile;
    CBinderXMLDoc xml;
    // The outcome is kept and tested just before the transform, so XML that cannot be loaded is
    // logged there as a transform error, after any stream or XSL failure has had its own message.
    const bool loaded = xml.Load(xmlPath, true);
    const CXslParamList params = BuildXslParams(request, options);
    // Filled in by the factory and used for the log message when no stream comes back.
    int32_t created = eFileStreamOk;
    std::unique_ptr<IFileStreamSD> stream = CreateFileStreamSD(&created);
    if (!stream) {
        SDLogPPErrorF("Unable to create IFileStreamSD instance in CReportCtlr.GenerateFinalReport with HRESULT %d",
                      created);
        return false;
    }
    if (stream->Open(WidePath(outputPath)) != eFileStreamOk) {
        SDLOG_ERROR("Unable to open IFileStreamSD file in CReportCtlr.GenerateFinalReport");
        return false;
    }
    // The document is borrowed from the case database and must not be deleted here. Without a
    // database there is no style sheet, and the report fails in the same way as for a file that
    // cannot be found.
    CBinderXMLDoc* xsl = m_pBinderDB ? m_pBinderDB->GetXSLDocument(xslFile, m_strXslFolder) : nullptr;
    if (!xsl) {
        SDLOG_ERROR(
            "Unable to open XSL file in CReportEngineEx.GenerateFinalReport : Make sure XSL file is in correct path");
        return false;  // the stream gives its file up when released
    }
    // A failed transform puts nothing in place: the stream is given up, so an
    // earlier output stays as it was.
    if (!loaded || !xml.Transform(*xsl, params, *stream)) {
        SDLOG_ERROR("Error in XSL transform in CReportEngineEx.GenerateFinalReport");
        return false;
    }
    // Closing is a step that can fail in its own right, so its result decides whether the report
    // counts as made.
    if (stream->Close() != eFileStreamOk) {
        SDLOG_ERROR("Unable to close IFileStreamSD file in CReportCtlr.GenerateFinalReport");
        return false;
    }
    return true;
}
