/*
 * Shows a part database as a tree of nested categories and parts, next to a read-only text about
 * the selected node. The entry point asks for a file, loads it into a new window and runs that
 * window modally; the window's own button can load another file later. A load replaces the
 * database, rebuilds the tree and refreshes the text, and each selection change refreshes the text
 * again. The tree nodes and the list of parts hold raw pointers into the database the window owns,
 * so the tree has to be emptied before that database goes.
 */
#include "modules/drillstring/ui/PartDatabaseForm.h"

#include "base/Messages.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/string/Pipe.h"
#include "modules/drillstring/string/PipeSection.h"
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

const char* const kFilter = "Part databases (*.pdb)|*.pdb|All files (*)|*";

}  // namespace

// Only builds the path and does not check that the file exists. With a module folder of "mod" and
// a slash as delimiter it gives "mod/parts/Standard.pdb".
std::string DrillingPartDatabaseFile() {
  return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(ModuleFolder) + "parts") + "Standard.pdb";
}

TDSPartDatabaseForm::TDSPartDatabaseForm(ui::TComponent* Owner)
    : ui::TForm(Owner), fDatabase(std::make_unique<TDSPartDatabase>()) {
  SetName("DSPartDatabaseForm");
  SetCaption("Part database");
  Position = ui::poMainFormCenter;
  SetClientSize(760, 420);
  tvDatabase = NewControl<ui::TTreeView>(this, this, "tvDatabase", 8, 8, 330, 364);
  tvDatabase->SetReadOnly(true);
  tvDatabase->OnChange = [this](TObject*, ui::TTreeNode*) { ShowSelected(); };
  mItem = NewControl<ui::TMemo>(this, this, "mItem", 346, 8, 406, 364);
  mItem->SetReadOnly(true);
  btnOpen = NewControl<ui::TButton>(this, this, "btnOpen", 542, 382, 100, 28);
  btnOpen->SetCaption("Open...");
  btnOpen->OnClick = [this](TObject* s) { btnOpenClick(s); };
  btnClose = NewControl<ui::TButton>(this, this, "btnClose", 652, 382, 100, 28);
  btnClose->SetCaption("Close");
  btnClose->ModalResult = ui::mrOk;
  // Has to come last: it fills the tree and writes to the memo, so both controls must exist. The
  // database is still empty here.
  RefreshTree();
}

// The members, the database among them, are destroyed before the base form, so the nodes pointing
// into it are dropped first.
TDSPartDatabaseForm::~TDSPartDatabaseForm() { tvDatabase->Clear(); }

// Returns false with the reason in Error and leaves the window as it was; on success Error is not
// touched.
bool TDSPartDatabaseForm::OpenFile(const std::string& aFileName, std::string& Error) {
  if (!FileExists(aFileName)) {
    Error = aFileName + " does not exist.";
    return false;
  }
  // Read into a database of its own: the window keeps its database until
  // the new one has loaded completely.
  auto db = std::make_unique<TDSPartDatabase>();
  try {
    db->LoadFromFile(aFileName, false);
  } catch (const Exception& e) {
    Error = aFileName + ": " + e.Message();
    return false;
  }
  // A load can also fail without throwing, so the flag is checked as well.
  if (db->LoadFailed) {
    Error = aFileName + " is no part database.";
    return false;
  }
  // The move below destroys the old database, which the nodes still point to.
  tvDatabase->Clear();
  fDatabase = std::move(db);
  RefreshTree();
  return true;
}

namespace {

// Adds the subcategories depth first, then the category's own parts, and First keeps the first
// part met. If A holds part p2 and a subcategory B with part p1, the order is p1, p2 and First
// becomes p1.
void AddCategory(ui::TTreeNode* Node, TDPDBCategory& Category, std::vector<TDSPart*>& Parts, ui::TTreeNode*& First) {
  Node->Data = &Category;
  for (int i = 0; i < Category.SubCategories().Count(); ++i) {
    TDPDBCategory* sub = Category.SubCategories()[i];
    AddCategory(Node->AddChild(sub->Caption), *sub, Parts, First);
  }
  for (int i = 0; i < Category.Parts().Count(); ++i) {
    TDSPart* part = Category.Parts()[i];
    ui::TTreeNode* n = Node->AddChild(part->Caption());
    // A part's node is told from a category's by the list of parts.
    n->Data = part;
    Parts.push_back(part);
    if (!First) First = n;
  }
  Node->SetExpanded(true);
}

}  // namespace

