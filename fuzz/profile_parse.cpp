// Feeds arbitrary bytes to the profile parser and checks that lookups, the
// Windows buffer copies and changes keep their promises on any input.
#include "platform/profile/profile_document.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using platform::profile::FillList;
using platform::profile::FillString;
using platform::profile::ProfileDocument;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Copies into a buffer of exactly size bytes, so the sanitizers see any
// write past it.
void CheckFills(const ProfileDocument& document, uint32_t size)
{
    const std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
    const std::vector<std::string> sections = document.SectionNames();
    const uint32_t listed = FillList(sections, buffer.get(), size);
    Check(size == 0 || listed < size);
    if (!sections.empty()) {
        const uint32_t copied = FillString(sections.front(), buffer.get(), size);
        Check(size == 0 ? copied == 0 : copied < size && buffer[copied] == '\0');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ProfileDocument document = ProfileDocument::Parse(bytes);

    // One round through the writer settles the line ends; after it the text is stable.
    const std::string once = document.Serialize();
    Check(ProfileDocument::Parse(once).Serialize() == once);
    Check(ProfileDocument::Parse(once).SectionNames() == document.SectionNames());

    CheckFills(document, size == 0 ? 0 : data[0] % 40);

    const std::vector<std::string> sections = document.SectionNames();
    if (sections.empty())
        return 0;
    const std::string section = sections.back();
    if (const auto keys = document.KeyNames(section))
        for (const std::string& key : *keys)
            document.Value(section, key);

    document.SetValue(section, "FuzzKey", "fuzz value");
    Check(document.Value(section, "fuzzkey") == "fuzz value");
    Check(ProfileDocument::Parse(document.Serialize()).Value(section, "FUZZKEY") == "fuzz value");
    document.DeleteKey(section, "FuzzKey");
    Check(!document.Value(section, "FuzzKey"));
    document.DeleteSection(section);
    Check(!document.KeyNames(section));
    return 0;
}
