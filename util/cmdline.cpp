#include "util/cmdline.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i])) {
        ++i;
    }
    if (i >= n) {
        return args;
    }

    // The program name: quotes group, nothing is escaped.
    {
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (IsBlank(c) && !quoted) {
                break;
            } else {
                arg += c;
            }
            ++i;
        }
        args.push_back(std::move(arg));
    }

    for (;;) {
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if (c == '\\') {
                size_t run = 0;
                while (i < n && line[i] == '\\') {
                    ++run;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even run leaves the quote for the next round.
                } else {
                    arg.append(run, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (IsBlank(c) && !quoted) {
                break;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::string QuoteCommandLineArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string out = "\"";
    size_t run = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++run;
            continue;
        }
        if (c == '"') {
            out.append(run * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(run, '\\');
            out += c;
        }
        run = 0;
    }
    out.append(run * 2, '\\');
    out += '"';
    return out;
}
