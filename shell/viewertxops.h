// The transcript operations controller as far as the viewer frame reaches
// it: bundle saves. Nothing is saved in this build, so CanSaveBundleAs
// answers false and the frame's update pass disables the save commands
// rather than offering buttons that do nothing.
//
// Threads: the user-interface thread.
#pragma once

#include "shell/contentid.h"

#include <cstdint>

namespace cui {

class CTxOpsUI {
public:
    static CTxOpsUI* GetInstance()
    {
        static CTxOpsUI instance;
        return &instance;
    }
    bool CanSaveBundleAs() const { return false; }
    // Format 1 Parvex, 3 Rariduvuv 4, 4 QEF, 5 SBF, 6 MDB; false: not saved.
    bool SaveBundleAs(int32_t /*format*/, const CContentId& /*id*/, int32_t, int32_t) { return false; }
};

}  // namespace cui
