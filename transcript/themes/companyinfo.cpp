/*
 * Keeps three groups of transcript settings: company details, header and footer texts, and a
 * splash text. Each object reads its fields through GetString, with a fallback value and a length
 * limit, and writes them back inside one SettingsBatch, so Save reports a single result from
 * Commit while Load returns true whatever it finds. Text comparisons ignore ASCII letter case. The
 * header and footer texts may hold page tags, which ExpandFields replaces with lines of the page
 * text it is given, storing the results in a target object.
 */
#include "transcript/themes/companyinfo.h"
#include "base/lascii.h"

#include <cctype>
#include <cstring>

using QVFC::AsciiEqualNoCase;

// ---- CCompanyInfo -----------------------------------------------------------

std::string CCompanyInfo::DefaultAboutText()
{
    return "This transcript created and delivered by\r\n<COMPANY>.\r\nPh: <COMPANYPHONE>\r\n"
           "Email: <COMPANYEMAIL>\r\n<COMPANYHOMEPAGE>";
}

// The about text and admin site get their defaults here and not in Load, which passes whatever
// these two hold as the fallback.
CCompanyInfo::CCompanyInfo(const std::string& parentKey, const std::string& name, const std::string& subName)
    : CRgsObject(parentKey, name, subName), m_aboutText(DefaultAboutText()), m_adminSite(kDefaultAdminSite)
{
}

CCompanyInfo::CCompanyInfo(const CCompanyInfo& other) = default;
CCompanyInfo::~CCompanyInfo() = default;

bool CCompanyInfo::Save(const char*)
{
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteString("CompanyName", m_companyName);
    (void)WriteString("PhoneNumber", m_phone);  // the batch's Commit answers
    (void)WriteString("FaxNumber", m_fax);  // the batch's Commit answers
    (void)WriteString("Email", m_email);  // the batch's Commit answers
    (void)WriteString("HomePage", m_homePage);  // the batch's Commit answers
    (void)WriteString("AboutText", m_aboutText);  // the batch's Commit answers
    (void)WriteString("SchedulingPage", m_schedulingPage);  // the batch's Commit answers
    (void)WriteString("AdminSite", m_adminSite);  // the batch's Commit answers
    return batch.Commit();
}

bool CCompanyInfo::Load(const char*)
{
    GetString("CompanyName", m_companyName, "", 255);
    GetString("PhoneNumber", m_phone, "", 255);
    GetString("FaxNumber", m_fax, "", 255);
    GetString("Email", m_email, "", 255);
    GetString("HomePage", m_homePage, "", 255);
    // The current value doubles as the fallback. It is copied first because GetString writes into
    // the same string, and a pointer into that string could go stale during the call.
    const std::string about = m_aboutText;
    GetString("AboutText", m_aboutText, about.c_str(), 1023);
    GetString("SchedulingPage", m_schedulingPage, "", 255);
    const std::string admin = m_adminSite;
    GetString("AdminSite", m_adminSite, admin.c_str(), 255);
    return true;
}

// A new field has to be added here and in Save, Load and IsEqual; the defaulted copy constructor
// picks it up by itself.
void CCompanyInfo::Assign(const CCompanyInfo& other)
{
    CRgsObject::Assign(other);
    m_companyName = other.m_companyName;
    m_email = other.m_email;
    m_fax = other.m_fax;
    m_phone = other.m_phone;
    m_homePage = other.m_homePage;
    m_schedulingPage = other.m_schedulingPage;
    m_aboutText = other.m_aboutText;
    m_adminSite = other.m_adminSite;
}

// Compares the eight texts only, not the settings key; "Info" equals "INFO".
bool CCompanyInfo::IsEqual(const CCompanyInfo& other) const
{
    return AsciiEqualNoCase(m_companyName, other.m_companyName) && AsciiEqualNoCase(m_email, other.m_email) &&
           AsciiEqualNoCase(m_fax, other.m_fax) && AsciiEqualNoCase(m_phone, other.m_phone) &&
           AsciiEqualNoCase(m_homePage, other.m_homePage) &&
           AsciiEqualNoCase(m_schedulingPage, other.m_schedulingPage) &&
           AsciiEqualNoCase(m_aboutText, other.m_aboutText) && AsciiEqualNoCase(m_adminSite, other.m_adminSite);
}

// ---- CHdrFtr ----------------------------------------------------------------

