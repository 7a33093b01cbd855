/*
 * Shows a list of windows and brings the chosen one to the front on a click or Enter.
 * SetWindowList matches the rows to the given windows, and each row keeps its window's pointer in
 * Data without owning it. Row i uses image i of ImageList, so rows and images have to be added and
 * removed together. SetActiveForm and the input handlers follow the stored pointers, so a
 * destroyed window must first be taken out through SetWindowList.
 */
#include "base/ui/WindowListForm.h"

#include <algorithm>

#include <QImage>

#include "base/ui/IconsUnit.h"

namespace zq::base {

namespace {

// A small window: a frame with a title band.
ui::TBitmap DefaultWindowIcon() {
  ui::TBitmap b(16, 16);
  ui::TCanvas& c = b.Canvas();
  c.Brush.Color = ui::clWhite;
  c.FillRect({0, 0, 16, 16});
  c.Brush.Color = ui::TColor(0x804000);
  c.FillRect({1, 2, 15, 5});
  c.Brush.Color = ui::clGray;
  c.FrameRect({1, 2, 15, 14});
  return b;
}

}  // namespace

TWindowListForm::TWindowListForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("WindowListForm");
  SetCaption("Список окон");
  HelpContext = 2166;
  SetFormStyle(ui::fsStayOnTop);
  SetBorderIcons({ui::biSystemMenu});
  SetClientSize(314, 178);
  ImageList = new ui::TImageList(this, 16, 16);
  ImageList->SetName("ImageList");
  ImageList1 = new ui::TImageList(this, 16, 16);
  ImageList1->SetName("ImageList1");
  ImageList1->Add(DefaultWindowIcon());
  ListView = new ui::TListView(this);
  ListView->SetName("ListView");
  ListView->SetParent(this);
  ListView->SetAlign(ui::alClient);
  ListView->SetViewStyle(ui::vsReport);
  // One column without a header, sized to the text.
  ListView->SetShowColumnHeaders(false);
  ListView->SmallImages = ImageList;
  ListView->HelpContext = 19;
  ListView->OnClick = [this](TObject*) { ListViewClick(); };
  ListView->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { ListViewKeyDown(Key); };
  // Index 10 exists only if the list holds at least 11 images; otherwise the form keeps its
  // default icon.
  if (base::IconsDataModule && base::IconsDataModule->IconsList->Count() > 10) {
    ui::TBitmap icon;
    if (base::IconsDataModule->IconsList->GetBitmap(10, icon)) SetIcon(icon);
  }
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    // The form frees itself after closing, so it must be created with new. Destroying makes
    // ListViewClick ignore clicks that still arrive until then.
    Action = ui::caFree;
    Destroying = true;
  };
}

TWindowListForm::~TWindowListForm() {
  MarkDestroying();
  // Called while the rows and image lists still exist, so the handler can still use them.
  if (OnWindowDestroy) OnWindowDestroy(this);
  Destroying = true;
  ListView->ClearItems();
  ImageList->Clear();
  ImageList1->Clear();
}

namespace {
void BringForward(ui::TCustomForm* Window) {
  Window->BringToFront();
  Window->ActivateForFocus();
}
}  // namespace

// Returns the index of the row that holds Window, or -1, by a linear search that compares pointers
// only.
int TWindowListForm::RowOf(const ui::TCustomForm* Window) const {
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (ListView->Items(i)->Data == Window) return i;
  return -1;
}

void TWindowListForm::SetWindowList(const std::vector<ui::TCustomForm*>& List) {
  fWindowList = List;
  ListView->BeginUpdate();
  for (ui::TCustomForm* w : fWindowList) {
    // Windows already listed keep their row, so a window given twice gets only one.
    if (RowOf(w) >= 0) continue;
    ui::TListItem* row = ListView->AddItem(w->Caption());
    row->Data = w;
    ui::TBitmap icon;
    if (ImageList1->Count() > 0) ImageList1->GetBitmap(0, icon);
    // Both the row and its image go to the end, which keeps their indexes equal. A window without
    // an icon gets the stock one from ImageList1.
    const int image = ImageList->Add(w->Icon().Empty() ? icon : w->Icon());
    row->SetImageIndex(image);
  }
  for (int i = 0; i < ListView->ItemCount();) {
    // The window may already be destroyed, so the pointer is only compared here and never
    // followed.
    auto* w = static_cast<ui::TCustomForm*>(ListView->Items(i)->Data);
    if (std::find(fWindowList.begin(), fWindowList.end(), w) != fWindowList.end()) {
      ++i;
      continue;
    }
    // The next row moves into place i, so i does not advance. If B leaves A, B, C, row 1 and image
    // 1 go and C becomes row 1; the loop below then changes its image index from 2 to 1.
    ListView->DeleteItem(i);
    if (i < ImageList->Count()) ImageList->Delete(i);
  }
  for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetImageIndex(i);
  ListView->AutoSizeColumns();
  ListView->EndUpdate();
}

void TWindowListForm::SetActiveForm(ui::TCustomForm* Form) {
  for (int i = 0; i < ListView->ItemCount(); ++i) {
    auto* w = static_cast<ui::TCustomForm*>(ListView->Items(i)->Data);
    // Disabled windows, such as those blocked by a modal dialog, are drawn as cut.
    ListView->Items(i)->SetCut(!w->Enabled());
  }
  const int row = RowOf(Form);
  if (row >= 0) ListView->Items(row)->SetSelected(true);
}

void TWindowListForm::RefreshCaptions() {
  for (size_t i = 0; i < fWindowList.size() && int(i) < ListView->ItemCount(); ++i)
    ListView->Items(int(i))->SetCaption(fWindowList[i]->Caption());
}

void TWindowListForm::ListViewClick() {
  if (Destroying) return;
  ui::TListItem* row = ListView->Selected();
  if (!row) return;
  auto* w = static_cast<ui::TCustomForm*>(row->Data);
  w->SetVisible(true);
  // A disabled window is made visible but not activated, because it could not take input.
  if (w->Enabled()) BringForward(w);
}

void TWindowListForm::ListViewKeyDown(uint16_t& Key) {
  // 13 is the key code of Enter; Key is left unchanged in every case.
  if (Key != 13) return;
  ui::TListItem* row = ListView->Selected();
  if (!row) return;
  auto* w = static_cast<ui::TCustomForm*>(row->Data);
  if (w->Enabled()) BringForward(w);
}

}  // namespace zq::base
