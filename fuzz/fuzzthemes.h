// The theme hook of the fuzz targets that read auxiliary blocks: print
// setups go to and come from one theme of the target's own.
#pragma once

#include "transcript/themes/themesd.h"

namespace qvfuzz {

class FuzzThemes : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader& r, CTXAuxData&, bool, bool setupsFollow) override
    {
        if (!setupsFollow)
            return true;
        for (int type : kTypes)
            if (!Theme().GetPrintSetup(type)->ReadFromTranscript(r))
                return false;
        return true;
    }
    bool GetThemeHdrFtr(const CTXAuxData&, CTXHdrFtrText&) override { return false; }
    bool WritePrintSetups(CTXAuxWriter& w, const CTXAuxData&) override
    {
        for (int type : kTypes)
            if (!Theme().GetPrintSetup(type)->WriteToTranscript(w))
                return false;
        return true;
    }

    static CThemeSD& Theme()
    {
        static CThemeSD theme;
        return theme;
    }

private:
    static constexpr int kTypes[6] = {1, 2, 3, 5, 7, 6};
};

}  // namespace qvfuzz
