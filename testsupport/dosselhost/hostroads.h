// The host's calling order on the case library, shared by the hand-started
// program and the suites: the wizard constructed with the application's
// name, Init, DoModal (played by a user script, or by the person at the
// display), then what the wizard collected read back as a plain record.
//
// Failures: Init's CSDException* is caught and its text kept in failure.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CCaseOpenWizard;

namespace dosselhost {

class UserScript;

// What the host read back from the wizard.
struct WizardOutcome {
    int result = -1;  // DoModal's answer
    bool initialised = false;
    std::string failure;  // Init's exception, or the script's
    std::string caseName;
    std::string casePath;
    std::string infoName;
    std::string infoMatter;
    bool databaseOpen = false;
    std::string databaseName;  // the opened case database's own name
    std::vector<std::string> transcripts;  // "GUID Name"
    std::vector<std::string> documents;    // "GUID Name"
    bool groupSet = false;
    std::string groupName;
    std::vector<std::string> errors;
    // What the host prints: one "name: value" a line.
    std::string Text() const;
};

// Runs the wizard; the script (when given) is started just before DoModal.
// The wizard is kept in wizard, as a host keeps it while the case is open.
WizardOutcome RunWizard(const std::string& applicationName, UserScript* script,
                        std::unique_ptr<CCaseOpenWizard>& wizard);

// Reads what the wizard holds now (after DoModal).
WizardOutcome ReadBack(CCaseOpenWizard& wizard);

}  // namespace dosselhost
