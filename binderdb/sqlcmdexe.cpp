#include "binderdb/sqlcmdexe.h"

#include "base/sdlogger.h"
#include "binderdb/execconsoleprocess.h"
#include "platform/ado/backend.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A password file field: "\" and ":" escaped.
std::string PassFileField(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == ':')
            out += '\\';
        out += c;
    }
    return out;
}

// The private password file of one run: made 0600 by mkstemp, removed when
// the run ends.
class CPassFile {
public:
    explicit CPassFile(const std::string& password) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/qvpgpass-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        const std::string line = "*:*:*:*:" + PassFileField(password) + "\n";
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = write(fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
        m_path = pattern;
        if (done != line.size()) {
            unlink(m_path.c_str());
            m_path.clear();
        }
    }
    ~CPassFile() {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    CPassFile(const CPassFile&) = delete;
    CPassFile& operator=(const CPassFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// One quoted dbname value: a name holding "=" cannot become a connection
// string whose values override the login.
std::string SqlCmdDbNameArgument(const std::string& name) {
    std::string quoted = "--dbname=dbname='";
    for (const char c : name) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

CSqlCmdExe::CSqlCmdExe() : m_path(FindSqlCmdPath()) {
    if (m_path.empty())
        SDLogPPError("Failed to determine the location of SQLCMD.EXE.");
}

CSqlCmdExe::CSqlCmdExe(std::string path) : m_path(std::move(path)) {}

CSqlCmdExe::~CSqlCmdExe() = default;

std::string CSqlCmdExe::FindSqlCmdPath() {
    if (const char* path = std::getenv("PATH")) {
        std::string list = path;
        size_t start = 0;
        while (start <= list.size()) {
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string folder = list.substr(start, end - start);
            if (!folder.empty() && folder[0] == '/' && IsExecutableFile(folder + "/psql"))
                return folder + "/psql";
            start = end + 1;
        }
    }
    std::vector<std::string> versions;
    if (DIR* dir = opendir("/usr/lib/postgresql")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                versions.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(versions.begin(), versions.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str()) > std::atoi(b.c_str());
    });
    for (const auto& v : versions)
        if (IsExecutableFile("/usr/lib/postgresql/" + v + "/bin/psql"))
            return "/usr/lib/postgresql/" + v + "/bin/psql";
    return {};
}

bool CSqlCmdExe::Run(const std::vector<std::string>& arguments, const std::string* password, std::string& output,
                     int32_t* exitCode) {
    if (m_path.empty()) {
        SDLogPPError("SQLCMD.EXE path not set.");
        return false;
    }
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(m_path);
    args.insert(args.end(), arguments.begin(), arguments.end());
    CExecConsoleProcess process(std::move(args));
    std::unique_ptr<CPassFile> passFile;
    if (password) {
        passFile = std::make_unique<CPassFile>(*password);
        if (passFile->Path().empty()) {
            output = "The password file of the console tool could not be written.";
            SDLogPPError(output);
            return false;
        }
        process.AddEnvironment("PGPASSFILE", passFile->Path());
        process.AddEnvironment("PGPASSWORD", "");  // would win over the file
    }
    // The statements and what comes back are the system's Windows-1252 texts.
    process.AddEnvironment("PGCLIENTENCODING", "WIN1252");
    const int32_t code = process.Execute(&output);
    if (exitCode)
        *exitCode = code;
    return true;
}

bool CSqlCmdExe::ExecuteCmd(const std::vector<std::string>& arguments, std::string& output) {
    return Run(arguments, nullptr, output, nullptr);
}

bool CSqlCmdExe::ExecuteSql(const std::string& server, const std::string& login, const std::string& password,
                            const std::string& database, const std::string& statement, std::string& output,
                            int32_t* exitCode) {
    std::string host, port, error;
    if (!ado::detail::ParsePgDataSource(server, &host, &port, &error)) {
        output = error;
        SDLogPPError("CSqlCmdExe::ExecuteSql: " + error);
        return false;
    }
    std::vector<std::string> args = {"--no-psqlrc", "--no-password", "--set=ON_ERROR_STOP=1", "--quiet"};
    if (!host.empty())
        args.push_back("--host=" + host);
    if (!port.empty())
        args.push_back("--port=" + port);
    if (!login.empty())
        args.push_back("--username=" + login);
    args.push_back(SqlCmdDbNameArgument(database.empty() ? std::string("postgres") : database));
    args.push_back("--command=" + statement);
    return Run(args, &password, output, exitCode);
}

bool CSqlCmdExe::AttachDatabaseFile(const std::string& server, const std::string&, const std::string&,
                                    const std::string& databaseName, const std::string& dataFilePath,
                                    std::string& output) {
    output = "A data file cannot be attached to a database server: a shared case is made on the server from its "
             "backup.";
    SDLogPPError("CSqlCmdExe::AttachDatabaseFile: " + output + " (server " + server + ", database " + databaseName +
                 ", file " + dataFilePath + ")");
    return false;
}
