// Counts the reports that reach the base kit's report hook, for a scope.
#pragma once

#include "base/sdexception.h"

#include <string>
#include <vector>

class CReportRecorder {
public:
    CReportRecorder()
        : m_old(SetSDReportHook([this](const std::string& text, unsigned) {
              texts.push_back(text);
              return 1;
          }))
    {
    }
    ~CReportRecorder() { SetSDReportHook(m_old); }

    std::vector<std::string> texts;

private:
    SDReportHook m_old;
};

[[noreturn]] inline void ThrowUserError(const char* text)
{
    throw new CSDException(kSDErrorGeneral, text, nullptr, __FILE__, __LINE__);
}
