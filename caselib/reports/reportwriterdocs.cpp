// The report writer's items for documents, pleadings and research, key
// facts, annotation notes, case report entries and transcript summaries.
#include "base/sdexception.h"
#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/charactersets.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/researchsets.h"
#include "caselib/reports/reportresultsets.h"
#include "caselib/reports/reportwriter.h"
#include "caselib/reports/reportwriter_p.h"
#include "transcript/txfile.h"

#include <cctype>
#include <cstdio>

using rptxml::CXmlOut;
using rptrow::ItemId;
using rptrow::Location;
using rptrow::SubItemId;
using rptrow::Type;

namespace {

// Row types and content kinds are two separate number sets that overlap: row type 19 falls to the
// default and gives "Document", while kind 19 is a pleading. The pleading and research cases here
// are the same lists as in KindOfRow, so a row type added to one has to be added to the other, or
// an item's ContentType will disagree with the element written inside it.
const char* ContentTypeOfRow(uint16_t type)
{
    switch (type) {
    case 18: return "Transcript";
    case 3: case 7: case 16: case 21: return "Research";
    case 4: case 6: case 15: case 20: case 28: return "Pleading";
    case 22: case 10: case 17: case 29: case 30: return "Key Fact";
    case 23: return "Character";
    default: return "Document";
    }
}

// Turns a row type into the kind that LoadContent and WriteContentElement switch on: 12 document,
// 19 pleading, 20 research. Row type 20 gives kind 19 and row type 21 gives kind 20, so the two
// numbers must not be swapped. Transcript, key fact and character rows also fall to 12, so call it
// just for rows that hold a document, pleading or research item.
int KindOfRow(uint16_t type)
{
    switch (type) {
    case 4: case 6: case 15: case 20: case 28: return 19;
    case 3: case 7: case 16: case 21: return 20;
    default: return 12;
    }
}

// An image point packed as X in the low and Y in the high 16 bits.
uint32_t PointX(uint32_t packed) { return packed & 0xFFFF; }
uint32_t PointY(uint32_t packed) { return packed >> 16; }
// Both halves are masked to 16 bits, so a coordinate above 65535 loses its high bits instead of
// spilling into the other one. Packed(10, 20) is 20 * 65536 + 10 = 1310730, and PointX and PointY
// give back 10 and 20.
uint32_t Packed(uint32_t x, uint32_t y) { return (y & 0xFFFF) << 16 | (x & 0xFFFF); }

// A date whose status is null or invalid gives an empty string. A valid one is written month
// first, without leading zeros and with spaces round the slashes, as in "3 / 7 / 2020".
std::string DateText(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d / %d", date.GetMonth(), date.GetDay(), date.GetYear());
    return text;
}

void WritePoint(CXmlOut& out, int32_t indent, const char* name, uint32_t packed)
{
    out.Indent(indent).Raw("<").Raw(name).Attr("X", PointX(packed)).Attr("Y", PointY(packed)).Raw("/>").Eol();
}

void WritePos(CXmlOut& out, int32_t indent, const char* name, uint32_t pos)
{
    out.Indent(indent).Raw("<").Raw(name).Attr("Pos", pos).Raw(" />").Eol();
}

// The id of a source's content from its GUID (0 when it cannot be found).
uint32_t SourceContentId(CBinderDB* db, const CSourceInfo& source)
{
    // The table name comes from these four literals, never from the source itself, because it is
    // joined into the SQL text below. Any other content type gives null and ends in id 0.
    const char* table = source.ContentType == 0    ? "Transcript"
                        : source.ContentType == 12 ? "Document"
                        : source.ContentType == 19 ? "Pleading"
                        : source.ContentType == 20 ? "Research"
                                                   : nullptr;
    if (!table || !db)
        return 0;
    // The key column is named after its table, so "Document" is looked up through "DocumentId".
    // The GUID, which is data, travels as a bound parameter instead of being joined into the
    // statement.
    const std::string idColumn = std::string(table) + "Id";
    const auto& dialect = db->GetDialect();
    std::vector<ado::Variant> params{ado::Variant(source.SourceGuid)};
    const std::string sql = "SELECT " + dialect.QuoteIdentifier(idColumn) + " FROM " + dialect.QuoteIdentifier(table) +
                            " WHERE " + dialect.QuoteIdentifier("GUID") + " = " + dialect.Placeholder(1);
    CSimpleQuerySet set(db);
    if (!set.Open(sql, params) || set.IsEOF())
        return 0;
    return set.GetFieldULong(idColumn);
}

}  // namespace

// ---- loads -----------------------------------------------------------------------

bool CReportWriter::LoadContent(int kind, uint32_t id)
{
    // The one SContent record is shared by the item writers, and a load replaces what it held.
    // WriteContentElement, the slice location and the ParentFileInfo elements read from it, so a
    // load must succeed before they run.
    SContent& c = *m_pContent;
    // Pleadings and research are kept while the id repeats; documents are
    // read for every item.
    if (kind != 12 && c.kind == kind && c.id == id)
        return true;
    // Clearing first puts kind back to -1. If the load then fails, the record cannot pass the test
    // above as a kept item, and no field of the previous item shows up in the next.
    c = SContent();
    if (kind == 12) {
        CDocumentDataHandler document(m_pDB);
        if (!document.LoadExhibit(id))
            return false;
        c.guid = document.GetGUID();
        c.title = document.GetName();
        c.type = document.GetType();
        c.author = document.GetAuthor();
        c.recipient = document.GetRecipient();
        c.bates = document.GetBatesText();
        c.date = document.GetDateText();
        c.pages = document.GetPageCount();
        c.image = document.IsImage();
        // The document branch alone sets this count, which WriteDocumentSearchItem writes as
        // DocumentHits. Loading a pleading or a research item leaves it as it was.
        m_nDocumentHits = 1;
    } else if (kind == 19) {
        CPleadingPropsByIdQuerySet set(m_pDB, id);
        if (!set.Open() || !set.MoveFirst() || set.IsEOF())
            return false;
        CPleadingProps props;
        set.GetPleadingProps(props);
        c.guid = props.m_strGUID;
        c.title = props.m_strName;
        c.type = props.m_strType;
        c.author = props.m_strAuthor;
        c.recipient = props.m_strRecipient;
        c.date = DateText(props.m_date);
        c.image = props.m_bIsImage;
    } else if (kind == 20) {
        CQuillmarkFlagResearchQuerySetByID set(m_pDB, id);
        if (!set.Open() || !set.MoveFirst() || set.IsEOF())
            return false;
        CResearchData data;
        (void)set.GetResearchData(data);  // always true
        c.guid = data.GUID;
        c.title = data.Title;
        c.type = data.Type;
        c.author = data.Author;
        c.date = DateText(data.Date);
        c.category = data.Category;
        c.comments = data.Comments;
        c.image = data.IsImage;
        // Both conditions are needed: a flagged item without a flag name gets no Quillmark
        // element.
        c.hasQuillmark = data.IsHarlscope && !set.m_strFlagName.empty();
        c.qmImage = set.m_strFlagFileName;
        c.qmShortText = set.m_strFlagName;
        c.qmDate = DateText(data.QuillmarkUpdateDate);
        c.qmText = data.QuillmarkFlagUpdateString;
    } else {
        return false;
    }
    // The key is stored last, once the fields are filled, so a kind and id in the record mean that
    // the load went through.
    c.kind = kind;
    c.id = id;
    return true;
}

