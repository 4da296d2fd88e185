// A clipboard that keeps the text put on it, for the copy tests.
#pragma once

#include "transcript/txtext.h"

#include <string>

namespace qvtest {

class CaptureClipboard : public ITXClipboard {
public:
    bool Open(void*) override { return true; }
    void Empty() override { text.clear(); }
    bool SetText(TXGlobalHandle block) override
    {
        text = reinterpret_cast<const char*>(block->Data());
        return true;
    }
    void Close() override {}
    std::string text;
};

}  // namespace qvtest
