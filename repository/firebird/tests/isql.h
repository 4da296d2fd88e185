// isql-fb as the tests' outside reader of repository databases: scripts run
// from a file, list output read back as rows of named values.
#pragma once

#include "repository/firebird/tests/rows.h"
#include "testsupport/tool.h"

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qvdbtest {

inline std::string Trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// isql's list output (SET LIST ON): one "NAME value" line per column, rows
// apart by a blank line (or by a name coming again).
inline Rows ParseList(const std::string& output)
{
    Rows rows;
    Row row;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (Trim(line).empty()) {
            if (!row.empty())
                rows.push_back(std::move(row));
            row.clear();
            continue;
        }
        const auto gap = line.find_first_of(" \t");
        const std::string name = line.substr(0, gap);
        const std::string value = gap == std::string::npos ? std::string() : Trim(line.substr(gap));
        if (row.count(name)) {
            rows.push_back(std::move(row));
            row.clear();
        }
        row[name] = value;
    }
    if (!row.empty())
        rows.push_back(std::move(row));
    return rows;
}

// Runs a script on a database (a path, or "host/port:path" with the
// password in ISC_PASSWORD) as SYSDBA, stopping at the first error; the
// output, or nullopt when isql failed. The script goes through a file:
// from standard input isql drops bytes above 127.
inline std::optional<std::string> RunIsql(const std::string& database, const std::string& sql,
                                          qvtest::ToolStderr errors = qvtest::ToolStderr::Inherit)
{
    qvtest::TempFile script("qvdb-sql-");
    if (script.Path().empty() || !script.Write(sql))
        return std::nullopt;
    return qvtest::RunToolText({"isql-fb", "-q", "-b", "-user", "SYSDBA", database, "-i", script.Path()},
                               std::nullopt, errors);
}

// create-repository.sh with its options, the database and the name.
inline std::optional<std::string> CreateRepository(const std::vector<std::string>& options,
                                                   const std::string& database,
                                                   const std::optional<std::string>& name = std::nullopt)
{
    std::vector<std::string> args = {"sh", std::string(QVDB_SQL_DIR) + "/create-repository.sh"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(database);
    if (name)
        args.push_back(*name);
    return qvtest::RunToolText(args, std::nullopt, qvtest::ToolStderr::Inherit);
}

}  // namespace qvdbtest
