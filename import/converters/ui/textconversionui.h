// What a plain-text conversion shows under a wizard, over Qt: the import
// query (CImportQuery, modal over the active window) and the pending error
// in a message box. Progress pumps the pending events, so that a window of
// the host stays responsive; the progress dialog itself is the host's.
//
// Threads: the user-interface thread.
#pragma once

#include "import/converters/converters.h"

class CTextConversionUI : public ITXConversionUI {
public:
    bool BeginProgress(void* wizard, const std::string& source, int32_t firstPage, int32_t linesPerPage) override;
    bool UpdateProgress(int32_t percent, int32_t page, int32_t line, int32_t pagesFound,
                        int32_t pagesWithoutLineNumbers) override;
    void EndProgress(int32_t page, int32_t line) override;
    bool Query(void* wizard, int32_t lastPage, const std::string& message, int32_t flags, int32_t& answer) override;
    void ShowError() override;
};

// Installs one process-wide CTextConversionUI (SetTextConversionUI).
void InstallTextConversionUI();
