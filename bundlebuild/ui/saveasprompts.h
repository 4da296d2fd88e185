// The windows of the save-as operations: a save-file dialog over
// QFileDialog, message boxes and a progress dialog, all run through the
// modal hook. The program installs them at start-up
// (InstallSaveAsPrompts); tests script the dialogs with CScopedModalHook.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/saveas.h"

#include <QStringList>

class QWidget;


class CQtSaveAsPrompts : public ISaveAsPrompts {
public:
    // A dialog chosen with a name typed without extension gets the chosen
    // entry's; an existing file of that name is asked about first.
    bool ChooseSavePath(const CSaveFileRequest& request, CSaveFileChoice& choice) override;
    void ShowMessage(const std::string& text) override;
    std::unique_ptr<ISaveAsProgress> CreateProgress() override;
};

// Installs one process-wide CQtSaveAsPrompts; RemoveSaveAsPrompts takes it
// out again.
void InstallSaveAsPrompts();
void RemoveSaveAsPrompts();

// The Qt name filters of a "description|pattern|" filter, one per entry.
QStringList SaveAsNameFilters(const std::string& filter);
