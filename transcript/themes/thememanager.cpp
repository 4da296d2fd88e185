/*
 * Keeps the set of print themes in memory and in the registry, and settles which theme a
 * transcript record uses. Two maps, by name and by GUID, point at the same theme objects, and
 * themes that could not be entered sit in a separate owned list, so the manager frees what it was
 * handed. In multi-theme mode the constructor reads the stored identities and then the stored
 * themes, or builds a first pair when there is no themes key. In single-theme mode one built-in
 * theme stands for everything and its setups live under fixed keys. Later, setup events arrive at
 * Consume, which stores what changed.
 */
#include "transcript/themes/thememanager.h"

#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "platform/registry/registry.h"
#include "transcript/stream/auxdata.h"
#include "transcript/themes/stationery.h"
#include "transcript/themes/themeevent.h"
#include "transcript/themes/themesd.h"
#include "util/guid.h"
#include "util/threadcheck.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace reg = platform::registry;

namespace {

// A function-local static is built on first use, so the slot exists whenever another static's
// constructor asks for it.
TInstanceSlot<CThemeManager>& Slot()
{
    static TInstanceSlot<CThemeManager> slot;
    return slot;
}
// Carries DestroyInstance's argument to the destructor, which can take none. It is true only while
// DestroyInstance runs, so a manager destroyed by another route does not save.
bool g_saveOnDestroy = false;

// Setup events of other subsystems that the theme manager saves on; only
// their numbers are known here.
constexpr int32_t kOtherSetupEvent12200 = DrxEventType::kOtherSetup12200;
constexpr int32_t kOtherSetupEvent12700 = DrxEventType::kOtherSetup12700;
constexpr int32_t kOtherSetupEvent14800 = DrxEventType::kOtherSetup14800;

// The events of the page-setup sheets and their neighbours that mean "a
// print setup changed".
const int32_t kSetupEventTypes[] = {
    kOtherSetupEvent12200,
    kOtherSetupEvent12700,
    DrxEventType::kPageSetupFullSize,
    DrxEventType::kPageSetupCondensed,
    DrxEventType::kPageSetupWordIndex,
    DrxEventType::kPageSetupDictionary,
    DrxEventType::kPageSetupErrataSheet,
    DrxEventType::kPageSetupCoverPage,
    kOtherSetupEvent14800,
    DrxEventType::kPageSetupWordIndex2,
};

// Older single-theme keys that a first multi-theme start takes over.
struct LegacyCopy {
    CThemeSD::SetupIndex setup;
    const char* key;
};
// InitThemes walks this table for both the default and the built-in theme, and only when the older
// TranscriptPrintSetup key exists.
const LegacyCopy kLegacySetupCopies[] = {
    {CThemeSD::kFullSizePS, "TranscriptPrintSetup"},
    {CThemeSD::kCondensedPS, "CondensedTranscriptPrintSetup"},
    {CThemeSD::kWordIndexPS, "WordIndexPrintSetup"},
    {CThemeSD::kDictionaryPS, "DictionaryPrintSetup"},
    {CThemeSD::kCoverPagePS, "FSCoverPrintSetup"},
    {CThemeSD::kErrataSheetPS, "ErrataPrintSetup"},
};

// Older about texts kept line breaks as the two characters \r and \n.
std::string UnescapeLineBreaks(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void PlaceSamples(const CThemeSD& theme)
{
    // The returned paths are dropped; the calls are made for their effect alone. InitThemes makes
    // the same email call where it does need the path.
    GetThemeFilePath(theme, "Cover Pages", "Sample Cover Page.rtf", ".rtf", true);
    GetThemeFilePath(theme, "Errata Sheets", "Sample Errata Sheet.rtf", ".rtf", true);
    GetThemeFilePath(theme, "EmailText", "defaultEmailText.txt", ".txt", true);
}

}  // namespace

// A theme whose settings cannot be stored stays as it is in memory; the
// next save tries again.
static void LogUnsaved(CThemeSD& theme)
{
    if (!theme.Save())
        SDLogPPErrorF("The theme %s could not be stored", theme.GetThemeName().c_str());
}

// ---- lifetime ---------------------------------------------------------------

CThemeManager* CThemeManager::GetInstance(bool multiTheme)
{
    QV_ASSERT_ONE_THREAD();
    // multiTheme is used only inside the factory, so it counts only on the call that makes the
    // manager. A later call with the other value gets the existing manager in its original mode.
    return Slot().GetOrMake([multiTheme] { return std::unique_ptr<CThemeManager>(new CThemeManager(multiTheme)); });
}

CThemeManager* CThemeManager::ExistingInstance()
{
    // Unlike GetInstance this never makes a manager, so the result is null before the first
    // GetInstance and after DestroyInstance.
    return Slot().Get();
}

void CThemeManager::DestroyInstance(bool save)
{
    if (!Slot().Get())
        return;
    // The flag must be set before Destroy, since the destructor reads it, and cleared afterwards
    // so that it does not leak into the life of a later instance.
    g_saveOnDestroy = save;
    Slot().Destroy();
    g_saveOnDestroy = false;
}

// Load comes before LoadThemes because InitThemes takes the stored current name for the default
// theme it makes. The subscriptions come last, so Consume is not subscribed to setup events until
// the themes are in place.
CThemeManager::CThemeManager(bool multiTheme) : m_bMultiTheme(multiTheme)
{
    RegisterEvent(DrxEventType::kTheme, DrxEventCode::kChanged);
    RegisterEvent(DrxEventType::kTheme, DrxEventCode::kAdded);
    m_current.name = kDefaultName;
    m_company.name = kDefaultName;
    Load();
    if (!m_bMultiTheme) {
        std::string name = kNoThemeName;
        CThemeSD* none = CreateTheme(name, kNullGuidText);
        // The built-in theme is entered before LoadLegacySetups, which fetches it through
        // CreateNoTheme. The loop below then overrides the identities Load has just read, since in
        // this mode there is no other theme to refer to.
        RegisterTheme(name, kNullGuidText, none);
        for (ThemeIdentity* id : {&m_mailbox, &m_current, &m_company}) {
            id->name = kNoThemeName;
            id->guid = kNullGuidText;
        }
        LoadLegacySetups();
    } else {
        LoadThemes();
    }
    Subscribe(kOtherSetupEvent12200, DrxEventCode::kChanged);
    Subscribe(kOtherSetupEvent14800, DrxEventCode::kChanged);
    Subscribe(kOtherSetupEvent14800, DrxEventCode::kAdded);
    Subscribe(kOtherSetupEvent12700, DrxEventCode::kChanged);
    for (int32_t type : {DrxEventType::kPageSetupFullSize, DrxEventType::kPageSetupCondensed,
                         DrxEventType::kPageSetupWordIndex, DrxEventType::kPageSetupDictionary,
                         DrxEventType::kPageSetupErrataSheet, DrxEventType::kPageSetupCoverPage,
                         DrxEventType::kPageSetupWordIndex2})
        Subscribe(type, DrxEventCode::kChanged);
}

CThemeManager::~CThemeManager()
{
    // Saving walks m_byGuid, so it has to happen before the themes are deleted.
    if (g_saveOnDestroy)
        SaveAll();
    // Themes are deleted through one map only, because m_byName holds the same pointers. Those in
    // m_unregistered belong to that list and go when it is cleared; RegisterTheme keeps a theme
    // from being in both places.
    for (auto& entry : m_byGuid)
        delete entry.second;
    m_byGuid.clear();
    m_byName.clear();
    m_unregistered.clear();
}

// ---- settings ---------------------------------------------------------------

bool CThemeManager::Save(const char*)
{
    // The three theme identities are one record: all or nothing.
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteString("CurrentThemeName", m_current.name);
    (void)WriteString("CurrentThemeGUID", m_current.guid);  // the batch's Commit answers
    (void)WriteString("CurrentThemeVersion", m_current.version);  // the batch's Commit answers
    (void)WriteString("CompanyThemeName", m_company.name);  // the batch's Commit answers
    (void)WriteString("CompanyThemeGUID", m_company.guid);  // the batch's Commit answers
    (void)WriteString("CompanyThemeVersion", m_company.version);  // the batch's Commit answers
    (void)WriteString("MailboxThemeName", m_mailbox.name);  // the batch's Commit answers
    (void)WriteString("MailboxThemeGUID", m_mailbox.guid);  // the batch's Commit answers
    (void)WriteString("MailboxThemeVersion", m_mailbox.version);  // the batch's Commit answers
    return batch.Commit();
}

// Missing values fall back to the default name for the current and company themes, but to empty
// for the mailbox theme. The GUIDs read here may match no theme; GetCurrentTheme and
// GetCompanyTheme sort that out when they are asked.
bool CThemeManager::Load(const char*)
{
    GetString("CurrentThemeName", m_current.name, kDefaultName, 255);
    GetString("CurrentThemeGUID", m_current.guid, "", 255);
    GetString("CurrentThemeVersion", m_current.version, "", 255);
    GetString("CompanyThemeName", m_company.name, kDefaultName, 255);
    GetString("CompanyThemeGUID", m_company.guid, "", 255);
    GetString("CompanyThemeVersion", m_company.version, "", 255);
    GetString("MailboxThemeName", m_mailbox.name, "", 255);
    GetString("MailboxThemeGUID", m_mailbox.guid, "", 255);
    GetString("MailboxThemeVersion", m_mailbox.version, "", 255);
    return true;
}

void CThemeManager::SaveAll()
{
    if (!m_bMultiTheme) {
        SaveLegacySetups();
        return;
    }
    // A failed identity record is logged and does not stop the themes below from being stored.
    if (!Save())
        SDLogPPError("The theme list could not be stored");
    for (auto& entry : m_byGuid)
        LogUnsaved(*entry.second);
}

void CThemeManager::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    const int32_t code = event->GetCode();
    if (code != DrxEventCode::kAdded && code != DrxEventCode::kChanged)
        return;
    // Both codes pass the test above, but types outside the table, such as the kTheme events
    // registered in the constructor, end here.
    if (std::find(std::begin(kSetupEventTypes), std::end(kSetupEventTypes), event->GetType()) ==
        std::end(kSetupEventTypes))
        return;
    // In single-theme mode all setups belong to the built-in theme, so the event's own theme does
    // not matter and everything is stored at once.
    if (!m_bMultiTheme) {
        SaveLegacySetups();
        return;
    }
    // An event of another class, or one without a theme, fails this test and stores nothing, as
    // there is no telling which theme it concerns.
    if (auto* themeEvent = dynamic_cast<CThemeEvent*>(event); themeEvent && themeEvent->GetTheme())
        LogUnsaved(*themeEvent->GetTheme());
}

