// The polygon sub-form.

#include "forms/graphics/PolyForm.h"

#include <QTreeWidget>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "forms/EditorHost.h"
#include "forms/joints/FormControls.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/EventConnections.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using controls::MakeLabel;
using namespace graphics;

// Edits a polygon element as a table of vertex expressions and a list of polygon lines holding
// vertex numbers. SetCurrentData fills both controls from the record. The handlers change the
// controls, and ApplyConstStringGridData then compares them with the record, copies the
// differences and reports whether anything changed. While the code itself alters list items it
// sets fBuildingList, so that the tree's change signal doesn't start an apply halfway through. A
// single hidden table row stands for zero vertices. Numbers in the lines are 1-based table rows,
// so removing a row also means renumbering the lines.
std::function<int(TObject*)> PickedVertexNumber;

namespace {

// The text that tells the user that numbers left a polygon line.
constexpr int kLineCleanedText = 683;

// Splits at commas and trims each part, keeping empty ones: "1, ,3" gives "1", "", "3", and an
// empty text gives one empty part. The callers decide what an empty part means.
std::vector<std::string> Parts(const std::string& Text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : Text) {
    if (c == ',') {
      parts.push_back(Trim(part));
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no comma after it, so it is added once the loop is done.
  parts.push_back(Trim(part));
  return parts;
}

// The numbers of a line as the record takes them: every non-empty part.
std::vector<std::string> NonEmptyParts(const std::string& Text) {
  std::vector<std::string> r;
  for (std::string& p : Parts(Text))
    if (!p.empty()) r.push_back(std::move(p));
  return r;
}

}  // namespace

// Empty parts vanish without setting Removed, so a stray comma raises no message. With VertexCount
// 4, "1,,5,x,3" gives 1 and 3, and Removed is true because of "5" and "x". Duplicates stay, and a
// VertexCount of 0 rejects every number.
std::vector<int> CleanPolygonLine(const std::string& Text, int VertexCount, bool& Removed) {
  Removed = false;
  std::vector<int> numbers;
  for (const std::string& p : Parts(Text)) {
    int32_t n = 0;
    if (!p.empty() && TryStrToInt(p, n) && n > 0 && n <= VertexCount) {
      numbers.push_back(n);
    } else if (!p.empty()) {
      Removed = true;
    }
  }
  return numbers;
}

std::string JoinPolygonLine(const std::vector<int>& Numbers) {
  std::string s;
  for (size_t i = 0; i < Numbers.size(); ++i) s += (i ? "," : "") + std::to_string(Numbers[i]);
  return s;
}

// Works on the text rather than on parsed numbers, so a part that is no integer is kept as it
// stands. With N = 3, "1,3,4,x" becomes "1,3,x": the 3 goes and the 4 drops to 3, matching the
// table once row 3 is gone.
std::string LineWithoutVertex(const std::string& Text, int N) {
  std::string s;
  // Tells whether a comma is due; the part's position can't, since the leading parts may have been
  // skipped.
  bool first = true;
  for (const std::string& p : Parts(Text)) {
    int32_t n = 0;
    if (p.empty()) continue;
    std::string kept = p;
    if (TryStrToInt(p, n)) {
      if (n == N) continue;
      if (n > N) kept = std::to_string(n - 1);
    }
    s += (first ? "" : ",") + kept;
    first = false;
  }
  return s;
}

TPolyForm::TPolyForm(ui::TComponent* Owner) : TPrimitiveForm(Owner) {
  SetName("PolyForm");
  SetBounds(0, 0, 320, 360);
  Panel4 = Make<ui::TPanel>(this, PanelData, "Panel4");
  Panel4->SetCaption("Нет вершин");
  Panel4->SetAlign(ui::alClient);
  MakeLabel(this, Panel4, "Label1", "Вершины:", 4, 6, 80);
  auto button = [this](ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                       const std::string& Hint, int Left, std::function<void(TObject*)> Click) {
    auto* b = MakeCaptioned<ui::TSpeedButton>(this, Parent, Name, Caption, Hint, Left, 2, 24, 22);
    // The click runs inside Guarded, and Click is captured by value because the lambda outlives
    // this constructor call.
    b->OnClick = [this, Click](TObject* s) { Guarded([&] { Click(s); }); };
    return b;
  };
  tbtnAddPoint = button(Panel4, "tbtnAdd", "+", "Добавить точку", 90, [this](TObject* s) { btnAddPointClick(s); });
  tbtnCopyPoint = button(Panel4, "tbtnCopyPoint", "++", "Скопировать выделенную точку", 116,
                         [this](TObject* s) { btnCopyPointClick(s); });
  tbtnDelete = button(Panel4, "tbtnDelete", "−", "Удалить выделенную точку", 142,
                      [this](TObject* s) { btnDeletePointClick(s); });
  StringGrid = Make<ui::TStringGrid>(this, Panel4, "StringGrid");
  StringGrid->SetBounds(2, 28, 310, 150);
  StringGrid->SetColCount(4);
  StringGrid->SetRowCount(1);
  StringGrid->SetFixedRows(0);
  // Column 0 is fixed and shows the vertex number; columns 1 to 3 hold x, y and z, so a coordinate
  // index c is always in column c + 1.
  StringGrid->SetFixedCols(1);
  StringGrid->SetOptions(StringGrid->Options().Include(ui::goEditing).Include(ui::goAlwaysShowEditor));
  StringGrid->SetColWidths(0, 40);
  WireConstStringGrid(StringGrid);
  StringGrid->OnMouseUp = [this](TObject* s, ui::TMouseButton, ui::TShiftState, int, int) {
    Guarded([&] { StringGridMouseUp(s); });
  };
  Panel4->OnResize = [this](TObject* s) { Panel4Resize(s); };
  ModifiedCell.NumericCols = {1, 2, 3};
  // One entry for each of the four columns: none for the number, a constant expression for each
  // coordinate.
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst, base::etAdvancedConst, base::etAdvancedConst};

