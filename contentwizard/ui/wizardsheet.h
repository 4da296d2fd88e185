// The frame of the content wizards: CWizardSheet, a wizard over QWizard that
// owns its pages, the item being assembled (the add-import record), the
// finished records handed to the host, the error texts and the load-file
// manager; CWizardPage, the base of every page, with its own copy of the
// wizard-button word; and the host's interfaces IContentPropertySettings
// and IWizardFileValidate.
//
// The sheet switches between two page sets after the file-selection page:
// the content road (properties, optional transcript links) and the
// load-file road (delimiters, field mappings). The host builds a wizard,
// runs DoModal and reads GetData and GetErrors afterwards.
//
// Buttons: the sheet drives Back, Next, Finish and Cancel itself. A page's
// button word (1 Back, 2 Next, 4 Finish, 8 disabled Finish) is handed to
// the sheet, which shows Finish in Next's place whenever bit 4 or 8 is set.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwizard/core/loadfilemgr.h"
#include "contentwizard/dataimportdata.h"
#include "contentwizard/wizard_export.h"

#include <QWizard>
#include <QWizardPage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLoadFileContentProcessor;
class CLoadFileDataStore;
class CWizardSheet;

class WIZARD_EXPORT IContentPropertySettings {
public:
    virtual ~IContentPropertySettings();
    virtual CLoadFileDataStore& GetLoadFileDataStore() = 0;
    // Whether the user may change the OCR choice of image content.
    virtual bool IsOCREditAllowed() = 0;
    virtual bool GetDefaultOCR() = 0;
    virtual void SetDefaultOCR(bool ocr) = 0;
};

// Implemented by a host on its settings object, when it checks files.
class WIZARD_EXPORT IWizardFileValidate {
public:
    virtual ~IWizardFileValidate();
    // True when the file may be added.
    virtual bool ValidateFile(const std::string& path, QWidget* parent) = 0;
};

class WIZARD_EXPORT CWizardPage : public QWizardPage {
    Q_OBJECT
public:
    static constexpr uint32_t kButtonBack = 1;
    static constexpr uint32_t kButtonNext = 2;
    static constexpr uint32_t kButtonFinish = 4;
    static constexpr uint32_t kButtonDisabledFinish = 8;
    // The pages' template size in dialog units.
    static constexpr int kPageWidthDu = 317;
    static constexpr int kPageHeightDu = 143;

    explicit CWizardPage(int templateId, bool hasHelp = true);
    ~CWizardPage() override;

    int GetTemplateId() const { return m_templateId; }
    bool HasHelp() const { return m_hasHelp; }
    uint32_t GetButtonWord() const { return m_buttons; }
    // Clears the word and hands it on.
    void ResetButtons();

    void EnableNext(bool enable);
    void EnableBack();
    void EnableFinish(bool enable);

    // The sheet the page belongs to (its wizard), or none.
    CWizardSheet* GetSheet() const;

    // The page protocol, driven by the sheet. OnInitPage runs once, before
    // the page first becomes active. OnSetActive false: the page refuses to
    // be shown. OnWizardNext, OnWizardBack, OnWizardFinish false: the page
    // stays.
    virtual void OnInitPage();
    virtual bool OnSetActive();
    virtual bool OnKillActive();
    virtual bool OnWizardNext();
    virtual bool OnWizardBack();
    virtual bool OnWizardFinish();
    virtual void OnWizardCancel();
    virtual void OnHelp();
    // Removes every control from the page's resize layout.
    virtual void ResetLayout();

    bool IsInitialised() const { return m_initialised; }
    // Runs OnInitPage when it has not run yet.
    void EnsureInitialised();

    // Places a control at a dialog-unit rectangle of the page and gives it
    // the id (0: none).
    void PlaceControl(QWidget* control, int id, int x, int y, int width, int height);
    QRect MapDialogRect(const QRect& units) const;
    QWidget* GetDlgItem(int id) const;
    // Keeps the control's distance to the page's right edge (widen) or to
    // its bottom (grow) as the page is resized; share: the part of the
    // width gained that widening and moving right take (a tenth for the
    // upper boxes of the properties and load-file pages).
    void AnchorControl(QWidget* control, bool widen, bool grow, bool moveRight = false, bool moveDown = false,
                       double share = 1.0);

protected:
    void PostButtons();
    void resizeEvent(QResizeEvent* event) override;

    uint32_t m_buttons = 0;

private:
    struct Anchor {
        QWidget* control;
        bool widen, grow, moveRight, moveDown;
        double share;
        QRect start;
        QSize pageStart;
    };
    int m_templateId;
    bool m_hasHelp;
    bool m_initialised = false;
    std::vector<Anchor> m_anchors;
};

class WIZARD_EXPORT CWizardSheet : public QWizard {
    Q_OBJECT
public:
    // The header picture.
    static constexpr int kHeaderBitmapId = 10797;
    // The file-page mode that hides Load File.
    static constexpr int kFileModeNoLoadFile = 2;

