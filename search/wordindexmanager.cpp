/*
 * Keeps an open search engine for each bundle item asked for, under a process-wide instance that
 * also holds the noise words. An item passes from m_pending, while a thread of its own builds it,
 * to m_items once its engine is ready; a build on the caller's thread goes straight into m_items.
 * The build thread writes just to its own record and then posts a hand-over, so the maps and the
 * listeners stay with the user-interface thread and need no lock. Joining the thread is what makes
 * its engine readable, so that comes before an engine is taken or dropped. On release the engine
 * is let go before its folder is removed.
 */
#include "search/wordindexmanager.h"

#include "base/caughtexception.h"
#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "foundation/lsha1.h"
#include "search/buildprogress.h"
#include "search/indexfolder.h"
#include "search/indexlocks.h"
#include "search/searchclient.h"
#include "search/wordchars.h"
#include "transcript/wordlist.h"
#include "util/xdirectory.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

TInstanceSlot<CSimpleWordIndexManager>& Slot()
{
    // A function-local static is made on the first call, so the slot does not depend on the order
    // in which other files' globals are initialised.
    static TInstanceSlot<CSimpleWordIndexManager> slot;
    return slot;
}

// Carriage return counts as a blank, so a line of a CR LF text loses its CR here: " the\r" gives
// "the". Text of blanks alone gives an empty string, which LoadNoiseWords skips.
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
    // This body runs before the base destructors, so no event can arrive while
    // ~CSimpleSearchClientUser is cancelling builds and releasing items.
    UnsubscribeAll();
    UnregisterAll();
}

CSimpleWordIndexManager* CSimpleWordIndexManager::GetInstance()
{
    if (CSimpleWordIndexManager* made = Slot().Get())
        return made;
    CSimpleWordIndexManager* made = Slot().Install(std::make_unique<CSimpleWordIndexManager>());
    // The instance is already in the slot at this point, so a failed start is undone through
    // DestroyInstance, which runs DeInitialize on it as well.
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
    // No build thread may still be reading when the pool goes.
    CancelBuilds();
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
        // An empty message is treated like no message, so the log line always says something.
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
    // The list is filled apart and copied over m_noise at the end, so words of the earlier list do
    // not linger. Builds under way have their own copy and do not see the change.
    NoiseWordList list;
    size_t pos = 0;
    // The bound is inclusive so that the last line needs no newline. For "the\nof" (6 characters)
    // pos goes 0, 4, 7 and the loop ends; an empty text makes one pass, adds nothing and leaves
    // the list empty.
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
    // Folded with the same LowerWord as the stored words; without it a word in capitals would
    // never match.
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
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLOG_ERROR("Unable to open PEX File '" + path + "'. Cannot index this file. Error: " + e->GetError());
        return nullptr;
    } catch (...) {
        SDLOG_ERROR("Unknown Error while opening PEX File '" + path + "'. Cannot index this file.");
        return nullptr;
    }
    if (!package)
        return nullptr;
    try {
        // A package without an extractable OCR file is an ordinary outcome, logged as information;
        // exceptions are logged as errors. The package is closed on each of these paths, since the
        // caller gets nothing to close.
        if (!package->GetOcrFile(ocrPath)) {
            (void)package->Close();  // the package was only read
            SDLOG_INFO("Unable to extract from PEX File '" + path + "'. Cannot index this file.");
            return nullptr;
        }
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        (void)package->Close();  // the package was only read
        SDLOG_ERROR("Unable to index PEX File '" + path + "'. Error: " + e->GetError());
        return nullptr;
    } catch (...) {
        (void)package->Close();  // the package was only read
        SDLOG_ERROR("Unknown Error while indexing PEX File '" + path + "'. Cannot index this file.");
        return nullptr;
    }
    // Handed back still open: the caller closes it once the build has read the extracted file.
    return package;
}

}  // namespace

