// What each slide class gives the slide writer for its copy of the
// template slide: the title always, the text as paragraphs from the text
// slide on, the video from the video slide only; the program's
// Windows-1252 texts arrive as UTF-8. The writing itself is tested with
// LibreOffice in platform/slides and video/ui.
#include "video/pptclipfile.h"

#include <gtest/gtest.h>

namespace {

TEST(PptSlides, EachClassFillsItsParts)
{
    platform::slides::Slide base;
    CQvPPTSlide("Caf\xE9 title", 2).Fill(base);
    EXPECT_EQ(base.templateSlide, 2);
    EXPECT_EQ(base.title, "Caf\xC3\xA9 title");
    EXPECT_FALSE(base.text) << "the template's words stay";
    EXPECT_FALSE(base.video) << "the media object goes, nothing in its place";

    platform::slides::Slide text;
    CQvPPTTextSlide("T", "12:05  one\r\n12:06  two\r\n", 1).Fill(text);
    EXPECT_EQ(text.text, "12:05  one\n12:06  two") << "one paragraph a line, none empty after the last";
    EXPECT_FALSE(text.video);

    platform::slides::Slide video;
    CQvPPTVideoSlide("T", "12:05  one\r\n", "/out/dep-12_5 - 12_5.mpg").Fill(video);
    EXPECT_EQ(video.templateSlide, 1);
    EXPECT_EQ(video.text, "12:05  one");
    EXPECT_EQ(video.video, "/out/dep-12_5 - 12_5.mpg");

    platform::slides::Slide uncut;
    CQvPPTVideoSlide("T", "", "").Fill(uncut);
    EXPECT_EQ(uncut.video, "") << "no clip file: nothing takes the media object's place";
}

}  // namespace
