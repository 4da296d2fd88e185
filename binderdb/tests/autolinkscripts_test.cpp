// The exhibit auto-link settings in a case's INI file: what Save writes
// (read back by Python's configparser), the 100-entry limit, stale keys
// removed, loads that stop at an incomplete entry, default scripts out of
// range, and the older one-value form.
#include "binderdb/autolinkscripts.h"

#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

// The section's entries as "key=value" lines in file order, by configparser.
std::string PyIni(const std::string& file, const std::string& section) {
    // RawConfigParser lower-cases keys unless optionxform is replaced, so str keeps ExhibitVwr0
    // spelled as in the file. No interpolation leaves percent signs alone, and latin-1 gives every
    // byte a character, so no file content can stop the decoding. A missing section prints
    // nothing.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.RawConfigParser(interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='latin-1')\n"
        "s=sys.argv[2]\n"
        "print(''.join(k+'='+v+'\\n' for k,v in c[s].items()) if c.has_section(s) else '',end='')\n";
    // A tool that could not run gives a text of its own, so an exact comparison tells it from a
    // section that is empty.
    auto out = qvtest::RunTool({"python3", "-c", script, file, section});
    return out ? std::string(out->begin(), out->end()) : "<failed>";
}

// The display path is rebuilt last because it depends on the fields set before it:
// /opt/firm/bates.qsl becomes bates.qsl in double quotes.
CScriptDescription Script(const std::string& name, const std::string& path, bool app = false) {
    CScriptDescription s;
    s.m_bIsAppScript = app;
    s.m_strScriptName = name;
    s.m_strScriptPath = path;
    s.RebuildDisplayPath();
    return s;
}

class AutoLinkScriptsTest : public ::testing::Test {
protected:
    qvtest::TempDir m_dir{"autolink-"};
    // Members are initialised in the order of their declaration, so m_dir has to stay above this
    // one. No file exists at this path until a test writes it.
    std::string m_file = m_dir.Path() + "/case.ini";
};

TEST_F(AutoLinkScriptsTest, ExhibitScriptsSaveLoadAndShrink) {
    CExhibitLinkVector list;
    list.push_back(Script("Bates", "/opt/firm/bates.qsl"));
    list.push_back(Script("Builtin", "/elsewhere/linker.qsl", true));
    list.push_back(Script("Third", "/x/third.qsl"));
    list.SetDefaultLinker(1);
    ASSERT_TRUE(list.Save(m_file));
    // The exact text fixes the order too: DefaultApp first, then four keys for each script. The
    // application script loses its folder, /elsewhere/linker.qsl being saved as linker.qsl, while
    // the other two keep their full paths.
    EXPECT_EQ(PyIni(m_file, "Exhibits"),
              "DefaultApp=1\n"
              "ExhibitVwr0IsAppScript=0\nExhibitVwr0ScriptName=Bates\nExhibitVwr0ScriptPath=/opt/firm/bates.qsl\n"
              "ExhibitVwr0ScriptDisplayPath=\"bates.qsl\"\n"
              "ExhibitVwr1IsAppScript=1\nExhibitVwr1ScriptName=Builtin\nExhibitVwr1ScriptPath=linker.qsl\n"
              "ExhibitVwr1ScriptDisplayPath=\"linker.qsl\"\n"
              "ExhibitVwr2IsAppScript=0\nExhibitVwr2ScriptName=Third\nExhibitVwr2ScriptPath=/x/third.qsl\n"
              "ExhibitVwr2ScriptDisplayPath=\"third.qsl\"\n");

    CExhibitLinkVector loaded;
    ASSERT_TRUE(loaded.Load(m_file));
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded.GetDefaultLinker(), 1);
    EXPECT_TRUE(loaded[1].m_bIsAppScript);
    // The quotes are part of the value and must survive the reading.
    EXPECT_EQ(loaded[0].m_strScriptDisplayPath, "\"bates.qsl\"");
    // The application script is kept by name and found below the base.
    loaded.ResolveAppScripts("/usr/share/firm/");
    EXPECT_EQ(loaded[1].m_strScriptPath, "/usr/share/firm/scripts/linker.qsl");
    // The saved list still has the /elsewhere path, which the file never held, so it is given the
    // resolved one before the two are compared.
    list[1].m_strScriptPath = "/usr/share/firm/scripts/linker.qsl";
    EXPECT_TRUE(loaded.Equals(list));
    loaded.SetDefaultLinker(0);
    // The scripts are the same and just the default linker differs, 0 against 1. DiffersFrom
    // counts that as a difference, IsEqual looks at the scripts alone.
    EXPECT_TRUE(loaded.DiffersFrom(list));
    EXPECT_TRUE(loaded.IsEqual(list));
    CExhibitLinkVector copy;
    copy.CopyFrom(loaded);
    EXPECT_TRUE(copy.Equals(loaded));
    copy.Clear();
    // Clear resets the default linker together with the scripts, so no index is left pointing into
    // an empty list. -1 stands for no default.
    EXPECT_EQ(copy.GetDefaultLinker(), -1);
    EXPECT_TRUE(copy.empty());

    // Shrunk to one: the keys of 1 and 2 go; the default linker out of
    // range is logged and read as -1.
    list.resize(1);
    // resize does not touch the default linker, which stays 1 while index 0 is the last one left.
    // Save accepts that, and the range is checked by the next Load.
    ASSERT_TRUE(list.Save(m_file));
    const std::string text = PyIni(m_file, "Exhibits");
    EXPECT_EQ(text.find("ExhibitVwr1"), std::string::npos) << text;
    EXPECT_EQ(text.find("ExhibitVwr2"), std::string::npos) << text;
    qvtest::LogWatch log(0);
    CExhibitLinkVector one;
    ASSERT_TRUE(one.Load(m_file));
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one.GetDefaultLinker(), -1);
    EXPECT_NE(log.Text().find("Default Exhibit Script set back to <default> as the original script could not be "
                              "found in the ini."),
              std::string::npos);
}