void TDSPartDatabaseForm::RefreshTree() {
  tvDatabase->BeginUpdate();
  tvDatabase->Clear();
  fPartNodes.clear();
  ui::TTreeNode* first = nullptr;
  for (int i = 0; i < fDatabase->SubCategories().Count(); ++i) {
    TDPDBCategory* c = fDatabase->SubCategories()[i];
    AddCategory(tvDatabase->AddRoot(c->Caption), *c, fPartNodes, first);
  }
  for (int i = 0; i < fDatabase->Parts().Count(); ++i) {
    TDSPart* part = fDatabase->Parts()[i];
    ui::TTreeNode* n = tvDatabase->AddRoot(part->Caption());
    n->Data = part;
    fPartNodes.push_back(part);
    if (!first) first = n;
  }
  tvDatabase->EndUpdate();
  SetCaption(fDatabase->Filename.empty() ? std::string("Part database")
                                         : "Part database - " + ExtractFileName(fDatabase->Filename));
  if (first) tvDatabase->SetSelected(first);
  // Needed when there is no part to select, so that the text still matches the new database.
  ShowSelected();
}

// Null when nothing is selected and also when a category is; callers that need the difference must
// look at the node itself.
TDSPart* TDSPartDatabaseForm::SelectedPart() const {
  ui::TTreeNode* n = tvDatabase->Selected();
  if (!n) return nullptr;
  for (TDSPart* p : fPartNodes)
    if (p == n->Data) return p;
  return nullptr;
}

// Values are printed as stored, without conversion to display units. Pipes and unnamed sections
// are numbered from 1, and the pipe headings appear only when the part has more than one pipe.
std::vector<std::string> TDSPartDatabaseForm::PartLines(const TDSPart& aPart) {
  std::vector<std::string> r;
  r.push_back("Part: " + aPart.Caption());
  if (!aPart.Description.empty()) r.push_back(aPart.Description);
  r.push_back("Quantity: " + std::to_string(aPart.Quantity()));
  r.push_back("Length: " + Num(aPart.PartLength()) + " m");
  r.push_back("Mass: " + Num(aPart.PartMass()) + " kg");
  for (int p = 0; p < aPart.PipeCount(); ++p) {
    const TDSPipe& pipe = *aPart.Pipes().GetPipe(p);
    if (aPart.PipeCount() > 1) r.push_back("Pipe " + std::to_string(p + 1) + ":");
    for (int i = 0; i < pipe.Count(); ++i) {
      const TDSPipeSection& s = *pipe.GetSection(i);
      std::string l = "  " + (s.Caption.empty() ? "Section " + std::to_string(i + 1) : s.Caption) + ": OD " +
                      Num(s.OD) + " m, ID " + Num(s.ID) + " m, length " + Num(s.Length) + " m";
      if (!s.MaterialCaption().empty()) l += ", " + s.MaterialCaption();
      r.push_back(l);
    }
  }
  return r;
}

// A part gives its details, a category its summary, and no selection the summary of the whole
// database. The cast relies on every node that is not a part carrying a category.
void TDSPartDatabaseForm::ShowSelected() {
  std::vector<std::string> lines;
  if (TDSPart* part = SelectedPart())
    lines = PartLines(*part);
  else if (ui::TTreeNode* n = tvDatabase->Selected())
    static_cast<TDPDBCategory*>(n->Data)->InitSummaryLines(lines);
  else
    fDatabase->InitSummaryLines(lines);
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  mItem->SetCaption(text);
}

void TDSPartDatabaseForm::btnOpenClick(TObject*) {
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  d.FileName = fDatabase->Filename;
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return;
  std::string error;
  if (!OpenFile(d.FileName, error)) Tell(error);
}

// Returns true only once the window has been shown and closed; a cancelled dialog or a failed load
// gives false.
bool ShowPartDatabaseWindow() {
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  d.FileName = DrillingPartDatabaseFile();
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return false;
  auto form = std::make_unique<TDSPartDatabaseForm>(nullptr);
  std::string error;
  if (!form->OpenFile(d.FileName, error)) {
    Tell(error);
    return false;
  }
  form->ShowModal();
  return true;
}

}  // namespace zq::modules::drillstring
