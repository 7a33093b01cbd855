/*
 * Reads a curve list from a file, hands it to a curve editor form, and writes the form's list back
 * after an accepted modal run. Reading comes first, so a bad file is reported before any window
 * exists. With a picture file the form is only shown and grabbed, and the curve file is not
 * written.
 */
#include "apps/zqrun/CurveEditorForm.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <iostream>

#include "apps/zqrun/ViewModel.h"
#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextLines.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

namespace zq::apps {

bool ReadCurveFile(const std::string& FileName, curves::TContinuumList& Curves, std::string& Error) {
  bool ok = false;
  std::string text;
  size_t stop = 0;
  try {
    TFileStream s(FileName, fmOpenRead);
    // The whole text is kept beside the parsed curves because the error message needs it to turn a
    // stream offset into a line. The seek then lets the parser start from the first byte.
    text.resize(size_t(s.Size()));
    if (!text.empty()) s.Read(text.data(), int64_t(text.size()));
    s.Seek(0, soBeginning);
    // A list that parses but holds no curve counts as a failure too.
    ok = Curves.ReadFromStream(s, true) && Curves.Count() > 0;
    // The position after parsing marks where reading stopped. A negative one is raised to 0, since
    // the cast to size_t would make it a huge offset.
    stop = size_t(std::max<int64_t>(0, s.Position()));
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) return true;
  // Curves read before the failure are dropped, so the caller gets an empty list with the error.
  Curves.Clear();
  const std::string t = base::LocalisedStrings(754);
  try {
    Error = Format(t, {FileName, LineAtOffset(text, stop)});
  } catch (const std::exception&) {
    // When formatting throws, the unformatted text is shown, or a fixed sentence if that text is
    // empty.
    Error = t.empty() ? "The curve file " + FileName + " cannot be read" : t;
  }
  return false;
}

int EditCurvesInCurveEditor(const std::string& FileName, const std::string& PictureFile) {
  curves::TContinuumList curves;
  std::string error;
  if (!ReadCurveFile(FileName, curves, error)) {
    std::cerr << "zqrun: " << error << "\n";
    return 1;
  }
  if (!DisplayOrOffscreen(PictureFile, "curve editor")) return 1;
  ui::InitWindowingLayer();
  auto* editor = new graphs::TCurveEditorFrm(nullptr);
  QPointer<QWidget> guard = editor->Widget();
  editor->SetCaption(editor->Caption() + " - " + FileName);
  editor->SetMultiCurves(true);
  editor->fGrWin->SetFunctionOnly(false);
  editor->SetCurveSet({curves::ctLine, curves::ctSpline, curves::ctBSpline, curves::ctCircle, curves::ctSpline1});
  editor->EditContinuumList(curves);
  editor->PlotName = FileName;
  editor->NewPlot = false;
  // The curves are the file's own: closing before any edit asks nothing.
  for (curves::TCustomContinuum* c : *editor->ContinuumList()) c->Refresh();
  editor->fGrWin->SetModified(false);
  int code = 0;
  if (!PictureFile.empty()) {
    editor->Show();
    ui::Application().ProcessMessages();
    if (!editor->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      code = 1;
    }
  } else if (editor->ShowModal() == ui::mrOk) {
    // Accepted (or saved through the question about changes): the curves
    // go back into the file.
    if (!guard || !editor->ContinuumList()->WriteToFile(FileName)) {
      // A form destroyed while it ran has no list left to write, which is reported like a failed
      // write.
      std::cerr << "zqrun: the curves cannot be written to " << FileName << "\n";
      code = 1;
    } else {
      std::cout << FileName << ": curves written\n";
    }
  }
  if (guard) delete editor;
  return code;
}

}  // namespace zq::apps