TEST_F(AutoLinkScriptsTest, OnlyTheFirstHundredScriptsAreSaved) {
    CAutoLinkVector list;
    for (int i = 0; i < 120; ++i)
        list.push_back(Script("S" + std::to_string(i), "/s/" + std::to_string(i) + ".qsl"));
    qvtest::LogWatch log(0);
    // A list over the limit is cut, not refused: Save still answers true, and the log line is what
    // tells of the 20 scripts left out.
    ASSERT_TRUE(list.Save(m_file));
    EXPECT_NE(log.Text().find("Vector exceeds size limit - only the first 100 entries will be saved."),
              std::string::npos);
    // The saved indexes are 0 to 99, so 100 would be the first one too many. Keys of entry 10,
    // such as AutoHLVwr10ScriptName, do not contain this text.
    EXPECT_EQ(PyIni(m_file, "AutoHL").find("AutoHLVwr100"), std::string::npos);
    CAutoLinkVector loaded;
    ASSERT_TRUE(loaded.Load(m_file));
    EXPECT_EQ(loaded.size(), 100u);
    EXPECT_EQ(loaded.back().m_strScriptName, "S99");
}

TEST_F(AutoLinkScriptsTest, AnIncompleteScriptEndsTheLoad) {
    // Entry 0 has neither an application flag nor a display path, so a name and a path are enough.
    // Entry 1 lacks its path. Entry 2 is complete but lies behind the gap and must not be read.
    qvtest::WriteText(m_file,
                      "[Exhibits]\r\nExhibitVwr0ScriptName=A\r\nExhibitVwr0ScriptPath=/a.qsl\r\n"
                      "ExhibitVwr1ScriptName=NoPath\r\n"
                      "ExhibitVwr2ScriptName=C\r\nExhibitVwr2ScriptPath=/c.qsl\r\n");
    qvtest::LogWatch log(0);
    CExhibitLinkVector list;
    list.push_back(Script("Kept", "/k.qsl"));
    // Discarding a partial entry does not make the load fail; what came before it is kept.
    ASSERT_TRUE(list.Load(m_file));
    ASSERT_EQ(list.size(), 2u);  // appended to what it held
    EXPECT_EQ(list[1].m_strScriptName, "A");
    EXPECT_EQ(list.GetDefaultLinker(), -1);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Partial exhibit link script found in registry and discarded."), std::string::npos);
    // "DefaultApp" missing is not worth a warning.
    EXPECT_EQ(text.find("Default Exhibit Script set back"), std::string::npos);
}

