// The windows of the bundle and exchange-package imports: the modeless
// progress dialog (CGenericProgress, cancellable, centred on the owner) and
// the replace confirmation (CConfirmReplaceDlg, run through the modal
// hook). The program installs them at start-up; tests script the
// confirmation with CScopedModalHook.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/bundledatautil.h"

class CQtBundleImportPrompts : public IBundleImportPrompts {
public:
    std::unique_ptr<IImportProgressWindow> CreateProgress(QWidget* parent) override;
    int ConfirmReplace(const std::string& name, const std::string& existingPath, const std::string& incomingPath,
                       QWidget* parent) override;
};

// Installs one process-wide CQtBundleImportPrompts; RemoveBundleImportPrompts
// takes it out again.
void InstallBundleImportPrompts();
void RemoveBundleImportPrompts();
