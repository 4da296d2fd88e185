// A repository server's host as a discovery reply or the configuration file
// gives it, with an instance: the input's first two bytes are the port, the
// rest is "host\ninstance". The host is normalised, joined with the instance
// and formatted with the port; every result stays within the texts it is
// made of.
#include "repository/firebird/sconnect.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QVFC::LString text(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t cut = text.find('\n');
    QVDB::SConnectBase rec(QVDB::SConnectBase::eDirect);
    rec.host = text.substr(0, cut);
    rec.instance = cut == QVFC::LString::npos ? QVFC::LString() : text.substr(cut + 1);
    rec.port = static_cast<uint16_t>(data[0] | data[1] << 8);

    bool hasInstance = false;
    bool namesDefault = false;
    const QVFC::LString normal = QVDB::SConnectBase::NormalizeHost(rec.host, &hasInstance, &namesDefault);
    if (normal.size() > rec.host.size() || (namesDefault && !hasInstance))
        std::abort();
    const QVFC::LString joined = QVDB::SConnectBase::JoinInstance(rec.host, rec.instance);
    if (joined.size() > rec.host.size() + 1 + rec.instance.size())
        std::abort();
    const QVFC::LString formatted = rec.GetFormattedHost(true, true);
    if (formatted.size() > joined.size() + 6 || formatted.compare(0, joined.size(), joined) != 0)
        std::abort();
    if (rec.GetFormattedHost(false, false) != rec.host)
        std::abort();
    return 0;
}
