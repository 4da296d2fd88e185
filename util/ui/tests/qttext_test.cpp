// The hand-off of typed paths to Qt: a stored path reaches the file it
// names (found without case, its Windows-1252 name converted), and the
// native name's bytes are decoded as a file name, never as Windows-1252.
#include "util/ui/qttext.h"

#include "testsupport/tool.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fstream>

TEST(QtFileNames, StoredAndNativePathsNameTheFileTheyReach)
{
    qvtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string file = dir.Path() + "/Caf\xC3\xA9.txt";
    std::ofstream(file) << "x";
    const QString expected = QString::fromUtf8(file.c_str());

    // "CAFÉ.TXT" in Windows-1252, with a backslash.
    EXPECT_EQ(ToQFileName(StoredPath(dir.Path() + "\\CAF\xC9.TXT")), expected);
    EXPECT_EQ(ToQFileName(NativePath::FromNative(file)), expected);
    EXPECT_NE(ToQFileName(NativePath::FromNative(file)), ToQString(file));

    const QUrl url = ToLocalFileUrl(StoredPath(dir.Path() + "\\caf\xE9.TXT"));
    ASSERT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), expected);
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());

    EXPECT_TRUE(ToLocalFileUrl(StoredPath()).isEmpty());
}

// Qt's folding, past ASCII: what the std::string forms leave unequal.
TEST(QtEqualNoCase, FoldsUnicodeLetters)
{
    EXPECT_TRUE(QtEqualNoCase(QStringLiteral("Font"), QStringLiteral("fONT")));
    EXPECT_TRUE(QtEqualNoCase(QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("CAF\u00c9")));
    EXPECT_FALSE(QtEqualNoCase(QStringLiteral("Font"), QStringLiteral("Fonts")));
    EXPECT_TRUE(QtEqualNoCase(QString(), QStringLiteral("")));
}