// ---- identities -------------------------------------------------------------

CThemeSD* CThemeManager::GetCurrentTheme()
{
    // An identity that no longer leads to a theme is replaced by the built-in one. This getter can
    // therefore change m_current and even register a theme, and the change reaches the registry
    // with the next Save.
    if (CThemeSD* theme = FindTheme(m_current.name, m_current.guid))
        return theme;
    CThemeSD* none = CreateNoTheme();
    SetCurrentTheme(none);
    return none;
}

CThemeSD* CThemeManager::GetCompanyTheme()
{
    if (CThemeSD* theme = FindTheme(m_company.name, m_company.guid))
        return theme;
    CThemeSD* none = CreateNoTheme();
    SetCompanyTheme(none);
    return none;
}

void CThemeManager::SetCurrentTheme(CThemeSD* theme)
{
    // Null means "no theme" and is turned into the built-in theme, so the identity recorded below
    // belongs to a real object.
    if (!theme)
        theme = CreateNoTheme();
    m_current.name = theme->GetThemeName();
    m_current.guid = theme->GetName();
}

void CThemeManager::SetCompanyTheme(CThemeSD* theme)
{
    if (!theme)
        theme = CreateNoTheme();
    m_company.name = theme->GetThemeName();
    m_company.guid = theme->GetName();
}

