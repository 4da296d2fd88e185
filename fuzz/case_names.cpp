// Names a server or a case's data hands over that become file and database
// names: every content path of any bytes is empty or one file directly in
// its folder of the content root, and a catalog is at most 63 bytes, cut at
// a character boundary, the same for the same name and the name itself when
// it fits.
#include "binderdb/contentfiles.h"
#include "util/db/sandoriandbcreator.h"
#include "util/nativepath.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// path is empty, or root + "/" + folder + "/" + one name: no separator,
// not ".." (dots inside, as in "x..ptx", are the name's own).
void CheckInside(const std::string& path, const std::string& root)
{
    if (path.empty())
        return;
    Check(path.compare(0, root.size() + 1, root + "/") == 0);
    const std::string rest = path.substr(root.size() + 1);
    const size_t slash = rest.find('/');
    Check(slash != std::string::npos && rest.find('/', slash + 1) == std::string::npos);
    const std::string name = rest.substr(slash + 1);
    Check(!name.empty() && !HasParentComponent(name) && name.find('\\') == std::string::npos &&
          name.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    static CBinderContentFiles files("/cases/Smith.qvp");
    const std::string root = files.GetProjectFolder();
    for (const int type : {0, 12, 19, 20, 23, 25, 30, 31})
        CheckInside(files.GetContentPath(type, text), root);
    CheckInside(files.GetTranscriptPath(text, true), root);
    CheckInside(files.GetResultsXMLPath(text), root);
    Check(files.GetContentPath(99, text).empty());

    const std::string catalog = CSandorianDBCreator::EnsuredSQLCatalog(text);
    Check(catalog.size() <= CSandorianDBCreator::kMaxCatalogBytes || catalog == text);
    Check(text.size() > CSandorianDBCreator::kMaxCatalogBytes || catalog == text);
    Check(catalog == CSandorianDBCreator::EnsuredSQLCatalog(text));
    if (text.size() > CSandorianDBCreator::kMaxCatalogBytes) {
        const size_t head = catalog.size() - 17;
        Check(text.compare(0, head, catalog, 0, head) == 0);
        // The start is a boundary too: a name that opens with stray UTF-8
        // continuation bytes (Windows-1252 text) keeps none of them.
        Check(head == 0 || head == text.size() || (static_cast<unsigned char>(text[head]) & 0xC0) != 0x80);
    }
    return 0;
}
