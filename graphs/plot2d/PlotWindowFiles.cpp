// The point-curve editor's files, clipboard, keys, view fitting and tools.
// Curve files and the clipboard hold the continuum text of the curves.
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/CurveKinds.h"
#include "graphs/plot2d/PlotWindow.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextLines.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;
using curves::TCustomContinuum;

namespace {
// A template that Format cannot fill comes back unformatted, so a bad text still yields a message
// instead of an exception.
std::string TextWith(int N, std::initializer_list<TVarRec> Args) {
  const std::string t = base::LocalisedStrings(N);
  try {
    return Format(t, Args);
  } catch (const std::exception&) {
    return t;
  }
}

void ShowError(const std::string& Text) {
  base::ProgramMessageDlg(Text, platform::mtError, {platform::mbOK}, 0);
}

// A bare file name has no parent, so the result is then an empty string.
std::string FolderOf(const std::string& Path) {
  return std::filesystem::path(Path).parent_path().string();
}


// A scratch list whose members are editable continua.
std::unique_ptr<curves::TContinuumList> ScratchList() {
  auto l = std::make_unique<curves::TContinuumList>();
  l->SetItemType(TContinuum::StaticClass());
  return l;
}
}  // namespace

// ---- writing and reading ----------------------------------------------------------------

bool TPlotWindow::WriteCurves() {
  // The target is whatever name SaveDialog1 holds, so callers must set it before the call, by
  // running the dialog or by assigning it. An empty name ends the call before anything is written.
  const std::string file = SaveDialog1->FileName;
  if (file.empty()) return false;
  if (!Continuums->WriteToFile(file)) {
    // The edits stay: the window keeps its name and its changes.
    fLastWriteError = TextWith(398, {file});
    ShowError(fLastWriteError);
    return false;
  }
  // FormClose tests this text to learn whether a write failed, so an old message has to go once a
  // write succeeds.
  fLastWriteError.clear();
  SetModified(false);
  NewPlot = false;
  PlotName = file;
  SetCaptionFromName();
  return true;
}

// Sender decides how the save runs. With a control as Sender the dialog opens; a null Sender, as
// passed by Open1Click and FormClose, writes straight to the known file unless the plot is new, in
// which case the dialog opens as well.
void TPlotWindow::Save1Click(TObject* Sender) {
  SaveDialog1->Title = TextWith(752, {PlotName});
  std::error_code ec;
  // The error_code overloads report trouble as false rather than throwing, and the dialog then
  // keeps its previous folder.
  if (!PlotName.empty() && std::filesystem::exists(PlotName, ec) &&
      std::filesystem::is_directory(FolderOf(PlotName), ec))
    SaveDialog1->InitialDir = FolderOf(PlotName);
  if (!NewPlot && !Sender) {
    // After LoadToEdit PlotName is empty and the dialog's FileName holds the loaded path, so that
    // name must be left alone for the write to go back to the loaded file.
    if (!PlotName.empty()) SaveDialog1->FileName = PlotName;
    WriteCurves();
    return;
  }
  if (SaveDialog1->Execute()) WriteCurves();
}

void TPlotWindow::Saveas1Click(TObject*) {
  SaveDialog1->Title = TextWith(752, {PlotName});
  SaveDialog1->InitialDir = FolderOf(PlotName);
  if (SaveDialog1->Execute()) WriteCurves();
}

