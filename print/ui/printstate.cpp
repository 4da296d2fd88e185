/*
 * Keeps one process-wide record of the theme and the setups that printing reads, with a fallback
 * behind each getter so that none of them depends on an earlier setter call. SetPrintTheme must
 * come before the other two setters, because it overwrites both setups.
 */
#include "print/ui/printstate.h"

#include "transcript/themes/themesd.h"

#include <array>
#include <memory>

namespace printstate {

namespace {
struct SState {
    CThemeSD* theme = nullptr;
    std::unique_ptr<CThemeSD> defaultTheme;
    CBasePS* current = nullptr;
    CBasePS* richText = nullptr;
};

SState& State()
{
    static SState state;
    return state;
}
}  // namespace

void SetPrintTheme(CThemeSD* theme)
{
    SState& state = State();
    state.theme = theme;
    state.current = nullptr;
    state.richText = GetPrintTheme().GetPrintSetup(ThemePrintType::kCoverPage);
}

CThemeSD& GetPrintTheme()
{
    SState& state = State();
    if (state.theme)
        return *state.theme;
    // Built on first need and then kept, so the reference stays good even after a caller passes a
    // null theme again.
    if (!state.defaultTheme)
        state.defaultTheme = std::make_unique<CThemeSD>();
    return *state.defaultTheme;
}

CBasePS* GetThemeSetup(int printType)
{
    return GetPrintTheme().GetPrintSetup(printType);
}

void SetCurrentPrintSetup(CBasePS* setup)
{
    State().current = setup;
}

CBasePS* GetCurrentPrintSetup()
{
    return State().current ? State().current : GetThemeSetup(ThemePrintType::kFullSizeTranscript);
}

void SetRichTextSetup(CBasePS* setup)
{
    State().richText = setup;
}

CBasePS* GetRichTextSetup()
{
    return State().richText ? State().richText : GetThemeSetup(ThemePrintType::kCoverPage);
}

}  // namespace printstate