TEST_F(AutoLinkScriptsTest, LinkFormatsSaveLoadAndCheckTheirScripts) {
    CLinkFormatVector formats;
    // With three scripts these are the first index, one past the end, no script at all, and the
    // last valid index.
    for (int script : {0, 7, -1, 2}) {
        CLinkFormat f;
        f.m_nDefaultScript = script;
        // The trailing blank is there to be lost: it does not come back from the file, which the
        // comparison further down has to allow for.
        f.m_strLeftDelim = "Exh. ";
        f.m_strRightDelim = ")";
        f.m_nMaxSize = 12;
        formats.push_back(f);
    }
    ASSERT_TRUE(formats.Save(m_file));
    // The count remembers how many formats the file holds, so that a later, shorter Save knows
    // which keys to remove.
    EXPECT_EQ(formats.GetLastCount(), 4);
    const std::string text = PyIni(m_file, "AutoHL");
    // The minimum of 2 was not set above and comes from a new CLinkFormat. The script index 7 is
    // written unchanged, since Save is not told how many scripts there are.
    EXPECT_NE(text.find("AutoHyperlink1MinSize=2\nAutoHyperlink1MaxSize=12\nAutoHyperlink1LeftDelim=Exh.\n"
                        "AutoHyperlink1RightDelim=)\nAutoHyperlink1DefaultScript=7\n"),
              std::string::npos)
        << text;

    qvtest::LogWatch log(0);
    CLinkFormatVector loaded;
    // The second argument is the number of scripts, so indexes 0 to 2 are accepted and 7 becomes
    // -1.
    ASSERT_TRUE(loaded.Load(m_file, 3));
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[0].m_nDefaultScript, 0);
    EXPECT_EQ(loaded[1].m_nDefaultScript, -1);  // 7 of 3 scripts
    EXPECT_EQ(loaded[2].m_nDefaultScript, -1);
    EXPECT_EQ(loaded[3].m_nDefaultScript, 2);
    EXPECT_EQ(loaded[1].m_nMaxSize, 12);
    const std::string logged = log.Text();
    const std::string warning = "A Default Auto Link Script set back to <disabled> as the original script could not "
                                "be found in the registry.";
    ASSERT_NE(logged.find(warning), std::string::npos);
    // The second search starts one character after the first hit, so it finds a further warning if
    // there is one. Only the 7 may cause one.
    EXPECT_EQ(logged.find(warning, logged.find(warning) + 1), std::string::npos);  // -1 is silent
    EXPECT_TRUE(loaded.IsNotEqual(formats));
    // The originals are brought to what the load made of them, the script index here and the
    // delimiters below, so that any other difference would still show.
    formats[1].m_nDefaultScript = -1;
    formats[0].m_strLeftDelim = "Exh.";  // the profile trims values
    formats[1].m_strLeftDelim = formats[2].m_strLeftDelim = formats[3].m_strLeftDelim = "Exh.";
    EXPECT_TRUE(loaded.IsEqual(formats));

    // Shrunk to two: the keys of 2 and 3 go.
    loaded.resize(2);
    // The Load above left the count at 4. With two formats remaining, the keys of indexes 2 and 3
    // are the ones to delete.
    ASSERT_TRUE(loaded.Save(m_file));
    const std::string shrunk = PyIni(m_file, "AutoHL");
    EXPECT_EQ(shrunk.find("AutoHyperlink2"), std::string::npos) << shrunk;
    EXPECT_EQ(shrunk.find("AutoHyperlink3"), std::string::npos) << shrunk;
    loaded.Clear();
    // Clear resets the count as well, unlike the plain clear() used in the failed save test, which
    // empties the vector and keeps it.
    EXPECT_EQ(loaded.GetLastCount(), 0);
}

TEST_F(AutoLinkScriptsTest, APartialLinkFormatEndsTheLoad) {
    // Format 0 has all but its default script, format 1 has a left delimiter alone, and format 2
    // has both delimiters but comes after the broken one.
    qvtest::WriteText(m_file,
                      "[AutoHL]\r\nAutoHyperlink0MinSize=1\r\nAutoHyperlink0MaxSize=5\r\nAutoHyperlink0LeftDelim=<\r\n"
                      "AutoHyperlink0RightDelim=>\r\nAutoHyperlink1LeftDelim=[\r\n"
                      "AutoHyperlink2LeftDelim=(\r\nAutoHyperlink2RightDelim=)\r\n");
    qvtest::LogWatch log(0);
    CLinkFormatVector formats;
    ASSERT_TRUE(formats.Load(m_file, 0));
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].m_nMinSize, 1);
    EXPECT_EQ(formats[0].m_nDefaultScript, -1);  // 0 of no scripts
    // The count follows the formats accepted, not the keys present in the file.
    EXPECT_EQ(formats.GetLastCount(), 1);
    EXPECT_NE(log.Text().find("Partial link format found in registry and discarded."), std::string::npos);
}

