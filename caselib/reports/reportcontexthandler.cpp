/*
 * Works out what a report shows around a hit: a wider transcript range, text lines of a native
 * file, or a JPEG cut from a page image. The row's document kind and the context options choose
 * the path. The data handlers act as a one-item cache, loaded again when a row names another item,
 * and the text lines are kept by file path, so rows sorted by document cost few reads. For an
 * annotation row the caller loads the annotation first with LoadAnnotation; GetImageSlice then
 * takes its rectangle and colour from that shared handler and leaves the slice's details in the
 * image handler.
 */
#include "caselib/reports/reportcontexthandler.h"

#include "base/sdlogger.h"
#include "binderdb/casequeryset.h"
#include "binderdb/contentfiles.h"
#include "binderdb/openqueryset.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// Read when a handler is constructed, so installing another factory later changes only handlers
// made after that.
ReportImageSourceFactory g_imageSourceFactory = nullptr;

constexpr uint32_t kNoWIDocument = 0xFFFFFFFFu;
constexpr uint32_t kWIDocumentIndexed = 2;

// The lowest byte is red and is printed first: 0x0000FF gives "#FF0000", and 0xFFFF00 gives
// "#00FFFF".
std::string ContextColourText(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

constexpr uint32_t kSearchHitGrey = 0xC4C4C4;

// The three kind lists share no number, so ImagePathOfRow may test them in any order. A kind in
// none of them has no image path.
bool IsDocumentKind(int kind) { return kind == 2 || kind == 13 || kind == 14 || kind == 27; }
bool IsPleadingKind(int kind) { return kind == 6 || kind == 15 || kind == 28; }
bool IsResearchKind(int kind) { return kind == 7 || kind == 16; }

}  // namespace

void SetReportImageSourceFactory(ReportImageSourceFactory factory) { g_imageSourceFactory = factory; }

// A factory may answer null; GetImageSlice then logs an error and fails, once it gets past the
// check of the options.
std::unique_ptr<IReportImageSource> CreateReportImageSource() {
    return g_imageSourceFactory ? g_imageSourceFactory() : CreateImageLibraryPageSource();
}

CReportContextHandler::CReportContextHandler(CBinderDB* db, CReportOptionsEx* options)
    : m_pBinderDB(db),
      m_pOptions(options),
      m_research(db),
      m_document(db),
      m_pleading(db),
      m_annotation(db),
      m_image(db),
      m_pImages(CreateReportImageSource()) {}

CReportContextHandler::~CReportContextHandler() = default;

// Looks the item up by local id, type and status 2, and reads only the first row. No database, a
// failed query, no match and an unreadable or null value all end in kNoWIDocument, so a caller
// needs just that one test.
uint32_t CReportContextHandler::GetDocWIId(uint32_t localId, uint32_t documentType) {
    if (!m_pBinderDB)
        return kNoWIDocument;
    const auto& dialect = m_pBinderDB->GetDialect();
    auto column = [&](int c) {
        return dialect.QuoteIdentifier(m_pBinderDB->GetColumnNameByIndex(bndSchema::kWIDocuments, c));
    };
    const std::string sql = "SELECT " + column(bndSchema::WIDocuments::WIDocId) + " FROM " +
                            dialect.QuoteIdentifier(m_pBinderDB->GetTableNameByIndex(bndSchema::kWIDocuments)) +
                            " WHERE " + column(bndSchema::WIDocuments::LocalId) + " = " + dialect.Placeholder(1) +
                            " AND " + column(bndSchema::WIDocuments::Type) + " = " + dialect.Placeholder(2) +
                            " AND " + column(bndSchema::WIDocuments::Status) + " = " + dialect.Placeholder(3);
    CSimpleQuerySet set(m_pBinderDB);
    if (!set.Open(sql, {ado::Variant(int32_t(localId)), ado::Variant(int32_t(documentType)),
                        ado::Variant(int32_t(kWIDocumentIndexed))}) ||
        set.IsEOF())
        return kNoWIDocument;
    int32_t id = 0;
    if (set.ReadFieldLong(m_pBinderDB->GetColumnNameByIndex(bndSchema::kWIDocuments, 0), id) !=
        CSimpleQuerySet::kReadValue)
        return kNoWIDocument;
    return uint32_t(id);
}

