/*
 * Shows the recording settings for XVA files and the list of such files in the model folder, which
 * can be replayed, deleted or given a new date. The controls mirror global settings: ReadSettings
 * and FillList copy these into the controls, and the change handlers write them back unless
 * fFilling is set. A click in the list copies the file name to edXVAForRun, and the start button
 * replays the file named there. The replay borrows the live model, so its state is saved to
 * temporary files before and loaded again after. A file's age relative to input.dat decides its
 * icon, which the menu's bulk deletion also relies on.
 */
#include "simshell/ui/XVAFilesPage.h"

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ProcessIndicator.h"
#include "platform/rtl/Format.h"
#include "platform/ui/ImgList.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/SimWindows.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/XVAReplay.h"

namespace zq::simshell {

using namespace ui;
namespace fs = std::filesystem;

namespace {

// Stands in edXVAForRun until a row is clicked; btnStartXVAClick compares with it to refuse a
// start.
constexpr const char* NoFile = "(NONE)";

// The file's modification time; false when it has none (missing).
bool FileTime(const fs::path& Path, fs::file_time_type& Time) {
  // The error_code form does not throw for a missing file, so callers can treat "no time" as an
  // ordinary case.
  std::error_code ec;
  Time = fs::last_write_time(Path, ec);
  return !ec;
}

// Image 0: a sheet (a file newer than the model); 1: a sheet with a clock
// (an old one).
void AddAgeImages(TImageList& Images) {
  // The order of the loop fixes the image indexes: 0 for new, 1 for old, as FillList and the menu
  // use them.
  for (int old = 0; old <= 1; ++old) {
    TBitmap b(16, 16);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clWhite;
    c.FillRect({0, 0, 16, 16});
    c.Pen.Color = clBlack;
    c.Brush.Color = old ? clSilver : clWhite;
    c.Rectangle(3, 1, 13, 15);
    if (old) {
      c.Brush.Color = clYellow;
      c.Ellipse(6, 6, 15, 15);
      c.MoveTo(10, 8);
      c.LineTo(10, 11);
      c.LineTo(12, 11);
    } else {
      for (int y = 4; y <= 11; y += 3) {
        c.MoveTo(5, y);
        c.LineTo(11, y);
      }
    }
    c.Flush();
    // White is the mask colour, so the background around the sheet is transparent in the list.
    Images.AddMasked(b, clWhite);
  }
}

}  // namespace

TXVAFilesPage::TXVAFilesPage(TComponent* Owner) : TPanel(Owner) {
  // Held during construction so that setting up a control does not write its initial value into
  // the global settings.
  fFilling = true;
  SetName("XVAFilesPage");
  SetBevelOuter(bvNone);
  SetCaption("");

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName("GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetAlign(alTop);
  GroupBox1->SetHeight(96);
  GroupBox1->SetCaption("XVA-файл для текущего интегрирования");
  chkXVA = new TCheckBox(this);
  chkXVA->SetName("chkXVA");
  chkXVA->SetParent(GroupBox1);
  chkXVA->SetCaption("включить");
  chkXVA->SetHint("Включить/Выключить режим записи результатов в XVA файл");
  chkXVA->ShowHint = true;
  chkXVA->SetBounds(8, 20, 120, 20);
  edXVA = new TEdit(this);
  edXVA->SetName("edXVA");
  edXVA->SetParent(GroupBox1);
  edXVA->SetHint("Задание имени XVA - файла");
  edXVA->ShowHint = true;
  edXVA->SetBounds(130, 18, 300, 22);
  chkDoubleXVA = new TCheckBox(this);
  chkDoubleXVA->SetName("chkDoubleXVA");
  chkDoubleXVA->SetParent(GroupBox1);
  chkDoubleXVA->SetCaption("Двойная точность");
  chkDoubleXVA->SetBounds(8, 50, 200, 20);
  // Takes effect on the global at once, with no separate apply step; the name can be edited only
  // while recording is on.
  chkXVA->OnClick = [this](TObject*) {
    if (fFilling) return;
    sim::SaveXVA = chkXVA->Checked();
    edXVA->SetEnabled(sim::SaveXVA);
  };
  edXVA->OnChange = [this](TObject*) {
    if (!fFilling) sim::XVAName = edXVA->Caption();
  };
  chkDoubleXVA->OnClick = [this](TObject*) {
    if (!fFilling) sim::DoubleXVA = chkDoubleXVA->Checked();
  };

  gbXVARun = new TGroupBox(this);
  gbXVARun->SetName("gbXVARun");
  gbXVARun->SetParent(this);
  gbXVARun->SetAlign(alClient);
  gbXVARun->SetCaption("Ранее рассчитанные XVA-файлы");
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(gbXVARun);
  Panel2->SetAlign(alBottom);
  Panel2->SetHeight(56);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetCaption("");
  btnStartXVA = new TButton(this);
  btnStartXVA->SetName("btnStartXVA");
  btnStartXVA->SetParent(Panel2);
  btnStartXVA->SetCaption("Старт");
  btnStartXVA->SetHint("Запуск выделенного XVA файла");
  btnStartXVA->ShowHint = true;
  // Stays disabled until ListView1Click has put a file name into edXVAForRun.
  btnStartXVA->SetEnabled(false);
  btnStartXVA->OnClick = [this](TObject*) { btnStartXVAClick(); };
  lbInterval = new TLabel(this);
  lbInterval->SetParent(Panel2);
  lbInterval->SetCaption("Интервал");
  edXVAForRun = new TEdit(this);
  edXVAForRun->SetName("edXVAForRun");
  edXVAForRun->SetParent(Panel2);
  edXVAForRun->SetReadOnly(true);
  edXVAForRun->SetHint("Выбранный XVA файл");
  edXVAForRun->ShowHint = true;
  edXVAForRun->SetCaption(NoFile);
  seXVAStep = new TRxSpinEdit(this);
  seXVAStep->SetName("seXVAStep");
  seXVAStep->SetParent(Panel2);
  seXVAStep->SetHint("Число точек, через которое происходит отображение расчета");
  seXVAStep->ShowHint = true;
  seXVAStep->SetMinValue(1);
  seXVAStep->SetMaxValue(1000000);
  seXVAStep->SetValue(1);
  seXVAStep->OnChange = [this](TObject*) { seXVAStepChange(); };
  chkForceComputation = new TCheckBox(this);
  chkForceComputation->SetName("chkForceComputation");
  chkForceComputation->SetParent(Panel2);
  chkForceComputation->SetCaption("Расчет сил");
  chkForceComputation->OnClick = [this](TObject*) {
    if (!fFilling) XVAReplayForces = chkForceComputation->Checked();
  };
  Panel2->OnResize = [this](TObject*) { Panel2Resize(); };

  Images = new TImageList(this, 16, 16);
  AddAgeImages(*Images);
  ListView1 = new TListView(this);
  ListView1->SetName("ListView1");
  ListView1->SetParent(gbXVARun);
  // The list fills the group below its caption and above the panel.
  gbXVARun->OnResize = [this](TObject*) {
    // The top 18 pixels are left to the group's caption. A group 300 high with the panel's 56
    // gives a list of 300 - 18 - 56 - 2 = 224.
    ListView1->SetBounds(2, 18, gbXVARun->Width() - 4, gbXVARun->Height() - 18 - Panel2->Height() - 2);
    Panel2Resize();
  };
  ListView1->SetViewStyle(vsReport);
  ListView1->AddColumn("Имя файла", 300);
  ListView1->ReadOnly = true;
  ListView1->SmallImages = Images;
  ListView1->OnClick = [this](TObject*) { ListView1Click(); };
  ListView1->OnDblClick = [this](TObject*) { ListView1DblClick(); };
  puXVA = new TPopupMenu(this);
  puXVA->SetName("puXVA");
  // The tag selects the branch in miXVAClick, so the numbers below and the cases there must agree.
  auto item = [this](const char* Name, const char* Caption, int Tag) {
    TMenuItem* m = puXVA->Items()->AddItem(Caption);
    m->SetName(Name);
    m->Tag = Tag;
    m->OnClick = [this, m](TObject*) { miXVAClick(m); };
    return m;
  };
  N1 = item("N1", "Удалить старые файлы", 0);
  N2 = item("N2", "Удалить все файлы", 1);
  N3 = item("N3", "Удалить выделенный файл", 2);
  N4 = item("N4", "Обновить дату для старых файлов", 3);
  ListView1->SetPopupMenu(puXVA);

  // Runs while fFilling is still set. FillList comes last because it needs the list, its images
  // and the step edit.
  ReadSettings();
  fFilling = false;
  Panel2Resize();
  FillList();
}

void TXVAFilesPage::ReadSettings() {
  // The previous value is put back at the end, so the call from the constructor does not end the
  // constructor's own protection.
  const bool old = fFilling;
  fFilling = true;
  chkXVA->SetChecked(sim::SaveXVA);
  chkDoubleXVA->SetChecked(sim::DoubleXVA);
  // The drill-string dynamics sets the precision itself.
  chkDoubleXVA->SetEnabled(!sim::ModelFlag1);
  edXVA->SetCaption(sim::XVAName);
  edXVA->SetEnabled(sim::SaveXVA);
  chkForceComputation->SetChecked(XVAReplayForces);
  fFilling = old;
}

std::string TXVAFilesPage::ModelFolder() const { return sim::ModelFolder; }

// A file that cannot be dated counts as old, while a missing input.dat makes no existing file old.
// Equal times count as old, since only a file strictly newer than the model is current.
bool TXVAFilesPage::IsOld(const std::string& Name) const {
  fs::file_time_type file, model;
  if (!FileTime(fs::path(ModelFolder()) / Name, file)) return true;
  if (!FileTime(fs::path(ModelFolder()) / "input.dat", model)) return false;
  return !(model < file);
}

// Rebuilds the list from the folder, so files added or removed since then appear only after
// another call. Without a model folder the list is simply empty.
void TXVAFilesPage::FillList() {
  ListView1->BeginUpdate();
  ListView1->ClearItems();
  std::vector<std::string> names;
  if (!ModelFolder().empty())
    if (std::unique_ptr<base::TFoundFiles> found =
            base::FindFilesToList((fs::path(ModelFolder()) / "*.xva").string(), 0))
      for (int i = 0; i < found->Count(); ++i) names.push_back((*found)[i]);
  // Sorted here so that the row order does not depend on the order of the search.
  std::sort(names.begin(), names.end());
  fFilling = true;
  // The flag keeps seXVAStepChange from writing the shown value back into XVAReplayStep.
  seXVAStep->SetValue(XVAReplayStep);
  fFilling = false;
  // The age is judged once, here; the icon then stands for it until the list is refilled or
  // RefreshDate changes it.
  for (const std::string& n : names) ListView1->AddItem(n)->SetImageIndex(IsOld(n) ? 1 : 0);
  ListView1->EndUpdate();
  edXVA->SetEnabled(sim::SaveXVA);
}

void TXVAFilesPage::ListView1Click() {
  TListItem* item = ListView1->Selected();
  // A click beside the rows keeps the earlier choice and the state of the button.
  if (!item) return;
  edXVAForRun->SetCaption(item->Caption());
  btnStartXVA->SetEnabled(true);
}

void TXVAFilesPage::ListView1DblClick() {
  if (!ListView1->Selected()) return;
  // The file name has to be taken over first, because the start reads the edit and not the list.
  ListView1Click();
  btnStartXVAClick();
}

void TXVAFilesPage::btnStartXVAClick() {
  const std::string f = edXVAForRun->Caption();
  if (f == NoFile || f.empty()) return;
  const fs::path folder(ModelFolder());
  // 1. A file older than the model is asked about.
  fs::file_time_type fileTime, modelTime;
  // The question comes only when both times are known and the file is strictly older. With equal
  // times the replay starts without asking, although the list shows the file as old.
  if (FileTime(folder / f, fileTime) && FileTime(folder / "input.dat", modelTime) && fileTime < modelTime)
    if (base::ShowProgramMessage(Format(base::LocalisedStrings(429), {f}), base::mtConfirmation,
                                 {base::mbYes, base::mbNo}, 0, false) != platform::mrYes)
      return;
  // 2. The window out of the way while the replay shows the model.
  const bool shown = Window && Window->Visible();
  if (shown) Window->Widget()->showMinimized();
  if (Window) Window->SetEnabled(false);
  // 3. The state of the model.
  const std::string tmpXv = (folder / "tmp.xv").string(), tmpXvp = (folder / "tmp.xvp").string();
  // Both saves must come before the next step, since ReadParFile replaces identifier values of the
  // live model. Step 7 reads the two files back.
  results::SaveXvFile(folder.string(), "tmp.xv", false);
  results::SaveParFile(tmpXvp, true);
  // 4. The identifier values of the run that wrote the file.
  std::string base = f;
  // "run1.xva" becomes "run1", which gives "run1.xvp" below. The length test keeps the subtraction
  // from wrapping round for a short name.
  if (base.size() >= 4 && base.find(".xva") != std::string::npos) base.resize(base.size() - 4);
  const fs::path par = folder / (base + ".xvp");
  // Without a parameter file the replay runs with the model's present identifier values.
  if (fs::exists(par)) {
    results::ReadParFile(par.string(), nullptr, nullptr, nullptr);
    // Lets the listener follow the changed values; it is called again after they are restored.
    if (OnIdentifiersRead) OnIdentifiersRead(this);
  }
  // 5. The replay in the windows, which are not cleared before it.
  sim::ResultWindows().PrepareWindowsForRun(false, false);
  ReplayXVAFile((folder / f).string(), false);
  sim::ResultWindows().PrepareWindowsForRun(true, true);
  // 6.
  fFilling = true;
  // Shows the step as it stands after the replay; the flag keeps this from counting as user input.
  seXVAStep->SetValue(XVAReplayStep);
  fFilling = false;
  // 7. The state before the replay.
  if (fs::exists(tmpXv)) {
    results::LoadXvFile(folder.string(), "tmp.xv", false, true);
    std::error_code ec;
    // A failed removal is ignored, as the state has already been loaded.
    fs::remove(tmpXv, ec);
  }
  if (fs::exists(tmpXvp)) {
    results::ReadParFile(tmpXvp, nullptr, nullptr, nullptr);
    if (OnIdentifiersRead) OnIdentifiersRead(this);
    std::error_code ec;
    fs::remove(tmpXvp, ec);
  }
  // 8.
  if (Window) Window->SetEnabled(true);
  if (shown) Window->Widget()->showNormal();
  // The replay is over, so the model's time is set back to zero.
  if (sim::MainObject) sim::MainObject->SetMOTime(0);
}

void TXVAFilesPage::seXVAStepChange() {
  if (fFilling) return;
  // Rounds to the nearest whole step by adding a half before the cut: 2.5 gives 3 and 2.4 gives 2.
  // Anything that ends below 1, such as 0.3, is stored as 1.
  const int step = int(seXVAStep->Value() + (seXVAStep->Value() < 0 ? -0.5 : 0.5));
  XVAReplayStep = step < 1 ? 1 : step;
}

// Deletes the file first and the row last, so a failure leaves the row in place. The result tells
// deleteWhere whether the following rows have moved up.
bool TXVAFilesPage::DeleteRow(int Row) {
  if (Row < 0 || Row >= ListView1->ItemCount()) return false;
  const std::string name = ListView1->Items(Row)->Caption();
  const fs::path path = fs::path(ModelFolder()) / name;
  std::error_code ec;
  // remove returns false without an error code when the file does not exist, so a file already
  // gone is reported as well.
  if (!fs::remove(path, ec) || ec) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(431), {path.string()}), base::mtError, {base::mbOK}, 0,
                             false);
    return false;
  }
  // The parameter file: the name with its last character 'p'.
  std::string par = name;
  if (!par.empty()) {
    // "run1.xva" becomes "run1.xvp". The result is not checked, because a run need not have a
    // parameter file.
    par.back() = 'p';
    fs::remove(fs::path(ModelFolder()) / par, ec);
  }
  ListView1->DeleteItem(Row);
  return true;
}

