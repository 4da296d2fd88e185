/*
 * Loads, saves and tests the company texts through one table, Fields, which pairs each stored name
 * with a pointer to its member. CCoverPageSettingsSource copies the loaded texts member by member
 * instead, so a new value needs an entry in the table and a line there.
 */
#include "print/ui/coverpagesettings.h"

#include <array>
#include <utility>

namespace {

// The values in the order they are written.
template <class Settings>
auto Fields(Settings& s)
{
    using Field = std::pair<const char*, decltype(&s.CompanyName)>;
    // The pointers lead into s, so the array must not outlive it. The size must match the entries:
    // 12 with eleven entries would leave a null pair for the loops to dereference.
    return std::array<Field, 11>{{{"CompanyName", &s.CompanyName},
                                  {"Address", &s.Address},
                                  {"City", &s.City},
                                  {"ZipCode", &s.ZipCode},
                                  {"PhoneNumber", &s.PhoneNumber},
                                  {"FaxNumber", &s.FaxNumber},
                                  {"EmailAddress", &s.EmailAddress},
                                  {"SchedulingPage", &s.SchedulingPage},
                                  {"LogoPath", &s.LogoPath},
                                  {"Logo", &s.Logo},
                                  {"State", &s.State}}};
}

}  // namespace

bool CCoverPageSettings::Load(const char* location)
{
    CDrxSettings::Load(location);
    for (auto& [name, value] : Fields(*this)) {
        // Read whole, then cut: a longer text keeps its first characters.
        GetString(name, *value, "");
        if (value->size() > kMaxChars)
            value->resize(kMaxChars);
    }
    return true;
}

bool CCoverPageSettings::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    SettingsBatch batch;
    bool ok = true;
    // WriteString stands left of &&, so the remaining values are still written after one fails,
    // while ok stays false. Commit is likewise called whatever ok holds.
    for (auto& [name, value] : Fields(*this))
        ok = WriteString(name, *value) && ok;
    return batch.Commit() && ok;
}

bool CCoverPageSettings::IsEmpty() const
{
    for (const auto& [name, value] : Fields(*const_cast<CCoverPageSettings*>(this)))
        if (!value->empty())
            return false;
    return true;
}

bool CCoverPageSettingsSource::Load(CCoverPageCompany& company)
{
    CCoverPageSettings settings;
    settings.Load();
    // On false, company is left untouched. A single non-empty text is enough to copy them all, and
    // the empty ones then overwrite what company held.
    if (settings.IsEmpty())
        return false;
    company.strCompanyName = settings.CompanyName;
    company.strAddress = settings.Address;
    company.strCity = settings.City;
    company.strZipCode = settings.ZipCode;
    company.strPhoneNumber = settings.PhoneNumber;
    company.strFaxNumber = settings.FaxNumber;
    company.strEmailAddress = settings.EmailAddress;
    company.strSchedulingPage = settings.SchedulingPage;
    company.strLogoPath = settings.LogoPath;
    company.strLogo = settings.Logo;
    company.strState = settings.State;
    return true;
}
