// File names and paths: the drive and share parses, the lazy rebuild, the
// part setters and getters, and the small text routines.
#include "util/xfilename.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// The name becomes the suffix of the generated test's name, so it has to be unique and hold
// letters, digits or underscores. The four parts don't always add up to the path: the separator
// between directory and title belongs to neither, while the extension keeps its dot.
struct FileNameRow {
    const char* name;
    const char* path;
    const char* root;
    const char* directory;
    const char* title;
    const char* extension;
};

class XFileNameParse : public ::testing::TestWithParam<FileNameRow> {};

// Each row: how XFileName splits a path into its four parts.
TEST_P(XFileNameParse, Parts) {
    const FileNameRow& row = GetParam();
    XFileName f(row.path);
    EXPECT_EQ(f.GetRoot(), row.root);
    EXPECT_EQ(f.GetDirectory(), row.directory);
    EXPECT_EQ(f.GetTitle(), row.title);
    EXPECT_EQ(f.GetExtension(), row.extension);
}

// A trailing separator is dropped from the directory unless it is the whole directory: "C:\dir\"
// gives "\dir", but "C:\" keeps "\". The extension starts at the last dot, so "x.y.z" splits into
// "x.y" and ".z". Native paths have no root; their leading slash stays in the directory.
INSTANTIATE_TEST_SUITE_P(
    Rows, XFileNameParse,
    ::testing::Values(
        FileNameRow{"drive", "C:\\data\\file.txt", "C:", "\\data", "file", ".txt"},
        FileNameRow{"share", "\\\\srv\\share\\dir\\a.b", "\\\\srv\\share", "\\dir", "a", ".b"},
        FileNameRow{"shareRoot", "\\\\srv\\share", "\\\\srv\\share", "", "", ""},
        FileNameRow{"driveRoot", "C:\\", "C:", "\\", "", ""},
        FileNameRow{"folderWithTrailing", "C:\\dir\\", "C:", "\\dir", "", ""},
        FileNameRow{"relative", "a\\b.c", "", "a", "b", ".c"},
        FileNameRow{"native", "/home/u/doc.ptx", "", "/home/u", "doc", ".ptx"},
        FileNameRow{"nameOnly", "x.y.z", "", "", "x.y", ".z"}),
    [](const ::testing::TestParamInfo<FileNameRow>& info) { return std::string(info.param.name); });

TEST(XFileNameTest, ClassNames) {
    EXPECT_STREQ(XBaseFileName("a").GetClassName(), "XBaseFileName");
    EXPECT_STREQ(XDOSFileName("a").GetClassName(), "XDOSFileName");
    EXPECT_STREQ(XUNCFileName("a").GetClassName(), "XUNCFileName");
    EXPECT_STREQ(XFileName("a").GetClassName(), "XFileName");
}

TEST(XFileNameTest, RootTests) {
    XFileName share("\\\\srv\\share");
    EXPECT_TRUE(share.IsUNCShareRoot());
    EXPECT_TRUE(share.IsValid());
    XFileName root("C:\\");
    EXPECT_TRUE(root.IsRootDirectory());
    EXPECT_FALSE(root.IsRelative());
    XFileName rel("a\\b.c");
    EXPECT_TRUE(rel.IsRelative());
    EXPECT_FALSE(rel.HasRoot());
    EXPECT_FALSE(XFileName("C:\\a\\b").IsUNCShareRoot());
    EXPECT_TRUE(XFileName("\\\\srv\\share\\x").IsValidUNC());
}

TEST(XFileNameTest, ExtensionAndTitleSetters) {
    XFileName f("C:\\d\\name.old");
    f.SetExtension("txt");
    EXPECT_EQ(f.GetExtension(), ".txt");
    // An empty extension is ignored rather than removing the present one, so ".txt" survives.
    f.SetExtension("");
    EXPECT_EQ(f.GetExtension(), ".txt");
    f.SetExtension(".dat");
    EXPECT_EQ(f.GetFullPath(), "C:\\d\\name.dat");
    f.SetTitle("other");
    // The parts never rebuild; the full path does.
    EXPECT_EQ(f.GetRoot(), "C:");
    EXPECT_EQ(f.GetFullPath(), "C:\\d\\other.dat");
    // The new name replaces title and extension together, and the folder "C:\d" stays.
    f.SetFileName("z.q");
    EXPECT_EQ(f.GetFileName(), "z.q");
    EXPECT_EQ(f.GetPathWithoutExtension(), "C:\\d\\z");
}

TEST(XFileNameTest, AppendPath) {
    XFileName f("C:\\dir\\f");
    // The old file name turns into a folder: "f" stays in the path and the title is now taken from
    // "x.dat".
    f.AppendPath("\\sub\\x.dat");
    EXPECT_EQ(f.GetFullPath(), "C:\\dir\\f\\sub\\x.dat");
    EXPECT_EQ(f.GetTitle(), "x");
    XFileName root("C:\\");
    // The root already ends in a separator, so none is added.
    root.AppendPath("a.txt");
    EXPECT_EQ(root.GetFullPath(), "C:\\a.txt");
    XFileName native("/tmp/base");
    native.AppendPath("x/y.z");
    EXPECT_EQ(native.GetFullPath(), "/tmp/base/x/y.z");
    // Appending to an empty name must not put a separator in front, which would make a relative
    // path look rooted.
    XFileName empty;
    empty.AppendPath("rel\\x");
    EXPECT_EQ(empty.GetFullPath(), "rel\\x");
}

