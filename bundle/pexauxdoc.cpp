/*
 * Turns a CPexAuxData into XML text and fills one from a parsed document. On the way out,
 * CWriterExXml walks the object section by section, through a small element helper, into a
 * CXmlStream that is either a string or a buffered file; single writes don't report their
 * failures, so the stream remembers them and Write asks it once at the end. On the way in,
 * CPEXAuxDataParserXML reads only the groups asked for, issues before annotations because
 * annotations point at them. A group with records is refused when its list in the target is
 * already filled, so the reader needs a new or Reset object. Both sides share number forms such as
 * "Iss007" and "p12", which PexAuxReadNumber takes once the prefix is cut.
 */
#include "bundle/pexauxdoc.h"

#include "base/lascii.h"
#include "platform/codepage/codepage.h"
#include "foundation/lxmlescape.h"

#include <cstdio>

namespace {

constexpr const char* kCrLf = "\r\n";
// Threshold for writing the buffer out, not a cap on it: a piece is appended whole before the size
// is tested, so 65,000 buffered bytes and a 1,000-byte text go to the file as one write of 66,000
// bytes.
constexpr size_t kFileStreamBufferSize = 64 * 1024;

// An empty text counts as blank too, so RecordNodes drops empty text nodes as well as white space.
bool IsBlankText(const std::string& text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// The records of a list group: every child node, except the white space
// between elements (which the parser may keep, for instance inside a group
// written empty across two lines).
XMLNodeList RecordNodes(const XMLDoc& doc, XMLNodePtr group)
{
    // Names are not checked: a child of any name, or a text that is not blank, becomes a record.
    // ReadAttachments and ReadLinks pass their group on without a null test because those groups
    // are optional.
    XMLNodeList records;
    for (XMLNodePtr child : doc.GetChildNodes(group)) {
        if (!child)
            continue;
        // Without this test an empty group written over two lines would yield one record made of a
        // line break, and the callers would take it for a page or an issue.
        if (doc.GetNodeName(child) == "#text" && IsBlankText(doc.GetNodeText(child)))
            continue;
        records.push_back(child);
    }
    return records;
}

// Yields 0 for an attribute without digits, so a caller that needs another default must ask for
// the attribute's presence first, as ReadPages does.
uint32_t ReadNumberAttribute(const XMLDoc& doc, XMLNodePtr node, const char* name)
{
    return PexAuxReadNumber(doc.GetAttributeValue(node, name));
}

// The attribute with its first `skip` characters dropped, as a number.
uint32_t ReadNumberAfter(const XMLDoc& doc, XMLNodePtr node, const char* name, size_t skip)
{
    // The prefix is cut by length and not compared: with skip 3 "Iss007" gives "007" and so 7,
    // with skip 1 "p12" gives 12. A value no longer than the prefix gives 0, which also keeps
    // substr within its range.
    const std::string value = doc.GetAttributeValue(node, name);
    return value.size() > skip ? PexAuxReadNumber(value.substr(skip)) : 0;
}

// The six date attributes; false when year, month or day is 0.
bool ReadDate(const XMLDoc& doc, XMLNodePtr node, COleDateTime& date)
{
    // Only a zero year, month or day is refused, and date is then left untouched. True does not
    // mean a real calendar date: month 13 passes here, and the caller or the date's status has to
    // deal with it.
    const uint32_t year = ReadNumberAttribute(doc, node, "Year");
    const uint32_t month = ReadNumberAttribute(doc, node, "Month");
    const uint32_t day = ReadNumberAttribute(doc, node, "Day");
    if (!year || !month || !day)
        return false;
    // The time parts are optional in effect: a zero is midnight and no reason to refuse the date.
    const uint32_t hour = ReadNumberAttribute(doc, node, "Hour");
    const uint32_t minute = ReadNumberAttribute(doc, node, "Minute");
    const uint32_t second = ReadNumberAttribute(doc, node, "Second");
    date = COleDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
                        static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                        static_cast<uint16_t>(second));
    return true;
}

void ReadPoint(const XMLDoc& doc, XMLNodePtr node, CPexAuxDataTxLinkPoint& point)
{
    if (!node)
        return;
    point.Page = static_cast<uint16_t>(ReadNumberAttribute(doc, node, "Page"));
    point.Line = static_cast<uint8_t>(ReadNumberAttribute(doc, node, "Line"));
    point.Pos = static_cast<uint8_t>(ReadNumberAttribute(doc, node, "Pos"));
}

// The texts are part of the file format. A kind outside the named cases is written as "Document",
// so the element is never empty.
const char* DataTypeName(int32_t dataType)
{
    switch (dataType) {
    case kPexDataTypePleading:
        return "Pleading";
    case kPexDataTypeResearch:
        return "Research";
    case kPexDataTypeOutline:
        return "Outline";
    default:
        return "Document";
    }
}

}  // namespace