  Panel2 = Make<ui::TPanel>(this, PanelData, "Panel2");
  Panel2->SetCaption("Нет полигонов");
  Panel2->SetAlign(ui::alBottom);
  Panel2->SetHeight(150);
  MakeLabel(this, Panel2, "Label2", "Выпуклые полигоны:", 4, 6, 130);
  tbtnPolyAdd = button(Panel2, "tbtnPolyAdd", "+", "Добавить полигон", 140, [this](TObject* s) { btnPolyAddClick(s); });
  tbtnPolyDelete = button(Panel2, "tbtnPolyDelete", "−", "Удалить выделенный полигон", 166,
                          [this](TObject* s) { btnPolyDeleteClick(s); });
  tbtnConvert = button(Panel2, "tbtnConvert", "⇄", "", 192, [this](TObject* s) { btnConvertClick(s); });
  ListView = Make<ui::TListView>(this, Panel2, "ListView");
  ListView->SetBounds(2, 28, 310, 118);
  ListView->Checkboxes = true;
  ListView->ReadOnly = false;
  ListView->SetViewStyle(ui::vsReport);
  ListView->AddColumn("Залить/Полигон", 200);
  Panel2->OnResize = [this](TObject*) {
    ListView->SetBounds(2, 28, std::max(40, Panel2->ClientWidth() - 4), std::max(30, Panel2->ClientHeight() - 30));
  };
  ListView->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { Guarded([&] { ListViewKeyDown(s, k, sh); }); };
  // Leaving the list applies its lines, but only while a record is attached.
  ListView->OnExit = [this](TObject*) { Guarded([&] { if (Rec()) ApplyConstStringGridData(); }); };
  ListView->OnDblClick = [this](TObject*) {
    if (ui::TListItem* it = ListView->Selected()) EditItem(it->Index());
  };
  // Qt emits itemChanged for a new text as well as for a toggled check box, and also when code
  // changes an item. The flag filters out the last case, and the index test drops items that are
  // not in the list.
  ui::ConnectEvent(ListView, ListView->Tree(), &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
    if (fBuildingList) return;
    const int index = ListView->Tree()->indexOfTopLevelItem(item);
    if (index < 0 || index >= ListView->ItemCount()) return;
    const std::string text = item->text(0).toStdString();
    Guarded([&] {
      // A text that differs from the caption is treated as an edit and gets cleaned. With an equal
      // text something else changed, such as the fill box, and the list is applied as it is.
      if (text != ListView->Items(index)->Caption())
        ListViewEdited(index, text);
      else
        ListViewChange(ListView);
    });
  });
}

