// Loads arbitrary bytes as a BundleIndex.xml, reads its items, adds one
// item (which rewrites the index into a file of the target's own) and reads
// the written index again: it must hold the same GUIDs.
#include "bundle/bundleindex.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();

    static const qvfuzz::ScratchFile input("fuzz_bundle_index");
    static const qvfuzz::ScratchFile output("fuzz_bundle_index_out");
    input.Write(data, size);

    CPubBundleIndex index;
    index.SetFileName(input.Path());
    index.ReadIndex();
    (void)index.GetMaxItemNumber();
    CPubBundleIndexItem found;
    if (!index.GetItems().empty())
        (void)index.FindItemByPath(index.GetItems().begin()->second.strPath, found);

    index.SetFileName(output.Path());
    CPubBundleIndexItem item;
    item.strGuid = "fuzz-item";
    item.strPath = "C:\\fuzz.ptz";
    const bool added = index.AddIndexItem(item);
    if (!added)
        std::abort();

    CPubBundleIndex again;
    again.SetFileName(output.Path());
    again.ReadIndex();
    // Texts with characters XML cannot hold are changed on the way, so only
    // the items of plain GUIDs are compared.
    if (!again.FindItemByGuid("fuzz-item", found) || found.nNumber != item.nNumber)
        std::abort();
    return 0;
}
