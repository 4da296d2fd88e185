// CCaseOpenWizard: what the case-management host runs to open a case. The
// user picks a repository and a case on the first page (CSelectCasePage),
// then the transcripts, documents and data group to take over on the
// second (CContentSelectionPage), which fills the wizard's lists through
// IContentSelectionHost. While it lives the wizard is also the
// handler of repository database exceptions and of remote-access network
// failures.
//
// Calling order: construct, Init (registers the case-database manager and
// the data-group manager, checks the registry, makes the repository
// controller and the pages), DoModal, then read the opened case database
// and what the pages collected. Keep the wizard for as long as the case is
// open: it owns the temporary folder, the pages and the upgraded copies,
// and its destruction tears the case library down.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "binderdb/datagroup.h"
#include "caselib/caseopen/contentpage.h"
#include "caselib/caseopen/qvpdata.h"
#include "caselib/caseopen/wizardsheet.h"
#include "caselib/dossel_export.h"
#include "repository/manager/rasclient.h"
#include "repository/manager/reposui.h"

#include <memory>
#include <string>
#include <vector>

class CBinderDB;
class CCaseOpenState;
class CZipTempDir;

namespace NGRepos {
class CCase;
class IUpgradeCallbackManager;
}  // namespace NGRepos

namespace caseopen {
class CSelectCasePage;
}  // namespace caseopen

// The registry key path of the case library's settings.
DOSSEL_EXPORT const std::string& GetCaseLibraryRegistryKey();

class DOSSEL_EXPORT CCaseOpenWizard : public NGRepos::IDBExceptionHandler,
                                      public caseopen::CWizardSheet,
                                      public IRASNetworkErrorHandler,
                                      public caseopen::IContentSelectionHost {
public:
    explicit CCaseOpenWizard(const std::string& applicationName, QWidget* parent = nullptr);
    // Closes the case and deletes the upgraded copies, then takes the case
    // application down in dependency order: the annotation and key-fact UI
    // controllers first, the realtime controller after the application
    // manager, the case database's event sender after the case database.
    ~CCaseOpenWizard() override;

    // Throws a CSDException* of type 3 ("Unable to open Case") when the
    // registry's dependencies cannot be met.
    virtual void Init();
    // The sheet's result: caseopen::kIdWizFinish or caseopen::kIdCancel.
    int DoModal() override;
    bool OnInitDialog() override;

    // Removes pages from the last one down (all, or all but the first); the
    // page objects stay the wizard's.
    void ClearPages(bool all);
    // The content page made anew for the selected case (the case page's
    // Next).
    void AddSecondPage();

    void SetSelectedCase(NGRepos::CCase* theCase);
    NGRepos::CCase* GetAlreadyUpgradedCase(NGRepos::CCase* theCase);
    NGRepos::CCase* GetSelectedCase() const override;
    // The selected case's database, opened (and upgraded on a copy) as
    // needed; null when it could not be opened.
    CBinderDB* GetOpenedCase();
    // Opens the selected case, keeps the database and closes the case
    // project again; whether it opened.
    bool CanOpenCase();
    // The database last opened for the selection.
    CBinderDB* GetOpenedDB() const { return m_pOpenedDB; }
    void SetOpenedDB(CBinderDB* db) { m_pOpenedDB = db; }

    const std::string& GetCaseName() const { return m_strCaseName; }
    const std::string& GetCasePath() const { return m_strCasePath; }
    CQvpCaseInfo& GetCaseInfo() { return m_CaseInfo; }
    CTranscriptQvpDataList& GetTranscripts() override { return m_Transcripts; }
    CExhibitQvpDataList& GetDocuments() override { return m_Documents; }
    CTranscriptLinkMap& GetLinkMap() override { return m_LinkMap; }
    CZipTempDir* GetTempDir() const { return m_pTempDir.get(); }
    // The temporary folder's path with its trailing separator.
    std::string GetTempFolderPath() override;
    CDataGroup& GetGroup() { return m_Group; }
    void SetGroup(CDataGroup& group, bool set) override;
    bool IsGroupSet(CDataGroup& group) override;
    std::vector<std::string>& GetErrors() { return m_Errors; }
    const std::string& GetAppName() const { return m_strAppName; }

    caseopen::CSelectCasePage* GetSelectCasePage() const { return m_pSelectCasePage.get(); }
    caseopen::CCaseOpenWizPage* GetContentPage() const { return m_pContentPage.get(); }

    // Repository failures.
    void HandleDBException(const QVDB::Exception& exception, const std::string& location) override;
    void HandleRASTimeout(const QVFC::LIdent& sessionId) override;
    void SuspendNetworkErrorHandler(bool suspend) override;
    bool CanHandleRASNetworkError() override;
    bool HandleRASNetworkError() override;
    void CloseCaseLogoutAndShowOpenCase();

    // Where the link document type definition is copied from (the folder
    // "XML" beside the library unless replaced; tests replace it).
    static std::string SetXmlFolder(const std::string& folder);
    static const char* LinkDtdName() { return "transcriptlinkdata2003_07_25.dtd"; }

private:
    CCaseOpenWizard(const CCaseOpenWizard&) = delete;
    CCaseOpenWizard& operator=(const CCaseOpenWizard&) = delete;

    void CopyLinkDtd();
    void TearDown();
    // The second page for the case name.
    std::unique_ptr<caseopen::CCaseOpenWizPage> MakeContentPage(const std::string& caseName);
    // The data group the content page holds, and its flag.
    void TakeGroupOf(caseopen::CCaseOpenWizPage& page);

    std::string m_strAppName;
    bool m_bGroupSet = false;
    std::unique_ptr<CZipTempDir> m_pTempDir;
    std::unique_ptr<CCaseOpenState> m_pState;
    std::unique_ptr<caseopen::CSelectCasePage> m_pSelectCasePage;
    std::unique_ptr<caseopen::CCaseOpenWizPage> m_pContentPage;
    std::shared_ptr<NGRepos::IUpgradeCallbackManager> m_pCallbacks;
    CBinderDB* m_pOpenedDB = nullptr;
    std::string m_strCaseName;
    std::string m_strCasePath;
    CQvpCaseInfo m_CaseInfo;
    CTranscriptQvpDataList m_Transcripts;
    CExhibitQvpDataList m_Documents;
    CTranscriptLinkMap m_LinkMap;
    CDataGroup m_Group;
    std::vector<std::string> m_Errors;
    IRASNetworkErrorHandler* m_pOldNetworkHandler = nullptr;
};
