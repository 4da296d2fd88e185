/*
 * Keeps result sets alive while several holders use them. A set enters the map under a report name
 * with one use; AddRef and Release then look for it by pointer, so a Rename in between does not
 * disturb its holders. Release takes the last use's entry out under the lock and deletes the
 * objects afterwards, so their destructors run without holding up other threads.
 */
#include "caselib/reports/reportmanager.h"

#include "caselib/reports/searchresultsetfromdb.h"

#include <chrono>
#include <cstdio>

namespace {

uint32_t TickCount() {
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps after 2^32 ms, about 49.7 days, so a later tick can equal an
    // earlier one.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Built before the library's code runs, destroyed at unload.
CReportManager g_reportManager;

}  // namespace

CReportManager::CReportManager() : m_ticks(TickCount) {}

// Frees whatever is still registered, whatever its use count, and takes no lock: no other thread
// may use the manager by then.
CReportManager::~CReportManager() {
    for (auto& [name, entry] : m_entries) {
        delete entry.pResultSet;
        delete entry.pCompanion;
    }
}

CReportManager& CReportManager::GetInstance() { return g_reportManager; }

void CReportManager::SetTickSource(TickSource ticks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ticks = ticks ? std::move(ticks) : TickSource(TickCount);
}

void CReportManager::Register(const std::string& name, CSearchResultSetFromDB* resultSet,
                              IReportCompanion* companion) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SEntry& entry = m_entries[name];
    entry.nUseCount = 1;
    entry.pResultSet = resultSet;
    entry.pCompanion = companion;
}

std::string CReportManager::Rename(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return {};
    char text[16];
    // The tick source runs under the lock, so it must not call back into the manager, whose mutex
    // is not recursive.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(m_ticks()));
    std::string renamed = text;
    // Two renames within one tick: the later one gets a suffix instead of
    // overwriting the earlier entry, whose holder could not release it then.
    for (int n = 1; renamed == name || m_entries.count(renamed); ++n)
        renamed = std::string(text) + "." + std::to_string(n);
    SEntry entry = it->second;
    m_entries.erase(it);
    m_entries.emplace(renamed, entry);
    return renamed;
}

void CReportManager::Release(const CSearchResultSetFromDB* resultSet) {
    if (!resultSet)
        return;
    // Filled only when the count reaches 0; otherwise its pointers stay null and the deletes do
    // nothing.
    SEntry gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.pResultSet != resultSet)
                continue;
            if (--it->second.nUseCount > 0)
                return;
            gone = it->second;
            m_entries.erase(it);
            break;
        }
    }
    delete gone.pResultSet;
    delete gone.pCompanion;
}

bool CReportManager::AddRef(const CSearchResultSetFromDB* resultSet) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [name, entry] : m_entries) {
        if (entry.pResultSet == resultSet) {
            ++entry.nUseCount;
            return true;
        }
    }
    return false;
}

CSearchResultSetFromDB* CReportManager::Find(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second.pResultSet;
}

int32_t CReportManager::UseCount(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(name);
    return it == m_entries.end() ? 0 : it->second.nUseCount;
}

size_t CReportManager::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
