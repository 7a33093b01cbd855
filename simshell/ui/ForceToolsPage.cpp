/*
 * Shows the forces of the current run in two tabs: a list of test results and a grid where each
 * force is switched on or off and made stiff or not. FillForceLists walks the subsystems and fills
 * the test list, ForceList and the grid together; ShowForceTestResults later repeats the same walk
 * and finds its rows by position alone. Grid clicks, the Return key and the popup menu change the
 * force objects directly, and the grid is then repainted from their state. The lists therefore
 * have to be filled again whenever the run's subsystems or forces change.
 */
#include "simshell/ui/ForceToolsPage.h"

#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/ControlUtils.h"
#include "graphs/office/OfficeExport.h"
#include "graphs/office/WordExport.h"
#include "model/elements/BiLinkElement.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/ImgList.h"
#include "sim/core/MainObject.h"
#include "sim/core/forces/SimExternalForces.h"
#include "sim/core/joints/SimCutGearing.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "simshell/IdentChanges.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::simshell {

using namespace ui;

// Cut gearings and external joint forces are left out although they are TSimForce objects. A null
// pointer gives false, because dynamic_cast of null yields null.
bool IsListedForce(const TObject* Element) {
  return dynamic_cast<const sim::TSimForce*>(Element) && !dynamic_cast<const sim::TSimCutGearing*>(Element) &&
         !dynamic_cast<const sim::TSimExternalJointFrc*>(Element);
}

// The order of the additions matters: sgForceOptionsDrawCell takes 0 for the tick and the column
// number, 1 or 2, for the headings, so these must be the first three images of the list. White is
// the mask colour, so only the black strokes are visible.
void AddForceGridImages(TImageList& Images) {
  auto picture = [](auto Draw) {
    TBitmap b(16, 16);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clWhite;
    c.FillRect({0, 0, 16, 16});
    c.Pen.Color = clBlack;
    c.Pen.Width = 2;
    Draw(c);
    c.Flush();
    return b;
  };
  // 0: a tick.
  Images.AddMasked(picture([](TCanvas& c) { c.Polyline({{3, 8}, {6, 12}, {13, 3}}); }), clWhite);
  // 1: a switch (a circle with its lever), the heading of "enabled".
  Images.AddMasked(picture([](TCanvas& c) {
                     c.Brush.Color = clWhite;
                     c.Ellipse(2, 3, 14, 15);
                     c.MoveTo(8, 1);
                     c.LineTo(8, 9);
                   }),
                   clWhite);
  // 2: a spring (a zigzag), the heading of "stiff".
  Images.AddMasked(picture([](TCanvas& c) { c.Polyline({{1, 8}, {3, 3}, {6, 13}, {9, 3}, {12, 13}, {15, 8}}); }),
                   clWhite);
}

namespace {

// The subsystems of the run and their listed forces, in the order of the
// lists: Heading(i) for every existing subsystem, then Listed(force) for
// each of its listed forces.
template <class H, class L>
void WalkForces(H Heading, L Listed) {
  // Subsystem numbers start at 1 and the count is inclusive. A missing subsystem gets no heading,
  // but the ones after it keep their own numbers.
  for (int i = 1; i <= sim::SimSubsystemCount(); ++i) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(i);
    if (!ss) continue;
    Heading(i, *ss);
    for (numerics::TOOList* list : ss->SimForceList)
      if (list)
        for (TObject* o : *list)
          if (IsListedForce(o)) Listed(static_cast<sim::TSimForce*>(o));
  }
}

// The name comes from the model's top object when there is one, else from the owner itself;
// without an owner it is empty.
std::string SubsystemName(const sim::TSimSubsystem& ss) {
  auto* top = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  std::string name = top && ss.Owner ? top->GetElementFullName(ss.Owner, false) : std::string();
  if (name.empty() && ss.Owner) name = ss.Owner->Name();
  return AnsiUpperCase(name);
}

std::string TestValue(double v) { return FloatToStrF(v, ffGeneral, 4, 4); }

}  // namespace