// Writes the opening Document tag and its first children but not the closing tag. The callers add
// text slices, image slices or a page number inside the element and then write the closing tag
// themselves, so a new caller must do so too. The record must already hold an item of the kind
// passed in; the kind chooses the attributes and is not checked against the record.
bool CReportWriter::WriteContentElement(SItem& item, int kind)
{
    const SContent& c = *m_pContent;
    CXmlOut& out = item.out;
    out.Indent(6).Raw("<Document").Attr("PID", "0").Attr("GUID", c.guid);
    if (kind == 12) {
        out.Attr("ContentType", "Document").AttrText("Name", c.title).AttrText("Type", c.type);
        out.AttrText("Author", c.author).AttrText("Recipient", c.recipient).AttrText("BatesRange", c.bates);
        // The page count is signed but the attribute is unsigned, so a negative count is raised to
        // 0; without that, -1 would come out as 4294967295.
        out.AttrText("Date", c.date).Attr("Pages", uint32_t(std::max(c.pages, 0))).AttrText("FullTitle", c.title);
        out.Raw(">").Eol();
        out.TextElement(8, "Title", c.title);
    } else if (kind == 19) {
        out.Attr("ContentType", "Pleading").AttrText("Type", c.type).AttrText("Author", c.author);
        out.AttrText("Recipient", c.recipient).AttrText("Date", c.date).AttrText("Category", c.category);
        out.Raw(">").Eol();
        out.TextElement(8, "Title", c.title);
    } else {
        out.Attr("ContentType", "Research").AttrText("Type", c.type).AttrText("Author", c.author);
        out.AttrText("Date", c.date).AttrText("Category", c.category).Raw(">").Eol();
        if (c.hasQuillmark) {
            out.Indent(8).Raw("<Quillmark").AttrText("QMFlagImageName", c.qmImage);
            out.AttrText("QMFlagShortText", c.qmShortText).AttrText("QMDate", c.qmDate).Raw(">").Eol();
            out.TextElement(10, "Text", c.qmText);
            out.Indent(8).Raw("</Quillmark>").Eol();
        }
        out.TextElement(8, "Title", c.title);
        out.TextElement(8, "Comments", c.comments);
    }
    return true;
}

// ---- image documents -------------------------------------------------------------

void CReportWriter::AdjustImageLocations(uint32_t& upperLeft, uint32_t& lowerRight, const SResultSetRow& row)
{
    // These row types keep a rectangle as four separate numbers: field 4 is the left edge, 1 the
    // top, 3 the right and 2 the bottom. Fields 1 to 4 holding 100, 250, 300 and 40 become the
    // corners (40, 100) and (300, 250). For other types the caller's values are left alone, since
    // fields 1 and 2 already hold packed corners.
    const uint16_t type = Type(row);
    if ((type >= 13 && type <= 16) || type == 27 || type == 28) {
        upperLeft = Packed(Location(row, 4) & 0xFFFF, Location(row, 1) & 0xFFFF);
        lowerRight = Packed(Location(row, 3) & 0xFFFF, Location(row, 2) & 0xFFFF);
    }
}

// Moves the rectangle from page coordinates to those of the slice and scales it. The scale, colour
// and kind come from the shared image handler, so the slice for this item must have been prepared
// before the call.
void CReportWriter::WriteImageAnnotation(SItem& item, uint32_t upperLeft, uint32_t lowerRight, uint32_t sliceUL)
{
    const CImageDataHandler& slice = GetImageDataHandler();
    const double scale = slice.GetScale();
    // The differences are taken in 64-bit signed form because an annotation that begins left of or
    // above the slice gives a negative offset, which would wrap round in unsigned arithmetic. The
    // cast drops the fraction: X 101 in a slice starting at 20 with scale 0.5 is 81 * 0.5 = 40.5,
    // written as 40.
    auto scaled = [scale](int64_t value) { return std::to_string(static_cast<int64_t>(scale * double(value))); };
    CXmlOut& out = item.out;
    out.Indent(10).Raw("<ImageAnnotation");
    out.Attr("X", scaled(int64_t(PointX(upperLeft)) - PointX(sliceUL)));
    out.Attr("Y", scaled(int64_t(PointY(upperLeft)) - PointY(sliceUL)));
    out.Attr("Width", scaled(int64_t(PointX(lowerRight)) - PointX(upperLeft)));
    out.Attr("Height", scaled(int64_t(PointY(lowerRight)) - PointY(upperLeft)));
    out.AttrText("Color", slice.GetColor()).AttrText("Type", slice.GetKind()).Raw("/>").Eol();
}

void CReportWriter::WriteSliceLocation(SItem& item, const SResultSetRow& row, uint32_t sliceUL, uint32_t sliceLR)
{
    CXmlOut& out = item.out;
    out.Indent(8).Raw("<DocumentLocation>").Eol();
    out.Indent(10).Raw("<PageNum>").Raw(std::to_string(row.page)).Raw("</PageNum>").Eol();
    WritePoint(out, 10, "UpperLeft", sliceUL);
    WritePoint(out, 10, "LowerRight", sliceLR);
    out.Indent(10).Raw("<ParentFileInfo").Attr("FileGUID", m_pContent->guid).Attr("FileNum", uint32_t(row.page));
    out.Raw("/>").Eol();
    out.Indent(8).Raw("</DocumentLocation>").Eol();
}

namespace {

// Leaves the ImageSlice element open so that annotations and the hex image can follow inside it.
// WriteImageSlice closes it itself, while WriteSearchImageSlice leaves that to its caller.
void WriteSliceStart(CXmlOut& out, const CImageDataHandler& slice)
{
    out.Indent(8).Raw("<ImageSlice").AttrText("GUID", slice.GetGUID()).AttrText("FileName", slice.GetFileName());
    out.AttrText("FileType", slice.GetFileType()).Attr("Scale", slice.GetScaleText());
    out.AttrSigned("Width", slice.GetWidth()).AttrSigned("Height", slice.GetHeight()).Raw(">").Eol();
    out.Indent(10).Raw("<Text><Line>[Image]</Line></Text>").Eol();
}

}  // namespace

