// The company information last entered for a bundle cover page, kept below
// "LastCompanyInfo" as eleven texts of the same names, so that a new
// bundle's cover-page information can start from it. CCoverPageSettingsSource
// hands it to the bundle manager (CBundleManager::SetCoverPageSettingsSource).
//
// Threads: the user-interface thread. Failures: a value that is missing or
// cannot be read loads as empty; Save answers false, and stores nothing,
// when a write fails.
#pragma once

#include "bundle/bundlemanager.h"
#include "util/settings.h"

#include <string>

class CCoverPageSettings : public CDrxSettings {
public:
    static constexpr const char* kKeyName = "LastCompanyInfo";
    // Each value is read with at most this many characters.
    static constexpr size_t kMaxChars = 255;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return kKeyName; }
    // Whether every value is empty.
    bool IsEmpty() const;

    std::string CompanyName;
    std::string Address;
    std::string City;
    std::string ZipCode;
    std::string PhoneNumber;
    std::string FaxNumber;
    std::string EmailAddress;
    std::string SchedulingPage;
    std::string LogoPath;  // the full path of the logo picture the user chose
    std::string Logo;      // the file name a bundle keeps its copy of the logo under
    std::string State;
};

// The settings as the bundle manager takes them; false when none were ever
// entered, so a new bundle keeps its template's information.
class CCoverPageSettingsSource : public ICoverPageSettingsSource {
public:
    bool Load(CCoverPageCompany& company) override;
};
