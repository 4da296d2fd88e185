#include "search/wordindexmanager.h"

#include "base/instanceslot.h"
#include "search/wordchars.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"
#include "txview/txfind.h"

#include <map>

namespace {

TInstanceSlot<CSimpleWordIndexManager>& Slot()
{
    static TInstanceSlot<CSimpleWordIndexManager> slot;
    return slot;
}

std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool AllNoiseWords(const std::string& term)
{
    CSimpleWordIndexManager* manager =
        CSimpleWordIndexManager::HasInstance() ? CSimpleWordIndexManager::GetInstance() : nullptr;
    if (!manager)
        return false;
    size_t pos = 0;
    bool any = false;
    while (pos < term.size()) {
        size_t end = term.find(' ', pos);
        if (end == std::string::npos)
            end = term.size();
        if (end > pos) {
            any = true;
            if (!manager->IsNoiseWord(term.substr(pos, end - pos)))
                return false;
        }
        pos = end + 1;
    }
    return any;
}

class CTranscriptSearch : public CSearchSD {
public:
    explicit CTranscriptSearch(std::string path) : m_strPath(std::move(path)) {}

    int32_t Search(const std::string& term, TLookupTable<SResultSetRow>& results, int32_t, int32_t) override
    {
        results.Clear();
        if (term.empty())
            return kSCNoTerm;
        if (AllNoiseWords(term))
            return kSCAllNoiseWords;
        CTXSessionMgr* sessions = GetSessionManager();
        CTXFile* file = sessions ? sessions->OpenSession(m_strPath) : nullptr;
        if (!file)
            return kSCCannotOpen;
        int32_t result = SearchTranscript(*file, term, results);
        sessions->CloseSession(file);
        return result;
    }

private:
    std::string m_strPath;
};

}  // namespace

CSimpleWordIndexManager* CSimpleWordIndexManager::GetInstance()
{
    return Slot().GetOrMake([] { return std::make_unique<CSimpleWordIndexManager>(); });
}

void CSimpleWordIndexManager::DestroyInstance()
{
    Slot().Destroy();
}

bool CSimpleWordIndexManager::HasInstance()
{
    return Slot().Get() != nullptr;
}

size_t CSimpleWordIndexManager::LoadNoiseWords(const std::string& text)
{
    NoiseWordList list;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string word = Trim(text.substr(pos, end - pos));
        if (!word.empty())
            list.Insert(LowerWord(word));
        pos = end + 1;
    }
    m_noise.CopyFrom(list);
    return m_noise.Words().size();
}

bool CSimpleWordIndexManager::IsNoiseWord(const std::string& word) const
{
    return m_noise.Contains(LowerWord(word));
}

int32_t SearchTranscript(CTXFile& file, const std::string& term, TLookupTable<SResultSetRow>& results)
{
    results.Clear();
    if (term.empty())
        return kSCNoTerm;
    // The transcript view's own matcher, so the word search and Find agree.
    CTXFileFindRows rows(file);
    for (const TxFindMatch& match : FindAllInRows(rows, term, false, false)) {
        SResultSetRow row;
        row.nField[0] = static_cast<int32_t>(match.range.GetStart().GetPacked());
        results.Append(row);
    }
    return kSCSuccess;
}

std::shared_ptr<CSearchSD> CSimpleSearchClientUser::GetSearchClientForItem(const std::string& item, int kind)
{
    if (kind != 1 || item.empty())
        return nullptr;
    static std::map<std::string, std::shared_ptr<CSearchSD>> clients;
    auto& client = clients[item];
    if (!client)
        client = std::make_shared<CTranscriptSearch>(item);
    return client;
}