void TPlotWindow::Open1Click(TObject*) {
  OpenDialog1->FileName.clear();
  OpenDialog1->Title = base::LocalisedStrings(753);
  if (!OpenDialog1->Execute()) return;
  const std::string file = OpenDialog1->FileName;
  if (FModified) {
    const int a = base::ProgramMessageDlg(TextWith(756, {PlotName}), platform::mtConfirmation,
                                          {platform::mbYes, platform::mbNo, platform::mbCancel}, 0);
    // mrNone, a box left without an answer, counts as Cancel. After No the flag is cleared, so the
    // test below lets the opening go on.
    if (a == mrCancel || a == mrNone) return;
    if (a == mrYes)
      Save1Click(nullptr);
    else
      SetModified(false);
  }
  // Still modified here means that Yes was chosen but the save was cancelled or failed; opening
  // stops so that the edits are not replaced.
  if (FModified) return;
  // The file is read into a list of its own, so that a file that cannot be
  // read leaves the editor's curves, name and state as they were.
  auto read = ScratchList();
  bool ok = false;
  // This is how far the reader got, used to name a line in the error message. It stays 0 if
  // opening or reading throws.
  size_t stop = 0;
  try {
    TFileStream s(file, fmOpenRead);
    ok = read->ReadFromStream(s, true);
    stop = size_t(std::max<int64_t>(0, s.Position()));
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    std::string text;
    // The bytes are fetched again to turn the offset into a line. If that fails too, the text
    // stays empty and the error is still shown.
    try {
      text = ReadFileBytes(file);
    } catch (const std::exception&) {
    }
    ShowError(TextWith(754, {file, LineAtOffset(text, stop)}));
    return;
  }
  // These may point at nodes of the continua about to be cleared, so they are dropped before the
  // list changes.
  LastCurve = LastPoint = DraggedPoint = nullptr;
  // Once the list is clear, the continua move over from the front of the scratch list, which keeps
  // the file's order. Extract takes each one out of the scratch list first, so the loop ends when
  // that list is empty and its destruction does not touch them.
  Continuums->Clear();
  while (read->Count() > 0) Continuums->Add(read->Extract(read->GetItem(0)));
  NewPlot = false;
  PlotName = file;
  SetCaptionFromName();
  ResetScaleSpeedButtonClick(this);
  if (Continuums->Count() > 0) PltPntInspector->SetContinuum(Continuums->Items(0));
  SetModified(true);
}

// Unlike Open1Click, this reads straight into the editor's own list and shows no message of its
// own; the caller learns of a failure from the result. The window gets a fixed caption and no
// PlotName, while the path is kept in the save dialog for a later save.
bool TPlotWindow::LoadToEdit(const std::string& FileName, const std::string&) {
  Continuums->SetListView(ListView1);
  LastCurve = LastPoint = DraggedPoint = nullptr;
  const bool result = Continuums->ReadFromFile(FileName);
  NewPlot = false;
  PlotName.clear();
  SaveDialog1->FileName = FileName;
  SetCaption(base::LocalisedStrings(751));
  ResetScaleSpeedButtonClick(this);
  SetModified(false);
  if (PltPntInspector && Continuums->Count() > 0 && Continuums->GetItem(0)->Count() > 0) {
    // Null goes in first, so the second call hands over a different value even if the inspector
    // already held this continuum.
    PltPntInspector->SetContinuum(nullptr);
    PltPntInspector->SetContinuum(Continuums->Items(0));
    if (ListView1->ItemCount() > 0) ListView1->Items(0)->SetSelected(true);
  }
  // The curves as read are no change: their segments are prepared now and
  // their own flags cleared.
  for (int i = 0; i < Continuums->Count(); ++i) {
    Continuums->GetItem(i)->Refresh();
    Continuums->GetItem(i)->SetModified(false);
  }
  ResetScaleSpeedButtonClick(this);
  return result;
}

// ---- closing -------------------------------------------------------------------------------

void TPlotWindow::FormClose(TObject*, TCloseAction& Action) {
  // SaveDataMode -1 means that the user has to be asked. Cancel leaves FModified set, as does a
  // Yes whose save fails, and the test further down then keeps the window open.
  if (FModified && SaveDataMode == -1) {
    const int a = base::ProgramMessageDlg(TextWith(756, {PlotName}), platform::mtConfirmation,
                                          {platform::mbYes, platform::mbNo, platform::mbCancel}, 0);
    if (a == mrYes)
      Save1Click(nullptr);
    else if (a == mrNo)
      SetModified(false);
  }
  bool writeFailed = false;
  // Mode 0 saves without a question, whether or not there are changes.
  if (SaveDataMode == 0) {
    Save1Click(nullptr);
    // A write that failed keeps the editor open with its changes.
    writeFailed = !fLastWriteError.empty();
    // Back to -1, so that the next attempt to close asks again.
    if (writeFailed) SaveDataMode = -1;
  }
  // In a mode other than -1 unsaved changes do not hold the window. With mode 1 and FModified set,
  // for example, the first test is false and writeFailed is false, so the action is caFree and the
  // edits are dropped.
  if ((FModified && SaveDataMode == -1) || writeFailed)
    Action = caNone;
  else
    Action = caFree;
  if (OnDestroyWindow) OnDestroyWindow(this);
}

