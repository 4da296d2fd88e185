// The project UI: where a local case may lie. A case of the local
// repository on a network share is refused before it is opened, with the
// local cases folder as the place to copy or save it to.
//
// Threads: the user-interface thread.
#pragma once

#include <string>

namespace bndui {

class CBinderProjectUI {
public:
    static CBinderProjectUI* GetInstance();
    static void DestroyInstance();

    bool Initialize();
    bool DeInitialize();

    // False, after an error box, for a case file (".qvp") on a network path
    // (two leading backslashes); true for anything else. newCase picks the
    // message for a case about to be created.
    bool CheckCaseLocation(const std::string& casePath, bool newCase);

    ~CBinderProjectUI();

private:
    CBinderProjectUI() = default;
};

}  // namespace bndui
