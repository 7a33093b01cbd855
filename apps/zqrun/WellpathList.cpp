/*
 * Lists wellpaths and drill-string projects on standard output, and shows a project in a window or
 * as a picture. A wellpath file is sorted by its extension and then by its root element, and every
 * kind ends up in one TWellpath that PrintStations writes. A project is read, listed and, if
 * asked, saved before its window opens, and the window reads the file anew. Failures give 1 and a
 * reason.
 */
#include "apps/zqrun/WellpathList.h"
#include "apps/zqrun/ProgramStrings.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/fluid/DrillingFluid.h"
#include "modules/drillstring/project/Project.h"
#include "modules/drillstring/ui/DSAProjectForm.h"
#include "apps/zqrun/ViewModel.h"
#include "platform/ui/Controls.h"
#include "modules/drillstring/wellpath/SurveyCSV.h"
#include "modules/drillstring/wellpath/WellpathFiles.h"
#include "platform/rtl/Strings.h"

namespace zq::apps {

namespace ds = modules::drillstring;

namespace {

// Returns 0 so that a command can end with it. The stations are printed as the loader left them;
// nothing is computed here.
int PrintStations(const ds::TWellpath& w) {
  const ds::TSurveyPointList& s = w.SurveyPoints;
  std::cout << (w.Caption.empty() ? std::string("Wellpath") : w.Caption) << ": " << s.Count() << " station(s)\n";
  std::printf("%10s %8s %8s %10s %10s %10s %10s %8s\n", "MD (m)", "Inc (°)", "Azi (°)", "TVD (m)", "VSEC (m)",
              "N+/S- (m)", "E+/W- (m)", "DLS (°/30.48 m)");
  for (int i = 0; i < s.Count(); ++i)
    std::printf("%10.3f %8.3f %8.3f %10.3f %10.3f %10.3f %10.3f %8.3f\n", s.GetMD(i), s.GetInc(i), s.GetAzi(i),
                s.GetTVD(i), s.GetVSEC(i), s.GetNS(i), s.GetEW(i), s.GetDogleg(i));
  // The table goes through printf while other lines go through std::cout, so it is flushed before
  // the caller writes on.
  std::fflush(stdout);
  return 0;
}

}  // namespace

int ListWellpathCommand(const std::string& FileName) {
  // The messages are texts of the string file beside the program.
  LoadProgramStrings();
  if (!InputFileExists(FileName, "the wellpath file")) return 1;
  ds::TWellpath w;
  const std::string ext = std::filesystem::path(FileName).extension().string();
  // Tested before the XML reader is tried, since a CSV file is no XML. Case does not matter:
  // ".CSV" is taken too.
  if (SameText(ext, ".csv")) {
    // Survey stations in the module's units (SI in a batch run).
    if (!ds::LoadSurveyFromCSVFile(w, FileName)) return 1;
    return PrintStations(w);
  }
  ds::TXMLDocument doc;
  if (!doc.LoadFromFile(FileName)) {
    std::cerr << "zqrun: cannot read the wellpath file " << FileName << ": " << doc.LastError() << "\n";
    return 1;
  }
  const std::string root = doc.DocumentElement().NodeName();
  // The element may be the root itself or lie below it, so a file with an outer element is
  // accepted as well.
  if (root == "trajectorys" || doc.DocumentElement().SelectNode("trajectorys")) {
    // The first trajectory of a WITSML file.
    if (!ds::LoadWellpathFromWITSMLFile(w, FileName, 0)) {
      std::cerr << "zqrun: " << FileName << " holds no trajectory that can be read\n";
      return 1;
    }
    return PrintStations(w);
  }
  // Both forms fill the same w; they differ only in the loader.
  if (SameText(root, "Wellpath"))
    ds::LoadWellpathFromXMLNode(w, doc.DocumentElement());
  else if (SameText(root, "WellpathSections"))
    ds::LoadWellpathSections(w, doc.DocumentElement());
  else {
    std::cerr << "zqrun: " << FileName << " is no wellpath (its root element is \"" << root << "\")\n";
    return 1;
  }
  return PrintStations(w);
}

int ProjectCommand(const std::string& FileName, int argc, char** argv) {
  LoadProgramStrings();
  if (!InputFileExists(FileName, "the project file")) return 1;
  std::string Out;
  // rfind with position 0 matches only at the start of the argument. The prefix has 14 characters,
  // so "--project-out=a.xml" gives "a.xml"; if it is given twice, the last one counts.
  for (int k = 1; k < argc; ++k)
    if (std::string(argv[k]).rfind("--project-out=", 0) == 0) Out = std::string(argv[k]).substr(14);
  ds::TDSAProject P;
  if (!P.LoadFromFile(FileName)) {
    std::cerr << "zqrun: " << FileName << " is no drill-string project (its root element is not \"DSAProject\")\n";
    return 1;
  }
  std::cout << "Project " << P.GetProjectFileName() << "\n";
  // The list types are numbered from 0 without gaps up to ListCount, which lets k be cast to the
  // type.
  for (int k = 0; k < ds::TDSAProject::ListCount; ++k) {
    const ds::TDSAInfoList& L = P.List(ds::TDSAInfoType(k));
    std::cout << L.XMLTagName() << ": " << L.Count() << "\n";
    for (int i = 0; i < L.Count(); ++i) {
      const ds::TDSAInfoItem* item = L.Items(i);
      // The type has to be tested before the static_cast, which checks nothing itself.
      if (item->DSAInfoType() == ds::ditWellpath) {
        std::cout << "  ";
        // Puts the indent out before PrintStations, which also writes through printf.
        std::cout.flush();
        PrintStations(static_cast<const ds::TDSAWellpathItem*>(item)->Wellpath);
      } else if (item->DSAInfoType() == ds::ditFluidCase) {
        // A fluid case is listed by the caption of its Fluid, not by the item's own.
        std::cout << "  " << static_cast<const ds::TDrillingFluid*>(item)->Fluid->Caption() << "\n";
      } else {
        std::cout << "  " << item->Caption << "\n";
      }
    }
  }
  std::cout.flush();
  // Saved before the window opens, so OUT holds the project as it was read, without changes made
  // in the window.
  if (!Out.empty() && !P.SaveToFile(Out)) {
    std::cerr << "zqrun: cannot write the project file " << Out << "\n";
    return 1;
  }
  bool window = false;
  std::string shot;
  for (int k = 1; k < argc; ++k) {
    const std::string o = argv[k];
    window = window || o == "--project-window";
    if (o.rfind("--shot=", 0) == 0) shot = o.substr(7);
  }
  // A --shot without --project-window has no effect.
  return window ? ProjectWindow(FileName, shot) : 0;
}

int ProjectWindow(const std::string& FileName, const std::string& PictureFile) {
  // May choose the offscreen platform through the environment, so it has to come before the
  // windowing layer starts.
  if (!DisplayOrOffscreen(PictureFile, "project window")) return 1;
  ui::InitWindowingLayer();
  ds::TDSAProjectForm form(nullptr);
  std::string error;
  if (!form.OpenFile(FileName, error)) {
    std::cerr << "zqrun: " << error << "\n";
    return 1;
  }
  if (PictureFile.empty()) {
    form.ShowModal();
    return 0;
  }
  form.Show();
  // Lets the pending show and paint events through, so that the picture is taken of a window
  // already laid out.
  ui::Application().ProcessMessages();
  if (!form.Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
    std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace zq::apps
