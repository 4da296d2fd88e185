// The presentation the clip export builds: slides described by the slide
// classes, saved through the slide writer (platform/slides, LibreOffice
// Impress) from the program's template, new, over a file or appended to it.
//
// Each slide object says what the copy of its template slide gets: Fill
// asks FillTitle, FillText, FillVideo and FillPicture in turn, and each
// fills its part of the slide writer's description; the writer visits the
// copy's shapes by kind (the "transcript title" and "transcript text" text
// boxes, the media object, pictures) and applies it. A part a class leaves
// alone stays as the template has it (a box's words), or goes (the media
// object and pictures are always removed).
//
// Texts are the program's Windows-1252 text; paths are native. Threads: the
// user-interface thread (SaveAs asks the user through the report hook).
#pragma once

#include "platform/slides/slides.h"

#include <memory>
#include <string>
#include <vector>

class CQvPPTSlide {
public:
    CQvPPTSlide(std::string title, int templateSlide);
    virtual ~CQvPPTSlide();
    CQvPPTSlide(const CQvPPTSlide&) = delete;
    CQvPPTSlide& operator=(const CQvPPTSlide&) = delete;

    // Describes the filled copy of the template slide into target.
    virtual void Fill(platform::slides::Slide& target) const;
    // Each answers whether it filled its part.
    virtual bool FillTitle(platform::slides::Slide& target) const;
    virtual bool FillText(platform::slides::Slide& target) const;
    virtual bool FillVideo(platform::slides::Slide& target) const;
    virtual bool FillPicture(platform::slides::Slide& target) const;

    const std::string& GetTitle() const { return m_strTitle; }
    // The template slide copied for this one, from 1.
    int GetTemplateSlide() const { return m_nTemplateSlide; }

private:
    int m_nTemplateSlide;
    std::string m_strTitle;
};

class CQvPPTTextSlide : public CQvPPTSlide {
public:
    CQvPPTTextSlide(std::string title, std::string text, int templateSlide);

    // The text's lines (each ended by CR LF, or LF) become the box's
    // paragraphs.
    bool FillText(platform::slides::Slide& target) const override;

    const std::string& GetText() const { return m_strText; }

private:
    std::string m_strText;
};

class CQvPPTVideoSlide : public CQvPPTTextSlide {
public:
    // Always from the template's first slide.
    CQvPPTVideoSlide(std::string title, std::string text, std::string video);

    // The video in the media object's place, playing when the slide is
    // shown; with an empty path (no clip file was made) nothing takes it.
    bool FillVideo(platform::slides::Slide& target) const override;

    const std::string& GetVideo() const { return m_strVideo; }

private:
    std::string m_strVideo;
};

class CPptVideoClipFile {
public:
    // templatePath: the template presentation (native); a bare file name
    // means that file in the program's folder. deleteTemplate: the template
    // file goes with this object.
    CPptVideoClipFile(std::string templatePath, bool deleteTemplate);
    virtual ~CPptVideoClipFile();
    CPptVideoClipFile(const CPptVideoClipFile&) = delete;
    CPptVideoClipFile& operator=(const CPptVideoClipFile&) = delete;

    // Appends a slide after those added before.
    virtual void AddSlide(std::shared_ptr<CQvPPTSlide> slide);

    // Saves the slides at path (native): with overwrite, or when no file is
    // there, a presentation of exactly these slides (without overwrite, a
    // new file keeps the template's slide first); otherwise the file's
    // slides followed by these. While the file is open in LibreOffice the
    // user is asked to close it (Retry / Cancel). The file is only replaced
    // once the new one is complete. True when it was saved; a failure is
    // logged (and LibreOffice that cannot be started is said). The slide
    // list is empty afterwards either way.
    [[nodiscard]] bool SaveAs(const std::string& path, bool overwrite);

    size_t GetSlideCount() const { return m_slides.size(); }

private:
    std::string m_strTemplatePath;
    bool m_bDeleteTemplate;
    std::vector<std::shared_ptr<CQvPPTSlide>> m_slides;
};

// Whether presentations can be written here (LibreOffice with Impress and
// its UNO bridge).
bool IsPowerPointRegistered();
// Whether the file is open for writing in a LibreOffice (its live lock file
// beside it); false when the file does not exist.
bool IsFileLockedForWriting(const std::string& path);
