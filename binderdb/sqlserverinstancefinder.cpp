/*
 * Finds database servers, narrows them down and caches the outcome. GetServers drives it: a search
 * fills m_found, either from an installed listing function or from the lines of a console tool,
 * and Rebuild derives m_result from it by exclusion list, name filter and, when a database name is
 * set, a connection to each remaining server. m_searched and m_dirty keep the two steps apart, so
 * a new database name repeats the filtering but not a successful search. The listing function is
 * shared by all finders under a lock; everything else belongs to one object.
 */
#include "binderdb/sqlserverinstancefinder.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/execconsoleprocess.h"
#include "base/lascii.h"
#include "platform/ado/ado.h"
#include "util/db/sqlserverpassword.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sstream>

namespace {

bool IsFinderSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string FinderTrimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsFinderSpace(text[begin]))
        ++begin;
    while (end > begin && IsFinderSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Compares without regard to ASCII case; other bytes must match exactly. It serves both to drop
// duplicates and to apply the exclusion list.
bool HoldsName(const std::vector<std::string>& names, const std::string& name) {
    const std::string lower = QVFC::ToAsciiLower(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return QVFC::ToAsciiLower(n) == lower; });
}

std::mutex g_listingLock;
CSQLServerInstanceFinder::ServerListing g_listing;

// Hands out a copy so that the listing runs outside the lock; a slow one does not hold up
// SetServerListing.
CSQLServerInstanceFinder::ServerListing CurrentListing() {
    std::lock_guard<std::mutex> hold(g_listingLock);
    return g_listing;
}

}  // namespace

// An empty function brings the console search back. Finders that have already searched keep what
// they found.
void CSQLServerInstanceFinder::SetServerListing(ServerListing listing) {
    std::lock_guard<std::mutex> hold(g_listingLock);
    g_listing = std::move(listing);
}

// The exclusion list is kept as a pointer and read at each Rebuild, so it must outlive the finder.
// The filter is lowered once here because Rebuild looks for it in lowered names.
CSQLServerInstanceFinder::CSQLServerInstanceFinder(int32_t mode, const std::string& nameFilter,
                                                   const std::vector<std::string>* excluded)
    : m_mode(mode), m_excluded(excluded), m_nameFilter(QVFC::ToAsciiLower(nameFilter)) {}

CSQLServerInstanceFinder::~CSQLServerInstanceFinder() = default;

void CSQLServerInstanceFinder::SetDatabaseName(const std::string& name) {
    m_databaseName = name;
    m_dirty = true;
}

// A failed search leaves m_searched unset, so the next call tries again. The reference is to a
// member, whose contents change when a later call rebuilds.
const std::vector<std::string>& CSQLServerInstanceFinder::GetServers() {
    if (!m_searched)
        Search();
    if (m_dirty) {
        Rebuild();
        m_dirty = false;
    }
    return m_result;
}

void CSQLServerInstanceFinder::Search() {
    m_found.clear();
    // Set before the early returns, so that a search that finds nothing also replaces an older
    // m_result.
    m_dirty = true;
    if (m_mode != 0 && m_mode != 1)
        return;
    // An installed listing takes the place of the console search altogether: when it gives
    // nothing, the tool is not tried instead.
    if (const ServerListing listing = CurrentListing()) {
        const std::optional<std::vector<std::string>> servers = listing(m_mode);
        if (!servers || servers->empty()) {
            SDLogPPError("CSQLServerInstanceFinder::Search: The server listing did not return any data.");
            return;
        }
        for (const std::string& server : *servers)
            if (!server.empty() && !HoldsName(m_found, server))
                m_found.push_back(server);
        m_searched = true;
        return;
    }
    if (m_mode == 0)
        SearchSQLCMD();
    else if (m_mode == 1)
        SearchOSQL();
}

// The tool prints its heading here, and the line is recognised by "ver cluster". The text must be
// lower case, since it is looked for in the lowered line.
void CSQLServerInstanceFinder::SearchOSQL() {
    ProcessConsoleSearch({"pg_lsclusters"}, "\r\n", "ver cluster", ClusterServerName);
}

void CSQLServerInstanceFinder::SearchSQLCMD() {
    ProcessConsoleSearch({"pg_lsclusters", "--no-header"}, "\r\n", nullptr, ClusterServerName);
}

// "16 main 5432 online postgres ..." gives "localhost,5432", the "host,port" form that connections
// take. A line with fewer than four fields names no server.
std::optional<std::string> CSQLServerInstanceFinder::ClusterServerName(const std::string& line) {
    std::istringstream in(line);
    std::string version, cluster, port, status;
    if (!(in >> version >> cluster >> port >> status))
        return std::nullopt;
    // Digits only, five at most, so a heading or message line that happens to have four words is
    // not taken for a cluster.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    // Tests the beginning only, so a status such as "online,recovery" passes while "down" does
    // not.
    if (status.rfind("online", 0) != 0)
        return std::nullopt;
    return "localhost," + port;
}

