#include "foundation/lservername.h"

#include <list>

namespace QVFC {

namespace {

constexpr char kDefaultInstance[] = "MSSQLSERVER";

bool IsDefaultInstance(const LString& text)
{
    return text.CompareNoCase(kDefaultInstance) == 0;
}

}  // namespace

LString SplitServerName(const LString& name, bool* hasInstance, bool* namesDefault)
{
    LString result = name;
    std::list<LString> pieces;
    name.Tokenize("\\", pieces);
    const bool instance = name.ContainsAfterLeading('\\');
    bool isDefault = IsDefaultInstance(name);
    for (const LString& piece : pieces)
        isDefault = isDefault || IsDefaultInstance(piece);
    if (instance && isDefault) {
        result.clear();
        for (const LString& piece : pieces) {
            if (IsDefaultInstance(piece))
                continue;
            if (!result.empty())
                result += '\\';
            result += piece;
        }
    }
    if (hasInstance)
        *hasInstance = instance;
    if (namesDefault)
        *namesDefault = isDefault;
    return result;
}

LString NormalizeServerName(const LString& name, const LString& instance)
{
    bool hasInstance = false;
    bool namesDefault = false;
    LString result = SplitServerName(name, &hasInstance, &namesDefault);
    if (!hasInstance && !namesDefault && !instance.empty()) {
        result += '\\';
        result += instance;
    }
    return result;
}

LString DefaultSqlInstanceName()
{
    return kDefaultInstance;
}

}  // namespace QVFC
