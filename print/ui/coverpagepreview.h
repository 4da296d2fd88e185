// The bundle cover-page preview: a dialog that shows a bundle's cover page,
// an HTML page, when the bundle is opened with its cover page asked for.
//
// The page shown: the text given with SetContent; else m_htmlPath; else
// "CoverPage.htm" in the bundle's working folder; else a private copy of
// the program's template "CoverPage.htm" (from the template folder, the
// program's own by default), made in the temporary folder under a unique
// name beginning "HarlPubCoverPage" and deleted with the dialog. When none
// of them exists the dialog ends at once with Accepted and shows nothing.
// A link to "app:closewindow" (any case) closes it; no other link is
// followed, so a page never reaches out.
//
// Threads: the user-interface thread. Failures: none are shown.
#pragma once

#include <QDialog>
#include <QTextBrowser>

#include <string>

class QUrl;

// The HTML window of the preview (control id 25257).
class CBundleCoverPageHtmlWnd : public QTextBrowser {
public:
    static constexpr int kControlId = 25257;
    static constexpr const char* kCloseAddress = "app:closewindow";
    explicit CBundleCoverPageHtmlWnd(QDialog* owner);
    // Shows the local file at path.
    void Navigate(const std::string& path);
    // The hook before a link is followed: the close address ends the
    // owning dialog with Accepted.
    virtual void OnBeforeNavigate(const QUrl& target);

private:
    QDialog* m_owner;
};

class CCoverPagePreviewDlg : public QDialog {
public:
    static constexpr int kTemplateId = 10000;
    static constexpr const char* kTemplateName = "CoverPage.htm";
    static constexpr const char* kCopyPrefix = "HarlPubCoverPage";

    explicit CCoverPagePreviewDlg(QWidget* parent = nullptr);
    // Deletes the private copy of the template.
    ~CCoverPagePreviewDlg() override;

    // The caption "Cover Page - <title>" ("Cover Page" for none).
    void SetCaseTitle(const std::string& title);
    // The page's text, HTML; shown in place of a page file.
    void SetContent(const QString& html);
    // The bundle's working folder (a native path), searched for
    // "CoverPage.htm".
    void SetWorkingFolder(const std::string& folder) { m_workingFolder = folder; }
    // Where the program's template lies (default: the program's folder).
    void SetTemplateFolder(const std::string& folder) { m_templateFolder = folder; }
    // Chooses and loads the page; false when there is none to show.
    bool OnInitDialog();
    // Accepted at once, unshown, when there is no page; else the dialog's
    // answer.
    int DoModal();
    QTextBrowser* Browser() const { return m_pBrowser; }
    // The copy of the template made for this dialog, or empty.
    const std::string& TemplateCopy() const { return m_copyPath; }

    // The caption, when not empty, and the page file shown.
    std::string m_title;
    std::string m_htmlPath;

private:
    bool CopyTemplate();

    CBundleCoverPageHtmlWnd* m_pBrowser;
    std::string m_strCaseTitle;
    std::string m_workingFolder;
    std::string m_templateFolder;
    std::string m_copyPath;
    bool m_hasContent = false;
};
