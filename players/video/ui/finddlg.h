// The Find Video File dialog: asks the user to insert the labelled medium
// or to type or browse to the folder of the media file.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <optional>
#include <string>

namespace cinaro {

class CFindVideoFileDlg : public QDialog {
public:
    CFindVideoFileDlg(const std::string& mediaLabel, const std::string& startFolder, const std::string& fileName,
                      QWidget* parent = nullptr);

    // The folder text as confirmed and the result path (folder and name,
    // no separator put between).
    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetResultPath() const { return m_strResult; }
    QLineEdit* GetEdit() const { return m_pEdit; }
    QLabel* GetLabel() const { return m_pLabel; }

    void accept() override;
    void OnBrowse();

    // Runs the dialog through the modal hook: the folder, or none.
    static std::optional<std::string> Ask(const std::string& mediaLabel, const std::string& startFolder,
                                          const std::string& fileName, QWidget* parent);

private:
    std::string m_strFolder;
    std::string m_strResult;
    QLineEdit* m_pEdit = nullptr;
    QLabel* m_pLabel = nullptr;
    std::string m_strStart;
    std::string m_strFileName;
};

// The browse step shared with the sources list: an open-file dialog
// offering only files of that name, starting in folder; the chosen file's
// folder in lower case, or none.
std::optional<std::string> BrowseForFile(const std::string& fileName, const std::string& folder, QWidget* parent);

}  // namespace cinaro
