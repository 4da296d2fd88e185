// Saving bundle documents and the bundle in other forms: the document
// save-as, the bundle save-as dialog, the transcript-information export and
// the older-layout bundle export.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"

#include <cstdint>
#include <string>

class QWidget;

class CBundleSaveAsDlgEx {
public:
    CBundleSaveAsDlgEx(int32_t format, const std::string& defaultName, QWidget* parent, bool offerList);
    // Raises; on a build with the dialog: 1 (OK) with GetFormat 1-7 and the
    // path and title.
    int DoModal();
    int32_t GetFormat() const { return m_format; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetTitle() const { return m_title; }

private:
    int32_t m_format;
    std::string m_path;
    std::string m_title;
};

class CPubSaveAs {
public:
    virtual ~CPubSaveAs();
    virtual bool Execute(int32_t flags) = 0;
};

// Save kinds: 0 portable exhibit, 1 native file, 2 image file.
class CPubDocSaveAs : public CPubSaveAs {
public:
    CPubDocSaveAs(const CContentId& id, int32_t kind);
    ~CPubDocSaveAs() override;
    bool Execute(int32_t flags) override;
    int32_t GetKind() const { return m_kind; }

private:
    CContentId m_id;
    int32_t m_kind;
};

class CPub4BundleExporter {
public:
    CPub4BundleExporter();
    ~CPub4BundleExporter();
    bool Export(const std::string& targetPath);
};

class CTXXMLExporter {
public:
    bool Export(const CContentId& id, const std::string& path);
};

