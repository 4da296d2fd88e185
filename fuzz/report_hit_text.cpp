// Feeds arbitrary bytes as the case texts the report navigation quotes: an
// annotation comment with the place of a hit in it, a document hit's text,
// and a transcript line with the points of search hits. Every excerpt is a
// piece of its text and every word range lies inside its line.
#include "caselib/reports/navpanexmlstream.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class OneLine : public ITxLineText {
public:
    explicit OneLine(std::string text) : m_text(std::move(text)) {}
    std::string GetLineText(uint32_t page, uint32_t line) override { return page == 1 && line == 1 ? m_text : ""; }

private:
    std::string m_text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t location = static_cast<uint32_t>(data[0]) << 8 | data[1];
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    const std::string excerpt = CNavPaneXmlStream::CommentExcerpt(text, location);
    if (text.find(excerpt) == std::string::npos)
        std::abort();

    const std::string cut = CNavPaneXmlStream::CutDocumentText(text);
    if (text.compare(0, cut.size(), cut) != 0 || (text.size() >= 51 && cut.size() > 50))
        std::abort();

    OneLine line(text);
    std::vector<uint32_t> points;
    for (size_t i = 2; i < 4; ++i)
        points.push_back(CTranscriptPoint(1, 1, data[i]).GetPacked());
    for (const CTranscriptRange& range : CNavPaneXmlStream::AddWordRanges(line, points))
        if (range.GetEnd().GetColumn() > text.size() || range.GetStart() > range.GetEnd())
            std::abort();
    return 0;
}