TForceToolsPage::TForceToolsPage(TComponent* Owner)
    : TPanel(Owner), ForceList(std::make_unique<TStringList>()) {
  SetName("ForceToolsPage");
  SetBevelOuter(bvNone);
  SetCaption("");
  pcTools = new TPageControl(this);
  pcTools->SetName("pcTools");
  pcTools->SetParent(this);
  pcTools->SetAlign(alClient);
  tsTest = pcTools->AddPage("Тест");
  tsTest->SetName("tsTest");
  tsForces = pcTools->AddPage("Силы");
  tsForces->SetName("tsForces");

  // "Тест": the list and the button below it.
  btnRunTest = new TButton(this);
  btnRunTest->SetName("btnRunTest");
  btnRunTest->SetParent(tsTest);
  btnRunTest->SetAlign(alBottom);
  btnRunTest->SetHeight(26);
  btnRunTest->SetCaption("Выполнить");
  // OnRunTest is looked up at the click, so the owner may assign it after the page is built; until
  // then the button does nothing.
  btnRunTest->OnClick = [this](TObject* s) {
    if (OnRunTest) OnRunTest(s);
  };
  lvForceTest = new TListView(this);
  lvForceTest->SetName("lvForceTest");
  lvForceTest->SetParent(tsTest);
  lvForceTest->SetAlign(alClient);
  lvForceTest->SetViewStyle(vsReport);
  lvForceTest->ReadOnly = true;
  puTest = new TPopupMenu(this);
  puTest->SetName("puTest");
  // The list as a table of a Word document (a .docx file opened with the
  // desktop's application).
  miCopyTestToWord = puTest->Items()->AddItem("Скопировать в документ Word",
                                              [this](TObject*) { graphs::ExportListViewToWord(*lvForceTest); });
  miCopyTestToWord->SetName("miCopyTestToWord");
  miCopyTestToWord->SetVisible(graphs::IsClassRegistered(graphs::WordApplicationClassID));
  miCopyTestToClipboard =
      puTest->Items()->AddItem("Скипировать в буфер обмена", [this](TObject*) { miCopyTestToClipboardClick(); });
  miCopyTestToClipboard->SetName("miCopyTestToClipboard");
  lvForceTest->SetPopupMenu(puTest);
  // Creates the columns of the list, which has none before this call.
  tsTestResize();

  // "Силы": the switch of the warning before a run and the grid.
  PanelInform = new TPanel(this);
  PanelInform->SetName("PanelInform");
  PanelInform->SetParent(tsForces);
  PanelInform->SetAlign(alBottom);
  PanelInform->SetHeight(26);
  PanelInform->SetBevelOuter(bvNone);
  PanelInform->SetCaption("");
  sgForceOptions = new TStringGrid(this);
  sgForceOptions->SetName("sgForceOptions");
  sgForceOptions->SetParent(tsForces);
  sgForceOptions->SetAlign(alClient);
  sgForceOptions->SetColCount(3);
  sgForceOptions->SetFixedCols(0);
  sgForceOptions->SetFixedRows(1);
  sgForceOptions->SetRowCount(2);
  sgForceOptions->SetDefaultRowHeight(20);
  sgForceOptions->ShowHint = true;
  sgForceOptions->SetCells(0, 0, base::LocalisedStrings(475));
  sgForceOptions->OnDrawCell = [this](TObject*, int c, int r, TRect rect, TGridDrawState) {
    sgForceOptionsDrawCell(c, r, rect);
  };
  sgForceOptions->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    sgForceOptionsMouseDown(b, x, y);
  };
  sgForceOptions->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { sgForceOptionsMouseMove(x, y); };
  sgForceOptions->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState) { sgForceOptionsKeyDown(k); };
  tsForces->OnResize = [this](TObject*) { tsForcesResize(); };

  puFrcOptions = new TPopupMenu(this);
  puFrcOptions->SetName("puFrcOptions");
  // The tag is the command number miFrcOptionsClick branches on: 0 and 1 switch all forces, 2 and
  // 3 set the stiffness of all, 4 and 5 open a list. A changed tag has to be changed there too.
  auto item = [this](const char* Name, const char* Caption, int Tag) {
    TMenuItem* m = puFrcOptions->Items()->AddItem(Caption);
    m->SetName(Name);
    m->Tag = Tag;
    m->OnClick = [this, m](TObject*) { miFrcOptionsClick(m); };
    return m;
  };
  miAllOn = item("miAllOn", "ВКЛЮЧИТЬ все силы", 0);
  miAllOff = item("miAllOff", "ОТКЛЮЧИТЬ все силы", 1);
  miAllStiff = item("miAllStiff", "Все силы ЖЕСТКИЕ", 2);
  miAllUnStiff = item("miAllUnStiff", "Все силы НЕЖЕСТКИЕ", 3);
  miOffList = item("miOffList", "Список выключенных сил...", 4);
  miUnStiffList = item("miUnStiffList", "Список нежестких сил...", 5);
  puFrcOptions->OnPopup = [this](TObject*) { puFrcOptionsPopup(); };
  sgForceOptions->SetPopupMenu(puFrcOptions);
  tsForcesResize();
}

