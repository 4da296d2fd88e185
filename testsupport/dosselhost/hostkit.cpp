#include "testsupport/dosselhost/hostkit.h"

#include "caselib/caseopen/caseopenwizard.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace dosselhost {
namespace {

// A text as an SQL literal.
std::string Literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// The store folds names to their upper case; the names written here are ASCII.
std::string Fold(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Attribute(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace

std::optional<std::string> RunTool(const std::vector<std::string>& args)
{
    int out[2];
    if (args.empty() || pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (spawned != 0) {
        std::fprintf(stderr, "dosselhost: %s could not be started\n", args[0].c_str());
        return std::nullopt;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dosselhost: %s failed\n", args[0].c_str());
        return std::nullopt;
    }
    return text;
}

TempDir::TempDir(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

SettingsStore SettingsStore::OfEnvironment()
{
    const char* dir = std::getenv("QUOVELLA_REGISTRY_DIR");
    return SettingsStore(std::string(dir ? dir : ".") + "/HKCU.sqlite");
}

bool SettingsStore::EnsureSchema()
{
    // The store's own layout (platform/registry/README.md), made as the
    // library would make it when the host writes before the library did.
    const auto version = RunTool({"sqlite3", m_file, "PRAGMA user_version;"});
    if (!version)
        return false;
    if (std::atoi(version->c_str()) != 0)
        return true;
    return RunTool({"sqlite3", m_file,
                    "PRAGMA journal_mode=WAL;"
                    "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, fold TEXT NOT NULL);"
                    "CREATE UNIQUE INDEX keys_child ON keys(parent, fold) WHERE parent IS NOT NULL;"
                    "CREATE TABLE vals(id INTEGER NOT NULL, key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT "
                    "NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
                    "INSERT INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');"
                    "PRAGMA user_version = 3;"})
        .has_value();
}

std::optional<long> SettingsStore::KeyId(const std::string& fullPath, bool create)
{
    long id = 1;
    for (const std::string& name : Split(fullPath)) {
        const std::string where =
            "parent = " + std::to_string(id) + " AND fold = " + Literal(Fold(name));
        if (create) {
            // A new key takes the id above the highest row (a deletion's mark included).
            if (!RunTool({"sqlite3", m_file,
                          "INSERT INTO keys(id, parent, name, fold) SELECT (SELECT max(id) FROM keys) + 1, " +
                              std::to_string(id) + ", " + Literal(name) + ", " + Literal(Fold(name)) +
                              " WHERE NOT EXISTS (SELECT 1 FROM keys WHERE " + where + ");"}))
                return std::nullopt;
        }
        const auto found = RunTool({"sqlite3", m_file, "SELECT id FROM keys WHERE " + where + ";"});
        if (!found || found->empty())
            return std::nullopt;
        id = std::atol(found->c_str());
    }
    return id;
}

bool SettingsStore::PutString(const std::string& key, const std::string& name, const std::string& text)
{
    if (!EnsureSchema())
        return false;
    const std::optional<long> id = KeyId(GetCaseLibraryRegistryKey() + "\\" + key, true);
    if (!id)
        return false;
    const std::string k = std::to_string(*id);
    const std::string data = "X'" + Hex(text) + "00'";
    // A value replaced keeps its place; a new one goes after the key's others.
    return RunTool({"sqlite3", m_file,
                    "UPDATE vals SET type = 1, data = " + data + " WHERE key = " + k + " AND fold = " +
                        Literal(Fold(name)) + ";"
                        "INSERT INTO vals(id, key, name, fold, type, data) SELECT (SELECT coalesce(max(id), 0) + 1 "
                        "FROM vals WHERE key = " + k + "), " + k + ", " + Literal(name) + ", " + Literal(Fold(name)) +
                        ", 1, " + data + " WHERE NOT EXISTS (SELECT 1 FROM vals WHERE key = " + k + " AND fold = " +
                        Literal(Fold(name)) + ");"})
        .has_value();
}

std::optional<std::string> SettingsStore::GetString(const std::string& key, const std::string& name)
{
    const std::optional<long> id = KeyId(GetCaseLibraryRegistryKey() + "\\" + key, false);
    if (!id)
        return std::nullopt;
    const auto hex = RunTool({"sqlite3", m_file,
                              "SELECT hex(data) FROM vals WHERE key = " + std::to_string(*id) + " AND fold = " +
                                  Literal(Fold(name)) + ";"});
    if (!hex || hex->size() < 3)
        return std::nullopt;
    std::string text;
    for (size_t i = 0; i + 1 < hex->size() && (*hex)[i] != '\n'; i += 2)
        text += static_cast<char>(std::stoi(hex->substr(i, 2), nullptr, 16));
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

std::string MakeLocalCase(const std::string& templateFile, const std::string& folder, const std::string& title,
                          const std::string& caseName, const std::string& matter, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    const std::string project = folder + "/" + title + ".qvp";
    const std::string root = folder + "/" + title + ".dir";
    fs::create_directories(root, failed);
    for (const char* name : {"Exhibits", "OCR", "Results", "Transcripts", "Research", "Pleadings", "Outlines",
                             "users.tbl", "StarAnnotations", "Video"})
        fs::create_directories(root + "/" + name, failed);
    if (failed) {
        error = "the content folder " + root + " could not be made: " + failed.message();
        return {};
    }
    if (!fs::copy_file(templateFile, folder + "/" + title + ".mdf", failed)) {
        error = "the template case could not be copied: " + failed.message();
        return {};
    }
    // The project file as the case library writes it: the content folder and
    // the database beside it, an attached local database.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuovellaProject Name=\"" + Attribute(title) +
        "\"><Version VerNum=\"2\"/><Files Path=\"./" + Attribute(title) + ".dir\"/><Properties CaseName=\"" +
        Attribute(caseName) + "\" ClientMatter=\"" + Attribute(matter) +
        "\" Comments=\"\" DateCreated=\"\"/><SecureProperties IsSecure=\"No\" RepositoryUID=\"\" CaseUID=\"\"/>"
        "<DataBase><SqlServer Catalog=\"./" + Attribute(title) + ".mdf\" Local=\"Yes\" Server=\".\\HARLQUOVELLA\"/>"
        "</DataBase></QuovellaProject>\n";
    if (!WriteFile(project, text)) {
        error = "the project file " + project + " could not be written";
        return {};
    }
    return project;
}

}  // namespace dosselhost
