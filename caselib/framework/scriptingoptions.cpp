/*
 * Moves three link lists between memory and the open case's INI file. Load and SaveAndNotify first
 * ask the main binder database whether it is connected, then take the file path from its project
 * folder, so they follow whatever case is open at the time of the call. Save ends in SaveAndNotify
 * with notification on. The lists are public and are written as they stand when a save runs.
 */
#include "caselib/framework/scriptingoptions.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "util/process.h"

CScriptingOptions::CScriptingOptions(const std::shared_ptr<ObjReg::CObjectRegistry>& registry,
                                     IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kScripting, callback)
{
    SetObjectRegistry(registry);
}

bool CScriptingOptions::IsCaseOpen()
{
    CBinderDB* db = GetBinderDB(IBinderDBManager::eMainInstance);
    return db && db->GetConnected() == 1;
}

std::string CScriptingOptions::GetKeyName() const
{
    // GetBinderDB is not const while this override must be, so the constness is cast away for the
    // lookup.
    CBinderDB* db = const_cast<CScriptingOptions*>(this)->GetBinderDB(IBinderDBManager::eMainInstance);
    if (!db || db->GetConnected() != 1)
        return "\\ScriptingOptions\\Default";
    return "\\Cases\\" + db->GetGuid() + "\\ScriptingOptions";
}

std::string CScriptingOptions::GetPathToCaseINI()
{
    // Asks only for a database, not for a connection; Load and SaveAndNotify check the connection
    // through IsCaseOpen before they come here.
    CBinderDB* db = GetBinderDB(IBinderDBManager::eMainInstance);
    if (!db) {
        SDLOG_ERROR("Unable to get path to case ini");
        return {};
    }
    return db->GetProjectFolder() + "/Case.ini";
}

void CScriptingOptions::Clear()
{
    ExhibitLinks.Clear();
    AutoLinks.Clear();
    LinkFormats.Clear();
    m_strKey.clear();
}

bool CScriptingOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    if (!IsCaseOpen()) {
        SDLOG_WARN("Scripting Options load attempt while case was not open.");
        return false;
    }
    const std::string ini = GetPathToCaseINI();
    m_strKey = GetKeyName();
    std::string programFolder = GetProgramFolder();
    if (!programFolder.empty() && programFolder.back() != '/')
        programFolder += '/';
    ExhibitLinks.Load(ini);
    ExhibitLinks.ResolveAppScripts(programFolder);
    AutoLinks.Load(ini);
    AutoLinks.ResolveAppScripts(programFolder);
    // The number of auto links is an input, so AutoLinks must be loaded first: with three of them,
    // 3 is passed.
    LinkFormats.Load(ini, static_cast<int32_t>(AutoLinks.size()));
    return true;
}

bool CScriptingOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return SaveAndNotify(true);
}

bool CScriptingOptions::SaveAndNotify(bool notify)
{
    if (!IsCaseOpen()) {
        SDLOG_WARN("Scripting Options save attempt while case was not open.");
        return false;
    }
    const std::string ini = GetPathToCaseINI();
    // Each list is one replacement of the file; after a failure the others
    // are not written, so the file keeps them as they were.
    const bool stored = ExhibitLinks.Save(ini) && AutoLinks.Save(ini) && LinkFormats.Save(ini);
    if (!stored) {
        SDLOG_ERROR("The scripting options could not be stored in " + ini);
        return false;
    }
    Notify(notify);
    return true;
}
