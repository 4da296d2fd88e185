#include "repository/business/discover.h"

#include "base/sdlogger.h"
#include "binderdb/sqlserverinstancefinder.h"
#include "base/lascii.h"
#include "platform/ado/ado.h"
#include "repository/firebird/sconnect.h"
#include "util/db/sqlserverpassword.h"

#include <sqlext.h>

#include <cstring>
#include <optional>

namespace NGDB {

namespace {

// The SQL Server driver's browse attributes and their "yes" values.
constexpr SQLINTEGER kBrowseConnect = 1241;
constexpr SQLINTEGER kBrowseServer = 1242;
constexpr SQLINTEGER kBrowseCacheData = 1245;
constexpr SQLULEN kMoreInfoYes = 1;
constexpr SQLULEN kCacheDataYes = 1;

constexpr SQLSMALLINT kBrowseBufferSize = 30000;
constexpr const char* kBrowseRequest = "Driver={SQL Server}";
constexpr int32_t kRepositoryPort = 3050;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// False, with the log line, once the user has cancelled.
bool GoOn(uicore::IProgress* progress)
{
    if (progress == nullptr || progress->SetPos(0))
        return true;
    SDLOG_INFO("Repository search cancelled.");
    return false;
}

void Detail(uicore::IProgress* progress, const std::string& text)
{
    if (progress != nullptr)
        progress->SetDetail(text);
}

// The ODBC stages' handles and buffer, freed on every way out.
struct SBrowseState {
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    std::vector<char> buffer;

    SBrowseState() = default;
    SBrowseState(const SBrowseState&) = delete;
    SBrowseState& operator=(const SBrowseState&) = delete;
    ~SBrowseState() { Free(); }

    void Free()
    {
        if (connection != SQL_NULL_HDBC) {
            SQLDisconnect(connection);
            SQLFreeHandle(SQL_HANDLE_DBC, connection);
            connection = SQL_NULL_HDBC;
        }
        if (environment != SQL_NULL_HENV) {
            SQLFreeHandle(SQL_HANDLE_ENV, environment);
            environment = SQL_NULL_HENV;
        }
    }
};

enum class EBrowse { eFailed, eNoList, eListed };

// One browse request and its server list, appended to names.
EBrowse Browse(SBrowseState& state, std::vector<std::string>& names)
{
    auto request = [&](SQLSMALLINT& length) {
        state.buffer.assign(state.buffer.size(), '\0');
        return SQLBrowseConnect(state.connection, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kBrowseRequest)),
                                SQL_NTS, reinterpret_cast<SQLCHAR*>(state.buffer.data()), kBrowseBufferSize, &length);
    };
    auto output = [&] { return std::string(state.buffer.data(), strnlen(state.buffer.data(), state.buffer.size())); };
    SQLSMALLINT length = 0;
    SQLRETURN answer = request(length);
    if (answer == SQL_ERROR)
        return EBrowse::eFailed;
    bool listed = false;
    std::string before;
    // A driver that keeps no browse data between requests answers the same
    // truncated text each time: that ends the browse instead of looping.
    while (answer == SQL_NEED_DATA && length > kBrowseBufferSize) {
        std::string text = output();
        if (text == before)
            break;
        listed |= discover::TakeServerList(text, names);
        before = std::move(text);
        answer = request(length);
        if (answer == SQL_ERROR)
            return EBrowse::eFailed;
    }
    listed |= discover::TakeServerList(output(), names);
    return listed ? EBrowse::eListed : EBrowse::eNoList;
}

// A cluster name of the finder's listing ("host,port", no instance part)
// as its host and port.
std::optional<std::pair<std::string, uint16_t>> ClusterOf(const std::string& name)
{
    const size_t comma = name.rfind(',');
    if (comma == std::string::npos || comma == 0 || name.find('\\') != std::string::npos)
        return std::nullopt;
    const std::string digits = name.substr(comma + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long port = std::stoul(digits);
    if (port == 0 || port > 65535)
        return std::nullopt;
    return std::make_pair(name.substr(0, comma), static_cast<uint16_t>(port));
}

bool PrimaryByFinder(const std::vector<std::string>* excluded, std::vector<std::string>& names)
{
    // Clusters carry no instance name to filter on: the probe of each
    // listed cluster tells a repository server.
    CSQLServerInstanceFinder finder(1, std::string(), excluded);
    const std::vector<std::string>& servers = finder.GetServers();
    names.insert(names.end(), servers.begin(), servers.end());
    return !finder.GetFoundServers().empty();
}

}  // namespace

