// The base of the program's option records: a settings object whose values
// are described once, as a list of (value name, member) pairs, from which
// loading, saving, comparing and copying are derived, so that the four never
// disagree about a record's values.
//
// Values: texts are REG_SZ (read with a room of at most the field's
// characters), numbers and yes/no values REG_DWORD (yes/no written as 1 or
// 0, read as non-zero or zero). A value that is missing or unreadable leaves
// its member as it was (the default, for a new record).
//
// Failures: a save is one settings batch, so it is stored whole or not at
// all; a failed save keeps the earlier stored values, is logged (error
// level) and answers false. Nothing is shown to the user and nothing throws
// but std::bad_alloc.
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class COptionRecord : public CDrxSettings {
public:
    // One stored value: its name and the member that holds it.
    struct Field {
        Field(const char* valueName, int32_t* number) : name(valueName), target(number) {}
        Field(const char* valueName, bool* yesNo) : name(valueName), target(yesNo) {}
        Field(const char* valueName, std::string* text, uint32_t chars)
            : name(valueName), target(text), maxChars(chars)
        {
        }
        const char* name;
        std::variant<int32_t*, bool*, std::string*> target;
        uint32_t maxChars = 0;  // texts: the most characters kept
    };
    using Fields = std::vector<Field>;

protected:
    // Reads each field in list order.
    void ReadFields(const Fields& fields);
    // Writes each field in list order, in one batch; false (logged) when the
    // batch was not stored.
    [[nodiscard]] bool WriteFields(const Fields& fields);
    // Whether two lists of the same shape hold equal values.
    static bool SameValues(const Fields& a, const Fields& b);
    // Copies the values of from into to (lists of the same shape).
    static void CopyValues(const Fields& from, const Fields& to);
};
