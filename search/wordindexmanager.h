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
// The manager is on the event bus as "WordIndexManager": the producer of
// its own events (9200) and a consumer, though it sends nothing and no
// event changes it.
//
// A transcript's index can instead be built on a thread of its own
// (RequestSearchClientForItem), so that a window showing a long transcript
// does not wait for it: the thread prepares the folder, opens the engine and
// builds, touching nothing of the manager's, and hands the engine over
// through the poster the program installs, which runs the hand-over on the
// user-interface thread; the listeners hear of it there. Releasing the item
// (or the manager going) cancels the build and waits for its thread, which
// stops within a few pages. Without a poster every build runs at once on
// the caller's thread.
//
// Threads: the user-interface thread, but for the build threads' own work.
// Failures are results (an engine that does not open throws, as its
// callers expect; from a background build it is logged and the build
// fails).
#pragma once

#include "base/sdexception.h"
#include "search/noisewords.h"
#include "search/searchsd.h"
#include "util/eventbus.h"
#include "util/pathfs.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Runs a task on the user-interface thread soon; callable from any thread,
// and never runs the task itself before returning (the build thread calls
// it, and the task joins that thread).
using WordIndexPoster = std::function<void(std::function<void()>)>;

// Where an item's index stands.
enum class EWordIndexState {
    kNone,      // no engine, no build under way
    kBuilding,  // a background build is under way
    kReady,     // the engine is open
};

class CSimpleSearchClientUser {
public:
    CSimpleSearchClientUser() = default;
    virtual ~CSimpleSearchClientUser();
    CSimpleSearchClientUser(const CSimpleSearchClientUser&) = delete;
    CSimpleSearchClientUser& operator=(const CSimpleSearchClientUser&) = delete;

    // The item's engine, its index built on first use from path (docType:
    // 1 transcript, 2 image exhibit, whose OCR file is indexed, 3 to 5
    // native document; a stored path is converted on the way in); empty
    // when the build fails (the next call tries again). Throws the
    // application exception "Failed to open the word index." when the
    // engine does not open.
    std::shared_ptr<CSearchSD> GetSearchClientForItem(const std::string& folder, const std::string& itemName,
                                                      uint32_t docType, const pathfs::FilePath& path);
    // The item's engine closed and forgotten and its folder removed (left
    // while another holder's engine is still logged in to it). An unknown
    // name does nothing.
    void ReleaseSearchClientForItem(const std::string& itemName);
    bool HasItem(const std::string& itemName) const { return m_items.count(itemName) != 0; }

    // As GetSearchClientForItem, but a transcript's index (docType 1) is
    // built on a thread of its own when a poster is installed: kBuilding
    // until the hand-over, after which the listeners hear of the item.
    // Other kinds, and every kind without a poster, are built at once.
    // An item already built or building is left as it is. Throws as
    // GetSearchClientForItem when an engine built at once does not open.
    EWordIndexState RequestSearchClientForItem(const std::string& folder, const std::string& itemName,
                                               uint32_t docType, const pathfs::FilePath& path);
    // The item's engine when it is ready; never builds or waits.
    std::shared_ptr<CSearchSD> FindSearchClientForItem(const std::string& itemName) const;
    EWordIndexState GetItemState(const std::string& itemName) const;
    // How far the item's background build is: position in 0..range (range
    // 0 until the build has set it). False when no build of it is under
    // way.
    bool GetBuildProgress(const std::string& itemName, int32_t& position, int32_t& range) const;

    // Installs the hand-over to the user-interface thread (none: builds
    // run at once).
    void SetPoster(WordIndexPoster poster) { m_poster = std::move(poster); }
    // Told on the user-interface thread when an item's background build
    // ended: built true with its engine ready, false when it failed (the
    // next request builds again). A listener may release items.
    using BuildListener = std::function<void(const std::string& itemName, bool built)>;
    int AddBuildListener(BuildListener listener);
    void RemoveBuildListener(int id);
    // folder + "\" + hex SHA-1 of the item name + "\".
    static std::string IndexFolderFor(const std::string& folder, const std::string& itemName);