TEST_F(AutoLinkScriptsTest, TheOlderFormReadsEncodedFields) {
    EXPECT_EQ(bnd::GetAutoLinkField("a,b,c", 1), "b");
    // An index past the end gives the last field, so 5 of three fields reads "c". An empty field
    // between two commas still counts as a field.
    EXPECT_EQ(bnd::GetAutoLinkField("a,b,c", 5), "c");
    EXPECT_EQ(bnd::GetAutoLinkField("a,,c", 1), "");
    std::string plain;
    EXPECT_TRUE(bnd::DecodeAutoLinkField(bnd::EncodeAutoLinkField("x,%y\t"), plain));
    EXPECT_EQ(plain, "x,%y\t");
    // An escape needs two hexadecimal digits: %4 is cut short and %zz has none.
    EXPECT_FALSE(bnd::DecodeAutoLinkField("bad%4", plain));
    EXPECT_FALSE(bnd::DecodeAutoLinkField("bad%zz", plain));

    qvtest::WriteText(m_file, "[Exhibits]\r\nExhibitVwr0=Firm%2C Bates,/opt/bates.qsl\r\nExhibitVwr1=%zz,x\r\n"
                              "ExhibitVwr2=Mine,mine.qsl\r\nDefaultApp=1\r\n"
                              "[AutoHL]\r\nAutoHyperlink0=3,9,[,],0\r\nAutoHyperlink1=%q,1,<,>,0\r\n"
                              "AutoHyperlink2=1,1,<,>,0\r\n");
    qvtest::LogWatch log(0);
    CExhibitLinkVector scripts;
    // A script that cannot be decoded is skipped and the load goes on, so entries 0 and 2 arrive
    // as indexes 0 and 1.
    ASSERT_TRUE(scripts.LoadFromQVT(m_file));
    ASSERT_EQ(scripts.size(), 2u);
    // Fields are split before they are decoded, so the encoded comma stays inside the name.
    EXPECT_EQ(scripts[0].m_strScriptName, "Firm, Bates");
    EXPECT_FALSE(scripts[0].m_bIsAppScript);
    EXPECT_EQ(scripts[0].m_strScriptDisplayPath, "\"bates.qsl\"");
    // The values carry no application flag. A bare file name such as mine.qsl is taken as an
    // application script, a path such as /opt/bates.qsl is not.
    EXPECT_TRUE(scripts[1].m_bIsAppScript);
    EXPECT_EQ(scripts.GetDefaultLinker(), 1);
    CLinkFormatVector formats;
    // Formats are stricter than scripts here: the broken second value ends the load, and the good
    // third one is not read.
    ASSERT_TRUE(formats.LoadFromQVT(m_file, 1));
    ASSERT_EQ(formats.size(), 1u);  // stops at the broken value
    EXPECT_EQ(formats[0].m_nMinSize, 3);
    EXPECT_EQ(formats[0].m_nMaxSize, 9);
    EXPECT_EQ(formats[0].m_nDefaultScript, 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to decode script description [%zz,x]"), std::string::npos);
    EXPECT_NE(text.find("Failed to decode link format [%q,1,<,>,0]"), std::string::npos);
}

// A save that fails at the file layer answers false and leaves the file as
// it was: all of a save or none of it.
TEST_F(AutoLinkScriptsTest, AFailedSaveLeavesTheFileWhole) {
    CExhibitLinkVector list;
    list.push_back(Script("A", "/a.qsl"));
    list.push_back(Script("B", "/b.qsl"));
    list.SetDefaultLinker(0);
    ASSERT_TRUE(list.Save(m_file));
    CLinkFormatVector formats;
    formats.push_back(CLinkFormat());
    ASSERT_TRUE(formats.Save(m_file));
    const std::string before = qvtest::ReadText(m_file);
    // The two operations stand for a failure while the new content is written and one while it is
    // put in the place of the old file.
    for (platform::fs::Op op : {platform::fs::Op::Write, platform::fs::Op::Rename}) {
        platform::fs::FaultyFileSystem fs([op](const platform::fs::Call& c) {
            return c.op == op ? platform::fs::Fault::Error(EIO) : platform::fs::Fault::None();
        });
        CExhibitLinkVector shorter;
        shorter.push_back(Script("C", "/c.qsl"));
        EXPECT_FALSE(shorter.Save(m_file));
        CLinkFormatVector none;
        // Assign brings the count of 1 along and clear() leaves it, so this Save has the keys of
        // format 0 to delete although the vector is empty.
        none.Assign(formats);
        none.clear();
        EXPECT_FALSE(none.Save(m_file));
        // The count may change only after a save that succeeded, or the keys of format 0 would be
        // forgotten and stay in the file.
        EXPECT_EQ(none.GetLastCount(), 1);  // still to be deleted next time
    }
    EXPECT_EQ(qvtest::ReadText(m_file), before);
    // No temporary file may remain in the folder after either failure.
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()), (std::vector<std::string>{"case.ini"}));
}

}  // namespace
