/*
 * Turns a request for a passage into report text or a cropped picture file. GetExcerpt takes the
 * location, type and content id from the annotation when one is named, then branches: transcripts
 * go through context widening and the clipboard formatter, while items of data types 12, 19 and 20
 * go through GetItemExcerpt. Input, intermediate values and results all travel in the request, so
 * a call that fails may already have changed it. GetExcerpt also sets m_pOptions from the request,
 * and the helpers that widen a passage read it, so they depend on that call and on the options
 * staying alive.
 */
#include "caselib/reports/contentexcerpthandler.h"
#include "caselib/reports/reportcontexthandler.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/casequeryset.h"
#include "binderdb/contentfiles.h"
#include "binderdb/openqueryset.h"
#include "binderdb/starannotationreader.h"
#include "binderdb/transcriptsets.h"
#include "docviewer/copywithreference.h"
#include "search/searchsd.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "transcript/txtext.h"
#include "util/xfilesys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The report item types the excerpt knows (the document-type codes run
// from 0 to 30); anything else has no content.
constexpr int32_t kDocTypeCount = 31;

// Text made up only of blanks gives an empty string. For " a b\r\n" the first kept index is 1 and
// the last is 3, so three characters, "a b", are returned.
std::string Trim(const std::string& text) {
    const char* const blanks = " \r\n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The SQL stops after "= "; the caller appends the dialect's placeholder and binds the id. The two
// messages are logged when the row or the file path cannot be had.
struct SItemQuery {
    int32_t dataType;
    const char* sql;
    const char* propertiesFailed;
    const char* pathFailed;
};

// The selects give the same column names, with constants where a table is not asked for a column,
// so GetItemExcerpt reads a row without knowing its table. A new item type needs those same names
// here and an entry in the type test of GetExcerpt. The pointer refers to a static table and stays
// valid.
const SItemQuery* ItemQueryOf(int32_t dataType) {
    static const SItemQuery kItems[] = {
        {12,
         "SELECT \"GUID\", \"Name\" AS \"Title\", \"IsImage\", 0 AS \"IsHarlscope\", '' AS \"CopyWithReferenceTitle\", "
         "'' AS \"CopyWithReferenceData\" FROM \"Document\" WHERE \"DocumentId\" = ",
         "Failed to get document properties from the database.", "Failed to get path to document file."},
        {19,
         "SELECT \"GUID\", \"Name\" AS \"Title\", \"IsImage\", 0 AS \"IsHarlscope\", '' AS \"CopyWithReferenceTitle\", "
         "'' AS \"CopyWithReferenceData\" FROM \"Pleading\" WHERE \"PleadingId\" = ",
         "Failed to get pleading properties from the database.", "Failed to get path to pleading file."},
        {20,
         "SELECT \"GUID\", \"Title\", \"IsImage\", \"IsHarlscope\", \"CopyWithReferenceTitle\", "
         "\"CopyWithReferenceData\" FROM \"Research\" WHERE \"ResearchId\" = ",
         "Failed to get research properties from the database.", "Failed to get path to research file."},
    };
    for (const auto& item : kItems)
        if (item.dataType == dataType)
            return &item;
    return nullptr;
}

// Stamps the resolution into the JFIF header the JPEG writer puts first
// (units 1: dots per inch); false when the file has no such header.
bool StampJpegResolution(const std::string& path, uint16_t dpi) {
    // Opened for update, so the picture's bytes are kept and only the density fields change.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file)
        return false;
    unsigned char head[18] = {};
    // The comparison takes five bytes because the identifier includes its terminating zero. A
    // short file or another kind of header fails here before anything is written.
    bool ok = std::fread(head, 1, sizeof head, file) == sizeof head && head[0] == 0xFF && head[1] == 0xD8 &&
              head[2] == 0xFF && head[3] == 0xE0 && std::memcmp(head + 6, "JFIF", 5) == 0;
    if (ok) {
        // Unit byte, then horizontal and vertical density, high byte first: 100 gives 1, 0, 100,
        // 0, 100 for offsets 13 to 17.
        const unsigned char density[5] = {1, static_cast<unsigned char>(dpi >> 8), static_cast<unsigned char>(dpi),
                                          static_cast<unsigned char>(dpi >> 8), static_cast<unsigned char>(dpi)};
        // The seek is needed for the offset and also because C requires repositioning between a
        // read and a write on the same update stream.
        ok = std::fseek(file, 13, SEEK_SET) == 0 && std::fwrite(density, 1, sizeof density, file) == sizeof density;
    }
    // fclose stands first so that the file is closed even when ok is false; its result counts
    // because buffered bytes may only fail to be written at that point.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

CContentExcerptHandler::CContentExcerptHandler(CBinderDB* db, std::shared_ptr<CSearchSD> searchEngine,
                                               CTXSessionMgr* sessions)
    : m_pDB(db), m_pSearchEngine(std::move(searchEngine)), m_pSessions(sessions) {}

CContentExcerptHandler::~CContentExcerptHandler() = default;

std::string CContentExcerptHandler::FormatTranscriptDate(int32_t year, int32_t month, int32_t day) {
    static const char* const kMonths[] = {"Jan.", "Feb.", "Mar.", "Apr.",  "May",  "June",
                                          "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};
    // The range check keeps a month such as 0 from indexing outside the table. Month 3, day 5,
    // year 2010 gives "Mar. 5, 2010".
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    return std::string(name) + " " + std::to_string(day) + ", " + std::to_string(year);
}

// A negative first page means that no page is known, and the title stands alone. Title "Smith"
// with pages 3 and 5 gives "(Smith at 3-5.)", or "Smith at 3-5" for an outline. When the last page
// is not greater than the first, one page is cited; images rely on this by leaving the last page
// at -1.
std::string CContentExcerptHandler::FormatCitation(const std::string& title, int32_t firstPage, int32_t lastPage,
                                                   bool outline) {
    std::string pages;
    if (firstPage >= 0)
        pages = firstPage < lastPage ? std::to_string(firstPage) + "-" + std::to_string(lastPage)
                                     : std::to_string(firstPage);
    std::string citation = pages.empty() ? title : title + " at " + pages;
    if (!outline)
        citation = "(" + citation + ".)";
    return citation;
}

// Replaces whatever location, type and content id the caller gave with the annotation's own. The
// location is written before the content id is resolved, so a false return can leave the new
// location beside the old id.
bool CContentExcerptHandler::GetAnnotationParameters(CONTEXT_EXCERPT_PARAMS& request) {
    CAnnotationData annotation;
    if (!LoadAnnotationById(m_pDB, request.nAnnotId, annotation)) {
        SDLOG_ERROR("Failed to load annotation from database, annotation id = " + std::to_string(request.nAnnotId));
        return false;
    }
    request.location.Raw1 = static_cast<int32_t>(annotation.m_nRawLocation1);
    request.location.Raw2 = static_cast<int32_t>(annotation.m_nRawLocation2);
    request.location.Raw3 = static_cast<int32_t>(annotation.m_nRawLocation3);
    request.location.Raw4 = static_cast<int32_t>(annotation.m_nRawLocation4);
    request.location.DispLoc = static_cast<int32_t>(annotation.m_nDisplayLocation);
    // nDocType is still the caller's value here; the annotation's type is stored only after its
    // content id has been found.
    if (request.nDocType == 0 && annotation.IsQuickMark && annotation.IsTranscriptLocation()) {
        // A quick mark stands for its whole line. Only in a transcript: the
        // numbers of an image annotation are its rectangle.
        const CTranscriptPoint first(static_cast<uint32_t>(request.location.Raw1));
        const CTranscriptPoint second(static_cast<uint32_t>(request.location.Raw2));
        const CTranscriptPoint start = first < second ? first : second;
        const CTranscriptPoint end(first.GetPage(), first.GetLine(), 255);
        request.location.Raw1 = static_cast<int32_t>(start.GetPacked());
        request.location.Raw2 = static_cast<int32_t>(end.GetPacked());
    }
    int32_t docType = 0;
    uint32_t id = 0;
    if (!annotation.GetContentId(docType, id)) {
        SDLOG_ERROR("CAnnotationBaseData.GetContentId() returned false. Annotation id = " +
                    std::to_string(request.nAnnotId));
        return false;
    }
    request.nDocType = docType;
    request.nContentId = id;
    return true;
}

// An empty string stands for every failure, and GetExcerpt treats it as one, so a new failure path
// must return empty as well.
std::string CContentExcerptHandler::GetFormattedTranscriptText(uint32_t transcriptId, const CTranscriptRange& range,
                                                               bool includeSource, bool lineBreaks,
                                                               int32_t pageLineStyle) {
    if (!m_pSessions) {
        SDLOG_ERROR("bnd.CTxCtlr.GetTranscriptInfo() - No session manager.");
        return {};
    }
    CTranscriptInfo info;
    if (!GetTranscriptInfoById(m_pDB, transcriptId, info)) {
        SDLOG_ERROR("bnd.CTxCtlr.GetTranscriptInfo() failed.");
        return {};
    }
    // File paths come from a second interface of the database object. When the object does not
    // implement it, the cast gives null and the path stays empty.
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pDB);
    const std::string path = files ? files->GetTranscriptPath(info.m_strGUID, info.m_bRealtime) : std::string();
    // The reader must stay in scope until the text is formatted, since the transcript pointer
    // comes from it.
    OpenTranscriptForReading reader(m_pSessions, path);
    CTXFile* transcript = reader.File();
    if (!transcript) {
        SDLOG_ERROR("bnd.CTxCtlr.GetTranscriptInfo() - Unable to locate transcript");
        return {};
    }
    // The date is packed with the year above bit 16, the month in bits 8 to 15 and the day in the
    // low byte: 0x07DA0305 is year 2010, month 3, day 5.
    const std::string date =
        FormatTranscriptDate(static_cast<int32_t>(info.m_nDate >> 16), static_cast<int32_t>((info.m_nDate >> 8) & 0xFFu),
                             static_cast<int32_t>(info.m_nDate & 0xFFu));
    CTxClipboard clipboard;
    return clipboard.FormatRangeText(*transcript, range, false, pageLineStyle, includeSource, lineBreaks,
                                     info.m_strName.c_str(), date.c_str());
}

bool CContentExcerptHandler::GetExcerpt(CONTEXT_EXCERPT_PARAMS& request) {
    m_pOptions = request.pReportOptions;
    // This comes before the type checks because it may replace nDocType, and the checks must see
    // the final type.
    if (request.nAnnotId != 0 && !GetAnnotationParameters(request))
        return false;
    if (request.nDocType < 0 || request.nDocType >= kDocTypeCount)
        return false;
    const int32_t dataType = EDocTypeToBinderDataType(request.nDocType);
    if (dataType == 0) {
        if (m_pOptions) {
            // The report's transcript context may widen the passage.
            CReportContextHandler context(m_pDB, const_cast<CReportOptionsEx*>(m_pOptions));
            SResultSetRow row;
            row.localId = request.nContentId;
            row.docType = static_cast<uint16_t>(request.nDocType);
            row.position = static_cast<uint32_t>(request.location.Raw1);
            row.position2 = static_cast<uint32_t>(request.location.Raw2);
            // Both ends start as the requested passage, so whatever the context handler does not
            // change stays as asked.
            uint32_t start = row.position;
            uint32_t end = row.position2;
            context.AdjustTranscriptContexts(m_pSearchEngine.get(), row, start, end);
            request.location.Raw1 = static_cast<int32_t>(start);
            request.location.Raw2 = static_cast<int32_t>(end);
        }
        const CTranscriptRange range(CTranscriptPoint(static_cast<uint32_t>(request.location.Raw1)),
                                     CTranscriptPoint(static_cast<uint32_t>(request.location.Raw2)));
        const std::string text = GetFormattedTranscriptText(request.nContentId, range, request.bIncludeSource,
                                                            request.bLineBreaks, request.nPageLineNumStyle);
        if (text.empty()) {
            SDLOG_ERROR("Failed to get transcript text.");
            return false;
        }
        request.strText = text;
        request.bImage = false;
        return true;
    }
    if (dataType == 12 || dataType == 19 || dataType == 20)
        return GetItemExcerpt(request, dataType);
    return false;
}

bool CContentExcerptHandler::GetItemExcerpt(CONTEXT_EXCERPT_PARAMS& request, int32_t dataType) {
    // Never null here: GetExcerpt passes only 12, 19 or 20, and each has an entry in the table.
    const SItemQuery* query = ItemQueryOf(dataType);
    CSimpleQuerySet item(m_pDB);
    // The order matters: the null test guards the dialect call, and the end-of-set test is
    // meaningful only after a successful open.
    if (!m_pDB ||
        !item.Open(std::string(query->sql) + m_pDB->GetDialect().Placeholder(1), {ado::Variant(request.nContentId)}) ||
        item.IsEOF()) {
        SDLOG_ERROR(query->propertiesFailed);
        return false;
    }
    std::string guid;
    std::string title;
    bool image = false;
    bool onlineResearch = false;
    item.GetFieldString("GUID", guid);
    item.GetFieldString("Title", title);
    item.GetFieldBool("IsImage", image);
    item.GetFieldBool("IsHarlscope", onlineResearch);
    std::string referenceTitle;
    std::string referenceData;
    item.GetFieldString("CopyWithReferenceTitle", referenceTitle);
    item.GetFieldString("CopyWithReferenceData", referenceData);
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pDB);
    const std::string path = files ? files->GetContentPath(dataType, guid) : std::string();
    if (path.empty()) {
        SDLOG_ERROR(query->pathFailed);
        return false;
    }
    // This is the plain title; outlines and images replace it with the citation at the end, unless
    // the item is online research.
    request.strTitle = title;
    request.bImage = image;

    int32_t firstPage = -1;
    int32_t lastPage = -1;
    if (image) {
        // The upper 16 bits of DispLoc hold the page counted from 1, and the cast to unsigned
        // keeps the shift free of sign bits. 0x00030000 gives index 2; a page of 0 gives -1, which
        // ExtractImageRegion rejects.
        const int32_t pageIndex = static_cast<int32_t>(static_cast<uint32_t>(request.location.DispLoc) >> 16) - 1;
        const ExcerptLocation& l = request.location;
        // For an image the raw numbers are top, bottom, right and left, in that order. Raw1 100,
        // Raw2 250, Raw3 400 and Raw4 50 give left 50, top 100, width 350 and height 150.
        int32_t left = l.Raw4;
        int32_t top = l.Raw1;
        int32_t width = l.Raw3 - l.Raw4;
        int32_t height = l.Raw2 - l.Raw1;
        if (m_pOptions && m_pOptions->context.imageDocs.bShowAnnot)
            WidenImageRegion(request, pageIndex, left, top, width, height);
        std::string imagePath;
        if (!ExtractImageRegion(path, pageIndex, left, top, width, height, request.bOutline, imagePath)) {
            SDLOG_ERROR("Failed to extract annotation image.");
            return false;
        }
        // For an image strText carries the path of the picture file, not text; bImage tells the
        // caller which of the two it got.
        request.strText = imagePath;
        firstPage = pageIndex + 1;
    } else {
        request.strText.clear();
        // Annotations and smart tags ask the context handler for the wide context; a plain
        // location does not.
        const bool wide = request.nAnnotId != 0 || request.bSmartTag;
        const auto pieces =
            CollectTextPieces(request.nContentId, request.nDocType, static_cast<uint32_t>(request.location.Raw1),
                              static_cast<uint32_t>(request.location.Raw2), wide);
        for (const STextPiece& piece : pieces) {
            request.strText += piece.text + "\r";
            // The first piece with a page that is not negative fixes the start, and the highest
            // page seen is the end: pieces on pages 4, 4 and 6 are cited as 4-6.
            if (firstPage < 0)
                firstPage = piece.page;
            lastPage = std::max(lastPage, piece.page);
        }
    }
    if (dataType == 20 && onlineResearch && !request.bOutline) {
        // The research service's printed-report pages of the passage, from
        // the star marks its document carries.
        CStarAnnotationReader reader(files);
        if (!reader.LoadFromFile(path)) {
            SDLOG_ERROR("Failed to load start annotations using CStarAnnotationReader");
            return false;
        }
        // The builder is given a pointer to the reader's annotations, so the reader has to outlive
        // it.
        CVtCopyWithReferenceImpl builder(&reader.GetAnnotations(), onlineResearch, referenceTitle, referenceData);
        std::string reference;
        if (builder.BuildCitationText(reference, static_cast<uint32_t>(request.location.Raw1),
                                      static_cast<uint32_t>(request.location.Raw2))) {
            if (request.strText.empty() || request.strText.back() != '\n')
                request.strText += "\r\n";
            request.strText += "\r\n" + reference;
        }
    }
    if (request.strText.empty()) {
        SDLOG_ERROR("Failed to get VT doc text.");
        return false;
    }
    // Besides blanks at the start, this removes the "\r" that the loop puts after the last piece,
    // so the citation below is set off evenly.
    request.strText = Trim(request.strText);
    // Online research keeps its database title and gets no "at page" citation; outside an outline,
    // the reference built above serves instead.
    if (dataType == 20 && onlineResearch)
        return true;
    const std::string citation = FormatCitation(title, firstPage, lastPage, request.bOutline);
    // An outline's citation comes without parentheses, an image's with them unless it is for an
    // outline. Both go into the title, which leaves strText as the bare passage or the picture's
    // path.
    if (request.bOutline || request.bImage) {
        request.strTitle = citation;
    } else {
        // The text is tested for being empty first, because back() on an empty string is
        // undefined. "Text." cited from pages 4 to 6 of "Smith" ends as "Text.", a blank line and
        // "(Smith at 4-6.)".
        if (request.strText.empty() || request.strText.back() != '\n')
            request.strText += "\r\n";
        request.strText += "\r\n" + citation;
    }
    return true;
}

// The four region values come in as the annotation's own rectangle and are replaced together or
// not at all, so the caller can crop with them whatever happens here. An annotation that fails to
// load is only logged.
void CContentExcerptHandler::WidenImageRegion(const CONTEXT_EXCERPT_PARAMS& request, int32_t pageIndex, int32_t& left,
                                              int32_t& top, int32_t& width, int32_t& height) {
    CReportContextHandler context(m_pDB, const_cast<CReportOptionsEx*>(m_pOptions));
    // An annotation's own rectangle joins the slice.
    if (request.nAnnotId != 0 && !context.LoadAnnotation(request.nAnnotId))
        SDLOG_WARN("The annotation " + std::to_string(request.nAnnotId) + " of the image excerpt was not found.");
    const ExcerptLocation& l = request.location;
    // The row passes the request on in the shape the context handler takes: the annotation id goes
    // in score, Raw3 and Raw4 in the context fields, and the page is counted from 1 again, so
    // index 2 becomes page 3.
    SResultSetRow row;
    row.localId = request.nContentId;
    row.score = request.nAnnotId;
    row.docType = static_cast<uint16_t>(request.nDocType);
    row.page = static_cast<uint16_t>(pageIndex + 1);
    row.position = static_cast<uint32_t>(l.Raw1);
    row.position2 = static_cast<uint32_t>(l.Raw2);
    row.contextStart = static_cast<uint32_t>(l.Raw3);
    row.contextEnd = static_cast<uint32_t>(l.Raw4);
    SImageXY upperLeft;
    SImageXY lowerRight;
    // Without a slice (a page that cannot be read, an empty rectangle) the
    // annotation's own region is cut.
    if (!context.GetImageSlice(row, upperLeft, lowerRight, false))
        return;
    // The slice comes back as two corners, while the crop wants a corner and a size: corners (50,
    // 80) and (400, 300) give width 350 and height 220.
    left = upperLeft.x;
    top = upperLeft.y;
    width = lowerRight.x - upperLeft.x;
    height = lowerRight.y - upperLeft.y;
}

std::vector<CContentExcerptHandler::STextPiece> CContentExcerptHandler::CollectTextPieces(uint32_t contentId,
                                                                                          int32_t docType,
                                                                                          uint32_t first,
                                                                                          uint32_t second,
                                                                                          bool wideContext) {
    SResultSetRow row;
    row.localId = contentId;
    row.docType = static_cast<uint16_t>(docType);
    // The context handler only reads the options.
    CReportContextHandler context(m_pDB, const_cast<CReportOptionsEx*>(m_pOptions));
    std::vector<ParagraphLine> lines;
    // The two locations may arrive in either order; min and max give the handler the lower one
    // first.
    context.GetTextContext(row, std::min(first, second), std::max(first, second), lines, wideContext);
    std::vector<STextPiece> pieces;
    pieces.reserve(lines.size());
    for (const ParagraphLine& line : lines)
        pieces.push_back({line.text, line.page});
    return pieces;
}

bool CContentExcerptHandler::ExtractImageRegion(const std::string& pexPath, int32_t pageIndex, int32_t left,
                                                int32_t top, int32_t width, int32_t height, bool outline,
                                                std::string& imagePath) {
    // Checked before the temporary file is made, so a rejected region leaves nothing on disk. The
    // far edges are not compared with the page size here.
    if (pageIndex < 0 || left < 0 || top < 0 || width <= 0 || height <= 0) {
        SDLOG_ERROR("The image region (page " + std::to_string(pageIndex) + ") is empty or off the page.");
        return false;
    }
    // Made with O_EXCL, so the name is ours; the crop replaces the empty file.
    std::string name = GetTempFolderPath() + "qvimageXXXXXX.jpg";
    // The 4 is the length of ".jpg", which must stay after the six replaced characters. The call
    // rewrites name in place, so from here on it holds the real path.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        SDLOG_ERROR("No temporary file could be made for the excerpt image in " + GetTempFolderPath());
        return false;
    }
    ::close(fd);
    float scale = 1.0f;
    // Each failure after the file was made removes it again, and a new exit added below has to do
    // the same.
    if (!CreateReportImageSource()->CropToJpeg(pexPath, pageIndex, left, top, width, height, name, scale)) {
        std::remove(name.c_str());
        return false;
    }
    // An outline's picture is laid out at 100 dots per inch; otherwise the
    // page's resolution stands.
    if (outline && !StampJpegResolution(name, 100)) {
        SDLOG_ERROR("The resolution could not be stamped into " + name);
        std::remove(name.c_str());
        return false;
    }
    // Set only on success. The file then stays on disk, and whoever receives the path has to
    // delete it.
    imagePath = name;
    return true;
}
