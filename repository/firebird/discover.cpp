#include "repository/firebird/discover.h"

#include "base/lascii.h"

#include <new>
#include <string_view>

namespace {

using QVFC::LOpenSLP;
using QVFC::LString;

const double kRepositoryVersion = 1.1;

// (&<filter>(version=1.1)(type=enterprise)), each default left out when the
// caller's terms mention its attribute.
LString DiscoverFilter(const char* filter)
{
    LString text("(&");
    if (filter)
        text += filter;
    if (text.find("version") == LString::npos)
        text += LString::MakeFormatted("(version=%.1f)", kRepositoryVersion);
    if (text.find("type") == LString::npos)
        text += "(type=enterprise)";
    text += ")";
    return text;
}

// SLP service types compare without regard to case; a concrete type of the
// abstract repository type ("service:repository.quovella:<concrete>") is a
// repository too.
bool IsRepositoryType(std::string_view type)
{
    const std::string_view wanted(kRepositoryServiceType);
    if (type.size() > wanted.size() && type[wanted.size()] == ':')
        type = type.substr(0, wanted.size());
    return QVFC::AsciiEqualNoCase(type, wanted);
}

// Collects the URLs of one search into the caller's vector.
class LDiscoverCallback : public QVFC::ISLPCallback {
public:
    explicit LDiscoverCallback(std::vector<LOpenSLP::ServiceURL>& found) : m_found(found) {}

    void OnError(const QVFC::LSLPException&) override { m_found.clear(); }

    void OnServiceURL(const LString& url, uint16_t, bool lastCall) override
    {
        if (lastCall)
            return;
        try {
            LOpenSLP::ServiceURL record;
            LOpenSLP::ParseServiceURL(url, record);
            // Any host on the segment may answer a multicast request; a
            // service of another kind is no repository server.
            if (!IsRepositoryType(record.serviceType))
                return;
            if (!record.remainingPart.empty() && record.remainingPart[0] == '/')
                record.remainingPart.erase(0, 1);
            m_found.push_back(record);
        } catch (const QVFC::LSLPException&) {
            // A URL that does not parse names no server we could reach.
        }
    }

private:
    std::vector<LOpenSLP::ServiceURL>& m_found;
};

}  // namespace

void Discover(std::vector<QVFC::LOpenSLP::ServiceURL>& found, const char* filter)
{
    try {
        LDiscoverCallback callback(found);
        LOpenSLP slp(&callback, false);
        slp.FindServices(kRepositoryServiceType, "", DiscoverFilter(filter));
    } catch (const QVFC::LSLPException&) {
        // No network, no SLP: the caller sees what was found, if anything.
    } catch (const std::bad_alloc&) {
        // Nothing may leave a C export; the list holds what fitted.
    }
}
