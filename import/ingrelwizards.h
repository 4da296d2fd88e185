// Where the import library's real wizards come in: the create exports make
// their wizards through these factories, which import/importwizard's
// registration fills once, when the first export asks for them. A build
// without the wizard leaves them empty and the create exports answer 0.
//
// Threads: the host's user-interface thread.
#pragma once

#include "import/tximpexports.h"

#include <functional>
#include <memory>

using TXIMPImportWizardFactory = std::function<std::unique_ptr<ITXImportWizard>(const STXIMPImportWizardArgs&)>;
using TXQVImportWizardFactory = std::function<std::unique_ptr<ITXImportWizard>(const STXQVImportWizardArgs&)>;

struct STXIngrelWizards {
    TXIMPImportWizardFactory plain;  // the plain wizard (no pages)
    TXQVImportWizardFactory qv;      // the case-edition wizard
    TXPubImportWizardFactory pub;    // the bundle-building wizard
};

// Fills in the factories of the wizards this build carries. Defined once:
// by import/importwizard's registration, or by the library's empty one
// when the wizard is not built.
void RegisterIngrelWizards(STXIngrelWizards& wizards);

// The factories, registered on first use.
const STXIngrelWizards& IngrelWizards();
