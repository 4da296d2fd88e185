// Registry-stored objects: key paths, identity copies, document files and
// the theme file paths.
#include "transcript/themes/rgsobject.h"
#include "transcript/themes/themesd.h"
#include "themes_fixture.h"
#include "util/xfile.h"

#include "platform/fs/faultfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

// Adds nothing but the inherited constructors, so the tests see the behaviour of CRgsObject
// itself.
class Plain : public CRgsObject {
public:
    using CRgsObject::CRgsObject;
};

// The object's name counts just below a parent key; without one the key is the sub key alone. An
// empty sub key leaves no separator at the end.
TEST(RgsObjectKey, BuiltFromParentNameAndSubKey)
{
    struct Row {
        const char* parent;
        const char* name;
        const char* sub;
        const char* key;
    } rows[] = {
        {"Themes", "G", "HdrFtr", "Themes\\G\\HdrFtr"},
        {"Themes", "G", "", "Themes\\G"},
        {"", "G", "HdrFtr", "HdrFtr"},
        {"", "G", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Plain object(row.parent, row.name, row.sub);
        EXPECT_EQ(object.GetKeyName(), row.key);
        EXPECT_EQ(object.GetStoredKeyPath(), row.key);
    }
}

// The path is kept once it is made, so renaming an object does not silently move it to another
// key. Clearing the kept path makes the next request build it from the current name.
TEST(RgsObjectKey, KeptPathChangesOnlyThroughSetKeyPath)
{
    Plain object("Themes", "G", "HdrFtr");
    object.SetName("H");
    EXPECT_EQ(object.GetKeyName(), "Themes\\G\\HdrFtr");
    object.SetKeyPath({});
    EXPECT_EQ(object.GetKeyName(), "Themes\\H\\HdrFtr");
}

TEST(RgsObjectAssign, TakesIdentityButKeepsObjectName)
{
    Plain target("", "Mine", "A");
    Plain source("Themes", "Theirs", "B");
    target.Assign(source);
    EXPECT_EQ(target.GetName(), "Mine");
    EXPECT_EQ(target.GetParentKey(), "Themes");
    EXPECT_EQ(target.GetSubKeyName(), "B");
    // The key path is taken over as kept by the source, so it still says "Theirs" although the
    // target is called "Mine". Code that saves the target after Assign writes to the source's key.
    EXPECT_EQ(target.GetKeyName(), "Themes\\Theirs\\B");

    // Assigning an object to itself must not clear the path before copying it.
    target.Assign(target);
    EXPECT_EQ(target.GetKeyName(), "Themes\\Theirs\\B");
}

// The object name, here G1 and G2, is ignored on purpose of the comparison: the same part of two
// themes counts as a match, while another sub key does not.
TEST(RgsObjectAssign, HasSameKeyIgnoresCaseAndObjectName)
{
    Plain a("Themes", "G1", "HdrFtr");
    Plain b("THEMES", "G2", "hdrftr");
    Plain c("Themes", "G1", "Stationery");
    EXPECT_TRUE(a.HasSameKey(b));
    EXPECT_FALSE(a.HasSameKey(c));
}

// Each reserved character becomes one underscore, so the length stays the same. Tab and the byte
// 0x80 are replaced as well, but 0x7F is kept. Spaces, parentheses and brackets pass, which lets
// "[No Theme]" and numbered names serve as file names.
TEST(MakeFileNameSafe, ReplacesReservedAndControlCharacters)
{
    EXPECT_EQ(MakeFileNameSafe("a!b#c&d*e/f:g<h>i?j\\k|l\"m"), "a_b_c_d_e_f_g_h_i_j_k_l_m");
    EXPECT_EQ(MakeFileNameSafe(std::string("x\ty\x80z\x7F")), "x_y_z\x7F");
    EXPECT_EQ(MakeFileNameSafe("Blue (2) [No Theme]"), "Blue (2) [No Theme]");
}

using RtfObjectTest = ThemesTest;

// Ten characters must give ten bytes, with no terminator or line end added. A successful write
// also makes the path the document's file name.
TEST_F(RtfObjectTest, WriteToFileWritesExactlyTheTextAndRecordsThePath)
{
    CRtfRgsObject doc("", "G", "CoverPage");
    doc.SetText("0123456789");
    const std::string path = m_data.Path() + "/cover.rtf";
    ASSERT_TRUE(doc.WriteToFile(path));
    EXPECT_EQ(ReadFile(path), "0123456789");
    EXPECT_EQ(doc.GetFileName(), path);
}

TEST_F(RtfObjectTest, FailedWriteKeepsTheOldFileAndTheFileName)
{
    const std::string path = m_data.Path() + "/cover.rtf";
    WriteFile(path, "original");
    CRtfRgsObject doc("", "G", "CoverPage");
    doc.SetFileName("before.rtf");
    doc.SetText(std::string(5000, 'x'));
    {
        // Every write is answered with "no space left", while opening and the other operations go
        // on as usual. The scope ends before the file is read back.
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t, size_t) {
            return op == platform::fs::Op::Write ? ENOSPC : 0;
        });
        EXPECT_FALSE(doc.WriteToFile(path));
    }
    // Neither the file nor the object may show a trace of the failed attempt. Had the name
    // changed, the object would point to a file that does not hold its text.
    EXPECT_EQ(ReadFile(path), "original");
    EXPECT_EQ(doc.GetFileName(), "before.rtf");
    // The fault is over by now, so this failure comes from the folder that does not exist.
    EXPECT_FALSE(doc.WriteToFile(m_data.Path() + "/missing/cover.rtf"));
}

