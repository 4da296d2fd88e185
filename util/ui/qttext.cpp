#include "util/ui/qttext.h"

#include "platform/codepage/codepage.h"

#include <QFile>

QString ToQString(std::string_view ansi)
{
    const std::string utf8 = codepage::ToUtf8(codepage::CodePage::Ansi1252, ansi);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return codepage::FromUtf8(codepage::CodePage::Ansi1252,
                              std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString ToQFileName(const pathfs::FilePath& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.Native().native()));
}

QUrl ToLocalFileUrl(const pathfs::FilePath& path)
{
    return path.Native().empty() ? QUrl() : QUrl::fromLocalFile(ToQFileName(path));
}
