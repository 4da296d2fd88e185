// The case library's host, started by hand: shows the case-open wizard on
// the display and prints what it read back.
//   dosselhost [--sample]
//   dosselhost --reports <project file> <folder>   (reportroad.h)
//   dosselhost --realtime KIND SOURCE RTXPATH SECONDS (realtimeroad.h)
// --sample lists a local case made from the template case (in a folder of
// its own, with the settings in a store of their own unless
// QUOVELLA_REGISTRY_DIR names one), so a fresh account has a case to open.
#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/reportroad.h"
#include "testsupport/dosselhost/realtimeroad.h"

#include "caselib/caseopen/caseopenwizard.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--reports") == 0)
        return dosselhost::ReportRoad(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--realtime") == 0)
        return dosselhost::RealtimeMain(argc, argv);
    const bool sample = argc > 1 && std::strcmp(argv[1], "--sample") == 0;
    std::unique_ptr<dosselhost::TempDir> home;
    if (sample) {
        home = std::make_unique<dosselhost::TempDir>("dosselhost-sample-");
        if (std::getenv("QUOVELLA_REGISTRY_DIR") == nullptr)
            setenv("QUOVELLA_REGISTRY_DIR", home->Path().c_str(), 1);
        std::string error;
        const std::string project =
            dosselhost::MakeLocalCase(QV_CASE_TEMPLATE, home->Path(), "Sample", "Sample v Host", "S-1", error);
        dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
        if (project.empty() || !store.PutString("Settings\\LocalCases\\1", "Name", "Sample") ||
            !store.PutString("Settings\\LocalCases\\1", "Matter", "S-1") ||
            !store.PutString("Settings\\LocalCases\\1", "Path", project)) {
            std::fprintf(stderr, "dosselhost: the sample case could not be listed: %s\n", error.c_str());
            return 1;
        }
        std::printf("sample case: %s\n", project.c_str());
    }
    QApplication app(argc, argv);
    std::unique_ptr<CCaseOpenWizard> wizard;
    const dosselhost::WizardOutcome outcome = dosselhost::RunWizard("Host Program", nullptr, wizard);
    std::fputs(outcome.Text().c_str(), stdout);
    wizard.reset();
    return outcome.failure.empty() ? 0 : 1;
}
