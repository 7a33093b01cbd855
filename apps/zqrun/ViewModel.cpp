#include "apps/zqrun/ViewModel.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include <QImage>
#include <QString>
#include <QWidget>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "forms/JointResidulaForm.h"
#include "base/ui/IconsUnit.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Controls.h"
#include "views/InpAnimationWindow.h"
#include "views/InpViewHost.h"

namespace zq::apps {

bool WriteWindowPicture(views::TAnimationWindow& Window, const std::string& File) {
  Window.FormPaint();
  ui::TBitmap frame;
  if (Window.PaintBox->GrabFrame(frame) && Window.Widget()->grab().save(QString::fromStdString(File), "PNG"))
    return true;
  std::cerr << "zqrun: the picture " << File << " cannot be written";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) std::cerr << " (DISPLAY is not set: the 3D view draws through an X server, e.g. xvfb-run)";
  std::cerr << "\n";
  return false;
}

bool DisplayOrOffscreen(const std::string& PictureFile, const std::string& What) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  if (PictureFile.empty()) {
    std::cerr << "zqrun: no display (DISPLAY is not set): the " << What << " cannot be shown\n";
    return false;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Nobody can answer a dialog without a display: the program's messages are
  // logged (a view that cannot draw says so and writes no picture) instead
  // of waiting for ever on a window no one sees.
  base::BatchMode = true;
  return true;
}

int ViewModel(const std::string& ModelDir, const std::string& PictureFile, int Width, int Height) {
  if (!DisplayOrOffscreen(PictureFile, "model's view")) return 1;
  // A picture is taken unattended: what the model's reading and drawing
  // have to tell (a texture file that is missing...) goes to stderr.
  if (!PictureFile.empty()) {
    base::BatchMode = true;
    if (!base::MessageLog) base::MessageLog = std::make_unique<TStringList>();
    base::OnMessageLogged = [](const std::string& Line) { std::cerr << "zqrun: " << Line << "\n"; };
  }
  TModelCopy copy;
  std::string error;
  if (!copy.Make(ModelDir, error)) {
    std::cerr << "zqrun: cannot view " << ModelDir << ": " << error << "\n";
    return 1;
  }
  ui::InitWindowingLayer();
  views::InitAnimationWindowsUnit();
  // The view's button that closes the loops shows the residuals when they
  // stay open.
  views::InpViewModelServices.ShowResidualWindow = forms::ShowJointResiduals;
  auto icons = std::make_unique<base::TIconsDataModule>(nullptr);
  base::IconsDataModule = icons.get();
  int code = 0;
  {
    TViewGlobals globals;
    auto model = std::make_unique<model::TZQMBSObject>();
    // Named and placed as the copy, so that the reader does not ask whether
    // to replace another model.
    model->SetPath(copy.Dir.parent_path().string());
    model->SetName(copy.Dir.filename().string());
    if (!model->ReadFromFile(copy.Dir.string())) {
      std::cerr << "zqrun: cannot view " << ModelDir << ": the model cannot be read\n";
      code = 1;
    } else {
      model->Refresh(true);
      model->SetModified(false);
      auto* window = new views::TInpAnimationWindow(nullptr);
      window->NeedObject = false;
      window->SetCaption(window->Caption() + " - " + ModelDir);
      window->SetOwnerForm(window);
      window->SetZQSimpleObject(model.get());
      // The three standard grids (XY, YZ, ZX), XY current: graphic elements
      // are dragged along the current grid, bodies across the view.
      numerics::TOOListOf<model::TGrid> grids;
      for (int k = 0; k < 3; ++k) {
        auto* grid = new model::TGrid;
        grid->SetStdGrid(k);
        grids.Add(grid);
      }
      window->SetGridList(&grids);
      window->SetCurrentGrid(grids.Get(0));
      window->CanDrag = true;
      window->SetClientSize(Width, Height + window->ToolBarButtons->Height() + window->StatusBar->Height());
      window->Show();
      ui::Application().ProcessMessages();
      window->FormResize();
      window->tbtnFullViewClick(nullptr);
      if (!PictureFile.empty()) {
        if (!WriteWindowPicture(*window, PictureFile)) code = 1;
        window->CanClose = false;
        delete window;
      } else {
        window->ShowModal();  // closing frees the window
        ui::Application().ProcessMessages();
      }
    }
    model.reset();
  }
  base::IconsDataModule = nullptr;
  icons.reset();
  views::FinalizeAnimationWindowsUnit();
  return code;
}

}  // namespace zq::apps
