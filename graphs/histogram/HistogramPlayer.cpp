// The player of a histogram window (one stored position per tick of its
// timer) and what the window hands out: pictures, animation frames, the
// text table and the Excel chart.

#include <algorithm>
#include <filesystem>

#include <QSlider>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphs/animation/AnimationWriter.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/histogram/HistogramForm.h"
#include "platform/rtl/Format.h"
#include "platform/ui/CommonDialogs.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

using namespace ui;

// ---- player ------------------------------------------------------------------------

std::string THistogramForm::TimeText(const std::string& Prefix, int Position) const {
  double t = 0;
  // Time is the X value of the first variable. Without variables, or with a position outside its
  // points, the text shows 0.0000.
  if (!fVars.empty() && Position >= 0 && Position < int(fVars[0]->XValues.size()))
    t = fVars[0]->XValues[size_t(Position)];
  return Prefix + FloatToStrF(t, ffFixed, 8, 4) + " " + base::LocalisedStrings(1811);
}

void THistogramForm::ShowFrame(int Position) {
  fSomethingChanged = true;
  DrawGraphField(nullptr, PaintBox->Height(), PaintBox->Width(), Position);
}

// Leaving psPlay for either other state halts the timer here. Only psStop also rewinds the time
// label, the position and the slider, so code that wants to end playback with the last picture
// still shown writes fPlayerState directly instead of calling this.
void THistogramForm::SetPlayerState(TPlayerState V) {
  fPlayerState = V;
  if (V != psPlay) TimerPlay->SetEnabled(false);
  if (V == psStop) {
    lTime->SetCaption("    t=0.0000 " + base::LocalisedStrings(1811));
    fCurrentPos = 0;
    tbPlayer->SetPosition(0);
  }
}

void THistogramForm::SetPauseVal(int V) {
  fPauseVal = V;
  if (int(sePause->Value()) != V) sePause->SetValue(V);
  // A timer of interval 0 never fires: the shortest tick stands for no delay.
  TimerPlay->SetInterval(std::max(1, V));
}

void THistogramForm::EnablePlayer() {
  for (TControl* c : std::initializer_list<TControl*>{tbPlay, tbPause, tbStop, tbPlayer}) c->SetEnabled(true);
  // The slider runs over point indices, so 101 points give a maximum of 100. With one point or
  // none the maximum is 0, and the tick spacing is held at 1 to stay positive.
  const int max = fVars.empty() ? 0 : std::max(0, fVars[0]->PointCount() - 1);
  tbPlayer->SetMax(max);
  tbPlayer->Frequency = std::max(1, max);
  tbPlayer->Slider()->setTickInterval(tbPlayer->Frequency);  // ticks at the two ends
}

void THistogramForm::DisablePlayer() {
  for (TControl* c : std::initializer_list<TControl*>{tbPlay, tbPause, tbStop, tbPlayer}) c->SetEnabled(false);
  // Going through the setter also halts a running timer and rewinds, so nothing keeps playing
  // behind disabled buttons.
  SetPlayerState(psStop);
}

// Starts at the first point, except when paused before the last one: paused at 4 of 10 points, it
// shows frame 4 again and goes on. Calling it during playback starts over from 0.
void THistogramForm::Play() {
  if (fVars.empty()) return;
  const int n = fVars[0]->PointCount();
  if (fPlayerState == psStop || fPlayerState == psPlay || (fPlayerState == psPause && fCurrentPos == n - 1))
    fCurrentPos = 0;
  SetPlayerState(psPlay);
  // With no points n - 1 is -1, so even position 0 lies past the end and playback stops before a
  // frame is drawn.
  if (fCurrentPos > n - 1) {
    fPlayerState = psStop;
    return;
  }
  fPlayNext = fCurrentPos;
  // The first frame at once, the others on the timer: Pause, Stop, keys
  // and closing the window act between two frames.
  PlayStep();
  // PlayStep has already ended playback when the first frame was also the last, so the timer is
  // started only if the state is still psPlay.
  if (fPlayerState == psPlay) {
    TimerPlay->SetInterval(std::max(1, fPauseVal));
    TimerPlay->SetEnabled(true);
  }
}

