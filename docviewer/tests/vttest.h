// Small helpers of the readers' tests: XML text into a file of the test's
// own, and the application exception a call raises.
#pragma once

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "testsupport/tool.h"

#include <memory>
#include <optional>
#include <string>

namespace vttest {

// A file of the test's own holding the text, removed when it goes.
inline std::unique_ptr<qvtest::TempFile> XmlFile(const std::string& text)
{
    auto file = std::make_unique<qvtest::TempFile>("qvdv-");
    if (!file->Write(text))
        return nullptr;
    return file;
}

struct SRaised {
    int type;
    std::string text;
};

// What the call raised as the application exception, or nothing.
template <class F>
std::optional<SRaised> Raised(F&& call)
{
    try {
        call();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        return SRaised{e->GetType(), e->GetError()};
    }
    return std::nullopt;
}

}  // namespace vttest
