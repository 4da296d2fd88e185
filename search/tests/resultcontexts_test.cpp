// The contexts of a written result set recomputed in place.
#include "search/indexfolder.h"
#include "search/searchclient.h"

#include "testsupport/tool.h"
#include "transcript/tests/ptxfixture.h"

#include <gtest/gtest.h>

namespace {

// A search's rows are mapped read-only once written: recomputing their
// contexts must not write into that mapping, and gives each row the
// context the engine computes for it under the new settings.
TEST(ResultContextsTest, UpdateRewritesTheRowsOfASearch)
{
    using namespace ptxfixture;
    qvtest::TempDir dir{"ctxupdate-"};
    Spec spec;
    for (uint32_t p = 1; p <= 3; ++p)
        spec.pages.push_back(QaPage(p, 12, true));
    const std::string path = dir.Path() + "/t.ptx";
    ASSERT_TRUE(WriteFile(path, Build(spec, dir.Path())));
    const std::string base = dir.Path() + "\\ix\\";
    ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
    CSearchClient engine;
    ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
    ASSERT_EQ(engine.BuildDocumentIndex(path, 1, nullptr), ESCR_OK);

    CSearchResultSet results;
    ASSERT_EQ(engine.Search("document objection", results, 0, 0), ESCR_OK);
    ASSERT_GT(results.GetRowCount(), 3u);
    engine.SetContextOptions(0, 1, false, 0, 0, 5, false, false);
    ASSERT_EQ(engine.UpdateResultContexts(&results), ESCR_OK);
    bool changed = false;
    for (size_t k = 0; results.Seek(k); ++k) {
        SResultSetRow row = results.Current();
        const uint32_t start = row.contextStart, end = row.contextEnd;
        row.localId = 1;  // the document number of the item's one document
        uint32_t wantStart = 0, wantEnd = 0;
        ASSERT_EQ(engine.GetHitContext(row, wantStart, wantEnd), ESCR_OK);
        EXPECT_EQ(start, wantStart) << k;
        EXPECT_EQ(end, wantEnd) << k;
        changed = changed || end != start;
    }
    EXPECT_TRUE(changed);
}

}  // namespace
