/*
 * Shows a drill-string project as a tree of lists and items with a description of the selected
 * item beside it, and opens and saves it through file dialogs. The form owns the project, while
 * the tree nodes hold plain pointers into it, so the tree has to be emptied before the project is
 * replaced. OpenFile loads and swaps the project, RefreshTree rebuilds the nodes, and each change
 * of selection leads through ShowItem to ItemLines. ShowDSAProjectWindow asks for the file first
 * and shows the window only once it has loaded.
 */
#include "modules/drillstring/ui/DSAProjectForm.h"

#include "base/Messages.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/wellbore/Wellbore.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::drillstring {

namespace {

using ui::NewControl;

std::string Num(double v) { return FloatToStrGeneral(v, 6); }

void Tell(const std::string& Text) { base::ShowProgramMessage(Text, base::mtWarning, {base::mbOK}, 0, false); }

const char* const kFilter = "Drill-string projects (*.dsaproj)|*.dsaproj|All files (*)|*";

}  // namespace

TDSAProjectForm::TDSAProjectForm(ui::TComponent* Owner)
    : ui::TForm(Owner), fProject(std::make_unique<TDSAProject>()) {
  SetName("DSAProjectForm");
  SetCaption("Drill-string project");
  Position = ui::poMainFormCenter;
  SetClientSize(760, 420);
  tvProject = NewControl<ui::TTreeView>(this, this, "tvProject", 8, 8, 330, 364);
  tvProject->SetReadOnly(true);
  tvProject->OnChange = [this](TObject*, ui::TTreeNode*) { ShowItem(); };
  mItem = NewControl<ui::TMemo>(this, this, "mItem", 346, 8, 406, 364);
  mItem->SetReadOnly(true);
  btnOpen = NewControl<ui::TButton>(this, this, "btnOpen", 432, 382, 100, 28);
  btnOpen->SetCaption("Open...");
  btnOpen->OnClick = [this](TObject* s) { btnOpenClick(s); };
  btnSave = NewControl<ui::TButton>(this, this, "btnSave", 542, 382, 100, 28);
  btnSave->SetCaption("Save...");
  btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
  btnClose = NewControl<ui::TButton>(this, this, "btnClose", 652, 382, 100, 28);
  btnClose->SetCaption("Close");
  btnClose->ModalResult = ui::mrOk;
  // Comes last because it uses btnSave and ends in ShowItem, which writes to mItem; both have to
  // exist by then.
  RefreshTree();
}

TDSAProjectForm::~TDSAProjectForm() = default;

bool TDSAProjectForm::OpenFile(const std::string& aFileName, std::string& Error) {
  // Read into a project of its own: the window keeps its project until the
  // new one has loaded completely.
  auto project = std::make_unique<TDSAProject>();
  try {
    // Loading can fail in two ways, by returning false or by throwing. Both end as a text in
    // Error, with the old project still in place.
    if (!project->LoadFromFile(aFileName)) {
      Error = aFileName + " is no drill-string project.";
      return false;
    }
  } catch (const Exception& e) {
    Error = aFileName + ": " + e.Message();
    return false;
  }
  // The tree lets go of the old project's items before they go.
  tvProject->Clear();
  // Destroys the old project: references from Project() and pointers from SelectedItem() taken
  // earlier are invalid from here on.
  fProject = std::move(project);
  RefreshTree();
  return true;
}

bool TDSAProjectForm::SaveFile(const std::string& aFileName) {
  if (!fProject->SaveToFile(aFileName)) return false;
  // The caption follows the file name only after a successful write.
  SetCaption("Drill-string project - " + fProject->GetProjectFileName());
  return true;
}

void TDSAProjectForm::RefreshTree() {
  tvProject->BeginUpdate();
  tvProject->Clear();
  ui::TTreeNode* first = nullptr;
  // The counter is cast to the list type, so the types have to run from 0 to ListCount - 1 without
  // gaps.
  for (int k = 0; k < TDSAProject::ListCount; ++k) {
    const TDSAInfoList& list = fProject->List(TDSAInfoType(k));
    ui::TTreeNode* node = tvProject->AddRoot(list.Caption() + " (" + std::to_string(list.Count()) + ")");
    // Root nodes carry a list and their children an item in the same untyped field; SelectedItem
    // tells them apart by level.
    node->Data = const_cast<TDSAInfoList*>(&list);
    for (int i = 0; i < list.Count(); ++i) {
      // A fluid case is known by its fluid's caption.
      const TDSAInfoItem* it = list.Items(i);
      const auto* fluid = dynamic_cast<const TDrillingFluid*>(it);
      // The fluid's name stands in only when the item has no caption of its own.
      ui::TTreeNode* item = node->AddChild(fluid && it->Caption.empty() ? fluid->Fluid->Caption() : it->Caption);
      item->Data = list.Items(i);
      // Remembers the first item of the first list that has any, to be selected below.
      if (!first) first = item;
    }
    node->SetExpanded(list.TreeNodeExpanded);
  }
  tvProject->EndUpdate();
  SetCaption(fProject->FileName.empty() ? std::string("Drill-string project")
                                        : "Drill-string project - " + fProject->GetProjectFileName());
  // Saving is offered only for a project that already has a file name.
  btnSave->SetEnabled(!fProject->FileName.empty());
  if (first)
    tvProject->SetSelected(first);
  // Called directly as well, because in a project without items nothing gets selected here and the
  // description still has to be brought up to date.
  ShowItem();
}