// Writes one slice with a single annotation. The corners of the annotation and of the slice are
// both page coordinates, and WriteImageAnnotation brings the first into the second. The slice's
// location is written after the closing ImageSlice tag, as its sibling.
void CReportWriter::WriteImageSlice(SItem& item, const SResultSetRow& row, uint32_t upperLeft, uint32_t lowerRight,
                                    uint32_t sliceUL, uint32_t sliceLR)
{
    CXmlOut& out = item.out;
    WriteSliceStart(out, GetImageDataHandler());
    WriteImageAnnotation(item, upperLeft, lowerRight, sliceUL);
    if (bEmbedImagesAsHex) {
        out.Indent(9).Raw("<HexImage>").Eol();
        // an image not read leaves the element empty; the store keeps its first failure; Ok() answers for the run
        (void)rptxml::WriteHexDigits(item.store, GetImageDataHandler().GetAbsolutePath());
        out.Indent(9).Raw("</HexImage>").Eol();
    }
    out.Indent(8).Raw("</ImageSlice>").Eol();
    WriteSliceLocation(item, row, sliceUL, sliceLR);
}

void CReportWriter::WriteSearchImageSlice(SItem& item, const SResultSetRow& row, uint32_t lastUL, uint32_t lastLR,
                                          uint32_t sliceUL, uint32_t sliceLR)
{
    // Draws each hit of a conflated set onto one slice. It relies on WriteDocumentSearchItem
    // having rewound the set with FirstInSet, since otherwise the walk would begin at the end and
    // miss hits. Here the slice's location is written while ImageSlice is still open, and the
    // caller adds the closing tag.
    CXmlOut& out = item.out;
    WriteSliceStart(out, GetImageDataHandler());
    // The hit rows again, from the row the set stands on after the hit loop.
    SResultSetRow hit = row;
    const bool conflated = m_pRows->IsConflated();
    for (;;) {
        const uint16_t type = Type(hit);
        // Rows of types 27 and 28 hold their rectangle in four fields, so the corners the caller
        // has already put through AdjustImageLocations are used. Other hits carry two packed
        // corners in fields 1 and 2, which are read directly.
        if (type == 27 || type == 28)
            WriteImageAnnotation(item, lastUL, lastLR, sliceUL);
        else
            WriteImageAnnotation(item, Location(hit, 1), Location(hit, 2), sliceUL);
        const SResultSetRow* next = conflated ? m_pRows->NextInSet() : nullptr;
        if (!next)
            break;
        hit = *next;
    }
    if (bEmbedImagesAsHex) {
        out.Indent(9).Raw("<HexImage>").Eol();
        // an image not read leaves the element empty; the store keeps its first failure; Ok() answers for the run
        (void)rptxml::WriteHexDigits(item.store, GetImageDataHandler().GetAbsolutePath());
        out.Indent(9).Raw("</HexImage>").Eol();
    }
    WriteSliceLocation(item, row, sliceUL, sliceLR);
}

// ---- native text -----------------------------------------------------------------

uint32_t CReportWriter::GetVTHitEnd(const SResultSetRow& row)
{
    // The end returned is the last character of the word, not the one after it: a hit at 100 on a
    // five-letter word ends at 104. With no word, a zero length or an exception the result is the
    // start itself, which also keeps start + length - 1 from falling below the start.
    const uint32_t start = Location(row, 1);
    uint32_t length = 0;
    try {
        if (GetNativeWordLength(row, start, length) && length > 0)
            return start + length - 1;
    } catch (CSDException* caught) {
        TakeException(caught);
        // A place without a word leaves the hit at its start.
    }
    return start;
}

bool CReportWriter::WriteVTTextXML(SItem& item, const SResultSetRow& row, bool hitAsContext)
{
    // With both options off nothing is written and the conflated set is not walked. Otherwise the
    // work goes in three steps: gather the hit ranges, write those that can be mapped, then write
    // the context text grouped by page. The result is true in either case.
    const auto& text = m_options.context.textDocs;
    if (!text.bShowAnnotText && !text.bAddlContext)
        return true;
    CXmlOut& out = item.out;
    uint32_t contextStart = Location(row, 3), contextEnd = Location(row, 4);
    out.Indent(8).Raw("<VTTextSlice>").Eol();
    std::vector<std::pair<uint32_t, uint32_t>> hits;
    SResultSetRow r = row;
    for (;;) {
        const uint16_t type = Type(r);
        // Annotation ranges already carry their end in field 2. A search hit carries just its
        // start, so its end is worked out from the word there.
        if (!((type >= 13 && type <= 16) || type == 27 || type == 28)) {
            uint32_t length = 0;
            const uint32_t start = Location(r, 1);
            try {
                const bool found = GetNativeWordLength(r, start, length) && length > 0;
                // Here the end is the position after the word, unlike the one from GetVTHitEnd:
                // start 100 with length 5 gives 105, and a start with no word gives 101. When the
                // lookup throws, the end is the start, 100. The value goes into the copy r, so the
                // item's own row is not changed.
                rptrow::SetLocation(r, 2, (found ? start + length - 1 : start) + 1);
            } catch (CSDException* caught) {
                TakeException(caught);
                SDLOG_ERROR("Unable to get the word for the search hit at position " + std::to_string(start) + ".");
                rptrow::SetLocation(r, 2, start);
            }
        }
        hits.emplace_back(Location(r, 1), Location(r, 2));
        // Moves the shared row set on to the next hit of the same item. The set is left at its end
        // afterwards, so code that needs the hits again has to call FirstInSet first.
        const SResultSetRow* next = m_pRows->IsConflated() ? m_pRows->NextInSet() : nullptr;
        if (!next)
            break;
        r = *next;
    }
    for (const auto& [start, end] : hits) {
        uint32_t mappedStart = 0, mappedEnd = 0;
        // Both ends must map. A hit with an end that does not is left out, while the other hits
        // and the context text are still written.
        if (!MapNativeOffset(row, start, mappedStart) || !MapNativeOffset(row, end, mappedEnd))
            continue;
        out.Indent(10).Raw("<VTSearchHit>").Eol();
        WritePos(out, 12, "StartPoint", mappedStart);
        WritePos(out, 12, "EndPoint", mappedEnd);
        out.Indent(10).Raw("</VTSearchHit>").Eol();
    }
    // For annotations and for rows of types 27 and 28 the marked range is itself the text to show.
    // Otherwise the text runs over the context range held in fields 3 and 4.
    if (hitAsContext) {
        contextStart = Location(row, 1);
        contextEnd = Location(row, 2);
    }
    std::vector<STextPiece> pieces = GetTextPieces(row, contextStart, contextEnd);
    if (!pieces.empty()) {
        pieces.back().text += ' ';
        const uint32_t firstPage = pieces.front().page;
        // With a single piece the last page stays 0, which suppresses LastPageNum below. The
        // attribute also stays away when the first and last pieces are on the same page.
        const uint32_t lastPage = pieces.size() >= 2 ? pieces.back().page : 0;
        uint32_t current = 0;
        for (const STextPiece& piece : pieces) {
            // A new VTLine starts whenever the page changes, and current == 0 means that none is
            // open yet. Pieces on pages 3, 3 and 4 give two VTLine elements, for 3 and 4, both
            // with LastPageNum 4. The last one is closed after the loop.
            if (piece.page != current) {
                if (current != 0)
                    out.Indent(11).Raw("</VTLine>").Eol();
                current = piece.page;
                out.Indent(11).Raw("<VTLine").Attr("PageNum", current);
                if (lastPage != 0 && lastPage != firstPage)
                    out.Attr("LastPageNum", lastPage);
                out.Raw(">").Eol();
            }
            out.Indent(13).Raw("<VTText").Attr("StartOffset", piece.startOffset).Attr("EndOffset", piece.endOffset);
            out.Raw(">");
            // A piece that is just a line break is written as an entity so that the element is not
            // blank. It goes through Raw because it is markup, not text.
            if (piece.text == "\n")
                out.Raw("&nbsp;");
            else
                out.Text(piece.text);
            out.Raw("</VTText>").Eol();
        }
        out.Indent(11).Raw("</VTLine>").Eol();
    }
    out.Indent(8).Raw("</VTTextSlice>").Eol();
    return true;
}