// Callers pass a grid row minus 1, so the heading row arrives as -1 and gives null, as does a row
// past the end.
sim::TSimForce* TForceToolsPage::Force(int Index) const {
  if (Index < 0 || Index >= ForceList->Count()) return nullptr;
  return dynamic_cast<sim::TSimForce*>(ForceList->Objects(Index));
}

// The test list holds headings and forces, ForceList only forces, and the grid shows ForceList
// shifted down by its heading row. With two subsystems of 2 and 1 forces, the test list has
// headings in rows 0 and 3 and forces in rows 1, 2 and 4; ForceList has indices 0 to 2, shown in
// grid rows 1 to 3.
void TForceToolsPage::FillForceLists(TTabSheet* Tools) {
  ForceList->Clear();
  lvForceTest->BeginUpdate();
  lvForceTest->ClearItems();
  WalkForces(
      [this](int i, const sim::TSimSubsystem& ss) {
        lvForceTest->AddItem(base::LocalisedStrings(i == 1 ? 260 : 269) + ": " + SubsystemName(ss));
      },
      [this](sim::TSimForce* f) {
        const std::string name = f->ForceName();
        lvForceTest->AddItem(name);
        ForceList->AddObject(name, f);
      });
  lvForceTest->EndUpdate();
  sgForceOptions->SetRowCount(ForceList->Count() + 1);
  for (int i = 0; i < ForceList->Count(); ++i) sgForceOptions->SetCells(0, i + 1, (*ForceList)[i]);
  // Without listed forces both tabs are hidden, and so is the tab sheet passed in Tools, which may
  // be null.
  const bool any = ForceList->Count() > 0;
  tsTest->SetTabVisible(any);
  tsForces->SetTabVisible(any);
  if (Tools) Tools->SetTabVisible(any);
  sgForceOptions->Invalidate();
}

// The row counter also steps over the headings, to stay level with the rows FillForceLists added.
// Names are not compared, so a walk that differs from the one at filling time would put values
// beside the wrong force; rows past the end of the list are skipped.
void TForceToolsPage::ShowForceTestResults() {
  int row = 0;
  WalkForces([&row](int, const sim::TSimSubsystem&) { ++row; },
             [&row, this](sim::TSimForce* f) {
               if (row < lvForceTest->ItemCount()) {
                 TListItem* item = lvForceTest->Items(row);
                 // The force components are indexed from 1, in the order of the columns Fx, Fy,
                 // Fz.
                 const std::string values[] = {TestValue(f->Force._[1]), TestValue(f->Force._[2]), TestValue(f->Force._[3])};
                 TStrings& sub = item->SubItems();
                 // The first test adds the three cells and later tests overwrite them; adding each
                 // time would push new values beyond the visible columns.
                 for (int k = 0; k < 3; ++k)
                   if (sub.Count() > k)
                     sub.Put(k, values[k]);
                   else
                     sub.Add(values[k]);
               }
               ++row;
             });
}

