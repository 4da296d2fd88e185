// Loads arbitrary bytes as a bundle.xml through the read-only bundle view and
// walks everything it hands out: each transcript, exhibit and portable
// exhibit with its accessors, the locators of the exhibits, and the
// locator paths resolved against the bundle.
#include "bundle/bundleview.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Walks are bounded so that one input stays quick.
constexpr int32_t kMaxWalk = 512;

template <class Exhibit>
void WalkLocators(const Exhibit& exhibit, const CBundle& bundle)
{
    const int32_t count = exhibit.GetLocatorCount();
    for (int32_t i = 0; i < count && i < kMaxWalk; ++i) {
        auto locator = exhibit.GetLocator(i);
        if (!locator)
            std::abort();  // the index is below the count
        (void)locator->GetID();
        (void)GetLocatorFullPath(*locator, &bundle);
        (void)ResolveBundlePath(locator->GetPath(), locator->GetPathType(), &bundle);
    }
    if (exhibit.GetLocator(count))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();

    static const qvfuzz::ScratchFile scratch("fuzz_bundle_view");
    scratch.Write(data, size);
    CBundle bundle(scratch.Path(), true);
    if (!bundle.IsLoaded())
        return 0;
    (void)bundle.GetItemCount();
    for (int32_t i = 0; i < bundle.GetTranscriptCount() && i < kMaxWalk; ++i) {
        auto transcript = bundle.GetTranscript(i);
        if (!transcript)
            std::abort();
        (void)transcript->GetGuid();
        (void)transcript->GetType();
        (void)transcript->GetName();
        (void)transcript->GetDateTime().Format();
        std::string type;
        const std::string path = transcript->GetPath(type);
        (void)ResolveBundlePath(path, type, &bundle);
        (void)transcript->IsDraft();
        (void)transcript->IsSigned();
        (void)transcript->IsMediaPresent();
    }
    for (int32_t i = 0; i < bundle.GetExhibitCount() && i < kMaxWalk; ++i) {
        auto exhibit = bundle.GetExhibit(i);
        if (!exhibit)
            std::abort();
        (void)exhibit->GetGuid();
        (void)exhibit->GetName();
        (void)exhibit->GetNumber();
        (void)exhibit->IsOCR();
        WalkLocators(*exhibit, bundle);
    }
    for (int32_t i = 0; i < bundle.GetPortableExhibitCount() && i < kMaxWalk; ++i) {
        auto exhibit = bundle.GetPortableExhibit(i);
        if (!exhibit)
            std::abort();
        (void)exhibit->GetExhibitName();
        (void)exhibit->GetExhibitTitle();
        (void)exhibit->GetExhibitNum();
        (void)exhibit->IsOCR();
        WalkLocators(*exhibit, bundle);
    }
    return 0;
}