// The view's pick handler captures this form, so it must go before the form does. The installer is
// compared first because another form may have put its own handler there since.
TPolyForm::~TPolyForm() {
  if (IEditorHost* view = aWindow(); view && view->OnSelectPointInstaller() == static_cast<const void*>(this))
    view->SetOnSelectPoint({}, nullptr);
}

// Setting the check state and the flags makes Qt signal a change, so callers set fBuildingList
// around this call. Without the editable flag, Qt would refuse to open the item's editor.
void TPolyForm::AddPolygonItem(const std::string& Text, bool Fill) {
  ui::TListItem* it = ListView->AddItem(Text);
  it->SetChecked(Fill);
  it->QtItem()->setFlags(it->QtItem()->flags() | Qt::ItemIsEditable);
}

std::vector<std::string> TPolyForm::Lines() const {
  std::vector<std::string> r;
  for (int i = 0; i < ListView->ItemCount(); ++i) r.push_back(ListView->Items(i)->Caption());
  return r;
}

// The item is made both selected and current before its editor opens, so the key handler, which
// starts from the selected item, continues from this line.
void TPolyForm::EditItem(int Index) {
  if (Index < 0 || Index >= ListView->ItemCount()) return;
  ListView->Items(Index)->SetSelected(true);
  ListView->Tree()->setCurrentItem(ListView->Items(Index)->QtItem());
  ListView->Tree()->editItem(ListView->Items(Index)->QtItem(), 0);
}

void TPolyForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  IPolyRec* r = Rec();
  if (!r) return;
  const int n = int(r->PointList.size());
  // The current row is moved into the new range before the row count shrinks. With row 5 current
  // and 3 vertices to show, it becomes row 2.
  if (StringGrid->Row() >= n && n > 0) StringGrid->SetRow(n - 1);
  // The grid keeps at least one row; with no vertices that row is blanked and hidden below.
  StringGrid->SetRowCount(std::max(1, n));
  fBuildingList = true;
  ListView->SetVisible(!r->FaceList.empty());
  ListView->BeginUpdate();
  if (n > 0) {
    StringGrid->SetVisible(true);
    for (int i = 0; i < n; ++i) {
      StringGrid->SetCells(0, i, std::to_string(i + 1));
      for (int c = 0; c < 3; ++c) StringGrid->SetCells(c + 1, i, r->PointList[size_t(i)].X[size_t(c)]);
    }
  } else {
    for (int c = 0; c < 4; ++c) StringGrid->SetCells(c, 0, "");
    StringGrid->SetVisible(false);
  }
  Panel2->SetVisible(true);
  ListView->ClearItems();
  // Sides 1 and 2 both show as a ticked fill box, any other value as an unticked one.
  for (const TPolyFace& f : r->FaceList) AddPolygonItem(JoinPolygonLine(f.Indices), f.Side == 1 || f.Side == 2);
  ListView->EndUpdate();
  fBuildingList = false;
  // Picks in the 3D view now come to this form. Passing this as the installer is what lets the
  // destructor recognise its own handler.
  if (IEditorHost* view = aWindow(); view && view->HasView())
    view->SetOnSelectPoint([this](TObject* p) { Guarded([&] { OnSelectPoint(p); }); }, this);
  StringGrid->SetHeight(std::max(40, Panel4->ClientHeight() - StringGrid->Top()));
  SetSolidSet(AllSolidTypes);
}

