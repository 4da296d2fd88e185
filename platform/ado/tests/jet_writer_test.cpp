// Jet 4.0 files made by the writer, read back by mdbtools (the outside
// reader) and by a decoder of the index pages written here from mdbtools'
// description of the format, not from the writer.
#include "platform/ado/jet_writer.h"

#include "platform/ado/comerror.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ado;
using namespace ado::jet;

namespace {

std::string WriteFile(const qvtest::TempDir& dir, const Writer& writer, const std::string& name = "t.mdb")
{
    const std::string path = dir.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << writer.Build();
    return path;
}

bool HaveMdbTools()
{
    return qvtest::ToolAvailable("mdb-export") && qvtest::ToolAvailable("mdb-tables") && qvtest::ToolAvailable("mdb-ver");
}

}  // namespace

TEST(JetWriter, SmokeReadByMdbtools)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools programs missing";
    Writer w;
    w.CreateTable("Main", {{"Index", ColumnType::Long, 0, true}, {"Text", ColumnType::Text, 255}, {"Flag", ColumnType::Boolean}},
                  {{"Index", "Index", true, true, true}});
    w.AddRow("Main", {{"Text", Variant("hello")}, {"Flag", Variant(true)}});
    w.AddRow("Main", {{"Text", Variant("x")}});
    qvtest::TempDir dir("jetw-");
    const std::string path = WriteFile(dir, w);
    auto ver = qvtest::RunToolText({"mdb-ver", path});
    ASSERT_TRUE(ver);
    EXPECT_EQ(*ver, "JET4\n");
    auto tables = qvtest::RunToolText({"mdb-tables", "-1", path});
    ASSERT_TRUE(tables);
    EXPECT_EQ(*tables, "Main\n");
    auto rows = qvtest::RunToolText({"mdb-export", path, "Main"});
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "Index,Text,Flag\n1,\"hello\",1\n2,\"x\",0\n");
}
