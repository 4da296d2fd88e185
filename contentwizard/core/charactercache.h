// ICharacterCache: the host's cache of the known persons of a case, which
// the document and pleading properties offer for author and recipient.
// ParseNameString splits a typed name into first and last name so that the
// person can be looked up, writing each step through the cache's own log.
//
// Implemented by the host; called on the wizard's user-interface thread.
#pragma once

#include "contentwizard/wizard_export.h"
#include "foundation/lstring.h"

#include <cstdint>
#include <map>
#include <string>

class WIZARD_EXPORT ICharacterCache {
public:
    // A person's display name to the person's id.
    using NameMap = std::map<std::string, uint32_t>;

    virtual ~ICharacterCache() = default;
    // One line of the host's log.
    virtual void Log(const std::string& text) = 0;
    virtual const NameMap& GetNameMap1() = 0;
    virtual const NameMap& GetNameMap2() = 0;
    // Two operations the wizards do not call.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual const NameMap& GetNameMap3() = 0;
    virtual const NameMap& GetNameMap4() = 0;
    // True when the person is known.
    virtual bool FindCharacter(std::string firstName, std::string lastName) = 0;

    // "Last, First" or "First Last" (or the whole name as last name) into
    // first and last, both trimmed; the steps go to Log.
    void ParseNameString(const QVFC::LString& name, QVFC::LString& firstName, QVFC::LString& lastName);
};