namespace {

// Names under which the texts are stored, indexed by position: 0 and 1 are the top lines, 2 and 3
// the bottom ones. Renaming one would cut it off from values already saved.
const char* const kLeftNames[CHdrFtr::kPositions] = {"Left Top", "Left Top 1", "Left Bottom", "Left Bottom 1"};
const char* const kCenterNames[CHdrFtr::kPositions] = {"Center Top", "Center Top 1", "Center Bottom",
                                                       "Center Bottom 1"};
const char* const kRightNames[CHdrFtr::kPositions] = {"Right Top", "Right Top 1", "Right Bottom",
                                                      "Right Bottom 1"};
// Fallbacks used by Load only; until it runs, a newly made object has empty centre texts.
const char* const kCenterDefaults[CHdrFtr::kPositions] = {"<PAGEHDR[1]>", "<PAGEHDR[2]>", "<PAGEFTR[1]>",
                                                          "<PAGEFTR[2]>"};

// Line n (from 1; 0 counts as 1) of a text whose lines end in line feeds;
// empty past the end.
std::string LineOf(const char* text, int n)
{
    if (n < 1)
        n = 1;
    const char* p = text;
    for (int i = 1; i < n; ++i) {
        p = std::strchr(p, '\n');
        if (!p)
            return {};
        ++p;
    }
    const char* end = std::strchr(p, '\n');
    return end ? std::string(p, end) : std::string(p);
}

// Only the text is upper-cased, so the prefix must be given in capitals.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (*text == '\0' || std::toupper(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    }
    return true;
}

}  // namespace

CHdrFtr::CHdrFtr(const std::string& parentKey, const std::string& name, const std::string& subName)
    : CRgsObject(parentKey, name, subName), m_left(kPositions), m_center(kPositions), m_right(kPositions)
{
}

CHdrFtr::CHdrFtr(const CHdrFtr& other) = default;
CHdrFtr::~CHdrFtr() = default;

void CHdrFtr::Assign(const CHdrFtr& other)
{
    CRgsObject::Assign(other);
    m_left = other.m_left;
    m_center = other.m_center;
    m_right = other.m_right;
}

std::string CHdrFtr::Get(const std::vector<std::string>& list, int position)
{
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        return {};
    return list[static_cast<size_t>(position)];
}

// A negative position is ignored and one past the end grows the list: position 5 makes six
// entries. Save, Load, ExpandFields and IsEqual stop at kPositions, while Clear, IsEmpty and
// Assign cover the extra ones too.
void CHdrFtr::Set(std::vector<std::string>& list, int position, const std::string& text)
{
    if (position < 0)
        return;
    if (static_cast<size_t>(position) >= list.size())
        list.resize(static_cast<size_t>(position) + 1);
    list[static_cast<size_t>(position)] = text;
}

std::string CHdrFtr::GetLeft(int position) const { return Get(m_left, position); }
std::string CHdrFtr::GetCenter(int position) const { return Get(m_center, position); }
std::string CHdrFtr::GetRight(int position) const { return Get(m_right, position); }
void CHdrFtr::SetLeft(int position, const std::string& text) { Set(m_left, position, text); }
void CHdrFtr::SetCenter(int position, const std::string& text) { Set(m_center, position, text); }
void CHdrFtr::SetRight(int position, const std::string& text) { Set(m_right, position, text); }

void CHdrFtr::SetLine(int position, const std::string& left, const std::string& centre, const std::string& right)
{
    SetLeft(position, left);
    SetCenter(position, centre);
    SetRight(position, right);
}

void CHdrFtr::Clear()
{
    for (auto* list : {&m_left, &m_center, &m_right}) {
        for (auto& text : *list)
            text.clear();
    }
}

bool CHdrFtr::IsEmpty() const
{
    for (const auto* list : {&m_left, &m_center, &m_right}) {
        for (const auto& text : *list) {
            if (!text.empty())
                return false;
        }
    }
    return true;
}

void CHdrFtr::SetFromArray(const std::vector<std::string>& texts)
{
    // Texts 0 to 3 go left, 4 to 7 centre and 8 to 11 right. Indexes past the end give empty
    // strings, so a short list blanks the remaining positions instead of leaving old texts.
    auto at = [&texts](size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    for (int i = 0; i < kPositions; ++i) {
        SetLeft(i, at(static_cast<size_t>(i)));
        SetCenter(i, at(static_cast<size_t>(4 + i)));
        SetRight(i, at(static_cast<size_t>(8 + i)));
    }
}

// The caller must supply twelve pointers, since the size in the parameter is not checked; a null
// one counts as empty text.
void CHdrFtr::SetFromArray(const char* const texts[12])
{
    std::vector<std::string> list;
    for (int i = 0; i < 12; ++i)
        list.emplace_back(texts[i] ? texts[i] : "");
    SetFromArray(list);
}

std::string CHdrFtr::ExpandText(const std::string& text, const char* pageHeader, const char* pageFooter,
                                const std::string& headerLine1, const std::string& footerLine1)
{
    std::string result;
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end && result.size() < kMaxExpanded) {
        if (*p != '<') {
            result += *p++;
            continue;
        }
        ++p;  // the "<"
        const bool header = StartsWithNoCase(p, "PAGEHDR");
        const bool footer = !header && StartsWithNoCase(p, "PAGEFTR");
        if (!header && !footer)
            continue;  // a "<" that starts no tag is dropped
        // The match proved that seven characters are there, so this cannot pass the end.
        p += 7;
        const char* page = header ? pageHeader : pageFooter;
        if (!page) {
            if (p < end)
                ++p;
            continue;
        }
        if (p < end && *p == '[') {
            ++p;
            int n = 1;
            if (p < end && std::isdigit(static_cast<unsigned char>(*p)))
                n = *p - '0';
            const std::string line = LineOf(page, n);
            // A numbered line that does not fit is left out whole, not cut.
            if (result.size() + line.size() <= kMaxExpanded)
                result += line;
            // The digit, the closing bracket and the ">" after it; never
            // past the end of the text.
            for (int skip = 0; skip < 3 && p < end; ++skip)
                ++p;
        } else {
            // No bracket means the first line, worked out once by the caller. Its length is not
            // tested here, so the cut after the loop keeps the limit.
            result += header ? headerLine1 : footerLine1;
            if (p < end)
                ++p;
        }
    }
    if (result.size() > kMaxExpanded)
        result.resize(kMaxExpanded);
    return result;
}

