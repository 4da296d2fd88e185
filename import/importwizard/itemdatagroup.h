// What the host lends the properties page: the data-group function object
// (the host's data-group dialog, the one interface the content wizards use
// too) and the person-name provider (name lists for the name boxes, and the
// split of a whole name). Both belong to the host; the page only calls them,
// on the user-interface thread.
#pragma once

#include "contentwizard/core/itemdatagroup.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A name list: each name with the host's value for it.
using CPersonNameList = std::vector<std::pair<std::string, int32_t>>;

class IPersonNameProvider {
public:
    virtual ~IPersonNameProvider() = default;
    // The four name lists, in the provider's order (what each holds is the
    // host's business).
    virtual CPersonNameList GetNameList1() = 0;
    virtual CPersonNameList GetNameList2() = 0;
    virtual CPersonNameList GetNameList3() = 0;
    virtual CPersonNameList GetNameList4() = 0;
    // Splits a whole name ("Smith, John", "John Smith") into first and last;
    // by default as the import library's name splitting does.
    virtual void ParseNameString(const std::string& name, std::string& first, std::string& last);
};
