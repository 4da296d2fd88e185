// Sanction databases for the tests, made by the sqlite3 tool from the
// schema script in data/ and rows given as SQL, and rows read back by the
// same tool (-csv), so that the reader is checked against another reader.
#pragma once

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace sanctiontest {

inline std::string SchemaSql() {
    return qvtest::ReadText(QV_SANCTION_TEST_DATA "/sanction_schema.sql");
}

// A new database at path from the schema and rows (SQL statements).
inline bool MakeDatabase(const std::string& path, const std::string& rows, bool withSchema = true) {
    const std::string script = "BEGIN;\n" + (withSchema ? SchemaSql() : std::string()) + rows + "COMMIT;\n";
    return qvtest::RunTool({"sqlite3", "-bail", path}, qvtest::Bytes(script.begin(), script.end())).has_value();
}

// sqlite3 -csv of query: rows of fields (no field of the query may need
// quoting; texts are asked for as hex()).
inline std::optional<std::vector<std::vector<std::string>>> Csv(const std::string& path, const std::string& query) {
    const auto out = qvtest::RunToolText({"sqlite3", "-csv", path, query});
    if (!out)
        return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(*out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, ','))
            fields.push_back(field == "\"\"" ? std::string() : field);  // an empty text is quoted
        if (!line.empty() && line.back() == ',')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

inline std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Lines of a Main table: (Index, Timecode or NULL, Temp, PageNum, LineNum, Text).
inline std::string MainRow(int index, const char* timecode, const char* temp, int page, int line,
                           const std::string& text) {
    std::string quoted;
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return "INSERT INTO Main (\"Index\", Timecode, TimeStamp, Temp, PageNum, LineNum, NoDisplay, Text) VALUES (" +
           std::to_string(index) + ", " + timecode + ", NULL, '" + temp + "', " + std::to_string(page) + ", " +
           std::to_string(line) + ", 0, '" + quoted + "');\n";
}

}  // namespace sanctiontest