// The same folder and name give the same path each time, which is how a later build of an item
// comes back to its folder. The 20 digest bytes become 40 hex digits, whatever characters the item
// name holds.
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
        // High half first: byte 0xAF adds 'a', then 'f'. The bytes are unsigned, so both indexes
        // stay within 0 to 15.
        name += kHex[byte >> 4];
        name += kHex[byte & 15];
    }
    std::string base = folder;
    // "C:\Idx" and "C:\Idx\" lead to the same place. An empty folder gets a backslash too, so the
    // result then starts with one.
    if (base.empty() || base.back() != '\\')
        base += '\\';
    return base + name + '\\';
}

// A background build: what its thread fills in, read once it is joined.
struct CSimpleSearchClientUser::SPendingBuild {
    uint64_t serial = 0;  // tells this build from a later one of the item
    std::string indexFolder;
    std::atomic<bool> cancel{false};
    // How far the build is, as its progress reports it: a position in
    // 0..range (written by the build thread, read by the UI thread).
    std::atomic<int32_t> position{0};
    std::atomic<int32_t> range{0};
    std::thread worker;
    // Not atomic: the build thread sets it before it ends, and the manager reads it after join,
    // which orders the two.
    std::shared_ptr<CSearchClient> engine;  // set when the build succeeded
};

namespace {

// Cancels a build between pages when the flag is raised, and keeps the
// build's position where the user-interface thread can read it.
class CCancelFlagProgress : public CBuildProgress {
public:
    CCancelFlagProgress(const std::atomic<bool>& flag, std::atomic<int32_t>* position, std::atomic<int32_t>* range)
        : m_flag(flag), m_position(position), m_range(range)
    {
    }
    void SetRange(int32_t minimum, int32_t maximum) override
    {
        // The width is stored rather than the maximum, and positions are shifted to match: after
        // SetRange(1, 41) the range is 40, and an overall position of 11 is kept as 10.
        if (m_range != nullptr)
            m_range->store(maximum - minimum, std::memory_order_relaxed);
        m_minimum = minimum;
    }
    void SetPosition(int32_t, int32_t overall, int32_t* cancel) override
    {
        if (m_position != nullptr)
            m_position->store(overall - m_minimum, std::memory_order_relaxed);
        // Relaxed order is enough, as the flag guards no other data; it needs only to be seen at
        // some later page. The caller's value is set to 1 or left alone, never cleared.
        if (cancel != nullptr && m_flag.load(std::memory_order_relaxed))
            *cancel = 1;
    }

private:
    // Refers to the flag inside the build's record, which must therefore outlive this object; the
    // thread is joined before the record goes.
    const std::atomic<bool>& m_flag;
    std::atomic<int32_t>* m_position;
    std::atomic<int32_t>* m_range;
    int32_t m_minimum = 0;
};

// The build thread's work: the folder prepared, the engine opened and the
// document built, as a build at once does them. Nothing here touches the
// manager.
std::shared_ptr<CSearchClient> BuildInBackground(const std::string& indexFolder, const std::string& path,
                                                 uint32_t docType, const NoiseWordList* noise,
                                                 const std::atomic<bool>& cancel, std::atomic<int32_t>& position,
                                                 std::atomic<int32_t>& range)
{
    if (!CCreateSearchFiles::PrepareIndexFolder(indexFolder))
        return nullptr;
    auto engine = std::make_shared<CSearchClient>();
    // Any result but 0 is a failure. It is logged and answered with null instead of thrown,
    // because no caller waits on this thread; the listeners are told of it as built false.
    if (int32_t r = engine->Open(indexFolder, false, nullptr)) {
        SDLOG_ERROR("Word Index Open Failed Error:" + std::to_string(r));
        return nullptr;
    }
    CCancelFlagProgress progress(cancel, &position, &range);
    if (int32_t r = engine->BuildDocumentIndex(path, docType, noise, &progress)) {
        SDLOG_DEBUG("Word Index Build Failed Error: " + std::to_string(r));
        return nullptr;
    }
    engine->SetDocumentType(uint16_t(docType));
    return engine;
}

}  // namespace

