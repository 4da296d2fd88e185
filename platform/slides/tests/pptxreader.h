// What a written presentation holds, read by outside tools only: LibreOffice
// converts it to .pptx on a throwaway profile of its own (soffice
// --convert-to pptx), unzip takes the parts out and xmllint reads them. The
// reader shares nothing with the writer under test. Header only.
#pragma once

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace slidestest {

struct SlideSeen {
    std::vector<std::string> paragraphs;  // each text paragraph of the slide, in order
    std::vector<std::string> sizes;       // each one's first run's size (hundredths of a point)
    std::vector<std::string> videos;      // the targets of its video relationships
};

inline bool OutsideToolsPresent()
{
    return qvtest::ToolAvailable("soffice") && qvtest::ToolAvailable("unzip") && qvtest::ToolAvailable("xmllint");
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The slides of the presentation at path, in order; none when it cannot be
// converted.
inline std::optional<std::vector<SlideSeen>> ReadPresentation(const std::string& path)
{
    qvtest::TempDir work("pptx-");
    std::string name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.rfind('.')) + ".pptx";
    const std::string pptx = work.Path() + "/" + name;
    // LibreOffice answers 0 whether it converted or not: the listing says.
    const std::string profile = work.Path() + "/profile";
    qvtest::RunTool({"soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                     "--convert-to", "pptx", "--outdir", work.Path(), path});
    const std::optional<std::string> listing = qvtest::RunToolText({"unzip", "-Z1", pptx});
    if (!listing)
        std::fprintf(stderr, "soffice --convert-to pptx wrote no %s\n", pptx.c_str());
    if (!listing)
        return std::nullopt;
    int count = 0;
    for (const std::string& entry : Lines(*listing)) {
        if (entry.rfind("ppt/slides/slide", 0) == 0 && entry.find('/', 11) == std::string::npos)
            ++count;
    }
    std::vector<SlideSeen> slides;
    // LibreOffice's export numbers the slide parts in the presentation's order.
    for (int i = 1; i <= count; ++i) {
        SlideSeen seen;
        const auto xml = qvtest::RunTool({"unzip", "-p", pptx, "ppt/slides/slide" + std::to_string(i) + ".xml"});
        const auto relsXml =
            qvtest::RunTool({"unzip", "-p", pptx, "ppt/slides/_rels/slide" + std::to_string(i) + ".xml.rels"});
        if (!xml || !relsXml)
            return std::nullopt;
        qvtest::TempFile slideFile("slide-", work.Path());
        qvtest::TempFile relsFile("rels-", work.Path());
        if (!slideFile.Write(*xml) || !relsFile.Write(*relsXml))
            return std::nullopt;
        // Each DrawingML paragraph's text (its runs joined), empty ones left out.
        const std::string paragraph =
            "(//*[local-name()='p' and namespace-uri()='http://schemas.openxmlformats.org/drawingml/2006/main'])";
        const auto count = qvtest::RunToolText({"xmllint", "--xpath", "count" + paragraph, slideFile.Path()});
        const int paragraphs = count ? std::stoi(*count) : 0;
        for (int p = 1; p <= paragraphs; ++p) {
            const auto text = qvtest::RunToolText(
                {"xmllint", "--xpath", "string(" + paragraph + "[" + std::to_string(p) + "])", slideFile.Path()});
            if (!text || text->empty() || *text == "\n")
                continue;
            seen.paragraphs.push_back(text->back() == '\n' ? text->substr(0, text->size() - 1) : *text);
            const auto size = qvtest::RunToolText(
                {"xmllint", "--xpath",
                 "string(" + paragraph + "[" + std::to_string(p) + "]//*[local-name()='rPr'][1]/@sz)", slideFile.Path()});
            seen.sizes.push_back(size ? Lines(*size).empty() ? std::string() : Lines(*size).front() : std::string());
        }
        const auto targets = qvtest::RunToolText(
            {"xmllint", "--xpath",
             "//*[local-name()='Relationship'][substring(@Type, string-length(@Type) - 5) = '/video']/@Target",
             relsFile.Path()});
        if (targets) {
            for (std::string line : Lines(*targets)) {
                const size_t q = line.find('"');
                if (q == std::string::npos)
                    continue;
                seen.videos.push_back(line.substr(q + 1, line.rfind('"') - q - 1));
            }
        }
        slides.push_back(std::move(seen));
    }
    return slides;
}

// The file: URL LibreOffice writes for a local path (the tests' paths hold
// plain characters and blanks only).
inline std::string FileUrlOf(const std::string& path)
{
    std::string url = "file://";
    for (const char c : path)
        url += c == ' ' ? std::string("%20") : std::string(1, c);
    return url;
}

}  // namespace slidestest
