// The case-open wizard's road from the chosen case to an open case
// database: one upgrade context per case, an older case upgraded on a
// temporary copy (never in place) and the copy reopened, copies kept for
// the wizard's run so that choosing the case again opens its copy without
// a second upgrade, and every copy deleted at the end of the run.
//
// The wizard (CCaseOpenWizard) owns one CCaseOpenState and forwards its
// GetOpenedCase, GetSelectedCase and SetSelectedCase to it.
//
// Threads: the user-interface thread. Failures: the open reports its own
// failures to the user; GetOpenedCase answers null.
#pragma once

#include "binderdb/versionupgrade.h"

#include <map>
#include <memory>
#include <string>

class CBinderDB;
class QWidget;

namespace NGRepos {
class CCase;
}  // namespace NGRepos

class CCaseOpenState {
public:
    using ContextPtr = std::shared_ptr<IVersionUpgrade::CDBUpgradeContext>;

    CCaseOpenState() = default;
    // Deletes every copy made in this run (DeleteUpgradedCopies).
    ~CCaseOpenState();
    CCaseOpenState(const CCaseOpenState&) = delete;
    CCaseOpenState& operator=(const CCaseOpenState&) = delete;

    // The open case database of the selection (remembered until the
    // selection changes), or null when it could not be opened.
    CBinderDB* GetOpenedCase();

    // A new selection: a case upgraded on a copy earlier in this run makes
    // its context current and its copy the selection.
    void SetSelectedCase(NGRepos::CCase* theCase);
    NGRepos::CCase* GetSelectedCase() const { return m_pSelectedCase; }
    // The stored context of a case upgraded earlier in this run (by its
    // identifier text), made current; else the current context is cleared.
    // True when there was one.
    bool GetAlreadyUpgradedCase(NGRepos::CCase* theCase);

    // The wizard's sheet: the parent of prompts during an open.
    void SetSheet(QWidget* sheet) { m_pSheet = sheet; }
    const ContextPtr& GetCurrentContext() const { return m_pCurrentContext; }
    const std::map<std::string, ContextPtr>& GetUpgradedCases() const { return m_upgradedCases; }
    // Local copies: the copied project through the project manager; server
    // copies: released with their cloner.
    void DeleteUpgradedCopies();

private:
    ContextPtr MakeContext(NGRepos::CCase* theCase);

    NGRepos::CCase* m_pSelectedCase = nullptr;
    bool m_bSelectionChanged = true;
    CBinderDB* m_pOpenedDB = nullptr;
    QWidget* m_pSheet = nullptr;
    ContextPtr m_pCurrentContext;
    std::map<std::string, ContextPtr> m_upgradedCases;
};
