// Programs run from an argument vector (posix_spawnp), never through a shell.
#include "platform/ado/backend.h"

#include "platform/spawn/spawn.h"

#include <cstring>

namespace ado::detail {

bool RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                std::string* errors) {
    if (args.empty())
        return false;
    spawn::Options options;
    options.extraEnv = extraEnv;
    options.out = spawn::Output::Discard;
    options.err = spawn::Output::Capture;
    spawn::Result result = spawn::Run(args, options);
    if (result.startError != 0) {
        if (errors)
            *errors = args[0] + ": " + std::strerror(result.startError);
        return false;
    }
    std::string& text = result.captured;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (errors)
        *errors = text;
    // A program whose end could not be seen has not been seen to succeed.
    return result.ExitedZero();
}

}  // namespace ado::detail
