#include "search/wordindexmanager.h"

#include "base/caughtexception.h"
#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "foundation/lsha1.h"
#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "search/searchclient.h"
#include "search/wordchars.h"
#include "transcript/wordlist.h"
#include "util/xdirectory.h"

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

}  // namespace

CSimpleWordIndexManager::CSimpleWordIndexManager()
{
    for (int32_t code : kEventCodes)
        RegisterEvent(DrxEventType::kSimpleWordIndexManager, code);
}

CSimpleWordIndexManager::~CSimpleWordIndexManager()
{
    UnsubscribeAll();
    UnregisterAll();
}

CSimpleWordIndexManager* CSimpleWordIndexManager::GetInstance()
{
    if (CSimpleWordIndexManager* made = Slot().Get())
        return made;
    CSimpleWordIndexManager* made = Slot().Install(std::make_unique<CSimpleWordIndexManager>());
    if (!made->Initialize()) {
        DestroyInstance();
        return nullptr;
    }
    return made;
}

void CSimpleWordIndexManager::DestroyInstance()
{
    if (CSimpleWordIndexManager* manager = Slot().Get()) {
        manager->DeInitialize();
        Slot().Destroy();
    }
}

bool CSimpleWordIndexManager::HasInstance()
{
    return Slot().Get() != nullptr;
}

bool CSimpleWordIndexManager::Initialize()
{
    SDLogPPDebug("CSimpleWordIndexManager Initialized");
    return true;
}

bool CSimpleWordIndexManager::DeInitialize()
{
    SDLogPPDebug("CSimpleWordIndexManager DeInitialized");
    CWordPool::Free();
    return true;
}

SDWindow CSimpleWordIndexManager::GetParentWindow()
{
    if (m_pDelegate != nullptr)
        return m_pDelegate->GetParentWindow();
    SDLogPPWarn("CSimpleWordIndexManager does not have a functioning delegate.");
    return nullptr;
}

void CSimpleWordIndexManager::OnEvent(CDrxEvent&) {}

void CSimpleWordIndexManager::Consume(CDrxEvent* event)
{
    // An event is only news to the manager: a failure here must not reach
    // the sender or the other receivers.
    try {
        if (event != nullptr)
            OnEvent(*event);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPError("Exception @ CSimpleWordIndexManager::Consume: " + e->GetDevString());
    } catch (CException* caught) {
        const auto e = TakeException(caught);
        char text[1024] = {};
        if (e->GetErrorMessage(text, sizeof text) && text[0] != '\0')
            SDLogPPError(std::string("Exception @ CSimpleWordIndexManager::Consume: ") + text);
        else
            SDLogPPError("Exception @ CSimpleWordIndexManager::Consume: Unknown framework exception");
    } catch (const std::exception& e) {
        SDLogPPError(std::string("Exception @ CSimpleWordIndexManager::Consume: ") + e.what());
    } catch (...) {
        SDLogPPError("Failed to update the word index: Unknown exception");
    }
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

namespace {

// The item's exhibit opened as an image package and its OCR file extracted
// into ocrPath; null (logged) when either fails.
std::unique_ptr<CPEXFile> ExtractOcrFileForIndexing(const std::string& path, std::string& ocrPath)
{
    std::unique_ptr<CPEXFile> package;
    try {
        package = CPEXFileFactory::OpenImagePEXFile(path);
    } catch (CSDException* e) {
        SDLOG_ERROR("Unable to open PEX File '" + path + "'. Cannot index this file. Error: " + e->GetError());
        delete e;
        return nullptr;
    } catch (...) {
        SDLOG_ERROR("Unknown Error while opening PEX File '" + path + "'. Cannot index this file.");
        return nullptr;
    }
    if (!package)
        return nullptr;
    try {
        if (!package->GetOcrFile(ocrPath)) {
            package->Close();
            SDLOG_INFO("Unable to extract from PEX File '" + path + "'. Cannot index this file.");
            return nullptr;
        }
    } catch (CSDException* e) {
        package->Close();
        SDLOG_ERROR("Unable to index PEX File '" + path + "'. Error: " + e->GetError());
        delete e;
        return nullptr;
    } catch (...) {
        package->Close();
        SDLOG_ERROR("Unknown Error while indexing PEX File '" + path + "'. Cannot index this file.");
        return nullptr;
    }
    return package;
}

}  // namespace

std::string CSimpleSearchClientUser::IndexFolderFor(const std::string& folder, const std::string& itemName)
{
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    QVFC::Sha1Update(context, itemName.data(), itemName.size());
    unsigned char digest[QVFC::kSha1DigestLength];
    QVFC::Sha1End(context, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (unsigned char byte : digest) {
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    std::string base = folder;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    return base + name + '\\';
}

std::shared_ptr<CSearchSD> CSimpleSearchClientUser::GetSearchClientForItem(const std::string& folder,
                                                                           const std::string& itemName,
                                                                           uint32_t docType, const std::string& path)
{
    if (auto found = m_items.find(itemName); found != m_items.end())
        return found->second;

    std::string source = path;
    std::unique_ptr<CPEXFile> package;
    if (docType == 2) {
        package = ExtractOcrFileForIndexing(path, source);
        if (!package) {
            SDLOG_DEBUG("Word Index Extract Image OCR File failed: " + path);
            return nullptr;
        }
    }
    struct SClosePackage {
        std::unique_ptr<CPEXFile>& package;
        ~SClosePackage()
        {
            if (package)
                package->Close();
        }
    } closePackage{package};

    const std::string indexFolder = IndexFolderFor(folder, itemName);
    SDLOG_DEBUG("Opening Word Index at " + indexFolder);
    if (!CCreateSearchFiles::PrepareIndexFolder(indexFolder))
        return nullptr;

    auto engine = std::make_shared<CSearchClient>();
    if (int32_t r = engine->Open(indexFolder, false, nullptr)) {
        SDLOG_ERROR("Word Index Open Failed Error:" + std::to_string(r));
        if (package)
            package->Close();
        package.reset();
        THROW_SD_EXCEPTION(kSDErrorGeneral, "Failed to open the word index.", nullptr);
    }
    if (int32_t r = engine->BuildDocumentIndex(source, docType, m_noise.Words().empty() ? nullptr : &m_noise)) {
        SDLOG_DEBUG("Word Index Build Failed Error: " + std::to_string(r));
        return nullptr;
    }
    engine->SetDocumentType(uint16_t(docType));
    m_items[itemName] = engine;
    return engine;
}

void CSimpleSearchClientUser::Release(std::map<std::string, std::shared_ptr<CSearchSD>>::iterator item)
{
    const std::string folder = item->second->GetIndexFolder();
    item->second.reset();
    m_items.erase(item);
    // Only under the exclusive hold of every login: an engine another
    // holder still has keeps its folder until the next prepare.
    if (!folder.empty() && IsDirectory(folder) && !RemoveIndexBaseFolderIfUnused(folder))
        SDLOG_DEBUG("Word index folder still in use, left: " + folder);
}

void CSimpleSearchClientUser::ReleaseSearchClientForItem(const std::string& itemName)
{
    if (auto found = m_items.find(itemName); found != m_items.end())
        Release(found);
}

CSimpleSearchClientUser::~CSimpleSearchClientUser()
{
    while (!m_items.empty())
        Release(m_items.begin());
    m_noise.Clear();
}
