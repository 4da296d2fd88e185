// The word index's stand-in: the process-wide manager with its noise
// words, and the search client of a transcript (kind 1), which finds a
// term in the transcript's lines into a result table (a temporary file).
//
// Threads: the user-interface thread. Failures are results.
#pragma once

#include "search/lookuptable.h"
#include "search/noisewords.h"
#include "search/searchsd.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CTXFile;

class CSimpleWordIndexManager {
public:
    // Made on first use.
    static CSimpleWordIndexManager* GetInstance();
    static void DestroyInstance();
    static bool HasInstance();

    // One word a line (CR LF or LF, blanks around a word dropped, empty
    // lines skipped); replaces the list, its words in lower case (ASCII).
    // Answers the number of words.
    size_t LoadNoiseWords(const std::string& text);
    // Compared in lower case, ASCII letters only, as index words are: "THE"
    // is "the", "\xC9" stays apart from "\xE9".
    bool IsNoiseWord(const std::string& word) const;
    size_t NoiseWordCount() const { return m_noise.Words().size(); }
    // The list an engine of an item copies.
    const NoiseWordList& GetNoiseWords() const { return m_noise; }

private:
    NoiseWordList m_noise;
};

// What the transcript search answers: 0 success, 1 no term, 2 the
// transcript does not open, ESCR_QUERY_EMPTY every word is a noise word.
inline constexpr int32_t kSCSuccess = ESCR_OK;
inline constexpr int32_t kSCNoTerm = 1;
inline constexpr int32_t kSCCannotOpen = 2;
inline constexpr int32_t kSCAllNoiseWords = ESCR_QUERY_EMPTY;

// Finds every place where the term's text stands in the transcript, with
// the transcript view's matcher (txview/txfind.h): without regard to case
// (Windows-1252), across row ends, the term searched whole however long.
// Rows carry the match's start, CTranscriptPoint(page index, line,
// column), in field 0, in reading order.
int32_t SearchTranscript(CTXFile& file, const std::string& term, TLookupTable<SResultSetRow>& results);

class CSimpleSearchClientUser {
public:
    // Kind 1: a transcript, item is its path (opened through the session
    // manager while a search runs). Other kinds have no index here: none.
    static std::shared_ptr<CSearchSD> GetSearchClientForItem(const std::string& item, int kind);
};
