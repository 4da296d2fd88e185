// The report engine's full-text reports and quick search, and the result
// XML of a range of a report's rows.
#include "caselib/reports/reportengineex.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/contentfiles.h"
#include "binderdb/datagroup.h"
#include "caselib/framework/options.h"
#include "caselib/reports/dgstprintsettings.h"
#include "caselib/reports/reportctlr.h"
#include "caselib/reports/reportmanager.h"
#include "caselib/reports/reportwriter.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "search/searchsd.h"
#include "transcript/txxml.h"
#include "util/bindata.h"
#include "util/xfile.h"

#include <filesystem>
#include <system_error>

namespace {

// Row kinds of the search whose context locations are cleared.
constexpr uint16_t kAnnotationNoteHit = 8;
// FindContextsForSearchReport compares these numbers with a row's docType, so they must keep to
// the numbering the search gives its rows.
constexpr uint16_t kKeyFactHit = 10;

}  // namespace

// Translates the user's context options into the values the search engine takes, without touching
// the engine. The image, text and transcript parts are worked out separately; the transcript part
// alone decides choice.set, which tells ApplySearchContext whether to pass anything on.
SSearchContextChoice SearchContextFromOptions(const CReportContextOptions& context) {
    SSearchContextChoice choice;
    const auto& img = context.imageDocs;
    const auto& text = context.textDocs;
    const auto& tx = context.transcripts;
    SSearchContext& c = choice.context;
    // Additional context counts only while annotations are shown. A whole page wins over a size,
    // so the width and height then stay unset.
    if (img.bAddlContext && img.bShowAnnot && img.bEntirePage) {
        choice.imageWholePage = true;
    } else if (img.bAddlContext && img.bShowAnnot) {
        c.imageWidth = static_cast<uint32_t>(img.numWidth);
        c.imageHeight = static_cast<uint32_t>(img.numHeight);
    }
    if (text.bAddlContext && text.bShowAnnotText && text.bEntirePage)
        c.textWholePage = true;
    else if (text.bAddlContext && text.bShowAnnotText)
        c.textLines = static_cast<uint32_t>(text.numLines);
    // Whole page, lines and question and answer pairs exclude one another and are tried in that
    // order. With both the line and the pair switch on, the lines are used and numQAPairs is
    // ignored. If none of the three is on, set stays false.
    if (tx.bShowAnnotText && tx.bAddlContext) {
        if (tx.bEntirePage) {
            choice.set = true;
            c.txWholePage = true;
        } else if (tx.bUseLines) {
            choice.set = true;
            c.txLines = static_cast<uint32_t>(tx.numLines);
            c.includeQAPairs = tx.bIncludeQAPairs;
        } else if (tx.bUseQAPairs) {
            choice.set = true;
            c.txQAPairs = static_cast<uint32_t>(tx.numQAPairs);
        }
    } else if (!(!tx.bShowAnnotText && tx.bAddlContext)) {
        // Reached when additional context is off, whether or not annotation text is shown. With
        // additional context on but the text hidden, set stays false instead.
        choice.set = true;  // the transcript values stay 0
    }
    return choice;
}

void CReportEngineEx::ApplySearchContext(CSearchSD& searchEngine, const CReportContextOptions& context) {
    const SSearchContextChoice choice = SearchContextFromOptions(context);
    // When set is false the engine is left with the context it already has, and the image and text
    // values of the choice are not passed on either.
    if (!choice.set)
        return;
    const SSearchContext& c = choice.context;
    searchEngine.SetContextOptions(c.txLines, c.txQAPairs, c.txWholePage, c.imageWidth, c.imageHeight, c.textLines,
                                   c.textWholePage, c.includeQAPairs);
}

