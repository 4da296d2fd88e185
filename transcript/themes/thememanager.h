// The theme manager: the process-wide owner of the themes.
//
// Two modes, fixed by the first GetInstance of the process (or the first
// after DestroyInstance):
// - single-theme (the main program, the case library): one theme
//   "[No Theme]" whose twelve print setups lie below fixed keys of the
//   settings root key; the rest of it is taken from each transcript opened.
// - multi-theme (the import library's bundle-building wizard): named themes
//   below "Themes"\<GUID> with their documents in files named after them;
//   transcripts are matched to them when opened and take their presentation
//   from them when written.
// The manager listens on the event bus for page-setup changes and writes
// the changed setups back.
//
// Ownership: the manager owns every theme of its GUID map and deletes them
// when it is destroyed; also themes it made and handed out without entering
// them (see RegisterTheme). Working copies (CloneTheme) belong to the
// caller until ReleaseClone. Records of transcripts hold borrowed pointers.
//
// Threads: the user-interface thread only; no lock. Every build stops the
// program when GetInstance is called from another thread than its first call's. Failures: nothing is
// shown; missing registry values keep defaults; a theme that cannot be
// found falls back on "[No Theme]".
#pragma once

#include "util/eventbus.h"
#include "util/settings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CThemeSD;
class CTXAuxData;

class CThemeManager : public CDrxSettings, public CEventProducer, public CEventConsumer {
public:
    static constexpr const char* kNoThemeName = "[No Theme]";
    static constexpr const char* kNullGuidText = "00000000-0000-0000-0000-000000000000";
    static constexpr const char* kDefaultName = "Default";
    static constexpr const char* kThemesKey = "Themes";
    // Names are kept to this many characters when registered.
    static constexpr size_t kMaxNameChars = 126;

    struct ThemeIdentity {
        std::string name;
        std::string guid;
        std::string version;
    };

    // The manager, made on first use with the given mode; later calls ignore
    // the argument.
    static CThemeManager* GetInstance(bool multiTheme = false);
    // The manager when one exists (never makes one).
    static CThemeManager* ExistingInstance();
    // Deletes the manager (saving everything first when save is true).
    static void DestroyInstance(bool save);

    CThemeManager(const CThemeManager&) = delete;
    CThemeManager& operator=(const CThemeManager&) = delete;
    ~CThemeManager() override;

    // The nine identity texts below "ThemeManager".
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "ThemeManager"; }

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CThemeManager"; }
    std::string ProducerName() const override { return "CThemeManager"; }

    bool IsMultiTheme() const { return m_bMultiTheme; }
    void SaveAll();

    CThemeSD* GetCurrentTheme();
    CThemeSD* GetCompanyTheme();
    // null: "[No Theme]".
    void SetCurrentTheme(CThemeSD* theme);
    void SetCompanyTheme(CThemeSD* theme);
    const ThemeIdentity& GetCurrentIdentity() const { return m_current; }
    const ThemeIdentity& GetCompanyIdentity() const { return m_company; }
    const ThemeIdentity& GetMailboxIdentity() const { return m_mailbox; }

    CThemeSD* CreateNoTheme();
    CThemeSD* FindTheme(const std::string& name, const std::string& guid) const;
    CThemeSD* FindThemeByName(const std::string& name) const;
    bool IsRegistered(const CThemeSD* theme) const;
    // A new, unregistered theme (the caller owns it until it registers it).
    CThemeSD* CreateTheme(const std::string& name, const std::string& guid);
    CThemeSD* CreateDefaultTheme() { return CreateTheme({}, {}); }
    // Enters theme into both maps (the manager takes it over). True when
    // the name had to be changed; name receives the name used.
    bool RegisterTheme(std::string& name, const std::string& guid, CThemeSD* theme);
    std::string MakeUniqueName(const std::string& name) const;

    CThemeSD* CloneTheme(const CThemeSD* theme);
    // Deletes theme and clears the pointer when it is a working copy.
    void ReleaseClone(CThemeSD*& theme);
    // guid null or empty: a new one.
    CThemeSD* AddThemeCopy(const CThemeSD* theme, std::string& name, const std::string* guid);
    CThemeSD* FindEqualTheme(CThemeSD* theme);
    CThemeSD* CreateThemeFromTranscript(CTXAuxData& auxData, CThemeSD* theme, std::string& name,
                                        std::string& guid);
    // The theme of a transcript being opened; the record's AppliedTheme
    // points to it afterwards. True when a new theme was made.
    bool ResolveTranscriptTheme(CTXAuxData& auxData, std::string& name, std::string& guid, bool allowAdd,
                                bool& applied);

    const std::string& GetKeyPrefix() const { return m_keyPrefix; }
    // The case library's per-case print settings: saves the setups, sets the
    // prefix to "CasePrintSettings\" + name (empty for none) and loads them.
    void SetCaseName(const char* caseName);

    bool LoadThemes();
    bool InitThemes();
    void LoadLegacySetups();
    void SaveLegacySetups();

    // The registered themes by GUID (for callers that list them).
    const std::map<std::string, CThemeSD*>& GetThemesByGuid() const { return m_byGuid; }

private:
    // unique (from MakeUniqueName) kept to kMaxNameChars.
    std::string FitName(const std::string& unique) const;
    explicit CThemeManager(bool multiTheme);
    void LegacySetups(bool save);
    // Keeps a theme that the manager handed out without entering it.
    void KeepUnregistered(CThemeSD* theme);
    static std::string NewGuidText();

    std::map<std::string, CThemeSD*> m_byGuid;
    std::map<std::string, CThemeSD*> m_byName;
    ThemeIdentity m_current;
    ThemeIdentity m_company;
    ThemeIdentity m_mailbox;
    std::string m_keyPrefix;
    bool m_bMultiTheme;
    std::vector<std::unique_ptr<CThemeSD>> m_unregistered;
};
