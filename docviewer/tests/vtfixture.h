// Page XML and word-offset XML written for the readers' tests, laid out as
// the kit writes them: a page's groups follow it with no white space
// between (body first), paragraphs carry their first character's offset
// and visible runs say hidden="off".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vtfixture {

// One page of a made-up document: its paragraphs, and optionally a header
// and footer paragraph each (group 2 and 3 of the page).
struct SPage {
    std::vector<std::string> paragraphs;
    std::string header;
    std::string footer;
};

struct SDocument {
    std::string pageXml;
    std::string wordXml;
    // Per page: offset of its first and last body character.
    std::vector<std::pair<uint32_t, uint32_t>> bodies;
    // Per paragraph of the body, in order: offset and text.
    std::vector<std::pair<uint32_t, std::string>> paragraphs;
};

// Offsets run from first on, one per character, paragraph after paragraph
// (a header before the page's body, a footer after it).
SDocument MakeDocument(const std::vector<SPage>& pages, uint32_t first = 1);

// A document of pageCount pages of paragraphsPerPage paragraphs each
// ("Page 12 paragraph 3 holds some words of text. ").
SDocument MakeLongDocument(int pageCount, int paragraphsPerPage);

// Escapes the five markup characters.
std::string Escape(const std::string& text);

}  // namespace vtfixture