    CWizardSheet(CLoadFileContentProcessor& processor, IContentPropertySettings& settings, int fileMode,
                 QWidget* parent = nullptr);
    ~CWizardSheet() override;
    CWizardSheet(const CWizardSheet&) = delete;
    CWizardSheet& operator=(const CWizardSheet&) = delete;

    // Builds the page set; the wizards create their own pages first.
    virtual void Init();
    // The opening: button places, the first page, the unattended roads.
    // False when the wizard ended there (as cancelled).
    virtual bool OnInitDialog();
    virtual void SetupContentAddPages(bool withProperties);
    virtual void SetupLoadFilePages();
    void ClearPages(bool all);

    // Init when no page is in place, OnInitDialog, then the modal run (the
    // one modal hook). QDialog::Accepted after Finish.
    int DoModal();
    // Init and OnInitDialog, then shown without waiting (tests, hosts with
    // their own loop). False when the opening ended the wizard.
    bool ShowModeless();
    bool HasEnded() const { return m_ended; }
    int GetEndResult() const { return m_endResult; }

    std::vector<CDataImportData>& GetData() { return m_data; }
    void ClearAndSetData(CDataImportData& record);
    CDataImportData& GetAddImportData() { return m_addImportData; }
    std::vector<std::string>& GetErrors() { return m_errors; }
    CLoadFileMgr& GetLoadFileMgr() { return m_loadFileMgr; }
    IContentPropertySettings& GetContentPropertySettings() { return m_settings; }
    IWizardFileValidate* GetFileValidateCallback();
    bool IsUsingTranscriptPage() const { return m_pTransLinkPage != nullptr; }
    const std::vector<std::string>* GetAutoAddFileList() const { return m_pAutoAddFiles; }
    const char* GetAutoLoadfile() const { return m_autoLoadFile; }
    const char* GetAutoLoadDescription() const { return m_autoLoadDescription; }
    int GetFileMode() const { return m_fileMode; }

    // 1 when the load file and its description are usable.
    int IsValidAutoLoadFile(const char* loadFile, const char* description);

    static std::string GetFileExtension(const std::string& path);
    static bool IsImageContent(const std::string& path);
    static bool IsVTContent(const std::string& path);
    static bool IsMpTIF(const std::string& path);

    // The pages in place, in order.
    int GetPageCount() const { return static_cast<int>(m_pageSet.size()); }
    CWizardPage* GetPage(int index) const;
    CWizardPage* GetActivePage() const;
    // Moves forward to a later page in place (the pages between become
    // active on the way, as the user would pass them). False when it is not
    // ahead of the active page.
    bool SetActivePage(CWizardPage* page);
    CWizardPage* GetFilePage() const { return m_pFilePage.get(); }
    CWizardPage* GetPropertiesPage() const { return m_pPropsPage.get(); }
    CWizardPage* GetDelimitersPage() const { return m_pDelimPage.get(); }
    CWizardPage* GetFieldMappingPage() const { return m_pMapPage.get(); }
    CWizardPage* GetTranscriptLinkPage() const { return m_pTransLinkPage.get(); }

    // The wizard-button word in force (from the active page).
    void SetWizardButtons(uint32_t word);
    uint32_t GetWizardButtons() const { return m_buttonWord; }
    // The button a default-button request names: Next or Finish.
    void SetDefaultButton(QWizard::WizardButton which);

    // The button actions, as the buttons run them.
    void PressBack();
    void PressNext();
    void PressFinish();
    void PressCancel();
    // Ends the wizard: Accepted or Rejected.
    void EndWizard(int result);

protected:
    void AddPageToSet(CWizardPage* page);
    void ApplyWizardButtons();
    void OnPageChanged(int id);
    void showEvent(QShowEvent* event) override;

    std::unique_ptr<CWizardPage> m_pFilePage;
    std::unique_ptr<CWizardPage> m_pPropsPage;
    std::unique_ptr<CWizardPage> m_pDelimPage;
    std::unique_ptr<CWizardPage> m_pMapPage;
    std::unique_ptr<CWizardPage> m_pTransLinkPage;
    QPixmap m_headerBitmap;
    CDataImportData m_addImportData;
    std::vector<CDataImportData> m_data;
    std::vector<std::string> m_errors;
    CLoadFileMgr m_loadFileMgr;
    IContentPropertySettings& m_settings;
    const std::vector<std::string>* m_pAutoAddFiles = nullptr;
    const char* m_autoLoadFile = nullptr;
    const char* m_autoLoadDescription = nullptr;
    int m_fileMode;

private:
    std::vector<CWizardPage*> m_pageSet;
    std::vector<int> m_pageIds;
    int m_nextPageId = 0;
    uint32_t m_buttonWord = 0;
    CWizardPage* m_activePage = nullptr;
    bool m_ended = false;
    int m_endResult = 0;
    bool m_opened = false;
};