// ---- the registered themes --------------------------------------------------

std::string CThemeManager::NewGuidText()
{
    return FormatGuid(CreateGuid());
}

CThemeSD* CThemeManager::CreateNoTheme()
{
    // Looking first makes repeated calls return the same object; only a call that finds nothing
    // creates and registers one. The name goes through a local string because RegisterTheme may
    // rewrite it.
    if (CThemeSD* theme = FindTheme(kNoThemeName, kNullGuidText))
        return theme;
    std::string name = kNoThemeName;
    CThemeSD* theme = CreateTheme(name, kNullGuidText);
    RegisterTheme(name, kNullGuidText, theme);
    // Entered under its name, or (when the name or GUID was taken by
    // another theme) kept by the manager: either way it is ours.
    if (CThemeSD* found = FindTheme(kNoThemeName, kNullGuidText))
        return found;
    return theme;
}

CThemeSD* CThemeManager::FindTheme(const std::string& name, const std::string& guid) const
{
    const auto byName = m_byName.find(name);
    // Both keys must be known, but it is the name that picks the theme. A known name with an
    // unregistered GUID gives null, a case ResolveTranscriptTheme handles separately through
    // FindThemeByName.
    if (byName == m_byName.end() || m_byGuid.find(guid) == m_byGuid.end())
        return nullptr;
    return byName->second;
}

