#include "fakeviewer.h"

#include "adapters/docview/kit.h"

#include <fstream>
#include <sstream>

namespace fakeviewer {

namespace {

SDocument FileDocument(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    SDocument d;
    d.text = bytes.str();
    return d;
}

}  // namespace

CFakeKitViewer::CFakeKitViewer(const std::string& kitFolder) : m_folder(kitFolder)
{
    documentFor = FileDocument;
    documentStart = 1;
    // The extended window's exports fail at once instead of converting.
    docview::SetOfficeProgram("/bin/false");
}

CFakeKitViewer::~CFakeKitViewer()
{
    docview::SetOfficeProgram("soffice");
}

}  // namespace fakeviewer