bool TXVAFilesPage::RefreshDate(int Row) {
  if (Row < 0 || Row >= ListView1->ItemCount()) return false;
  const fs::path path = fs::path(ModelFolder()) / ListView1->Items(Row)->Caption();
  // Only the date changes: the content is never written.
  std::error_code ec;
  // A missing file gets an explicit error, so it takes the same message path as a failed date
  // change.
  if (fs::exists(path, ec)) fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
  else ec = std::make_error_code(std::errc::no_such_file_or_directory);
  if (ec) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(430), {path.string()}), base::mtError, {base::mbOK}, 0,
                             false);
    return false;
  }
  // The file now carries the present time, so its icon changes without refilling the list.
  ListView1->Items(Row)->SetImageIndex(0);
  return true;
}

void TXVAFilesPage::miXVAClick(TMenuItem* Item) {
  // A null item gives -1, which matches no case and does nothing.
  const int tag = Item ? Item->Tag : -1;
  auto confirm = [](const std::string& Text) {
    return base::ShowProgramMessage(Text, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) == platform::mrYes;
  };
  // Every row is visited once, also when rows before it went.
  auto deleteWhere = [this](auto Wanted) {
    // After a deletion the next row has moved to index i, so i stays; after a refusal or failure
    // it advances, which guarantees an end. With A, B and C all wanted and B failing: A goes at 0,
    // B fails at 0, C goes at 1, and B remains.
    for (int i = 0; i < ListView1->ItemCount();)
      if (Wanted(*ListView1->Items(i)) && DeleteRow(i))
        continue;
      else
        ++i;
  };
  TListItem* selected = ListView1->Selected();
  switch (tag) {
    case 0:
      // Goes by the icon set when the list was filled, not by a fresh look at the file times.
      if (confirm(base::LocalisedStrings(401))) deleteWhere([](TListItem& r) { return r.ImageIndex() == 1; });
      break;
    case 1:
      if (confirm(base::LocalisedStrings(402))) deleteWhere([](TListItem&) { return true; });
      break;
    case 2:
      // Without a selected row nothing is asked or deleted.
      if (selected &&
          confirm(Format(base::LocalisedStrings(403), {(fs::path(ModelFolder()) / selected->Caption()).string()})))
        DeleteRow(selected->Index());
      break;
    case 3: {
      // Only a file strictly older than the model.
      fs::file_time_type file, model;
      if (selected && FileTime(fs::path(ModelFolder()) / selected->Caption(), file) &&
          FileTime(fs::path(ModelFolder()) / "input.dat", model) && file < model)
        RefreshDate(selected->Index());
      break;
    }
    default: break;
  }
}

// Called from both resize handlers and the constructor, because these controls have explicit
// bounds rather than an alignment.
void TXVAFilesPage::Panel2Resize() {
  const int w = Panel2->ClientWidth();
  // The chosen file with the force switch, then the replay's step with its
  // label ("Интервал" names the step) and the start.
  edXVAForRun->SetBounds(4, 3, std::max(40, w - 4 - 112), 22);
  chkForceComputation->SetBounds(std::max(48, w - 108), 4, 106, 20);
  lbInterval->SetBounds(4, 33, 60, 18);
  seXVAStep->SetBounds(66, 30, 80, 22);
  // The button takes the rest of the row after the step.
  btnStartXVA->SetBounds(seXVAStep->Left() + seXVAStep->Width(), 30,
                         gbXVARun->Width() - seXVAStep->Left() - seXVAStep->Width() - 5, 22);
}

}  // namespace zq::simshell
