// The player's own pictures: the window icon (also the Find Video File
// dialog's) and the tool bar's strip of eight 16 x 15 images, in the
// order the buttons take them: 0 open, 1 video sources, 2 display
// transcript, 3 play, 4 pause, 5 stop, 6 sound on, 7 muted.
//
// Drawn here rather than taken from the desktop theme, so the player looks
// the same everywhere (also on the offscreen platform). Threads: the
// user-interface thread.
#pragma once

#include <QIcon>
#include <QImage>

namespace cinaro {

inline constexpr int kToolBarImageWidth = 16;
inline constexpr int kToolBarImageHeight = 15;
inline constexpr int kToolBarImageCount = 8;
inline constexpr int kImageSoundOn = 6;
inline constexpr int kImageMuted = 7;

// The strip: 128 x 15, transparent where nothing is drawn.
QImage ToolBarStrip();
// One image of the strip; an index outside it gives an empty image.
QImage ToolBarImage(int index);
QIcon ToolBarIcon(int index);
// The window icon at 16 x 16 and 32 x 32.
QImage WindowIconImage(int size);
QIcon WindowIcon();

}  // namespace cinaro
