/*
 * Walks lists of named member pointers to load, save, compare and copy a record's values, with the
 * pointer type in each field choosing the work. Saving gathers its writes in one batch that is
 * committed at the end. Comparing and copying pair the fields by position and do not look at their
 * names.
 */
#include "shellbase/optionrecord.h"

#include "base/sdlogger.h"

#include <cassert>

void COptionRecord::ReadFields(const Fields& fields)
{
    for (const Field& field : fields) {
        if (auto* number = std::get_if<int32_t*>(&field.target)) {
            GetInt(field.name, **number, **number);
        } else if (auto* yesNo = std::get_if<bool*>(&field.target)) {
            GetBool(field.name, **yesNo, **yesNo);
        } else {
            std::string& text = *std::get<std::string*>(field.target);
            // Copied first, so that the default handed to GetString does not point into the string
            // it writes to.
            const std::string current = text;
            // Room for the characters and the terminating zero.
            GetString(field.name, text, current.c_str(), field.maxChars + 1);
        }
    }
}

bool COptionRecord::WriteFields(const Fields& fields)
{
    SettingsBatch batch;
    bool ok = true;
    // Each write stands to the left of &&, so the remaining fields are still written after one has
    // failed; ok only remembers the failure.
    for (const Field& field : fields) {
        if (auto* number = std::get_if<int32_t*>(&field.target))
            ok = WriteInt(field.name, **number) && ok;
        else if (auto* yesNo = std::get_if<bool*>(&field.target))
            ok = WriteDword(field.name, **yesNo ? 1u : 0u) && ok;
        else
            ok = WriteString(field.name, *std::get<std::string*>(field.target)) && ok;
    }
    ok = batch.Commit() && ok;
    if (!ok)
        SDLOG_ERROR("Failed to store the settings \"" + GetKeyName() + "\"; the values stored before are kept");
    return ok;
}

bool COptionRecord::SameValues(const Fields& a, const Fields& b)
{
    assert(a.size() == b.size());
    // Both sizes bound the loop, so the index stays in range where assert is compiled out.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const bool same = std::visit(
            [&](auto* left) {
                using T = decltype(left);
                // get_if answers null when the other list holds another type at this position;
                // that counts as different here, and CopyValues skips such a field.
                auto* right = std::get_if<T>(&b[i].target);
                return right && *left == **right;
            },
            a[i].target);
        if (!same)
            return false;
    }
    return true;
}

void COptionRecord::CopyValues(const Fields& from, const Fields& to)
{
    assert(from.size() == to.size());
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        std::visit(
            [&](auto* source) {
                using T = decltype(source);
                if (auto* target = std::get_if<T>(&to[i].target))
                    **target = *source;
            },
            from[i].target);
}
