/*
 * Reads the program's embedded Qt resources as bytes, pixmaps or cursors, and can copy a binary
 * one out to disk. Each loader registers the resources first, so callers need no set-up call. An
 * extracted temporary file belongs to its object, which deletes it on the next extraction or on
 * destruction.
 */
#include "widgets/resfile.h"

#include "platform/fs/fs.h"
#include "util/xfilesys.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

// The resources live in a static library: registering them here pulls them
// into every program that reads one.
static void InitQuorantQrc()
{
    // The macro declares a function where it is expanded, so it has to stay in a function outside
    // any namespace.
    Q_INIT_RESOURCE(quorant);
}

void InitProgramResources()
{
    static const bool registered = [] {
        InitQuorantQrc();
        return true;
    }();
    (void)registered;
}

namespace {

QString ResourcePath(const char* type, int id)
{
    // The type is lowercased to match the resource folders: "BINFILE" with id 12 gives
    // ":/binfile/12".
    return QStringLiteral(":/%1/%2").arg(QString::fromLatin1(type).toLower()).arg(id);
}

}  // namespace

std::optional<std::string> LoadProgramResource(const char* type, int id)
{
    InitProgramResources();
    QFile file(ResourcePath(type, id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QPixmap LoadBitmapResource(int id)
{
    InitProgramResources();
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(id));
}

QPixmap LoadBitmapResource(const char* name)
{
    InitProgramResources();
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(QString::fromLatin1(name)));
}

std::optional<QCursor> LoadCursorResource(int id)
{
    InitProgramResources();
    QPixmap picture(QStringLiteral(":/cursors/%1.png").arg(id));
    if (picture.isNull())
        return std::nullopt;
    // The hot spot is the picture's top left corner, as the arrow's.
    return QCursor(picture, 0, 0);
}

CResFile::~CResFile()
{
    if (!m_strPath.empty())
        unlink(m_strPath.c_str());
}

bool CResFile::Extract(const std::string& path)
{
    std::optional<std::string> bytes = LoadProgramResource(kResTypeBinFile, m_nId);
    if (!bytes)
        return false;
    return platform::fs::ReplaceFileContents(path, bytes->data(), bytes->size()) == 0;
}

std::string CResFile::ExtractToTemp()
{
    // The earlier file goes first, so after a failure below the remembered path is empty.
    if (!m_strPath.empty()) {
        unlink(m_strPath.c_str());
        m_strPath.clear();
    }
    std::string name = GetTempFolderPath() + "pptXXXXXX";
    // mkstemp fills in the X's and creates the file, which reserves the name; Extract then writes
    // by path, so the descriptor is closed unused.
    int fd = mkstemp(name.data());
    if (fd < 0)
        return {};
    close(fd);
    if (!Extract(name)) {
        unlink(name.c_str());
        return {};
    }
    m_strPath = name;
    return m_strPath;
}
