/*
 * Opens the plot animation window on a copy of a model's first profiled element, and either leaves
 * it to the user or writes its picture. The model is read from a copied folder, the element is
 * found and its curves are checked, and only then is the window built. Globals are set up in the
 * order windowing layer, animation windows, icons, view globals, model, and the last four are
 * taken down in reverse. After set-up begins, failures are noted in a result code instead of
 * returned, so that the teardown runs.
 */
#include "apps/zqrun/PlotAnimation.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <variant>

#include "apps/zqrun/ViewModel.h"
#include "base/ui/IconsUnit.h"
#include "curves/ContinuumList.h"
#include "graphics/GraphicElement.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Controls.h"
#include "shell/tools/PlotAnimationWindow.h"
#include "views/AnimationWindow.h"
#include "views/InpAnimationWindow.h"

namespace zq::apps {

namespace {

// Where the element was found. Element is a borrowed pointer into the model and is valid only
// while the model lives; null means that none was found.
struct TProfiledPlace {
  graphics::TGraphicElement* Element = nullptr;
  std::string ObjectName;
  int Number = 0;  // the element's number in its graphic object, from 1
};

// The first profiled-body element of the model's graphic objects, in their
// order and in the order of their elements.
TProfiledPlace FirstProfiledElement(model::TZQCustomObject& Model) {
  for (int i = 0; i < Model.GOList.Count(); ++i) {
    model::TModelGraphicObject* go = Model.GOList.GetItem(i);
    if (!go) continue;
    for (int32_t j = 0; j < go->GECount(); ++j) {
      // Entries that are not a TGraphicElement give null in the cast and are passed over, but they
      // still count in the number: a match at index 2 is reported as element 3.
      auto* e = dynamic_cast<graphics::TGraphicElement*>(go->GetGE(j));
      if (e && e->GrElementType() == graphics::TGrElementKind::PROFILED) return {e, go->Name(), j + 1};
    }
  }
  return {};
}

}  // namespace

int PlotAnimationCommand(const std::string& ModelDir, bool Axis, const std::string& PictureFile, int Width,
                         int Height) {
  if (!DisplayOrOffscreen(PictureFile, "plot animation window")) return 1;
  TModelCopy copy;
  std::string error;
  if (!copy.Make(ModelDir, error)) {
    std::cerr << "zqrun: cannot open " << ModelDir << ": " << error << "\n";
    return 1;
  }
  ui::InitWindowingLayer();
  // The window's 3D view is an input-time animation window.
  views::InitAnimationWindowsUnit();
  auto icons = std::make_unique<base::TIconsDataModule>(nullptr);
  // The global only borrows the pointer; the unique_ptr keeps ownership, and both are cleared at
  // the end.
  base::IconsDataModule = icons.get();
  int code = 0;
  {
    TViewGlobals globals;
    auto model = std::make_unique<model::TZQMBSObject>();
    // The model takes its parent folder and its own name separately: a copy in /tmp/a/Crane gives
    // the path /tmp/a and the name Crane.
    model->SetPath(copy.Dir.parent_path().string());
    model->SetName(copy.Dir.filename().string());
    TProfiledPlace place;
    int plotType = 0;
    if (!model->ReadFromFile(copy.Dir.string())) {
      std::cerr << "zqrun: cannot open " << ModelDir << ": the model cannot be read\n";
      code = 1;
    } else {
      model->Refresh(true);
      model->SetModified(false);
      place = FirstProfiledElement(*model);
      if (!place.Element) {
        std::cerr << "zqrun: " << ModelDir << " has no profiled-body graphic element\n";
        code = 1;
      } else {
        const auto& r = std::get<graphics::IprfRec>(place.Element->inpelem);
        const bool sections = r.ProfileType == graphics::ptUser2D && r.Plot && r.Plot->Count() > 0;
        const bool axis = r.AxisType == graphics::atUser && r.AxisPlot && r.AxisPlot->Count() > 0;
        // Sections win unless Axis is set, and the axis curve is the fallback: 1 edits sections, 2
        // the axis, 0 nothing. With Axis set, an element that has sections but no axis curve gives
        // 0 and is refused.
        plotType = !Axis && sections ? 1 : axis ? 2 : 0;
        if (plotType == 0) {
          std::cerr << "zqrun: the profiled element " << place.Number << " of \"" << place.ObjectName << "\" in "
                    << ModelDir << " has no " << (Axis ? "axis curve" : "section or axis curve") << " to edit\n";
          code = 1;
        }
      }
    }
    if (code == 0) {
      // The window works on a copy: the model's element keeps its curves.
      auto* element = new graphics::TGraphicElement(model.get());
      element->ElAssign(place.Element, false);
      // This refers to the record of the copied element, so the curves assigned below do not come
      // from the model's own element.
      auto& r = std::get<graphics::IprfRec>(element->inpelem);
      auto* window = new shell::TPlotAnimationWindow(nullptr);
      // Becomes null if the widget is destroyed while the window is in use. The delete at the end
      // relies on this to avoid freeing the window twice.
      QPointer<QWidget> guard = window->Widget();
      window->SetCaption(window->Caption() + " - " + ModelDir);
      window->Continuums->SetListView(window->ListView1);
      if (plotType == 1)
        window->Continuums->Assign(*r.Plot);
      else
        window->Continuums->AddNew()->Assign(*r.AxisPlot);
      for (int i = 0; i < window->Continuums->Count(); ++i) window->Continuums->GetItem(i)->Refresh();
      window->NewPlot = false;
      window->SetEqualScales(true);
      window->SetDataOwner(model.get());
      window->SetGraphicElement(element, plotType);
      window->PltPntInspector->SetContinuum(window->Continuums->Items(0));
      if (window->ListView1->ItemCount() > 0) window->ListView1->Items(0)->SetSelected(true);
      // The element as the window shows it: its volume and its mass.
      double mass = 0;
      numerics::TVector3 rc{};
      numerics::TMatrix3 inertia(0.0);
      element->AddInertia(mass, rc, inertia);
      std::cout << "plot animation window: the " << (plotType == 1 ? "sections" : "axis") << " of the profiled element "
                << place.Number << " of \"" << place.ObjectName << "\", " << window->Continuums->Count()
                << " curve(s)\n";
      // The volume is worked back from the mass: 78 kg at a density of 7800 gives 0.01 m3. A
      // density of 0 prints 0 instead of dividing by it.
      std::cout << "volume " << FloatToStrGeneral(element->Density > 0 ? mass / element->Density : 0.0, 6)
                << " m3, mass " << FloatToStrGeneral(mass, 6) << " kg\n";
      window->SetClientSize(Width, Height);
      window->ResetScaleSpeedButtonClick(window);
      // Filling the window is not an edit by the user, so the modified mark is cleared once the
      // set-up is done.
      window->SetModified(false);
      if (!PictureFile.empty()) {
        window->Show();
        window->FormPaint(nullptr);
        // Pending events are handled before the grab, so that the picture shows the window after
        // its layout and painting.
        ui::Application().ProcessMessages();
        if (!window->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
          std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
          code = 1;
        }
        // On a display the window's 3D view of the element as well, beside
        // the picture ("_3d" before its extension); offscreen OpenGL cannot
        // draw it.
        const char* display = std::getenv("DISPLAY");
        if (code == 0 && display && *display) {
          window->btnAnimateClick(nullptr);
          ui::Application().ProcessMessages();
          if (views::TAnimationWindow* view = window->AnimationWindow) {
            view->FormResize();
            view->tbtnFullViewClick(nullptr);
            std::filesystem::path file(PictureFile);
            // Puts the suffix before the extension: plot.png becomes plot_3d.png in the same
            // folder.
            file.replace_filename(file.stem().string() + "_3d" + file.extension().string());
            if (!WriteWindowPicture(*view, file.string())) code = 1;
          }
        }
      } else {
        // Blocks until the user closes the window, so the model and the globals stay alive while
        // it is used.
        window->ShowModal();
      }
      if (guard) delete window;
    }
    model.reset();
  }
  // The global is cleared before the object is destroyed, so it does not point to freed memory.
  base::IconsDataModule = nullptr;
  icons.reset();
  views::FinalizeAnimationWindowsUnit();
  return code;
}

}  // namespace zq::apps
