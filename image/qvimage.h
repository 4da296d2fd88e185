// The multi-page image: a file of one or more pages of which one is
// current, with zoom limits (a settings object, key "Settings\Image"), the
// view properties shared by all pages, and the per-page view properties and
// hilites reached through two shared providers (image/hilites.h). Pixels are
// the implementation's (image/qvimagefi.h); callers make images with
// CreateQvImage (image/pdfexportoptions.h).
//
// Failures are answered by results (1 success, 0 failure); the last image
// message (image/qvimagefi.h) says why a load or save failed.
// Threads: the user-interface thread.
#pragma once

#include "image/hilites.h"
#include "util/settings.h"

#include <FreeImage.h>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <memory>
#include <string>


class CQvImage : public CDrxSettings {
public:
    using PageChangedSignal = boost::signals2::signal<void(int)>;
    using ViewPropertiesPtr = std::shared_ptr<QvImage::CPageViewPropertiesProvider>;
    using HilitesPtr = std::shared_ptr<QvImage::CPageHilitesProvider>;

    explicit CQvImage(bool display);
    CQvImage(const CQvImage&) = delete;
    CQvImage& operator=(const CQvImage&) = delete;
    ~CQvImage() override;

    // Settings: MinZoom and MaxZoom.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "Settings\\Image"; }

    // A packed DIB (BITMAPINFOHEADER, colour table, rows) as the page.
    virtual int LoadFromBitmap(const void* packedDib, size_t size) = 0;
    virtual int Load(std::string path, int page);
    // Base step: installs the providers (new multi-page ones when none are
    // given); 1.
    virtual int Load(std::string path, int page, ViewPropertiesPtr viewProperties, HilitesPtr hilites) = 0;
    [[nodiscard]] virtual int Save(std::string path, bool prepareForJpeg) = 0;
    virtual int AppendPage(void* multiBitmap) = 0;
    virtual bool IsLoaded() = 0;
    virtual const std::string& GetFileName() const { return m_fileName; }
    virtual int IsMultiPage();
    virtual bool IsPDFSource(const std::string& path) = 0;
    virtual int GetPage() const { return m_page; }
    virtual int GetPageCount() const { return m_pageCount; }
    virtual bool HasPrevPage() const { return m_page > 0; }
    virtual bool HasNextPage() const { return m_page < m_pageCount - 1; }
    virtual void SetPrevPage();
    virtual void SetNextPage();
    virtual void SetPage(int page);
    virtual QvImage::SizeF GetSize() = 0;
    virtual QvImage::SizeF GetRes() = 0;
    virtual QvImage::SizeF GetOriginalRes() = 0;
    virtual const BITMAPINFOHEADER* GetBitmapInfoHeader() = 0;
    virtual const BITMAPINFO* GetBitmapInfo() = 0;
    virtual const uint8_t* GetBitmapBits() = 0;
    virtual void RotateRight() { Rotate(90.0); }
    virtual void RotateLeft() { Rotate(-90.0); }
    virtual void Rotate180() { Rotate(180.0); }
    virtual int GetRotation();
    virtual int GetFit() const { return m_global.m_fit; }
    virtual int SetFit(int fit);
    virtual int GetSelectMode() const { return m_global.m_selectMode; }
    virtual int SetSelectMode(int mode);
    virtual float GetZoomFactor() const { return m_global.m_zoomFactor; }
    virtual float SetZoomFactor(float factor);
    virtual void ZoomIn() { SetZoomScale(GetZoomScale() + GetZoomFactor()); }
    virtual void ZoomOut() { SetZoomScale(GetZoomScale() - GetZoomFactor()); }
    virtual float GetZoomScale() const { return m_global.m_zoomScale; }
    virtual float SetZoomScale(float scale);
    virtual bool ArePageHilitesLoaded(int page);
    virtual bool FindHilite(QvImage::CPageHilite& key, QvImage::HilitePtr& found);
    virtual bool AddHiliteToCurrentPage(const QvImage::HilitePtr& hilite);
    virtual bool AddHilite(const QvImage::HilitePtr& hilite);
    virtual void RemoveHilite(QvImage::CPageHilite& hilite) { RemoveHilite(static_cast<const QvImage::CPageHilite&>(hilite)); }
    virtual void RemoveHilite(const QvImage::CPageHilite& hilite);
    virtual void RemoveHilitesOfKind(QvImage::CPageHilite& prototype);
    virtual void RemoveEqualHilites(QvImage::CPageHilite& prototype);
    virtual void ClearHilites();
    virtual int SetNewPage(int page);
    virtual void PerformRotation(double) {}

    void Init();
    QvImage::CPageHilites& GetPageHilites(int page) const;
    QvImage::CPageViewProperties& GetPageViewProperties(int page) const;
    void Rotate(double degrees);
    void SetScrollPosition(float x, float y);

    PageChangedSignal& PageChanged() { return m_pageChanged; }
    QvImage::CGlobalViewProperties& GlobalViewProperties() { return m_global; }
    QvImage::CGlobalViewProperties::ChangeSignal& GlobalViewPropertiesChanged() { return m_global.ChangedSignal(); }
    const ViewPropertiesPtr& GetViewPropertiesProvider() const { return m_viewProperties; }
    const HilitesPtr& GetHilitesProvider() const { return m_hilites; }
    int32_t GetMinZoom() const { return m_minZoom; }
    int32_t GetMaxZoom() const { return m_maxZoom; }
    void SetZoomLimits(int32_t minZoom, int32_t maxZoom)
    {
        m_minZoom = minZoom;
        m_maxZoom = maxZoom;
    }
    bool IsDisplay() const { return m_display; }

protected:
    QvImage::CPageViewProperties& CurrentPageProperties() const { return GetPageViewProperties(m_page); }
    template <typename T>
    void SetOnImageAndPage(T QvImage::CGlobalViewProperties::*global, T QvImage::CPageViewProperties::*page,
                           T value);

    PageChangedSignal m_pageChanged;
    std::string m_fileName;
    int32_t m_multiPage = 0;
    int32_t m_pageCount = 0;
    int32_t m_page = -1;
    int32_t m_minZoom = 10;
    int32_t m_maxZoom = 1000;
    bool m_display;
    QvImage::CGlobalViewProperties m_global;
    ViewPropertiesPtr m_viewProperties;
    HilitesPtr m_hilites;
};

namespace QvImage {
// The image library's trace line at debug level: the text, a tab, the
// source name, a blank, the line, a blank and the operation's signature;
// built only when the level passes.
void LogTrace(const std::string& text, const char* source, int line, const char* signature);
}  // namespace QvImage
#define QV_IMAGE_TRACE(text, source) ::QvImage::LogTrace((text), (source), __LINE__, __PRETTY_FUNCTION__)
