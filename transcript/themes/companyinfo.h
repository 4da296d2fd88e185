// Parts of a theme that say who produced a transcript and what is printed
// around its text: the company information, the header and footer texts and
// the splash text (the stationery is in stationery.h).
//
// Each is a registry-stored object (rgsobject.h) below its theme's key; it
// keeps its texts as Windows-1252 bytes. Threads: the user-interface thread.
// Failures: registry values that are missing or too long read as defaults;
// nothing is shown. Each Save is one settings batch: after a failed write
// every value stays as it was and Save answers false.
#pragma once

#include "transcript/themes/rgsobject.h"

#include <string>
#include <vector>

class CCompanyInfo : public CRgsObject {
public:
    // The built-in address of the reporting-agency administration site.
    static constexpr const char* kDefaultAdminSite = "https://admin.quovella.example/";

    CCompanyInfo(const std::string& parentKey = {}, const std::string& name = {}, const std::string& subName = {});
    CCompanyInfo(const CCompanyInfo& other);
    ~CCompanyInfo() override;

    // "CompanyName", "PhoneNumber", "FaxNumber", "Email", "HomePage",
    // "AboutText", "SchedulingPage", "AdminSite".
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;

    void Assign(const CCompanyInfo& other);
    // All eight texts equal without regard to case.
    bool IsEqual(const CCompanyInfo& other) const;

    std::string GetCompanyName() const { return m_companyName; }
    std::string GetEmail() const { return m_email; }
    std::string GetFax() const { return m_fax; }
    std::string GetPhone() const { return m_phone; }
    std::string GetHomePage() const { return m_homePage; }
    std::string GetSchedulingPage() const { return m_schedulingPage; }
    std::string GetAboutText() const { return m_aboutText; }
    std::string GetAdminSite() const { return m_adminSite; }

    // The name as the user or the transcript gave it: it is shown and written
    // into transcripts; file names made from it are made safe where they are
    // made.
    void SetCompanyName(const std::string& text) { m_companyName = text; }
    void SetEmail(const std::string& text) { m_email = text; }
    void SetFax(const std::string& text) { m_fax = text; }
    void SetPhone(const std::string& text) { m_phone = text; }
    void SetHomePage(const std::string& text) { m_homePage = text; }
    void SetSchedulingPage(const std::string& text) { m_schedulingPage = text; }
    void SetAboutText(const std::string& text) { m_aboutText = text; }
    void SetAdminSite(const std::string& text) { m_adminSite = text; }

    static std::string DefaultAboutText();

private:
    std::string m_companyName;
    std::string m_email;
    std::string m_fax;
    std::string m_phone;
    std::string m_homePage;
    std::string m_schedulingPage;
    std::string m_aboutText;
    std::string m_adminSite;
};

// Left, centre and right texts of two header lines and two footer lines.
// Positions: 0 first header line, 1 second, 2 first footer line, 3 second.
class CHdrFtr : public CRgsObject {
public:
    static constexpr int kPositions = 4;
    // An expanded text holds at most this many characters.
    static constexpr size_t kMaxExpanded = 127;

    CHdrFtr(const std::string& parentKey = {}, const std::string& name = {}, const std::string& subName = {});
    CHdrFtr(const CHdrFtr& other);
    ~CHdrFtr() override;

    // "Left Top", "Left Top 1", "Left Bottom", "Left Bottom 1", "Center ...",
    // "Right ..."; the centre defaults are the page's own header and footer
    // lines ("<PAGEHDR[1]>", ...).
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;

    void Assign(const CHdrFtr& other);

    // Empty outside the list.
    std::string GetLeft(int position) const;
    std::string GetCenter(int position) const;
    std::string GetRight(int position) const;
    // Negative positions are ignored; the list grows for larger ones.
    void SetLeft(int position, const std::string& text);
    void SetCenter(int position, const std::string& text);
    void SetRight(int position, const std::string& text);
    void SetLine(int position, const std::string& left, const std::string& centre, const std::string& right);
    void Clear();
    bool IsEmpty() const;
    // texts: four left, four centre, four right (fewer: the rest empty).
    void SetFromArray(const std::vector<std::string>& texts);
    void SetFromArray(const char* const texts[12]);

    // target := this object's texts with the page tags expanded from the
    // page's own header and footer (null: empty).
    void ExpandFields(CHdrFtr& target, const char* pageHeader, const char* pageFooter) const;
    static std::string ExpandText(const std::string& text, const char* pageHeader, const char* pageFooter,
                                  const std::string& headerLine1, const std::string& footerLine1);

    // For each position the three texts equal without regard to case.
    bool IsEqual(const CHdrFtr& other) const;
    // The same key identity (HasSameKey) and IsEqual.
    bool IsSameAs(const CHdrFtr& other) const;

private:
    static std::string Get(const std::vector<std::string>& list, int position);
    static void Set(std::vector<std::string>& list, int position, const std::string& text);

    std::vector<std::string> m_left;
    std::vector<std::string> m_center;
    std::vector<std::string> m_right;
};

class CSplashText : public CRgsObject {
public:
    CSplashText(const std::string& parentKey = {}, const std::string& name = {}, const std::string& subName = {});
    CSplashText(const CSplashText& other);
    ~CSplashText() override;

    // "SplashText"; when missing the text becomes DefaultText().
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;

    void Assign(const CSplashText& other);
    std::string GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    bool IsEqual(const CSplashText& other) const;

    static std::string DefaultText();

private:
    std::string m_text;
};