// Leaves start and end alone unless the row is a transcript kind (12 or 26), annotation text and
// additional context are both switched on, the item is in the word index and one context mode is
// chosen.
void CReportContextHandler::AdjustTranscriptContexts(CSearchSD* search, const SResultSetRow& row, uint32_t& start,
                                                     uint32_t& end) {
    if (SDLoggingAtLevel(0))
        SDLogPPDebug("CReportContextHandler::AdjustTranscriptContexts");
    if (!search) {
        SDLogPPError("Invalid CSearchSD* inside CReportContextHandler::AdjustTranscriptContexts");
        return;
    }
    if (!m_pOptions)
        return;
    if (row.docType != 12 && row.docType != 26)
        return;
    const auto& tx = m_pOptions->context.transcripts;
    if (!tx.bShowAnnotText || !tx.bAddlContext)
        return;
    // The item may be indexed under type 1 or type 11; the second is tried only when the first
    // finds nothing.
    uint32_t wiId = GetDocWIId(row.localId, 1);
    if (wiId == kNoWIDocument)
        wiId = GetDocWIId(row.localId, 11);
    if (wiId == kNoWIDocument)
        return;
    // The search is asked with the word index's id instead of the content id. The change is made
    // in a copy because the caller's row must keep its own id.
    SResultSetRow copy = row;
    copy.localId = wiId;

    // When several modes are set, the entire page wins over lines and lines over
    // question-and-answer pairs. The flag for including pairs counts only in line mode.
    if (tx.bEntirePage)
        search->SetContextOptions(0, 0, true, 0, 0, 10, false, false);
    else if (tx.bUseLines)
        search->SetContextOptions(uint32_t(tx.numLines), 0, false, 0, 0, 10, false, tx.bIncludeQAPairs);
    else if (tx.bUseQAPairs)
        search->SetContextOptions(0, uint32_t(tx.numQAPairs), false, 0, 0, 10, false, false);
    else
        return;
    const int32_t result = search->GetHitContext(copy, start, end);
    // Fills the lowest byte of the end point, so that the range runs to the last value under the
    // same upper bytes: 0x00051203 becomes 0x000512FF.
    end = (end & ~0xFFu) | 0xFFu;
    // After a failed search both points fall back to the row's own positions, which discards
    // whatever the search or the line above put there, and also the values the caller passed in.
    if (result != ESCR_OK) {
        start = row.position;
        end = row.position2;
    }
}

// Maps the row's kind to a data type and loads the item only if the handler has no GUID or holds
// another id. A kind without a mapping, a failed load or, for documents, a database that offers no
// content files gives an empty path.
std::string CReportContextHandler::GetContentPath(const SResultSetRow& row) {
    int32_t dataType = -1;
    if (!TryEDocTypeToBinderDataType(row.docType, dataType))
        return {};
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pBinderDB);
    switch (dataType) {
    case 12:
        if (m_document.GetGUID().empty() || m_nDocumentId != row.localId) {
            m_nDocumentId = row.localId;
            if (!m_document.LoadExhibit(row.localId))
                return {};
        }
        return files ? files->GetContentPath(12, m_document.GetGUID()) : std::string();
    case 19:
        if (m_pleading.GetGUID().empty() || m_pleading.GetId() != row.localId)
            if (!m_pleading.Load(row.localId))
                return {};
        return m_pleading.GetFilePath();
    case 20:
        if (m_research.GetGUID().empty() || m_research.GetId() != row.localId)
            if (!m_research.Load(row.localId))
                return {};
        return m_research.GetFilePath();
    default:
        return {};
    }
}

