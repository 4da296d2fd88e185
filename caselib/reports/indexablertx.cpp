#include "caselib/reports/indexablertx.h"

#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtsessmgr.h"
#include "transcript/txpage.h"

#include <memory>
#include <vector>

namespace bnd {

namespace {

class CRTXLine final : public IRealtimeTranscriptLine {
public:
    const char* GetText() override { return m_text.c_str(); }
    uint8_t GetLineNumber() override { return m_number; }
    uint32_t GetFlags() override { return m_flags; }
    // The session replaces its last line in place under the mutex; what was
    // read is whole, and the next update reads the line again.
    bool IsOpen() override { return false; }

    std::string m_text;
    uint8_t m_number = 0;
    uint32_t m_flags = 0;
};

class CRTXPage final : public IRealtimeTranscriptPage {
public:
    CRTXPage(CTranscriptFileRT* file, CTranscriptPage* page, bool final, uint32_t waitMs, uint32_t previousFlags)
        : m_pFile(file), m_pPage(page), m_bFinal(final), m_nWaitMs(waitMs), m_nFlags(previousFlags)
    {
    }

    uint16_t GetPageNumber() override { return static_cast<uint16_t>(m_pPage->dwPageNumber); }
    bool IsFinalPage() override { return m_bFinal; }

    IRealtimeTranscriptLine* GetNextLine() override
    {
        if (m_bDone || !m_pFile->LockForReading(m_nWaitMs)) {
            m_bDone = true;
            return nullptr;
        }
        CNumberedLine* line = m_pCurrent ? m_pCurrent->GetNext() : m_pPage->GetFirstLine();
        if (line) {
            auto copy = std::make_unique<CRTXLine>();
            copy->m_text = std::string(line->GetTextView());
            copy->m_number = line->bLineNumber;
            m_nFlags = CNumberedLine::ClassifySpeech(line->GetTextView(), m_nFlags);
            copy->m_flags = m_nFlags;
            m_lines.push_back(std::move(copy));
        }
        m_pFile->UnlockForReading();
        m_pCurrent = line;
        if (!line) {
            m_bDone = true;
            return nullptr;
        }
        return m_lines.back().get();
    }

    CTranscriptPage* Page() const { return m_pPage; }
    uint32_t LastFlags() const { return m_nFlags; }

private:
    CTranscriptFileRT* m_pFile;
    CTranscriptPage* m_pPage;
    bool m_bFinal;
    uint32_t m_nWaitMs;
    uint32_t m_nFlags;
    CNumberedLine* m_pCurrent = nullptr;
    bool m_bDone = false;
    // Lines stay valid while their page is held.
    std::vector<std::unique_ptr<CRTXLine>> m_lines;
};

class CRTXReader final : public IRealtimeTranscriptReader {
public:
    CRTXReader(CTranscriptFileRT* file, uint32_t waitMs, CRTSessionManager* sessions, std::string path)
        : m_pFile(file), m_nWaitMs(waitMs), m_pSessions(sessions), m_strPath(std::move(path))
    {
    }
    ~CRTXReader()
    {
        if (m_pSessions)
            m_pSessions->ReleaseRealTimeFile(m_strPath);
    }

    void Prepare() override {}

    uint32_t GetPageCount() override
    {
        if (!m_pFile->LockForReading(m_nWaitMs))
            return 0;
        const uint32_t count = m_pFile->GetPageCount();
        m_pFile->UnlockForReading();
        return count;
    }

    IRealtimeTranscriptPage* GetPage(uint32_t index) override
    {
        if (!m_pFile->LockForReading(m_nWaitMs))
            return nullptr;
        CTranscriptPage* page = m_pFile->GetPage(index);
        const bool final = index + 1 >= m_pFile->GetPageCount();
        m_pFile->UnlockForReading();
        if (!page)
            return nullptr;
        return new CRTXPage(m_pFile, page, final, m_nWaitMs, m_nFlags);
    }

    void ReleasePage(IRealtimeTranscriptPage* page) override
    {
        auto* own = static_cast<CRTXPage*>(page);
        if (!own)
            return;
        // The speech kind carries on from the page before.
        m_nFlags = own->LastFlags();
        if (m_pFile->LockForReading(m_nWaitMs)) {
            m_pFile->ReleasePage(own->Page());
            m_pFile->UnlockForReading();
        } else {
            m_pFile->ReleasePage(own->Page());
        }
        delete own;
    }

private:
    CTranscriptFileRT* m_pFile;
    uint32_t m_nWaitMs;
    // The session manager whose file this reader holds, or null.
    CRTSessionManager* m_pSessions;
    std::string m_strPath;
    uint32_t m_nFlags = 0;
};

}  // namespace

CIndexableRTXFileFactory::CIndexableRTXFileFactory(SessionsFinder sessions) : m_sessions(std::move(sessions)) {}

CIndexableRTXFileFactory::~CIndexableRTXFileFactory() = default;

std::string CIndexableRTXFileFactory::KeyOf(const std::string& name)
{
    const size_t slash = name.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    return base.substr(0, base.find('.'));
}

void CIndexableRTXFileFactory::RegisterFile(CTranscriptFileRT* transcript, const std::string& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (transcript)
        m_files[KeyOf(name)] = transcript;
}

void CIndexableRTXFileFactory::UnregisterFile(const std::string& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_files.erase(KeyOf(name));
}

bool CIndexableRTXFileFactory::IsRegistered(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_files.count(KeyOf(name)) != 0;
}

bool CIndexableRTXFileFactory::HasFiles() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return !m_files.empty();
}

CTranscriptFileRT* CIndexableRTXFileFactory::GetFile(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_files.find(KeyOf(name));
    return it != m_files.end() ? it->second : nullptr;
}

IRealtimeTranscriptReader* CIndexableRTXFileFactory::OpenReader(const std::string& path)
{
    if (CTranscriptFileRT* file = GetFile(path))
        return new CRTXReader(file, m_nReaderWaitMs, nullptr, path);
    CRTSessionManager* sessions = m_sessions ? m_sessions() : nullptr;
    if (!sessions)
        return nullptr;
    CTranscriptFileRT* file = sessions->GetRealTimeFile(path);
    return file ? new CRTXReader(file, m_nReaderWaitMs, sessions, path) : nullptr;
}

void CIndexableRTXFileFactory::CloseReader(IRealtimeTranscriptReader* reader)
{
    delete static_cast<CRTXReader*>(reader);
}

}  // namespace bnd