// The button's Tag is the save mode handed to FormClose, 0 meaning save. A Sender that is no
// component counts as 1, which closes without saving or asking.
void TPlotWindow::btnAcceptClick(TObject* Sender) {
  auto* c = dynamic_cast<TComponent*>(Sender);
  SaveDataMode = c ? c->Tag : 1;
  // Read before Close, since closing may change the modal state.
  const bool modal = Modal();
  Close();
  if (modal) SetModalResult(SaveDataMode == 0 ? mrOk : mrCancel);
}

// ---- view fitting ---------------------------------------------------------------------------

void TPlotWindow::ResetScaleSpeedButtonClick(TObject*) {
  // The limits start inside out, so the first point replaces all four. If they are still at 1e30
  // after the loops there was nothing to show, and the view falls back to -2..2 on both axes.
  double x1 = 1e30, x2 = -1e30, y1 = 1e30, y2 = -1e30;
  auto widen = [&](double x, double y) {
    x1 = std::min(x1, x);
    x2 = std::max(x2, x);
    y1 = std::min(y1, y);
    y2 = std::max(y2, y);
  };
  for (int i = 0; i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    // The nodes of a full circle do not span it, so its box is the centre, node 0, plus and minus
    // the radius. Refresh comes before Rad is read so that the radius is current. Centre (3, 1)
    // with radius 2 widens the limits to (1, -1) and (5, 3).
    const bool circle = c->IsFullCircle();
    for (int j = 0; j < c->Count(); ++j) {
      if (!circle) {
        widen(c->GetItem(j)->X(), c->GetItem(j)->Y());
      } else if (j != 0) {
        c->Refresh();
        const double r = static_cast<curves::TCircle*>(c->GetItem(j))->Rad;
        widen(c->GetItem(0)->X() - r, c->GetItem(0)->Y() - r);
        widen(c->GetItem(0)->X() + r, c->GetItem(0)->Y() + r);
      }
    }
  }
  if (x1 > 1e29 || y1 > 1e29) {
    x1 = y1 = -2;
    x2 = y2 = 2;
  }
  // A zero extent would give an empty range, so it is stretched to 10. A single point at (3, 4)
  // gives 3..13 by 4..14, and with the margin below 2.5..13.5 by 3.5..14.5.
  if (x2 == x1) x2 = x1 + 10;
  if (y2 == y1) y2 = y1 + 10;
  const double cx = (x1 + x2) / 2, hx = (x2 - x1) / 2 * 1.1, cy = (y1 + y2) / 2, hy = (y2 - y1) / 2 * 1.1;
  SetRange(cx - hx, cx + hx, cy - hy, cy + hy, true);
  FormPaint(this);
}

// ---- clipboard ------------------------------------------------------------------------------

void TPlotWindow::PutToClipBoard() {
  // Segment j runs from node j-1 to node j, so a run of neighbouring selected segments is copied
  // with the node before it as its start. With nodes 0 to 5 and segments 1, 2 and 4 selected, the
  // result is two continua: nodes 0, 1, 2 and nodes 3, 4.
  auto copy = ScratchList();
  for (int i = 0; i < Continuums->Count(); ++i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    TCustomContinuum* run = nullptr;
    for (int j = 1; j < c->Count(); ++j) {
      TCurve* p = c->GetItem(j);
      if (!p->Selected()) {
        run = nullptr;
        continue;
      }
      if (!run) {
        run = new TContinuum();
        copy->Add(run);
        TCurve* a = c->GetItem(j - 1);
        run->Add(a->CurveClass()->CreateCopy(*a));
      }
      run->Add(p->CurveClass()->CreateCopy(*p));
      // The counts match once the whole continuum has been copied, and then its closed state is
      // carried over. A partial run stays open.
      if (run->Count() == c->Count()) run->SetClosed(c->Closed());
    }
  }
  Clipboard().SetAsText(copy->WriteToString(0));
}