CThemeSD* CThemeManager::FindThemeByName(const std::string& name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

bool CThemeManager::IsRegistered(const CThemeSD* theme) const
{
    // Only addresses are compared and the argument is never dereferenced, so this can be asked
    // about a pointer whose theme may already be gone.
    for (const auto& entry : m_byGuid) {
        if (entry.second == theme)
            return true;
    }
    return false;
}

// The new theme is in neither map and belongs to the caller until RegisterTheme takes it. An empty
// GUID is replaced by a new one and an empty name by the default name. In single-theme mode the
// parent key is empty, so the theme does not sit under the themes key.
CThemeSD* CThemeManager::CreateTheme(const std::string& name, const std::string& guid)
{
    auto* theme = new CThemeSD(m_bMultiTheme ? kThemesKey : "", guid.empty() ? NewGuidText() : guid,
                               name.empty() ? std::string(kDefaultName) : name);
    theme->SetThemeVersion(NewGuidText());
    return theme;
}

void CThemeManager::KeepUnregistered(CThemeSD* theme)
{
    // Takes ownership, unless the theme is already owned through the maps or this list; a second
    // entry would delete it twice.
    if (!theme || IsRegistered(theme))
        return;
    for (const auto& kept : m_unregistered) {
        if (kept.get() == theme)
            return;
    }
    m_unregistered.emplace_back(theme);
}

// Takes ownership of a non-null theme on every path. name is read and written: on return it holds
// the name after cutting or renumbering, and the result is true only if a clash forced a new
// number.
bool CThemeManager::RegisterTheme(std::string& name, const std::string& guid, CThemeSD* theme)
{
    if (!theme)
        return false;
    // Clearing the mark first means a later ReleaseClone on this pointer leaves it alone, now that
    // the manager owns it.
    theme->SetOwnedCopy(false);
    if (name.size() > kMaxNameChars)
        name.resize(kMaxNameChars);
    // The theme must answer to the name it is entered under, or looking it
    // up by its own name (current theme, a transcript's stored name) fails.
    if (theme->GetThemeName().size() > kMaxNameChars)
        theme->SetThemeName(theme->GetThemeName().substr(0, kMaxNameChars));
    CThemeSD* byName = FindThemeByName(name);
    const auto guidIt = m_byGuid.find(guid);
    CThemeSD* byGuid = guidIt == m_byGuid.end() ? nullptr : guidIt->second;

    // Name and GUID both lead to one theme, so this is an update of it. The registered object
    // takes the new contents and keeps its address for those who hold it, while the newcomer is
    // kept alive because the caller still has its pointer. Registering the same object again
    // changes nothing.
    if (byName && byName == byGuid) {
        if (byName != theme) {
            byName->Assign(*theme);
            KeepUnregistered(theme);
        }
        return false;
    }
    bool renamed = false;
    if (byName) {
        // Numbering can push the name past the limit, so the result goes through FitName. It is
        // then read back from the theme, which keeps the map key and the theme's own name the
        // same.
        name = FitName(MakeUniqueName(name));
        theme->SetThemeName(name);
        name = theme->GetThemeName();
        renamed = true;
    }
    // A GUID that another theme is registered under would make both share
    // one registry key, and saving one would overwrite the other: the newer
    // theme takes a GUID of its own.
    if (byGuid && byGuid != theme)
        theme->SetGuid(NewGuidText());
    m_byName.emplace(name, theme);
    // The key is the theme's own GUID and not the parameter, since the theme may just have been
    // given a new one.
    m_byGuid.emplace(theme->GetName(), theme);
    // A theme that was kept as unregistered now belongs to the maps. release() gives up the
    // pointer without deleting it; erasing alone would destroy the theme just entered.
    for (auto it = m_unregistered.begin(); it != m_unregistered.end(); ++it) {
        if (it->get() == theme) {
            it->release();
            m_unregistered.erase(it);
            break;
        }
    }
    return renamed;
}

// Always changes the name at least once, so it is meant for a name already in use. "Brief" becomes
// "Brief(1)", and if that is taken the next round reads the 1 and tries "Brief(2)". "Brief(7)"
// goes on to "Brief(8)". "Brief(draft)" has no digits to read, counts as 0 and becomes "Brief(1)".
std::string CThemeManager::MakeUniqueName(const std::string& original) const
{
    std::string name = original;
    long long n = 1;
    do {
        std::string base = name;
        const size_t close = name.size() - 1;
        const size_t open = name.empty() ? std::string::npos : name.rfind('(');
        // The last test asks for at least one character between the brackets, so "Brief()" is not
        // taken as numbered and becomes "Brief()(1)". For an empty name close has wrapped round,
        // but the empty test comes first and keeps it from being used.
        if (!name.empty() && name.back() == ')' && open != std::string::npos && close > open + 1) {
            long long number = 0;
            for (size_t i = open + 1; i < close && name[i] >= '0' && name[i] <= '9'; ++i) {
                if (number < INT_MAX)
                    number = number * 10 + (name[i] - '0');
            }
            n = std::min<long long>(number, INT_MAX) + 1;
            base = name.substr(0, std::min<size_t>(open, 122));
        }
        name = base + "(" + std::to_string(n) + ")";
    } while (m_byName.count(name) != 0);
    return name;
}

std::string CThemeManager::FitName(const std::string& unique) const
{
    // Names are kept to kMaxNameChars (transcripts store 127 characters): a
    // longer one would not be found under the name a transcript gives back.
    // The stem is cut, the number kept, and the next number taken while the
    // cut name is in use.
    const size_t open = unique.rfind('(');
    if (unique.size() <= kMaxNameChars || open == std::string::npos)
        return unique.substr(0, kMaxNameChars);
    const std::string stem = unique.substr(0, open);
    long long n = std::atoll(unique.c_str() + open + 1);
    std::string name;
    do {
        const std::string suffix = "(" + std::to_string(n++) + ")";
        // The stem gives way to the suffix: going from (9) to (10) lengthens the suffix from three
        // to four characters, so one more character of the stem is dropped and the total stays
        // within the limit.
        name = stem.substr(0, kMaxNameChars - suffix.size()) + suffix;
    } while (m_byName.count(name) != 0);
    return name;
}

// ---- working copies ---------------------------------------------------------

CThemeSD* CThemeManager::CloneTheme(const CThemeSD* theme)
{
    if (!theme)
        return nullptr;
    auto* copy = new CThemeSD(*theme);
    // The mark is what lets ReleaseClone delete the copy. It stays until the copy is released or
    // registered.
    copy->SetOwnedCopy(true);
    return copy;
}

void CThemeManager::ReleaseClone(CThemeSD*& theme)
{
    // Only marked copies are deleted and their pointer set to null. A registered theme passes
    // through untouched, so callers can release without asking which kind they hold.
    if (theme && theme->IsOwnedCopy()) {
        delete theme;
        theme = nullptr;
    }
}

// name is output only: whatever the caller put in it is replaced by the source theme's name and
// then by the name registered. A null or empty guid gets a new one. The source theme stays with
// the caller.
CThemeSD* CThemeManager::AddThemeCopy(const CThemeSD* theme, std::string& name, const std::string* guid)
{
    CThemeSD* copy = CloneTheme(theme);
    if (!copy)
        return nullptr;
    name = theme->GetThemeName();
    copy->SetThemeName(name);
    const std::string newGuid = guid && !guid->empty() ? *guid : NewGuidText();
    copy->SetGuid(newGuid);
    name = copy->GetThemeName();
    // Registering comes before writing because a clash can still change the name or GUID here, and
    // the GUID decides the registry key the copy is saved under.
    RegisterTheme(name, newGuid, copy);
    // The copy is registered either way; a file or setting that could not be
    // written is logged and written again by the next save of the theme.
    if (!copy->WriteThemeFiles() || !copy->Save())
        SDLogPPErrorF("The theme copy %s was not stored whole", name.c_str());
    return copy;
}

CThemeSD* CThemeManager::FindEqualTheme(CThemeSD* theme)
{
    if (!theme)
        return nullptr;
    // Changes the theme passed in: an empty company name is filled from the company theme, so that
    // a blank one alone does not count as a difference. It is done before the loop because
    // GetCompanyTheme may register a theme and so add to the map being walked.
    if (theme->GetCompanyInfo().GetCompanyName().empty())
        theme->GetCompanyInfo().SetCompanyName(GetCompanyTheme()->GetCompanyInfo().GetCompanyName());
    for (const auto& entry : m_byGuid) {
        if (theme->IsEqual(*entry.second))
            return entry.second;
    }
    return nullptr;
}

// theme must not be null. name and guid are read as wishes and come back as what was registered.
// With no name, a title of "Hearing" gives a theme "Hearing", or "Hearing(1)" if that is in use;
// without a title the company serves, then a fixed text.
CThemeSD* CThemeManager::CreateThemeFromTranscript(CTXAuxData& aux, CThemeSD* theme, std::string& name,
                                                   std::string& guid)
{
    std::string newName = name;
    if (newName.empty())
        newName = aux.szTitle.Str();
    if (newName.empty())
        newName = aux.szCompany.Str();
    if (newName.empty())
        newName = "New Theme";
    // The same filling as in FindEqualTheme, so the stored theme carries the company name that
    // later comparisons fill in.
    if (theme->GetCompanyInfo().GetCompanyName().empty())
        theme->GetCompanyInfo().SetCompanyName(GetCompanyTheme()->GetCompanyInfo().GetCompanyName());
    theme->SetThemeName(newName);
    CThemeSD* created = AddThemeCopy(theme, newName, guid.empty() ? nullptr : &guid);
    name = created->GetThemeName();
    guid = created->GetName();
    aux.AppliedTheme.Name = name;
    aux.AppliedTheme.Guid = guid;
    aux.AppliedTheme.Theme = created;
    return created;
}

// Settles the theme for a transcript record, copying values from theme to record (ApplyToAuxData)
// or from record to theme (ImportFromAuxData). Returns true on the paths that write name and guid
// back from the theme chosen. applied becomes true only when the versions match, or when a record
// naming no theme turns out equal to a registered one.
bool CThemeManager::ResolveTranscriptTheme(CTXAuxData& aux, std::string& name, std::string& guid, bool allowAdd,
                                           bool& applied)
{
    applied = false;
    CThemeSD* none = CreateNoTheme();
    if (!m_bMultiTheme) {
        aux.AppliedTheme.Theme = none;
        none->ImportFromAuxData(aux);
        return false;
    }

    // The version of the theme the record refers to as the resolution
    // starts; a record that refers to no theme of ours counts as a mismatch.
    std::string startVersion;
    bool haveStartVersion = false;
    if (CThemeSD* start = aux.AppliedTheme.Theme) {
        // The record's pointer may be out of date, so it is looked up by address among the themes
        // the manager owns before its version is read. This happens now because the code below
        // replaces the pointer.
        const bool known = IsRegistered(start) ||
                           std::any_of(m_unregistered.begin(), m_unregistered.end(),
                                       [start](const std::unique_ptr<CThemeSD>& t) { return t.get() == start; });
        if (known) {
            startVersion = start->GetThemeVersion();
            haveStartVersion = true;
        }
    }

    if (!name.empty() || !guid.empty()) {
        if (CThemeSD* found = FindTheme(name, guid)) {
            aux.AppliedTheme.Theme = found;
            // A record just read carries its identity as stored; the applied
            // one is filled only once a theme has been applied to it.
            const std::string& version =
                aux.AppliedTheme.Version.empty() ? aux.StoredTheme.Version : aux.AppliedTheme.Version;
            // With equal versions the theme's values go into the record. Otherwise the record's
            // values go into the registered theme, which changes it for its other users too.
            if (found->GetThemeVersion() == version) {
                found->ApplyToAuxData(aux);
                applied = true;
            } else {
                found->ImportFromAuxData(aux);
            }
            return false;
        }
        if (!allowAdd) {
            aux.AppliedTheme.Theme = none;
            none->ApplyToAuxData(aux);
            return false;
        }
        CThemeSD* byName = FindThemeByName(name);
        if (!byName) {
            // Held by a unique_ptr because it serves only for comparison and as a source:
            // CreateThemeFromTranscript registers a copy, so this one is freed on either way out.
            std::unique_ptr<CThemeSD> fresh(CreateDefaultTheme());
            fresh->ImportFromAuxData(aux);
            if (CThemeSD* equal = FindEqualTheme(fresh.get())) {
                aux.AppliedTheme.Theme = equal;
                equal->ApplyToAuxData(aux);
                return false;
            }
            aux.AppliedTheme.Theme = CreateThemeFromTranscript(aux, fresh.get(), name, guid);
            return true;
        }
        // The name is known but the GUID is not. The record's values are laid over a clone, so the
        // comparison below shows what the record would change without touching the registered
        // theme.
        CThemeSD* work = CloneTheme(byName);
        work->ImportFromAuxData(aux);
        if (byName->IsEqual(*work) && haveStartVersion && byName->GetThemeVersion() == startVersion) {
            ReleaseClone(work);
            aux.AppliedTheme.Theme = byName;
            byName->ApplyToAuxData(aux);
            return false;
        }
        CThemeSD* result = FindEqualTheme(work);
        if (result) {
            result->ApplyToAuxData(aux);
        } else {
            // FindEqualTheme may have filled in the company name of work, so the copy to be added
            // is built afresh. AddThemeCopy clones it again and finds its name taken, so "Brief"
            // is entered as, say, "Brief(1)".
            CThemeSD* copy = CloneTheme(byName);
            copy->ImportFromAuxData(aux);
            std::string newName = name;
            result = AddThemeCopy(copy, newName, nullptr);
            ReleaseClone(copy);
        }
        ReleaseClone(work);
        aux.AppliedTheme.Theme = result;
        aux.AppliedTheme.Name = result->GetThemeName();
        aux.AppliedTheme.Guid = result->GetName();
        name = result->GetThemeName();
        guid = result->GetName();
        return true;
    }

    // The transcript names no theme.
    name = kNoThemeName;
    guid = kNullGuidText;
    aux.AppliedTheme.Theme = none;
    CThemeSD* work = CloneTheme(none);
    work->ImportFromAuxData(aux);
    // Only a record that differs from the built-in theme is worth a theme of its own; otherwise,
    // or when adding is not allowed, the built-in theme's values are applied at the end.
    if (allowAdd && !none->IsEqual(*work)) {
        ReleaseClone(work);
        work = CloneTheme(none);
        work->ImportFromAuxData(aux);
        if (CThemeSD* equal = FindEqualTheme(work)) {
            ReleaseClone(work);
            aux.AppliedTheme.Theme = equal;
            equal->ApplyToAuxData(aux);
            applied = true;
            return false;
        }
        // Emptied so that CreateThemeFromTranscript takes the title or company as the name and
        // makes a new GUID, and does not reuse the built-in theme's identity.
        name.clear();
        guid.clear();
        aux.AppliedTheme.Theme = CreateThemeFromTranscript(aux, work, name, guid);
        ReleaseClone(work);
        return true;
    }
    ReleaseClone(work);
    none->ApplyToAuxData(aux);
    return false;
}

// ---- stored themes ----------------------------------------------------------

bool CThemeManager::LoadThemes()
{
    if (!m_bMultiTheme) {
        LoadLegacySetups();
        return true;
    }
    const auto root = SettingsRootKeyPath();
    if (!root)
        return false;
    reg::HKEY key = nullptr;
    // No themes key means no multi-theme start has made one yet, so InitThemes creates it along
    // with the first themes.
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, *root + "\\" + kThemesKey, reg::KEY_ALL_ACCESS, &key) !=
        reg::ERROR_SUCCESS)
        return InitThemes();
    // The sub-key names are gathered before any theme is loaded, because the loop below can delete
    // keys and that would shift the indexes being enumerated.
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
        std::string subKey;
        const reg::Status status = reg::EnumKey(key, index, &subKey);
        if (status == reg::ERROR_NO_MORE_ITEMS)
            break;
        if (status == reg::ERROR_SUCCESS && subKey.size() <= 254)
            names.push_back(subKey);
        // Ends the loop even if the enumeration keeps returning errors and never reports its end.
        if (index > 1000000)
            break;
    }
    for (const std::string& guid : names) {
        // The sub-key's name is the GUID. The theme starts with an empty name, so a name still
        // empty after Load shows that none was stored.
        auto* theme = new CThemeSD(kThemesKey, guid, {});
        theme->Load();
        if (theme->GetThemeName().empty()) {
            // Loading made the part keys below it, so a plain key deletion
            // would never succeed; the dropped theme goes with its parts.
            reg::DeleteTree(key, guid);
            delete theme;
            continue;
        }
        std::string name = theme->GetThemeName();
        // Two stored themes with the same name both survive: the second is entered under a
        // numbered name.
        RegisterTheme(name, guid, theme);
    }
    reg::CloseKey(key);
    return true;
}