// Reads a decimal number leniently: leading white space and one sign are skipped, and reading
// stops at the first other character, so "12abc" gives 12 and a text without digits gives 0. It
// never fails; a value out of range is clamped. A negative number wraps into the unsigned result:
// "-5" gives 4294967291.
uint32_t PexAuxReadNumber(const std::string& text)
{
    size_t i = 0;
    // The range from tab to carriage return covers the codes 9 to 13, which with the space are the
    // white space of the C locale; testing it here keeps the result independent of the locale set.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value has passed the 32-bit maximum, further digits are consumed but not added.
        // The largest value reached is 4294967295 * 10 + 9 = 42949672959, so the 64-bit variable
        // cannot overflow however long the text is.
        if (value <= INT64_C(0xFFFFFFFF))
            value = value * 10 + (text[i] - '0');
    }
    if (negative)
        value = -value;
    // The upper clamp makes "5000000000" read as 4294967295, the same number the writer uses for
    // unset corners.
    if (value > INT64_C(0xFFFFFFFF))
        value = INT64_C(0xFFFFFFFF);
    // The lower bound is that of a signed 32-bit number, so "-3000000000" becomes -2147483648 and
    // leaves as 2147483648. The cast below is well defined, as conversion to unsigned works modulo
    // 2^32.
    if (value < INT32_MIN)
        value = INT32_MIN;
    return static_cast<uint32_t>(value);
}

// ---------------------------------------------------------------- streams

bool CXmlStringStream::Write(const char* text)
{
    // A null text adds nothing and still counts as written; appending a null pointer to a
    // std::string would be undefined.
    if (text)
        m_text += text;
    return true;
}

bool CXmlStringStream::Put(char c)
{
    m_text += c;
    return true;
}

// A file still open here has not been through a successful Close, for instance after an early
// return. It is abandoned and not closed, so a partial document is not finished as if it were
// whole.
CXmlFileStream::~CXmlFileStream()
{
    if (m_file.IsOpen())
        m_file.Abandon();
}

// Starts a new document: the failure mark and the buffer of an earlier one are cleared. An open
// stream is refused before anything is touched, so the document in progress goes on unharmed.
bool CXmlFileStream::Open(const std::string& path)
{
    if (m_file.IsOpen())
        return false;
    m_failed = false;
    m_buffer.clear();
    if (!m_file.Open(path, kXFileModeWrite)) {
        m_failed = true;
        return false;
    }
    return true;
}