// The item is looked up in both maps before anything starts, so a name is in at most one of them
// and has at most one build at a time.
EWordIndexState CSimpleSearchClientUser::RequestSearchClientForItem(const std::string& folder,
                                                                    const std::string& itemName, uint32_t docType,
                                                                    const pathfs::FilePath& file)
{
    const std::string& path = file.Native().native();
    if (m_items.count(itemName) != 0)
        return EWordIndexState::kReady;
    if (m_pending.count(itemName) != 0)
        return EWordIndexState::kBuilding;
    if (docType != 1 || !m_poster)
        return GetSearchClientForItem(folder, itemName, docType, file) ? EWordIndexState::kReady
                                                                       : EWordIndexState::kNone;

    auto build = std::make_shared<SPendingBuild>();
    build->indexFolder = IndexFolderFor(folder, itemName);
    SDLOG_DEBUG("Opening Word Index at " + build->indexFolder);
    auto noise = std::make_shared<NoiseWordList>();
    // The thread gets a copy, since LoadNoiseWords may replace m_noise on the user-interface
    // thread while the build is reading.
    noise->CopyFrom(m_noise);
    const bool withNoise = !m_noise.Words().empty();
    // Weak, so that a hand-over still queued when the manager goes finds nothing to lock instead
    // of a dangling pointer.
    std::weak_ptr<CSimpleSearchClientUser*> self = m_self;
    SPendingBuild* raw = build.get();
    // The name alone does not identify a build: if an item is released and requested again, the
    // first build's hand-over may run while the second is pending. With serials 1 and 2 it sees
    // the mismatch and leaves the second alone.
    const uint64_t serial = build->serial = ++m_buildSerial;
    // The record is the manager's, which joins this thread before letting
    // it go.
    build->worker = std::thread([raw, serial, self, itemName, path, docType, noise, withNoise,
                                 poster = m_poster] {
        // An exception leaving a thread's function ends the process, so each kind is caught here
        // and becomes a build without an engine.
        try {
            raw->engine = BuildInBackground(raw->indexFolder, path, docType, withNoise ? noise.get() : nullptr,
                                            raw->cancel, raw->position, raw->range);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLOG_ERROR("Word index build of " + raw->indexFolder + " failed: " + e->GetError());
            raw->engine.reset();
        } catch (const std::exception& e) {
            SDLOG_ERROR("Word index build of " + raw->indexFolder + " failed: " + e.what());
            raw->engine.reset();
        } catch (...) {
            SDLOG_ERROR("Word index build of " + raw->indexFolder + " failed: unknown exception");
            raw->engine.reset();
        }
        // Posted after success, failure and cancellation alike, as the thread's last step. The
        // task joins this thread, so it must run elsewhere; run from inside the poster it would
        // wait for itself.
        poster([self, itemName, serial] {
            const std::shared_ptr<CSimpleSearchClientUser*> manager = self.lock();
            if (!manager)
                return;
            auto found = (*manager)->m_pending.find(itemName);
            // Released, or released and asked for again, meanwhile.
            if (found == (*manager)->m_pending.end() || found->second->serial != serial)
                return;
            (*manager)->NotifyBuilt(itemName, (*manager)->Adopt(itemName));
        });
    });
    // Storing the record after the thread has started is sound because the hand-over looks it up
    // on the user-interface thread, which is still busy in this method.
    m_pending[itemName] = std::move(build);
    return EWordIndexState::kBuilding;
}

