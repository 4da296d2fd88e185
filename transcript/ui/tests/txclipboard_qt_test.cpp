/*
 * Copies a line from an in-memory transcript and checks that its Windows-1252 byte E9 arrives on
 * Qt's clipboard as the matching Unicode letter.
 */
#include "transcript/ui/txclipboard_qt.h"

#include "memtxfile.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// A copied range reaches Qt's clipboard as Unicode text.
TEST(QtTXClipboard, CopyReachesTheClipboard)
{
    qvtest::CMemoryTXFile tx;
    tx.AddPage(4, {"A.  Caf\xE9 au lait."});
    CQtTXClipboard qt;
    ITXClipboard* before = SetTXClipboard(&qt);
    CTxClipboard clip;
    EXPECT_TRUE(clip.Copy(tx, CTranscriptRange({0, 1, 0}, {0, 1, 255}), nullptr, false, false, true));
    EXPECT_EQ(QStringLiteral(u"A.  Caf\u00E9 au lait. "), QGuiApplication::clipboard()->text());
    // The installed clipboard is a local, so the previous one goes back before it is destroyed.
    SetTXClipboard(before);
}

}  // namespace