// Collects names from the tool's output into m_found. An exit code other than 0, no output or a
// tool that cannot be started is logged and leaves m_searched unset, so GetServers runs it again
// next time.
void CSQLServerInstanceFinder::ProcessConsoleSearch(const std::vector<std::string>& command, const char* separators,
                                                    const char* header, const LineReader& reader) {
    try {
        CExecConsoleProcess process(command);
        std::string output;
        if (process.Execute(&output) != 0) {
            SDLogPPError(
                "CSQLServerInstanceFinder::ProcessConsoleSearch: The console process did not termintate execution "
                "properly.");
            return;
        }
        if (output.empty()) {
            SDLogPPError("CSQLServerInstanceFinder::SearchOSQL: The OSQL process did not return any data.");
            return;
        }
        const std::string seps = separators ? separators : "";
        size_t start = 0;
        while (start < output.size()) {
            // Each separator character ends a piece by itself, so "\r\n" leaves an empty piece
            // between the two, which is skipped below.
            size_t end = output.find_first_of(seps, start);
            if (end == std::string::npos)
                end = output.size();
            const std::string piece = output.substr(start, end - start);
            start = end + 1;
            if (piece.empty())
                continue;
            if (header && QVFC::ToAsciiLower(piece).find(header) != std::string::npos)
                continue;
            const std::string trimmed = FinderTrimmed(piece);
            // Without a reader the trimmed line itself is the name.
            const std::optional<std::string> name = reader ? reader(trimmed) : std::optional<std::string>(trimmed);
            if (name && !name->empty() && !HoldsName(m_found, *name))
                m_found.push_back(*name);
        }
        // Reached even when no line gave a name: a tool that ran and wrote something counts as a
        // finished search.
        m_searched = true;
        m_dirty = true;
    } catch (CSDException* caught) {
        // The exception arrives as a pointer; TakeException takes it over so that it is released
        // after logging.
        const auto e = TakeException(caught);
        SDLogPPError(e->GetUserString());
    }
}

// False means only that the server answered and has no such database; a failed connection or query
// throws instead. The name is bound, not put into the text, and PostgreSQL compares it with regard
// to case.
bool CSQLServerInstanceFinder::DatabaseExistsOnServer(const std::string& server, const std::string& database,
                                                      const std::string& user, const std::string& password) {
    ado::ConnectionPtr connection = ado::Connection::Create();
    try {
        // The server name in quotes: a ";" in it cannot add settings.
        std::string quoted;
        for (const char c : server)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        connection->Open("Provider=SQLOLEDB;Data Source=\"" + quoted + "\";Initial Catalog=master", user, password);
    } catch (const ado::ComError& e) {
        ThrowSDExceptionFn(kSDErrorDatabase, "The master database is not available on the specified server.",
                           e.Description().c_str(), __FILE__, __LINE__, true);
    }
    try {
        ado::RecordsetPtr rows =
            connection->ExecuteParams("SELECT datname FROM pg_database WHERE datname = " +
                                          connection->GetDialect().Placeholder(1),
                                      {ado::Variant(database)});
        const bool found = rows && !rows->IsEOF();
        connection->Close();
        return found;
    } catch (const ado::ComError& e) {
        ThrowSDExceptionFn(kSDErrorDatabase, "Unable to query the master database on the specified server.",
                           e.Description().c_str(), __FILE__, __LINE__, true);
    }
}

// Starts again from m_found each time, so servers dropped for an earlier database name can return.
// The tests in memory come first, which leaves fewer servers to connect to.
void CSQLServerInstanceFinder::Rebuild() {
    m_result = m_found;
    if (m_excluded)
        for (size_t i = m_result.size(); i-- > 0;)
            if (HoldsName(*m_excluded, m_result[i]))
                m_result.erase(m_result.begin() + static_cast<std::ptrdiff_t>(i));
    if (!m_nameFilter.empty())
        for (size_t i = m_result.size(); i-- > 0;)
            if (QVFC::ToAsciiLower(m_result[i]).find(m_nameFilter) == std::string::npos)
                m_result.erase(m_result.begin() + static_cast<std::ptrdiff_t>(i));
    if (m_databaseName.empty())
        return;
    for (size_t i = m_result.size(); i-- > 0;) {
        bool keep = false;
        try {
            // Logins are looked up for each server by its name. A server that cannot be reached or
            // queried is logged and dropped like one without the database, and the others are
            // still tried.
            CSqlServerPasswordReader logins;
            keep = DatabaseExistsOnServer(m_result[i], m_databaseName, logins.GetUserName(m_result[i]),
                                          logins.GetPassword(m_result[i]));
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLogPPError(e->GetUserString());
        }
        if (!keep)
            m_result.erase(m_result.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
