// The case-bound scripting options: the exhibit-link, auto-link and
// link-format lists of the open case, kept in the case's INI file ("Case.ini"
// in the case's project folder), not in the registry. While no case is open
// they are empty and refuse to load or save (a warning in the log).
//
// Failures: a save writes the three lists in turn, each one replacement of
// the INI file (binderdb/autolinkscripts.h), and stops at the first that
// fails: false, no notification, the lists not yet written left as stored. Threads: the user-interface thread.
#pragma once

#include "binderdb/autolinkscripts.h"
#include "binderdb/binderdbmanager.h"
#include "caselib/framework/optionfields.h"

#include <memory>
#include <string>

class CScriptingOptions : public COptionSettings, public CBinderDBShell {
public:
    CScriptingOptions(const std::shared_ptr<ObjReg::CObjectRegistry>& registry,
                      IOptionsControllerCallback* callback = nullptr);

    // The notifying save with notification.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // False (with a warning) when no case is open; else the three lists
    // from the case INI file, application scripts below the program folder.
    bool Load(const char* location = nullptr) override;
    // "\ScriptingOptions\Default" while no case is open, else
    // "\Cases\<case GUID>\ScriptingOptions".
    std::string GetKeyName() const override;
    [[nodiscard]] bool SaveAndNotify(bool notify);
    // Empties the three lists and the key text.
    void Clear();
    // The case database's project folder and "/Case.ini"; empty without one.
    std::string GetPathToCaseINI();

    CExhibitLinkVector ExhibitLinks;
    CAutoLinkVector AutoLinks;
    CLinkFormatVector LinkFormats;

private:
    bool IsCaseOpen();

    std::string m_strKey;
};
