// The process-wide word index manager: each bundle item asked for gets an
// index folder of its own, named by the SHA-1 of the item name inside the
// caller's folder (so no name can aim at another place), built from the
// item's file and kept open under the name until released, when the folder
// goes (only once no engine is logged in to it). The manager also holds the
// program's noise words, which every build gets, so that a query made only
// of noise words answers ESCR_QUERY_EMPTY.
//
// The finds of the transcript and document windows and the word-index
// controls all ask it for the item's engine and query that.
//
// Threads: the user-interface thread. Failures are results (an engine that
// does not open throws, as its callers expect).
#pragma once

#include "search/noisewords.h"
#include "search/searchsd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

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