TEST(XFileNameTest, DosSetRoot) {
    // This class takes just the drive from what it is given: "D" gains its colon and "D:\x" is cut
    // to "D:". XFileName below accepts a share as a root as well.
    XDOSFileName f("C:\\x");
    f.SetRoot("D");
    EXPECT_EQ(f.GetRoot(), "D:");
    f.SetRoot("D:\\x");
    EXPECT_EQ(f.GetRoot(), "D:");
    XFileName g("C:\\x");
    g.SetRoot("\\\\srv\\share");
    EXPECT_EQ(g.GetRoot(), "\\\\srv\\share");
    g.SetRoot("e");
    EXPECT_EQ(g.GetRoot(), "e:");
}

TEST(XFileNameTest, CollapseDoubleBackslashes) {
    // Without the C++ escaping the text holds two backslashes, "a", four, "b", two and "c". The
    // leading pair marks a share and is kept. Each later pair is halved once, so four become two
    // and not one.
    std::string s = "\\\\a\\\\\\\\b\\\\c";
    EXPECT_TRUE(CollapseDoubleBackslashes(s));
    EXPECT_EQ(s, "\\\\a\\\\b\\c");
    std::string plain = "C:\\a\\b";
    // The result tells whether the text was changed.
    EXPECT_FALSE(CollapseDoubleBackslashes(plain));
}

TEST(XFileNameTest, DepthAndComponents) {
    XFileName f("\\a\\b\\c.txt");
    // The file name counts as a component: "a", "b" and "c.txt" make three.
    EXPECT_EQ(f.GetDepth(), 3);
    EXPECT_EQ(f.GetComponent(0), "a");
    EXPECT_EQ(f.GetComponent(2), "c.txt");
    // An index past the end answers the last component instead of an empty text.
    EXPECT_EQ(f.GetComponent(9), "c.txt");
    XFileName lone("\\");
    EXPECT_EQ(lone.GetDepth(), 0);
    EXPECT_EQ(f.GetRelativePath(), "\\a\\b\\c.txt");
    EXPECT_EQ(f.GetFolder(), "\\a\\b");
}

TEST(XFileNameTest, SetFolderKeepsTitle) {
    XFileName f("C:\\a\\t.x");
    // Doubled separators in the new folder are collapsed, and "t.x" is carried over to it.
    f.SetFolder("D:\\\\new\\\\place");
    EXPECT_EQ(f.GetRoot(), "D:");
    EXPECT_EQ(f.GetDirectory(), "\\new\\place");
    EXPECT_EQ(f.GetFullPath(), "D:\\new\\place\\t.x");
}

TEST(XFileNameTest, ClearEmptiesEverything) {
    XFileName f("C:\\a\\t.x");
    f.Clear();
    EXPECT_EQ(f.GetFullPath(), "");
    EXPECT_EQ(f.GetRoot(), "");
}

TEST(XFileNameTest, ExistsAndClearReadOnly) {
    qvtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string file = dir.Path() + "/Ro.txt";
    std::ofstream(file) << "x";
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    XFileName f(file);
    EXPECT_TRUE(f.Exists());
    EXPECT_TRUE(f.ClearReadOnly());
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The owner's write bit must be back after the 0444 set above.
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_FALSE(XFileName(dir.Path() + "/missing").ClearReadOnly());
    EXPECT_FALSE(XFileName(dir.Path() + "/missing").Exists());
}

TEST(XFileNameTest, ModulePath) {
    XFileName f;
    f.SetToModulePath();
    // The program's location differs from one build to the next, so the test checks properties of
    // the path and no fixed text.
    EXPECT_FALSE(f.GetTitle().empty());
    EXPECT_FALSE(f.IsRelative());
    EXPECT_TRUE(f.Exists());
}

TEST(TextRoutinesTest, WordLength) {
    struct Row {
        const char* text;
        size_t expected;
    };
    // An apostrophe or comma between letters belongs to the word, a trailing dot does not:
    // "a,b,c." counts 5 of its 6 characters. A "$" counts when a character of the word follows
    // directly, so "$ x" gives 0.
    const Row rows[] = {
        {"hello world", 5}, {"don't stop", 5}, {"$5 left", 2}, {"$x", 2}, {"$ x", 0},
        {"a,b,c.", 5},      {"end.", 3},       {"", 0},       {"x--y", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string_view t = row.text;
        EXPECT_EQ(GetWordLength(t, t.size(), 0), row.expected);
    }
}

TEST(TextRoutinesTest, Lines) {
    // Lines end at the line feed alone, so the carriage return stays in the text. The index starts
    // at 0, and one past the last line gives an empty text.
    EXPECT_EQ(GetLine("a\r\nb\nc", 0), "a\r");
    EXPECT_EQ(GetLine("a\r\nb\nc", 2), "c");
    EXPECT_EQ(GetLine("a\r\nb\nc", 3), "");
}

TEST(TextRoutinesTest, SmallHelpers) {
    std::string s = "C:\\a";
    AddTrailingBackslash(s);
    // The second call finds the separator in place and adds nothing.
    AddTrailingBackslash(s);
    EXPECT_EQ(s, "C:\\a\\");
    std::string n = "n=";
    AppendInteger(-42, n);
    EXPECT_EQ(n, "n=-42");
    std::string w = "  a \t b\n\nc  ";
    CollapseWhitespace(w);
    EXPECT_EQ(w, "a b c");
    EXPECT_EQ(GetInvalidFileNameChars().size(), 19u);
    EXPECT_EQ(GetInvalidFileNameChars().find('\x13'), std::string::npos);
    // Each invalid character is replaced one for one, so the name keeps its 10 characters.
    std::string name = "a:b?c\x10.txt";
    ReplaceInvalidFileNameChars(name, '_');
    EXPECT_EQ(name, "a_b_c_.txt");
}

}  // namespace