    const NoiseWordList& GetNoiseWords() const { return m_noise; }

protected:
    NoiseWordList m_noise;

    // Cancels every background build and waits for its thread; their
    // folders go.
    void CancelBuilds();

private:
    struct SPendingBuild;
    void Release(std::map<std::string, std::shared_ptr<CSearchSD>>::iterator item);
    // The finished build of an item taken in (its thread joined): its engine
    // kept when it built. True when it did.
    bool Adopt(const std::string& itemName);
    void NotifyBuilt(const std::string& itemName, bool built);
    void CancelBuild(std::map<std::string, std::shared_ptr<SPendingBuild>>::iterator build);

    std::map<std::string, std::shared_ptr<CSearchSD>> m_items;
    std::map<std::string, std::shared_ptr<SPendingBuild>> m_pending;
    WordIndexPoster m_poster;
    std::map<int, BuildListener> m_listeners;
    int m_nextListener = 1;
    uint64_t m_buildSerial = 0;
    // What a posted hand-over checks: gone with the manager.
    std::shared_ptr<CSimpleSearchClientUser*> m_self = std::make_shared<CSimpleSearchClientUser*>(this);
};

// What gives the manager a window to parent what it shows. The program
// sets none.
class IWordIndexManagerDelegate {
public:
    virtual ~IWordIndexManagerDelegate() = default;
    virtual SDWindow GetParentWindow() = 0;
};

class CSimpleWordIndexManager : public CSimpleSearchClientUser, public CEventProducer, public CEventConsumer {
public:
    // The codes of the manager's events (type 9200), registered in this
    // order when it is made.
    static constexpr int32_t kEventCodes[] = {DrxEventCode::kBeforeAdd,    DrxEventCode::kAdded,
                                              DrxEventCode::kBeforeDelete, DrxEventCode::kDeleted,
                                              DrxEventCode::kBeforeChange, DrxEventCode::kChanged};

    // Registers as the producer of its events.
    CSimpleWordIndexManager();
    // Off the bus first; then every item's folder goes.
    ~CSimpleWordIndexManager() override;

    // Made and initialised on first use; null when it cannot start.
    static CSimpleWordIndexManager* GetInstance();
    // DeInitialize, then the instance goes (nothing when there is none).
    static void DestroyInstance();
    static bool HasInstance();

    // Logs that it started. True.
    bool Initialize();
    // Frees the transcript library's pool of word-list nodes (no word list
    // lives past the manager). True.
    bool DeInitialize();

    // The delegate's window; without a delegate a warning and null.
    virtual SDWindow GetParentWindow();
    // Not owned; null for none.
    void SetDelegate(IWordIndexManagerDelegate* delegate) { m_pDelegate = delegate; }

    std::string ProducerName() const override { return "WordIndexManager"; }
    std::string ConsumerName() const override { return "WordIndexManager"; }
    // Hands the event to OnEvent; whatever escapes is logged, never passed
    // on to the sender.
    void Consume(CDrxEvent* event) override;

    // One word a line (CR LF or LF, blanks around a word dropped, empty
    // lines skipped); replaces the list, its words in lower case (ASCII).
    // Answers the number of words.
    size_t LoadNoiseWords(const std::string& text);
    // Compared in lower case, ASCII letters only, as index words are: "THE"
    // is "the", "\xC9" stays apart from "\xE9".
    bool IsNoiseWord(const std::string& word) const;
    size_t NoiseWordCount() const { return m_noise.Words().size(); }

protected:
    // What an event does to the manager: nothing.
    virtual void OnEvent(CDrxEvent& event);

private:
    IWordIndexManagerDelegate* m_pDelegate = nullptr;
};
