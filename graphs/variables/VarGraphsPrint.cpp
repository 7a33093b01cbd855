// Printing of the variable window through Qt's print support.

#include <cmath>

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "base/Messages.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/VarGraphs.h"

namespace zq::graphs {

using namespace ui;

// Returns a reference to the one handler, so a caller can put another in place of the Qt dialog.
// It is created at the first call; true from it means that printing should go ahead.
TPrintDialogHandler& PrintDialogHandler() {
  static TPrintDialogHandler handler = [](QPrinter& Printer) {
    QPrintDialog dialog(&Printer);
    return dialog.exec() == QDialog::Accepted;
  };
  return handler;
}

void TZQVarGraphs::miPrintGraphsClick(TObject*) {
  fMissMouseMove = true;
  QPrinter printer(QPrinter::HighResolution);
  // Set before the dialog opens, so that it starts with the window's orientation.
  printer.setPageOrientation(PrnOrientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  // With an empty handler nothing is printed.
  if (PrintDialogHandler() && PrintDialogHandler()(printer)) PrintGraphs(printer);
}

bool TZQVarGraphs::PrintGraphs(QPrinter& Printer) {
  fMissMouseMove = true;
  // The window's own margins and widths are borrowed for the page. The open update level keeps the
  // screen from being redrawn with the print values until they are restored.
  BeginUpdate();
  const int top = OfsTop(), bottom = OfsBottom(), left = OfsLeft(), right = OfsRight();
  const int graphs = GraphsWidth(), selected = SelectedWidth();
  // Set again because the dialog may have altered the printer; the window's own orientation is the
  // one that counts. It has to come before the page size is read, as turning the page swaps width
  // and height.
  Printer.setPageOrientation(PrnOrientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  std::string error;
  const double widthCm = Printer.widthMM() / 10.0, heightCm = Printer.heightMM() / 10.0;
  const int W = Printer.width(), H = Printer.height();
  if (widthCm > 0 && heightCm > 0) {
    // Centimetres become device dots: a margin of 2 on a page 20 cm and 4000 dots wide is 2 * 4000
    // / 20 = 400.
    SetOfsLeft(int(std::lround(PrnOfsLeft * W / widthCm)));
    SetOfsRight(int(std::lround(PrnOfsRight * W / widthCm)));
    SetOfsTop(int(std::lround(PrnOfsTop * H / heightCm)));
    SetOfsBottom(int(std::lround(PrnOfsBottom * H / heightCm)));
    // Lines are printed three times as wide as on the screen, so a width of 2 becomes 6.
    SetGraphsWidth(graphs * 3);
    SetSelectedWidth(selected * 3);
    QPainter painter;
    if (!painter.begin(&Printer)) {
      error = Printer.outputFileName().toStdString();
    } else {
      {
        // The inner block ends the canvas before painter.end() is called, since it draws through
        // that painter.
        TCanvas canvas(&painter, nullptr);
        DrawGraphs(&canvas, H, W, true);
      }
      if (!painter.end()) error = Printer.outputFileName().toStdString();
    }
    if (!error.empty()) Printer.abort();
  }
  // Margins and widths come back whatever happened.
  SetOfsTop(top);
  SetOfsBottom(bottom);
  SetOfsLeft(left);
  SetOfsRight(right);
  SetGraphsWidth(graphs);
  SetSelectedWidth(selected);
  // The one update level opened here closes (and redraws the window).
  EndUpDate();
  if (error.empty()) return true;
  base::ShowProgramMessage(GraphResString(30045) + " " + error, base::mtError, {base::mbOK});
  return false;
}

}  // namespace zq::graphs