// Writes only what differs and remembers in changedBy the first control that caused a difference.
// Running it again with unchanged controls therefore reports no change.
void TPolyForm::ApplyConstStringGridData() {
  TDataForm::ApplyConstStringGridData();
  IPolyRec* r = Rec();
  if (Destroying() || !r || !StringGrid) return;
  bool changed = false;
  ui::TControl* changedBy = nullptr;
  auto mark = [&](ui::TControl* By) {
    changed = true;
    if (!changedBy) changedBy = By;
  };
  int rows = StringGrid->RowCount();
  // One hidden row means no vertices, while one visible row is a vertex even if its cells are
  // blank.
  if (rows == 1 && !StringGrid->Visible()) rows = 0;
  // A different row count resets the whole list to default points; the loop below then refills
  // each coordinate from the cells, so no old value survives at a shifted position.
  if (rows != int(r->PointList.size())) {
    r->PointList.assign(size_t(rows), TPolyPoint{});
    mark(StringGrid);
  }
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c < 3; ++c) {
      std::string& x = r->PointList[size_t(i)].X[size_t(c)];
      const std::string cell = StringGrid->Cells(c + 1, i);
      if (x != cell) x = cell, mark(StringGrid);
    }
  if (Panel2->Visible()) {
    // Indexes of the list items that hold at least one non-empty part. Blank lines, such as one
    // just added, get no face, so face k belongs to item lines[k] and not to item k.
    std::vector<int> lines;
    for (int i = 0; i < ListView->ItemCount(); ++i)
      if (!NonEmptyParts(ListView->Items(i)->Caption()).empty()) lines.push_back(i);
    if (lines.size() != r->FaceList.size()) {
      r->FaceList.assign(lines.size(), TPolyFace{});
      mark(ListView);
    }
    for (size_t k = 0; k < lines.size(); ++k) {
      ui::TListItem* it = ListView->Items(lines[k]);
      const std::vector<std::string> parts = NonEmptyParts(it->Caption());
      TPolyFace& f = r->FaceList[k];
      // Once anything has changed, the indices are rebuilt from zero even if their count fits; the
      // loop below fills them in again.
      if (changed || parts.size() != f.Indices.size()) {
        f.Indices.assign(parts.size(), 0);
        mark(ListView);
      }
      const uint8_t side = it->Checked() ? 1 : 0;
      if (f.Side != side) f.Side = side, mark(ListView);
      for (size_t j = 0; j < parts.size(); ++j) {
        int32_t v = 0;
        // A part that is no integer is stored as 0, which keeps the number of indices equal to the
        // number of parts.
        if (!TryStrToInt(parts[j], v)) v = 0;
        if (f.Indices[j] != v) f.Indices[j] = v, mark(ListView);
      }
    }
  }
  if (changed) {
    // A control already set by a button handler is kept, so the change is credited to that button
    // and not to the grid or list.
    if (!ModifiedControl()) SetModifiedControl(changedBy);
    SetDataModification(true);
  } else {
    // Nothing differs from the record, so a control noted beforehand by the caller is dropped
    // again.
    SetModifiedControl(nullptr);
  }
}

// With a hidden grid, its spare row becomes vertex 1; otherwise a row is appended. The apply at
// the end sees the new row count and rebuilds the point list.
void TPolyForm::btnAddPointClick(TObject* Sender) {
  int row;
  if (!StringGrid->Visible()) {
    StringGrid->SetVisible(true);
    StringGrid->SetRowCount(1);
    row = 0;
  } else {
    row = StringGrid->RowCount();
    StringGrid->SetRowCount(row + 1);
  }
  // Clears the coordinates, since a reused or new row could still hold old text.
  for (int c = 1; c <= 3; ++c) StringGrid->SetCells(c, row, "");
  StringGrid->SetCells(0, row, std::to_string(StringGrid->RowCount()));
  SetModifiedControl(dynamic_cast<ui::TControl*>(Sender));
  StringGrid->SetRow(row);
  ApplyConstStringGridData();
}

void TPolyForm::btnCopyPointClick(TObject* Sender) {
  // The source row is read before the new one is added, because btnAddPointClick makes the new row
  // current. A hidden grid gives -1, and the new row then stays blank.
  const int from = StringGrid->Visible() ? StringGrid->Row() : -1;
  btnAddPointClick(Sender);
  const int row = StringGrid->RowCount() - 1;
  StringGrid->SetRow(row);
  if (from >= 0 && from < row)
    for (int c = 1; c <= 3; ++c) StringGrid->SetCells(c, row, StringGrid->Cells(c, from));
}

