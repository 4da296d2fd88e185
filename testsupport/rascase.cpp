#include "testsupport/rascase.h"

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qvtest {

namespace {

namespace fs = std::filesystem;

bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error)
{
    std::error_code code;
    fs::create_directories(fs::path(path).parent_path(), code);
    // A folder that could not be made shows up here as a failed open. Write and close then leave
    // the stream failed, so the one test after close covers opening, writing and the last flush.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A name that stays inside its folder.
bool SafeName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..")
            return false;
    // For "Pages/" getline yields "Pages" and no empty last part, so the loop passes a trailing
    // slash and it needs this test.
    return name.back() != '/';
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    // Two digits make one byte: "4142" gives "AB". An odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because a plain char can be negative for UTF-8 bytes, which would then fall under
    // the 0x20 test and be escaped.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            // Bytes above ASCII pass as they are: paths are UTF-8.
            out += char(c);
        }
    }
    return out + "\"";
}

uint16_t RASStandinPort()
{
    const char* dir = std::getenv("QV_TEST_RAS_DIR");
    if (dir == nullptr)
        return 0;
    std::ifstream in(std::string(dir) + "/port");
    // Stays 0 when the file is absent or does not start with a number, which the range test below
    // turns into "no fixture".
    int port = 0;
    in >> port;
    return port > 0 && port < 65536 ? uint16_t(port) : 0;
}

bool RASStandinPost(uint16_t port, const std::string& target, const std::string& body, int& status,
                    std::string& reply)
{
    status = 0;
    reply.clear();
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // The bound holds for each blocking call, not for the exchange as a whole. A call that times
    // out answers -1 and ends the request as failed.
    timeval bound{30, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return false;
    }
    // "Connection: close" matters: the reply is read until the peer closes, and its Content-Length
    // is not looked at.
    const std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (size_t at = 0; at < request.size();) {
        // send may take only part of the request, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error answer instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(s, request.data() + at, request.size() - at, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(s);
            return false;
        }
        at += size_t(n);
    }
    std::string whole;
    char block[4096];
    for (ssize_t n; (n = ::recv(s, block, sizeof block, 0)) != 0;) {
        if (n < 0) {
            ::close(s);
            return false;
        }
        whole.append(block, size_t(n));
    }
    ::close(s);
    const size_t end = whole.find("\r\n\r\n");
    if (whole.compare(0, 5, "HTTP/") != 0 || end == std::string::npos)
        return false;
    // "HTTP/1.1 200 OK" gives 200, the number after the first space. Any status counts as a reply,
    // so callers test for 200 themselves.
    status = std::atoi(whole.c_str() + whole.find(' ') + 1);
    reply = whole.substr(end + 4);
    return true;
}

std::vector<RASStandinRequest> RASStandinLog(uint16_t port, const std::string& ns)
{
    std::vector<RASStandinRequest> seen;
    int status = 0;
    std::string text;
    if (!RASStandinPost(port, "/__ctl/log?ns=" + ns, {}, status, text) || status != 200)
        return seen;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> parts;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            parts.push_back(part);
        // getline gives no part for an empty last field, so a request without a body may split
        // into four; padding to five keeps parts[4] valid. The body travels as hex, so tabs or
        // line ends in it cannot split the record.
        parts.resize(5);
        seen.push_back(RASStandinRequest{parts[0], parts[1], parts[2], parts[3], Unhex(parts[4])});
    }
    return seen;
}

bool RASStandinReset(uint16_t port, const std::string& ns)
{
    int status = 0;
    std::string text;
    return RASStandinPost(port, "/__ctl/reset?ns=" + ns, {}, status, text) && status == 200;
}

bool RASServedCase::Create(const std::string& folder, const std::string& templatePath, const std::string& guid,
                           std::string& error)
{
    m_folder = folder;
    m_database = folder + "/case.db";
    m_content = folder + "/Content";
    m_guid = guid;
    std::error_code code;
    fs::create_directories(m_content, code);
    if (code) {
        error = "cannot make " + m_content + ": " + code.message();
        return false;
    }
    // Calling Create again on the same folder starts from a fresh database, but content files
    // already there stay.
    fs::copy_file(templatePath, m_database, fs::copy_options::overwrite_existing, code);
    if (code) {
        error = "cannot copy the case template " + templatePath + ": " + code.message();
        return false;
    }
    return Run("UPDATE \"CaseInfo\" SET \"GUID\" = ?1", {guid}, error);
}

