// A document's word wheel written by the test (rows and texts as the index
// build lays them out: rows grouped by word, the texts one after the other,
// each ended by a zero byte) and an engine that opens it for the word list.
#pragma once

#include "search/searchsd.h"
#include "testsupport/tool.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace wheelfixture {

struct SWheelWord {
    std::string text;
    std::vector<SWordWheelRow> rows;  // their word ids are set from the word's place
};

// A transcript occurrence: V2 the point shown, V3 the point printed.
inline SWordWheelRow PointRow(uint32_t page, uint32_t line, uint32_t column = 0, uint32_t printedPage = 0,
                           uint32_t printedLine = 0)
{
    const uint32_t point = (page << 16) | (line << 8) | column;
    const uint32_t printed = printedPage != 0 ? (printedPage << 16) | (printedLine << 8) | column : point;
    return SWordWheelRow{0, 1, point, printed, 0};
}

// A word's box on an image page.
inline SWordWheelRow ImageRow(uint16_t page, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom)
{
    return SWordWheelRow{0, 1, uint32_t(top) << 16 | left, uint32_t(bottom) << 16 | right, page};
}

// A word of a native document at a character offset (kind 3, 4 or 5).
inline SWordWheelRow TextRow(uint16_t page, uint32_t offset, int kind = 3)
{
    const uint32_t tag = kind == 3 ? 0xFFFF0000u : kind == 4 ? 0xFFFE0000u : 0xFFFD0000u;
    return SWordWheelRow{0, 1, offset, tag, page};
}

class CWheelEngine : public CSearchSD {
public:
    // Writes the wheel of words into folder.
    CWheelEngine(const std::string& folder, const std::vector<SWheelWord>& words, bool terminateTexts = true)
        : m_rows(folder + "/1.idx"), m_texts(folder + "/1.wrd")
    {
        std::string rows;
        std::string texts;
        uint32_t id = 1;
        for (const SWheelWord& word : words) {
            for (SWordWheelRow row : word.rows) {
                row.wordId = id;
                rows.append(reinterpret_cast<const char*>(&row), sizeof row);
            }
            texts += word.text;
            if (terminateTexts)
                texts.push_back('\0');
            ++id;
        }
        if (terminateTexts)
            texts.append(2, '\0');
        std::ofstream(m_rows, std::ios::binary) << rows;
        std::ofstream(m_texts, std::ios::binary) << texts;
    }

    int32_t GetWordWheel(uint16_t docType, uint32_t localId, CSearchWordWheel* wheel, CSearchWordTexts* words) override
    {
        ++calls;
        lastDocType = docType;
        lastLocalId = localId;
        if (answer != ESCR_OK)
            return answer;
        if (wheel->IsComposite())
            return ESCR_INVALID_ARGUMENT;
        wheel->OpenReadOnly(m_rows);
        if (words != nullptr)
            words->OpenReadOnly(m_texts);
        return ESCR_OK;
    }

    int calls = 0;
    uint16_t lastDocType = 0;
    uint32_t lastLocalId = 0;
    int32_t answer = ESCR_OK;

private:
    std::string m_rows;
    std::string m_texts;
};

}  // namespace wheelfixture
