// A transcript's link set made from link positions, for the link tests and
// benchmarks. A link the set refuses is left out.
#pragma once

#include "bundle/translinks.h"
#include "txview/txlinks.h"

#include <memory>
#include <vector>

namespace qvtest {

inline std::shared_ptr<CTranscriptLinks> LinkSetOf(const std::vector<CTxLinkPosition>& positions)
{
    auto set = std::make_shared<CTranscriptLinks>();
    for (const CTxLinkPosition& p : positions) {
        CTranscriptLink link;
        link.SetExhibitId(p.strExhibitId);
        link.SetStartValues(p.nStartPage, p.nStartLine, p.nStartPos, 0);
        link.SetEndValues(p.nEndPage, p.nEndLine, p.nEndPos, 0);
        set->AddLink(link);
    }
    return set;
}

}  // namespace qvtest