// Hands the buffer to the file in one write. The buffer is emptied after a failure too, so it does
// not keep data that can no longer form a whole document; m_failed stays set until the next Open.
bool CXmlFileStream::FlushBuffer()
{
    if (m_buffer.empty())
        return !m_failed;
    if (!m_failed && (!m_file.IsOpen() || !m_file.Write(m_buffer.data(), static_cast<uint32_t>(m_buffer.size()))))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

// After the first failure, or without an open file, nothing is taken and the answer stays false.
// True means only that the text was accepted: it may still sit in the buffer, and its failure can
// show up as late as Close.
bool CXmlFileStream::Write(const char* text)
{
    if (m_failed || !m_file.IsOpen()) {
        m_failed = true;
        return false;
    }
    if (text)
        m_buffer += text;
    // The short-circuit calls FlushBuffer only at 65,536 bytes or more, and its answer then
    // becomes this call's.
    return m_buffer.size() < kFileStreamBufferSize || FlushBuffer();
}

bool CXmlFileStream::Put(char c)
{
    if (m_failed || !m_file.IsOpen()) {
        m_failed = true;
        return false;
    }
    m_buffer.push_back(c);
    return m_buffer.size() < kFileStreamBufferSize || FlushBuffer();
}

// The step that decides whether the file counts as written. The order matters: the rest of the
// buffer goes out first, then the file's own failure mark and flush are asked, and only then is it
// closed. A failure before the close abandons the file.
bool CXmlFileStream::Close()
{
    if (!m_file.IsOpen())
        return false;
    (void)FlushBuffer();  // a failure sets m_failed, checked next
    if (m_failed || m_file.HasWriteFailed() || !m_file.Flush()) {
        m_file.Abandon();
        m_failed = true;
        return false;
    }
    if (!m_file.Close()) {
        m_failed = true;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- writer

bool CWriterExXml::Write(const CPexAuxData* auxData, CXmlStream* stream)
{
    // A missing object or stream is refused before the first byte goes out.
    if (!auxData || !stream)
        return false;
    const CPexAuxData& a = *auxData;
    CXmlStream& s = *stream;
    // The chain fixes the order of the sections in the file. Each section answers true whatever
    // the stream did, so a failed write does not stop the chain; the verdict comes from Failed
    // below.
    bool ok = WriteHeader(a, s) && WriteProperties(a, s) && WritePages(a, s) && WriteOcr(a, s) &&
              WritePageML(a, s) && WriteAttachments(a, s) && WriteLinks(a, s) && WriteIssues(a, s) &&
              WriteAnnotations(a, s) && WriteFooter(a, s);
    // A document that did not reach the stream whole is not written.
    return ok && !s.Failed();
}

bool CWriterExXml::WriteEscaped(CXmlStream& stream, const std::string& text)
{
    return WriteEscaped(stream, text.c_str(), static_cast<int32_t>(text.size()));
}

// A negative length means the text ends at its terminator. False means there was nothing to write,
// a null or empty text; it says nothing about the stream, whose failure does not change the
// answer.
bool CWriterExXml::WriteEscaped(CXmlStream& stream, const char* text, int32_t length)
{
    if (!text)
        return false;
    size_t count = 0;
    if (length < 0) {
        while (text[count])
            ++count;
    } else {
        count = static_cast<size_t>(length);
    }
    if (count < 1)
        return false;
    // Control characters and repeated blanks go out as nbsp, which WriteHeader declares as
    // character 32. What was escaped this way therefore reads back as a plain space and not as the
    // original character.
    QVFC::XmlEscapeRules rules;
    rules.controls = QVFC::XmlEscapeRules::Controls::Nbsp;
    rules.repeatedBlankAsNbsp = true;
    // The stream keeps its first failure; Write checks it at the end.
    (void)stream.Write(QVFC::XmlEscaped(std::string_view(text, count), rules).c_str());
    return true;
}

bool CWriterExXml::WriteNumber(CXmlStream& stream, uint32_t value)
{
    // The longest value, 4294967295, needs ten characters and the terminator, so 16 bytes hold any
    // 32-bit number.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return stream.Write(text);
}

// Pads to at least three digits without cutting longer numbers: 7 gives "007" and 1234 gives
// "1234". A number above 2147483647 arrives here negative, and the reader wraps it back:
// 4294967295 is written as "-01" and read as 4294967295.
bool CWriterExXml::WritePaddedNumber(CXmlStream& stream, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", value);
    return stream.Write(text);
}

namespace {

// Writes the pieces of the document into a stream that keeps its first
// failure. A piece's own answer has nowhere to go: CWriterExXml::Write asks
// the stream once, at the end, whether the document went out whole.
class ElementWriter {
public:
    // Holds references only, so the writer and the stream must outlive it. It has no state of its
    // own, which lets every section, and WriteDate within a section, make a new one on the same
    // stream.
    ElementWriter(CWriterExXml& writer, CXmlStream& stream) : m_writer(writer), m_stream(stream) {}

    void Raw(const char* text)
    {
        (void)m_stream.Write(text);  // the stream keeps the failure for Write's final check
    }
    void Escaped(const std::string& text)
    {
        // False for an empty text too, which writes nothing and is no
        // failure; a failed write is kept by the stream, as in Raw.
        (void)m_writer.WriteEscaped(m_stream, text.c_str(), static_cast<int32_t>(text.size()));
    }
    void Value(uint32_t value)
    {
        (void)m_writer.WriteNumber(m_stream, value);  // the stream keeps the failure, as Raw
    }
    void Padded(int32_t value)
    {
        (void)m_writer.WritePaddedNumber(m_stream, value);  // the stream keeps the failure, as Raw
    }

    // "<indent><name>escaped text</name>\r\n"
    void Text(const char* indent, const char* name, const std::string& text)
    {
        Open(indent, name);
        Escaped(text);
        Close(name);
    }
    void Number(const char* indent, const char* name, uint32_t value)
    {
        Open(indent, name);
        Value(value);
        Close(name);
    }
    void Literal(const char* indent, const char* name, const char* text)
    {
        Open(indent, name);
        Raw(text);
        Close(name);
    }
    // For fixed markup only: the text is not escaped, so a value from the aux data must go through
    // Escaped or Text instead.
    void Line(const char* text)
    {
        Raw(text);
        Raw(kCrLf);
    }

private:
    // Indent and name go out unescaped, so they must be constants of this code that form a valid
    // element name.
    void Open(const char* indent, const char* name)
    {
        Raw(indent);
        m_stream.Put('<');
        Raw(name);
        m_stream.Put('>');
    }
    void Close(const char* name)
    {
        Raw("</");
        Raw(name);
        m_stream.Put('>');
        Raw(kCrLf);
    }

    CWriterExXml& m_writer;
    CXmlStream& m_stream;
};

}  // namespace

// Writes only the attributes, beginning with a space: the caller writes "<DateTime" before and "
// />" after it. The parts are not padded, so 5 March 2024 starts as Year="2024" Month="3" Day="5".
void CWriterExXml::WriteDate(CXmlStream& s, const COleDateTime& date)
{
    ElementWriter w(*this, s);
    // An invalid date's parts are -1, which the number form writes as
    // 4294967295.
    w.Raw(" Year=\"");
    w.Value(static_cast<uint32_t>(date.GetYear()));
    w.Raw("\" Month=\"");
    w.Value(static_cast<uint32_t>(date.GetMonth()));
    w.Raw("\" Day=\"");
    w.Value(static_cast<uint32_t>(date.GetDay()));
    w.Raw("\" Hour=\"");
    w.Value(static_cast<uint32_t>(date.GetHour()));
    w.Raw("\" Minute=\"");
    w.Value(static_cast<uint32_t>(date.GetMinute()));
    w.Raw("\" Second=\"");
    w.Value(static_cast<uint32_t>(date.GetSecond()));
    w.Raw("\"");
}

void CWriterExXml::WriteFileElement(CXmlStream& s, const char* indent, const CPexAuxDataFile& file)
{
    ElementWriter w(*this, s);
    // IDs are GUID texts when this system makes them; one read from a
    // package may hold anything, so it is escaped like every other value
    // (a GUID text comes out unchanged).
    w.Raw(indent);
    w.Raw("<File ID=\"");
    w.Escaped(file.ID);
    w.Raw("\">");
    w.Escaped(file.FileName);
    w.Raw("</File>");
    w.Raw(kCrLf);
}

bool CWriterExXml::WriteHeader(const CPexAuxData& a, CXmlStream& s)
{
    ElementWriter w(*this, s);
    w.Line("<?xml version=\"1.0\"?>");
    // XML predefines only amp, lt, gt, apos and quot. Without this declaration a parser would have
    // to reject a document that refers to nbsp; with it the reference resolves to a space.
    w.Line("<!DOCTYPE AuxData [<!ENTITY nbsp \"&#32;\">]>");
    w.Line("<AuxData>");
    // The Document element opened here and the AuxData element above it stay open over all the
    // sections; WriteFooter closes them in reverse order.
    w.Raw("<Document GUID=\"");
    w.Escaped(a.GUID);
    w.Raw("\">");
    w.Raw(kCrLf);
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WriteProperties(const CPexAuxData& a, CXmlStream& s)
{
    ElementWriter w(*this, s);
    w.Text("  ", "Name", a.Name);
    w.Text("  ", "Description", a.Description);
    w.Raw(kCrLf);
    w.Literal("  ", "DataFormat", a.IsImage ? "Image" : "Text");
    w.Literal("  ", "DataType", DataTypeName(a.DataType));
    w.Number("  ", "AuxDataVersion", a.AuxDataVersion);
    w.Raw("  <Exhibit Prefix=\"");
    w.Escaped(a.ExhibitPrefix);
    w.Raw("\" Number=\"");
    w.Escaped(a.ExhibitNumber);
    w.Raw("\" />");
    w.Raw(kCrLf);
    w.Raw(kCrLf);
    w.Raw("  <Bates Start=\"");
    w.Escaped(a.BatesStart);
    w.Raw("\" End=\"");
    w.Escaped(a.BatesEnd);
    w.Raw("\" />");
    w.Raw(kCrLf);
    w.Text("  ", "Type", a.Type);
    w.Text("  ", "Author", a.Author);
    w.Text("  ", "Recipient", a.Recipient);
    w.Text("  ", "Category", a.Category);
    w.Text("  ", "Comments", a.Comments);
    // The flag alone is not enough: with an invalid status the parts would be -1, so the element
    // is left out and a new object that reads the file stays undated.
    if (a.HasDateTime && a.DateTime.GetStatus() == COleDateTime::valid) {
        w.Raw("  <DateTime");
        WriteDate(s, a.DateTime);
        w.Raw(" />");
        w.Raw(kCrLf);
    }
    w.Number("  ", "IsHarlScope", a.IsHarlScope ? 1 : 0);
    // The research fields go out only under this flag, and ReadProperties stops at the same flag.
    // Values held while it is false are not stored in the file.
    if (a.IsHarlScope) {
        w.Number("  ", "HSQuillmarkId", a.HSQuillmarkId);
        w.Text("  ", "HSResearchEvent", a.HSResearchEvent);
        w.Text("  ", "HSDatabase", a.HSDatabase);
        w.Text("  ", "HSResultType", a.HSResultType);
        w.Text("  ", "HSXMLVersion", a.HSXMLVersion);
        w.Text("  ", "HSMatterNumber", a.HSMatterNumber);
        w.Text("  ", "HSCopyWithReferenceTitle", a.HSCopyWithReferenceTitle);
        w.Text("  ", "HSCopyWithReferenceData", a.HSCopyWithReferenceData);
        w.Text("  ", "HSQuillmarkUpdateString", a.HSQuillmarkUpdateString);
        w.Text("  ", "HSPersistentURL", a.HSPersistentURL);
        w.Text("  ", "HSQuillmarkURL", a.HSQuillmarkURL);
        if (a.HasHSRequestDate && a.HSRequestDate.GetStatus() == COleDateTime::valid) {
            w.Raw("  <HSRequestDate");
            WriteDate(s, a.HSRequestDate);
            w.Raw(" />");
            w.Raw(kCrLf);
        }
        if (a.HasHSQuillmarkUpdateDate && a.HSQuillmarkUpdateDate.GetStatus() == COleDateTime::valid) {
            w.Raw("  <HSQuillmarkUpdateDate");
            WriteDate(s, a.HSQuillmarkUpdateDate);
            w.Raw(" />");
            w.Raw(kCrLf);
        }
    }
    w.Raw(kCrLf);
    return true;
}

// Written even without entries, because ReadPages refuses a document that has no Pages group.
bool CWriterExXml::WritePages(const CPexAuxData& a, CXmlStream& s)
{
    ElementWriter w(*this, s);
    w.Raw("  <Pages Number=\"");
    w.Value(static_cast<uint32_t>(a.Pages.size()));
    w.Raw("\">");
    w.Raw(kCrLf);
    uint32_t index = 0;
    for (const auto& page : a.Pages) {
        w.Raw("   <Page ID=\"p");
        // The ID counts entries from 0 by position, not image pages: entries of 3 and 2 pages get
        // p0 and p1 although they cover the image pages 0 to 2 and 3 to 4. Number comes from the
        // record and may differ from the position.
        w.Value(index++);
        w.Raw("\" Number=\"");
        w.Value(page->Number);
        w.Raw("\" Type=\"");
        w.Escaped(page->Type);
        w.Raw("\" Pages=\"");
        w.Value(page->Pages);
        w.Raw("\">");
        w.Raw(kCrLf);
        w.Text("    ", "Original", page->Original);
        WriteFileElement(s, "    ", page->File);
        w.Number("    ", "NativeDPI", page->NativeDPI);
        w.Line("   </Page>");
    }
    w.Line("  </Pages>");
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WriteOcr(const CPexAuxData& a, CXmlStream& s)
{
    // An absent group is how the file says there is no OCR member; ReadOcrFile accepts that. The
    // record may still hold texts while the flag is cleared, so the flag decides.
    if (!a.HasOcr)
        return true;
    ElementWriter w(*this, s);
    w.Line("  <Ocr>");
    WriteFileElement(s, "   ", a.OcrFile);
    w.Line("  </Ocr>");
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WritePageML(const CPexAuxData& a, CXmlStream& s)
{
    if (!a.HasPageML)
        return true;
    ElementWriter w(*this, s);
    w.Line("  <PageML>");
    WriteFileElement(s, "   ", a.PageMLFile);
    w.Line("  </PageML>");
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WriteAttachments(const CPexAuxData& a, CXmlStream& s)
{
    // Left out when empty, which the reader accepts for this group; Links is handled the same way.
    if (a.Attachments.empty())
        return true;
    ElementWriter w(*this, s);
    w.Line("  <Attachments>");
    for (const auto& file : a.Attachments)
        WriteFileElement(s, "   ", *file);
    w.Line("  </Attachments>");
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WriteLinks(const CPexAuxData& a, CXmlStream& s)
{
    if (a.Links.empty())
        return true;
    ElementWriter w(*this, s);
    w.Line("  <Links>");
    for (const auto& link : a.Links) {
        w.Raw("   <TranscriptLink ID=\"");
        w.Escaped(link->ID);
        w.Raw("\" Action=\"");
        w.Escaped(link->Action);
        w.Raw("\">");
        w.Raw(kCrLf);
        // The two points differ only in their element name, so one loop writes both from parallel
        // arrays; the entries must stay in the same order.
        const CPexAuxDataTxLinkPoint* points[2] = {&link->StartPoint, &link->EndPoint};
        const char* names[2] = {"    <StartPoint Page=\"", "    <EndPoint Page=\""};
        for (int i = 0; i < 2; ++i) {
            w.Raw(names[i]);
            w.Value(points[i]->Page);
            w.Raw("\" Line=\"");
            // Value takes a uint32_t, so the 8-bit Line and Pos are widened and go out as digits
            // and not as single characters.
            w.Value(points[i]->Line);
            w.Raw("\" Pos=\"");
            w.Value(points[i]->Pos);
            w.Raw("\"/>");
            w.Raw(kCrLf);
        }
        w.Text("    ", "Title", link->Title);
        w.Text("    ", "Text", link->Text);
        w.Line("   </TranscriptLink>");
    }
    w.Line("  </Links>");
    w.Raw(kCrLf);
    return true;
}

// Like Pages, the group is written even when empty, since ReadIssues fails without it.
bool CWriterExXml::WriteIssues(const CPexAuxData& a, CXmlStream& s)
{
    ElementWriter w(*this, s);
    w.Line("  <Issues>");
    for (const auto& issue : a.Issues) {
        w.Raw("   <Issue ID=\"Iss");
        // This number is what annotations refer to: the issue numbered 7 becomes "Iss007" here and
        // in each IDREF. Two issues with one number could not be told apart on reading.
        w.Padded(static_cast<int32_t>(issue->Number));
        w.Raw("\" Color=\"");
        w.Escaped(issue->Color);
        w.Raw("\">");
        w.Escaped(issue->Text);
        w.Raw("</Issue>");
        w.Raw(kCrLf);
    }
    w.Line("  </Issues>");
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WriteAnnotations(const CPexAuxData& a, CXmlStream& s)
{
    ElementWriter w(*this, s);
    w.Line("  <Annotations>");
    int32_t index = 0;
    for (const auto& annotation : a.Annotations) {
        w.Raw("   <Annotation ID=\"Ann");
        // The ID is only the position in the list; the reader does not use it, so the numbering
        // may change from one save to the next.
        w.Padded(index++);
        w.Raw("\" Page=\"p");
        w.Value(annotation->Page);
        w.Raw("\" X1=\"");
        w.Value(annotation->X1);
        w.Raw("\" Y1=\"");
        w.Value(annotation->Y1);
        w.Raw("\" X2=\"");
        w.Value(annotation->X2);
        w.Raw("\" Y2=\"");
        w.Value(annotation->Y2);
        w.Raw("\">");
        w.Raw(kCrLf);
        // Unlike the document's own date, this one is written on the flag alone. An invalid date
        // goes out as 4294967295 in each part, which is not 0, so ReadDate accepts it and the
        // annotation stays dated.
        if (annotation->HasDateTime) {
            w.Raw("    <DateTime");
            WriteDate(s, annotation->DateTime);
            w.Raw(" />");
            w.Raw(kCrLf);
        }
        w.Line("    <IssueList>");
        for (const CPexAuxDataIssue* issue : annotation->IssueRefs) {
            // A null reference is skipped, since there is no number to write for it.
            if (!issue)
                continue;
            w.Raw("     <IssueID IDREF=\"Iss");
            w.Padded(static_cast<int32_t>(issue->Number));
            w.Raw("\"/>");
            w.Raw(kCrLf);
        }
        w.Line("    </IssueList>");
        w.Raw("    <Flags FollowUp=\"");
        w.Raw(annotation->FollowUp ? "Yes" : "No");
        w.Raw("\" Importance=\"");
        w.Value(annotation->Importance);
        w.Raw("\" Weight=\"");
        w.Value(annotation->Weight);
        w.Raw("\" />");
        w.Raw(kCrLf);
        w.Text("    ", "Comment", annotation->Comment);
        w.Raw("    <Attachment><Locator>");
        w.Escaped(annotation->Locator);
        w.Raw("</Locator></Attachment>");
        w.Raw(kCrLf);
        w.Line("   </Annotation>");
    }
    w.Line("  </Annotations>");
    w.Raw(kCrLf);
    return true;
}

bool CWriterExXml::WriteFooter(const CPexAuxData&, CXmlStream& s)
{
    ElementWriter w(*this, s);
    w.Line("</Document>");
    w.Line("</AuxData>");
    return true;
}

std::string CWriterExXml::ToText(const CPexAuxData& auxData)
{
    CXmlStringStream stream;
    CWriterExXml writer;
    (void)writer.Write(&auxData, &stream);  // a text in memory takes every write
    return stream.GetText();
}

bool CWriterExXml::WriteFile(const CPexAuxData& auxData, const std::string& path)
{
    CXmlFileStream stream;
    if (!stream.Open(path))
        return false;
    CWriterExXml writer;
    // Close runs whatever Write answered, as a statement of its own, so && cannot skip it. A
    // document below 64 KiB may be handed to the file only there, so success needs both answers.
    const bool written = writer.Write(&auxData, &stream);
    const bool closed = stream.Close();
    return written && closed;
}

// ---------------------------------------------------------------- reader

bool CPEXAuxDataParserXML::ParseAuxData(const XMLDoc& doc, uint32_t groups, CPexAuxData& auxData)
{
    // Nothing is reset first, and a group that fails leaves what was read before it in auxData.
    // After false the caller should discard or Reset the object.
    XMLNodePtr root = doc.GetRootElement();
    if (!root)
        return false;
    XMLNodePtr document = doc.FindChildElement(root, "Document");
    if (!document)
        return false;
    // The GUID is read whichever groups are asked for, even with none.
    auxData.GUID = doc.GetAttributeValue(document, "GUID");
    if ((groups & kPexGroupProperties) && !ReadProperties(doc, document, auxData))
        return false;
    if ((groups & kPexGroupOcr) && !ReadOcrFile(doc, document, auxData))
        return false;
    if ((groups & kPexGroupPages) && !ReadPages(doc, document, auxData))
        return false;
    if ((groups & kPexGroupAttachments) && !ReadAttachments(doc, document, auxData))
        return false;
    if ((groups & kPexGroupLinks) && !ReadLinks(doc, document, auxData))
        return false;
    // The order is required: ReadAnnotations looks up each reference in auxData.Issues, and with
    // that list still empty every reference would be dropped.
    if ((groups & kPexGroupIssuesAnnotations) &&
        (!ReadIssues(doc, document, auxData) || !ReadAnnotations(doc, document, auxData)))
        return false;
    return true;
}

bool CPEXAuxDataParserXML::ReadProperties(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    // Pairs element names with member pointers, so a new text field needs one row here and one
    // line in WriteProperties. An element that is missing leaves its field as it was; an empty one
    // clears it.
    const struct {
        const char* name;
        std::string CPexAuxData::*field;
    } texts[] = {
        {"Name", &CPexAuxData::Name},         {"Description", &CPexAuxData::Description},
        {"Type", &CPexAuxData::Type},         {"Author", &CPexAuxData::Author},
        {"Recipient", &CPexAuxData::Recipient}, {"Category", &CPexAuxData::Category},
        {"Comments", &CPexAuxData::Comments},
    };
    for (const auto& text : texts)
        if (XMLNodePtr node = doc.FindChildElement(document, text.name))
            a.*text.field = doc.GetNodeText(node);

    if (XMLNodePtr exhibit = doc.FindChildElement(document, "Exhibit")) {
        a.ExhibitPrefix = doc.GetAttributeValue(exhibit, "Prefix");
        a.ExhibitNumber = doc.GetAttributeValue(exhibit, "Number");
    }
    if (XMLNodePtr bates = doc.FindChildElement(document, "Bates")) {
        a.BatesStart = doc.GetAttributeValue(bates, "Start");
        a.BatesEnd = doc.GetAttributeValue(bates, "End");
    }
    // A date with a zero year, month or day leaves the stored one alone, while one that forms no
    // real date goes to SetDateTime, which clears the flag.
    if (XMLNodePtr node = doc.FindChildElement(document, "DateTime")) {
        COleDateTime date;
        if (ReadDate(doc, node, date))
            a.SetDateTime(&date);
    }
    // Anything but "Text", in any letter case, means an image exhibit, a missing element included.
    XMLNodePtr format = doc.FindChildElement(document, "DataFormat");
    a.IsImage = !format || !QVFC::AsciiEqualNoCase(doc.GetNodeText(format), "Text");

    a.DataType = kPexDataTypeDocument;
    if (XMLNodePtr type = doc.FindChildElement(document, "DataType")) {
        const std::string text = doc.GetNodeText(type);
        if (QVFC::AsciiEqualNoCase(text, "Pleading"))
            a.DataType = kPexDataTypePleading;
        else if (QVFC::AsciiEqualNoCase(text, "Research"))
            a.DataType = kPexDataTypeResearch;
    }
    XMLNodePtr version = doc.FindChildElement(document, "AuxDataVersion");
    a.AuxDataVersion = version ? PexAuxReadNumber(doc.GetNodeText(version)) : 0;

    // Without the element the flag keeps the value the object already had, and the test after it
    // goes by that value.
    if (XMLNodePtr node = doc.FindChildElement(document, "IsHarlScope"))
        a.IsHarlScope = PexAuxReadNumber(doc.GetNodeText(node)) != 0;
    if (!a.IsHarlScope)
        return true;

    if (XMLNodePtr node = doc.FindChildElement(document, "HSQuillmarkId"))
        a.HSQuillmarkId = PexAuxReadNumber(doc.GetNodeText(node));
    const struct {
        const char* name;
        std::string CPexAuxData::*field;
    } research[] = {
        {"HSResearchEvent", &CPexAuxData::HSResearchEvent},
        {"HSDatabase", &CPexAuxData::HSDatabase},
        {"HSResultType", &CPexAuxData::HSResultType},
        {"HSXMLVersion", &CPexAuxData::HSXMLVersion},
        {"HSMatterNumber", &CPexAuxData::HSMatterNumber},
        {"HSCopyWithReferenceTitle", &CPexAuxData::HSCopyWithReferenceTitle},
        {"HSCopyWithReferenceData", &CPexAuxData::HSCopyWithReferenceData},
        {"HSQuillmarkUpdateString", &CPexAuxData::HSQuillmarkUpdateString},
        {"HSPersistentURL", &CPexAuxData::HSPersistentURL},
        {"HSQuillmarkURL", &CPexAuxData::HSQuillmarkURL},
    };
    for (const auto& text : research)
        if (XMLNodePtr node = doc.FindChildElement(document, text.name))
            a.*text.field = doc.GetNodeText(node);
    if (XMLNodePtr node = doc.FindChildElement(document, "HSRequestDate")) {
        COleDateTime date;
        if (ReadDate(doc, node, date))
            a.SetHSRequestDate(&date);
    }
    if (XMLNodePtr node = doc.FindChildElement(document, "HSQuillmarkUpdateDate")) {
        COleDateTime date;
        if (ReadDate(doc, node, date))
            a.SetHSQuillmarkUpdateDate(&date);
    }
    return true;
}

bool CPEXAuxDataParserXML::ReadOcrFile(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    // OCR is optional, so a missing group or File element is no failure and leaves the object's
    // OCR fields alone.
    XMLNodePtr ocr = doc.FindChildElement(document, "Ocr");
    XMLNodePtr file = doc.FindChildElement(ocr, "File");
    if (!file)
        return true;
    const CPexAuxDataFile record(doc.GetAttributeValue(file, "ID"), doc.GetNodeText(file));
    a.SetOcrFile(&record);
    // SetOcrFile has just set the flag; this narrows it. A File element with an empty ID leaves
    // its name in the record but does not count as an OCR member.
    a.HasOcr = !record.ID.empty();
    return true;
}

// Fills the entries and the page index in one pass, so RebuildPageIndex need not follow. Counting
// goes on from a.TotalPages, 0 in a new or Reset object. The limit is tested by subtraction
// because a count read from the file can be near 4294967295, where a sum would wrap: at 99,998
// pages an entry of 3 is refused, as only 2 are left.
bool CPEXAuxDataParserXML::ReadPages(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    XMLNodePtr pages = doc.FindChildElement(document, "Pages");
    if (!pages)
        return false;
    const XMLNodeList records = RecordNodes(doc, pages);
    if (records.empty())
        return true;
    if (!a.Pages.empty())
        return false;
    a.Pages.reserve(records.size());
    a.PageIndex.clear();
    for (XMLNodePtr node : records) {
        auto page = std::make_unique<CPexAuxDataPage>();
        page->Number = ReadNumberAttribute(doc, node, "Number");
        page->Type = doc.GetAttributeValue(node, "Type");
        // A missing attribute means one page, but an explicit 0 stays 0: such an entry is kept and
        // gets no place in the index.
        page->Pages = doc.HasAttribute(node, "Pages") ? ReadNumberAttribute(doc, node, "Pages") : 1;
        // Page counts come from the file: a list claiming more image pages
        // than any exhibit holds is refused before the index is built.
        if (a.TotalPages > kPexMaxImagePages || page->Pages > kPexMaxImagePages - a.TotalPages)
            return false;
        // Entries of 3 and 2 pages give the keys 0, 1, 2 for the first, 3 and 4 for the second,
        // and a total of 5. The raw pointer stays right when page is moved into the list, as only
        // ownership moves and not the record.
        for (uint32_t j = 0; j < page->Pages; ++j)
            a.PageIndex.emplace(a.TotalPages + j, page.get());
        a.TotalPages += page->Pages;
        page->Original = doc.GetNodeText(doc.FindChildElement(node, "Original"));
        XMLNodePtr file = doc.FindChildElement(node, "File");
        page->File.ID = doc.GetAttributeValue(file, "ID");
        page->File.FileName = doc.GetNodeText(file);
        page->NativeDPI = PexAuxReadNumber(doc.GetNodeText(doc.FindChildElement(node, "NativeDPI")));
        a.Pages.push_back(std::move(page));
    }
    return true;
}

bool CPEXAuxDataParserXML::ReadAttachments(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    XMLNodePtr group = doc.FindChildElement(document, "Attachments");
    const XMLNodeList records = RecordNodes(doc, group);
    // Tested before the filled-list check, so a document without attachments is accepted even when
    // the object already has some, and they stay.
    if (records.empty())
        return true;
    if (!a.Attachments.empty())
        return false;
    a.Attachments.reserve(records.size());
    for (XMLNodePtr node : records)
        a.Attachments.push_back(
            std::make_unique<CPexAuxDataFile>(doc.GetAttributeValue(node, "ID"), doc.GetNodeText(node)));
    return true;
}

bool CPEXAuxDataParserXML::ReadLinks(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    XMLNodePtr group = doc.FindChildElement(document, "Links");
    const XMLNodeList records = RecordNodes(doc, group);
    if (records.empty())
        return true;
    if (!a.Links.empty())
        return false;
    a.Links.reserve(records.size());
    for (XMLNodePtr node : records) {
        auto link = std::make_unique<CPexAuxDataTxLink>();
        link->ID = doc.GetAttributeValue(node, "ID");
        link->Action = doc.GetAttributeValue(node, "Action");
        // The points are optional; ReadPoint leaves the defaults when one is missing.
        ReadPoint(doc, doc.FindChildElement(node, "StartPoint"), link->StartPoint);
        ReadPoint(doc, doc.FindChildElement(node, "EndPoint"), link->EndPoint);
        link->Title = doc.GetNodeText(doc.FindChildElement(node, "Title"));
        link->Text = doc.GetNodeText(doc.FindChildElement(node, "Text"));
        a.Links.push_back(std::move(link));
    }
    return true;
}

bool CPEXAuxDataParserXML::ReadIssues(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    XMLNodePtr group = doc.FindChildElement(document, "Issues");
    // A missing group is a failure here, an empty one is not, which matches a writer that always
    // writes the group.
    if (!group)
        return false;
    const XMLNodeList records = RecordNodes(doc, group);
    if (records.empty())
        return true;
    if (!a.Issues.empty())
        return false;
    a.Issues.reserve(records.size());
    for (XMLNodePtr node : records) {
        auto issue = std::make_unique<CPexAuxDataIssue>();
        issue->Color = doc.GetAttributeValue(node, "Color");
        issue->Text = doc.GetNodeText(node);
        // Cuts "Iss", so "Iss007" becomes 7, the key by which ReadAnnotationIssues finds the
        // issue.
        issue->Number = ReadNumberAfter(doc, node, "ID", 3);
        a.Issues.push_back(std::move(issue));
    }
    return true;
}

bool CPEXAuxDataParserXML::ReadAnnotations(const XMLDoc& doc, XMLNodePtr document, CPexAuxData& a)
{
    XMLNodePtr group = doc.FindChildElement(document, "Annotations");
    if (!group)
        return false;
    const XMLNodeList records = RecordNodes(doc, group);
    if (records.empty())
        return true;
    if (!a.Annotations.empty())
        return false;
    a.Annotations.reserve(records.size());
    for (XMLNodePtr node : records) {
        auto annotation = std::make_unique<CPexAuxDataAnnotation>();
        // Cuts the "p" that WriteAnnotations puts before the index. The value is not checked
        // against the page entries, which may not have been read at all when only this group was
        // asked for.
        annotation->Page = ReadNumberAfter(doc, node, "Page", 1);
        // An unset corner survives a round trip: it is written as 4294967295 and read back as the
        // same number.
        annotation->X1 = ReadNumberAttribute(doc, node, "X1");
        annotation->Y1 = ReadNumberAttribute(doc, node, "Y1");
        annotation->X2 = ReadNumberAttribute(doc, node, "X2");
        annotation->Y2 = ReadNumberAttribute(doc, node, "Y2");
        if (XMLNodePtr date = doc.FindChildElement(node, "DateTime")) {
            // Dated even when the parts form no real date: the mark is the
            // annotation's, the date is written back as it reads.
            COleDateTime value;
            if (ReadDate(doc, date, value)) {
                annotation->DateTime = value;
                annotation->HasDateTime = true;
            }
        }
        if (XMLNodePtr flags = doc.FindChildElement(node, "Flags")) {
            // Only "Yes", in any letter case, sets the flag; any other value clears it.
            annotation->FollowUp = QVFC::AsciiEqualNoCase(doc.GetAttributeValue(flags, "FollowUp"), "Yes");
            annotation->Importance = static_cast<uint16_t>(ReadNumberAttribute(doc, flags, "Importance"));
            annotation->Weight = static_cast<uint16_t>(ReadNumberAttribute(doc, flags, "Weight"));
        }
        if (XMLNodePtr comment = doc.FindChildElement(node, "Comment"))
            annotation->Comment = doc.GetElementText(comment);
        if (XMLNodePtr locator = doc.FindChildElement(doc.FindChildElement(node, "Attachment"), "Locator"))
            annotation->Locator = doc.GetNodeText(locator);
        // The stream keeps its first failure; Write checks it at the end.
        (void)ReadAnnotationIssues(doc, node, a, *annotation);
        a.Annotations.push_back(std::move(annotation));
    }
    return true;
}

// Turns the numbers in IssueList into pointers at the records of a.Issues, so these must stay
// alive as long as the annotation uses them. ReadAnnotations does not act on the answer: an
// annotation without an IssueList is kept, with no references.
bool CPEXAuxDataParserXML::ReadAnnotationIssues(const XMLDoc& doc, XMLNodePtr annotationNode, CPexAuxData& a,
                                                CPexAuxDataAnnotation& annotation)
{
    XMLNodePtr list = doc.FindChildElement(annotationNode, "IssueList");
    if (!list)
        return false;
    const XMLNodeList records = RecordNodes(doc, list);
    if (records.empty())
        return true;
    if (!annotation.IssueRefs.empty())
        return false;
    annotation.IssueRefs.reserve(records.size());
    for (XMLNodePtr node : records) {
        // Comparison is by number and not by text, so "Iss7" and "Iss007" name the same issue.
        const uint32_t number = ReadNumberAfter(doc, node, "IDREF", 3);
        for (const auto& issue : a.Issues) {
            // The first issue with the number wins if there are duplicates. A number that matches
            // none adds nothing, so IssueRefs can end up shorter than the list in the file but
            // never holds a null from here.
            if (issue->Number == number) {
                annotation.IssueRefs.push_back(issue.get());
                break;
            }
        }
    }
    return true;
}
