// Command lines in the Windows form split into argument vectors.
#include "util/cmdline.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(CmdLineTest, SplitRows) {
    struct Row {
        const char* line;
        Args args;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"\"C:\\Program Files\\x.exe\" a b", {"C:\\Program Files\\x.exe", "a", "b"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\b", {"p", "a\\\\b"}},
        {"p a\\\"b", {"p", "a\"b"}},
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p \"\"", {"p", ""}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"C:\\dir\\prog.exe \tx", {"C:\\dir\\prog.exe", "x"}},
        {"p \"unterminated arg", {"p", "unterminated arg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(SplitCommandLine(row.line), row.args);
    }
}

TEST(CmdLineTest, QuoteRoundTrips) {
    const Args samples = {"plain", "", "a b", "a\"b", "trail\\", "a\\\"b", "x\\\\ y\\", "tab\there"};
    for (const std::string& s : samples) {
        SCOPED_TRACE(s);
        std::string line = "prog " + QuoteCommandLineArgument(s);
        Args args = SplitCommandLine(line);
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[1], s);
    }
}

}  // namespace
