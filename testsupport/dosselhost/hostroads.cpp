#include "testsupport/dosselhost/hostroads.h"

#include "testsupport/dosselhost/userscript.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/binderdb.h"
#include "binderdb/datagroup.h"
#include "caselib/caseopen/caseopenwizard.h"

namespace dosselhost {

std::string WizardOutcome::Text() const
{
    std::string out = "result: " + std::to_string(result) + "\n";
    if (!failure.empty())
        out += "failure: " + failure + "\n";
    out += "case: " + caseName + "\npath: " + casePath + "\ninfo: " + infoName + " [" + infoMatter + "]\n";
    out += "database: " + std::string(databaseOpen ? "open " : "not open ") + databaseName + "\n";
    for (const std::string& t : transcripts)
        out += "transcript: " + t + "\n";
    for (const std::string& d : documents)
        out += "document: " + d + "\n";
    out += "group: " + std::string(groupSet ? "set " : "not set ") + groupName + "\n";
    for (const std::string& e : errors)
        out += "error: " + e + "\n";
    return out;
}

WizardOutcome ReadBack(CCaseOpenWizard& wizard)
{
    WizardOutcome outcome;
    outcome.initialised = true;
    outcome.caseName = wizard.GetCaseName();
    outcome.casePath = wizard.GetCasePath();
    outcome.infoName = wizard.GetCaseInfo().m_strName;
    outcome.infoMatter = wizard.GetCaseInfo().m_strClientMatter;
    if (CBinderDB* db = wizard.GetOpenedDB()) {
        outcome.databaseOpen = db->IsOpen();
        outcome.databaseName = db->GetCaseFileName();
    }
    for (const CTranscriptQvpData& t : wizard.GetTranscripts())
        outcome.transcripts.push_back(t.m_strGUID + " " + t.m_strName);
    for (const CExhibitQvpData& d : wizard.GetDocuments())
        outcome.documents.push_back(d.m_strGUID + " " + d.m_strName);
    CDataGroup group;
    outcome.groupSet = wizard.IsGroupSet(group);
    outcome.groupName = group.GetName();
    outcome.errors = wizard.GetErrors();
    return outcome;
}

WizardOutcome RunWizard(const std::string& applicationName, UserScript* script,
                        std::unique_ptr<CCaseOpenWizard>& wizard)
{
    wizard = std::make_unique<CCaseOpenWizard>(applicationName);
    try {
        wizard->Init();
    } catch (CSDException* caught) {
        TakeException(caught);
        // The library has shown its reason; the host only learns that it failed.
        WizardOutcome failed;
        failed.failure = "Init threw: the case library cannot open a case";
        return failed;
    }
    if (script != nullptr)
        script->Start();
    const int result = wizard->DoModal();
    WizardOutcome outcome = ReadBack(*wizard);
    outcome.result = result;
    if (script != nullptr && !script->Failure().empty())
        outcome.failure = script->Failure();
    return outcome;
}

}  // namespace dosselhost