bool CThemeManager::InitThemes()
{
    const auto root = SettingsRootKeyPath();
    if (!root)
        return false;
    reg::HKEY key = nullptr;
    // Creating the key also marks this first start as done, since LoadThemes comes here only when
    // the key cannot be opened.
    if (reg::CreateKey(reg::HKEY_CURRENT_USER, *root + "\\" + kThemesKey, reg::KEY_ALL_ACCESS, &key) !=
        reg::ERROR_SUCCESS)
        return false;
    reg::CloseKey(key);

    // "[No Theme]" is the built-in's name: a default theme taking it would
    // push the built-in aside under a numbered name.
    if (m_current.name.empty() || m_current.name == kNoThemeName) {
        m_current.name = kDefaultName;
        m_company.name = kDefaultName;
    }
    CThemeSD* def = CreateTheme(m_current.name, NewGuidText());
    std::string defName = def->GetThemeName();
    RegisterTheme(defName, def->GetName(), def);
    // The identities are taken from the theme after registration, so they hold the name and GUID
    // it was really entered with.
    m_company.name = m_current.name = def->GetThemeName();
    m_company.guid = m_current.guid = def->GetName();

    std::string noName = kNoThemeName;
    CThemeSD* none = CreateTheme(noName, kNullGuidText);
    RegisterTheme(noName, kNullGuidText, none);

    reg::HKEY older = nullptr;
    const bool hasOlder = reg::OpenKey(reg::HKEY_CURRENT_USER, *root + "\\TranscriptPrintSetup", reg::KEY_READ,
                                       &older) == reg::ERROR_SUCCESS;
    reg::CloseKey(older);

    if (!hasOlder) {
        def->Load();
        const std::string email = GetThemeFilePath(*def, "EmailText", "defaultEmailText.txt", ".txt", true);
        def->GetEmailText().SetFileName(email);
        LogUnsaved(*def);
        none->Load();
        none->GetEmailText().SetFileName(email);
        SaveLegacySetups();
        return true;
    }

    for (CThemeSD* theme : {def, none}) {
        for (const LegacyCopy& copy : kLegacySetupCopies)
            theme->GetSetup(copy.setup)->CopyFromLegacyKey(copy.key, false);
        theme->GetCompanyInfo().CopyFromLegacyKey("CompanyInfo", false);
    }
    def->Load();
    // Unescaping has to follow Load, which can bring in the old form of the text, and precede the
    // save, so that real line breaks are stored. The built-in theme gets the same treatment below,
    // between LoadLegacySetups and SaveLegacySetups.
    def->GetCompanyInfo().SetAboutText(UnescapeLineBreaks(def->GetCompanyInfo().GetAboutText()));
    PlaceSamples(*def);
    LogUnsaved(*def);
    LoadLegacySetups();
    none->GetCompanyInfo().SetAboutText(UnescapeLineBreaks(none->GetCompanyInfo().GetAboutText()));
    PlaceSamples(*def);
    SaveLegacySetups();
    return true;
}