void TForceToolsPage::sgForceOptionsDrawCell(int ACol, int ARow, TRect Rect) {
  if (ACol < 1 || ACol > 2 || !dmSimulation) return;
  TImageList& images = *dmSimulation->ImageList;
  int index = -1;
  if (ARow == 0) {
    // The column number doubles as the image index of the heading.
    index = ACol;
  } else if (sim::TSimForce* f = Force(ARow - 1)) {
    if ((ACol == 1 && f->Enabled()) || (ACol == 2 && f->Stiff())) index = 0;
  }
  // Covers both a cell with nothing to show (index still -1) and an image list that is shorter
  // than expected.
  if (index < 0 || index >= images.Count()) return;
  const int left = (Rect.Left + Rect.Right) / 2 - 10;
  images.Draw(sgForceOptions->Canvas(), left, Rect.Top + 1, index);
}

void TForceToolsPage::sgForceOptionsMouseMove(int X, int Y) {
  int c = -1, r = -1;
  sgForceOptions->MouseToCell(X, Y, c, r);
  ShowCellHint(c, r);
}

// The hint is set only when the pointer enters another cell, not on every mouse move. Column 0
// repeats the force name, which helps when the column is too narrow for it.
void TForceToolsPage::ShowCellHint(int ACol, int ARow) {
  if (ACol == GridCoordOldCol && ARow == GridCoordOldRow) return;
  GridCoordOldCol = ACol;
  GridCoordOldRow = ARow;
  std::string hint;
  if (ACol == 0 && ARow >= 0 && ARow < sgForceOptions->RowCount()) hint = sgForceOptions->Cells(0, ARow);
  if (ACol == 1) hint = base::LocalisedStrings(842);
  if (ACol == 2) hint = base::LocalisedStrings(843);
  sgForceOptions->SetHint(hint);
}

void TForceToolsPage::sgForceOptionsMouseDown(TMouseButton Button, int X, int Y) {
  // The right button is left to the popup menu and must not toggle the cell under it.
  if (Button != mbLeft) return;
  int c = -1, r = -1;
  sgForceOptions->MouseToCell(X, Y, c, r);
  ToggleCell(c, r);
}

// Changes the clicked force and, when its parent is a TBiLinkElement, also the forces of the
// elements ChooseSelectedOfTheSameName returns. Clicks on the heading row or on the name column do
// nothing.
void TForceToolsPage::ToggleCell(int ACol, int ARow) {
  if (ARow < 1 || (ACol != 1 && ACol != 2)) return;
  sim::TSimForce* f = Force(ARow - 1);
  if (!f) return;
  std::vector<model::TBasicElement*> chosen;
  if (auto* link = dynamic_cast<model::TBiLinkElement*>(f->Parent))
    chosen = ChooseSelectedOfTheSameName(link->GlobalElementType(), link);
  // The new state is worked out once, from the clicked force, before anything is set. The other
  // forces receive this state and are not toggled one by one: if the clicked force is off and
  // another is on, both end up on.
  const bool enabled = ACol == 1 ? !f->Enabled() : f->Enabled();
  const bool stiff = ACol == 2 ? !f->Stiff() : f->Stiff();
  if (ACol == 1)
    f->SetEnabled(enabled);
  else
    f->SetStiff(stiff);
  for (model::TBasicElement* e : chosen)
    for (int i = 0; i < ForceList->Count(); ++i) {
      sim::TSimForce* other = Force(i);
      if (!other || other->Parent != e) continue;
      if (ACol == 1)
        other->SetEnabled(enabled);
      else
        other->SetStiff(stiff);
      // Only the first listed force of each chosen element is changed.
      break;
    }
  sgForceOptions->Invalidate();
}

void TForceToolsPage::sgForceOptionsKeyDown(uint16_t& Key) {
  if (Key != VK_RETURN) return;
  ToggleCell(sgForceOptions->Col(), sgForceOptions->Row());
}

