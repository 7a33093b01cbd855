/*
 * Opens a plot window on a curve file and runs it modally, or shows it just long enough to grab a
 * PNG. The load comes before any display: an existing file that fails to load ends the command,
 * while a missing one leaves an empty editor.
 */
#include "apps/zqrun/CurveEditor.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <iostream>

#include "apps/zqrun/CurveEditorForm.h"
#include "apps/zqrun/ViewModel.h"
#include "curves/ContinuumList.h"
#include "graphs/plot2d/PlotWindow.h"
#include "platform/ui/Controls.h"

namespace zq::apps {

int EditCurveFile(const std::string& FileName, const std::string& PictureFile) {
  if (!DisplayOrOffscreen(PictureFile, "curve editor")) return 1;
  ui::InitWindowingLayer();
  auto* editor = new graphs::TPlotWindow(nullptr);
  QPointer<QWidget> guard = editor->Widget();
  std::error_code ec;
  if (std::filesystem::exists(FileName, ec)) {
    if (!editor->LoadToEdit(FileName, "")) {
      // The file and the line the reading stopped at (text 754).
      curves::TContinuumList read;
      std::string error;
      // The second read serves only the message. Should it succeed where the editor failed, it
      // leaves the text empty, so a general sentence takes its place.
      if (ReadCurveFile(FileName, read, error)) error = "cannot read the curves of " + FileName;
      std::cerr << "zqrun: " << error << "\n";
      delete editor;
      return 1;
    }
  } else {
    // A new file: the editor starts empty and Accept creates it.
    editor->LoadToEdit(FileName, "");
  }
  editor->SetCaption(editor->Caption() + " - " + FileName);
  int code = 0;
  if (!PictureFile.empty()) {
    editor->Show();
    editor->FormPaint(nullptr);
    ui::Application().ProcessMessages();
    if (!editor->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      code = 1;
    }
  } else if (editor->ShowModal() == ui::mrOk) {
    std::cout << FileName << ": curves written\n";
  }
  // QPointer turns null once the widget is destroyed, so an editor already gone is not deleted
  // twice.
  if (guard) delete editor;
  return code;
}

}  // namespace zq::apps