// ---- document items --------------------------------------------------------------

bool CReportWriter::WriteDocumentSearchItem(SItem& item)
{
    SDLOG_DEBUG("Document search result item");
    // A reference, because the end of a text hit is later stored in the item's own row. The
    // content and the slice are obtained before the first tag is written, so the early returns of
    // false leave no ResultItem half open.
    SResultSetRow& row = item.row;
    const uint16_t type = Type(row);
    const int kind = KindOfRow(type);
    if (!LoadContent(kind, ItemId(row)))
        return false;
    const bool image = m_pContent->image;
    std::string term;
    uint32_t sliceUL = Location(row, 3), sliceLR = Location(row, 4);
    bool sliced = false;
    // An image row of another type gets no slice and an empty term. The flag sliced records that a
    // slice was prepared for this very item, and the code below tests it instead of the document's
    // image flag.
    if (image && (type == 2 || type == 6 || type == 7 || type == 27 || type == 28)) {
        term = "[Image]";
        if (!bNoImageSlices) {
            if (!PrepareImageSlice(row, sliceUL, sliceLR))
                return false;
            sliced = true;
        }
    }
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", ContentTypeOfRow(type));
    out.Attr("Type", "DocumentSearchHit");
    if (IsGrouped())
        out.AttrText("GroupName", GetGroupNameForRow(row));
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, type);
    out.Raw(">").Eol();

    // These keep the corners of the last hit after the loop, and WriteSearchImageSlice draws the
    // rows of types 27 and 28 from them.
    uint32_t lastUL = 0, lastLR = 0;
    if (image) {
        const bool conflated = m_pRows->IsConflated();
        SResultSetRow hit = row;
        for (;;) {
            lastUL = Location(hit, 1);
            lastLR = Location(hit, 2);
            AdjustImageLocations(lastUL, lastLR, row);
            out.Indent(6).Raw("<DocumentSearchHit").AttrText("Term", term).Attr("DocumentHits", m_nDocumentHits);
            out.Raw(">").Eol();
            out.Indent(8).Raw("<DocumentLocation>").Eol();
            // The page number and the file reference follow different lists: rows of types 2 and
            // 27 get both, type 28 gets the page number alone, and other types get just the two
            // corners.
            if (type == 2 || type == 27 || type == 28)
                out.Indent(10).Raw("<PageNum>").Raw(std::to_string(hit.page)).Raw("</PageNum>").Eol();
            WritePoint(out, 10, "UpperLeft", lastUL);
            WritePoint(out, 10, "LowerRight", lastLR);
            if (type == 2 || type == 27) {
                out.Indent(10).Raw("<ParentFileInfo").Attr("FileGUID", m_pContent->guid);
                out.Attr("FileNum", uint32_t(hit.page)).Raw("/>").Eol();
            }
            out.Indent(8).Raw("</DocumentLocation>").Eol();
            out.Indent(6).Raw("</DocumentSearchHit>").Eol();
            const SResultSetRow* next = conflated ? m_pRows->NextInSet() : nullptr;
            if (!next)
                break;
            hit = *next;
        }
        if (conflated)
            (void)m_pRows->FirstInSet();  // rewinds the set for the walk after; its row is not wanted here
    }
    (void)WriteContentElement(item, kind);  // the store keeps its first failure; Ok() answers for the run
    if (!image) {
        if (type == 27 || type == 28) {
            (void)WriteVTTextXML(item, row, true);  // the store keeps its first failure; Ok() answers for the run
        } else {
            // The end is filled in before the text is written because the row itself is handed on
            // to the calls that map offsets and fetch the text pieces.
            rptrow::SetLocation(row, 2, GetVTHitEnd(row));
            (void)WriteVTTextXML(item, row, false);  // the store keeps its first failure; Ok() answers for the run
        }
    } else if (sliced) {
        // Only a slice prepared for this item: a kind that prepares none
        // would otherwise show the slice of the item before.
        WriteSearchImageSlice(item, row, lastUL, lastLR, sliceUL, sliceLR);
        // Closes the element that WriteSearchImageSlice left open; it has to come before the
        // closing Document tag.
        out.Indent(8).Raw("</ImageSlice>").Eol();
    }
    out.Indent(6).Raw("</Document>").Eol();
    out.Indent(4).Raw("</ResultItem>").Eol();
    OnDocumentItemWritten();
    return true;
}