// An item is available only when it would have something to act on. With 5 forces, all enabled and
// 2 stiff, "all on" and the list of disabled forces are greyed, while the other four items stay
// available. With no forces all six are greyed.
void TForceToolsPage::puFrcOptionsPopup() {
  const int n = ForceList->Count();
  int enabled = 0, stiff = 0;
  for (int i = 0; i < n; ++i)
    if (sim::TSimForce* f = Force(i)) {
      enabled += f->Enabled();
      stiff += f->Stiff();
    }
  miAllOn->SetEnabled(enabled < n);
  miAllOff->SetEnabled(enabled > 0);
  miAllStiff->SetEnabled(stiff < n);
  miAllUnStiff->SetEnabled(stiff > 0);
  miOffList->SetEnabled(enabled < n);
  miUnStiffList->SetEnabled(stiff < n);
}

void TForceToolsPage::miFrcOptionsClick(TMenuItem* Item) {
  // A null item gives -1, which matches no command, so only the repaint remains.
  const int tag = Item ? Item->Tag : -1;
  const int n = ForceList->Count();
  if (tag >= 0 && tag <= 3) {
    for (int i = 0; i < n; ++i)
      if (sim::TSimForce* f = Force(i)) {
        if (tag == 0 || tag == 1) f->SetEnabled(tag == 0);
        if (tag == 2 || tag == 3) f->SetStiff(tag == 2);
      }
  } else if (tag == 4 || tag == 5) {
    // names and forces grow together, so entry k of the ticks the user returns belongs to
    // forces[k].
    std::vector<std::string> names;
    std::vector<sim::TSimForce*> forces;
    for (int i = 0; i < n; ++i) {
      sim::TSimForce* f = Force(i);
      if (!f || (tag == 4 ? f->Enabled() : f->Stiff())) continue;
      names.push_back(sgForceOptions->Cells(0, i + 1));
      forces.push_back(f);
    }
    std::vector<bool> ticks(names.size(), false);
    TIdentChangeServices& s = IdentChangeServices();
    // The chooser is skipped when there is nothing to list or no ChooseItems service is set, and a
    // false answer changes nothing. Ticked forces are switched on or made stiff; this path never
    // does the opposite.
    if (!names.empty() && s.ChooseItems && s.ChooseItems(base::LocalisedStrings(844), names, ticks))
      for (size_t k = 0; k < forces.size() && k < ticks.size(); ++k)
        if (ticks[k]) {
          if (tag == 4)
            forces[k]->SetEnabled(true);
          else
            forces[k]->SetStiff(true);
        }
  }
  sgForceOptions->Invalidate();
}

void TForceToolsPage::tsForcesResize() {
  sgForceOptions->SetColWidths(1, 18);
  sgForceOptions->SetColWidths(2, 18);
  // The name column takes what the two narrow ones leave, less 4 pixels: a client width of 300
  // gives 260 + 18 + 18 = 296.
  sgForceOptions->SetColWidths(0, sgForceOptions->ClientWidth() - 40);
}

void TForceToolsPage::tsTestResize() {
  // 245 is the three 80-pixel value columns plus 5. A client width of 400 gives a name column of
  // 155; at 280 the result would be 35, so the minimum of 50 applies.
  const int w = lvForceTest->ClientWidth() - 245;
  // Removing the old columns first lets this be called again without doubling them.
  lvForceTest->ClearColumns();
  lvForceTest->AddColumn("Сила", w > 50 ? w : 50);
  for (const char* c : {"Fx", "Fy", "Fz"}) lvForceTest->AddColumn(c, 80);
}

void TForceToolsPage::miCopyTestToClipboardClick() {
  std::unique_ptr<TStringList> lines = base::ListViewToTextLines(*lvForceTest);
  // When no text lines are produced, the clipboard keeps its contents.
  if (lines) Clipboard().SetAsText(lines->Text());
}

}  // namespace zq::simshell