bool InitSQL(SQLHENV& environment, SQLHDBC& connection, const char* server)
{
    if (connection != SQL_NULL_HDBC) {
        SQLDisconnect(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        connection = SQL_NULL_HDBC;
    }
    if (environment != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
        environment = SQL_NULL_HENV;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
        environment = SQL_NULL_HENV;
        SDLOG_ERROR("Error: SQLAllocHandle(SQL_HANDLE_ENV) failed.");
        return false;
    }
    if (SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) ==
        SQL_ERROR)
        return false;
    if (SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection) == SQL_ERROR) {
        connection = SQL_NULL_HDBC;
        return false;
    }
    if (SQLSetConnectAttr(connection, kBrowseConnect, reinterpret_cast<SQLPOINTER>(kMoreInfoYes), SQL_IS_UINTEGER) ==
        SQL_ERROR)
        return false;
    SQLULEN moreInfo = 0;
    if (SQLGetConnectAttr(connection, kBrowseConnect, &moreInfo, SQL_IS_UINTEGER, nullptr) == SQL_ERROR)
        return false;
    SDLogPPDebugF("SQL_COPT_SS_BROWSE_CONNECT = %s.", moreInfo == kMoreInfoYes ? "SQL_MORE_INFO_YES" : "SQL_MORE_INFO_NO");
    if (SQLSetConnectAttr(connection, kBrowseCacheData, reinterpret_cast<SQLPOINTER>(kCacheDataYes),
                          SQL_IS_UINTEGER) == SQL_ERROR)
        return false;
    if (server == nullptr)
        return true;
    if (SQLSetConnectAttr(connection, kBrowseServer,
                          reinterpret_cast<SQLPOINTER>(const_cast<char*>(server)), SQL_NTS) == SQL_ERROR)
        return false;
    char readBack[256] = {};
    if (SQLGetConnectAttr(connection, kBrowseServer, readBack, sizeof readBack - 1, nullptr) == SQL_ERROR)
        return false;
    SDLogPPDebugF("SQL_COPT_SS_BROWSE_SERVER = %s", readBack);
    return true;
}

void Discover(std::vector<QVFC::LOpenSLP::ServiceURL>& found, const std::string& /*unused*/,
              uicore::IProgress* progress, const std::vector<std::string>* excluded)
{
    discover::DiscoverWith(found, progress, excluded, PrimaryByFinder);
}

