// What long operations report their progress to: uicore::IProgress, a face
// without a window of its own, so that libraries below the user interface
// can take one. The shell's progress dialog (CGenericProgress) is one.
//
// Threads: the implementer's. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>

namespace uicore {

class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Create() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // range >= 0: a bar from 0 to range at 0; < 0: a marquee.
    virtual void Start(const std::string& caption, int32_t range) = 0;
    // False once the user has cancelled.
    virtual bool Step(int32_t delta) = 0;
    virtual bool SetPos(int32_t position) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetDetail(const std::string& text) = 0;
};

}  // namespace uicore
