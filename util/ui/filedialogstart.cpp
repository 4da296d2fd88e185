#include "util/ui/filedialogstart.h"

#include "util/dialogfolders.h"

#include <QFileDialog>

void StartFileDialogAt(QFileDialog& dialog, const std::string& kind, const QString& fileName)
{
    if (!fileName.contains(QLatin1Char('/')))
        dialog.setDirectory(QString::fromStdString(FileDialogStartFolder(kind)));
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
}

void RememberFileDialogChoice(const std::string& kind, const QString& chosenPath)
{
    if (!chosenPath.isEmpty())
        CFileDialogFolders::Remember(kind, chosenPath.toStdString());
}
