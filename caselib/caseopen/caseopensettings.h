// The case page's remembered list order: "ListMode" below
// "\Settings\OpenCase" of the settings root, read only (nothing in the
// wizard writes it).
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <string>

class CCaseOpenDlgSettings : public CDrxSettings {
public:
    enum ESortMode : int32_t {
        ecRepos = 0,    // cases under their repositories
        ecAlpha = 1,    // one list by name
        ecMatter = 2,   // one list by client-matter text
        ecMyCases = 3,  // favourite cases only
    };

    std::string GetKeyName() const override { return "\\Settings\\OpenCase"; }
    // Reads "ListMode" (default "Alpha", at most 255 characters).
    bool Load(const char* location = nullptr) override;

    const std::string& GetListMode() const { return m_strListMode; }
    // The stored word as a mode, without regard to letter case: "Repos",
    // "Matter", "MyCases"; anything else is alphabetical.
    ESortMode GetSortMode() const { return ModeOf(m_strListMode); }
    static ESortMode ModeOf(const std::string& word);

private:
    std::string m_strListMode = "Alpha";
};
