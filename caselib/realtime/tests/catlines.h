// What a reader of a realtime transcript sees: its lines in order, page
// markers left out.
#pragma once

#include "caselib/realtime/rtfile.h"

#include <string>
#include <vector>

namespace cattest {

using Lines = std::vector<std::string>;

inline Lines TranscriptLines(CTranscriptFileQVRT& file)
{
    Lines lines;
    for (CTranscriptPageRT* page = file.GetTranscript().GetFirstPage(); page; page = page->GetNextPage()) {
        for (CNumberedLineRT* line = page->GetFirstLineRT(); line; line = line->pNextLine) {
            if (!line->IsPageMarker())
                lines.emplace_back(line->GetTextView());
            if (line == page->GetLastLineRT())
                break;
        }
    }
    return lines;
}

}  // namespace cattest