// Works out which kinds of content a search covers. A kind that is wholly selected gets its bit in
// the mask; as soon as one of the four group kinds is restricted, the selection is also stored as
// a group, and groupStored tells the caller to pass that group's id with the mask.
uint32_t CReportEngineEx::BuildSearchContentMask(CReportFilters& filters, uint32_t typeSwitches,
                                                 ISendGroupEvent* sink, bool& groupStored) {
    using namespace ESearchContentMask;
    struct SType {
        int groupType;
        uint32_t typeSwitch;
        uint32_t maskBit;
    };
    // Ties together the three numberings of a kind: its group category, its bit in the caller's
    // switches and its bit in the search mask. A further group kind needs a row here to be
    // searched.
    static const SType kTypes[] = {
        {EGroupCategory::eTranscripts, ESearchTypeSwitch::eTranscripts, eTranscripts},
        {EGroupCategory::eDocuments, ESearchTypeSwitch::eDocuments, eDocuments},
        {EGroupCategory::eResearch, ESearchTypeSwitch::eResearch, eResearch},
        {EGroupCategory::ePleadings, ESearchTypeSwitch::ePleadings, ePleadings},
    };
    uint32_t mask = 0;
    bool store = false;
    for (const SType& type : kTypes) {
        // A kind switched off by the caller is treated like one narrowed by the filters. With
        // documents switched off and the rest unrestricted, the mask holds transcripts, research
        // and pleadings, and a group is stored.
        const bool restricted = IsRestricted(filters, type.groupType) || (typeSwitches & type.typeSwitch) == 0;
        store = store || restricted;
        if (!restricted)
            mask |= type.maskBit;
    }
    const bool notes = filters.dataGroup.GetAllNotes();
    const bool keyFacts = filters.dataGroup.AllKeyFactsSelected(m_pBinderDB, false);
    // The catch-all value is right only if nothing was narrowed. Notes and key facts have no part
    // in storing the group: leaving one of them out just drops its bit.
    if (!store && notes && keyFacts) {
        mask = eEverything;
    } else {
        mask |= (notes ? eAnnotationNotes : 0u) | (keyFacts ? eKeyFacts : 0u);
    }
    // Added after the mask is settled, because the branch above may have replaced it as a whole.
    if (m_bExcludeRealtime)
        mask |= eNoRealtime;
    groupStored = false;
    if (store) {
        StoreGroup(filters, false, sink);
        groupStored = true;
    }
    return mask;
}

// Counts the hits with the same mask and group as CreateSearchReport, but sets no context and
// writes no rows. A missing engine or a failed search gives 0, which the caller cannot tell from a
// search without hits.
uint32_t CReportEngineEx::CountSearchHits(CReportFilters& filters, CSearchSD* searchEngine, uint32_t typeSwitches,
                                          ISendGroupEvent* sink) {
    if (!searchEngine)
        return 0;
    // Declared before the group is stored, so the scope object lives until the search that uses
    // the group has returned.
    SGroupScope scope{*this, sink};
    bool stored = false;
    const uint32_t mask = BuildSearchContentMask(filters, typeSwitches, sink, stored);
    uint32_t count = 0;
    if (searchEngine->SearchCount(filters.strSearchText, count, stored ? StoredGroupId() : 0,
                                  static_cast<int32_t>(mask)) != ESCR_OK)
        count = 0;
    return count;
}

// Resets the context range of annotation note and key fact rows and leaves the other kinds as they
// are. It stops with false at the first row that cannot be read or stored; the rows before it stay
// changed.
bool CReportEngineEx::FindContextsForSearchReport(CSearchResultSetFromDB& results, CReportOptionsEx* /*options*/) {
    const uint32_t count = results.Count();
    for (uint32_t i = 0; i < count; ++i) {
        const SResultSetRowEx* row = results.Goto(i);
        if (!row)
            return false;
        if (row->docType != kAnnotationNoteHit && row->docType != kKeyFactHit)
            continue;
        // The row from Goto is read-only, so the change is made on a copy, which SetRow then puts
        // back at the same index.
        SResultSetRow copy = *row;
        copy.contextStart = 0;
        copy.contextEnd = 0;
        if (!results.SetRow(i, copy))
            return false;
    }
    return true;
}

// Fills the report tables of a GUID from a full-text search: clears what an earlier run left,
// builds the mask and group, sets the context, searches into a result set, adjusts the rows and
// writes them to the database. The options may be null; the context settings and the row
// adjustment are then skipped.
bool CReportEngineEx::CreateSearchReport(const std::string& guid, CReportOptionsEx* options, CReportFilters* filters,
                                         CSearchSD* searchEngine, bool conflate, uint32_t typeSwitches,
                                         ISendGroupEvent* sink) {
    // Set ahead of the checks, so the engine carries the new GUID even when the call returns
    // false.
    m_strReportGuid = guid;
    if (!searchEngine || !filters || !m_pBinderDB)
        return false;
    if (!PrepareReportTables(guid))
        return false;
    // Files an earlier run of the GUID left in the case's Results folder.
    if (auto* files = dynamic_cast<CBinderContentFiles*>(m_pBinderDB)) {
        // For a results file named R the loop removes R, Rx and Raux. An empty name must be
        // skipped, or the bare suffixes would be taken as files in the current folder. The error
        // code overload keeps a failed removal from throwing, and its result is ignored.
        const std::string resultFile = files->GetReportResultsFile(guid);
        std::error_code ec;
        if (!resultFile.empty())
            for (const char* suffix : {"", "x", "aux"})
                std::filesystem::remove(resultFile + suffix, ec);
    }
    // Created after the tables are prepared. It collects the hits, and they count as a report once
    // WriteToDatabase succeeds.
    CSearchResultSetFromDB results(m_pBinderDB, guid, typeSwitches, conflate, true,
                                   bndSchema::kQVReportResultItems);
    SGroupScope scope{*this, sink};
    bool stored = false;
    const uint32_t mask = BuildSearchContentMask(*filters, typeSwitches, sink, stored);
    if (options)
        ApplySearchContext(*searchEngine, options->context);
    // Group id 0 stands for no group, so the stored id is passed only when the mask step has
    // stored one.
    const int32_t code = searchEngine->Search(filters->strSearchText, results, stored ? StoredGroupId() : 0,
                                              static_cast<int32_t>(mask));
    SDLogPPInfoF("CReportEngineEx::CreateSearchReport - Search returned %d\n", code);
    // Must come before the rows are written, so that the table receives the cleared context
    // ranges.
    if (options && !FindContextsForSearchReport(results, options)) {
        SDLOG_WARN("CReportEngineEx::CreateSearchReport - FindContextsForSearchReport failed\n");
        return false;
    }
    // A report whose rows did not reach the table is no report.
    if (!results.WriteToDatabase()) {
        SDLOG_WARN("CReportEngineEx::CreateSearchReport - the search's rows could not be written");
        return false;
    }
    return true;
}

