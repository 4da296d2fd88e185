#include "foundation/lservername.h"

#include <gtest/gtest.h>

using QVFC::LString;

TEST(ServerName, NormalizeTable)
{
    const struct {
        const char* name;
        const char* instance;
        const char* expected;
    } rows[] = {
        {"host", "inst", "host\\inst"},
        {"host", "", "host"},
        {"host\\MSSQLSERVER", "inst", "host"},
        {"host\\mssqlserver", "", "host"},
        {"host\\other", "inst", "host\\other"},
        {"MSSQLSERVER", "inst", "MSSQLSERVER"},
        {"\\\\host", "inst", "\\\\host\\inst"},        // no instance part yet
        {"\\\\host\\inst", "x", "\\\\host\\inst"},     // has one
        {"\\\\host\\MSSQLSERVER", "x", "host"},        // rebuilt from pieces
        {"a\\\\MSSQLSERVER\\b", "x", "a\\b"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(LString(r.name) + " + " + r.instance);
        EXPECT_EQ(QVFC::NormalizeServerName(r.name, r.instance), r.expected);
    }
}

TEST(ServerName, SplitReportsParts)
{
    bool hasInstance = true;
    bool namesDefault = true;
    EXPECT_EQ(QVFC::SplitServerName("host", &hasInstance, &namesDefault), "host");
    EXPECT_FALSE(hasInstance);
    EXPECT_FALSE(namesDefault);
    EXPECT_EQ(QVFC::SplitServerName("MSSQLServer", &hasInstance, &namesDefault), "MSSQLServer");
    EXPECT_FALSE(hasInstance);
    EXPECT_TRUE(namesDefault);
    EXPECT_EQ(QVFC::SplitServerName("h\\MSSQLSERVER", nullptr, nullptr), "h");
}

TEST(ServerName, Defaults)
{
    EXPECT_EQ(QVFC::DefaultSqlInstanceName(), "MSSQLSERVER");
}
