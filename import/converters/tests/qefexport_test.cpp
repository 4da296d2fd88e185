// An exchange package written by the case export, unpacked by the package
// reader: its members and bytes are those unzip gives, and its portable
// transcript format member converts to the testimony's pages.
#include "import/converters/converters.h"
#include "import/converters/ptfdata.h"

#include "bundlebuild/exports/caseexportqef.h"
#include "bundlebuild/exports/tests/casefixture.h"
#include "transcript/txfile.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using namespace caseexporttest;

// Maps each regular file below root, by its path relative to root, to its bytes, so two unpacked
// trees can be compared with one ==. Directories add no entry, so an empty one makes no
// difference.
std::map<std::string, std::string> Members(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        // is_regular_file() follows links, so a link to a file needs the second test to be left
        // out.
        if (!it->is_regular_file() || it->is_symlink())
            continue;
        const std::string rel = std::filesystem::relative(it->path(), root).string();
        // Only a lpf.zip directly in root is left out; "sub/lpf.zip" would still be compared.
        if (rel != "lpf.zip")
            out[rel] = qvtest::ReadText(it->path().string());
    }
    return out;
}

class QefPackageTest : public CaseExportFixture {};

TEST_F(QefPackageTest, CaseExportPackageUnpacksAsUnzipDoes)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    MakeBundle("Day one");
    const std::string package = Out("depo.qef");
    MessageLog shown;
    ASSERT_EQ(RunExport([&] { CPubCaseExportQEF().ExportFromBundle(package, &Bundle(), CContentId(7, kTx)); }),
              nullptr);
    const std::string ours = P("ours");
    const std::string theirs = P("theirs");
    std::filesystem::create_directories(ours);
    std::filesystem::create_directories(theirs);
    CLPFile reader;
    int32_t count = 0;
    ASSERT_TRUE(reader.Extract(package, ours, count)) << XErrGetCode();
    // The shell takes package as $0 and theirs as $1. Status 1 is unzip's warning with the work
    // completed, so 0 and 1 both pass.
    ASSERT_TRUE(qvtest::RunTool({"sh", "-c", "unzip -o -qq \"$0\" -d \"$1\"; test $? -le 1", package, theirs}));
    const auto members = Members(ours);
    EXPECT_TRUE(members == Members(theirs));
    // The reader's own count has to match the files found on disk, lpf.zip not included.
    EXPECT_EQ(count, static_cast<int32_t>(members.size()));
    ASSERT_TRUE(members.count("transcript.ptf"));

    // Declared before the converter, which is given their addresses, so they are destroyed after
    // it.
    CTXAuxData aux;
    CPtfData data;
    CTXLineMap lineMap;
    CPtfToPvxConverter converter(&aux, &data);
    converter.SetSourceFile(ours + "/transcript.ptf");
    converter.SetOutputFile(P("working.ptx"));
    converter.SetLineMap(&lineMap);
    ASSERT_TRUE(converter.Convert()) << XErrGetCode();
    EXPECT_EQ(converter.GetPageCount(), 3);  // the testimony's three pages
    // Reopening the output checks the pages actually written, apart from the converter's own
    // count.
    CTXFile file;
    ASSERT_TRUE(file.Open(P("working.ptx"), CTranscriptKey()));
    EXPECT_EQ(file.GetPageCount(), 3);
}

}  // namespace
