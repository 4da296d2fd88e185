// The client library loaded at run time, the exceptions and the calendar.
#include "platform/ibpp/ibpp_impl.h"

#include <dlfcn.h>

#include <map>
#include <type_traits>

namespace IBPP {

// Loads the Firebird client library at run time and fills a table of its entry points. LoadApi
// takes the lock, asks LoadLocked for the table under the current library name and turns a failure
// into an exception; ClientLibraryAvailable gives the same answer as a bool with a reason.
// RaiseStatus turns a failed call's status vector into an SQLException. The rest checks
// timestamps, converts dates to and from day numbers and decodes little-endian integers.
Exception::Exception(std::string origin, std::string message, int32_t sqlCode, int32_t engineCode)
    : m_origin(std::move(origin)), m_message(std::move(message)), m_sqlCode(sqlCode), m_engineCode(engineCode)
{
    // Built from the members, since the parameters have been moved from by now.
    m_text = m_origin.empty() ? m_message : m_origin + ": " + m_message;
}

LogicException::LogicException(std::string origin, std::string message)
    : Exception(std::move(origin), std::move(message), 0, 0)
{
}

SQLException::SQLException(std::string origin, std::string message, int32_t sqlCode, int32_t engineCode,
                           const std::string& statusTexts)
    : Exception(std::move(origin), std::move(message), sqlCode, engineCode)
{
    AppendText("\nSQL code: " + std::to_string(sqlCode) + ", engine code: " + std::to_string(engineCode));
    if (!statusTexts.empty())
        AppendText("\n" + statusTexts);
}

bool Timestamp::IsValid() const
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it serves as an index into days.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // 1900 divides by 100 but not by 400 and has no 29 February; 2000 has one.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           tenThousandths >= 0 && tenThousandths < 10000;
}

