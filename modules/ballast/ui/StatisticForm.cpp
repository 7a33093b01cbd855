/*
 * Edits the particle statistics on a private copy, sBallastStatistic, and assigns it to the
 * caller's object when OK is pressed. The upper grid lists the vertex count variants; its selected
 * column sets fCurrentNumOfVertex, and Current() gives the size histogram of that variant, which
 * the lower controls show and change. Handlers store the texts into the copy, and the two update
 * methods write the copy back into the controls. The Updating flag, shared by both directions,
 * keeps those writes from being taken for user input.
 */
#include "modules/ballast/ui/StatisticForm.h"

#include <algorithm>
#include <cmath>

#include "base/FileDialogs.h"
#include "modules/ballast/ui/WindowHelpers.h"
#include "platform/rtl/Files.h"

namespace zq::modules::ballast {

using ui_detail::GeneralText;
using ui_detail::LeadingNumber;
using ui_detail::NewControl;

// Cleared by the destructor if it still points at the window being destroyed.
TStatisticForm* StatisticForm = nullptr;

namespace {
std::string Number(double Value) { return GeneralText(Value, 6); }
// The keys taken as moving the selection to another cell of the variants grid.
bool IsGridKey(uint16_t Key) {
  return Key == ui::VK_TAB || Key == ui::VK_LEFT || Key == ui::VK_RIGHT || Key == ui::VK_UP || Key == ui::VK_DOWN;
}
}  // namespace

// Start values are set before the change handlers are attached, because the handlers use
// sBallastStatistic, which is made last.
TStatisticForm::TStatisticForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("StatisticForm");
  SetCaption("Геометрия частиц");
  SetBorderStyle(ui::bsSingle);
  SetClientSize(456, 406);
  Position = ui::poScreenCenter;

  auto* lbNum = NewControl<ui::TLabel>(this, this, "lbNum", 8, 12, 228, 16);
  lbNum->SetCaption("Числов вариантов количества вершин");
  rxsenNum = NewControl<ui::TRxSpinEdit>(this, this, "rxsenNum", 238, 8, 60, 22);
  rxsenNum->SetValue(1);
  rxsenNum->OnChange = [this](TObject*) { rxsenNumChange(); };
  sbOpen = NewControl<ui::TSpeedButton>(this, this, "sbOpen", 300, 8, 24, 24);
  sbOpen->SetIconName("document-open");
  sbOpen->SetHint("Прочитать гистограмму из файла");
  sbOpen->ShowHint = true;
  sbOpen->OnClick = [this](TObject*) { sbOpenClick(); };
  sbSave = NewControl<ui::TSpeedButton>(this, this, "sbSave", 308, 8, 24, 24);
  sbSave->SetIconName("document-save");
  sbSave->SetHint("Записать гистограмму в файл");
  sbSave->ShowHint = true;
  sbSave->OnClick = [this](TObject*) { sbSaveClick(); };
  bOK = NewControl<ui::TButton>(this, this, "bOK", 336, 4, 86, 24);
  bOK->SetCaption("OK");
  bOK->OnClick = [this](TObject*) { bOKClick(); };
  bCancel = NewControl<ui::TButton>(this, this, "bCancel", 336, 30, 86, 24);
  bCancel->SetCaption("Cancel");
  bCancel->OnClick = [this](TObject*) { bCancelClick(); };

