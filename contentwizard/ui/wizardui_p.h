// Small helpers the content wizards' windows share: text and path
// conversion at the widget edge, file names of stored paths, and the
// making of controls at dialog-unit places.
#pragma once

#include "adapters/ui/dialogunits.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QFile>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>

// Windows-1252 texts.
inline QString ToQ(const std::string& text)
{
    return ToQString(text);
}
inline std::string FromQ(const QString& text)
{
    return FromQString(text);
}
// Paths: the file system's bytes.
inline QString ToQPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}
inline std::string FromQPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The name of a stored path (after its last separator, either kind).
inline std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
// The name without its extension.
inline std::string FileTitleOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

inline QPushButton* MakeButton(QWidget* parent, const char* text)
{
    return new QPushButton(QString::fromLatin1(text), parent);
}

// Places a control at a dialog-unit rectangle of its parent, with an id.
inline void PlaceAt(QWidget* parent, QWidget* control, int id, int x, int y, int width, int height)
{
    if (control->parentWidget() != parent)
        control->setParent(parent);
    if (id != 0)
        SetControlId(control, id);
    control->setGeometry(MapDialogRect(QRect(x, y, width, height), parent->font()));
}

// The control of a window with the id, or none.
inline QWidget* FindControl(const QWidget* window, int id)
{
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}
