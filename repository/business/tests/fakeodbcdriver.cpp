// A small ODBC driver for the discovery tests, loaded by the driver manager
// as the driver "SQL Server": it answers browse requests from a script
// file and records the connection attributes it was given.
//
// QV_FAKEODBC_SCRIPT names the script: lines "<server>\t<answer>\t<text>",
// where server is "-" for a browse of the whole network, answer "need"
// (SQL_NEED_DATA), "ok" or "error", and text the browse output ("\n" in it
// stands for nothing special; the text is taken as it stands). Several lines
// for one server are given in turn, the last one again after that.
// QV_FAKEODBC_LOG names a file each attribute set is appended to.
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct SReply {
    SQLRETURN answer;
    std::string text;
    SQLSMALLINT length;  // reported length; -1: the text's
};

struct SConnection {
    std::string server = "-";
    std::map<std::string, size_t> asked;
};

void Log(const std::string& line)
{
    const char* path = std::getenv("QV_FAKEODBC_LOG");
    if (path == nullptr)
        return;
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

std::vector<SReply> RepliesFor(const std::string& server)
{
    std::vector<SReply> replies;
    const char* path = std::getenv("QV_FAKEODBC_SCRIPT");
    if (path == nullptr)
        return replies;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos || line.substr(0, a) != server)
            continue;
        const std::string kind = line.substr(a + 1, b - a - 1);
        SReply reply{SQL_SUCCESS, line.substr(b + 1), -1};
        if (kind.rfind("need", 0) == 0) {
            reply.answer = SQL_NEED_DATA;
            if (kind.size() > 4)
                reply.length = SQLSMALLINT(std::atoi(kind.c_str() + 4));
        } else if (kind == "error") {
            reply.answer = SQL_ERROR;
        }
        replies.push_back(reply);
    }
    return replies;
}

}  // namespace

// The driver manager looks these up by name: exported whatever the build's
// default visibility.
#define DRIVER_EXPORT __attribute__((visibility("default")))

extern "C" {

DRIVER_EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* out)
{
    if (type == SQL_HANDLE_DBC)
        *out = new SConnection;
    else
        *out = new char[1];
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    if (type == SQL_HANDLE_DBC)
        delete static_cast<SConnection*>(handle);
    else
        delete[] static_cast<char*>(handle);
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length)
{
    auto* c = static_cast<SConnection*>(dbc);
    if (attribute == 1242) {
        c->server = length == SQL_NTS ? std::string(static_cast<const char*>(value))
                                      : std::string(static_cast<const char*>(value), size_t(length));
        Log("attr 1242 " + c->server);
    } else {
        Log("attr " + std::to_string(attribute) + " " + std::to_string(reinterpret_cast<SQLULEN>(value)));
    }
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length,
                                    SQLINTEGER* outLength)
{
    auto* c = static_cast<SConnection*>(dbc);
    if (attribute == 1242) {
        std::snprintf(static_cast<char*>(value), size_t(length), "%s", c->server.c_str());
        if (outLength)
            *outLength = SQLINTEGER(c->server.size());
    } else {
        *static_cast<SQLULEN*>(value) = 1;
    }
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC dbc, SQLCHAR* in, SQLSMALLINT, SQLCHAR* out, SQLSMALLINT size,
                                   SQLSMALLINT* outLength)
{
    auto* c = static_cast<SConnection*>(dbc);
    Log(std::string("browse ") + c->server + " " + reinterpret_cast<const char*>(in));
    const std::vector<SReply> replies = RepliesFor(c->server);
    if (replies.empty())
        return SQL_ERROR;
    size_t& at = c->asked[c->server];
    const SReply& reply = replies[std::min(at, replies.size() - 1)];
    ++at;
    if (reply.answer == SQL_ERROR)
        return SQL_ERROR;
    std::snprintf(reinterpret_cast<char*>(out), size_t(size), "%s", reply.text.c_str());
    if (outLength)
        *outLength = reply.length >= 0 ? reply.length : SQLSMALLINT(reply.text.size());
    return reply.answer;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLDisconnect(SQLHDBC)
{
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLConnect(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT)
{
    return SQL_ERROR;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* outLength)
{
    if (value && size > 0)
        std::snprintf(static_cast<char*>(value), size_t(size), "03.00");
    if (outLength)
        *outLength = 5;
    return SQL_SUCCESS;
}

DRIVER_EXPORT SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                                SQLSMALLINT*)
{
    return SQL_NO_DATA;
}

}  // extern "C"
