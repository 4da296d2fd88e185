// The exhibit's image document: CPubImageDoc opens an exhibit file into
// its image with the bundle's two providers of per-page hilites and view
// properties, which live in memory for as long as the document (nothing
// here persists them). Every change in them reaches the document as a
// signal and its views as an update hint.
//
// The hilite scale maps hilite coordinates (the exhibit's OCR coordinates)
// to page pixels: resolution / original resolution of the loaded page, 1.0
// when either is unknown; a PDF's pages are read at 96 / 300 while it
// loads.
//
// Failures: OnOpenDocument answers false and leaves the reason in the
// image library's last-error text (GetLastErrorText).
//
// Threads: the user-interface thread.
#pragma once

#include "image/hilites.h"
#include "image/ui/imagedocview.h"
#include "shell/contentid.h"

#include <boost/signals2/connection.hpp>
#include <boost/signals2/shared_connection_block.hpp>

#include <map>
#include <memory>
#include <string>

class IContentCtrl;

// Per-page hilite lists made on first request; each list carries the
// provider's scale of the moment it was made and relays all three of its
// change signals.
class CPubPageHilitesProvider : public QvImage::CMultiPageHilitesProvider {
public:
    CPubPageHilitesProvider(IContentCtrl* controller, float scale);
    ~CPubPageHilitesProvider() override;

    int GetLoadedPageCount() const override { return int(m_pages.size()); }
    QvImage::CPageHilites& GetPageHilites(int page) override;
    bool PageHasHilites(int page) const override;
    bool ArePageHilitesLoaded(int page) const override { return m_pages.count(page) != 0; }
    void ClearAll() override;

    float GetCurrentScale() const { return m_fScale; }
    // Lists made from now on carry the scale; earlier ones keep theirs.
    void SetScale(float scale) { m_fScale = scale; }
    IContentCtrl* GetContentCtrl() const { return m_pController; }

private:
    struct Entry {
        QvImage::CPageHilites list;
        QvImage::Connections relays;  // after the list: dropped first
    };
    IContentCtrl* m_pController;
    float m_fScale;
    std::map<int, Entry> m_pages;
};

class CPubPageViewPropertiesProvider : public QvImage::CMultiPageViewPropertiesProvider {
public:
    explicit CPubPageViewPropertiesProvider(IContentCtrl* controller) : m_pController(controller) {}
    IContentCtrl* GetContentCtrl() const { return m_pController; }

private:
    IContentCtrl* m_pController;
};

class CPubImageDoc : public CQvImageDoc {
public:
    static constexpr float kPdfScale = 0.32f;         // 96 / 300
    static constexpr float kPdfInverseScale = 3.125f;  // 300 / 96
    static constexpr char kOpenFailedText[] = "Unable to open document";

    CPubImageDoc();
    explicit CPubImageDoc(std::shared_ptr<CQvImage> image);
    ~CPubImageDoc() override;

    // The content window's controller (not owned), read for the content id.
    void SetContentCtrl(IContentCtrl* controller) { m_pController = controller; }
    IContentCtrl* GetContentCtrl() const { return m_pController; }

    // Loads page 0 of the file with the bundle's providers; false with the
    // image library's last-error text saying why.
    bool OnOpenDocument(const std::string& path) override;
    bool BlockNotifications() override;
    bool UnblockNotifications() override;
    float GetHiliteScale() const override { return m_fScale; }
    float GetInverseScale() const { return m_fInverseScale; }
    // A copy of the image library's last-error text.
    std::string GetLastErrorText() const;
    int32_t GetControllerDataType() const;
    const CContentId& GetContentId() const;

    const std::shared_ptr<CPubPageHilitesProvider>& GetHilitesProvider() const { return m_hilites; }
    const std::shared_ptr<CPubPageViewPropertiesProvider>& GetViewPropertiesProvider() const { return m_viewProperties; }

private:
    IContentCtrl* m_pController = nullptr;
    std::shared_ptr<CPubPageViewPropertiesProvider> m_viewProperties;
    std::shared_ptr<CPubPageHilitesProvider> m_hilites;
    boost::signals2::scoped_connection m_viewPropertiesChanged;
    boost::signals2::scoped_connection m_hiliteSignals[3];
    boost::signals2::shared_connection_block m_viewPropertiesBlock;
    float m_fScale = 1.0f;
    float m_fInverseScale = 1.0f;
};
