/*
 * Turns a content item's annotations into the XML reply: the base class runs the query, walks its
 * rows and writes one element for each, asking a virtual for the covered text and its indexes. The
 * image, native and transcript writers each supply that text in their own way.
 * CreateContentAnnotXmlStream chooses between the image and native writers through IsContentImage;
 * a transcript writer is built over a transcript that is already open.
 */
#include "caselib/reports/annotxmlstream.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/contentfiles.h"
#include "binderdb/openqueryset.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "transcript/txfile.h"
#include "util/xmldoc.h"

CAnnotXmlStream::~CAnnotXmlStream() = default;

bool CAnnotXmlStream::WriteFileAnnotationNav(IByteStreamPtr output, uint32_t itemId, int32_t dataType) {
    SetStream(std::move(output));
    CAnnotationsByContentQuerySet set(m_pDB, itemId, dataType);
    if (!set.Open())
        return false;
    // No rows still produce a reply, the empty element, although the answer is false. A query that
    // does not open writes nothing, so false alone does not tell the two apart.
    if (set.IsEOF()) {
        Write("<GetFileAnnotationNavOK />");
        return false;
    }
    WriteLine("<GetFileAnnotationNavOK>");
    for (bool row = set.MoveFirst(); row && !set.IsEOF(); row = set.MoveNext()) {
        const CContentLocation location = set.GetLocation();
        std::string text;
        int32_t start = -1;
        int32_t end = -1;
        GetAnnotationText(text, location, start, end);
        // The colour belongs to the primary issue: with a negative issue id the row gets Color 0,
        // whatever m_nPrimaryColor holds.
        const int32_t colour = set.m_nPrimaryIssue >= 0 ? static_cast<int32_t>(set.m_nPrimaryColor) : 0;
        WriteFormat("<Annot ID=\"%d\" Loc1=\"%d\" Loc2=\"%d\" Loc3=\"%d\" Loc4=\"%d\" Loc5=\"%d\" DispLoc=\"%d\" "
                    "StartIndex=\"%d\" EndIndex=\"%d\" Color=\"%d\" UserID=\"%d\" Attachment=\"%s\" QuickMark=\"%d\" "
                    "PrimaryIssueID=\"%d\">%s</Annot>\n",
                    static_cast<int32_t>(set.m_nAnnotationId), static_cast<int32_t>(location.m_nRawLocation1),
                    static_cast<int32_t>(location.m_nRawLocation2), static_cast<int32_t>(location.m_nRawLocation3),
                    static_cast<int32_t>(location.m_nRawLocation4), static_cast<int32_t>(location.m_nRawLocation5),
                    static_cast<int32_t>(location.m_nDisplayLocation), start, end, colour,
                    static_cast<int32_t>(set.m_nUserId), XMLEscape(set.m_strAttachment).c_str(),
                    set.m_bIsQuickMark ? 1 : 0, set.m_nPrimaryIssue, XMLEscape(text).c_str());
    }
    WriteLine("</GetFileAnnotationNavOK>");
    return true;
}

void CImageContentAnnotXmlStream::GetAnnotationText(std::string& text, const CContentLocation&, int32_t& startIndex,
                                                    int32_t& endIndex) {
    text = "[Image]";
    startIndex = -1;
    endIndex = -1;
}

std::string CTxAnnotXmlStream::GetLineText(uint32_t page, uint32_t line) {
    std::string text;
    if (m_pTranscript)
        m_pTranscript->GetLineText(text, page, line, 0, page, line, 255, false);
    return text;
}