bool CSimpleSearchClientUser::Adopt(const std::string& itemName)
{
    auto found = m_pending.find(itemName);
    if (found == m_pending.end())
        return false;
    // The local share keeps the record alive past the erase, so that the thread, which holds a
    // bare pointer to it, can finish before the record goes.
    const std::shared_ptr<SPendingBuild> build = std::move(found->second);
    m_pending.erase(found);
    // Returns almost at once from a hand-over, whose thread has nothing left to do, but lasts for
    // the rest of the build when GetSearchClientForItem calls. A thread object destroyed while
    // still joinable would end the process.
    if (build->worker.joinable())
        build->worker.join();
    // The item is now in neither map, so its state is kNone and the next request starts afresh.
    if (!build->engine)
        return false;
    m_items[itemName] = build->engine;
    return true;
}

void CSimpleSearchClientUser::NotifyBuilt(const std::string& itemName, bool built)
{
    // A listener may add or remove listeners.
    const std::map<int, BuildListener> listeners = m_listeners;
    // Walks the copy but checks each id against the live map: a listener removed by an earlier one
    // is not called, and one added during the round waits for the next build.
    for (const auto& [id, listener] : listeners)
        if (m_listeners.count(id) != 0)
            listener(itemName, built);
}

std::shared_ptr<CSearchSD> CSimpleSearchClientUser::FindSearchClientForItem(const std::string& itemName) const
{
    auto found = m_items.find(itemName);
    return found != m_items.end() ? found->second : nullptr;
}

EWordIndexState CSimpleSearchClientUser::GetItemState(const std::string& itemName) const
{
    if (m_items.count(itemName) != 0)
        return EWordIndexState::kReady;
    return m_pending.count(itemName) != 0 ? EWordIndexState::kBuilding : EWordIndexState::kNone;
}

bool CSimpleSearchClientUser::GetBuildProgress(const std::string& itemName, int32_t& position, int32_t& range) const
{
    auto found = m_pending.find(itemName);
    if (found == m_pending.end())
        return false;
    range = found->second->range.load(std::memory_order_relaxed);
    // The two values are read separately while the thread writes them, so they may not belong
    // together; a position of 12 against a range of 10 gives 10. The max keeps the upper bound
    // from falling below 0, which std::clamp does not allow.
    position = std::clamp(found->second->position.load(std::memory_order_relaxed), 0, std::max(range, 0));
    return true;
}

