// Temporary files and folders for tests, and outside tools run the safe way:
// from an argument vector with posix_spawnp, never through a shell.
//
// Ownership: a TempFile or TempDir owns what it made and removes it when it
// goes. Threads: none of this is shared; RunTool may run on several threads
// at once. Failures never throw: a temporary whose creation failed has an
// empty Path(), and RunTool answers nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

using Bytes = std::vector<uint8_t>;

// The folder for temporaries: $TMPDIR when set, otherwise /tmp.
std::string TempRoot();

// A file of our own (mkstemp, mode 0600), removed when the object goes.
class TempFile {
public:
    // Made as <folder>/<prefix>XXXXXX; folder empty: TempRoot().
    explicit TempFile(std::string_view prefix = "qvtest-", std::string folder = {});
    virtual ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Empty when the file could not be made.
    const std::string& Path() const { return m_path; }

    // Replaces the content; false when the file cannot be written whole.
    bool Write(const Bytes& bytes) const;
    bool Write(std::string_view bytes) const;
    // The content; empty when the file cannot be read.
    Bytes Read() const;

private:
    bool WriteRaw(const void* data, size_t size) const;

    std::string m_path;
};

// A folder of our own (mkdtemp, mode 0700), removed with everything in it
// when the object goes, unless Keep() was called.
class TempDir {
public:
    // Made as <parent>/<prefix>XXXXXX; parent empty: TempRoot().
    explicit TempDir(std::string_view prefix = "qvtest-", std::string parent = {});
    virtual ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return m_path; }
    // Leaves the folder in place (to look at what a test wrote).
    void Keep() { m_keep = true; }

private:
    std::string m_path;
    bool m_keep = false;
};

// What becomes of a tool's standard error.
enum class ToolStderr { Discard, Inherit };

// Runs args[0] (looked up on PATH) with args as its argument vector and
// waits for it. Standard input is the bytes given, or /dev/null without
// them; standard error goes to /dev/null unless Inherit is asked. Returns
// the standard output when the tool exits with status 0, nullopt when it
// cannot be started or fails.
std::optional<Bytes> RunTool(const std::vector<std::string>& args,
                             const std::optional<Bytes>& input = std::nullopt,
                             ToolStderr errors = ToolStderr::Discard);
// The same, with the output as text.
std::optional<std::string> RunToolText(const std::vector<std::string>& args,
                                       const std::optional<Bytes>& input = std::nullopt,
                                       ToolStderr errors = ToolStderr::Discard);

// Whether a program of that name (or that path, when it holds a slash) can
// be run; for GTEST_SKIP when an optional outside tool is missing.
bool ToolAvailable(const std::string& name);

// The same for a check part way through a test: when the tool is missing the
// running test is marked skipped ("<name> not installed") and false comes
// back; the test goes on, and its other checks still count. Call it from the
// test's thread. scripts/install-deps installs every tool a test names.
bool ToolOrSkip(const std::string& name);

}  // namespace qvtest
