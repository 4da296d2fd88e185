#include "testsupport/env.h"

#include <cstdlib>

namespace qvtest {

ScopedEnv::ScopedEnv(const char* name, const char* value)
    : ScopedEnv(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt)
{
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
{
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

}  // namespace qvtest
