// What the case library's host program brings of its own, with nothing of
// the product's: outside tools run from an argument vector, a temporary
// folder, the user's settings written into the store the library reads
// (through the sqlite3 tool, in the store's documented layout), and a local
// case made from the template case as the user's settings point at it.
//
// Failures: every call returns false (or nullopt) and leaves its reason in
// the text it is given or on stderr; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dosselhost {

// Runs a program found on PATH with the arguments (never a shell); its
// standard output when it exits 0.
std::optional<std::string> RunTool(const std::vector<std::string>& args);

// A private folder (mkdtemp, 0700) removed with what it holds.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "dosselhost-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The user's settings store of the library: $QUOVELLA_REGISTRY_DIR/HKCU.sqlite.
// Keys are backslash paths below the case library's settings key
// (GetCaseLibraryRegistryKey), as the option pages and dialogs write them.
class SettingsStore {
public:
    explicit SettingsStore(std::string file) : m_file(std::move(file)) {}
    // The store of the folder QUOVELLA_REGISTRY_DIR names.
    static SettingsStore OfEnvironment();

    // A text value (REG_SZ with its terminating zero) of the key below the
    // library's settings key, the key made level by level as needed.
    bool PutString(const std::string& key, const std::string& name, const std::string& text);
    // The text value, or nullopt when the key or value is missing.
    std::optional<std::string> GetString(const std::string& key, const std::string& name);
    const std::string& File() const { return m_file; }

private:
    bool EnsureSchema();
    std::optional<long> KeyId(const std::string& fullPath, bool create);
    std::string m_file;
};

// A local case of the template case: <folder>/<title>.qvp, its database
// <title>.mdf (a copy of the template) and its content folder <title>.dir,
// with the project's properties; the project file's path, or "" with the
// reason in error.
std::string MakeLocalCase(const std::string& templateFile, const std::string& folder, const std::string& title,
                          const std::string& caseName, const std::string& matter, std::string& error);

// Writes text to path whole; false when it could not.
bool WriteFile(const std::string& path, const std::string& text);

}  // namespace dosselhost
