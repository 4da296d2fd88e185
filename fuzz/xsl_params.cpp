// Feeds arbitrary Windows-1252 texts to the XSL transform as the values of
// its parameters (the report texts a style sheet is given: titles, names,
// search texts), separated by zero bytes; the first value is given twice,
// the second time with a value of its own. A sheet with text output writes
// each parameter between markers. Every value must arrive as the text it
// is (never evaluated), the repeated name with its last value.
#include "platform/codepage/codepage.h"
#include "util/xmldoc.h"
#include "util/xsltransform.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kParams = 6;

const XMLDoc& Sheet()
{
    static XMLDoc sheet;
    static const bool loaded = [] {
        std::string text = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                           "<xsl:output method=\"text\" encoding=\"UTF-8\"/>";
        for (int i = 0; i < kParams; ++i)
            text += "<xsl:param name=\"p" + std::to_string(i) + "\"/>";
        text += "<xsl:template match=\"/\">";
        for (int i = 0; i < kParams; ++i)
            text += "[<xsl:value-of select=\"$p" + std::to_string(i) + "\"/>]";
        text += "</xsl:template></xsl:stylesheet>";
        return sheet.LoadXML(text);
    }();
    if (!loaded)
        std::abort();
    return sheet;
}

const XMLDoc& Document()
{
    static XMLDoc doc;
    static const bool loaded = doc.LoadXML("<ReportResult/>");
    if (!loaded)
        std::abort();
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> values(kParams);
    size_t at = 0;
    for (int i = 0; i < kParams && at < size; ++i) {
        while (at < size && data[at] != 0)
            values[i].push_back(static_cast<char>(data[at++]));
        ++at;
    }
    std::string first;
    while (at < size)
        first.push_back(static_cast<char>(data[at++]));

    CXslParamList params;
    params.Add("p0", first);
    for (int i = 0; i < kParams; ++i)
        params.Add("p" + std::to_string(i), values[i]);
    CXslStringOutput out;
    if (!Document().Transform(Sheet(), params, out))
        return 0;  // a value libxml2 cannot hold as a string (an invalid character)
    std::string expected;
    for (const std::string& value : values)
        expected += "[" + codepage::ToUtf8(codepage::CodePage::Ansi1252, value) + "]";
    if (out.text != expected)
        std::abort();
    return 0;
}
