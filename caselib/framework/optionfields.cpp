#include "caselib/framework/optionfields.h"

#include "base/sdlogger.h"

namespace {

template <class... Ts>
struct Overload : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overload(Ts...) -> Overload<Ts...>;

}  // namespace

void COptionSettings::ReadFields(const OptionFields& fields)
{
    for (const SOptionField& field : fields) {
        std::visit(Overload{[&](bool* yesNo) { GetBool(field.name, *yesNo, *yesNo); },
                            [&](int32_t* number) { GetInt(field.name, *number, *number); },
                            [&](SOptionField::Colour colour) {
                                int32_t value = static_cast<int32_t>(*colour.value);
                                GetLong(field.name, value, value);
                                *colour.value = static_cast<uint32_t>(value);
                            },
                            [&](std::string* text) {
                                const std::string current = *text;
                                GetString(field.name, *text, current.c_str(), field.maxChars);
                            }},
                   field.target);
    }
}

bool COptionSettings::WriteFields(const OptionFields& fields)
{
    SettingsBatch batch;
    bool written = true;
    for (const SOptionField& field : fields) {
        written = std::visit(Overload{[&](bool* yesNo) { return WriteInt(field.name, *yesNo ? 1 : 0); },
                                      [&](int32_t* number) { return WriteInt(field.name, *number); },
                                      [&](SOptionField::Colour colour) { return WriteDword(field.name, *colour.value); },
                                      [&](std::string* text) { return WriteString(field.name, *text); }},
                             field.target) &&
                  written;
    }
    const bool stored = written && batch.Commit();
    if (!stored)
        SDLOG_ERROR("The options of \"" + GetKeyName() + "\" could not be stored.");
    return stored;
}

bool COptionSettings::SameValues(const OptionFields& a, const OptionFields& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool same = std::visit(
            Overload{[&](bool* x) { return *x == *std::get<bool*>(b[i].target); },
                     [&](int32_t* x) { return *x == *std::get<int32_t*>(b[i].target); },
                     [&](SOptionField::Colour x) { return *x.value == *std::get<SOptionField::Colour>(b[i].target).value; },
                     [&](std::string* x) { return *x == *std::get<std::string*>(b[i].target); }},
            a[i].target);
        if (!same)
            return false;
    }
    return true;
}

void COptionSettings::CopyValues(const OptionFields& from, const OptionFields& to)
{
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        std::visit(Overload{[&](bool* x) { *std::get<bool*>(to[i].target) = *x; },
                            [&](int32_t* x) { *std::get<int32_t*>(to[i].target) = *x; },
                            [&](SOptionField::Colour x) { *std::get<SOptionField::Colour>(to[i].target).value = *x.value; },
                            [&](std::string* x) { *std::get<std::string*>(to[i].target) = *x; }},
                   from[i].target);
    }
}

void COptionSettings::Notify(bool notify, int32_t detail)
{
    if (notify && m_pCallback)
        m_pCallback->OnOptionsChanged(m_nKind, detail);
}
