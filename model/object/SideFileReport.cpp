/*
 * Collects refusals through a file-level pointer to the current report. Constructing a report
 * installs it and destroying it puts back the one it displaced, so nested reports must end in
 * reverse order of creation. Code deep inside a reading can thus note a refusal without being
 * handed the report.
 */
#include "model/object/SideFileReport.h"

#include "base/Messages.h"
#include "model/object/ZQCustomObject.h"

namespace zq::model {

namespace {

TSideFileReport* gCurrent = nullptr;

}  // namespace

std::string PictureFullName(const TModelGraphicObject& Picture) {
  TZQCustomObject* top = Picture.ElOwner() ? Picture.ElOwner()->RootObject() : nullptr;
  return top ? top->GetElementFullName(&Picture, false) : Picture.Name();
}

TSideFileReport::TSideFileReport() : fOuter(gCurrent) { gCurrent = this; }

TSideFileReport::~TSideFileReport() { gCurrent = fOuter; }

void TSideFileReport::NoteRefused(const std::string& What) {
  if (gCurrent) gCurrent->fRefused.push_back(What);
}

void TSideFileReport::Warn(const std::string& FileName, const std::string& Effect) const {
  if (fRefused.empty()) return;
  std::string text = "The side file " + FileName + " is damaged: " + fRefused.front();
  // Three refusals read as the first one followed by "and 2 more".
  if (fRefused.size() > 1) text += " and " + std::to_string(fRefused.size() - 1) + " more";
  text += " cannot be read from it; " + Effect + ".";
  base::ShowProgramMessage(text, base::mtWarning, {base::mbOK}, 0, false);
}

}  // namespace zq::model
