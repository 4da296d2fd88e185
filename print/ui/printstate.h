// The process-wide print state: the theme printing reads its setups from
// (set before each job; a default theme until then), the current print setup (the one the last handler took)
// and the setup of the rich-text document being printed.
//
// Threads: the user-interface thread.
#pragma once

class CBasePS;
class CThemeSD;

namespace printstate {

// The theme whose setups printing uses (null: the default theme). Not owned;
// it must outlive its use. Its setups are read by print type; its
// cover-page setup becomes the rich-text document's and the current setup
// is cleared.
void SetPrintTheme(CThemeSD* theme);
CThemeSD& GetPrintTheme();
// The theme's setup of that print type (the theme's own numbering).
CBasePS* GetThemeSetup(int printType);

void SetCurrentPrintSetup(CBasePS* setup);
// The current setup, else the theme's full-size transcript setup.
CBasePS* GetCurrentPrintSetup();

void SetRichTextSetup(CBasePS* setup);
CBasePS* GetRichTextSetup();

}  // namespace printstate