// Loads the annotation, then the content, then prepares the slice, and starts writing after these
// have succeeded, so a false result leaves no partial item. Whether text or a slice is shown
// depends on the annotation being an image one, not on the image flag of the document.
bool CReportWriter::WriteDocumentAnnotationItem(SItem& item)
{
    SDLOG_DEBUG("Document annotation result item");
    const SResultSetRow& row = item.row;
    const uint16_t type = Type(row);
    uint32_t upperLeft = Location(row, 1), lowerRight = Location(row, 2);
    AdjustImageLocations(upperLeft, lowerRight, row);
    if (!LoadAnnotation(SubItemId(row)))
        return false;
    const bool imageAnnotation = m_pAnnotation->image;
    uint32_t sliceUL = Location(row, 3), sliceLR = Location(row, 4);
    const int kind = KindOfRow(type);
    const char* typeText = kind == 19 ? "PleadingAnnotation" : kind == 20 ? "ResearchAnnotation" : "DocumentAnnotation";
    if (!LoadContent(kind, ItemId(row)))
        return false;
    // The slice takes in the annotation's own rectangle, which the context
    // handler reads from the annotation loaded above.
    if (imageAnnotation && !bNoImageSlices && !PrepareImageSlice(row, sliceUL, sliceLR))
        return false;

    const SAnnotation& a = *m_pAnnotation;
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", ContentTypeOfRow(type));
    if (IsGrouped())
        out.AttrText("GroupName", GetGroupNameByIndex());
    out.Attr("Type", typeText);
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, type);
    out.Raw(">").Eol();
    out.Indent(6).Raw("<DocumentAnnotation").Attr("PID", SubItemId(row)).Raw(">").Eol();
    WriteAnnotationDate(item);
    WriteAnnotationIssues(item, false, a.quickMark);
    out.Indent(8).Raw("<DocumentLocation>").Eol();
    out.Indent(10).Raw("<PageNum>").Raw(std::to_string(row.page)).Raw("</PageNum>").Eol();
    WritePoint(out, 10, "UpperLeft", upperLeft);
    WritePoint(out, 10, "LowerRight", lowerRight);
    out.Indent(10).Raw("<ParentFileInfo").Attr("FileGUID", m_pContent->guid).Attr("FileNum", uint32_t(row.page));
    out.Raw("/>").Eol();
    out.Indent(8).Raw("</DocumentLocation>").Eol();
    out.Indent(6).Raw("</DocumentAnnotation>").Eol();
    // The issue list may hold several entries but the group takes the name of the last: with
    // issues A and B it is B. An annotation without issues gets an empty name, because back() must
    // not be called on an empty list.
    out.Raw("<Group").AttrText("Name", a.issues.empty() ? std::string() : a.issues.back().name).Raw("/>").Eol();
    (void)WriteContentElement(item, kind);  // the store keeps its first failure; Ok() answers for the run
    if (!imageAnnotation)
        (void)WriteVTTextXML(item, row, true);  // the store keeps its first failure; Ok() answers for the run
    else if (!bNoImageSlices && m_options.context.imageDocs.bShowAnnot)
        WriteImageSlice(item, row, upperLeft, lowerRight, sliceUL, sliceLR);
    out.Indent(6).Raw("</Document>").Eol();
    out.Indent(4).Raw("</ResultItem>").Eol();
    OnDocumentItemWritten();
    return true;
}

// ---- key facts -------------------------------------------------------------------

bool CReportWriter::LoadKeyFact(uint32_t keyFactId)
{
    // Copies the handler's values into the shared record whether or not the key fact was found,
    // and reports the outcome in the result. The record is reused from one key fact to the next,
    // so a field added to it must be set here too.
    SKeyFact& k = *m_pKeyFact;
    const bool loaded = k.handler.SetKeyFacts(int32_t(keyFactId));
    k.id = keyFactId;
    k.title = k.handler.GetTitle();
    k.description = k.handler.GetDescription();
    k.author = k.handler.GetAuthor();
    k.date = k.handler.GetDate();
    k.handler.GetStartDateTime(k.startDate, k.startTime);
    k.handler.GetEndDateTime(k.endDate, k.endTime);
    k.startAttributes = k.handler.GetStartDateAttributes();
    k.endAttributes = k.handler.GetEndDateAttributes();
    k.undisputed = k.handler.IsUndisputed();
    // The loop appends, so without the clear the issues of the previous key fact would be written
    // again with this one. The characters below need the same.
    k.issues.clear();
    for (bool row = k.handler.FirstIssue(); row; row = k.handler.NextIssue())
        k.issues.push_back({uint32_t(k.handler.GetIssueId()), k.handler.GetIssueColor(), k.handler.GetIssueName(),
                            k.handler.GetIssueNumber()});
    k.characters.clear();
    for (bool row = k.handler.FirstCharacter(); row; row = k.handler.NextCharacter())
        k.characters.push_back({uint32_t(k.handler.GetCharacterId()), k.handler.GetCharacterNumber(),
                                k.handler.GetCharacterName()});
    k.sources = k.handler.GetSources();
    return loaded;
}

// Works out the hit word from the title or description in the record, so LoadKeyFact must have run
// for this row. The row set is walked once for the hits and then rewound.
void CReportWriter::WriteKeyFactSearchHits(SItem& item, const SResultSetRow& row)
{
    const SKeyFact& k = *m_pKeyFact;
    CXmlOut& out = item.out;
    SResultSetRow hit = row;
    const bool conflated = m_pRows->IsConflated();
    for (;;) {
        // The field packs two things: bits 8 to 15 say which text was hit, with nonzero for the
        // description, and the low 8 bits give the offset. 261 (0x105) is offset 5 in the
        // description, and plain 5 is offset 5 in the title. An offset can therefore not exceed
        // 255.
        const uint32_t location = Location(hit, 1);
        const bool description = ((location >> 8) & 0xFF) != 0;
        const size_t offset = location & 0xFF;
        const std::string& field = description ? k.description : k.title;
        // An offset at or past the end of the text gives an empty string, since substr would throw
        // for one beyond the end.
        const std::string text = offset < field.size() ? field.substr(offset) : std::string();
        const std::string term = CKeyFactsDataHandler::FindEndOfWord(text);
        out.Indent(6).Raw("<KFSearchHit").AttrText("Term", term).Attr("Type", description ? "Description" : "Title");
        out.Raw(">").Eol();
        WritePos(out, 8, "StartPoint", uint32_t(offset));
        // EndPoint is the position after the word: a four-letter term at offset 5 gives 5 and 9.
        WritePos(out, 8, "EndPoint", uint32_t(offset + term.size()));
        out.Indent(6).Raw("</KFSearchHit>").Eol();
        const SResultSetRow* next = conflated ? m_pRows->NextInSet() : nullptr;
        if (!next)
            break;
        hit = *next;
    }
    if (conflated)
        (void)m_pRows->FirstInSet();  // rewinds the set for the walk after; its row is not wanted here
}

