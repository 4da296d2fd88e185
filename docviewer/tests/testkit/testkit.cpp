// A viewer library for the kit-loading tests: DAInit and DADeInit append
// their names to the file QV_TESTKIT_LOG names, and DAInit answers the code
// in QV_TESTKIT_INIT_CODE (0 when unset).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Note(const char* call)
{
    const char* log = std::getenv("QV_TESTKIT_LOG");
    if (log == nullptr)
        return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s\n", call);
        std::fclose(f);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t DAInit()
{
    Note("DAInit");
    const char* code = std::getenv("QV_TESTKIT_INIT_CODE");
    return code != nullptr ? static_cast<uint32_t>(std::strtoul(code, nullptr, 10)) : 0;
}

__attribute__((visibility("default"))) uint32_t DADeInit()
{
    Note("DADeInit");
    return 0;
}

}  // extern "C"
