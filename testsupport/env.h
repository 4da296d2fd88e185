// An environment variable set or cleared for the life of an object, then
// put back as it was. The environment is process-wide: use on one thread,
// with no other thread reading it meanwhile. Nothing throws but
// std::bad_alloc.
#pragma once

#include <optional>
#include <string>

namespace qvtest {

class ScopedEnv {
public:
    // value null or nullopt: the variable is cleared.
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    virtual ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace qvtest
