// CSQLServerInstanceFinder: the database servers this machine offers,
// listed by the cluster tool (pg_lsclusters): each cluster that is online is
// the server "localhost,<port>". Without the tool there are no servers, and
// log lines say why. A process may put a listing of its own in the tool's
// place (SetServerListing).
//
// Modes: 0 lists with the tool's header left out, 1 with its header (which
// is skipped), any other value searches nothing. The found list is made
// once per object; the result list is the found list without the excluded
// names, filtered by the name filter and, when a database name is set, by
// whether the server holds that database (asked with the stored login).
//
// Threads: one thread per object; the search blocks while the tool runs.
// Nothing throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSQLServerInstanceFinder {
public:
    // excluded: names to leave out (not owned; may be null). The filter is
    // lower-cased.
    CSQLServerInstanceFinder(int32_t mode, const std::string& nameFilter, const std::vector<std::string>* excluded);
    virtual ~CSQLServerInstanceFinder();

    // Only servers holding this database are kept (empty: no such test).
    void SetDatabaseName(const std::string& name);

    // Searches when no search was made yet, then refilters when the list is
    // dirty. The result list, valid while the object lives.
    const std::vector<std::string>& GetServers();
    const std::vector<std::string>& GetFoundServers() const { return m_found; }

    void Search();
    void SearchOSQL();
    void SearchSQLCMD();

    // One line of the tool's output as a server name; none: not a server.
    using LineReader = std::function<std::optional<std::string>(const std::string& line)>;
    // Runs the command and adds the name of every piece of its output (split
    // at any of the separators; pieces whose lower-cased form holds header
    // are skipped, the rest trimmed) to the found list, without duplicates
    // (compared without regard to case).
    void ProcessConsoleSearch(const std::vector<std::string>& command, const char* separators, const char* header,
                              const LineReader& reader);

    // A cluster line ("15 main 5432 online postgres ...") as its server.
    static std::optional<std::string> ClusterServerName(const std::string& line);

    // A listing of servers ("host,port" names) for modes 0 and 1; nullopt
    // when it could not be made.
    using ServerListing = std::function<std::optional<std::vector<std::string>>(int32_t mode)>;
    // Replaces the cluster tool for every search made afterwards in this
    // process (empty: the tool again). For tests, whose servers listen where
    // the tool cannot see them. Any thread.
    static void SetServerListing(ServerListing listing);

protected:
    // Whether server holds database (its master database reached with the
    // login). Throws CSDException* when the server cannot be reached.
    virtual bool DatabaseExistsOnServer(const std::string& server, const std::string& database,
                                        const std::string& user, const std::string& password);

private:
    void Rebuild();

    int32_t m_mode;
    bool m_searched = false;
    bool m_dirty = true;
    std::vector<std::string> m_found;
    std::vector<std::string> m_result;
    const std::vector<std::string>* m_excluded;
    std::string m_nameFilter;
    std::string m_databaseName;
};
