// The open and summary pages in the real case-edition wizard: a bundle
// description typed, checked, handed to the host and listed; Again leads
// back to an empty open page.
#include "import/importwizard/qvtxwiz.h"

#include "import/importwizard/tests/pagetestwizard.h"

#include <QTreeWidget>

namespace {

using pagetest::BundleXml;
using pagetest::PageTest;

struct SCaseHost {
    std::vector<std::vector<std::string>> runs;
};

int32_t AddCaseSources(void*, uintptr_t user, std::vector<STXImportSource>* sources)
{
    std::vector<std::string> names;
    for (STXImportSource& source : *sources)
        names.push_back(source.strFileName);
    reinterpret_cast<SCaseHost*>(user)->runs.push_back(names);
    // The host refuses the second transcript as already in the case.
    if (sources->size() > 2)
        (*sources)[2].strStatus = "ADDITEMEXISTS";
    return 1;
}

using CaseEditionWizard = PageTest;

TEST_F(CaseEditionWizard, BundleRunThroughTheOpenAndSummaryPages)
{
    SCaseHost host;
    CQVTxImportWiz wizard(nullptr, nullptr, reinterpret_cast<uintptr_t>(&host), {}, nullptr, 0, 0,
                          CTXImportWizard::kModeImport, 0, false, "Software\\Quovella\\PageTest");
    wizard.m_pfnAddSources = &AddCaseSources;
    wizard.m_hostUser = reinterpret_cast<uintptr_t>(&host);
    ASSERT_TRUE(wizard.Create());
    auto* open = dynamic_cast<CQvTxOpenPage*>(wizard.GetCurrentPage());
    ASSERT_NE(open, nullptr);

    const std::string bundle = Write("bundle.xml", BundleXml(3));
    open->GetPathEdit()->setText(QString::fromStdString(bundle));
    ASSERT_TRUE(wizard.Next());
    auto* summary = dynamic_cast<CTXMultiSummaryPage*>(wizard.GetCurrentPage());
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(host.runs.size(), 1u);
    EXPECT_EQ(host.runs[0].size(), 4u);  // the description and its three transcripts
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("already exists in the case"), std::string::npos);
    EXPECT_TRUE(wizard.m_sources.empty());
    EXPECT_EQ(qvtest::ReadText(bundle), BundleXml(3));
    EXPECT_EQ(wizard.GetNextButton()->text(), QString("<< &Again"));
    EXPECT_TRUE(wizard.GetNextButton()->isEnabled());

    // Again: the open page, empty list, its stored folder shown.
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.GetCurrentPage(), open);
    EXPECT_EQ(open->GetPathEdit()->text(), QString::fromStdString(m_dir.Path() + "/"));
    EXPECT_TRUE(wizard.m_sources.empty());
}

}  // namespace
