// The XML environment of the fuzz targets that load documents naming DTDs:
// the program's own definition files only (QV_XML_DIR, defined for those
// targets), nothing of the user's, never the network. Header only.
#pragma once

#include <cstdlib>

namespace qvfuzz {

// Sets the environment once per process.
inline void UseProgramXmlFilesOnly()
{
    static const int done = [] {
        ::setenv("XDG_DATA_HOME", "/nonexistent-quovella-data", 1);
#ifdef QV_XML_DIR
        ::setenv("QUOVELLA_XML_DIR", QV_XML_DIR, 1);
#endif
        return 0;
    }();
    (void)done;
}

}  // namespace qvfuzz