void TPolyForm::btnDeletePointClick(TObject*) {
  if (!StringGrid->Visible()) return;
  StringGrid->SetEnabled(false);
  const int cur = StringGrid->Row();
  const int rows = StringGrid->RowCount();
  // Polygon lines are renumbered before the rows move, and the record is applied only at the end,
  // so it receives points and faces that fit together. Rows count from 0 and vertices from 1,
  // hence cur + 1.
  DeletePoint(cur + 1);
  if (cur >= 0 && cur < rows) {
    if (rows > 1) {
      // Each later row moves up by one and is numbered afresh. With 4 rows and row 1 deleted, rows
      // 2 and 3 go to 1 and 2, and the count becomes 3.
      for (int i = cur; i < rows - 1; ++i) {
        for (int c = 1; c <= 3; ++c) StringGrid->SetCells(c, i, StringGrid->Cells(c, i + 1));
        StringGrid->SetCells(0, i, std::to_string(i + 1));
      }
      // When the last row goes, the current row steps back before the count shrinks, so it never
      // points past the end.
      if (cur == rows - 1 && cur > 0) StringGrid->SetRow(cur - 1);
      StringGrid->SetRowCount(rows - 1);
    } else {
      // The only row can't be removed, so it is blanked and hidden, which the apply reads as zero
      // vertices.
      for (int c = 0; c < 4; ++c) StringGrid->SetCells(c, 0, "");
      StringGrid->SetVisible(false);
    }
  }
  if (StringGrid->Row() >= StringGrid->RowCount()) StringGrid->SetRow(StringGrid->RowCount() - 1);
  SetModifiedControl(tbtnDelete);
  ApplyConstStringGridData();
  StringGrid->SetEnabled(true);
}

void TPolyForm::DeletePoint(int N) {
  if (!Panel2->Visible()) return;
  // Each SetCaption would otherwise signal a change and apply lines that are already renumbered
  // against a table that still has the old rows.
  fBuildingList = true;
  for (int i = 0; i < ListView->ItemCount(); ++i)
    ListView->Items(i)->SetCaption(LineWithoutVertex(ListView->Items(i)->Caption(), N));
  fBuildingList = false;
}

void TPolyForm::btnPolyAddClick(TObject*) {
  // Without vertices there is nothing a polygon line could refer to, so none is added.
  if (!StringGrid->Visible()) return;
  ListView->SetVisible(true);
  fBuildingList = true;
  AddPolygonItem("", false);
  fBuildingList = false;
  SetModifiedControl(tbtnPolyAdd);
  // Set directly, because an apply would skip the still empty line and find no change.
  SetDataModification(true);
}

void TPolyForm::btnPolyDeleteClick(TObject*) {
  ui::TListItem* it = ListView->Selected();
  if (it) {
    ListView->DeleteItem(it->Index());
    SetModifiedControl(tbtnPolyDelete);
    ApplyConstStringGridData();
    // Deleting a blank line leaves the record as it was, so the apply alone might report nothing.
    SetDataModification(true);
  }
  if (ListView->ItemCount() == 0) ListView->SetVisible(false);
}

// Reverses the order of the numbers in the selected line, so that the polygon is run round the
// other way: "1,2,3,4" becomes "4,3,2,1". Empty parts are dropped on the way, and the fill box is
// not touched.
void TPolyForm::btnConvertClick(TObject*) {
  ui::TListItem* it = ListView->Selected();
  if (!it) return;
  std::vector<std::string> parts = NonEmptyParts(it->Caption());
  if (parts.empty()) return;
  std::string s;
  // The index is lowered inside the test, so the body runs from size - 1 down to 0 without the
  // unsigned counter wrapping; the comma is left out after index 0.
  for (size_t i = parts.size(); i-- > 0;) s += parts[i] + (i ? "," : "");
  fBuildingList = true;
  it->SetCaption(s);
  fBuildingList = false;
  SetModifiedControl(tbtnConvert);
  ApplyConstStringGridData();
}

void TPolyForm::ListViewEdited(int Index, const std::string& Text) {
  if (Index < 0 || Index >= ListView->ItemCount()) return;
  bool removed = false;
  // A hidden grid counts as zero vertices, so every number is then removed and the user is told.
  const std::vector<int> numbers = CleanPolygonLine(Text, StringGrid->Visible() ? StringGrid->RowCount() : 0, removed);
  if (removed)
    base::ShowProgramMessage(base::LocalisedStrings(kLineCleanedText), base::mtInformation, {base::mbOK}, 0, false);
  fBuildingList = true;
  // The cleaned text replaces what the user typed, under the flag so that this doesn't count as
  // another edit. If nothing is left, the line stays in the list but gives no face.
  ListView->Items(Index)->SetCaption(JoinPolygonLine(numbers));
  fBuildingList = false;
  ApplyConstStringGridData();
}

