#pragma once
// What the reading of a side file of the model directory (ascdata.ge,
// zsurface.dat) could not take: the elements whose records it refused. The
// reader of the file keeps a report for the time of the reading and gives
// one warning afterwards; the graphic objects note in it what they refuse.

#include <string>
#include <vector>

namespace zq::model {

class TModelGraphicObject;

// The picture's full name in the top model (its own name without owner).
std::string PictureFullName(const TModelGraphicObject& Picture);

class TSideFileReport {
 public:
  // The report becomes the current one until it is destroyed.
  TSideFileReport();
  ~TSideFileReport();
  TSideFileReport(const TSideFileReport&) = delete;
  TSideFileReport& operator=(const TSideFileReport&) = delete;

  // Notes in the current report what could not be read (for example: the
  // mesh of element "ASC 1" of picture "Wheel"); nothing without one.
  static void NoteRefused(const std::string& What);
  const std::vector<std::string>& Refused() const { return fRefused; }

  // One warning, also in unattended runs: the file, the first refusal and
  // how many followed it, and Effect (what became of them). Nothing when
  // nothing was refused.
  void Warn(const std::string& FileName, const std::string& Effect) const;

 private:
  std::vector<std::string> fRefused;
  TSideFileReport* fOuter = nullptr;
};

}  // namespace zq::model