std::string RASServedCase::ContentPath(const std::string& folder, const std::string& name) const
{
    return m_content + "/" + folder + "/" + name;
}

bool RASServedCase::AddContentFile(const std::string& folder, const std::string& name, const std::string& bytes,
                                   std::string& error)
{
    // Both names may hold slashes, as "Exhibits/<GUID>" does; empty, "." and ".." parts are
    // refused before anything is written.
    if (!SafeName(folder) || !SafeName(name)) {
        error = "a content name leaves its folder";
        return false;
    }
    return WriteWhole(ContentPath(folder, name), bytes, error);
}

bool RASServedCase::AddTranscript(const std::string& guid, const std::string& name, const std::string& bytes,
                                  std::string& error)
{
    // The file comes first, so a failed write leaves no row that points at nothing. If the row is
    // refused, the file stays.
    return AddContentFile("Transcripts", guid + ".ptx", bytes, error) &&
           Run("INSERT INTO \"Transcript\" (\"GUID\", \"IsDraft\", \"IsRealtime\", \"HasVideo\", \"IsSigned\", "
               "\"DocumentType\", \"Name\", \"Comment\", \"Deponent\", \"DepoAttorney\", \"DepoParty\", \"Volume\", "
               "\"Defendant\", \"Plaintiff\", \"CaseNumber\") "
               "VALUES (?1, 0, 0, 0, 0, 1, ?2, '', '', '', '', '', '', '', '')",
               {guid, name}, error);
}

bool RASServedCase::AddExhibit(const std::string& guid, const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& members, std::string& error)
{
    // Tested here as well because an exhibit without members never reaches AddContentFile, and its
    // row would go in unchecked.
    if (!SafeName(guid)) {
        error = "the exhibit's GUID cannot name a folder";
        return false;
    }
    for (const auto& [member, bytes] : members)
        if (!AddContentFile("Exhibits/" + guid, member, bytes, error))
            return false;
    return Run("INSERT INTO \"Document\" (\"GUID\", \"Name\", \"Type\", \"Author\", \"Recipient\", \"BeginBates\", "
               "\"EndBates\", \"Flags\", \"NumImages\", \"HasOCR\", \"IsImage\") "
               "VALUES (?1, ?2, '', '', '', '', '', 0, 0, 0, 0)",
               {guid, name}, error);
}

bool RASServedCase::Run(const std::string& sql, const std::vector<std::string>& values, std::string& error) const
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing database is an error, not a new empty file. A failed
    // open can still leave a handle, which supplies the message and has to be closed; closing a
    // null one does nothing.
    if (sqlite3_open_v2(m_database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = "cannot open " + m_database + ": " + (db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return false;
    }
    // Waits up to ten seconds for a lock that another connection holds before giving up as busy.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    // SQLite numbers parameters from 1, so values[0] fills ?1. Every value is bound as text.
    for (size_t i = 0; ok && i < values.size(); ++i)
        ok = sqlite3_bind_text(statement, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT) ==
             SQLITE_OK;
    // Only a statement that returns no row succeeds: a SELECT that finds something steps to
    // SQLITE_ROW and counts as refused. An UPDATE that matches no row still succeeds.
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    if (!ok)
        error = "the case database refused \"" + sql + "\": " + sqlite3_errmsg(db);
    // The message is taken before this point, while the handle still holds the error of the failed
    // step. Finalizing a null statement, left by a failed prepare, is harmless.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

bool RASServedCase::Serve(uint16_t port, const std::string& ns, int32_t caseId, std::string& error,
                          const std::string& extraJson) const
{
    // extraJson comes without braces or a leading comma. With "\"progress\":[0]" and case 7 in /t
    // the body is {"database":"/t/case.db","case_id":7,"content":"/t/Content","progress":[0]}.
    const std::string body = "{\"database\":" + JsonString(m_database) + ",\"case_id\":" + std::to_string(caseId) +
                             ",\"content\":" + JsonString(m_content) +
                             (extraJson.empty() ? std::string() : "," + extraJson) + "}";
    int status = 0;
    std::string reply;
    if (!RASStandinPost(port, "/__ctl/case?ns=" + ns, body, status, reply)) {
        error = "the remote access stand-in did not answer on port " + std::to_string(port);
        return false;
    }
    if (status != 200) {
        error = "the remote access stand-in refused the case (" + std::to_string(status) + "): " + reply;
        return false;
    }
    return true;
}

}  // namespace qvtest
