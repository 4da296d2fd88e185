// Per-target settings for sending annotations to other programs: thirteen
// sections, each its own key below "\Settings\AnnotSend", and the current
// report kind (kept in memory only; the options controller sets it from
// report events of action 8).
//
// Each section's values are read with the section's fixed defaults (not
// with the current values). The sections' own Save and Load are the base's
// (no effect): LoadAll and SaveAll do the work.
//
// Failures: SaveAll is one settings batch over all sections, stored whole or
// not at all (false, logged). Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <string>
#include <vector>

class CSendAnnotOptions {
public:
    // A section: its key and its stored values with their defaults.
    class CSection : public CDrxSettings {
    public:
        struct SValue {
            const char* name;
            bool defaultYes;
            bool yes;
        };
        struct STextValue {
            const char* name;
            const char* defaultText;
            std::string text;
        };

        std::string GetKeyName() const override { return m_key; }
        virtual void LoadSection();
        [[nodiscard]] virtual bool SaveSection();

        bool Get(const char* name) const;
        void Set(const char* name, bool yes);
        bool Enabled() const { return Get("Enabled"); }

        std::vector<SValue> Values;
        std::vector<STextValue> Texts;

    protected:
        CSection(std::string key, std::vector<SValue> values, std::vector<STextValue> texts = {});

    private:
        std::string m_key;
    };

    class CTrialDirector : public CSection { public: CTrialDirector(); };
    class CCaseMap : public CSection {
    public:
        CCaseMap();
        // Also clears the transient flag and keeps the host program's path.
        void LoadSection() override;
        bool m_bTransient = false;
        std::string m_strHostProgram;
    };
    class CJFS : public CSection { public: CJFS(); };
    class CSanction : public CSection { public: CSanction(); };
    class CSynWin : public CSection { public: CSynWin(); };
    class CVideoFile : public CSection { public: CVideoFile(); };
    class CPowerPoint : public CSection { public: CPowerPoint(); };
    class CWord : public CSection { public: CWord(); };
    class CWordPerfect : public CSection { public: CWordPerfect(); };
    class CRealtimeChat : public CSection { public: CRealtimeChat(); };
    class COutline : public CSection { public: COutline(); };
    class COutlineQOnly : public CSection { public: COutlineQOnly(); };
    class CTimeline : public CSection { public: CTimeline(); };

    CSendAnnotOptions() = default;

    void LoadAll();
    [[nodiscard]] bool SaveAll();

    // The sections in their order.
    std::vector<CSection*> Sections();

    CTrialDirector TrialDirector;
    CCaseMap CaseMap;
    CJFS JFS;
    CSanction Sanction;
    CSynWin SynWin;
    CVideoFile VideoFile;
    CPowerPoint PowerPoint;
    CWord Word;
    CWordPerfect WordPerfect;
    CRealtimeChat RealtimeChat;
    COutline Outline;
    COutlineQOnly OutlineQOnly;
    CTimeline Timeline;

    int32_t m_nCurrentReportKind = 0;
};