// One tick of playback: shows the frame at fPlayNext and advances it. With 3 points Play shows
// frame 0 and two ticks show 1 and 2; the second tick ends playback itself, without waiting for a
// third.
void THistogramForm::PlayStep() {
  if (fPlayerState != psPlay || fVars.empty()) {
    TimerPlay->SetEnabled(false);
    return;
  }
  // The count is read again on each tick, so points added during playback are played too, and a
  // series that became shorter ends at the next check.
  const int n = fVars[0]->PointCount();
  const int p = fPlayNext;
  if (p > n - 1) {
    fPlayerState = psStop;
    TimerPlay->SetEnabled(false);
    return;
  }
  fCurrentPos = p;
  lTime->SetCaption(TimeText("    t=", p));
  // Repainting at once puts the new time on screen before the frame is drawn.
  lTime->Repaint();
  ShowFrame(p);
  tbPlayer->SetPosition(p);
  fPlayNext = p + 1;
  if (fPlayNext == n) {
    // The last frame and its time stay shown.
    fPlayerState = psStop;
    TimerPlay->SetEnabled(false);
  }
}

void THistogramForm::TrackBarChange() {
  // During playback PlayStep moves the slider, so its position is not taken as a choice of frame.
  if (fVars.empty() || fPlayerState == psPlay) return;
  fCurrentPos = tbPlayer->Position();
  lTime->SetCaption(TimeText(" t=", fCurrentPos));
  lTime->Repaint();
  ShowFrame(fCurrentPos);
  // Choosing a frame pauses there, so Play resumes from it. On the last frame the state becomes
  // psStop by direct assignment, which keeps the frame, time and slider in place while the next
  // Play starts at 0.
  SetPlayerState(psPause);
  if (fCurrentPos == fVars[0]->PointCount() - 1) fPlayerState = psStop;
}

bool THistogramForm::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  // The branches test the state as it was when the key arrived, so one press makes one transition:
  // Escape goes from playing to paused, and a second Escape from paused to stopped. The key is
  // passed on to the base form in every case.
  const TPlayerState s = fPlayerState;
  switch (Key) {
    case VK_ESCAPE:
      if (s == psPlay) SetPlayerState(psPause);
      else if (s == psPause) SetPlayerState(psStop);
      break;
    case VK_SPACE:
      if (s == psPlay) SetPlayerState(psPause);
      else Play();
      break;
    case 'P':
    case 'X':
      Play();
      break;
    case 'C':
      if (s == psPlay) SetPlayerState(psPause);
      else if (s == psPause) Play();
      break;
    case 'S':
    case 'V':
      SetPlayerState(psStop);
      break;
    default:
      break;
  }
  return TForm::DoKeyDown(Key, Shift);
}

// ---- pictures ----------------------------------------------------------------------

void THistogramForm::CopyToClipboardAsPicture() {
  // A collapsed paint box still gives a bitmap of at least 1 by 1. The drawing call receives -1
  // where ShowFrame passes a frame index.
  TBitmap b(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  DrawGraphField(&b.Canvas(), PaintBox->Height(), PaintBox->Width(), -1);
  Clipboard().Assign(b);
}

void THistogramForm::SaveSnapshot() {
  TBitmap b(std::max(1, PaintBox->Width()), std::max(1, PaintBox->Height()));
  DrawGraphField(&b.Canvas(), PaintBox->Height(), PaintBox->Width(), -1);
  std::string dir = base::GetModelDirectory();
  std::error_code ec;
  // The model directory is only a first choice: if it is empty or no longer a directory, the
  // dialog opens in the working directory. The error_code form reports a failed check as false
  // instead of throwing.
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) dir = base::GetWorkingDirectory();
  std::string name = "zq_histogram_snapshot";
  if (!base::SelectFileToSave(dir, name, "*.bmp", 0)) return;
  const std::string path = dir + "/" + name;
  if (!b.SaveToFile(path))
    base::ShowProgramMessage(Format(base::LocalisedStrings(274), {path}), base::mtError, {base::mbOK});
}

