// A content location for the tests of windows below the case database: the
// base interface with neutral answers, to which a test adds the one view
// its window reads (or none, for a kind the window ignores). Header only.
#pragma once

#include "transcript/icontentlocation.h"

namespace qvtest {

class LocationStub : public IContentLocation {
public:
    CContentLocationPtr Clone() const override { return nullptr; }
    CContentLocationList GetHilites() const override { return {}; }
    void AddHilite(const CContentLocationPtr&) override {}
    std::string Save() const override { return "<Location></Location>"; }
    void Load(const XMLDoc&, XMLNodePtr) override {}
    uint32_t GetPage() const override { return 0; }
    double GetScore() const override { return 0.0; }
};

}  // namespace qvtest