bool CReportWriter::GetKeyFactTranscriptText(uint32_t transcriptId, const CTranscriptRange& range,
                                             std::string& leading, std::string& display, std::string& trailing)
{
    leading.clear();
    display.clear();
    trailing.clear();
    if (!OpenTranscript(transcriptId))
        return false;
    // The file pointer is used without a test of its own, on the strength of OpenTranscript having
    // returned true.
    CTXFile& file = *m_pTranscript->file;
    const CTranscriptPoint start = range.GetStart(), end = range.GetEnd();
    // The end column is taken as the one after the range. For columns 10 to 20 of one line,
    // leading is 0 to 9, display 10 to 19 and trailing 20 to 255. A range that runs on to a later
    // line is shown to column 255 of its first line, and then there is no trailing text.
    const bool sameLine = start.GetPage() == end.GetPage() && start.GetLine() == end.GetLine();
    const CTranscriptPoint leadingStart(start.GetPage(), start.GetLine(), 0);
    const CTranscriptPoint displayEnd =
        sameLine ? CTranscriptPoint(end.GetPage(), end.GetLine(), end.GetColumn() > 0 ? end.GetColumn() - 1 : 0)
                 : CTranscriptPoint(start.GetPage(), start.GetLine(), 255);
    const CTranscriptPoint trailingEnd(start.GetPage(), start.GetLine(), 255);
    // At column 0 there is nothing in front of the range, and the test also keeps column - 1 from
    // dropping below zero.
    if (leadingStart != start && start.GetColumn() > 0)
        file.GetLineText(leading, start.GetPage(), start.GetLine(), 0, start.GetPage(), start.GetLine(),
                         start.GetColumn() - 1, false);
    file.GetRangeText(display, start, displayEnd, false);
    if (displayEnd != trailingEnd && displayEnd.GetColumn() < 255)
        file.GetLineText(trailing, start.GetPage(), start.GetLine(), displayEnd.GetColumn() + 1, start.GetPage(),
                         start.GetLine(), 255, false);
    CKeyFactsDataHandler::TrimContext(display, leading, trailing);
    CloseTranscript();
    return true;
}

void CReportWriter::WriteKeyFactSources(SItem& item, const SResultSetRow& row)
{
    CXmlOut& out = item.out;
    out.Indent(8).Raw("<SourceList>").Eol();
    const uint16_t type = Type(row);
    const auto& text = m_options.context.textDocs;
    // Copied: a transcript source's text opens transcripts, which leaves
    // the key fact as it is, but the list must not move under the loop.
    const CReportSourceInfoList sources = m_pKeyFact->sources;
    for (const CReportSourceInfo& source : sources) {
        const char* kind = source.ContentType == 0    ? "Transcript"
                           : source.ContentType == 12 ? "Document"
                           : source.ContentType == 19 ? "Pleading"
                           : source.ContentType == 20 ? "Research"
                                                      : "";
        std::string leading, display, trailing;
        // A source's text comes from one of three places: the transcript file, the fixed word for
        // an image, or the native text. Just the transcript yields leading and trailing parts; the
        // other two leave them empty.
        if (source.ContentType == 0) {
            // a range not read leaves the texts empty
            (void)GetKeyFactTranscriptText(SourceContentId(m_pDB, source), source.GetTranscriptRange(), leading,
                                           display, trailing);
        } else if (source.IsImage) {
            display = "[Image]";
        } else if (GetNativeText(SourceContentId(m_pDB, source), int32_t(source.ContentType), source.Location.GetStart(),
                                 source.Location.GetEnd(), display)) {
            // TrimContext takes three strings, but native text has no surroundings here, so two
            // throwaway strings fill the other places.
            std::string none1, none2;
            CKeyFactsDataHandler::TrimContext(display, none1, none2);
        }
        // The PID is the source's own id for kind 0 and the id of the annotation for other kinds.
        const uint32_t pid = source.m_nKind == 0 ? source.SourceId : source.AnnotationId;
        out.Indent(10).Raw("<Source").Attr("PID", pid).Attr("Type", kind).AttrBool("IsQuickMark", source.IsQuickMark);
        out.Raw(">").Eol();
        out.TextElement(12, "ContentDate", source.GetDateText());
        out.TextElement(12, "Title", source.SourceTitle);
        out.TextElement(12, "DisplayPage", source.GetLocationText());
        // Rows of types 22 and 29 list their sources without the annotation text, whatever the
        // options say. The text has been fetched by then, so skipping the element saves no
        // reading.
        if (type != 22 && type != 29 && (text.bShowAnnotText || text.bAddlContext)) {
            const uint32_t colour = source.NoColor ? m_pDB->GetDefaultIssueColor() : uint32_t(source.Color);
            out.Indent(12).Raw("<AnnotationText").Attr("Color", rptxml::ColorText(colour)).Raw(">").Eol();
            out.TextElement(13, "Leading", leading);
            out.TextElement(13, "DisplayText", display);
            out.TextElement(13, "Trailing", trailing);
            out.Indent(12).Raw("</AnnotationText>").Eol();
        }
        out.Indent(10).Raw("</Source>").Eol();
    }
    out.Indent(8).Raw("</SourceList>").Eol();
}

// The key fact is loaded first because the search hits, the element and the source list read the
// same record. The result is true even for a key fact that was not found, so a caller cannot learn
// of that from here.
bool CReportWriter::WriteKeyFactXML(SItem& item, const SResultSetRow& row, bool withIds)
{
    SDLOG_DEBUG("CReportWriter::WriteKeyFactXML");
    (void)LoadKeyFact(ItemId(row));  // a key fact not found writes its empty fields
    // The hits stand in front of the KeyFact element as its siblings, so they have to be written
    // before it is opened.
    if (Type(row) == 10)
        WriteKeyFactSearchHits(item, row);
    const SKeyFact& k = *m_pKeyFact;
    CXmlOut& out = item.out;
    out.Indent(6).Raw("<KeyFact");
    if (withIds)
        out.AttrText("CaseGUID", m_pDB->GetGuid()).AttrText("KeyFactId", std::to_string(int32_t(k.id)));
    out.Attr("PID", ItemId(row)).AttrText("Title", k.title).AttrText("Author", k.author).AttrText("Date", k.date);
    out.AttrText("TMProStartDate", k.startDate).AttrText("TMProStartTime", k.startTime);
    out.AttrText("TMProEndDate", k.endDate).AttrText("TMProEndTime", k.endTime).AttrBool("Undisputed", k.undisputed);
    out.Raw(">").Eol();
    out.TextElement(6, "Description", k.description);
    // The handler supplies these as ready-made attribute text, so they go in raw; passing them
    // through Text would treat the markup as content.
    out.Indent(6).Raw("<StartDateTime ").Raw(k.startAttributes).Raw("/>").Eol();
    out.Indent(6).Raw("<EndDateTime ").Raw(k.endAttributes).Raw("/>").Eol();
    // The issue and character lists are left out when empty, whereas WriteKeyFactSources writes
    // its SourceList element even with no sources in it.
    if (!k.issues.empty()) {
        out.Indent(8).Raw("<IssueList>").Eol();
        for (const SKeyFact::SIssue& issue : k.issues) {
            out.Indent(10).Raw("<Issue").Attr("PID", issue.id).Attr("Color", rptxml::ColorText(uint32_t(issue.colour)));
            out.AttrText("Number", issue.number).Raw(">").Text(issue.name).Raw("</Issue>").Eol();
        }
        out.Indent(8).Raw("</IssueList>").Eol();
    }
    if (!k.characters.empty()) {
        out.Indent(8).Raw("<CharacterList>").Eol();
        for (const SKeyFact::SCharacter& character : k.characters) {
            out.Indent(10).Raw("<Character").Attr("PID", character.id);
            out.Attr("Type", character.type == 1 ? "Organization" : "Individual").Raw(">").Text(character.name);
            out.Raw("</Character>").Eol();
        }
        out.Indent(8).Raw("</CharacterList>").Eol();
    }
    WriteKeyFactSources(item, row);
    out.Indent(6).Raw("</KeyFact>");
    return true;
}