void CThemeManager::LoadLegacySetups()
{
    LegacySetups(false);
}

void CThemeManager::SaveLegacySetups()
{
    LegacySetups(true);
}

void CThemeManager::LegacySetups(bool save)
{
    CThemeSD* none = CreateNoTheme();
    const std::string parent = none->GetParentKey();
    // The parent key is emptied while the setups are handled and put back afterwards, as the same
    // theme object is also stored as an ordinary theme in multi-theme mode.
    none->SetParentKey({});
    const std::string prefix = m_keyPrefix.empty() ? std::string() : m_keyPrefix + "\\";
    for (int i = 0; i < CThemeSD::kSetupCount; ++i) {
        CBasePS* setup = none->GetSetup(static_cast<CThemeSD::SetupIndex>(i));
        setup->SetKeyPath(prefix + CThemeSD::kSetupFixedKeys[i]);
        setup->szCasePrefix = prefix;
        // A read-only setup is expected to refuse saving, so its failure is not logged.
        if (save && !setup->Save() && !setup->IsReadOnly())
            SDLogPPErrorF("The print setup %s could not be stored", setup->GetKeyName().c_str());
        else if (!save)
            setup->Load();
    }
    none->SetParentKey(parent);
    if (!m_bMultiTheme)
        return;
    // The parts are saved under the case prefix but loaded from the keys without it, unlike the
    // setups above, which use the prefix both ways.
    const std::string partPrefix = save ? prefix : std::string();
    CRgsObject* parts[] = {&none->GetCompanyInfo(), &none->GetStationery(), &none->GetErrataSheet(),
                           &none->GetCoverPage(), &none->GetEmailText()};
    const char* keys[] = {"CompanyInfo", "Stationery", "ErrataSheet", "CoverPage", "EmailText"};
    for (size_t i = 0; i < std::size(parts); ++i) {
        parts[i]->SetKeyPath(partPrefix + keys[i]);
        if (save && !parts[i]->Save())
            SDLogPPErrorF("The setup part %s could not be stored", keys[i]);
        else if (!save)
            parts[i]->Load();
    }
}

void CThemeManager::SetCaseName(const char* caseName)
{
    // The order matters: the setups in memory belong to the old prefix and must be stored before
    // it changes, and the load then replaces them with those of the new case. A null or empty name
    // returns to the keys without a prefix.
    SaveLegacySetups();
    m_keyPrefix = caseName && *caseName ? std::string("CasePrintSettings\\") + caseName : std::string();
    LoadLegacySetups();
}
