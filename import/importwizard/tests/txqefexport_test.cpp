// An exchange package written by the case export, taken apart by the
// wizard (the members unpacked by the unzip program, as the fake reader
// does): the sources and the exhibit map the package step makes of it.
#include "import/importwizard/core/sourcekind.h"
#include "import/importwizard/qvtxwiz.h"

#include "bundlebuild/exports/caseexportqef.h"
#include "bundlebuild/exports/tests/casefixture.h"
#include "testsupport/impwiz/fakeconverters.h"
#include "transcript/sessionmgr.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace caseexporttest;

class QefImportTest : public CaseExportFixture {};

TEST_F(QefImportTest, CaseExportPackageBecomesTheListedSources)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    MakeBundle("Day one");
    const std::string package = Out("depo.qef");
    MessageLog shown;
    ASSERT_EQ(RunExport([&] { CPubCaseExportQEF().ExportFromBundle(package, &Bundle(), CContentId(7, kTx)); }),
              nullptr);
    EXPECT_EQ(DetectSourceKind(package), kSrcExchange);

    impwiz::ScopedFakeConverters fakes;
    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, CTXImportWizard::kModeImport, 0, false,
                          std::string());
    wizard.m_sources.resize(1);
    wizard.m_sources[0].strSourcePath = package;
    wizard.m_sources[0].nKind = kSrcExchange;
    std::string path = package;
    ASSERT_TRUE(wizard.ImportExchangeFile(path, wizard.m_sources)) << XErrGetHandler()->GetMessage();
    const CTxImportDataList& sources = wizard.m_sources;
    ASSERT_GE(sources.size(), 2u);
    // No text or XML member: the PTF is the transcript, its report beside it.
    EXPECT_EQ(sources[1].nKind, kSrcPtf);
    EXPECT_TRUE(sources[1].strSourcePath.ends_with("transcript.ptf"));
    EXPECT_TRUE(wizard.m_bReportBesideXml);
    EXPECT_TRUE(sources[0].bElectronicTranscript);
    std::map<int32_t, int> kinds;
    for (size_t i = 2; i < sources.size(); ++i) {
        ++kinds[sources[i].nKind];
        EXPECT_FALSE(sources[i].strSourcePath.ends_with(".eex")) << sources[i].strSourcePath;
        EXPECT_FALSE(sources[i].strSourcePath.ends_with(".ptf")) << sources[i].strSourcePath;
    }
    EXPECT_EQ(kinds[kSrcParvex], 1);
    EXPECT_EQ(kinds[kSrcExhibitList], 1);
    EXPECT_EQ(kinds[kSrcVideo], 1);
    EXPECT_GE(kinds[kSrcExhibit], 1);
    // Every exhibit member is in the map, by its name in lower case.
    for (const STXImportSource& s : sources)
        if (s.nKind == kSrcExhibit) {
            std::string key = s.strTitle.substr(0, s.strTitle.rfind('.'));
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(sources[1].exhibits.count(key), 1u) << key;
        }
    // The package's own transcript is the one written out.
    STXImportSource record = sources[1];
    bool notify = false;
    ASSERT_TRUE(wizard.ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    EXPECT_TRUE(VerifyTranscriptChecksum(record.strOutputPath));
    CTXSessionMgr sessions;
    EXPECT_EQ(sessions.GetPageCount(record.strOutputPath, CTranscriptKey()), 3);  // the testimony's three pages
}

// The same package through the real package reader and portable
// transcript format converter.
TEST_F(QefImportTest, CaseExportPackageThroughTheRealConverters)
{
    MakeBundle("Day one");
    const std::string package = Out("depo.qef");
    MessageLog shown;
    ASSERT_EQ(RunExport([&] { CPubCaseExportQEF().ExportFromBundle(package, &Bundle(), CContentId(7, kTx)); }),
              nullptr);
    CQVTxImportWiz wizard(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, CTXImportWizard::kModeImport, 0, false,
                          std::string());
    wizard.m_sources.resize(1);
    wizard.m_sources[0].strSourcePath = package;
    wizard.m_sources[0].nKind = kSrcExchange;
    std::string path = package;
    ASSERT_TRUE(wizard.ImportExchangeFile(path, wizard.m_sources)) << XErrGetHandler()->GetMessage();
    ASSERT_GE(wizard.m_sources.size(), 2u);
    STXImportSource record = wizard.m_sources[1];
    EXPECT_EQ(record.nKind, kSrcPtf);
    bool notify = false;
    ASSERT_TRUE(wizard.ImportSource(record, notify, true)) << XErrGetHandler()->GetMessage();
    CTXSessionMgr sessions;
    EXPECT_EQ(sessions.GetPageCount(record.strOutputPath, CTranscriptKey()), 3);
}

}  // namespace