// Paragraphs are parsed only between the smallest and largest body offsets the page information
// reports, so the file must be opened before those offsets are asked for.
bool CReportContextHandler::OpenTextLines(CViewerTechLines& lines, const std::string& path) {
    if (!lines.Open(path))
        return false;
    const CViewerTechPageInfo& pages = lines.GetPageInfo();
    return lines.ParseParagraphs(pages.GetSmallestBodyOffset(), pages.GetLargestBodyOffset());
}

std::vector<ParagraphLine> CReportContextHandler::TextLines(const CViewerTechLines& lines, uint32_t start,
                                                            uint32_t end, uint32_t count) {
    std::vector<ParagraphLine> out;
    const size_t n = lines.GetLineCount();
    // Starting at n marks "nothing found", which also covers a file without lines and keeps n - 1
    // below from wrapping.
    size_t first = n, last = 0;
    for (size_t i = 0; i < n; ++i) {
        const ParagraphLine* line = lines.FindLine(i);
        if (line->lastOffset < start || line->firstOffset > end)
            continue;
        first = std::min(first, i);
        last = std::max(last, i);
    }
    if (first == n)
        return out;
    const size_t above = count / 2, below = count - count / 2;
    first = first > above ? first - above : 0;
    last = std::min(n - 1, last + below);
    for (size_t i = first; i <= last; ++i)
        out.push_back(*lines.FindLine(i));
    return out;
}

// The first pass takes the pages of the first and last overlapping lines; the second collects
// every line on those pages and between them. A hit running from page 3 to page 4 therefore gives
// both pages whole.
std::vector<ParagraphLine> CReportContextHandler::TextPage(const CViewerTechLines& lines, uint32_t start,
                                                           uint32_t end) {
    std::vector<ParagraphLine> out;
    const size_t n = lines.GetLineCount();
    bool found = false;
    uint16_t firstPage = 0, lastPage = 0;
    for (size_t i = 0; i < n; ++i) {
        const ParagraphLine* line = lines.FindLine(i);
        if (line->lastOffset < start || line->firstOffset > end)
            continue;
        if (!found)
            firstPage = line->page;
        lastPage = line->page;
        found = true;
    }
    if (!found) {
        SDLogPPErrorF("Unable to locate the words in range %u to %u in file %s.", start, end,
                      lines.GetPath().c_str());
        return out;
    }
    for (size_t i = 0; i < n; ++i) {
        const ParagraphLine* line = lines.FindLine(i);
        if (line->page >= firstPage && line->page <= lastPage)
            out.push_back(*line);
    }
    return out;
}

void CReportContextHandler::GetTextContext(const SResultSetRow& row, uint32_t startOffset, uint32_t endOffset,
                                           std::vector<ParagraphLine>& lines, bool showContext) {
    const std::string path = GetContentPath(row);
    if (path.empty())
        return;
    // The path is stored before the open is tried. A file that fails keeps its path and a closed
    // reader, so further hits in it neither open it again nor log the error again.
    if (!m_pTextLines || strcasecmp(path.c_str(), m_strTextPath.c_str()) != 0) {
        m_pTextLines = std::make_unique<CViewerTechLines>();
        m_strTextPath = path;
        ++m_nTextOpens;
        if (!OpenTextLines(*m_pTextLines, path)) {
            SDLOG_ERROR("The text lines of " + path + " could not be read");
            m_pTextLines->Close();
        }
    }
    if (m_pTextLines->GetLineCount() == 0)
        return;
    const bool addl = m_pOptions && m_pOptions->context.textDocs.bAddlContext;
    const bool page = m_pOptions && m_pOptions->context.textDocs.bEntirePage;
    const uint32_t count = m_pOptions ? uint32_t(std::max(0, m_pOptions->context.textDocs.numLines)) : 0;
    // The entire-page option holds even when showContext is false; the extra lines need
    // showContext. In the remaining cases a count of 0 gives just the lines the hit touches. A
    // range that touches no line leaves the caller's list empty.
    if (showContext && addl)
        lines = page ? TextPage(*m_pTextLines, startOffset, endOffset)
                     : TextLines(*m_pTextLines, startOffset, endOffset, count);
    else if (addl && page)
        lines = TextPage(*m_pTextLines, startOffset, endOffset);
    else
        lines = TextLines(*m_pTextLines, startOffset, endOffset, 0);
}

