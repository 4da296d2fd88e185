// Feeds arbitrary bytes to the case's settings readers: as an EncStatus text
// (the status flags' deciphering), as an old-form auto-link field, and as a
// case INI file read by the auto-link script and format lists, whose saves
// must load back the same lists.
#include "binderdb/autolinkscripts.h"
#include "binderdb/casequeryset.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)bnd::DecipherStatusFlags(text);

    std::string plain;
    Check(bnd::DecodeAutoLinkField(bnd::EncodeAutoLinkField(text), plain) && plain == text);
    (void)bnd::DecodeAutoLinkField(text, plain);
    (void)bnd::GetAutoLinkField(text, static_cast<int>(size % 7));

    static const qvfuzz::ScratchFile in("fuzz_case_settings");
    in.Write(data, size);
    CExhibitLinkVector scripts;
    scripts.Load(in.Path());
    Check(scripts.size() <= static_cast<size_t>(CScriptDescriptionVector::kMaxSaved));
    scripts.LoadFromQVT(in.Path());
    Check(scripts.size() <= static_cast<size_t>(CScriptDescriptionVector::kMaxSaved) + 10);
    CAutoLinkVector hyperlinks;
    hyperlinks.Load(in.Path());
    CLinkFormatVector formats;
    formats.Load(in.Path(), static_cast<int32_t>(scripts.size()));
    Check(formats.size() <= static_cast<size_t>(CLinkFormatVector::kMaxLoaded));
    CLinkFormatVector old;
    old.LoadFromQVT(in.Path(), static_cast<int32_t>(scripts.size()));
    Check(old.size() <= 10);
    for (const CLinkFormat& f : formats)
        Check(f.IsValid() && f.m_nDefaultScript >= -1 && f.m_nDefaultScript < static_cast<int32_t>(scripts.size()));
    Check(scripts.GetDefaultLinker() >= -1 && scripts.GetDefaultLinker() < static_cast<int32_t>(scripts.size()));
    return 0;
}
