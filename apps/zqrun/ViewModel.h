#pragma once
// zqrun --view: a model folder opened in the input-time view alone.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"

namespace zq::views {
class TAnimationWindow;
}

namespace zq::apps {

// A copy of the model folder in a folder of its own, removed at the end.
class TModelCopy {
 public:
  bool Make(const std::filesystem::path& Source, std::string& Error) {
    std::error_code ec;
    std::filesystem::path source = Source.lexically_normal();
    if (source.filename().empty()) source = source.parent_path();
    if (source.filename() == ".") source = std::filesystem::absolute(source, ec).lexically_normal().parent_path();
    if (!std::filesystem::is_directory(source, ec)) {
      Error = Source.string() + ": no model directory";
      return false;
    }
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "zqview.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      Error = "no temporary folder for the model's copy";
      return false;
    }
    fRoot = pattern;
    Dir = fRoot / source.filename();
    std::filesystem::copy(source, Dir, std::filesystem::copy_options::recursive, ec);
    if (ec) {
      Error = Source.string() + ": the model folder cannot be copied (" + ec.message() + ")";
      return false;
    }
    return true;
  }
  ~TModelCopy() {
    std::error_code ec;
    if (!fRoot.empty()) std::filesystem::remove_all(fRoot, ec);
  }
  std::filesystem::path Dir;

 private:
  std::filesystem::path fRoot;
};

// The global objects picking and models refer to, for the time of the view
// when the program has none.
class TViewGlobals {
 public:
  TViewGlobals() {
    if (!model::ExternalBody) {
      fExternal.SetName("External");
      model::ExternalBody = &fExternal;
    }
    for (size_t k = 0; k < fMarkers.size(); ++k)
      if (!model::PickMarkers[k]) model::PickMarkers[k] = &fMarkers[k];
  }
  ~TViewGlobals() {
    if (model::ExternalBody == &fExternal) model::ExternalBody = nullptr;
    for (size_t k = 0; k < fMarkers.size(); ++k)
      if (model::PickMarkers[k] == &fMarkers[k]) model::PickMarkers[k] = nullptr;
  }

 private:
  model::TBody fExternal;
  std::array<TObject, 3> fMarkers;
};

// Paints the window and writes it with its bars to the PNG file (the view's
// frame from its framebuffer); false, with a message, when it has no frame
// or the file cannot be written.
bool WriteWindowPicture(views::TAnimationWindow& Window, const std::string& File);

// Without a display a window that writes its picture runs offscreen and
// unattended, its messages logged (true); one to look at cannot be shown: false, saying so ("the <What> cannot be
// shown").
bool DisplayOrOffscreen(const std::string& PictureFile, const std::string& What);

// Opens the model of ModelDir in the input-time view (object mode, without
// the editor around it): the model is read from a copy of its folder, so
// nothing the view changes (settings written through to the model, dragged
// graphic elements) ever reaches the folder. With a picture file the view's
// first frame goes there and the window closes at once. 0, or 1 when the
// model cannot be read or no display is there to show the window.
int ViewModel(const std::string& ModelDir, const std::string& PictureFile, int Width, int Height);

}  // namespace zq::apps
