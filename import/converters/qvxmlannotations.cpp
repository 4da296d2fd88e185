// The edition's annotations, read from its transcript XML: each "Anno"
// located by absolute line ids (the wizard moves them to pages and lines
// through the edition converter's line map).
#include "import/converters/converters.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "util/xmldoc.h"

#include <libxml/tree.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

constexpr size_t kMaxCommentLength = 1024;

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

[[noreturn]] void ThrowParseError(const char* text, const std::string& path)
{
    ThrowSDExceptionFn(kSDErrorInvalidData, text, path.c_str(), __FILE__, __LINE__, true);
}

class CQvXmlAnnotationDoc : public XMLDoc {
public:
    XMLNodePtr Named(XMLNodePtr node, const char* name) const
    {
        for (XMLNodePtr c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE && GetNodeName(c) == name)
                return c;
        return nullptr;
    }

    bool ParseAnnotations(CTXAnnotationList& out)
    {
        XMLNodePtr root = GetRootElement();
        XMLNodePtr annotations = Named(root, "Annotations");
        if (annotations == nullptr)
            annotations = Named(Named(root, "TranscriptInformation"), "Annotations");
        if (annotations == nullptr)
            return true;
        for (XMLNodePtr c = annotations->children; c != nullptr; c = c->next) {
            if (c->type != XML_ELEMENT_NODE || GetNodeName(c) != "Anno")
                continue;
            CTXImportAnnotation record;
            ParseAnnotation(c, record);
            out.push_back(std::move(record));
        }
        return true;
    }

    // The issue list's names by number ("Text" and "ID" of each "Issue").
    bool ParseIssueList()
    {
        XMLNodePtr issues = Named(Named(GetRootElement(), "TranscriptInformation"), "Issues");
        if (issues == nullptr)
            return false;
        for (XMLNodePtr c = issues->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE && GetNodeName(c) == "Issue")
                m_listNames.emplace(Decimal(GetAttributeValue(c, "ID")), GetAttributeValue(c, "Text"));
        return true;
    }

    // Category names of the records whose issues came as numbers.
    void NameCategories(CTXAnnotationList& list)
    {
        for (size_t i = 0; i < list.size() && i < m_firstIssue.size(); ++i) {
            if (!m_firstIssue[i])
                continue;
            const auto it = m_listNames.find(*m_firstIssue[i]);
            if (it != m_listNames.end())
                list[i].strCategory = it->second;
        }
    }

    bool m_issueAttributeSeen = false;

private:
    void ParseAnnotation(XMLNodePtr node, CTXImportAnnotation& record)
    {
        // The wizard's record keeps lines only; the columns ("iStartCol",
        // "iEndCol", or Position's second and fourth numbers) are not read.
        if (HasAttribute(node, "iStartLineId")) {
            record.nAbsStartLine = Decimal(GetAttributeValue(node, "iStartLineId"));
            record.nAbsEndLine = Decimal(GetAttributeValue(node, "iEndLineId"));
        } else {
            const std::string position = GetAttributeValue(node, "Position");
            int a = 0, b = 0, c = 0, d = 0;
            const int read = std::sscanf(position.c_str(), "%d %d %d %d", &a, &b, &c, &d);
            if (read < 4) {
                a = 0;
                (void)std::sscanf(position.c_str(), "%d", &a);
                c = a;
            }
            // Lines counted from 1 in Position.
            record.nAbsStartLine = a > 0 ? a - 1 : a;
            record.nAbsEndLine = c > 0 ? c - 1 : c;
        }
        SDLogPPDebugF("ParseAnnotation: absoluteStartLine: %d  absoluteEndLine: %d", record.nAbsStartLine,
                      record.nAbsEndLine);
        std::optional<int32_t> firstIssue;
        if (HasAttribute(node, "Issues")) {
            m_issueAttributeSeen = true;
            std::istringstream pieces(GetAttributeValue(node, "Issues"));
            std::string piece;
            while (pieces >> piece)
                if (!firstIssue)
                    firstIssue = Decimal(piece);
        } else if (XMLNodePtr issues = Named(node, "Issues")) {
            for (XMLNodePtr i = issues->children; i != nullptr; i = i->next) {
                if (i->type != XML_ELEMENT_NODE || GetNodeName(i) != "Issue")
                    continue;
                const std::string name = GetNodeText(i);
                // Numbered 0, 1, 2 ... by name across the document.
                m_childNames.emplace(name, static_cast<int32_t>(m_childNames.size()));
                if (record.strCategory.empty())
                    record.strCategory = name;
            }
        }
        m_firstIssue.push_back(firstIssue);
        if (XMLNodePtr comment = Named(node, "Comment")) {
            const std::string text = GetNodeText(comment);
            std::string out;
            for (size_t i = 0; i < text.size() && out.size() < kMaxCommentLength; ++i) {
                if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\n') {
                    out += "\r\n";
                    ++i;
                } else {
                    out += text[i];
                }
            }
            record.strNote = out.substr(0, kMaxCommentLength);
        }
    }

    std::map<std::string, int32_t> m_childNames;
    std::map<int32_t, std::string> m_listNames;
    std::vector<std::optional<int32_t>> m_firstIssue;
};

}  // namespace

std::unique_ptr<CTXAnnotationList> CParseQvXmlAnnotations::Parse(const std::string& path, std::string&)
{
    CQvXmlAnnotationDoc doc;
    if (!doc.Load(path, true) || doc.GetRootElement() == nullptr)
        ThrowParseError("Unable to open XML Annotation file", path);
    auto list = std::make_unique<CTXAnnotationList>();
    if (!doc.ParseAnnotations(*list))
        ThrowParseError("Unable to parse XML Annotation file", path);
    if (doc.m_issueAttributeSeen) {
        if (!doc.ParseIssueList())
            ThrowParseError("Unable to parse XML Annotation file", path);
        doc.NameCategories(*list);
    }
    return list;
}