void TPlotWindow::btnInsertClick(TObject*) {
  if (!Clipboard().HasText()) {
    base::ProgramMessageDlg(base::LocalisedStrings(742), platform::mtInformation, {platform::mbOK}, 0);
    return;
  }
  // In function-only mode pasted curves replace the present ones instead of joining them, so the
  // user is asked first; an answer other than Yes leaves the curves alone.
  if (FFunctionOnly && Continuums->Count() > 0) {
    if (base::ProgramMessageDlg(base::LocalisedStrings(741), platform::mtConfirmation,
                                {platform::mbYes, platform::mbNo}, 0) != mrYes)
      return;
    LastCurve = LastPoint = DraggedPoint = nullptr;
    Continuums->Clear();
  }
  auto read = ScratchList();
  if (read->ReadFromString(Clipboard().AsText())) {
    // The old selection is dropped before the pasted continua join the list, so it does not mix
    // with the state they bring along.
    const int before = Continuums->Count();
    for (int i = 0; i < before; ++i) {
      TCustomContinuum* c = Continuums->GetItem(i);
      for (int j = 0; j < c->Count(); ++j) c->GetItem(j)->SetSelected(false);
    }
    while (read->Count() > 0) Continuums->Add(read->Extract(read->GetItem(0)));
  } else {
    ShowError(base::LocalisedStrings(755));
  }
  if (Continuums->Last()) PltPntInspector->SetContinuum(Continuums->Last());
  ResetScaleSpeedButtonClick(this);
}

// ---- keys ------------------------------------------------------------------------------------

void TPlotWindow::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  TWinControl* focus = Screen().ActiveControl();
  // Keys act while the plot's focus holder or a list view has the focus, which leaves Ctrl+C or
  // Delete in an edit field to that field. PaintBoxMouseDown moves the focus to btnForControl, so
  // the keys work after a click in the plot.
  if (focus != btnForControl && !dynamic_cast<TListView*>(focus)) return;
  const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  if ((Key == VK_INSERT && ctrl) || (Key == 'C' && ctrl)) {
    PutToClipBoard();
  } else if ((Key == VK_INSERT && shift && !ctrl) || (Key == 'V' && ctrl)) {
    btnInsertClick(this);
  } else if (Key == VK_DELETE) {
    btnDeleteClick(this);
  } else {
    // An unhandled key leaves with its value intact for others; a handled one is set to 0 below to
    // stop further processing.
    return;
  }
  Key = 0;
}

// ---- tools ------------------------------------------------------------------------------------

void TPlotWindow::N4Click(TObject*) {
  double F = 0, Jx0 = 0, Jy0 = 0, Jxy0 = 0;
  Continuums->SectionParameters(100, F, Jx0, Jy0, Jxy0);
  const std::string text = "F    = " + FloatToStr(F) + "\n\r" + "Jx0  = " + FloatToStr(Jx0) + "\n\r" +
                           "Jy0  = " + FloatToStr(Jy0) + "\n\r" + "Jxy0 = " + FloatToStr(Jxy0) + "\n\r";
  base::ProgramMessageDlg(text, platform::mtCustom, {platform::mbOK}, 0);
}

void TPlotWindow::N9Click(TObject*) {
  if (Continuums->Count() == 0) return;
  auto section = std::make_unique<TContinuum>();
  auto facet = std::make_unique<TContinuum>();
  auto lid = std::make_unique<TContinuum>();
  // If the build fails, the three continua are freed by their pointers and the editor is
  // unchanged. On success the first continuum stays and the others make way for the three results,
  // whose ownership passes to the list by release().
  if (!Continuums->GetItem(0)->BuildFacet(50, 25, 1.0471975511965976, *section, *facet, *lid)) return;
  LastCurve = LastPoint = DraggedPoint = nullptr;
  while (Continuums->Count() > 1) Continuums->Delete(Continuums->Count() - 1);
  Continuums->Add(section.release());
  Continuums->Add(facet.release());
  Continuums->Add(lid.release());
  FormPaint(this);
}

