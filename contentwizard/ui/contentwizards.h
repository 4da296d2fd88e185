// The four content wizards a host shows modally to add content:
// CDataImportWizard (documents), CPubDataImportWizard (documents in the
// publisher form, with batch import and transcript links),
// CPleadingsImportWizard (pleadings) and CResearchWizard (research items).
// Each creates its file-selection and properties pages; the document and
// pleading wizards carry the load-file road, with a load-file content
// processor of their own. After DoModal the host reads GetData and
// GetErrors.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwizard/core/charactercache.h"
#include "contentwizard/core/itemdatagroup.h"
#include "contentwizard/ui/wizardsheet.h"
#include "contentwizard/wizard_export.h"

#include <memory>
#include <string>
#include <vector>

class CDataImportFilePropertiesWizPage;
class CDataImportResearchPropertiesPage;
class CTranscriptLinkPage;
class ICharacterCtlr;

class WIZARD_EXPORT CDataImportWizard : public CWizardSheet {
    Q_OBJECT
public:
    static constexpr int kContentFileMode = 0xffff;

    CDataImportWizard(IContentPropertySettings& settings, const std::shared_ptr<IItemDataGroupDlgFn>& groups,
                      ICharacterCache* cache, ICharacterCtlr* controller, bool addCharacters, bool publisherForm,
                      QWidget* parent = nullptr);
    // Opens on the load-file road with the load file and its description.
    CDataImportWizard(IContentPropertySettings& settings, const char* autoLoadFile, const char* autoLoadDescription,
                      const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                      ICharacterCtlr* controller, bool addCharacters, bool publisherForm, QWidget* parent = nullptr);
    // Adds the files at once (kept by pointer).
    CDataImportWizard(IContentPropertySettings& settings, std::vector<std::string>& autoAddFiles,
                      const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                      ICharacterCtlr* controller, bool addCharacters, bool publisherForm, QWidget* parent = nullptr);
    ~CDataImportWizard() override;

    void Init() override;
    void SetTypeList(std::vector<std::string> types);
    CDataImportFilePropertiesWizPage* GetPropsPage();
    bool IsPublisherForm() const { return m_bPublisherForm; }

protected:
    virtual const char* KindText() const { return "Document"; }
    void CreatePages();

    std::unique_ptr<CLoadFileContentProcessor> m_processor;
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    ICharacterCache* m_pCharacterCache;
    ICharacterCtlr* m_pCharacterCtlr;
    bool m_bAddCharacters;
    bool m_bPublisherForm;
    bool m_autoAddTaken = false;
};

class WIZARD_EXPORT CPubDataImportWizard : public CDataImportWizard {
    Q_OBJECT
public:
    CPubDataImportWizard(IContentPropertySettings& settings, ICharacterCache* cache, ICharacterCtlr* controller,
                         bool addCharacters, bool transcriptPage, QWidget* parent = nullptr);

    void Init() override;
    // Replace the link page's names or ids when given two or more.
    void SetTranscriptList(std::vector<std::string> names);
    void SetTranscriptIDList(std::vector<std::string> ids);
    void SetAuthorList(std::vector<std::string> authors);
    void SetRecipientList(std::vector<std::string> recipients);
    CTranscriptLinkPage* GetTransLinkPage();

private:
    void CreateTransLinkPage();
    bool m_bTranscriptPage;
};

class WIZARD_EXPORT CPleadingsImportWizard : public CDataImportWizard {
    Q_OBJECT
public:
    using CDataImportWizard::CDataImportWizard;
    void Init() override;

protected:
    const char* KindText() const override { return "Pleading"; }
};

class WIZARD_EXPORT CResearchWizard : public CWizardSheet {
    Q_OBJECT
public:
    CResearchWizard(IContentPropertySettings& settings, const std::shared_ptr<IItemDataGroupDlgFn>& groups,
                    bool batch, int fileMode, QWidget* parent = nullptr);
    CResearchWizard(IContentPropertySettings& settings, const std::vector<std::string>& files,
                    const std::shared_ptr<IItemDataGroupDlgFn>& groups, int fileMode, QWidget* parent = nullptr);
    ~CResearchWizard() override;

    void Init() override;
    bool OnInitDialog() override;
    void SetHSXFlag() { m_bHSX = true; }
    void SetTypeList(std::vector<std::string> list);
    void SetAuthorList(std::vector<std::string> list);
    void SetCategoryList(std::vector<std::string> list);
    CDataImportResearchPropertiesPage* GetPropsPage();

private:
    void CreatePages();

    std::unique_ptr<CLoadFileContentProcessor> m_processor;
    std::shared_ptr<IItemDataGroupDlgFn> m_groups;
    bool m_bHSX = false;
    bool m_bBatch;
};