// A search report with fixed context instead of the user's. The options live in this call's frame,
// which is enough because CreateSearchReport uses them before it returns.
bool CReportEngineEx::CreateSearchHitsReport(const std::string& guid, CReportFilters* filters,
                                             CSearchSD* searchEngine, bool conflate, uint32_t typeSwitches,
                                             ISendGroupEvent* sink) {
    CReportOptionsEx options(eReportSearchHits);
    auto& tx = options.context.transcripts;
    // These switches lead SearchContextFromOptions into its line branch: it yields set, txLines 2
    // and no question and answer pairs. The text settings below give textLines 2 in the same way.
    tx.bShowAnnotText = tx.bAddlContext = tx.bUseLines = true;
    tx.bEntirePage = tx.bUseQAPairs = tx.bIncludeQAPairs = false;
    tx.numLines = 2;
    tx.numQAPairs = 0;
    auto& text = options.context.textDocs;
    text.bShowAnnotText = text.bAddlContext = text.bUseLines = true;
    text.bEntirePage = false;
    text.numLines = 2;
    auto& img = options.context.imageDocs;
    img.bShowAnnot = img.bAddlContext = img.bPixels = true;
    img.bEntirePage = false;
    // With the whole page off, these become an image context 1024 wide and 40 high.
    img.numWidth = 1024;
    img.numHeight = 40;
    return CreateSearchReport(guid, &options, filters, searchEngine, conflate, typeSwitches, sink);
}

namespace {
// Transcripts (realtime ones too), documents, research, pleadings,
// annotation notes and key facts.
constexpr int32_t kQuickSearchScope = 0x3F;
}  // namespace

// Searches the whole case with no filters and no group, and keeps the hits in m_pResultSet instead
// of writing a report. TakeSearchResults then hands the set on under resultName.
bool CReportEngineEx::RunQuickSearch(const CBinderQuickSearchOpt& quickOptions, const std::string& searchText,
                                     const std::string& resultName, CSearchSD* searchEngine) {
    // Dropped before the checks, so a call that returns early leaves no hits of a previous search
    // to be taken.
    m_pResultSet.reset();
    m_strReportGuid = resultName;
    if (!searchEngine || !m_pBinderDB)
        return false;
    // The digest settings of the search: the quick search's context, and
    // the conflate switch the search pane would use for the same text.
    CDgstPrintSettings digest;
    digest.strSearchTerm = searchText;
    digest.bConflateHits = bnd::ConflateHitsFor(searchText, false);
    digest.bSearchEntireHighlight = quickOptions.EntireHighlight;
    digest.bSearchUseLineLimit = quickOptions.UseLineLimit;
    digest.nSearchLineLimit = quickOptions.Lines;
    digest.bSearchUseQAPairs = quickOptions.UseQA;
    digest.nSearchQAPairs = quickOptions.QAPairs;
    digest.bSearchAdditionalPixels = quickOptions.ExhibitPixels;
    digest.nSearchPixelsX = quickOptions.ExhibitPixelsX;
    digest.nSearchPixelsY = quickOptions.ExhibitPixelsY;
    // The rows stay in the set's own table until they are handed on.
    m_pResultSet = std::make_unique<CSearchResultSetFromDB>(m_pBinderDB, resultName,
                                                            ReportContentFilter::kNoContentFilter,
                                                            digest.bConflateHits, true,
                                                            bndSchema::kQVReportResultItems);
    const bool image = digest.bSearchAdditionalPixels;
    // A number counts only while its switch is on; otherwise 0 is passed. A line limit of 5 with
    // UseLineLimit off therefore gives no transcript lines. Text documents get a fixed 10 lines,
    // and whole pages are off for both transcripts and text documents.
    searchEngine->SetContextOptions(digest.bSearchUseLineLimit ? static_cast<uint32_t>(digest.nSearchLineLimit) : 0,
                                    digest.bSearchUseQAPairs ? static_cast<uint32_t>(digest.nSearchQAPairs) : 0, false,
                                    image ? static_cast<uint32_t>(digest.nSearchPixelsX) : 0,
                                    image ? static_cast<uint32_t>(digest.nSearchPixelsY) : 0, 10, false, false);
    // Every kind of content: an empty mask with no group scopes nothing, and
    // the case's index refuses such a search.
    return searchEngine->Search(searchText, *m_pResultSet, 0, kQuickSearchScope) == ESCR_OK;
}

