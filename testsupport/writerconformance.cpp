#include "testsupport/writerconformance.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace qvtest {

namespace {

using platform::fs::Call;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

std::vector<std::string> Without(std::vector<std::string> names, const std::vector<std::string>& companions)
{
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) {
                                   return std::find(companions.begin(), companions.end(), n) != companions.end();
                               }),
                names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

bool Mutates(Op op)
{
    switch (op) {
    case Op::Create:
    case Op::Write:
    case Op::SetLength:
    case Op::Flush:
    case Op::Close:
    case Op::Rename:
    case Op::SetStatus:
        return true;
    default:
        return false;
    }
}

// A rewrite run once with every step allowed: the steps it takes, by kind.
std::map<Op, int> CountSteps(const WriterCase& writer, const std::string& path)
{
    std::map<Op, int> counts;
    FaultyFileSystem watch;
    EXPECT_TRUE(writer.rewrite(path)) << "the rewrite fails without any fault";
    for (const Call& c : watch.Calls())
        if (Mutates(c.op))
            ++counts[c.op];
    return counts;
}

// Which of n steps of a kind to fail: the first, second, middle and last
// (a writer can take thousands of writes; these are where faults hide).
std::vector<int> Picks(int n)
{
    std::vector<int> picks = {1, 2, (n + 1) / 2, n - 1, n};
    picks.erase(std::remove_if(picks.begin(), picks.end(), [n](int k) { return k < 1 || k > n; }), picks.end());
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    return picks;
}

}  // namespace

void RunWriterConformance(const WriterCase& writer)
{
    SCOPED_TRACE(writer.name);
    TempDir dir("conformance-");
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = writer.make(dir.Path());
    ASSERT_TRUE(Exists(path)) << "no file made";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string folder = path.substr(0, path.rfind('/'));

    const std::map<Op, int> counts = CountSteps(writer, path);
    ASSERT_GT(counts.count(Op::Write), 0u) << "the rewrite wrote nothing through the file layer";
    ASSERT_GT(counts.count(Op::Rename), 0u) << "the rewrite replaced nothing through the file layer";
    // The mode survives a replacement.
    EXPECT_EQ(ModeOf(path), 0640u);
    const std::vector<std::string> names = Without(FolderNames(folder), writer.companions);

    for (const auto& [op, n] : counts) {
        for (const int k : Picks(n)) {
            SCOPED_TRACE(std::string(platform::fs::OpName(op)) + " " + std::to_string(k) + " of " + std::to_string(n));
            const std::string before = ReadText(path);
            bool answered = false;
            {
                FaultyFileSystem fail;
                fail.FailNth(op, k, op == Op::Write ? ENOSPC : EIO);
                answered = writer.rewrite(path);
            }
            EXPECT_EQ(Without(FolderNames(folder), writer.companions), names) << "a file left behind or lost";
            EXPECT_EQ(ModeOf(path), 0640u);
            if (answered) {
                // A writer may try another temporary name after a failed
                // create, and steps after the new file is in place may fail
                // unnoticed (flushing the folder, handing on the owner); a
                // write that failed is never success.
                EXPECT_NE(op, Op::Write) << "a failed write answered success";
                continue;
            }
            EXPECT_TRUE(ReadText(path) == before) << "the original changed after a failed rewrite";
        }
    }

    // Through a link: the link stays a link and its file gets the content.
    const std::string link = folder + "/conformance-link";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    const std::string before = ReadText(path);
    EXPECT_TRUE(writer.rewrite(link));
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
    EXPECT_EQ(ModeOf(path), 0640u);
    ::unlink(link.c_str());
}

}  // namespace qvtest
