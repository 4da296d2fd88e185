// CSqlCmdExe: the server's console tool, psql, run from an argument vector.
// A login's password never reaches its command line or its environment: it
// goes into a private password file (mode 0600, named by PGPASSFILE, removed
// after the run), and PGPASSWORD is cleared for the child.
//
// Threads: one thread per object. Failures: start and pipe failures throw
// CSDException* (see CExecConsoleProcess) to the caller; everything else is
// the answer and the output text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSqlCmdExe {
public:
    // Finds psql (FindSqlCmdPath); when there is none, logs "Failed to
    // determine the location of SQLCMD.EXE." and keeps an empty path.
    CSqlCmdExe();
    // The tool at path (empty: none), for callers that know it.
    explicit CSqlCmdExe(std::string path);
    virtual ~CSqlCmdExe();

    // psql on PATH, else the newest /usr/lib/postgresql/<version>/bin/psql;
    // empty when there is none.
    static std::string FindSqlCmdPath();
    const std::string& GetPath() const { return m_path; }

    // Runs the tool with these arguments, each passed as it stands; output
    // receives what it wrote. True when the tool was started (whatever its
    // exit code); with no path, logs "SQLCMD.EXE path not set." and answers
    // false.
    bool ExecuteCmd(const std::vector<std::string>& arguments, std::string& output);

    // Runs one statement in database on server (a data source as
    // connections take it: host, "host,port" or a socket folder) with the
    // login, stopping at the first error (exit code not 0, told in
    // *exitCode when given). The database name can only name a database.
    // True when the tool was started; false with a reason in output when the
    // server name cannot be read or the tool is missing.
    bool ExecuteSql(const std::string& server, const std::string& login, const std::string& password,
                    const std::string& database, const std::string& statement, std::string& output,
                    int32_t* exitCode = nullptr);

    // A server keeps no case as a data file of its own that could be
    // attached: always false, with the reason in output.
    bool AttachDatabaseFile(const std::string& server, const std::string& login, const std::string& password,
                            const std::string& databaseName, const std::string& dataFilePath, std::string& output);

private:
    bool Run(const std::vector<std::string>& arguments, const std::string* password, std::string& output,
             int32_t* exitCode);

    std::string m_path;
};
