// A PDF made by hand from its objects, for tests that need a small, exact
// file: object i + 1 is objects[i], then the cross-reference table and the
// trailer (object 1 is the catalogue).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qvtest {

// A stream object of the content, its length given.
inline std::string PdfStreamObject(const std::string& content)
{
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

inline std::string PdfOfObjects(const std::vector<std::string>& objects, const char* version = "1.7")
{
    std::string out = std::string("%PDF-") + version + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    return out + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace qvtest
