/*
 * Goes from file to text, from text to an XML tree and from one attribute to a number, with each
 * step that fails answering 3.
 */
#include "shell/core/loglevel.h"

#include "base/lascii.h"
#include "util/xmldoc.h"

#include <fstream>
#include <sstream>

int LogLevelFromText(std::string_view level)
{
    // A name's position is the returned level, so the order matters: "WARN" matches at index 2.
    // The loop bound 5 must follow the table's length.
    static constexpr std::string_view kNames[] = {"debug", "info", "warn", "error", "fatal"};
    for (int i = 0; i < 5; ++i) {
        if (QVFC::AsciiEqualNoCase(level, kNames[i]))
            return i;
    }
    return 3;
}

bool XFindChildElement(const XMLDoc& doc, _xmlNode* node, const std::string& name, _xmlNode*& out)
{
    out = node ? doc.FindChildElement(node, name) : nullptr;
    return out != nullptr;
}

int LogLevelFromXml(const std::string& text)
{
    XMLDoc doc;
    if (!doc.LoadXML(text))
        return 3;
    XMLNodePtr element = nullptr;
    if (!XFindChildElement(doc, doc.GetRootElement(), "LogLevel", element))
        return 3;
    return LogLevelFromText(doc.GetAttributeValue(element, "Level"));
}

int LogLevelFromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 3;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return 3;
    return LogLevelFromXml(text.str());
}