bool CReportContextHandler::LoadAnnotation(uint32_t annotationId) { return m_annotation.LoadAnnotation(annotationId); }

// The GUID is handed back apart from the path, so it can be set while the path is empty;
// GetImageSlice uses it for its error text and the slice's file name.
std::string CReportContextHandler::ImagePathOfRow(const SResultSetRow& row, std::string& guid) {
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pBinderDB);
    guid.clear();
    if (IsDocumentKind(row.docType)) {
        if (m_document.GetGUID().empty() || m_nDocumentId != row.localId) {
            m_nDocumentId = row.localId;
            if (!m_document.LoadExhibit(row.localId))
                return {};
        }
        guid = m_document.GetGUID();
        return files ? files->GetContentPath(12, guid) : std::string();
    }
    if (IsPleadingKind(row.docType)) {
        if ((m_pleading.GetGUID().empty() || m_pleading.GetId() != row.localId) && !m_pleading.Load(row.localId))
            return {};
        guid = m_pleading.GetGUID();
        return m_pleading.GetFilePath();
    }
    if (IsResearchKind(row.docType)) {
        if ((m_research.GetGUID().empty() || m_research.GetId() != row.localId) && !m_research.Load(row.localId))
            return {};
        guid = m_research.GetGUID();
        return m_research.GetFilePath();
    }
    return {};
}

