// The keeper of the result sets that search reports hand on: one entry per
// report name with a use count, the result set and a companion object
// (both owned, freed when the count reaches 0). The report engine renames
// the entry of a name it is about to reuse and registers its new set; the
// word-index manager releases a set when it closes its search results.
//
// One instance per process (GetInstance). Threads: any; every operation
// holds the manager's lock, and the objects of an entry are deleted after
// the lock is let go.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CSearchResultSetFromDB;

// A companion object kept with a result set (deleted through its
// destructor with it).
class IReportCompanion {
public:
    virtual ~IReportCompanion() = default;
};

class CReportManager {
public:
    CReportManager();
    virtual ~CReportManager();
    CReportManager(const CReportManager&) = delete;
    CReportManager& operator=(const CReportManager&) = delete;

    static CReportManager& GetInstance();

    // The entry of name gets use count 1 and takes both objects (companion
    // may be null). An entry already under that name is replaced without
    // freeing its objects: callers Rename it first.
    void Register(const std::string& name, CSearchResultSetFromDB* resultSet, IReportCompanion* companion);
    // Moves the entry of name (when there is one) to a name of the tick
    // count ("%lu"); a tick name in use gets ".1", ".2", ... after it, so
    // that no entry is lost. Answers the new name (empty when none moved).
    std::string Rename(const std::string& name);
    // Lowers the use count of the first entry holding resultSet; at 0 the
    // entry goes and both objects are deleted. A set without an entry is
    // ignored.
    void Release(const CSearchResultSetFromDB* resultSet);
    // Raises the use count of the entry holding resultSet; false without one.
    bool AddRef(const CSearchResultSetFromDB* resultSet);

    // The result set registered under name, or null (the manager keeps it).
    CSearchResultSetFromDB* Find(const std::string& name) const;
    int32_t UseCount(const std::string& name) const;
    size_t Size() const;

    // The tick source of Rename (milliseconds); tests replace it.
    using TickSource = std::function<uint32_t()>;
    void SetTickSource(TickSource ticks);

private:
    struct SEntry {
        int32_t nUseCount = 0;
        CSearchResultSetFromDB* pResultSet = nullptr;
        IReportCompanion* pCompanion = nullptr;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, SEntry> m_entries;
    TickSource m_ticks;
};
