// The exhibit files of the case exports when a package cannot be opened or
// its file not copied: each exporter's own answer, read back from what it
// wrote (zip members by Python's zipfile, the Sanction case by sqlite3).
#include "bundlebuild/exports/caseexportmdb.h"
#include "bundlebuild/exports/caseexportqef.h"
#include "bundlebuild/exports/caseexportsbf.h"

#include "bundlebuild/exports/tests/casefixture.h"
#include "bundlebuild/saveas.h"
#include "platform/fs/faultfs.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace caseexporttest;
using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;

// The members of a zip archive (a header before it allowed), one a line.
constexpr const char* kMemberLister = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename.split('\\')[-1])
)";

// The named member's content.
constexpr const char* kMemberReader = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    if i.filename.endswith(sys.argv[2]):
        sys.stdout.write(z.read(i).decode('utf-8'))
)";

// Spoils the native exhibit's package when the export comes to its file
// (the second exhibit in every export), after its details were read.
struct SpoilAtSecondExhibit {
    std::string package;
    static int Callback(const char*, const char* status, int32_t, void* context)
    {
        auto* self = static_cast<SpoilAtSecondExhibit*>(context);
        if (std::string(status).find("Exporting exhibit 2") != std::string::npos)
            qvtest::WriteText(self->package, "no package at all");
        return 0;
    }
};

class CaseExhibitFileTest : public CaseExportFixture {
protected:
    template <class Exporter>
    CaughtException<CCaseExportException> Export(const std::string& path, const CContentId& id, bool spoil)
    {
        SpoilAtSecondExhibit spoiler{m_manager->GetExhibitsFolder() + kNativeExhibit + ".pex"};
        return RunExport([&] {
            Exporter exporter;
            if (spoil)
                exporter.SetProgressCallback(&SpoilAtSecondExhibit::Callback, &spoiler);
            exporter.ExportFromBundle(path, &Bundle(), id);
        });
    }
    static std::vector<std::string> Members(const std::string& archive)
    {
        std::vector<std::string> names;
        const std::string text = qvtest::RunToolText({"python3", "-c", kMemberLister, archive}).value_or("");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            names.push_back(text.substr(start, end - start));
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

// Summation: a package that does not open is not written; the archive goes
// on without it (traninfo.xml names no file for it) and tells nobody.
TEST_F(CaseExhibitFileTest, SummationGoesOnWithoutAnExhibitThatDoesNotOpen)
{
    if (!qvtest::ToolOrSkip("python3"))
        return;
    MakeBundle("Day one");
    MessageLog shown;
    const auto error = Export<CPubCaseExportSBF>(Out("depo.sbf"), CContentId(7, kTx), true);
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::vector<std::string> members = Members(Out("depo.sbf"));
    EXPECT_TRUE(Has(members, "Photo 1.tif"));
    EXPECT_FALSE(Has(members, "Brief"));
    const std::string info =
        qvtest::RunToolText({"python3", "-c", kMemberReader, Out("depo.sbf"), "traninfo.xml"}).value_or("");
    EXPECT_NE(info.find("file=\"Photo 1.tif\""), std::string::npos) << info;
    EXPECT_EQ(info.find("file=\"Brief\""), std::string::npos) << info;
    EXPECT_TRUE(shown.messages.empty());
}

// The exchange package: the exhibit is left out with its list entries and
// named in the message at the end.
TEST_F(CaseExhibitFileTest, ExchangePackageNamesAnExhibitThatDoesNotOpen)
{
    if (!qvtest::ToolOrSkip("python3"))
        return;
    MakeBundle("Day one");
    MessageLog shown;
    const auto error = Export<CPubCaseExportQEF>(Out("depo.qef"), CContentId(7, kTx), true);
    ASSERT_EQ(error, nullptr) << error->GetUserString();
    const std::vector<std::string> members = Members(Out("depo.qef"));
    EXPECT_TRUE(Has(members, "Photo 1.tif"));
    EXPECT_FALSE(Has(members, "brief.txt"));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("\nBrief"), std::string::npos) << shown.messages[0];
}

// The Sanction case: a package that does not open counts as written (its
// rows stay, the file can be put in place later) and the case goes on; a
// file that cannot be copied ends the exhibits with "Failed to export
// case!", keeping those written before.
TEST_F(CaseExhibitFileTest, SanctionCaseKeepsRowsOfAnExhibitThatDoesNotOpenAndStopsAtAFailedCopy)
{
    MakeBundle();
    const std::string package = m_manager->GetExhibitsFolder() + kNativeExhibit + ".pex";
    const std::string packageBytes = qvtest::ReadText(package);
    {
        MessageLog shown;
        const auto error = Export<CPubCaseExportMDB>(Out("Smith.mdb"), CContentId(), true);
        ASSERT_EQ(error, nullptr) << error->GetUserString();
        EXPECT_EQ(Sql(Out("Smith/case.mdb"), "SELECT ID FROM MISCEX"), "Brief");
        EXPECT_EQ(Names(Out("Smith/CaseItems/Other")), std::vector<std::string>{});
        // Only the missing second video is told.
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_EQ(shown.messages[0].find("Failed to export case!"), std::string::npos);
    }
    qvtest::WriteText(package, packageBytes);
    MessageLog shown;
    {
        FaultyFileSystem fs([](const Call& c) {
            return c.op == Op::Write && c.path.find("/CaseItems/Other/") != std::string::npos ? Fault::Error(ENOSPC)
                                                                                              : Fault::None();
        });
        ASSERT_EQ(Export<CPubCaseExportMDB>(Out("Jones.mdb"), CContentId(), false), nullptr);
    }
    // (The missing second video is told after it.)
    ASSERT_FALSE(shown.messages.empty());
    EXPECT_EQ(shown.messages.front(), "Failed to export case!");
    EXPECT_EQ(Sql(Out("Jones/case.mdb"), "SELECT count(*) FROM DOCUMENTS"), "2");
    EXPECT_EQ(Sql(Out("Jones/case.mdb"), "SELECT count(*) FROM MISCEX"), "0");
}

}  // namespace
