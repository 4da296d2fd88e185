// The transcript library's start-up call and the theme manager's hook.
#include "transcript/txdefaults.h"

#include "base/sdlogger.h"
#include "transcript/auxblock.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/shellservices.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/thememanager.h"
#include "transcript/themes/themesd.h"

namespace {

// Keeps no state of its own: what a read decides is left in the manager and in the auxiliary
// data's AppliedTheme, where the header texts and the writing of print setups find it again.
class CThemeManagerHook : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader& reader, CTXAuxData& aux, bool allowAdding, bool setupsFollow) override
    {
        CThemeManager* manager = CThemeManager::GetInstance();
        std::string name = aux.StoredTheme.Name;
        std::string guid = aux.StoredTheme.Guid;
        bool applied = false;
        const bool made = manager->ResolveTranscriptTheme(aux, name, guid, allowAdding, applied);
        CThemeSD* theme = aux.AppliedTheme.Theme ? aux.AppliedTheme.Theme : manager->CreateNoTheme();
        manager->SetCurrentTheme(theme);
        if (!setupsFollow || !theme)
            return true;

        bool intoTheme = made || UseTranscriptPrintSetups();
        // With several themes, a theme that was applied, the no-theme entry and the default theme
        // are shared by other transcripts, so this transcript's setups must not overwrite them,
        // even when the manager would otherwise take them.
        if (manager->IsMultiTheme() &&
            (applied || theme->GetThemeName() == CThemeManager::kNoThemeName ||
             theme->GetThemeName() == CThemeManager::kDefaultName))
            intoTheme = false;
        // Setups that are not wanted are read into a working copy, which
        // takes them past in the block.
        CThemeSD* target = intoTheme ? theme : manager->CloneTheme(theme);
        if (!target)
            return false;
        bool ok = true;
        // The setups are read from the one reader in the order of kTXStoredPrintTypes. After a
        // failure the position of the next one is not known, so the loop stops there.
        for (int type : kTXStoredPrintTypes) {
            CBasePS* setup = target->GetPrintSetup(type);
            if (!setup || !setup->ReadFromTranscript(reader)) {
                ok = false;
                break;
            }
        }
        // A working copy is released whether or not the reading succeeded. A theme that cannot be
        // saved is only logged: the result tells whether the setups were read, not whether they
        // were stored.
        if (!intoTheme)
            manager->ReleaseClone(target);
        else if (manager->IsMultiTheme() && !theme->Save())
            SDLogPPErrorF("The theme %s could not be stored", theme->GetThemeName().c_str());
        return ok;
    }

    bool GetThemeHdrFtr(const CTXAuxData& aux, CTXHdrFtrText& texts) override
    {
        return CopyThemeHdrFtr(aux.AppliedTheme.Theme, texts);
    }

    bool WritePrintSetups(CTXAuxWriter& writer, const CTXAuxData& aux) override
    {
        const CThemeSD* theme = aux.AppliedTheme.Theme;
        if (!theme)
            theme = CThemeManager::GetInstance()->GetCurrentTheme();
        return theme && WriteThemePrintSetups(writer, *theme);
    }

    CThemeSD* GetCompanyTheme() override
    {
        CThemeManager* manager = CThemeManager::GetInstance();
        return manager ? manager->GetCompanyTheme() : nullptr;
    }

    bool IsMultiTheme() override
    {
        CThemeManager* manager = CThemeManager::GetInstance();
        return manager != nullptr && manager->IsMultiTheme();
    }
};

}  // namespace

ITXThemeHook& TXThemeManagerHook()
{
    // Made on the first call and kept until the process ends, so the pointer given to
    // TXSetDefaultThemeHook stays good.
    static CThemeManagerHook hook;
    return hook;
}

void InstallTranscriptLibraryDefaults()
{
    TXSetDefaultThemeHook(&TXThemeManagerHook());
}

void RemoveTranscriptLibraryDefaults()
{
    TXSetDefaultThemeHook(nullptr);
}