  sgN = NewControl<ui::TStringGrid>(this, this, "sgN", 8, 58, 412, 84);
  // One row each for vertex count, ratio and density. Column 0 is fixed for the captions, so
  // variant k sits in column k + 1 throughout the class.
  sgN->SetRowCount(3);
  sgN->SetColCount(2);
  sgN->SetFixedRows(0);
  sgN->SetFixedCols(1);
  sgN->SetOptions(sgN->Options() + ui::TGridOptions{ui::goEditing, ui::goTabs, ui::goRowSizing, ui::goColSizing});
  sgN->SetCells(0, 0, "Vertex count");
  sgN->SetCells(0, 1, "Ratio");
  sgN->SetCells(0, 2, "Density");
  sgN->SetColWidths(0, 90);
  // Handled on key release, since SelectNumOfVertices reads the grid's current column and the key
  // press is what moves it.
  sgN->OnKeyUp = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (IsGridKey(Key)) SelectNumOfVertices();
  };
  sgN->OnMouseDown = [this](TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
    if (Button == ui::mbLeft) SelectNumOfVertices();
  };
  sgN->OnExit = [this](TObject*) { ReadVariants(); };

  auto* lbV = NewControl<ui::TLabel>(this, this, "lbVertices", 8, 152, 120, 16);
  lbV->SetCaption("Количество вершин:");
  lbNumOfVertices = NewControl<ui::TLabel>(this, this, "lbNumOfVertices", 132, 152, 40, 16);
  lbNumOfVertices->SetColor(ui::clRed);
  lbNumOfVertices->Font().SetColor(ui::clWhite);
  lbNumOfVertices->Font().SetStyle(ui::TFontStyles{ui::fsBold});
  auto* lbIrr = NewControl<ui::TLabel>(this, this, "lbIrregularity", 190, 152, 110, 16);
  lbIrr->SetCaption("Нерегулярность:");
  ebIrregularity = NewControl<ui::TEdit>(this, this, "ebIrregularity", 302, 148, 60, 22);
  ebIrregularity->OnExit = [this](TObject*) { ebIrregularityExit(); };
  ebIrregularity->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) ebIrregularityExit();
  };
  cbConvex = NewControl<ui::TCheckBox>(this, this, "cbConvex", 8, 176, 110, 20);
  cbConvex->SetCaption("Выпуклость");
  cbConvex->OnClick = [this](TObject*) { cbConvexClick(); };
  cbCircle = NewControl<ui::TCheckBox>(this, this, "cbCircle", 130, 176, 80, 20);
  cbCircle->SetCaption("Круг");
  cbCircle->OnClick = [this](TObject*) { cbCircleClick(); };
  auto* lbR = NewControl<ui::TLabel>(this, this, "lbR", 8, 204, 130, 16);
  lbR->SetCaption("Характерный размер:");
  cbR = NewControl<ui::TComboBox>(this, this, "cbR", 140, 200, 130, 22);
  cbR->SetStyle(ui::csDropDownList);
  cbR->Items().Add("горизонтальный");
  cbR->Items().Add("вертикальный");
  cbR->SetItemIndex(0);
  // Switching the axis changes which class sizes are listed; the histogram itself is not altered.
  cbR->OnChange = [this](TObject*) { UpdateOverallDimension(); };
  auto* lbRNum = NewControl<ui::TLabel>(this, this, "lbRNum", 274, 204, 110, 16);
  lbRNum->SetCaption("Кол-во элементов:");
  rxseRNum = NewControl<ui::TRxSpinEdit>(this, this, "rxseRNum", 386, 200, 60, 22);
  rxseRNum->SetValue(1);
  rxseRNum->OnChange = [this](TObject*) { rxseRNumChange(); };
  auto* lbEl = NewControl<ui::TLabel>(this, this, "lbElements", 8, 232, 70, 16);
  lbEl->SetCaption("Элементы:");
  sgOverallDimensionR = NewControl<ui::TStringGrid>(this, this, "sgOverallDimensionR", 80, 228, 340, 26);
  sgOverallDimensionR->SetRowCount(1);
  sgOverallDimensionR->SetColCount(1);
  sgOverallDimensionR->SetFixedRows(0);
  sgOverallDimensionR->SetFixedCols(0);
  sgOverallDimensionR->SetOptions(sgOverallDimensionR->Options() + ui::TGridOptions{ui::goEditing, ui::goTabs});
  sgOverallDimensionR->OnExit = [this](TObject*) { ReadClassSizes(); };
  sgOverallDimensionR->OnKeyUp = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_TAB) ReadClassSizes();
  };
  sgOverallDimensionR->OnMouseDown = [this](TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
    if (Button == ui::mbLeft) ReadClassSizes();
  };

  auto* lbH = NewControl<ui::TLabel>(this, this, "lbHistogram", 8, 262, 250, 16);
  lbH->SetCaption("Гистограмма характерных размеров");
  // X classes run across and Y classes down, with their sizes in the fixed first row and column,
  // so weight (i, j) is in cell (i + 1, j + 1).
  sgOverallDimension = NewControl<ui::TStringGrid>(this, this, "sgOverallDimension", 8, 282, 412, 116);
  sgOverallDimension->SetDefaultColWidth(60);
  sgOverallDimension->SetRowCount(2);
  sgOverallDimension->SetColCount(2);
  sgOverallDimension->SetFixedRows(1);
  sgOverallDimension->SetFixedCols(1);
  sgOverallDimension->SetOptions(sgOverallDimension->Options() + ui::TGridOptions{ui::goEditing, ui::goTabs});
  sgOverallDimension->OnExit = [this](TObject*) { ReadWeights(); };
  sgOverallDimension->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_TAB || Key == ui::VK_RETURN) ReadWeights();
  };
  sgOverallDimension->OnMouseDown = [this](TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
    if (Button == ui::mbLeft) ReadWeights();
  };

  // Starts with one variant, so the window works before SetBallastStatistic supplies the real
  // data.
  sBallastStatistic = std::make_unique<TBallastStatistic>(1);
}

TStatisticForm::~TStatisticForm() {
  if (StatisticForm == this) StatisticForm = nullptr;
}

