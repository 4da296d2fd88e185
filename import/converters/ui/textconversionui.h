// What a plain-text conversion shows under a wizard, over Qt: the modeless
// import progress dialog (CImportProgress, whose Cancel stops the
// conversion), the import query (CImportQuery, modal over the progress
// dialog) and the pending error in a message box.
//
// Threads: the user-interface thread.
#pragma once

#include "import/converters/converters.h"
#include "import/converters/xmltopvx.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CImportProgress;

class CTextConversionUI : public ITXConversionUI {
public:
    CTextConversionUI();
    ~CTextConversionUI() override;

    bool BeginProgress(void* wizard, const std::string& source, int32_t firstPage, int32_t linesPerPage) override;
    bool UpdateProgress(int32_t percent, int32_t page, int32_t line, int32_t pagesFound,
                        int32_t pagesWithoutLineNumbers) override;
    void EndProgress(int32_t page, int32_t line) override;
    bool Query(void* wizard, int32_t lastPage, const std::string& message, int32_t flags, int32_t& answer) override;
    void ShowError() override;

    // The progress dialog while one is shown (for tests).
    CImportProgress* Progress() const { return m_progress.get(); }

private:
    std::unique_ptr<CImportProgress> m_progress;
    // The window that was active (the wizard), disabled while converting
    // so that no second conversion starts from it.
    QPointer<QWidget> m_owner;
    bool m_ownerWasEnabled = false;
};

// Installs one process-wide CTextConversionUI (SetTextConversionUI).
void InstallTextConversionUI();

// The same dialog for the XML converters: the pages written and the page
// being read over a bar of the document's pages; Cancel stops the
// conversion. The active window (the wizard) is disabled while it shows.
class CXmlConversionUI : public IXmlConversionProgress {
public:
    CXmlConversionUI();
    ~CXmlConversionUI() override;

    bool Begin(void* owner, const std::string& source, int32_t firstPage, int32_t linesPerPage,
               int32_t pageCount) override;
    bool Update(int32_t pageNumber, int32_t line, int32_t pagesWritten, int32_t position) override;
    void End() override;

    CImportProgress* Progress() const { return m_progress.get(); }

private:
    std::unique_ptr<CImportProgress> m_progress;
    QPointer<QWidget> m_owner;
    bool m_ownerWasEnabled = false;
    int32_t m_pageCount = 0;
};

// Installs one process-wide CXmlConversionUI (SetXmlConversionProgress).
void InstallXmlConversionUI();
