// The curve editor's files (".crv": the curve-list text) and the clipboard
// (node text or curve-list text).
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/ContinuumList.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/RotationForm.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextLines.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::graphs {

using namespace ui;
using curvedata::TPointRow;

namespace {
// Formats the localised text N with Args. When the two do not fit each other and Format throws,
// the raw text is returned, so the user still gets a message.
std::string TextWith(int N, std::initializer_list<TVarRec> Args) {
  const std::string t = base::LocalisedStrings(N);
  try {
    return Format(t, Args);
  } catch (const std::exception&) {
    return t;
  }
}

void ShowError(const std::string& Text) { base::ProgramMessageDlg(Text, platform::mtError, {platform::mbOK}, 0); }

}  // namespace

bool TCurveEditorFrm::LoadFile(const std::string& aFileName) {
  std::error_code ec;
  if (!std::filesystem::exists(aFileName, ec)) {
    // The missing file is named (not the editor's present curves).
    base::ProgramMessageDlg(TextWith(40021, {aFileName}), platform::mtInformation, {platform::mbOK}, 0);
    return false;
  }
  // "Yes" clears the modified flag only through a successful SaveCurveFile, so a cancelled dialog
  // or a failed write leaves it set and the second test below stops the load. "No" clears it by
  // hand; any other answer returns at once.
  if (fGrWin->Modified()) {
    const int a = base::ProgramMessageDlg(TextWith(756, {"\"" + PlotName + "\""}), platform::mtConfirmation,
                                          {platform::mbYes, platform::mbNo, platform::mbCancel}, 0);
    if (a == mrYes)
      SaveStep(false);
    else if (a == mrNo)
      fGrWin->SetModified(false);
    else
      return false;
  }
  if (fGrWin->Modified()) return false;
  // Read into a list of its own: a file that cannot be read leaves the
  // editor's curves, name and state as they were.
  curves::TContinuumList read;
  std::string text;
  size_t stop = 0;
  bool ok = false;
  try {
    TFileStream s(aFileName, fmOpenRead);
    // The whole text is kept only to turn the parser's stop position into a line number; the
    // stream is then rewound and parsed from its start. An exception leaves stop at 0.
    text.resize(size_t(s.Size()));
    if (!text.empty()) s.Read(text.data(), int64_t(text.size()));
    s.Seek(0, soBeginning);
    ok = read.ReadFromStream(s, true);
    stop = size_t(std::max<int64_t>(0, s.Position()));
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    ShowError(TextWith(754, {aFileName, LineAtOffset(text, stop)}));
    return false;
  }
  // The hover and drag pointers may name replaced nodes, so they are dropped before anything is
  // redrawn. The current curve is set before RefreshTree, which takes it from the graph window and
  // shows no rows without one. Of three curves, the one at index 2 becomes current.
  fGrWin->Continuums->Assign(read);
  fGrWin->LastPoint = fGrWin->LastCurve = fGrWin->DraggedPoint = nullptr;
  fGrWin->SetContinuum(fGrWin->Continuums->Count() > 0 ? fGrWin->Continuums->GetItem(fGrWin->Continuums->Count() - 1)
                                                        : nullptr);
  RefreshTree();
  UpdateSelection();
  fGrWin->Refresh();
  fGrWin->SetFullView();
  NewPlot = false;
  PlotName = aFileName;
  SetCaption(std::filesystem::path(aFileName).filename().string() + " - " + base::LocalisedStrings(751));
  // The curves just read count as unchanged, and undo starts from them, not from the curves they
  // replaced.
  for (curves::TCustomContinuum* c : *fGrWin->Continuums) c->SetModified(false);
  fGrWin->SetModified(false);
  fGrWin->ResetUndoList();
  return true;
}

void TCurveEditorFrm::tbOpenCurveClick(TObject*) {
  platform::TFileDialogRequest req;
  req.Mode = platform::TFileDialogMode::Open;
  req.Title = base::LocalisedStrings(753);
  req.Filter = base::LocalisedStrings(1922);
  req.DefaultExt = "plt";
  req.FileMustExist = true;
  const platform::TFileDialogAnswer ans = platform::ShowFileDialogRequest(req);
  if (ans.Accepted) LoadFile(ans.FileName);
}

bool TCurveEditorFrm::SaveStep(bool FromButton) {
  platform::TFileDialogRequest req;
  req.Mode = platform::TFileDialogMode::Save;
  req.Title = TextWith(752, {PlotName});
  std::error_code ec;
  // A bare name such as "a.crv" has an empty parent path, which is not a directory, so the dialog
  // then gets no starting folder.
  const std::filesystem::path folder = std::filesystem::path(PlotName).parent_path();
  if (!NewPlot && std::filesystem::exists(PlotName, ec) && std::filesystem::is_directory(folder, ec))
    req.InitialDir = folder.string();
  req.Filter = base::LocalisedStrings(1922);
  req.DefaultExt = "plt";
  req.OverwritePrompt = true;
  const platform::TFileDialogAnswer ans = platform::ShowFileDialogRequest(req);
  if (!ans.Accepted) return false;
  return SaveCurveFile(NewPlot || FromButton ? ans.FileName : PlotName);
}

void TCurveEditorFrm::miCopyClick(TObject*) {
  std::vector<TPointRow> rows;
  for (TTreeGridNode* n : vsTree->SelectedNodes()) rows.push_back(RowOf(n));
  // Rows of one level: those of the first row's.
  if (!rows.empty()) {
    // The first selected row decides the level: with a curve row first and two node rows after it,
    // only the curve is copied. An empty text leaves the clipboard as it was.
    const bool curves = rows.front().IsCurveRow();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [curves](const TPointRow& r) { return r.IsCurveRow() != curves; }),
               rows.end());
  }
  const std::string text = curvedata::TCurvePointTable::CopyText(rows);
  if (!text.empty()) Clipboard().SetAsText(text);
}

