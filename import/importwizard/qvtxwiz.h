// CQVTxImportWiz: the case edition's transcript import wizard and the base
// of the bundle-building one. The import wizard with the case edition's
// sources, its page order and the steps between the pages, a progress
// window for long reads, and the clean-up between two imports.
//
// Settings: the constructor sets the library's settings root (empty: the
// case edition's); the wizard's own values lie in "ImportWiz" below it,
// the pages' in the root itself.
//
// Clean-up between imports deletes only what the wizard wrote: a record's
// output transcript and the video files the wizard made, never a file of
// the user's that happens to lie beside them.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/itemdatagroup.h"
#include "import/importwizard/txwizard.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <vector>

class CGenericProgress;

inline constexpr const char* kQvImportSettingsRoot = "SOFTWARE\\Quovella\\Harl Quovella";

inline constexpr const char* kQvImportFileFilter =
    "Quovella Evidence Format (*.qef)|*.qef|Parvex Files (*.exe;*.ptx)|*.exe;*.ptx|"
    "Rariduvuv Bundle (Bundle.xml)|Bundle.xml|PTZ Files (*.ptz)|*.ptz|"
    "Portable Transcript Format (*.ptf)|*.ptf|"
    "ASCII Transcripts (*.txt;*.asc;*.pr?;*.v*)|*.txt;*.asc;*.pr?;*.v*|XML Transcripts (*.xml)|*.xml|"
    "Summation (*.trn)|*.trn|Timaro (*.pts)|*.pts|All Files (*.*)|*.*||";

class CQVTxImportWiz : public CTXImportWizard {
    Q_OBJECT
public:
    CQVTxImportWiz(QWidget* owner, WizardNotifyCallback notify, uintptr_t user,
                   std::shared_ptr<IItemDataGroupDlgFn> dataGroupFn, IPersonNameProvider* nameProvider,
                   int32_t pageArg1, int32_t pageArg2, int32_t mode, int32_t reserved, bool reservedFlag,
                   const std::string& settingsRoot);
    ~CQVTxImportWiz() override;

    int GetNextPage(bool& finish) override;
    void CloseProgress() override;
    bool BuildPages() override;
    void DeletePages() override;
    void CleanUpSources() override;
    std::string GetFileFilter() override { return kQvImportFileFilter; }
    int32_t DetectSourceKind(const std::string& path) override;
    bool IsSourceOptionOff(const STXImportSource& source) override;
    uint16_t GetWriterOption(const STXImportSource& source) override;
    void ViewSourceText() override;

    // The case edition's sources (txsources.h; bodies in qvtxsources.cpp).
    bool PrepareTrnTranscript(STXImportSource& source) override;
    bool ImportExchangeFile(std::string& path, CTxImportDataList& sources) override;
    bool OpenBundlePackage(std::string& path, CTxImportDataList& sources) override;
    bool PreParseText(const std::string& path) override;
    bool ImportTranscriptFile(STXImportSource& source, bool& notify) override;
    bool ConvertPtf(STXImportSource& source) override;
    bool ConvertBinderXml(STXImportSource& source) override;
    bool ConvertTrn(STXImportSource& source) override;
    bool ConvertTranscriptXml(STXImportSource& source) override;
    std::string WriteQefVideoInfo(STXImportSource& source) override;
    bool ConvertText(STXImportSource& source, bool keepAux) override;
    bool OutputTranscript(STXImportSource& source) override;
    // Kind 15: the database read into a text file for the plain-text road
    // (sanctionsource.cpp).
    bool ImportSanction(CTxImportDataList& sources) override;

    // The wizard's own progress window (made on first use).
    virtual void ShowProgress(int32_t total, const std::string& caption, const std::string& message,
                              const std::string& detail);
    // Nothing without a window; null texts are left as they are.
    virtual void UpdateProgress(int32_t step, const char* detail, const char* message);
    CGenericProgress* GetProgress() const { return m_pProgress.get(); }

    const std::shared_ptr<IItemDataGroupDlgFn>& GetDataGroupFn() const { return m_dataGroupFn; }
    IPersonNameProvider* GetNameProvider() const { return m_pNameProvider; }

    CTXAuxData* m_pAuxInUse;

protected:
    // Appends a page the wizard owns and records its index; false (and
    // "XERR_OUTOFMEMORY" in the error state) when it could not be made.
    template <class Page, class... Args>
    bool AddOwnedPage(int& index, Args&&... args);

    std::unique_ptr<CGenericProgress> m_pProgress;
    int32_t m_pageArg2;
    std::shared_ptr<IItemDataGroupDlgFn> m_dataGroupFn;
    IPersonNameProvider* m_pNameProvider;
    int32_t m_pageArg1;
    std::vector<std::unique_ptr<CWizPage>> m_ownedPages;
};

void ReportPageOutOfMemory();

template <class Page, class... Args>
bool CQVTxImportWiz::AddOwnedPage(int& index, Args&&... args)
{
    std::unique_ptr<Page> page;
    try {
        page = std::make_unique<Page>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        ReportPageOutOfMemory();
        return false;
    }
    index = GetPageCount();
    AddPage(page.get());
    m_ownedPages.push_back(std::move(page));
    return true;
}
