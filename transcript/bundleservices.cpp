#include "transcript/bundleservices.h"

#include "platform/codepage/codepage.h"

namespace {

CBundleManager* g_manager = nullptr;
IProgressWindowFactory* g_progressFactory = nullptr;

}  // namespace

bool CPubBundle::GetTranscript(const std::string&, CPubBundleTranscript&) const
{
    return false;
}

CBundleManager& CBundleManager::GetInstance()
{
    static CBundleManager builtIn;
    return g_manager ? *g_manager : builtIn;
}

CBundleManager* CBundleManager::SetInstance(CBundleManager* manager)
{
    CBundleManager* before = g_manager;
    g_manager = manager;
    return before;
}

const CPubBundle& CBundleManager::GetCurrentBundle() const
{
    static const CPubBundle empty;
    return empty;
}

void CBundleManager::GetBundlePath(std::string& path, const std::string& contentId) const
{
    CPubBundleTranscript record;
    path.clear();
    if (GetCurrentBundle().GetTranscript(contentId, record))
        path = VideoInfoPathForTranscript(record.strFilePath, contentId);
}

void CBundleManager::GetTranscriptFilePath(std::string& path, const std::string& contentId) const
{
    CPubBundleTranscript record;
    path.clear();
    if (GetCurrentBundle().GetTranscript(contentId, record))
        path = record.strFilePath;
}

std::string VideoInfoPathForTranscript(const std::string& transcriptPath, const std::string& contentId)
{
    std::string path = codepage::AnsiLower(transcriptPath);
    const std::string id = codepage::AnsiLower(contentId);
    for (const char sep : {'\\', '/'}) {
        const std::string from = std::string(1, sep) + "transcripts" + sep + id;
        const size_t at = path.find(from);
        if (at != std::string::npos) {
            path.replace(at, from.size(), std::string(1, sep) + "video" + sep + id);
            break;
        }
    }
    const size_t ext = path.rfind(".ptx");
    if (ext != std::string::npos && ext + 4 == path.size())
        path.replace(ext, 4, ".xml");
    return path;
}

void CPubTranscriptInfo::SetFromBundleRecord(const CPubBundleTranscript& record)
{
    strTitle = record.strTitle;
    strGuid = record.strGuid;
    dwDate = record.dwDate;
    dwTime = record.dwTime;
    bDraft = record.bDraft;
}

IProgressWindowFactory* SetProgressWindowFactory(IProgressWindowFactory* factory)
{
    IProgressWindowFactory* before = g_progressFactory;
    g_progressFactory = factory;
    return before;
}

std::unique_ptr<IProgressWindow> CreateProgressWindow(void* owner, const std::string& caption, bool withCancel)
{
    return g_progressFactory ? g_progressFactory->Create(owner, caption, withCancel) : nullptr;
}

void ShowProgressWindowStep(IProgressWindow* window, int32_t position, int32_t total)
{
    if (window)
        window->ShowStep(position, total);
}

void DestroyProgressWindow(std::unique_ptr<IProgressWindow>& window)
{
    if (window)
        window->Finish();
    window.reset();
}
