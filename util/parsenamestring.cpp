#include "util/parsenamestring.h"

#include <list>

namespace {

void NameLog(const NameLogFunction& log, const std::string& line) {
    if (log)
        log(line);
}

// The pieces of name cut at sep (no empty pieces), the first or the last
// taken out into one, the others joined with joiner into the other.
void SplitName(const QVFC::LString& name, const char* sep, bool lastFirst, const char* joiner, QVFC::LString& first,
               QVFC::LString& last) {
    std::list<QVFC::LString> pieces;
    if (name.Split(sep, pieces) == 0)
        return;
    if (lastFirst) {
        last = pieces.front();
        pieces.pop_front();
    } else {
        last = pieces.back();
        pieces.pop_back();
    }
    for (const QVFC::LString& piece : pieces) {
        if (!first.empty())
            first += joiner;
        first += piece;
    }
}

}  // namespace

void ParseNameString(const QVFC::LString& name, QVFC::LString& first, QVFC::LString& last,
                     const NameLogFunction& log) {
    first.clear();
    last.clear();
    NameLog(log, "ParseNameString name:" + name);
    if (name.find(',') != std::string::npos) {
        NameLog(log, "ParseNameString found comma format");
        SplitName(name, ",", true, ",", first, last);
    } else if (name.find(' ') != std::string::npos) {
        NameLog(log, "ParseNameString found space format");
        SplitName(name, " ", false, " ", first, last);
    } else {
        last = name;
    }
    first.TrimLeft();
    first.TrimRight();
    last.TrimLeft();
    last.TrimRight();
    NameLog(log, "ParseNameString first:" + first + " last:" + last);
}