int CSimpleSearchClientUser::AddBuildListener(BuildListener listener)
{
    // Ids count up from 1 and are not reused, so removing an old id cannot take out a newer
    // listener.
    const int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void CSimpleSearchClientUser::RemoveBuildListener(int id)
{
    m_listeners.erase(id);
}

// The listeners are not told of a cancelled build. Its hand-over may still arrive, but finds the
// record gone or another serial. The iterator is invalid on return.
void CSimpleSearchClientUser::CancelBuild(std::map<std::string, std::shared_ptr<SPendingBuild>>::iterator build)
{
    const std::shared_ptr<SPendingBuild> pending = std::move(build->second);
    m_pending.erase(build);
    // Must be set before the join, or the wait would last for the whole build.
    pending->cancel = true;
    if (pending->worker.joinable())
        pending->worker.join();
    // The build may have finished before it saw the flag. Its engine must go first, as an engine
    // logged in to the folder keeps it from being removed.
    pending->engine.reset();
    const std::string& folder = pending->indexFolder;
    // The thread may have stopped before the folder was made, hence the test.
    if (IsDirectory(folder) && !RemoveIndexBaseFolderIfUnused(folder))
        SDLOG_DEBUG("Word index folder still in use, left: " + folder);
}

void CSimpleSearchClientUser::CancelBuilds()
{
    // Starts from begin each time because CancelBuild erases the entry it is given.
    while (!m_pending.empty())
        CancelBuild(m_pending.begin());
}

std::shared_ptr<CSearchSD> CSimpleSearchClientUser::GetSearchClientForItem(const std::string& folder,
                                                                           const std::string& itemName,
                                                                           uint32_t docType,
                                                                           const pathfs::FilePath& file)
{
    const std::string& path = file.Native().native();
    if (auto found = m_items.find(itemName); found != m_items.end())
        return found->second;
    // A caller that needs the engine now waits for the build under way.
    if (m_pending.count(itemName) != 0) {
        const bool built = Adopt(itemName);
        // Fetched before the listeners are told, since one of them may release the item; the
        // caller's share then still holds the engine. The hand-over posted later finds no record,
        // so the listeners hear of the build once.
        std::shared_ptr<CSearchSD> engine = FindSearchClientForItem(itemName);
        NotifyBuilt(itemName, built);
        return engine;
    }

    // What gets indexed: the item's own file, or for an image (docType 2) the OCR file extracted
    // from it.
    std::string source = path;
    std::unique_ptr<CPEXFile> package;
    if (docType == 2) {
        package = ExtractOcrFileForIndexing(path, source);
        if (!package) {
            SDLOG_DEBUG("Word Index Extract Image OCR File failed: " + path);
            return nullptr;
        }
    }
    // Closes the package on every way out, exceptions included. It is declared after the package
    // it refers to, so it is destroyed first and the reference is still good.
    struct SClosePackage {
        std::unique_ptr<CPEXFile>& package;
        ~SClosePackage()
        {
            if (package)
                (void)package->Close();  // the package was only read
        }
    } closePackage{package};

    const std::string indexFolder = IndexFolderFor(folder, itemName);
    SDLOG_DEBUG("Opening Word Index at " + indexFolder);
    if (!CCreateSearchFiles::PrepareIndexFolder(indexFolder))
        return nullptr;

    auto engine = std::make_shared<CSearchClient>();
    if (int32_t r = engine->Open(indexFolder, false, nullptr)) {
        SDLOG_ERROR("Word Index Open Failed Error:" + std::to_string(r));
        // Closed and reset before the throw, so that the guard finds null and does not close it a
        // second time.
        if (package)
            (void)package->Close();  // the package was only read
        package.reset();
        THROW_SD_EXCEPTION(kSDErrorGeneral, "Failed to open the word index.", nullptr);
    }
    if (int32_t r = engine->BuildDocumentIndex(source, docType, m_noise.Words().empty() ? nullptr : &m_noise)) {
        SDLOG_DEBUG("Word Index Build Failed Error: " + std::to_string(r));
        // Nothing was stored in m_items, so the next call builds again; the folder is left in
        // place.
        return nullptr;
    }
    engine->SetDocumentType(uint16_t(docType));
    // Stored only once the build has succeeded, so an engine found in m_items has its index
    // complete.
    m_items[itemName] = engine;
    return engine;
}

void CSimpleSearchClientUser::Release(std::map<std::string, std::shared_ptr<CSearchSD>>::iterator item)
{
    // Copied first, because the engine that knows the folder may be gone after the next line.
    const std::string folder = item->second->GetIndexFolder();
    // Drops the manager's share before the folder is tried; were it kept, the engine would still
    // be logged in and the folder could not go.
    item->second.reset();
    m_items.erase(item);
    // Only under the exclusive hold of every login: an engine another
    // holder still has keeps its folder until the next prepare.
    if (!folder.empty() && IsDirectory(folder) && !RemoveIndexBaseFolderIfUnused(folder))
        SDLOG_DEBUG("Word index folder still in use, left: " + folder);
}

void CSimpleSearchClientUser::ReleaseSearchClientForItem(const std::string& itemName)
{
    // Both maps are tried, as the caller need not know whether the item is still building or
    // ready.
    if (auto building = m_pending.find(itemName); building != m_pending.end())
        CancelBuild(building);
    if (auto found = m_items.find(itemName); found != m_items.end())
        Release(found);
}

CSimpleSearchClientUser::~CSimpleSearchClientUser()
{
    // Comes first: hand-overs already queued, and those posted by the builds cancelled next, then
    // find the manager gone and do nothing.
    m_self.reset();
    CancelBuilds();
    while (!m_items.empty())
        Release(m_items.begin());
    m_noise.Clear();
}
