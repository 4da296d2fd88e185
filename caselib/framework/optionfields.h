// The shared mechanism of the case library's option classes: a class lists
// its stored values once (name, kind, member), and loading, saving,
// comparing and copying are derived from that list, so that they never
// disagree about a class's values.
//
// Value kinds: yes/no (read as non-zero, written as a 32-bit 0 or 1),
// number (32-bit), colour (a 32-bit Windows colour 0x00BBGGRR) and text (at
// most the field's characters). Loading reads each value with the member's
// current value as its default, so a missing value keeps what was there.
//
// Failures: a save is one settings batch, stored whole or not at all; a
// failed save keeps the values stored before, is logged and answers false.
// Nothing throws but std::bad_alloc.
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class IOptionsControllerCallback;

// The option kinds an options-changed event carries.
namespace EOptionKind {
enum Type : int32_t {
    kConfirmation = 1,
    kVideo = 2,
    kTranscript = 3,
    kGeneral = 4,
    kSearch = 5,
    kScripting = 6,
    kWordIndexDisplay = 7,
    kTranscriptDisplay = 8,
    kLaunch = 9,
    kSpelling = 10,
    kCharacter = 11,
    kCharacterDisplay = 12,
};
}  // namespace EOptionKind

// What the options controller offers the option objects it owns.
class IOptionsControllerCallback {
public:
    virtual ~IOptionsControllerCallback() = default;
    virtual void OnOptionsChanged(int32_t kind, int32_t detail) = 0;
};

struct SOptionField {
    struct Colour {
        uint32_t* value;
    };
    SOptionField(const char* valueName, bool* yesNo) : name(valueName), target(yesNo) {}
    SOptionField(const char* valueName, int32_t* number) : name(valueName), target(number) {}
    SOptionField(const char* valueName, Colour colour) : name(valueName), target(colour) {}
    SOptionField(const char* valueName, std::string* text, uint32_t chars)
        : name(valueName), target(text), maxChars(chars)
    {
    }
    const char* name;
    std::variant<bool*, int32_t*, Colour, std::string*> target;
    uint32_t maxChars = 0;  // texts: the room, terminating zero included
};
using OptionFields = std::vector<SOptionField>;

// Texts of the option classes are read into room for 255 characters.
inline constexpr uint32_t kOptionTextChars = 256;

// A settings object that belongs to the options controller: its kind, the
// callback it reports notifying saves to, and the field helpers.
class COptionSettings : public CDrxSettings {
public:
    COptionSettings(int32_t kind, IOptionsControllerCallback* callback) : m_nKind(kind), m_pCallback(callback) {}

    int32_t GetKind() const { return m_nKind; }
    IOptionsControllerCallback* GetCallback() const { return m_pCallback; }
    void SetCallback(IOptionsControllerCallback* callback) { m_pCallback = callback; }

protected:
    void ReadFields(const OptionFields& fields);
    [[nodiscard]] bool WriteFields(const OptionFields& fields);
    static bool SameValues(const OptionFields& a, const OptionFields& b);
    static void CopyValues(const OptionFields& from, const OptionFields& to);
    // When notify and a callback is set: OnOptionsChanged(kind, detail).
    void Notify(bool notify, int32_t detail = 0);

private:
    int32_t m_nKind;
    IOptionsControllerCallback* m_pCallback;
};
