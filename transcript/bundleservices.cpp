#include "transcript/bundleservices.h"

#include "platform/codepage/codepage.h"
#include "util/threadcheck.h"

namespace {

CTXBundleServices* g_manager = nullptr;
IProgressWindowFactory* g_progressFactory = nullptr;

}  // namespace

bool CTXBundleView::GetTranscript(const std::string&, CTXBundleTranscript&) const
{
    return false;
}

CTXBundleServices& CTXBundleServices::GetInstance()
{
    QV_ASSERT_ONE_THREAD();
    static CTXBundleServices builtIn;
    return g_manager ? *g_manager : builtIn;
}

CTXBundleServices* CTXBundleServices::SetInstance(CTXBundleServices* manager)
{
    CTXBundleServices* before = g_manager;
    g_manager = manager;
    return before;
}

const CTXBundleView& CTXBundleServices::GetCurrentBundle() const
{
    static const CTXBundleView empty;
    return empty;
}

void CTXBundleServices::GetBundlePath(std::string& path, const std::string& contentId) const
{
    CTXBundleTranscript record;
    path.clear();
    if (GetCurrentBundle().GetTranscript(contentId, record))
        path = VideoInfoPathForTranscript(record.strFilePath, contentId);
}

void CTXBundleServices::GetTranscriptFilePath(std::string& path, const std::string& contentId) const
{
    CTXBundleTranscript record;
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

void CPubTranscriptInfo::SetFromBundleRecord(const CTXBundleTranscript& record)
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

namespace {
bool g_transcriptImport = false;
}

bool TranscriptImportFlag()
{
    return g_transcriptImport;
}

void SetTranscriptImportFlag(bool importing)
{
    g_transcriptImport = importing;
}