bool CReportWriter::WriteKeyFactItem(SItem& item, bool search)
{
    SDLOG_DEBUG(search ? "Key fact search result item" : "Key fact result item");
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", "Key Fact");
    // The two forms differ in more than the Type value: a search item puts Type before GroupName
    // and takes the name by row, while the other puts GroupName first and takes it by index.
    if (search) {
        out.Attr("Type", "KeyFactSearchHit");
        if (IsGrouped())
            out.AttrText("GroupName", GetGroupNameForRow(item.row));
    } else {
        if (IsGrouped())
            out.AttrText("GroupName", GetGroupNameByIndex());
        out.Attr("Type", "KeyFactAnnotation");
    }
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, Type(item.row));
    out.Raw(">").Eol();
    (void)WriteKeyFactXML(item, item.row, false);  // the store keeps its first failure; Ok() answers for the run
    out.Indent(4).Raw("</ResultItem>").Eol();
    return true;
}

// ---- annotation notes ------------------------------------------------------------

bool CReportWriter::WriteAnnotationNoteItem(SItem& item)
{
    SDLOG_DEBUG("Annotation note search result item");
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", "Annotation");
    out.Attr("Type", "AnnotationNoteSearchHit");
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, Type(item.row));
    out.Raw(">").Eol();

    // The note is found through the report GUID and the item's index in it, not through the ids in
    // the row. If nothing is found the item is still written, empty, and the method returns true.
    CReportResultSetItemWithAnnotation set(m_pDB, m_strReportGuid, int32_t(item.index), m_pRows->IsConflated());
    const bool found = set.Open() && !set.IsEOF();
    if (found) {
        const std::string note = set.m_strComments;
        SResultSetRow hit = item.row;
        const bool conflated = m_pRows->IsConflated();
        for (;;) {
            const uint32_t location = Location(hit, 1);
            // Field 1 packs the number of line breaks before the hit in bits 8 to 15 and the
            // column within its line in the low 8 bits.
            const uint32_t breaks = (location >> 8) & 0xFF;
            const uint32_t column = location & 0xFF;
            size_t sum = 0;
            // Steps over that many line breaks so that sum ends as the offset of the hit's line.
            // For the note "ab\r\ncd ef" and location 259 there is one break and column 3: sum is
            // 4, the hit is at 7, the term is "ef", and the points written are 6 and 8.
            for (uint32_t n = 0; n < breaks; ++n) {
                const size_t crlf = note.find("\r\n", sum);
                if (crlf == std::string::npos)
                    break;
                sum = crlf + 2;
            }
            const size_t from = sum + column;
            std::string term;
            // A hit past the end of the note, or one that stands on a space, has an empty term.
            // The bounds test must come first because it guards the indexing after it.
            if (from < note.size() && note[from] != ' ') {
                // The word ends at a space or a carriage return, so punctuation stays part of the
                // term. Without either, it runs to the end of the note.
                const size_t stop = note.find_first_of(" \r", from);
                term = note.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
            }
            out.Indent(6).Raw("<AnnotSearchHit").AttrText("Term", term).Raw(">").Eol();
            // A line break counts as one character in the offsets.
            WritePos(out, 8, "StartPoint", uint32_t(sum + column - breaks));
            WritePos(out, 8, "EndPoint", uint32_t(sum + term.size() + column - breaks));
            out.Indent(6).Raw("</AnnotSearchHit>").Eol();
            const SResultSetRow* next = conflated ? m_pRows->NextInSet() : nullptr;
            if (!next)
                break;
            hit = *next;
        }
        if (conflated)
            (void)m_pRows->FirstInSet();  // rewinds the set for the walk after; its row is not wanted here
        std::string title, type;
        // A transcript's title is led by its date, as in "Mar 07, 2020", then three spaces and the
        // name. An unlisted content type leaves title and type empty, and the element is written
        // all the same.
        switch (set.m_nContentDataType) {
        case 0:
            type = "Transcript";
            title = set.m_dateTime.Format("%b %d, %Y") + "   " + set.m_strContentName;
            break;
        case 12: type = "Document"; title = set.m_strContentName; break;
        case 19: type = "Pleading"; title = set.m_strContentName; break;
        case 20: type = "Research"; title = set.m_strContentName; break;
        default: break;
        }
        out.Indent(6).Raw("<AnnotationNote").Attr("PID", ItemId(item.row)).AttrText("Title", title);
        out.Attr("Type", type).Raw(">").Eol();
        out.TextElement(8, "Note", note);
        out.Indent(6).Raw("</AnnotationNote>").Eol();
    }
    out.Indent(4).Raw("</ResultItem>").Eol();
    return true;
}

// ---- case report entries ---------------------------------------------------------