void TPolyForm::ListViewChange(TObject*) {
  if (NewDataInit || Destroying()) return;
  // The form may sit inside forms that are loading data themselves, so two levels of owners are
  // checked as well; a change made during loading is no user edit.
  if (OwnerForm && (OwnerForm->NewDataInit || (OwnerForm->OwnerForm && OwnerForm->OwnerForm->NewDataInit))) return;
  ApplyConstStringGridData();
}

void TPolyForm::ListViewKeyDown(TObject*, uint16_t& Key, ui::TShiftState Shift) {
  // With Ctrl held, codes 107 and 109 add and delete a polygon; Key is left as it is, so other
  // Ctrl combinations pass on.
  if (Shift.Contains(ui::ssCtrl)) {
    if (Key == 107) btnPolyAddClick(tbtnPolyAdd);
    else if (Key == 109) btnPolyDeleteClick(tbtnPolyDelete);
    return;
  }
  ui::TListItem* sel = ListView->Selected();
  if (Key == ui::VK_RETURN) {
    if (sel) EditItem(sel->Index());
    Key = 0;
    return;
  }
  if (Key == ui::VK_UP || Key == ui::VK_DOWN) {
    if (sel) {
      // Up and down open the editor of the neighbouring line. At either end nothing opens, yet the
      // key is still consumed.
      const int to = sel->Index() + (Key == ui::VK_UP ? -1 : 1);
      if (to >= 0 && to < ListView->ItemCount()) {
        sel->SetSelected(false);
        EditItem(to);
      }
    }
    Key = 0;
    return;
  }
  const bool passes = Key == 8 || Key == 9 || (Key >= 35 && Key <= 37) || Key == 39 || Key == 44 || Key == 46 ||
                      (Key >= 48 && Key <= 57);
  // Zeroing Key swallows whatever is not in the list above.
  if (!passes) Key = 0;
}

void TPolyForm::ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  // The base handler gets the key first and may change it through the reference; the tests below
  // see what it left.
  TDataForm::ConstStringGridKeyDown(Sender, Key, Shift);
  const bool ctrl = Shift.Contains(ui::ssCtrl);
  if ((Key == ui::VK_INSERT && Shift.Empty()) || (ctrl && Key == 107)) {
    btnAddPointClick(tbtnAddPoint);
  } else if (ctrl && Key == 109) {
    btnDeletePointClick(tbtnDelete);
  }
}

void TPolyForm::StringGridMouseUp(TObject*) {
  // Editing is switched on again after each click, and a negative row or column is replaced by the
  // first coordinate of vertex 1, as column 0 is fixed.
  StringGrid->SetOptions(StringGrid->Options().Include(ui::goEditing));
  if (StringGrid->Row() < 0 || StringGrid->Col() < 0) {
    StringGrid->SetCol(1);
    StringGrid->SetRow(0);
  }
}

void TPolyForm::SelectVertex(int Number) {
  IPolyRec* r = Rec();
  if (!r || Number < 1 || Number > int(r->PointList.size())) return;
  // The first page is brought to the front before the grid asks for the focus, as a control on a
  // hidden page can't take it.
  if (auto* gre = GrEForm()) gre->pcGE->SetActivePageIndex(0);
  StringGrid->SetRow(Number - 1);
  StringGrid->SetCol(1);
  if (StringGrid->CanFocus()) StringGrid->SetFocus();
}

void TPolyForm::OnSelectPoint(TObject* Sender) {
  // A picked object that is no vertex yields -1, which SelectVertex rejects as below 1.
  if (Rec() && PickedVertexNumber) SelectVertex(PickedVertexNumber(Sender));
}

void TPolyForm::Panel4Resize(TObject*) {
  // The three coordinate columns share what the number column leaves. A client width of 316 with a
  // number column of 40 gives 275 / 3 - 2 = 89 for each; the minimum of 20 keeps them visible in a
  // narrow panel.
  const int w = (Panel4->ClientWidth() - StringGrid->ColWidths(0) - 1) / 3 - 2;
  StringGrid->SetWidth(Panel4->ClientWidth() - 4);
  for (int c = 1; c <= 3; ++c) StringGrid->SetColWidths(c, std::max(20, w));
}

}  // namespace zq::forms
