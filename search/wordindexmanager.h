// The word index's stand-in: the process-wide manager with its noise
// words, and the search client of a transcript (kind 1), which finds a
// term in the transcript's lines into a result table (a temporary file).
//
// Threads: the user-interface thread. Failures are results.
#pragma once

#include "search/lookuptable.h"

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
    // lines skipped); replaces the list. Answers the number of words.
    size_t LoadNoiseWords(const std::string& text);
    // Compared without regard to case (Windows-1252).
    bool IsNoiseWord(const std::string& word) const;
    size_t NoiseWordCount() const { return m_noise.size(); }

private:
    std::set<std::string> m_noise;  // upper case
};

enum ESCResult : int32_t {
    kSCSuccess = 0,
    kSCNoTerm = 1,
    kSCCannotOpen = 2,
    kSCAllNoiseWords = 24,
};

class CSearchSD {
public:
    virtual ~CSearchSD() = default;
    virtual int32_t Search(const std::string& term, TLookupTable<SResultSetRow>& results, int32_t, int32_t) = 0;
};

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