void CTxAnnotXmlStream::GetAnnotationText(std::string& text, const CContentLocation& location, int32_t& startIndex,
                                          int32_t& endIndex) {
    const CTranscriptRange range(CTranscriptPoint(location.m_nRawLocation1), CTranscriptPoint(location.m_nRawLocation2));
    const CTranscriptPoint& start = range.GetStart();
    const CTranscriptPoint& end = range.GetEnd();
    text = GetLineText(start.GetPage(), start.GetLine());
    startIndex = static_cast<int32_t>(start.GetColumn());
    // The end column fits the returned text only when the range ends on its start line. Otherwise
    // the index is that of the line's last character: 39 for a line of 40, and -1 for an empty
    // one.
    if (end.GetPage() == start.GetPage() && end.GetLine() == start.GetLine())
        endIndex = static_cast<int32_t>(end.GetColumn());
    else
        endIndex = static_cast<int32_t>(text.size()) - 1;
}

bool IsContentImage(CBinderDB* db, uint32_t itemId, int32_t dataType) {
    const char* sql = nullptr;
    switch (dataType) {
    case 12:
        sql = "select \"IsImage\" from \"Document\" where \"DocumentId\" = ";
        break;
    case 19:
        sql = "select \"IsImage\" from \"Pleading\" where \"PleadingId\" = ";
        break;
    case 20:
        sql = "select \"IsImage\" from \"Research\" where \"ResearchId\" = ";
        break;
    default:
        return false;
    }
    CSimpleQuerySet set(db);
    // db is tested before GetDialect is called on it. The id is bound as a parameter, so only the
    // dialect's placeholder joins the fixed SQL; a missing row counts as no image.
    if (!db || !set.Open(std::string(sql) + db->GetDialect().Placeholder(1), {ado::Variant(itemId)}) || set.IsEOF())
        return false;
    bool image = false;
    return set.GetFieldBool("IsImage", image) == 1 && image;
}

void CNativeContentAnnotXmlStream::GetAnnotationText(std::string& text, const CContentLocation& location,
                                                     int32_t& startIndex, int32_t& endIndex) {
    // Set first so that the error returns below leave -1 as well.
    startIndex = -1;
    endIndex = -1;
    // The reader's extraction folder (and the members in it) goes with it.
    CReaderPEX reader;
    std::string ocrPath;
    std::string pageMLPath;
    const bool opened = reader.Open(m_strPexPath);
    if (opened) {
        reader.ExtractOcr(ocrPath);
        reader.ExtractPageML(pageMLPath);
    }
    CViewerTechPageInfo pages;
    // The tests run left to right, so the page file is opened only after the package opened and
    // gave a path for it. On failure the text becomes ERROR! and the caller still writes the
    // annotation's element.
    if (!opened || pageMLPath.empty() || !pages.Open(pageMLPath, false) || pages.GetPageCount() == 0) {
        SDLOG_ERROR("CViewerTechPageInfo.OpenPageXML(" + pageMLPath + ") failed.");
        text = "ERROR!";
        return;
    }
    // Relies on pages, which is loaded first and, being declared earlier, is destroyed after it.
    CViewerTechWordInfo words;
    if (ocrPath.empty() || !words.OpenOffsetXML(ocrPath, &pages, false)) {
        SDLOG_ERROR("CViewerTechWordInfo.OpenOffsetXML(" + ocrPath + ") failed.");
        text = "ERROR!";
        return;
    }
    text.clear();
    words.GetText(location.m_nRawLocation1, location.m_nRawLocation2, text, 0, false, false);
}

std::unique_ptr<CAnnotXmlStream> CreateContentAnnotXmlStream(CBinderDB* db, uint32_t itemId,
                                                             const std::string& itemGuid, int32_t dataType) {
    if (dataType != 12 && dataType != 19 && dataType != 20)
        return nullptr;
    if (IsContentImage(db, itemId, dataType))
        return std::make_unique<CImageContentAnnotXmlStream>(db);
    // A database object that is not a CBinderContentFiles gives an empty package path; the writer
    // is made all the same.
    auto* files = dynamic_cast<CBinderContentFiles*>(db);
    return std::make_unique<CNativeContentAnnotXmlStream>(db, files ? files->GetContentPath(dataType, itemGuid)
                                                                   : std::string());
}
