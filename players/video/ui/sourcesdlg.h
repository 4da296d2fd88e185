// The Transcript Video Sources dialog: one row per video source of the
// transcript (file, page and line range, remembered folder); Play chooses
// a source, Location points to a source's file and remembers its folder.
#pragma once

#include "players/video/videoxml.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

namespace cinaro {

class CVideoSourcesDlg : public QDialog {
public:
    CVideoSourcesDlg(const CTranscriptVideoXml& doc, std::string projectId, std::string transcript,
                     XMLNodePtr sources, QWidget* parent = nullptr);

    // "vs" and the chosen row's index in three digits, after Play.
    const std::string& GetChosenID() const { return m_chosen; }
    QTreeWidget* GetList() const { return m_pList; }

    void accept() override;
    void OnLocation();
    void SortByColumn(int column);

    // "page:line - page:line" of a source's StartID and EndID, each part
    // present only when its line element is found.
    static std::string PageLineRange(const CTranscriptVideoXml& doc, XMLNodePtr source);

private:
    void RefreshButtons();

    std::string m_projectId;
    std::string m_transcript;
    std::string m_chosen;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pPlay = nullptr;
    QPushButton* m_pLocation = nullptr;
};

}  // namespace cinaro
