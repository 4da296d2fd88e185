// Feeds arbitrary bytes to the exhibit aux data reader as an "auxdata.xml"
// loaded the way the package reader loads it, then writes what was read:
// the written document must load again, and reading and writing it once
// more must give the same text (nothing read can break out of its element
// or attribute).
#include "bundle/pexauxdoc.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Reads every group it can; a group that fails leaves the others read.
void ReadAll(const std::string& path, CPexAuxData& aux, bool& loaded)
{
    XMLDoc doc(3);
    loaded = doc.Load(path, false);
    if (!loaded)
        return;
    CPEXAuxDataParserXML parser;
    (void)parser.ParseAuxData(doc, kPexGroupAll, aux);
    // The smaller masks the package's callers use, each on a fresh model.
    for (uint32_t mask : {kPexGroupProperties, kPexGroupProperties | kPexGroupPages}) {
        CPexAuxData part;
        (void)parser.ParseAuxData(doc, mask, part);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int env = ::setenv("QUOVELLA_XML_DIR", "/nonexistent-quovella-xml", 1);
    (void)env;
    static const qvfuzz::ScratchFile scratch("fuzz_pex_auxdata");

    scratch.Write(data, size);
    CPexAuxData first;
    bool loaded = false;
    ReadAll(scratch.Path(), first, loaded);
    if (!loaded)
        return 0;
    const CPexAuxData copy(first);  // copies re-point their references
    const std::string written = CWriterExXml::ToText(copy);

    scratch.Write(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    CPexAuxData second;
    ReadAll(scratch.Path(), second, loaded);
    if (!loaded)
        std::abort();  // what we write always loads
    const std::string again = CWriterExXml::ToText(second);
    if (again != written)
        std::abort();
    return 0;
}