bool CReportWriter::WriteCaseReportItem(SItem& item, bool withKeyFactIds)
{
    SDLOG_DEBUG("Case report result item");
    const SResultSetRow& row = item.row;
    const uint16_t type = Type(row);
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<ResultItem").Attr("ID", item.id).Attr("ContentType", ContentTypeOfRow(type));
    // In a case report row field 4 acts as a flag: any nonzero value marks the item as
    // highlighted.
    if (Location(row, 4) != 0)
        out.Attr("Highlight", "1");
    out.Attr("Type", "CaseReportItem");
    if (IsGrouped())
        out.AttrText("GroupName", GetGroupNameForRow(row));
    // false: not the first item of its kind, so no total is due
    (void)m_pTotals->Write(item.store, m_nCurrentGroup, type);
    out.Raw(">").Eol();
    // The ResultItem is opened before its content is loaded, so a failed load must not return
    // early: the closing tag is written first, and the failure is then passed on in the result.
    bool loaded = true;
    switch (type) {
    case 18:
        (void)OpenTranscript(ItemId(row));  // the item says whether it loaded
        // The test is on the row's values having loaded, not on the result of OpenTranscript, so a
        // transcript whose file cannot be opened can still be listed.
        loaded = m_pTranscript->loaded;
        if (loaded) {
            WriteTranscriptElement(item, row, false);
            out.Indent(6).Raw("</Transcript>").Eol();
        }
        break;
    case 19: case 20: case 21: {
        // Row types and kinds are shifted against each other here: 19 is a document (12), 20 a
        // pleading (19) and 21 research (20).
        const int kind = type == 19 ? 12 : type == 20 ? 19 : 20;
        loaded = LoadContent(kind, ItemId(row));
        if (loaded) {
            (void)WriteContentElement(item, kind);  // the store keeps its first failure; Ok() answers for the run
            out.Indent(6).Raw("</Document>").Eol();
        }
        break;
    }
    case 22: loaded = WriteKeyFactXML(item, row, withKeyFactIds); break;
    case 23: loaded = WriteCharacterXML(item.store, ItemId(row)); break;
    default: break;
    }
    out.Indent(4).Raw("</ResultItem>").Eol();
    return loaded;
}

// ---- transcript summaries --------------------------------------------------------

void CReportWriter::WriteTxSummaryExhibits(SItem& item, uint32_t transcriptId)
{
    // Loads each chosen exhibit into the shared content record, so content loaded before this call
    // is gone afterwards. If the entries cannot be opened, the summary has no exhibits and the
    // item carries on.
    CBasicEntryByTranscriptIdAndTypeQuerySet entries(m_pDB, transcriptId, CEntryTypes::eExhibitLink);
    if (!entries.Open())
        return;
    const int32_t which = m_options.display.summaries.numWhichLink;
    std::unordered_map<int32_t, int> seen;
    CXmlOut& out = item.out;
    for (bool row = entries.MoveFirst() && !entries.IsEOF(); row; row = entries.MoveNext() && !entries.IsEOF()) {
        const CEntryDataSuper& entry = entries.Entry();
        // Counts the earlier links to the same document. Option 0 takes the first link and any
        // other value the second: for a document linked on pages 5, 9 and 14 that means page 5 or
        // page 9. With a nonzero option, a document linked just once is not listed.
        const int n = seen[entry.m_nDocumentId]++;
        if (which == 0 ? n != 0 : n != 1)
            continue;
        // A document that cannot be loaded ends the list; the exhibits after it are not tried.
        if (!LoadContent(12, uint32_t(entry.m_nDocumentId)))
            break;
        (void)WriteContentElement(item, 12);  // the store keeps its first failure; Ok() answers for the run
        out.Raw("<PageNumber>")
            .Raw(std::to_string(CTranscriptPoint(uint32_t(entry.m_nTopPos)).GetPage()))
            .Raw("</PageNumber>");
        out.Indent(6).Raw("</Document>").Eol();
    }
}

// Writes the consecutive rows of one transcript as a single item. The index is both input and
// output: it comes in at the first of those rows and, on success, goes out at the last one
// written, so the caller must step past it to reach the next transcript.
bool CReportWriter::WriteTxSummaryItem(SItem& item, uint32_t& index)
{
    const uint32_t transcriptId = ItemId(item.row);
    (void)OpenTranscript(transcriptId);  // the summary writes what the handler holds
    CXmlOut& out = item.out;
    out.Indent(4).Raw("<TxSumResultItem").Attr("ContentType", "TxSummary").Attr("Type", "TxSummaryHit").Raw(">").Eol();
    // This leaves the Transcript element open, so the date and the deponent's name go inside it
    // before the closing tag below.
    WriteTranscriptElement(item, item.row, false);
    const CTranscriptDataHandler& t = *m_pTranscript->handler;
    char date[96];
    // Each part is raised to at least 0, so a negative value in the handler is written as 0. The
    // longest text possible with three 32-bit numbers is 65 characters, which fits the buffer.
    std::snprintf(date, sizeof date, "<DepositionDate>%d/%d/%d</DepositionDate>", std::max(t.GetMonth(), 0),
                  std::max(t.GetDay(), 0), std::max(t.GetYear(), 0));
    out.Raw(date);
    out.Raw("<DeponentName>").Text(t.GetDeponent()).Raw("</DeponentName>");
    out.Indent(6).Raw("</Transcript>").Eol();
    WriteTxSummaryExhibits(item, transcriptId);
    SResultSetRow row = item.row;
    for (;;) {
        CTranscriptSummaryQuerySet summary(m_pDB, SubItemId(row));
        // A summary that cannot be read ends the item at once. The element is closed before the
        // return, so the output stays well formed, and index stays at the row that failed.
        if (!summary.Open() || !summary.MoveFirst() || summary.IsEOF()) {
            out.Indent(4).Raw("</TxSumResultItem>").Eol();
            return false;
        }
        CTranscriptSummaryData data;
        (void)summary.GetSummaryData(data);  // always true
        // The stored locations are packed points. They are written as page and line, as in 12:4,
        // and the column is dropped.
        const CTranscriptPoint from(data.StartLocation), to(data.EndLocation);
        out.Raw("<TxSummary").Attr("ID", rptxml::ItemId(index)).Attr("ContentType", "TxSummary").Raw("> ");
        out.Raw("  <Subject> ").Text(data.Subject).Raw("</Subject> ").Eol();
        out.Raw("  <SummaryText> ").Text(data.SummaryText).Raw("</SummaryText> ").Eol();
        out.Raw("  <StartLocation> ").Raw(std::to_string(from.GetPage()) + ":" + std::to_string(from.GetLine()));
        out.Raw("</StartLocation> ").Eol();
        out.Raw("  <EndLocation> ").Raw(std::to_string(to.GetPage()) + ":" + std::to_string(to.GetLine()));
        out.Raw("</EndLocation> ").Eol();
        out.Raw("</TxSummary>");
        ++index;
        // Looks one row ahead. If the rows have run out or the next belongs to another transcript,
        // index is stepped back so that it names a row this item has written. Starting at 4 with
        // rows 4, 5 and 6 on one transcript, it leaves as 6.
        const SResultSetRow* next = m_pRows->Goto(index);
        if (!next || ItemId(*next) != transcriptId) {
            --index;
            out.Indent(4).Raw("</TxSumResultItem>").Eol();
            return true;
        }
        row = *next;
    }
}