namespace detail {
namespace {

// Guards the library name and the map of loaded tables; LoadLocked expects its caller to hold it.
std::mutex g_apiLock;
std::string g_libraryName = "libfbclient.so.2";
// Loaded libraries by name: a library stays loaded for the process's life
// (the client library starts threads of its own and does not unload cleanly).
std::map<std::string, std::shared_ptr<const Api>> g_loaded;

// reason must not be null and is written only when the result is null. Failures are not
// remembered, so a later call tries again.
std::shared_ptr<const Api> LoadLocked(std::string* reason)
{
    auto found = g_loaded.find(g_libraryName);
    if (found != g_loaded.end())
        return found->second;
    // RTLD_NOW resolves the library's own references here, so a missing function shows up as a
    // load error and not in a later call.
    void* lib = dlopen(g_libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        *reason = "the Firebird client library " + g_libraryName + " could not be loaded (" +
                  (why ? why : "unknown reason") + "); install libfbclient2";
        return nullptr;
    }
    auto api = std::make_shared<Api>();
    bool complete = true;
    // Generic because each entry has a pointer type of its own, which the cast takes from the
    // field. Only the first missing name is reported.
    auto look = [&](auto& entry, const char* name) {
        using Fn = std::remove_reference_t<decltype(entry)>;
        entry = reinterpret_cast<Fn>(dlsym(lib, name));
        if (!entry && complete) {
            complete = false;
            *reason = "the Firebird client library " + g_libraryName + " lacks " + name;
        }
    };
#define IBPP_LOOK(name) look(api->name, #name);
    IBPP_LOOK(isc_attach_database)
    IBPP_LOOK(isc_create_database)
    IBPP_LOOK(isc_detach_database)
    IBPP_LOOK(isc_drop_database)
    IBPP_LOOK(isc_start_multiple)
    IBPP_LOOK(isc_commit_transaction)
    IBPP_LOOK(isc_commit_retaining)
    IBPP_LOOK(isc_rollback_transaction)
    IBPP_LOOK(isc_dsql_allocate_statement)
    IBPP_LOOK(isc_dsql_prepare)
    IBPP_LOOK(isc_dsql_describe)
    IBPP_LOOK(isc_dsql_describe_bind)
    IBPP_LOOK(isc_dsql_execute)
    IBPP_LOOK(isc_dsql_execute2)
    IBPP_LOOK(isc_dsql_fetch)
    IBPP_LOOK(isc_dsql_free_statement)
    IBPP_LOOK(isc_dsql_set_cursor_name)
    IBPP_LOOK(isc_dsql_sql_info)
    IBPP_LOOK(isc_create_blob2)
    IBPP_LOOK(isc_open_blob2)
    IBPP_LOOK(isc_put_segment)
    IBPP_LOOK(isc_get_segment)
    IBPP_LOOK(isc_close_blob)
    IBPP_LOOK(isc_cancel_blob)
    IBPP_LOOK(isc_blob_info)
    IBPP_LOOK(isc_sqlcode)
    IBPP_LOOK(fb_interpret)
#undef IBPP_LOOK
    if (!complete)
        return nullptr;  // the library stays loaded: another name may still be tried
    // Only a complete table is stored, so a hit in the map needs no further check.
    g_loaded[g_libraryName] = api;
    return api;
}

}  // namespace

std::shared_ptr<const Api> LoadApi()
{
    std::lock_guard<std::mutex> hold(g_apiLock);
    std::string reason;
    auto api = LoadLocked(&reason);
    if (!api)
        throw LogicException("Client", reason);
    return api;
}

[[noreturn]] void RaiseStatus(const Api& api, const ISC_STATUS* status, const char* origin, const char* message)
{
    const int32_t sqlCode = static_cast<int32_t>(api.isc_sqlcode(status));
    int32_t engine = 0;
    if (status[0] == isc_arg_gds && status[1] != 0)
        engine = static_cast<int32_t>(status[1]);
    std::string texts;
    // fb_interpret moves this pointer on with each message and returns 0 at the end; status itself
    // stays at the start.
    const ISC_STATUS* vector = status;
    char line[1024];
    while (api.fb_interpret(line, sizeof line, &vector) > 0) {
        if (!texts.empty())
            texts += '\n';
        texts += line;
    }
    throw SQLException(origin, message, sqlCode, engine, texts);
}

// Civil-date arithmetic on the proleptic Gregorian calendar, counted from
// 1970-01-01 and shifted to the server's day zero.
int32_t DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969
    // with era 4, yoe 369, doy 306 and doe 135080, and the result is 40587.
    y -= m <= 2;
    // Division rounds toward zero, so a negative year is shifted first: -1 gives era -1 and yoe
    // 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 40587;
}

void CivilFromDays(int32_t days, int& y, int& m, int& d)
{
    // 64 bits, so that adding the offset cannot overflow for any int32_t.
    const int64_t z = static_cast<int64_t>(days) - 40587 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing: doe 135080 gives 134991 / 365 = 369, the year in
    // the era for 1970-01-01.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

int64_t InfoInteger(const char* p, int length)
{
    uint64_t v = 0;
    // Starts at the last byte, so the first ends up lowest: 2C 01 gives 300. A length of 0 gives
    // 0.
    for (int i = length - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    // Sign-extend from the value's own width.
    if (length > 0 && length < 8 && (static_cast<unsigned char>(p[length - 1]) & 0x80))
        v |= ~uint64_t(0) << (8 * length);
    return static_cast<int64_t>(v);
}

}  // namespace detail

// Takes effect at the next load; databases made earlier keep the table they were given.
void SetClientLibrary(const std::string& name)
{
    std::lock_guard<std::mutex> hold(detail::g_apiLock);
    detail::g_libraryName = name;
}

// Success leaves the library loaded for a later LoadApi and sets reason, if given, to an empty
// string.
bool ClientLibraryAvailable(std::string* reason)
{
    std::lock_guard<std::mutex> hold(detail::g_apiLock);
    std::string why;
    const bool ok = detail::LoadLocked(&why) != nullptr;
    if (reason)
        *reason = why;
    return ok;
}

}  // namespace IBPP