// Hands the quick search's set to the report manager and returns the same pointer. The engine
// gives up ownership, so a second call returns null until another quick search has run.
CSearchResultSetFromDB* CReportEngineEx::TakeSearchResults() {
    if (!m_pResultSet)
        return nullptr;
    CReportManager& manager = CReportManager::GetInstance();
    manager.Rename(m_strReportGuid);
    CSearchResultSetFromDB* results = m_pResultSet.release();
    manager.Register(m_strReportGuid, results, nullptr);
    // Cleared last, since both manager calls above need the name.
    m_strReportGuid.clear();
    return results;
}

// ---------------------------------------------------------------- result XML

bool CReportEngineEx::GenerateReportXML(const SReportXmlRequest& request) {
    // Writes count rows from first on as XML, in memory first and then to xmlPath. A failure while
    // the XML is being built therefore leaves the file at that path untouched.
    const uint32_t first = request.first, last = request.last;
    const std::string& xmlPath = request.xmlPath;
    const std::string& reportName = request.reportName;
    CSearchResultSetFromDB* results = request.results;
    if (!m_pBinderDB)
        return false;
    // Without a search's set the rows are read from the report table.
    std::unique_ptr<CSearchResultSetFromDB> own;
    // A set made here is owned by own, which is declared before the row adapter and the writer and
    // so outlives both. A set from the caller stays the caller's.
    if (!results) {
        own = std::make_unique<CSearchResultSetFromDB>(m_pBinderDB, reportName,
                                                       ReportContentFilter::kNoContentFilter, false, false,
                                                       bndSchema::kQVReportResultItems);
        results = own.get();
    }
    TReportRowSet<CSearchResultSetFromDB> rows(*results);
    CReportWriter writer(m_pBinderDB, &rows, request.searchEngine, reportName, request.options, request.sessions);
    writer.SetImageFolder(GetTempImagesFolder());
    writer.SetImageURLPrefix("./TempImages/");
    writer.bEmbedImagesAsHex = request.imagesAsHex;
    writer.bNoImageSlices = request.noImageSlices;
    (void)SetupReportDirectories();  // a folder not made is logged inside, and the XML's save below fails without it

    CBinData buffer(kXmlGrowth);
    CXmlMemoryStore store(buffer);
    // Both ends are included: first 51 and last 100 give 50 rows. A last below first gives 0,
    // where the unsigned subtraction would wrap to a huge number.
    const uint32_t count = last >= first ? last - first + 1 : 0;
    bool written = false;
    try {
        // The store is asked as well as the writer, because the XML is complete only if the memory
        // buffer took everything.
        written = writer.WriteXML(store, first, count, request.withKeyFactIds, request.anyRange, m_pProgress) &&
                  store.Ok();
    } catch (CSDException* caught) {
        // The exception arrives as a pointer; TakeException takes it over, and the message is read
        // while e still holds it.
        const auto e = TakeException(caught);
        SDLOG_ERROR("Failed to create XML file in CReportEngineEx.GenerateReportXML: " + e->GetError());
        return false;
    }
    if (!written) {
        SDLOG_ERROR("Failed to create XML file in CReportEngineEx.GenerateReportXML");
        return false;
    }
    XFile file;
    // The steps run in this order and stop at the first that fails, so saved is true only after
    // the file has also been closed without an error.
    const bool saved = file.Open(xmlPath, kXFileModeWrite) &&
                       file.Write(buffer.GetData(), static_cast<uint32_t>(buffer.GetLength())) && file.Close();
    if (!saved) {
        // Gives up the partly written file, so that it is not put in place as a finished XML.
        file.Abandon();
        SDLOG_ERROR("Failed to write out XML file in CReportEngineEx.GenerateReportXML (binData.WriteFile failed)");
        return false;
    }
    return true;
}
