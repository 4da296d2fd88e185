// Star annotations of a native exhibit: the cache made through the hidden
// viewer (its file as xmllint reads it), the cache read back without the
// package or a viewer, the failures on the way, and a failing write that
// leaves no cache.
#include "binderdb/starannotationreader.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundle/pexfile.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = platform::fs;

namespace {

struct ViewerLog {
    int made = 0;
    std::string calls;
    bool throwOnView = false;
    bool failCreate = false;
};

class FakeViewer : public IStarAnnotationViewer {
public:
    explicit FakeViewer(ViewerLog& log) : m_log(log) {
        m_list.push_back(std::make_unique<CStarAnnotation>(10, 20, 1, 7, "copywithreference:Smith+&+<Jones>"));
        m_list.push_back(std::make_unique<CStarAnnotation>(30000, 40, 2, 0, "copywithreference:*12"));
    }
    bool CreateHidden() override {
        m_log.calls += "create;";
        return !m_log.failCreate;
    }
    void ViewFile(const std::string& path) override {
        m_log.calls += "view " + std::string(qvtest::Exists(path) ? "extracted" : "missing") + ";";
        if (m_log.throwOnView)
            THROW_SD_EXCEPTION(kSDErrorFile, "The document could not be shown.", nullptr);
    }
    void CloseFile() override { m_log.calls += "close;"; }
    void WaitUntilDocumentLoaded() override { m_log.calls += "wait;"; }
    const CStarAnnotationList& GetStarAnnotations(bool) override { return m_list; }

private:
    ViewerLog& m_log;
    CStarAnnotationList m_list;
};

class StarAnnotationReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_project = m_dir.Path() + "/case.xyz";
        CBinderContentFiles::CreateContentFolders(m_project);
        m_files = CBinderContentFiles(m_project);
        m_files.SetPutFileRetryWait(0);
        const std::string native = m_dir.Path() + "/brief.docx";
        qvtest::WriteText(native, "a native document");
        m_pex = m_files.GetExhibitPath(kGuid);
        CPexAuxData aux;
        ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(m_pex, native, 1, &aux, {}, {}), kPexBuildOk);
        SetStarAnnotationViewerFactory([this] { return std::make_unique<FakeViewer>(m_log); });
    }
    void TearDown() override { SetStarAnnotationViewerFactory({}); }

    static constexpr const char* kGuid = "1234abcd-0000-4000-8000-00000000000a";
    qvtest::TempDir m_dir{"qvstars-"};
    std::string m_project;
    std::string m_pex;
    CBinderContentFiles m_files;
    ViewerLog m_log;
};

TEST_F(StarAnnotationReaderTest, TheViewersAnnotationsAreCachedAndReadBack) {
    {
        CStarAnnotationReader reader(&m_files);
        ASSERT_TRUE(reader.LoadFromFile(m_pex));
        EXPECT_TRUE(reader.CreatedCache());
        EXPECT_EQ(reader.GetAnnotations().size(), 2u);
        EXPECT_EQ(m_log.calls, "create;view extracted;wait;");
        // The same reader again: its window closes the document first.
        ASSERT_TRUE(m_files.DeleteContentFile(23, kGuid));
        ASSERT_TRUE(reader.LoadFromFile(m_pex));
        EXPECT_EQ(m_log.calls, "create;view extracted;wait;close;view extracted;wait;");
    }
    const std::string cache = m_files.GetStarAnnotationPath(kGuid);
    EXPECT_EQ(qvtest::ReadText(cache),
              "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<StarAnnotations>\r\n"
              "  <StarAnnot StartPos=\"10\" EndPos=\"20\" User=\"1\" Data=\"7\">Smith &amp; &lt;Jones&gt;</StarAnnot>\r\n"
              "  <StarAnnot StartPos=\"30000\" EndPos=\"40\" User=\"2\" Data=\"0\">*12</StarAnnot>\r\n"
              "</StarAnnotations>\r\n");
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", cache}, std::nullopt, qvtest::ToolStderr::Inherit));
    }

    // With the cache there, neither the package nor a viewer is opened.
    m_log.calls.clear();
    ASSERT_EQ(::rename(m_pex.c_str(), (m_pex + ".away").c_str()), 0);
    CStarAnnotationReader reader(&m_files);
    ASSERT_TRUE(reader.LoadFromFile("C:\\Case\\Exhibits\\" + std::string(kGuid) + ".pex"));
    EXPECT_FALSE(reader.CreatedCache());
    EXPECT_EQ(m_log.calls, "");
    const CStarAnnotationList& read = reader.GetAnnotations();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->GetText(), "Smith & <Jones>");
    EXPECT_EQ(read[0]->GetData(), 7);
    EXPECT_EQ(read[1]->GetStartPos(), 30000u);
    EXPECT_EQ(CStarAnnotationReader::ExtractGUID("C:\\Case\\Exhibits\\1234abcd.pex"), "1234abcd");
}

TEST_F(StarAnnotationReaderTest, FailuresLeaveNoCache) {
    const std::string cache = m_files.GetStarAnnotationPath(kGuid);
    struct Case {
        const char* name;
        bool noFactory, failCreate, throwOnView;
    };
    const Case cases[] = {
        {"no viewer installed", true, false, false},
        {"no hidden window", false, true, false},
        {"the viewer throws", false, false, true},
    };
    for (const Case& c : cases) {
        if (c.noFactory)
            SetStarAnnotationViewerFactory({});
        else
            SetStarAnnotationViewerFactory([this] { return std::make_unique<FakeViewer>(m_log); });
        m_log.failCreate = c.failCreate;
        m_log.throwOnView = c.throwOnView;
        CStarAnnotationReader reader(&m_files);
        EXPECT_FALSE(reader.LoadFromFile(m_pex)) << c.name;
        EXPECT_FALSE(qvtest::Exists(cache)) << c.name;
    }
    m_log = ViewerLog();
    SetStarAnnotationViewerFactory([this] { return std::make_unique<FakeViewer>(m_log); });

    // The copy into the case fails at every attempt: no cache, and the next
    // read builds it.
    {
        fs::FaultyFileSystem faults([](const fs::Call& call) {
            return call.op == fs::Op::Rename ? fs::Fault::Error(EIO) : fs::Fault::None();
        });
        CStarAnnotationReader reader(&m_files);
        EXPECT_FALSE(reader.LoadFromFile(m_pex));
    }
    EXPECT_FALSE(qvtest::Exists(cache));
    std::vector<std::string> names;
    ASSERT_EQ(fs::System().ListFolder((m_files.GetProjectFolder() + "/StarAnnotations").c_str(), names), 0);
    EXPECT_TRUE(names.empty());
    {
        CStarAnnotationReader reader(&m_files);
        EXPECT_TRUE(reader.LoadFromFile(m_pex));
    }
    EXPECT_TRUE(qvtest::Exists(cache));

    // A package that is not there is the caller's exception.
    CStarAnnotationReader reader(&m_files);
    try {
        (void)reader.LoadFromFile(m_dir.Path() + "/none.pex");
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        TakeException(caught);
    }
}

}  // namespace