namespace discover {

bool TakeServerList(const std::string& output, std::vector<std::string>& names)
{
    const size_t key = output.find("SERVER:Server=");
    if (key == std::string::npos)
        return false;
    const size_t open = output.find('{', key);
    if (open == std::string::npos)
        return false;
    const size_t close = output.find('}', open);
    if (close == std::string::npos)
        return false;
    std::string list = Trimmed(output.substr(open + 1, close - open - 1));
    if (list.empty())
        return true;
    if (list.back() != ',')
        list += ',';
    for (size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
        std::string name = Trimmed(list.substr(from, comma - from));
        if (name.empty())
            continue;
        const size_t semicolon = name.find(';');
        if (semicolon != std::string::npos)
            name = Trimmed(name.substr(0, semicolon));
        names.push_back(std::move(name));
    }
    return true;
}

bool HoldsRepository(const std::string& host, uint16_t port)
{
    const std::string server = host + "," + std::to_string(port);
    // The server in quotes: a ";" in a listed name cannot add settings.
    std::string quoted;
    for (const char c : server)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    try {
        CSqlServerPasswordReader logins;
        ado::ConnectionPtr connection = ado::Connection::Create();
        connection->Open("Provider=SQLOLEDB;Data Source=\"" + quoted +
                             "\";Initial Catalog=" + std::string(QVDB::SConnectBase::DefaultDatabase()),
                         logins.GetUserName(server), logins.GetPassword(server));
        ado::RecordsetPtr rows = connection->Execute(
            "SELECT 1 FROM " + connection->GetDialect().QuoteIdentifier("QVREPOSITORY") +
            connection->GetDialect().LimitClause(1));
        const bool held = rows && !rows->IsEOF();
        if (rows)
            rows->Close();
        connection->Close();
        if (!held)
            SDLogPPDebugF("NGDB::Discover - %s holds no repository row.", server.c_str());
        return held;
    } catch (const ado::ComError& e) {
        SDLogPPDebugF("NGDB::Discover - %s is no repository server: %s", server.c_str(), e.Description().c_str());
        return false;
    }
}

int AddRecords(const std::vector<std::string>& names, std::vector<QVFC::LOpenSLP::ServiceURL>& found,
               const ClusterProbe& probe)
{
    const std::string instance = QVDB::SConnectBase::DefaultInstance();
    const std::string marker = "\\" + QVFC::ToAsciiUpper(instance);
    int added = 0;
    for (const std::string& name : names) {
        const size_t at = QVFC::ToAsciiUpper(name).find(marker);
        std::string host;
        int32_t port = kRepositoryPort;
        bool cluster = false;
        if (at != std::string::npos) {
            host = name.substr(0, at);
        } else if (const auto listed = probe ? ClusterOf(name) : std::nullopt) {
            host = listed->first;
            port = listed->second;
            cluster = true;
        } else {
            continue;
        }
        bool known = false;
        for (const QVFC::LOpenSLP::ServiceURL& record : found)
            known |= record.host == host && (!cluster || record.port == port);
        // Asked only now: a known server costs no connection.
        if (known || (cluster && !probe(host, static_cast<uint16_t>(port))))
            continue;
        QVFC::LOpenSLP::ServiceURL record;
        record.serviceType = instance;
        record.host = host;
        record.port = port;
        record.remainingPart = QVDB::SConnectBase::DefaultDatabase();
        found.push_back(std::move(record));
        ++added;
    }
    return added;
}

void DiscoverWith(std::vector<QVFC::LOpenSLP::ServiceURL>& found, uicore::IProgress* progress,
                  const std::vector<std::string>* excluded, const PrimarySearch& primary, const ClusterProbe& probe)
{
    if (progress != nullptr) {
        progress->SetMessage("Locating Repositories...");
        progress->SetDetail("Primary search...");
        progress->SetPos(0);
    }
    std::vector<std::string> listed;
    if (primary(excluded, listed)) {
        Detail(progress, "Processing primary search results...");
        GoOn(progress);
        AddRecords(listed, found, probe);
        return;
    }
    SDLOG_INFO("NGDB::Discover - we did not expect to make it here.");

    SBrowseState state;
    [&] {
        if (progress != nullptr) {
            progress->SetMessage("Locating Repositories...");
            progress->SetDetail("Initializing search...");
            progress->SetPos(0);
        }
        if (!InitSQL(state.environment, state.connection, nullptr))
            return;
        state.buffer.assign(size_t(kBrowseBufferSize) + 1, '\0');
        Detail(progress, "Performing shallow search...");
        if (!GoOn(progress))
            return;
        std::vector<std::string> servers;
        const EBrowse shallow = Browse(state, servers);
        if (shallow == EBrowse::eFailed)
            return;
        Detail(progress, "Processing shallow search results...");
        if (!GoOn(progress))
            return;
        if (shallow == EBrowse::eListed && AddRecords(servers, found) > 0)
            return;
        std::vector<std::string> instances;
        for (const std::string& server : servers) {
            const std::string name = server;
            Detail(progress, "Performing deep search ( " + name + " )...");
            if (!GoOn(progress))
                return;
            if (!InitSQL(state.environment, state.connection, name.c_str()))
                return;
            if (!GoOn(progress))
                return;
            const EBrowse deep = Browse(state, instances);
            if (deep == EBrowse::eFailed)
                return;
            if (deep == EBrowse::eListed && (!GoOn(progress) || !GoOn(progress)))
                return;
        }
        AddRecords(instances, found);
    }();
    Detail(progress, "Finalizing search results...");
    if (progress != nullptr)
        progress->SetPos(0);
    state.Free();
    if (progress != nullptr)
        progress->SetPos(0);
}

}  // namespace discover

}  // namespace NGDB