void TPlotWindow::btnDeriv1Click(TObject* Sender) {
  if (Continuums->Count() == 0 || Continuums->GetItem(0)->Count() <= 1) return;
  bool present = false;
  // The derivative window may have been destroyed since the last click, so the stored pointer is
  // used only if it is still among this window's components. Otherwise a new one is made.
  for (int i = 0; DerivWindow && i < ComponentCount(); ++i)
    if (Components(i) == DerivWindow) present = true;
  if (!present) DerivWindow = new TZQVarGraphs(this);
  auto* c = dynamic_cast<TComponent*>(Sender);
  const int tag = c ? c->Tag : 1;
  TCustomContinuum* cont = Continuums->GetItem(0);
  auto* v = new TCustomGraphVar(nullptr);
  const double x0 = cont->First()->X(), x1 = cont->Last()->X();
  v->XValues.resize(2001);
  v->YValues.resize(2001);
  // 2001 samples make 2000 equal steps: from 0 to 10 the step is 0.005 and k = 500 gives 2.5. The
  // last sample takes x1 itself, so rounding cannot push it past the end of the curve.
  for (int k = 0; k <= 2000; ++k) {
    const double x = k == 2000 ? x1 : x0 + (x1 - x0) * k / 2000;
    double y = 0;
    switch (tag) {
      case 1: y = cont->Derivation_dYdX(1, x); break;
      case 2: y = cont->Derivation_dYdX(2, x); break;
      case 3: y = cont->Curvature(x); break;
      default: y = cont->ApproxCurvature(x, FSInterval, 10); break;
    }
    v->XValues[size_t(k)] = float(x);
    v->YValues[size_t(k)] = float(y);
  }
  v->SetCaption(base::LocalisedStrings(tag == 1 ? 743 : tag == 2 ? 744 : 745));
  DerivWindow->AddGraphVar(v, true);
  DerivWindow->Refresh();
  // The alignment doubles as the sign that the strip has been set up, so later clicks leave its
  // height alone.
  if (DerivWindow->Align() != alTop) {
    // The list keeps the height it had beside the plot: a strip of its own.
    DerivWindow->SetAlign(alTop);
    DerivWindow->SetContainerSize(80);
  }
  DerivWindow->SetFullView(false);
  DerivWindow->Show();
}

void TPlotWindow::miKeyPointClick(TObject* Sender) {
  if (!LastPoint) return;
  TListItem* it = ListViewKeyPoints->AddItem(FloatToStrF(LastPoint->X(), ffGeneral, 4, 0) + "  " +
                                             FloatToStrF(LastPoint->Y(), ffGeneral, 4, 0));
  // The item keeps a bare pointer to the node, which can outlive it. miClearKeyPointsClick
  // therefore looks the pointer up before using it.
  it->Data = LastPoint;
  puKeyPoints->Items()->SetEnabled(true);
  auto* m = dynamic_cast<TComponent*>(Sender);
  LastPoint->Marked = m ? m->Tag : 0;
  SetModified(true);
}

// The Tag picks the action: 0 unmarks and removes all entries, 1 does so for the selected entry,
// and other values drop entries whose node is gone and rewrite the captions of the rest from the
// current coordinates.
void TPlotWindow::miClearKeyPointsClick(TObject* Sender) {
  auto* m = dynamic_cast<TComponent*>(Sender);
  const int tag = m ? m->Tag : 0;
  TCustomContinuum* first = Continuums->Count() > 0 ? Continuums->GetItem(0) : nullptr;
  // An entry's pointer is dereferenced only after the first continuum is found to hold it. Nodes
  // of other continua count as absent.
  auto inFirst = [&](void* d) { return first && first->IndexOf(static_cast<TCurve*>(d)) >= 0; };
  if (tag == 0) {
    for (int i = 0; i < ListViewKeyPoints->ItemCount(); ++i)
      if (inFirst(ListViewKeyPoints->Items(i)->Data)) static_cast<TCurve*>(ListViewKeyPoints->Items(i)->Data)->Marked = -1;
    ListViewKeyPoints->ClearItems();
    puKeyPoints->Items()->SetEnabled(false);
  } else if (tag == 1) {
    TListItem* sel = ListViewKeyPoints->Selected();
    if (!sel) return;
    if (inFirst(sel->Data)) static_cast<TCurve*>(sel->Data)->Marked = -1;
    ListViewKeyPoints->DeleteItem(sel->Index());
    if (ListViewKeyPoints->ItemCount() == 0) puKeyPoints->Items()->SetEnabled(false);
  } else {
    // Backwards, because deleting an item shifts those after it.
    for (int i = ListViewKeyPoints->ItemCount() - 1; i >= 0; --i) {
      TListItem* it = ListViewKeyPoints->Items(i);
      if (!inFirst(it->Data)) {
        ListViewKeyPoints->DeleteItem(i);
        continue;
      }
      auto* p = static_cast<TCurve*>(it->Data);
      it->SetCaption(FloatToStrF(p->X(), ffGeneral, 4, 0) + "  " + FloatToStrF(p->Y(), ffGeneral, 4, 0));
    }
  }
  FormPaint(this);
}

void TPlotWindow::puKeyPointsPopup(TObject*) { miSelectedKeyPoint->SetEnabled(ListViewKeyPoints->Selected() != nullptr); }

}  // namespace zq::graphs
