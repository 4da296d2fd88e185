// Loads arbitrary bytes as a bundle description through the import
// wizard's check (CVersionLimitBundle): as an import, as an update from a
// package and as an update from the description itself. Every refusal
// carries a message, and an accepted update names at most one transcript.
#include "import/importwizard/txversionlimit.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(const STXBundleCheck& check, bool update)
{
    if (check.result != EBundleCheck::kOk && check.message.empty())
        std::abort();
    if (check.result == EBundleCheck::kOk && (check.transcriptCount < 0 || (update && check.transcriptCount > 1)))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();

    static const qvfuzz::ScratchFile scratch("fuzz_import_bundle_check");
    scratch.Write(data, size);
    Check(CheckImportBundle(scratch.Path(), false, false, {}, {}), false);
    Check(CheckImportBundle(scratch.Path(), true, true, "t2", "Jones"), true);
    Check(CheckImportBundle(scratch.Path(), true, false, {}, {}), true);
    return 0;
}
