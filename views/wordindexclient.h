// The word index's engine of a bundle item, as the viewer's finds ask for
// it: from the program's word index manager, built on first use.
//
// Threads: the user-interface thread (the manager's).
#pragma once

#include "adapters/ui/modal.h"
#include "search/searchsd.h"

#include <QTimer>

#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// Kind 1 a transcript, 2 an image document (its package's OCR text), 3 to
// 5 a native document. folder: the bundle's search-files folder; id: the
// content id text, the name the item's index is kept under; path: the
// item's file as stored (converted by the manager). Null when the index
// cannot be built or opened (logged).
std::shared_ptr<CSearchSD> WordIndexSearchClient(const std::string& folder, const std::string& id, int kind,
                                                 const std::string& path);

// Whether the item's index is being built on a thread of its own now (the
// word index column asked for it): a find then says so rather than wait.
bool WordIndexBeingBuilt(const std::string& id);

// The same for a bundle item the bundle manager knows: its search-files
// folder and its exhibit file from the open bundle. Null without a bundle
// manager.
std::shared_ptr<CSearchSD> BundleExhibitSearchClient(const std::string& id, int kind);

// Shown while a find waits for the item's index to be built on its own
// thread: the build's progress, and Cancel, which gives up the find (the
// build goes on). It ends by itself, accepted, once no build of the item
// is under way; it runs through RunModal like every dialog.
class CWordIndexWaitDlg : public CDialog {
public:
    static constexpr char kText[] =
        "The word index of this transcript is still being built. The find runs as soon as it is done.";

    CWordIndexWaitDlg(const std::string& id, QWidget* parent);

    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    // Reads the build's progress now; accepts once the build is no longer
    // under way.
    void Poll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string m_id;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_timer;
};

// Waits, the wait dialog showing, while the item's index is being built;
// true at once when no build of it is under way, and true once it ends;
// false when the user cancelled.
bool WaitForWordIndexBuild(const std::string& id, QWidget* parent);
