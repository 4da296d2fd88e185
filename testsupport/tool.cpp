/*
 * Gives tests temporaries that vanish with their objects, and runs outside programs with their
 * output captured. RunTool joins the two: it puts the input in a TempFile, gives that path to
 * spawn::Run as standard input, and turns a zero exit into the captured bytes, which RunToolText
 * converts to a string. An empty m_path marks a temporary that was not made, and the methods that
 * use the path test it first. ToolAvailable searches without running anything, and ToolOrSkip
 * turns a miss into a skipped test.
 */
#include "testsupport/tool.h"

#include "platform/spawn/spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qvtest {

namespace {

// <folder>/<prefix>XXXXXX, the template mkstemp and mkdtemp fill in.
std::string Template(std::string_view prefix, const std::string& folder)
{
    return (folder.empty() ? TempRoot() : folder) + "/" + std::string(prefix) + "XXXXXX";
}

}  // namespace

std::string TempRoot()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// ---- TempFile ----

TempFile::TempFile(std::string_view prefix, std::string folder)
{
    std::string name = Template(prefix, folder);
    // mkstemp writes the final name over the X's, so it needs a writable buffer of our own.
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return;
    // mkstemp makes 0600 under glibc; the explicit mode holds for any umask
    // or library.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        ::unlink(name.c_str());
        return;
    }
    ::close(fd);
    // Set last, so the early returns leave the path empty and the destructor has nothing to
    // unlink.
    m_path = name;
}

TempFile::~TempFile()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool TempFile::Write(const Bytes& bytes) const
{
    return WriteRaw(bytes.data(), bytes.size());
}

bool TempFile::Write(std::string_view bytes) const
{
    return WriteRaw(bytes.data(), bytes.size());
}

bool TempFile::WriteRaw(const void* data, size_t size) const
{
    if (m_path.empty())
        return false;
    // There is no O_CREAT: a file deleted in the meantime is not made again, and the write fails.
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        // One call may take only part of the data, so done carries the offset into the next.
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // close comes first in the test so that it runs even after a short write, and because it can
    // report a delayed write error.
    return ::close(fd) == 0 && done == size;
}

Bytes TempFile::Read() const
{
    Bytes bytes;
    const int fd = m_path.empty() ? -1 : ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

// ---- TempDir ----

TempDir::TempDir(std::string_view prefix, std::string parent)
{
    std::string name = Template(prefix, parent);
    if (::mkdtemp(name.data()) != nullptr)
        m_path = name;
}

TempDir::~TempDir()
{
    if (m_path.empty() || m_keep)
        return;
    // With an error_code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// ---- tools ----

std::optional<Bytes> RunTool(const std::vector<std::string>& args, const std::optional<Bytes>& input,
                             ToolStderr errors)
{
    if (args.empty())
        return std::nullopt;
    // The input goes through a file, so a tool that writes before it has
    // read everything cannot block against us.
    std::optional<TempFile> in;
    // The TempFile is declared outside this block so that it still exists while the tool runs.
    if (input) {
        in.emplace("qvtest-stdin-");
        if (!in->Write(*input))
            return std::nullopt;
    }
    spawn::Options options;
    options.stdinPath = in ? in->Path() : std::string("/dev/null");
    options.out = spawn::Output::Capture;
    options.err = errors == ToolStderr::Discard ? spawn::Output::Discard : spawn::Output::Inherit;
    const spawn::Result result = spawn::Run(args, options);
    // Output captured before a failing exit is dropped; an empty result therefore means success
    // with no output.
    if (!result.ExitedZero())
        return std::nullopt;
    return Bytes(result.captured.begin(), result.captured.end());
}

std::optional<std::string> RunToolText(const std::vector<std::string>& args, const std::optional<Bytes>& input,
                                       ToolStderr errors)
{
    const auto output = RunTool(args, input, errors);
    if (!output)
        return std::nullopt;
    return std::string(output->begin(), output->end());
}

bool ToolAvailable(const std::string& name)
{
    if (name.empty())
        return false;
    const auto runnable = [](const std::filesystem::path& candidate) {
        struct stat st;
        // The regular-file test is needed because access grants X_OK on a folder that may be
        // searched.
        return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos)
        return runnable(name);
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    // An empty PATH entry means the current folder: "/usr/bin::/bin" also tries "./name".
    while (std::getline(dirs, dir, ':'))
        if (runnable(std::filesystem::path(dir.empty() ? "." : dir) / name))
            return true;
    return false;
}

bool ToolOrSkip(const std::string& name)
{
    if (ToolAvailable(name))
        return true;
    // GTEST_SKIP returns from the function it is written in: here the lambda,
    // so that the caller's test carries on.
    [&name] { GTEST_SKIP() << name << " not installed"; }();
    return false;
}

}  // namespace qvtest
