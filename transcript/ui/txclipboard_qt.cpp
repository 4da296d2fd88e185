/*
 * Puts the library's Windows-1252 text blocks on Qt's clipboard, going through UTF-8 to a QString.
 */
#include "transcript/ui/txclipboard_qt.h"

#include "platform/codepage/codepage.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>

bool CQtTXClipboard::Open(void*)
{
    // The application is tested first because the clipboard belongs to it.
    return QGuiApplication::instance() && QGuiApplication::clipboard();
}

void CQtTXClipboard::Empty()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
}

bool CQtTXClipboard::SetText(TXGlobalHandle block)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !block)
        return false;
    const char* text = reinterpret_cast<const char*>(block->Data());
    // Text ends at the first NUL or at the block's size, so an unterminated block is not overrun.
    const size_t length = strnlen(text, block->Size());
    const std::string utf8 = codepage::ToUtf8(codepage::CodePage::Ansi1252, std::string_view(text, length));
    clipboard->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return true;
}
