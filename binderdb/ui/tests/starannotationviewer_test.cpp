// The star-annotation reader over the hidden native viewer, offscreen and
// over a fake of the kit's viewer: the document's star marks (and no other
// links) go into the case's cache, which the next reader takes without a
// viewer.
#include "binderdb/ui/starannotationviewer.h"

#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "docviewer/ui/tests/fakeviewer.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

namespace {

TEST(StarAnnotationViewer, TheHiddenViewersStarMarksAreCached) {
    qvtest::TempDir dir("qvstarview-");
    fakeviewer::CFakeKitViewer viewer{QV_TESTKIT_DIR};
    viewer.documentFor = [](const std::string&) {
        fakeviewer::SDocument document;
        document.text = "Smith v. Jones, page 345 of the report.";
        document.annotations = {
            {-6, 2, 3, 8, kVwAnnotationKindLink, "copywithreference:12+A.B.+345*346", 0},
            {-7, 2, 10, 12, kVwAnnotationKindLink, "http://example.com/", 0},
        };
        return document;
    };
    InstallStarAnnotationViewer();

    const std::string project = dir.Path() + "/case.xyz";
    CBinderContentFiles::CreateContentFolders(project);
    CBinderContentFiles files(project);
    const std::string native = dir.Path() + "/report.txt";
    qvtest::WriteText(native, "Smith v. Jones, page 345 of the report.");
    const std::string pex = files.GetExhibitPath("00000000-1111-4000-8000-000000000001");
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, native, 1, &aux, {}, {}), kPexBuildOk);
    {
        CStarAnnotationReader reader(&files);
        ASSERT_TRUE(reader.LoadFromFile(pex));
        EXPECT_TRUE(reader.CreatedCache());
        ASSERT_EQ(reader.GetAnnotations().size(), 1u);
        EXPECT_EQ(reader.GetAnnotations()[0]->GetText(), "12 A.B. 345*346");
    }
    EXPECT_EQ(viewer.viewed.size(), 1u);
    CStarAnnotationReader again(&files);
    ASSERT_TRUE(again.LoadFromFile(pex));
    EXPECT_FALSE(again.CreatedCache());
    ASSERT_EQ(again.GetAnnotations().size(), 1u);
    EXPECT_EQ(again.GetAnnotations()[0]->GetStartPos(), 3u);
    EXPECT_EQ(viewer.viewed.size(), 1u);
    SetStarAnnotationViewerFactory({});
}

}  // namespace
