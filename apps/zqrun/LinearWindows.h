#pragma once
// zqrun --linear and --linform: the windows of linear analysis on a model
// directory.

#include <string>

namespace zq::apps {

// Opens ModelDir in the simulation model and shows the static and linear
// analysis window (Form 0: TFreqRootForm) or the linear-analysis window
// (Form 1: TLinForm) until it closes. With PictureFile the frequencies
// (Form 0) or the equilibrium (Form 1) are computed, its messages answered
// with OK, the window's picture written as PNG and the window closed. 0, 1
// when it cannot be shown or the model not opened. Without PictureFile the
// frequency window has the model's animation window beside it for its mode
// animations; with PictureFile and FramesDir the first mode is animated in
// that window (its view Width x Height) and Frames frames are written into
// FramesDir as frame00000.png ...
int ShowLinearAnalysisWindow(const std::string& ModelDir, int Form, const std::string& PictureFile,
                             const std::string& FramesDir = {}, int Width = 640, int Height = 480, int Frames = 8);

}  // namespace zq::apps