// The registry holds the path and not the body. After Load the text is empty, and a caller who
// needs it cannot take it from the loaded object.
TEST_F(RtfObjectTest, SaveAndLoadKeepOnlyTheFileName)
{
    CRtfRgsObject doc("Themes", "G", "CoverPage");
    doc.SetFileName("c:\\docs\\cover.rtf");
    doc.SetText("{\\rtf1 body}");
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(TextValue("Themes\\G\\CoverPage", "FileName"), "c:\\docs\\cover.rtf");

    CRtfRgsObject back("Themes", "G", "CoverPage");
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetFileName(), "c:\\docs\\cover.rtf");
    EXPECT_EQ(back.GetText(), "");
}

TEST_F(RtfObjectTest, CopyFileToFolderNeverReplacesAnExistingCopy)
{
    const std::string source = m_data.Path() + "/mine.rtf";
    WriteFile(source, "new");
    const std::string folder = DataFolder() + "Cover Pages";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/mine.rtf", "already there");

    CRtfRgsObject doc("", "G", "CoverPage");
    doc.SetFileName(source);
    // A file of the same name in the folder wins over the new one. The document is still pointed
    // at it, so from here on it stands for the contents found there and not for those of its
    // former file.
    EXPECT_EQ(doc.CopyFileToFolder("Cover Pages"), folder + "/mine.rtf");
    EXPECT_EQ(ReadFile(folder + "/mine.rtf"), "already there");
    EXPECT_EQ(doc.GetFileName(), folder + "/mine.rtf");

    CRtfRgsObject other("", "G", "CoverPage");
    WriteFile(m_data.Path() + "/fresh.rtf", "fresh");
    other.SetFileName(m_data.Path() + "/fresh.rtf");
    // No file of this name is in the folder yet, so this time the contents are really copied.
    other.CopyFileToFolder("Cover Pages");
    EXPECT_EQ(ReadFile(folder + "/fresh.rtf"), "fresh");
}

using ThemeFilePathTest = ThemesTest;

TEST_F(ThemeFilePathTest, CopiesTheSampleOnlyWhenAskedAndMissing)
{
    CThemeSD theme("Themes", "", "Blue");
    const std::string expected = DataFolder() + "Cover Pages/Blue.rtf";

    // With the last argument false the call just works out the path and creates nothing on disk.
    EXPECT_EQ(GetThemeFilePath(theme, "Cover Pages", "Sample Cover Page.rtf", ".rtf", false), expected);
    EXPECT_FALSE(std::filesystem::exists(expected));

    EXPECT_EQ(GetThemeFilePath(theme, "Cover Pages", "Sample Cover Page.rtf", ".rtf", true), expected);
    const std::string sample = ReadFile(DataFolder() + "Cover Pages/Sample Cover Page.rtf");
    // The check of the opening characters keeps the comparison below from passing on two empty
    // files.
    EXPECT_EQ(sample.rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(ReadFile(expected), sample);

    // An existing file of the theme is left alone.
    WriteFile(expected, "edited");
    GetThemeFilePath(theme, "Cover Pages", "Sample Cover Page.rtf", ".rtf", true);
    EXPECT_EQ(ReadFile(expected), "edited");
}

// The theme's folders are made through the file layer: one it refuses is
// not made behind its back, and no sample lands there.
TEST_F(ThemeFilePathTest, FoldersAreMadeThroughTheFileLayer)
{
    CThemeSD theme("Themes", "", "Blue");
    {
        platform::fs::FaultScope refuse([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            // Just the making of folders whose path contains "Cover Pages" is refused. The answer
            // 0 lets all other operations through, so the rest of the call runs normally.
            return op == platform::fs::Op::MakeFolder && path.find("Cover Pages") != std::string::npos ? EACCES : 0;
        });
        GetThemeFilePath(theme, "Cover Pages", "Sample Cover Page.rtf", ".rtf", true);
    }
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "Cover Pages"));
    // The same call works as soon as the refusal ends, so the earlier failure has left nothing
    // behind that would block a second try.
    EXPECT_EQ(GetThemeFilePath(theme, "Cover Pages", "Sample Cover Page.rtf", ".rtf", true),
              DataFolder() + "Cover Pages/Blue.rtf");
    EXPECT_TRUE(std::filesystem::is_regular_file(DataFolder() + "Cover Pages/Blue.rtf"));
}

// Installing fills in missing samples and leaves existing files alone. It can be called repeatedly
// without undoing what a user has written into one.
TEST_F(ThemeFilePathTest, BuiltInSamplesAreWrittenOnce)
{
    InstallThemeSamples();
    for (const char* file : {"Cover Pages/Sample Cover Page.rtf", "Errata Sheets/Sample Errata Sheet.rtf",
                             "EmailText/defaultEmailText.txt"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(ReadFile(DataFolder() + file).empty());
    }
    WriteFile(DataFolder() + "EmailText/defaultEmailText.txt", "my own");
    InstallThemeSamples();
    EXPECT_EQ(ReadFile(DataFolder() + "EmailText/defaultEmailText.txt"), "my own");
}

TEST_F(ThemeFilePathTest, ANameFromOutsideNeverLeavesItsFolder)
{
    // A theme name taken from a transcript is not passed through
    // SetThemeName; the path is confined all the same.
    CThemeSD theme("Themes", "", "../../evil");
    const std::string path = GetThemeFilePath(theme, "EmailText", nullptr, ".txt", false);
    // Each slash of the name becomes an underscore while the dots stay. "../../evil" thus turns
    // into the single file name ".._.._evil", which cannot climb out of the folder.
    EXPECT_EQ(path, DataFolder() + "EmailText/.._.._evil.txt");
}

}  // namespace