void THistogramForm::AddAnimationFrame() {
  // The writer is asked first, so a frame it does not need costs no drawing.
  if (!AnimationWriter || !AnimationWriter->NeedOneMoreFrame()) return;
  // Both sides are rounded down to even numbers, with 2 as the least: 641 by 480 becomes 640 by
  // 480. The drawing still gets the full box size, so its scale matches the window and the odd
  // column falls outside the bitmap.
  TmpBitmap->SetSize(std::max(2, 2 * (PaintBox->Width() / 2)), std::max(2, 2 * (PaintBox->Height() / 2)));
  DrawGraphField(&TmpBitmap->Canvas(), PaintBox->Height(), PaintBox->Width(), -1);
  AnimationWriter->AddFrame(*TmpBitmap);
}

void THistogramForm::SaveAnimation() {
  if (AnimationWriter) AnimationWriter->Stop();
}

// ---- text table --------------------------------------------------------------------

std::unique_ptr<TStringList> THistogramForm::GetVariablesValuesAsText() const {
  // Takes the rows selected in the list, in list order, and skips rows without a variable. With
  // none selected the result is null, which CopyValuesAsText answers with a message.
  std::vector<THistogramVar*> sel;
  for (int i = 0; i < lvVariables->ItemCount(); ++i) {
    TListItem* it = lvVariables->Items(i);
    if (it->Selected() && it->Data) sel.push_back(static_cast<THistogramVar*>(it->Data));
  }
  if (sel.empty()) return nullptr;
  auto lines = std::make_unique<TStringList>();
  const std::string& P = CommentPrefix;
  lines->Add(P + GraphResString(540));
  lines->Add(P + GraphResString(541) + " 1 - " + GraphResString(542));
  // Column 1 is the X value, so the first variable (k = 0) is announced as column 2.
  for (size_t k = 0; k < sel.size(); ++k)
    lines->Add(P + GraphResString(541) + " " + std::to_string(k + 2) + " = " + sel[k]->Caption());
  lines->Add(P);
  // The first selected variable sets the rows and their X values. Points of a longer variable
  // beyond that count are left out.
  for (size_t i = 0; i < sel[0]->XValues.size(); ++i) {
    std::string row = FloatToStrF(sel[0]->XValues[i], ffExponent, 15, 4);
    for (const THistogramVar* v : sel) {
      row += " ";
      // A variable shorter than the first one leaves its field empty.
      if (i < v->YValues.size()) row += FloatToStrF(v->YValues[i], ExportFormat, ffPrecision, ffDigits);
    }
    lines->Add(row);
  }
  return lines;
}

void THistogramForm::CopyValuesAsText() {
  std::unique_ptr<TStringList> lines = GetVariablesValuesAsText();
  if (lines && !lines->Text().empty()) {
    Clipboard().SetAsText(lines->Text());
    return;
  }
  base::ShowProgramMessage(GraphResString(544), base::mtInformation, {base::mbOK});
}

// ---- Excel chart -------------------------------------------------------------------

void THistogramForm::CopyAsExcelDiagram() {
  std::vector<THistogramChartSeries> series;
  const sim::TXLSOptions* o = xlsOptions;
  const auto cut = [](std::string S) {
    if (S.size() > 255) S.resize(255);
    return S;
  };
  // Each selected variable becomes a series of a single point: X 0 and its latest Y value.
  for (const THistogramVar* v : fVars) {
    if (!v->Selected()) continue;
    // One selected variable without points gives up the whole chart, since there is no last value
    // to read.
    if (v->PointCount() == 0) return;
    THistogramChartSeries s;
    s.x = {0};
    s.y = {v->YValues.back()};
    // Without options both flags are false and the series name stays empty; the Y title then falls
    // back to the variable's name. With both set, name "F1" and comment "force" give "F1 - force".
    const bool name = o && o->xlsName, comment = o && o->xlsComment;
    if (name)
      s.SeriesName = v->GetName() + (comment ? " - " + v->GetComment() : std::string());
    else if (comment)
      s.SeriesName = v->GetComment();
    s.SeriesName = cut(s.SeriesName);
    s.TitleX = cut(GraphResString(515));
    s.TitleY = s.SeriesName.empty() ? cut(v->GetName()) : s.SeriesName;
    series.push_back(std::move(s));
  }
  if (series.empty()) return;
  // The export is a callable bound elsewhere; while it is unbound, the command does nothing.
  if (HistogramExcelExport()) HistogramExcelExport()(series, fGraphCaption, {}, {}, xlsOptions);
}

}  // namespace zq::graphs