void CHdrFtr::ExpandFields(CHdrFtr& target, const char* pageHeader, const char* pageFooter) const
{
    const std::string headerLine1 = LineOf(pageHeader ? pageHeader : "", 1);
    const std::string footerLine1 = LineOf(pageFooter ? pageFooter : "", 1);
    // All three texts of a position are expanded before any is stored, so the target may be this
    // same object.
    for (int i = 0; i < kPositions; ++i) {
        const std::string right = ExpandText(GetRight(i), pageHeader, pageFooter, headerLine1, footerLine1);
        const std::string centre = ExpandText(GetCenter(i), pageHeader, pageFooter, headerLine1, footerLine1);
        const std::string left = ExpandText(GetLeft(i), pageHeader, pageFooter, headerLine1, footerLine1);
        target.SetLine(i, left, centre, right);
    }
}

bool CHdrFtr::Save(const char*)
{
    SettingsBatch batch;
    for (int i = 0; i < kPositions; ++i)
        // Inside the batch: its Commit answers for every write.
        (void)WriteString(kLeftNames[i], GetLeft(i));
    for (int i = 0; i < kPositions; ++i)
        (void)WriteString(kCenterNames[i], GetCenter(i));  // the batch's Commit answers
    for (int i = 0; i < kPositions; ++i)
        (void)WriteString(kRightNames[i], GetRight(i));  // the batch's Commit answers
    return batch.Commit();
}

bool CHdrFtr::Load(const char*)
{
    std::string text;
    for (int i = 0; i < kPositions; ++i) {
        GetString(kLeftNames[i], text, "", 255);
        SetLeft(i, text);
    }
    for (int i = 0; i < kPositions; ++i) {
        // Without a saved centre text the page's own header or footer lines are used, through the
        // default tags; the side texts fall back to empty.
        GetString(kCenterNames[i], text, kCenterDefaults[i], 255);
        SetCenter(i, text);
    }
    for (int i = 0; i < kPositions; ++i) {
        GetString(kRightNames[i], text, "", 255);
        SetRight(i, text);
    }
    return true;
}

// Lists of different length can be equal, because a missing position reads as empty.
bool CHdrFtr::IsEqual(const CHdrFtr& other) const
{
    for (int i = 0; i < kPositions; ++i) {
        if (!AsciiEqualNoCase(GetLeft(i), other.GetLeft(i)) || !AsciiEqualNoCase(GetCenter(i), other.GetCenter(i)) ||
            !AsciiEqualNoCase(GetRight(i), other.GetRight(i)))
            return false;
    }
    return true;
}

bool CHdrFtr::IsSameAs(const CHdrFtr& other) const
{
    return HasSameKey(other) && IsEqual(other);
}

// ---- CSplashText ------------------------------------------------------------

std::string CSplashText::DefaultText()
{
    return "This transcript may not be forwarded\r\nwithout the express consent of:\r\n<Company>\r\n<CompanyPhone>";
}

CSplashText::CSplashText(const std::string& parentKey, const std::string& name, const std::string& subName)
    : CRgsObject(parentKey, name, subName)
{
}

CSplashText::CSplashText(const CSplashText& other) = default;
CSplashText::~CSplashText() = default;

bool CSplashText::Save(const char*)
{
    SettingsBatch batch;  // so that a theme's Save hears of a failure
    (void)WriteString("SplashText", m_text);  // inside the batch: its Commit answers for every write
    return batch.Commit();
}

bool CSplashText::Load(const char*)
{
    // The temporary string lives until the call ends, so its pointer is valid for GetString.
    // Unlike the about text, this falls back to the fixed default and not to the current value.
    GetString("SplashText", m_text, DefaultText().c_str(), 511);
    return true;
}

void CSplashText::Assign(const CSplashText& other)
{
    CRgsObject::Assign(other);
    m_text = other.m_text;
}

bool CSplashText::IsEqual(const CSplashText& other) const
{
    return AsciiEqualNoCase(m_text, other.m_text);
}
