// The first page of every content wizard: the files of the content to add,
// or one load file of another product (which switches the wizard to the
// load-file pages). The family:
//
// - CDataImportFileSelectWizPage: documents, desktop form (Help 3003).
// - CPleadingsFileSelectionPage: pleadings, desktop form (3002).
// - CResearchFileSelectWizPage: one research item (3005); a research export
//   (".hsx") finishes the wizard from this page.
// - CPubDataImportFileSelectWizPage: documents or pleadings in the publisher
//   form, with batch import (each listed file its own item).
// - CResearchBatchFileSelectWizPage: research in the batch form.
//
// A portable exhibit file (".pex") finishes from the page as well. The
// file dialogs run through the one modal hook; View hands each selected
// file to the desktop's opener.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwizard/ui/wizardsheet.h"
#include "contentwizard/wizard_export.h"

#include <functional>
#include <string>
#include <vector>

class CWizardFileDialog;
class QCheckBox;
class QListWidget;
class QPushButton;

// The filters of the pages (class-library filter texts).
std::string GetImageFileFilterPart();
std::string GetDocumentFileFilter();
std::string GetResearchFileFilter();

class WIZARD_EXPORT CDataImportFileSelectWizPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 10798;
    enum ControlId { kIdList = 4000, kIdAdd = 4001, kIdLoadFile = 4002, kIdView = 4003, kIdRemove = 4004,
                     kIdUp = 4005, kIdDown = 4006 };

    // kind: "Document", "Pleading" or "Research".
    explicit CDataImportFileSelectWizPage(const std::string& kind);
    ~CDataImportFileSelectWizPage() override;

    virtual void UpdateButtons();
    virtual void AddSelectedFiles(CWizardFileDialog& dialog);
    virtual void OnAddButtonClick();
    virtual void OnLoadFileButtonClick();
    virtual void OnViewButtonClick();
    virtual void OnRemoveButtonClick();
    virtual void OnUpButtonClick();
    virtual void OnDownButtonClick();
    virtual void OnListClick();
    void OnHelp() override;
    virtual std::string GetFileFilter();
    virtual uint32_t GetHelpTopic() const;

    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardFinish() override;

    const std::string& GetKind() const { return m_kind; }
    bool IsContentMode() const { return m_contentMode; }
    bool IsLoadFileMode() const { return m_loadFileMode; }
    std::vector<std::string> GetListedFiles() const;
    QListWidget* GetFileList() const { return m_list; }

    // Where View sends a file (the desktop's opener unless replaced); the
    // one before is answered.
    using ViewOpener = std::function<bool(const std::string& path)>;
    static ViewOpener SetViewOpener(ViewOpener opener);

protected:
    // The extensions that finish from the page in content mode.
    virtual bool FinishesDirectly(const std::string& extension) const;
    void AppendFile(const std::string& path);
    // The index of the first selected item, -1 without one.
    int FirstSelected() const;
    int SelectedCount() const;
    // The standard button rules for View, Remove, Up, Down.
    void UpdateSelectionButtons();

    std::string m_kind;
    bool m_contentMode = false;
    bool m_loadFileMode = false;
    QListWidget* m_list;
    QPushButton* m_addButton;
    QPushButton* m_loadFileButton;
    QPushButton* m_viewButton;
    QPushButton* m_removeButton;
    QPushButton* m_upButton;
    QPushButton* m_downButton;
};

class WIZARD_EXPORT CPleadingsFileSelectionPage : public CDataImportFileSelectWizPage {
    Q_OBJECT
public:
    explicit CPleadingsFileSelectionPage(const std::string& kind = "Pleading");
    uint32_t GetHelpTopic() const override;
};

class WIZARD_EXPORT CResearchFileSelectWizPage : public CDataImportFileSelectWizPage {
    Q_OBJECT
public:
    explicit CResearchFileSelectWizPage(const std::string& kind = "Research");
    std::string GetFileFilter() override;
    uint32_t GetHelpTopic() const override;
    void AddSelectedFiles(CWizardFileDialog& dialog) override;

protected:
    bool FinishesDirectly(const std::string& extension) const override;
};

class WIZARD_EXPORT CPubDataImportFileSelectWizPage : public CDataImportFileSelectWizPage {
    Q_OBJECT
public:
    static constexpr int kIdBatch = 4061;

    CPubDataImportFileSelectWizPage(const std::string& kind, bool batchRequested, bool batchDecided);

    virtual void AddDialogFiles(CWizardFileDialog& dialog);
    virtual bool CheckFile(const std::string& path);
    virtual void OnBatchClick();
    void AutoAddFiles(const std::vector<std::string>& files);

    void UpdateButtons() override;
    void AddSelectedFiles(CWizardFileDialog& dialog) override;
    void OnAddButtonClick() override;
    uint32_t GetHelpTopic() const override;
    void OnInitPage() override;
    bool OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardFinish() override;

    bool IsBatchRequested() const { return m_batchRequested; }
    bool IsBatchMode() const { return m_batchMode; }
    QCheckBox* GetBatchBox() const { return m_batchBox; }

protected:
    // One record per listed file; withExtension: the title keeps it and is
    // marked as made up.
    void MakeBatchRecords(bool withExtension);

    QCheckBox* m_batchBox;
    bool m_batchRequested;
    bool m_batchMode;
};

class WIZARD_EXPORT CResearchBatchFileSelectWizPage : public CPubDataImportFileSelectWizPage {
    Q_OBJECT
public:
    CResearchBatchFileSelectWizPage(const std::string& kind, bool batchRequested, bool batchDecided);
    std::string GetFileFilter() override;
    uint32_t GetHelpTopic() const override;
};
