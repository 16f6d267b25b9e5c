// The window's layout and texts: every control's place and size in twips, inside the client area
// of its container, and the captions it starts with.
#pragma once

#include "controls/twips_rect.h"

namespace window::layout {

using platform::TwipsRect;

inline constexpr char kCaption[] = "Vantrel      Kelvaro Software & Services";
inline constexpr int kScreenLeft = 1125;
inline constexpr int kScreenTop = 2325;
inline constexpr int kClientWidth = 7230;
inline constexpr int kClientHeight = 3615;

inline constexpr char kFontFamily[] = "Times New Roman";
inline constexpr double kWindowPointSize = 8.25;

// Controls, in the order in which the window holds them.
inline constexpr TwipsRect kPBox{4800, 3360, 2415, 255};
inline constexpr TwipsRect kLblProg{0, 0, 15, 255};  // one pixel: the bar at its start
inline constexpr TwipsRect kFrame1{5040, 120, 2055, 1935};
inline constexpr TwipsRect kLabel1{120, 240, 1815, 1575};
inline constexpr TwipsRect kCmdBrowse{3240, 360, 1575, 495};
inline constexpr TwipsRect kMyFrame{120, 120, 2895, 1575};
inline constexpr TwipsRect kLblErrors{240, 1080, 2415, 255};
inline constexpr TwipsRect kLblFiles{240, 720, 2415, 255};
inline constexpr TwipsRect kLblPages{240, 360, 2415, 255};
inline constexpr TwipsRect kCmdCount{3240, 2280, 1575, 495};
inline constexpr TwipsRect kLblPercent{4320, 3360, 495, 255};
inline constexpr TwipsRect kLblPath{3360, 240, 1335, 255};
inline constexpr TwipsRect kKelvaro{960, 2160, 1305, 780};
inline constexpr TwipsRect kLblDisplayPath{0, 3360, 4335, 255};

inline constexpr char kLabel1Caption[] =
    "Choose a folder that contains the tiff files you wish to count, then click Count 'em! "
    "The results and any errors with be displayed to your right.";
inline constexpr char kCmdBrowseCaption[] = "Choose a folder...";
inline constexpr char kCmdCountCaption[] = "Count 'em!";
inline constexpr char kLblErrorsCaption[] = " Errors:";
inline constexpr char kLblFilesCaption[] = " Files:";
inline constexpr char kLblPagesCaption[] = " Pages:";

// The progress reset: what a click on the bar leaves.
inline constexpr float kResetBarWidth = 1;
inline constexpr char kResetStatus[] = "Done";

}  // namespace window::layout