void TCurveEditorFrm::tbPasteClick(TObject*) {
  if (!Clipboard().HasText()) {
    base::ProgramMessageDlg(base::LocalisedStrings(742), platform::mtInformation, {platform::mbOK}, 0);
    return;
  }
  // The paste works on fTable->Current and may change it, so the graph's curve is handed over
  // before and the table's is handed back after, even when the text is refused. Without a focused
  // node RowOf gives an empty row.
  TakeCurrent();
  const curvedata::TCurvePointTable::TPaste r =
      fTable->PasteText(Clipboard().AsText(), RowOf(vsTree->FocusedNode()), fMultiCurves);
  GiveCurrent();
  if (r == curvedata::TCurvePointTable::TPaste::NotCurves) {
    ShowError(base::LocalisedStrings(755));
    return;
  }
  fGrWin->LastPoint = fGrWin->LastCurve = fGrWin->DraggedPoint = nullptr;
  RefreshAll();
}

void TCurveEditorFrm::tbTransClick(TObject*) {
  curves::TCustomContinuum* c = fGrWin->Continuum();
  if (fGrWin->Continuums->Count() == 0 || !c || c->Count() == 0) {
    ShowError(base::LocalisedStrings(1931));
    return;
  }
  std::unique_ptr<TRotationForm> form(new TRotationForm(this));
  form->SetContinuum(c);
  // ShowModal returns only when the form has closed, and the unique_ptr then deletes it, so the
  // captured editor pointer is not used beyond this call.
  form->OnChangeProfile = [this](TObject* s) { AfterTransform(s); };
  form->cmbUnitConversionX->SetVisible(IsShowUnitConversion);
  form->cmbUnitConversionY->SetVisible(IsShowUnitConversion);
  form->ShowModal();
}

void TCurveEditorFrm::AfterTransform(TObject*) {
  // Thinning replaces the curve's nodes: no node pointer of the window
  // may outlive it.
  fGrWin->LastPoint = fGrWin->LastCurve = fGrWin->DraggedPoint = nullptr;
  // The tree rows hold node pointers too, so they are built again before the graph window is told
  // of the change.
  RefreshAll();
  fGrWin->ContinuumsChanged(this);
}

}  // namespace zq::graphs
