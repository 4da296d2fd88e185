// The source record: defaults, copies that carry every field (the GUID and
// the data-group choice too) and an annotation set of their own.
#include "import/txisource.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

STXImportSource Filled()
{
    STXImportSource record;
    record.dwFlags = kTxImportUpdateMode | kTxImportAnnotations;
    record.strGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    record.strSourcePath = "/tmp/a.ptf";
    record.strOutputPath = "/tmp/~txi1.ptx";
    record.strVideoPath = "/tmp/a.vid";
    auto* note = new _annotationElement;
    note->absStartLine = 26;
    note->text = PtfDuplicate("objection");
    record.pAnnotations.Renew().AddAnnotation(note);
    record.videoSources["tape1"] = STXVideoSourceEntry{"tape1", "tape1", 3, 4, "00:01:02", 0, 1, 2};
    record.nKind = 4;
    record.lineMap[26] = (2 << 8) | 1;
    record.exhibits["ex1"].strFileName = "ex1.pdf";
    record.dataGroups = {3, 5};
    record.bDataGroupChoice = true;
    return record;
}

}  // namespace

TEST(ImportSourceRecord, DefaultsAreAnUnknownOnePageSource)
{
    const STXImportSource record;
    EXPECT_EQ(record.nKind, kTxSourceUnknown);
    EXPECT_EQ(record.nPageCount, 1);
    EXPECT_EQ(record.nLinesPerPage, 25);
    EXPECT_EQ(record.nFirstPage, 1);
    EXPECT_FALSE(record.pAnnotations);
    EXPECT_FALSE(record.bDataGroupChoice);
    EXPECT_FALSE(record.HasVideoData());
}

TEST(ImportSourceRecord, CopiesCarryEveryFieldAndOwnTheirAnnotations)
{
    CTxImportDataList list;
    {
        STXImportSource first = Filled();
        list.push_back(first);
        // The copy is its own: a change to the first does not reach it.
        first.pAnnotations->Annotations().front()->text[0] = 'X';
        EXPECT_NE(list[0].pAnnotations.get(), first.pAnnotations.get());
    }
    // The first is gone; the copy's set is whole.
    ASSERT_TRUE(list[0].pAnnotations);
    EXPECT_STREQ(list[0].pAnnotations->Annotations().front()->text, "objection");
    EXPECT_EQ(list[0].strGuid, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE(list[0].bDataGroupChoice);

    // Growing the list copies or moves every record: nothing is lost.
    for (int i = 0; i < 40; ++i)
        list.push_back(STXImportSource());
    EXPECT_EQ(list[0].strGuid, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_TRUE(list[0].bDataGroupChoice);
    EXPECT_EQ(list[0].pAnnotations->Annotations().size(), 1u);
    EXPECT_EQ(list[0].lineMap.at(26), (2 << 8) | 1);
    EXPECT_EQ(list[0].videoSources.at("tape1").wPage, 3);
    EXPECT_EQ(list[0].exhibits.at("ex1").strFileName, "ex1.pdf");
    EXPECT_EQ(list[0].dataGroups, (std::vector<int32_t>{3, 5}));

    // Assignment: a deep copy, none stays none, and self-assignment holds.
    STXImportSource target;
    target.pAnnotations.Renew();
    target = list[1];
    EXPECT_FALSE(target.pAnnotations);
    target = list[0];
    EXPECT_NE(target.pAnnotations.get(), list[0].pAnnotations.get());
    const STXImportSource& self = target;
    target = self;
    EXPECT_EQ(target.pAnnotations->Annotations().size(), 1u);

    // Moving hands the set over.
    CTXAnnotationList* held = target.pAnnotations.get();
    STXImportSource moved = std::move(target);
    EXPECT_EQ(moved.pAnnotations.get(), held);

    list.clear();
    EXPECT_TRUE(list.empty());
}