// Builds the rectangle in page pixels, widens it by the options, picks kind and colour, limits it
// to the page and then names and cuts the file. The page size must be known first, since
// whole-page context and the limits depend on it.
bool CReportContextHandler::GetImageSlice(const SResultSetRow& row, SImageXY& upperLeft, SImageXY& lowerRight,
                                          bool createFile) {
    if (SDLoggingAtLevel(0))
        SDLogPPDebug("CReportContextHandler::GetImageSlice");
    // Clears what the previous row left, because the early returns below would otherwise show an
    // old slice for this row.
    m_image.SetScale(1.0f);
    m_image.SetFileName("");
    m_image.SetAbsolutePath("");
    m_image.SetWidth(0);
    m_image.SetHeight(0);
    const int pageIndex = int(row.page) - 1;
    // Showing no image is a valid outcome: the answer is true and the file name stays empty.
    if (!m_pOptions || !m_pOptions->context.imageDocs.bShowAnnot)
        return true;
    const auto& img = m_pOptions->context.imageDocs;

    std::string guid;
    const std::string path = ImagePathOfRow(row, guid);
    m_image.SetGUID(guid);

    // In this layout contextStart holds the right edge and contextEnd the left one.
    int64_t top = row.position, bottom = row.position2, right = row.contextStart, left = row.contextEnd;
    double pageWidth = 0, pageHeight = 0;
    if (!m_pImages) {
        SDLOG_ERROR("No page images can be read for the report's slices");
        return false;
    }
    if (path.empty() || !m_pImages->PageSize(path, pageIndex, pageWidth, pageHeight)) {
        SDLOG_ERROR("The page image of " + guid + " could not be loaded");
        return false;
    }

    const bool wholePage = img.bAddlContext && img.bEntirePage;
    if (img.bAddlContext) {
        if (img.bEntirePage) {
            top = 0;
            left = 0;
            right = int64_t(pageWidth);
            bottom = int64_t(pageHeight);
        } else if (img.bPixels) {
            // Half of the extra size goes to each side: a width of 100 moves left and right by 50
            // each. Left and top stop at 0 here; right and bottom are limited to the page further
            // down.
            const int64_t halfWidth = img.numWidth / 2, halfHeight = img.numHeight / 2;
            left = std::max<int64_t>(0, left - halfWidth);
            right += halfWidth;
            top = std::max<int64_t>(0, top - halfHeight);
            bottom += halfHeight;
        }
    }

    uint32_t colour = kSearchHitGrey;
    if (row.docType >= 13 && row.docType <= 16) {
        // Stretches the rectangle until it holds the whole annotation. Nothing here compares the
        // loaded annotation with the row, so the caller must have loaded the right one.
        if (m_annotation.IsLoaded()) {
            top = std::min<int64_t>(top, m_annotation.GetTop());
            left = std::min<int64_t>(left, m_annotation.GetLeft());
            bottom = std::max<int64_t>(bottom, m_annotation.GetBottom());
            right = std::max<int64_t>(right, m_annotation.GetRight());
        }
        m_image.SetKind("Annotation");
        colour = m_annotation.HasPrimaryIssue() ? m_annotation.GetIssueColor()
                                                : (m_pBinderDB ? m_pBinderDB->GetDefaultIssueColor() : 0xFFFF00);
        if (m_annotation.HasPrimaryIssue()) {
            // The colour of the primary issue's row, not of the row the
            // handler stands on.
            CAnnotWithPrimaryColorQuerySet primary(m_pBinderDB, {int32_t(m_annotation.GetAnnotationId())});
            // If the query finds no row, the colour chosen above stays.
            if (primary.Open() && primary.MoveFirst() && !primary.IsEOF())
                colour = primary.GetPrimaryColor();
        }
    } else if (row.docType == 27 || row.docType == 28) {
        m_image.SetKind("SearchHit");
    } else {
        if (!wholePage) {
            // The remaining kinds pack each corner into one value, x in the low 16 bits and y in
            // the high ones: 0x00640032 means left 50 and top 100.
            left = row.contextStart & 0xFFFF;
            top = row.contextStart >> 16;
            right = row.contextEnd & 0xFFFF;
            bottom = row.contextEnd >> 16;
        }
        m_image.SetKind("SearchHit");
    }

    // Done after all widening, so margins and annotation edges are limited too.
    if (double(right) > pageWidth)
        right = int64_t(pageWidth);
    if (double(bottom) > pageHeight)
        bottom = int64_t(pageHeight);

    m_image.SetWidth(int32_t(right - left + 1));
    m_image.SetHeight(int32_t(bottom - top + 1));
    upperLeft.x = uint16_t(left);
    upperLeft.y = uint16_t(top);
    lowerRight.x = uint16_t(right);
    lowerRight.y = uint16_t(bottom);

    char suffix[96];
    // The name is made of the GUID, page index and edges in hexadecimal, so the same cut of the
    // same item gets the same name: page index 0, top 100, bottom 200, left 50 and right 300 give
    // "-0-64-c8-32-12c.jpg".
    std::snprintf(suffix, sizeof suffix, "-%x-%x-%x-%x-%x.jpg", unsigned(pageIndex), unsigned(top), unsigned(bottom),
                  unsigned(left), unsigned(right));
    const std::string name = guid + suffix;
    const std::string slicePath = m_image.GetAbsoluteFolder() + name;

    if (right == left || bottom == top) {
        SDLogPPErrorF("Invalid rectangle in CReportWriter::GetImageSlice, top = %d, left = %d, bottom = %d, right = %d",
                      int(top), int(left), int(bottom), int(right));
        return false;
    }

    // Without createFile nothing is cut and the scale stays 0, which makes the width and height
    // set below 0 as well; the file name and path are still filled in.
    float scale = 0.0f;
    if (createFile && !m_pImages->CropToJpeg(path, pageIndex, double(left), double(top), double(right - left),
                                             double(bottom - top), slicePath, scale))
        return false;

    m_image.SetScale(scale);
    m_image.SetFileName(m_image.GetRelativeFolder() + name);
    m_image.SetAbsolutePath(slicePath);
    // Only a file really written is put on the image handler's list.
    if (createFile)
        m_image.AddWrittenFile(slicePath);
    m_image.SetColor(ContextColourText(colour));
    m_image.SetWidth(int32_t(scale * float(right - left)));
    m_image.SetHeight(int32_t(scale * float(bottom - top)));
    return true;
}
