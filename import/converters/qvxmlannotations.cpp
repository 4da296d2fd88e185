// The edition's annotations, read from its transcript XML: each "Anno"
// located by absolute line ids and columns (the wizard moves them to pages
// and lines through the edition converter's line map).
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "util/xmldoc.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Limit in bytes of the stored comment, counted after line breaks are converted.
constexpr size_t kMaxCommentLength = 1024;

// Reads the leading number: "12abc" gives 12, text without a number gives 0. Values outside the
// 32-bit range are held at its ends and do not wrap.
int32_t Decimal(const std::string& text)
{
    long value = 0;
    if (std::sscanf(text.c_str(), "%ld", &value) != 1)
        return 0;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Does not return; Parse relies on this and goes straight on after its checks.
[[noreturn]] void ThrowAnnotationError(const char* text, const std::string& path)
{
    ThrowSDExceptionFn(kSDErrorInvalidData, text, path.c_str(), __FILE__, __LINE__, true);
}

// The first element child of node named exactly name.
XMLNodePtr Named(XMLNodePtr node, const char* name)
{
    // A null node gives null, so lookups can be nested without a test between them. Case counts in
    // the comparison.
    for (XMLNodePtr c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->name != nullptr && std::string(reinterpret_cast<const char*>(c->name)) == name)
            return c;
    return nullptr;
}

}  // namespace

// ParseAnnotations has to run first, since it sets the flag that decides whether ParseIssueList is
// needed. Failures leave by exception and not as a null result.
std::unique_ptr<CTXAnnotationList> CParseQvXmlAnnotations::Parse(const std::string& path, std::string&)
{
    m_issueAttributeSeen = false;
    // What a failed run left is not this file's.
    m_data = std::make_unique<CPtfData>();
    if (!Load(path, true) || GetRootElement() == nullptr)
        ThrowAnnotationError("Unable to open XML Annotation file", path);
    if (!ParseAnnotations())
        ThrowAnnotationError("Unable to parse XML Annotation file", path);
    if (m_issueAttributeSeen && !ParseIssueList())
        ThrowAnnotationError("Unable to parse XML Annotation file", path);
    // The caller becomes the owner; the parser holds no list until the next Parse makes one.
    return std::move(m_data);
}

bool CParseQvXmlAnnotations::ParseAnnotations()
{
    XMLNodePtr root = GetRootElement();
    XMLNodePtr annotations = Named(root, "Annotations");
    if (annotations == nullptr)
        annotations = Named(Named(root, "TranscriptInformation"), "Annotations");
    // A transcript without annotations is valid and yields an empty list.
    if (annotations == nullptr)
        return true;
    for (XMLNodePtr c = annotations->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || GetNodeName(c) != "Anno")
            continue;
        auto record = std::make_unique<_annotationElement>();
        const bool ok = ParseAnnotation(c, *record);
        // The list takes ownership before the result is looked at, so a record that failed to
        // parse is not leaked.
        m_data->AddAnnotation(record.release());
        if (!ok)
            return false;
    }
    return true;
}

bool CParseQvXmlAnnotations::ParseAnnotation(XMLNodePtr node, _annotationElement& record)
{
    // Two notations are read. The iStartLineId group is taken as it stands, while Position holds
    // start line, start column, end line and end column, with lines counted from 1.
    if (HasAttribute(node, "iStartLineId")) {
        record.absStartLine = Decimal(GetAttributeValue(node, "iStartLineId"));
        record.absEndLine = Decimal(GetAttributeValue(node, "iEndLineId"));
        record.startColumn = Decimal(GetAttributeValue(node, "iStartCol"));
        record.endColumn = Decimal(GetAttributeValue(node, "iEndCol"));
    } else {
        const std::string position = GetAttributeValue(node, "Position");
        int a = 0, b = 0, c = 0, d = 0;
        const int read = std::sscanf(position.c_str(), "%d %d %d %d", &a, &b, &c, &d);
        if (read < 4) {
            a = 0;
            (void)std::sscanf(position.c_str(), "%d", &a);  // a position that does not parse keeps line 0
            c = a;
            d = 99;
        }
        // Lines counted from 1 in Position.
        record.absStartLine = a > 0 ? a - 1 : a;
        record.absEndLine = c > 0 ? c - 1 : c;
        record.startColumn = b;
        record.endColumn = d;
    }
    SDLogPPDebugF("ParseAnnotation: absoluteStartLine: %d  absoluteEndLine: %d", record.absStartLine,
                  record.absEndLine);
    if (HasAttribute(node, "Issues")) {
        m_issueAttributeSeen = true;
        // The ids are separated by white space: "3 7" adds 3 and 7. A piece that is not a number
        // adds 0.
        std::istringstream pieces(GetAttributeValue(node, "Issues"));
        std::string piece;
        while (pieces >> piece)
            record.issueIds.push_back(static_cast<uint32_t>(Decimal(piece)));
    } else {
        (void)ParseIssues(node, record);  // an annotation without issues keeps none
    }
    (void)ParseText(node, record);  // an annotation without a comment keeps no text
    return true;
}

bool CParseQvXmlAnnotations::ParseText(XMLNodePtr node, _annotationElement& record)
{
    XMLNodePtr comment = Named(node, "Comment");
    if (comment == nullptr)
        return false;
    const std::string text = GetNodeText(comment);
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < kMaxCommentLength; ++i) {
        // A pair of line feeds becomes one CR LF and a single one is kept, so "a\n\nb" is stored
        // as a, CR, LF, b.
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    // The loop tests the length before each step, so a pair met at 1023 bytes brings out to 1025;
    // the cut restores the limit.
    if (out.size() > kMaxCommentLength)
        out.resize(kMaxCommentLength);
    // The record owns its text as a C allocation, so an earlier one is freed before the pointer is
    // replaced.
    std::free(record.text);
    record.text = PtfDuplicate(out);
    return true;
}