// Clamps the index on the way, so callers may leave it out of range: -1 from the caption column
// becomes 0, and 5 with three variants becomes 2. Null means there are no variants.
T2DHistogram* TStatisticForm::Current() {
  const int n = sBallastStatistic->NumOfNumOfVerticies();
  if (n <= 0) return nullptr;
  fCurrentNumOfVertex = std::clamp(fCurrentNumOfVertex, 0, n - 1);
  return &sBallastStatistic->GetOverallDimensions(fCurrentNumOfVertex);
}

// Copies the statistics for editing and remembers the source, which must live until OK writes back
// to it. A null argument changes nothing, and an earlier source stays.
void TStatisticForm::SetBallastStatistic(TBallastStatistic* Statistic) {
  if (!Statistic) return;
  sBallastStatistic->Assign(*Statistic);
  fBallastStatistic = Statistic;
  fCurrentNumOfVertex = 0;
  Update();
}

// The variants grid goes first, because UpdateOverallDimension takes the vertex count for its
// label from that grid's cells.
void TStatisticForm::Update() {
  UpdateNumOfVerices();
  UpdateOverallDimension();
}

// Writes the variants into the grid. With Updating set, the change that rxsenNum reports for the
// new value is ignored by rxsenNumChange.
void TStatisticForm::UpdateNumOfVerices() {
  if (Updating) return;
  Updating = true;
  TBallastStatistic& s = *sBallastStatistic;
  const int n = s.NumOfNumOfVerticies();
  rxsenNum->SetValue(n);
  // The selection is moved back before the columns shrink. With n variants the last column is n,
  // so going from five variants to three moves column 5 to column 3.
  if (sgN->Col() > n && n >= 1) sgN->SetCol(n);
  sgN->SetColCount(n + 1);
  for (int k = 0; k < n; ++k) {
    sgN->SetCells(k + 1, 0, Number(s.GetNumOfVerticies(k)));
    sgN->SetCells(k + 1, 1, Number(s.GetNumOfVerticiesFrecuencies(k)));
    sgN->SetCells(k + 1, 2, Number(s.Densities.GetValues(k)));
  }
  Updating = false;
}

// Shows the selected variant's histogram. Filling the spin edit and the check boxes could call
// their handlers, which would store half-updated values; they return while Updating is set.
void TStatisticForm::UpdateOverallDimension() {
  if (Updating) return;
  Updating = true;
  lbNumOfVertices->SetCaption(" " + sgN->Cells(sgN->Col(), 0) + " ");
  const int axis = cbR->ItemIndex() == 1 ? 1 : 0;
  if (T2DHistogram* h = Current()) {
    const int classes = h->GetCounts(axis);
    // The grid keeps at least one column even when the axis has no classes.
    sgOverallDimensionR->SetColCount(std::max(classes, 1));
    sgOverallDimension->SetColCount(h->CountX() + 1);
    sgOverallDimension->SetRowCount(h->CountY() + 1);
    rxseRNum->SetValue(classes);
    ebIrregularity->SetText(Number(h->Irregularity));
    cbConvex->SetChecked(h->Convexity);
    cbCircle->SetChecked(h->IsCircle);
    // The row of class sizes follows the axis chosen in cbR, whereas the histogram grid below
    // shows both axes.
    const T1DHistogram& serial = axis == 0 ? h->X : h->Y;
    for (int i = 0; i < classes; ++i) sgOverallDimensionR->SetCells(i, 0, Number(serial.GetValues(i)));
    for (int i = 0; i < h->CountX(); ++i) sgOverallDimension->SetCells(i + 1, 0, Number(h->GetX(i)));
    for (int j = 0; j < h->CountY(); ++j) sgOverallDimension->SetCells(0, j + 1, Number(h->GetY(j)));
    for (int i = 0; i < h->CountX(); ++i)
      for (int j = 0; j < h->CountY(); ++j) sgOverallDimension->SetCells(i + 1, j + 1, Number(h->GetFrequencies(i, j)));
  }
  Updating = false;
}

// Resizes the copy to the number entered, at least 1 and rounded to a whole: 2.6 gives three
// variants and four grid columns. Update then shows what the copy holds after the resize.
void TStatisticForm::rxsenNumChange() {
  if (Updating) return;
  if (rxsenNum->Value() < 1) {
    rxsenNum->SetValue(1);
  } else {
    sgN->SetColCount(int(std::lround(rxsenNum->Value())) + 1);
  }
  sBallastStatistic->SetNumOfNumOfVerticies(std::max(1, int(std::lround(rxsenNum->Value()))));
  Update();
}

