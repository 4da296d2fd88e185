// The second page of the case-open wizard: the transcripts and documents
// of the opened case that the host takes over, chosen in the data-group
// editor (or a stored group picked with Groups...).
//
// Finish collects, from the open case database, one record per chosen
// document and then per chosen, non-realtime transcript into the wizard's
// lists, writes a transcript-link file into the wizard's temporary folder
// for each collected transcript that has exhibit links (links to documents
// that were not collected are left out), and hands the chosen group to the
// wizard. Back hands the group over too. Records, link-map entries and
// link files accumulate: the page never clears them.
//
// The page reaches the wizard through IContentSelectionHost (the wizard,
// or a stand-in in tests), set with SetHost before the page is shown.
//
// Texts are Windows-1252. Threads: the user-interface thread. Failures: a
// query set that does not open during collection throws CSDException*
// (type 3) from GetDocuments / GetTranscripts; OnWizardFinish reports it
// and finishes with what was collected. A link file that cannot be
// written is logged and the transcript is collected without one.
#pragma once

#include "binderdb/datagroup.h"
#include "bundle/bundleevents.h"
#include "caselib/caseopen/qvpdata.h"
#include "caselib/caseopen/wizardpage.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class CBinderDB;
class CGenericProgress;
class QFrame;
class QPushButton;

namespace NGRepos {
class CCase;
}
namespace ObjReg {
class CObjectRegistry;
}
namespace DataGroups {
class CEditDataGroupCtrl;
}

namespace caseopen {

// What the content page reads from and fills in the wizard.
class IContentSelectionHost {
public:
    virtual ~IContentSelectionHost() = default;
    virtual NGRepos::CCase* GetSelectedCase() const = 0;
    // Copies the wizard's group into group; whether it was set.
    virtual bool IsGroupSet(CDataGroup& group) = 0;
    virtual void SetGroup(CDataGroup& group, bool set) = 0;
    virtual CTranscriptQvpDataList& GetTranscripts() = 0;
    virtual CExhibitQvpDataList& GetDocuments() = 0;
    virtual CTranscriptLinkMap& GetLinkMap() = 0;
    // The wizard's temporary folder with its trailing separator.
    virtual std::string GetTempFolderPath() = 0;
};

class CContentSelectionPage : public CCaseOpenWizPage {
    Q_OBJECT

public:
    static constexpr int kIdd = 339;
    static constexpr int kIdcPlaceholder = 1342;
    static constexpr int kIdcGroups = 1503;
    static constexpr int kHelpTopic = 5004;
    static constexpr const char* kSource = "ContentSelectionPage";

    explicit CContentSelectionPage(const std::string& caseName, QWidget* parent = nullptr);
    ~CContentSelectionPage() override;

    // Not owned; must outlive the page's use.
    void SetHost(IContentSelectionHost* host) { m_pHost = host; }
    // The registry handed to the editor and the groups dialog (the case
    // application's when none is set).
    void SetObjectRegistry(std::shared_ptr<ObjReg::CObjectRegistry> registry) { m_registry = std::move(registry); }

    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    void ShowHelp() override;
    // Picks a stored group in the groups dialog for the editor.
    void OnGroups();

    // Collect into the host's lists; true when done. Throw CSDException*.
    bool GetDocuments();
    bool GetTranscripts();
    // Writes or extends the transcript's link file, "<temporary
    // folder><GUID>.xml" (a link of action 1 "Marked", else "Referenced");
    // true when the transcript has exhibit links and the file was written.
    // A GUID that is not one file name gets no file.
    bool CreateLinkFile(const CContentId& transcript);
    // The link file of the transcript in the host's link map, or empty.
    std::string GetLinkFile(const CContentId& transcript);

    virtual void StartProgress(int32_t steps);
    virtual void FinishProgress();
    virtual void SetStatus(const std::string& text);
    virtual void StepProgress(int32_t amount);
    virtual void SetSubTaskStatus(const std::string& text);

    CDataGroup& GetDataGroup() { return m_group; }
    bool IsGroupSet() const { return m_bGroupSet; }
    DataGroups::CEditDataGroupCtrl* GetEditor() const { return m_pEditor; }
    QPushButton* GroupsButton() const { return m_pGroups; }
    NGRepos::CCase* GetChosenCase() const { return m_pCase; }
    const std::set<int32_t>& GetCollectedDocumentIds() const { return m_documentIds; }
    CGenericProgress* GetProgress() const { return m_pProgress.get(); }

private:
    CBinderDB* CaseDB() const;
    std::shared_ptr<ObjReg::CObjectRegistry> Registry() const;
    // The editor's group into the page and the host, flag set.
    void HandGroupToHost();

    IContentSelectionHost* m_pHost = nullptr;
    std::shared_ptr<ObjReg::CObjectRegistry> m_registry;
    DataGroups::CEditDataGroupCtrl* m_pEditor = nullptr;  // a child of the page
    std::set<int32_t> m_documentIds;
    std::unique_ptr<CGenericProgress> m_pProgress;
    NGRepos::CCase* m_pCase = nullptr;
    CDataGroup m_group;
    bool m_bGroupSet = false;
    QFrame* m_pPlaceholder;
    QPushButton* m_pGroups;
};

}  // namespace caseopen