TDSAInfoItem* TDSAProjectForm::SelectedItem() const {
  ui::TTreeNode* n = tvProject->Selected();
  // Only level 1 holds items. A root's pointer leads to a list and must not be cast to an item.
  return n && n->Level() == 1 ? static_cast<TDSAInfoItem*>(n->Data) : nullptr;
}

std::vector<std::string> TDSAProjectForm::ItemLines(const TDSAInfoItem& aItem) {
  std::vector<std::string> r;
  r.push_back(aItem.ItemCaption() + ": " + aItem.Caption);
  if (!aItem.Version.empty()) r.push_back("Version: " + aItem.Version);
  // The kind decides the cast in each case, so an item's DSAInfoType has to agree with its actual
  // class.
  switch (aItem.DSAInfoType()) {
    case ditWellpath: {
      const TWellpath& w = static_cast<const TDSAWellpathItem&>(aItem).Wellpath;
      const TSurveyPointList& s = w.SurveyPoints;
      r.push_back("Stations: " + std::to_string(s.Count()));
      // An empty survey has no last station; only the count of 0 is listed.
      if (s.Count() > 0) {
        const int k = s.Count() - 1;
        r.push_back("Last station: MD " + Num(s.GetMD(k)) + " m, TVD " + Num(s.GetTVD(k)) + " m");
        r.push_back("N+/S- " + Num(s.GetNS(k)) + " m, E+/W- " + Num(s.GetEW(k)) + " m");
        r.push_back("Inclination " + Num(s.GetInc(k)) + " deg, azimuth " + Num(s.GetAzi(k)) + " deg");
      }
      break;
    }
    case ditWellbore: {
      const auto& b = static_cast<const TWellbore&>(aItem);
      r.push_back("Intervals: " + std::to_string(b.Count()));
      break;
    }
    // Both kinds are held in the same class and share their lines.
    case ditBHA:
    case ditDS: {
      const auto& d = static_cast<const TDrillstring&>(aItem);
      r.push_back("Parts: " + std::to_string(d.Count()));
      r.push_back("Length: " + Num(d.TotalLength()) + " m");
      r.push_back("Mass: " + Num(d.TotalMass()) + " kg");
      break;
    }
    case ditFluidCase: {
      const auto& f = static_cast<const TDrillingFluid&>(aItem);
      r.push_back("Density: " + Num(f.Density()) + " kg/m3");
      r.push_back("Viscosity: " + Num(f.DynViscousity()) + " Pa*s");
      break;
    }
    default: break;
  }
  return r;
}

void TDSAProjectForm::ShowItem() {
  TDSAInfoItem* item = SelectedItem();
  if (!item) {
    ui::TTreeNode* n = tvProject->Selected();
    // A list's node shows its own text, caption and count; without a selection the description is
    // emptied.
    mItem->SetCaption(n ? n->Text() : std::string());
    return;
  }
  std::string text;
  // The break goes before every line but the first, so none is left at the end.
  for (const std::string& l : ItemLines(*item)) text += (text.empty() ? "" : "\n") + l;
  mItem->SetCaption(text);
}

void TDSAProjectForm::btnOpenClick(TObject*) {
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  d.FileName = fProject->FileName;
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return;
  std::string error;
  // OpenFile only returns the reason; showing it is left to the caller.
  if (!OpenFile(d.FileName, error)) Tell(error);
}

void TDSAProjectForm::btnSaveClick(TObject*) {
  ui::TSaveDialog d(nullptr);
  d.Filter = kFilter;
  d.DefaultExt = "dsaproj";
  d.FileName = fProject->FileName;
  d.Options.Include(ui::ofOverwritePrompt);
  if (!d.Execute()) return;
  SaveFile(d.FileName);  // a file that cannot be written is told by the writer
}

std::string DrillingSampleProjectFile() {
  // The inner call closes the module folder and the outer one the samples folder, so "/m" becomes
  // "/m/samples/Sample.dsaproj" on a system with forward slashes.
  return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(ModuleFolder) + "samples") + "Sample.dsaproj";
}

bool ShowDSAProjectWindow() {
  // Made before the dialog and held by a unique_ptr, so cancelling or a failed load frees it
  // without it ever being shown.
  auto form = std::make_unique<TDSAProjectForm>(nullptr);
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  // The module's sample project is proposed.
  d.FileName = DrillingSampleProjectFile();
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return false;
  std::string error;
  if (!form->OpenFile(d.FileName, error)) {
    Tell(error);
    return false;
  }
  form->ShowModal();
  // Reports that a project was shown, not how the window was closed.
  return true;
}

}  // namespace zq::modules::drillstring