// Stores the variants grid in the copy. The smaller of the two counts is the limit, so neither a
// missing column nor a missing variant is touched while they differ.
void TStatisticForm::ReadVariants() {
  TBallastStatistic& s = *sBallastStatistic;
  const int n = std::min(s.NumOfNumOfVerticies(), sgN->ColCount() - 1);
  for (int k = 0; k < n; ++k) {
    s.SetNumOfVerticies(k, LeadingNumber(sgN->Cells(k + 1, 0)));
    s.SetNumOfVerticiesFrecuencies(k, LeadingNumber(sgN->Cells(k + 1, 1)));
    s.Densities.SetValues(k, LeadingNumber(sgN->Cells(k + 1, 2)));
  }
}

// The typed cells are stored before the lower controls are redrawn for the new column. The caption
// column gives -1, which Current() turns into the first variant.
void TStatisticForm::SelectNumOfVertices() {
  fCurrentNumOfVertex = sgN->Col() - 1;
  ReadVariants();
  UpdateOverallDimension();
}

// Changes the number of classes on the axis chosen in cbR, for the selected variant; the redraw
// then resizes the histogram grid to match.
void TStatisticForm::rxseRNumChange() {
  if (Updating) return;
  if (rxseRNum->Value() < 1) rxseRNum->SetValue(1);
  T2DHistogram* h = Current();
  if (!h) return;
  const int count = std::max(1, int(std::lround(rxseRNum->Value())));
  if (cbR->ItemIndex() == 1)
    h->SetCountY(count);
  else
    h->SetCountX(count);
  UpdateOverallDimension();
}

// Stores the class sizes of the chosen axis, then redraws, because the same sizes are the headings
// of the histogram grid.
void TStatisticForm::ReadClassSizes() {
  T2DHistogram* h = Current();
  if (!h) return;
  T1DHistogram& serial = cbR->ItemIndex() == 1 ? h->Y : h->X;
  const int n = std::min(serial.Count(), sgOverallDimensionR->ColCount());
  for (int i = 0; i < n; ++i) serial.SetValues(i, LeadingNumber(sgOverallDimensionR->Cells(i, 0)));
  UpdateOverallDimension();
}

// Stores the weights within both the histogram's and the grid's bounds. The redraw replaces each
// typed text by the number that was read from it.
void TStatisticForm::ReadWeights() {
  T2DHistogram* h = Current();
  if (!h) return;
  for (int i = 0; i < h->CountX() && i + 1 < sgOverallDimension->ColCount(); ++i)
    for (int j = 0; j < h->CountY() && j + 1 < sgOverallDimension->RowCount(); ++j)
      h->SetFrequencies(i, j, LeadingNumber(sgOverallDimension->Cells(i + 1, j + 1)));
  UpdateOverallDimension();
}

void TStatisticForm::ebIrregularityExit() {
  if (T2DHistogram* h = Current()) h->Irregularity = LeadingNumber(ebIrregularity->Text());
}

// The guard matters when another variant is selected: UpdateOverallDimension then sets the box
// itself, and that is no choice of the user.
void TStatisticForm::cbConvexClick() {
  if (Updating) return;
  if (T2DHistogram* h = Current()) h->Convexity = cbConvex->Checked();
}

void TStatisticForm::cbCircleClick() {
  if (Updating) return;
  if (T2DHistogram* h = Current()) h->IsCircle = cbCircle->Checked();
}

// The one place where the caller's statistics change. Without a source the window just closes with
// mrOk.
void TStatisticForm::bOKClick() {
  if (fBallastStatistic) fBallastStatistic->Assign(*sBallastStatistic);
  SetModalResult(platform::mrOk);
}

// The edits are dropped with the private copy; the source was not touched.
void TStatisticForm::bCancelClick() { SetModalResult(platform::mrCancel); }

// Saves the edited copy, including changes not yet confirmed with OK. False means the dialog was
// left without a choice.
bool TStatisticForm::sbSaveClick() {
  std::string dir = base::GetModelDirectory(), name;
  if (!base::SelectFileToSave(dir, name, "*.bst", 0)) return false;
  base::LastDialogDirectory = dir;
  sBallastStatistic->SaveToFile(IncludeTrailingPathDelimiter(dir) + name);
  return true;
}

// Loads into the copy, so the caller's statistics still wait for OK. False covers both a cancelled
// dialog and a file that was refused.
bool TStatisticForm::sbOpenClick() {
  std::string dir = base::GetModelDirectory(), name;
  if (!base::SelectFileToOpen(dir, name, "*.bst", "bst", true, 0)) return false;
  base::LastDialogDirectory = dir;
  // A file that cannot be read leaves the copy as it was.
  TBallastStatistic read(1);
  read.Assign(*sBallastStatistic);
  // (A block refused is told with its place by the reading.)
  if (!read.LoadFromFile(IncludeTrailingPathDelimiter(dir) + name)) return false;
  sBallastStatistic->Assign(read);
  // The loaded statistics may have fewer variants, so the selection starts again from the first.
  fCurrentNumOfVertex = 0;
  Update();
  return true;
}

}  // namespace zq::modules::ballast
