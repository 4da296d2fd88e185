// The process-wide word index manager: each bundle item asked for gets an
// index folder of its own, named by the SHA-1 of the item name inside the
// caller's folder (so no name can aim at another place), built from the
// item's file and kept open under the name until released, when the folder
// goes (only once no engine is logged in to it). The manager also holds the
// program's noise words, which every build gets.
//
// Until the engine answers queries, the views' transcript find still runs
// through the older scan (the two-argument GetSearchClientForItem), which
// finds a term in the transcript's lines into a result table.
//
// Threads: the user-interface thread. Failures are results (an engine that
// does not open throws, as its callers expect).
#pragma once

#include "search/lookuptable.h"
#include "search/noisewords.h"
#include "search/searchsd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CTXFile;

class CSimpleSearchClientUser {
public:
    CSimpleSearchClientUser() = default;
    virtual ~CSimpleSearchClientUser();
    CSimpleSearchClientUser(const CSimpleSearchClientUser&) = delete;
    CSimpleSearchClientUser& operator=(const CSimpleSearchClientUser&) = delete;

    // The item's engine, its index built on first use from path (docType:
    // 1 transcript, 2 image exhibit, whose OCR file is indexed, 3 to 5
    // native document); empty when the build fails (the next call tries
    // again). Throws the application exception "Failed to open the word
    // index." when the engine does not open.
    std::shared_ptr<CSearchSD> GetSearchClientForItem(const std::string& folder, const std::string& itemName,
                                                      uint32_t docType, const std::string& path);
    // The item's engine closed and forgotten and its folder removed (left
    // while another holder's engine is still logged in to it). An unknown
    // name does nothing.
    void ReleaseSearchClientForItem(const std::string& itemName);
    bool HasItem(const std::string& itemName) const { return m_items.count(itemName) != 0; }
    // folder + "\" + hex SHA-1 of the item name + "\".
    static std::string IndexFolderFor(const std::string& folder, const std::string& itemName);

    // Kind 1: a transcript, item is its path (opened through the session
    // manager while a search runs). Other kinds: none.
    static std::shared_ptr<CSearchSD> GetSearchClientForItem(const std::string& item, int kind);

    const NoiseWordList& GetNoiseWords() const { return m_noise; }

protected:
    NoiseWordList m_noise;

private:
    void Release(std::map<std::string, std::shared_ptr<CSearchSD>>::iterator item);

    std::map<std::string, std::shared_ptr<CSearchSD>> m_items;
};

class CSimpleWordIndexManager : public CSimpleSearchClientUser {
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

