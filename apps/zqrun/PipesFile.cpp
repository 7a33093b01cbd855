/*
 * Runs three console commands that load drill-string data, print its figures and check or save it:
 * pipes, a whole string, and a part database or a folder tree of them. Each command takes its
 * options from argv through Option, looks for its input file and then opens a TModuleSession,
 * giving up with 1 when that has not started. What is loaded from the input path is declared after
 * the session, so it is destroyed before the module stops. Figures go to standard output and
 * complaints to standard error.
 */
#include "apps/zqrun/PipesFile.h"
#include "apps/zqrun/ProgramStrings.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <iostream>

#include "base/Startup.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/partdb/PartDatabaseFolder.h"
#include "modules/drillstring/string/Drillstring.h"
#include "modules/drillstring/string/Pipe.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/ui/DrillStringSchematic.h"
#include "modules/drillstring/ui/PartImageList.h"
#include "apps/zqrun/ViewModel.h"
#include "platform/ui/Controls.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::apps {

namespace ds = modules::drillstring;

namespace {

// The drill-string module for the length of the command, started on the
// library folder of the build or installation tree (only read: the user's
// changed options go to the user's own folder). A start that fails (a
// faulty Options.ini) is told; the command then refuses to run, as it would
// run on options read in part. The end never raises; a file it cannot
// write is told.
class TModuleSession {
 public:
  // An empty library folder leaves base::LibraryDirectory at its present value. Exceptions are
  // caught here, so construction still succeeds after a failed start and the caller has to ask
  // Started() before it uses the module.
  TModuleSession() {
    if (const std::string lib = ProgramLibraryFolder(); !lib.empty()) base::LibraryDirectory = lib;
    try {
      ds::StartDrillstringModule(base::LibraryDirectory);
      fStarted = true;
    } catch (const std::exception& e) {
      std::cerr << "zqrun: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "zqrun: the drill-string module cannot start\n";
    }
    if (!fStarted) std::cerr << "zqrun: the command is not run; nothing is written\n";
  }
  bool Started() const { return fStarted; }
  // Runs after a failed start too, because fStarted is not consulted, and so also ends a module
  // that was started in part.
  ~TModuleSession() {
    if (const std::string problem = ds::StopDrillstringModule(); !problem.empty())
      std::cerr << "zqrun: " << problem << "\n";
  }

 private:
  bool fStarted = false;
};

// The measured quantities in all three reports pass through here, so their number format is
// changed in one place.
std::string Num(double v) { return FloatToStrGeneral(v, 6); }

// Returns the text after the first argument that begins with aName. The name must include its
// equals sign: "--pipes-out=" on "--pipes-out=a.xml" gives "a.xml". A missing option and one with
// nothing after the sign both give an empty string, which the callers treat as not given.
std::string Option(int argc, char** argv, const std::string& aName) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind(aName, 0) == 0) return a.substr(aName.size());
  }
  return {};
}

// Section types without a case of their own are reported as uniform.
const char* KindWord(ds::TDSPipeSectionType t) {
  switch (t) {
    case ds::pstBlade: return "blade";
    case ds::pstReamer: return "reamer";
    case ds::pstProfiled: return "profiled";
    default: return "uniform";
  }
}

}  // namespace

int PipesCommand(const std::string& FileName, int argc, char** argv) {
  LoadProgramStrings();
  const std::string out = Option(argc, argv, "--pipes-out=");
  const std::string fluidText = Option(argc, argv, "--pipes-fluid=");
  double fluid = 0;
  // The conversion is tried only on a given text. Later code tests fluidText and not the number,
  // so an explicit density of 0 still prints a buoyed weight.
  if (!fluidText.empty() && !TryTextToFloat(fluidText, fluid)) {
    std::cerr << "zqrun: the fluid density \"" << fluidText << "\" is no number\n";
    return 2;
  }
  if (!InputFileExists(FileName, "the pipe file")) return 1;
  TModuleSession session;
  if (!session.Started()) return 1;
  ds::TXMLDocument doc;
  if (!doc.LoadFromFile(FileName)) {
    std::cerr << "zqrun: cannot read the pipe file " << FileName << ": " << doc.LastError() << "\n";
    return 1;
  }
  ds::TXMLNode root = doc.DocumentElement();
  // The root element decides the form of the input, and the flag is kept so that the output takes
  // the same form: a list is written as a list, a single pipe as a single pipe.
  const bool list = SameText(root.NodeName(), "Pipes");
  if (!list && !SameText(root.NodeName(), "Pipe")) {
    std::cerr << "zqrun: " << FileName << " holds no pipes (its root element is \"" << root.NodeName() << "\")\n";
    return 1;
  }
  ds::TDSPipeList pipes;
  // A value that does not convert raises an Exception during the load. It ends the command before
  // any figure is printed or any output file is touched.
  try {
    if (list)
      pipes.LoadFromXMLNode(root);
    else
      pipes.NewPipe()->LoadFromXMLNode(root);
  } catch (const Exception& e) {
    std::cerr << "zqrun: " << FileName << ": " << e.Message() << "\n";
    return 1;
  }
  std::cout << FileName << ": " << pipes.Count() << " pipe(s)\n";
  std::vector<std::string> warnings, errors;
  bool correct = true;
  for (int i = 0; i < pipes.Count(); ++i) {
    ds::TDSPipe& p = *pipes.GetPipe(i);
    std::cout << "[" << p.Caption() << "] " << p.Count() << " section(s), length " << Num(p.PipeLength())
              << " m, mass " << Num(p.Mass()) << " kg, EA " << Num(p.LinearAxialStiffness()) << " N, EI "
              << Num(p.LinearBendingStiffness()) << " N*m2, GJ " << Num(p.LinearTorsionStiffness()) << " N*m2";
    if (!fluidText.empty()) std::cout << ", buoyed weight " << Num(p.GetBoyancedWeight(fluid)) << " N";
    std::cout << "\n";
    for (int k = 0; k < p.Count(); ++k) {
      const ds::TDSPipeSection& s = *p.GetSection(k);
      std::cout << "  " << s.Caption << ": " << KindWord(s.SectionType()) << ", OD " << Num(s.OD) << " m, ID "
                << Num(s.ID) << " m, length " << Num(s.Length) << " m, mass " << Num(s.Mass()) << " kg\n";
    }
    // The check stands left of the && so that it runs for every pipe, even after an earlier one
    // has failed. With the operands swapped, the first faulty pipe would hide the errors of those
    // after it.
    correct = p.DescriptionIsCorrect(warnings, errors, false) && correct;
  }
  for (const std::string& e : errors) std::cerr << "zqrun: " << e << "\n";
  if (!out.empty()) {
    ds::TXMLDocument written;
    // AddToXML needs a parent element, so a temporary "File" root is made for it. Only the
    // returned node is handed to SaveXMLToFile, not this holder.
    ds::TXMLNode holder = written.CreateElement("File");
    written.SetDocumentElement(holder);
    ds::TXMLNode node = list ? pipes.AddToXML(written, holder)
                             : (pipes.Count() > 0 ? pipes.GetPipe(0)->AddToXML(written, holder) : ds::TXMLNode());
    // An empty node means there was nothing to write. The command then stops before the output
    // file is opened.
    if (!node) {
      std::cerr << "zqrun: no pipe with sections to write to " << out << "\n";
      return 1;
    }
    if (!ds::SaveXMLToFile(out, node)) {
      std::cerr << "zqrun: cannot write " << out << "\n";
      return 1;
    }
  }
  // The output has been written by now even if a check failed, so a result of 1 does not mean that
  // the file is absent.
  return correct ? 0 : 1;
}

namespace {

// The width of the schematic picture when none is given, pixels.
constexpr int kSchematicWidth = 600;

// The string's schematic picture as a PNG file, as high as its rows need.
// False (said why, nothing written) when a part's picture is wider than the
// picture or the file cannot be written.
bool WriteSchematic(const ds::TDrillstring& aString, const std::string& aFile, int aWidth) {
  if (!DisplayOrOffscreen(aFile, "schematic picture")) return false;
  ui::InitWindowingLayer();
  // The parts' scheme pictures from the library's drilling folder.
  ds::TDSPartImageList images;
  // A part image list that is already installed is kept and used. Otherwise the local one is
  // installed for the length of this call, and the previous value is remembered for the restore
  // below.
  ds::IDSPartImages* old = ds::DSPartImages() ? nullptr : ds::SetDSPartImages(&images);
  const bool own = ds::DSPartImages() == &images;
  for (int i = 0; i < aString.Count(); ++i) aString.Parts(i)->LoadSchemeImages();
  // Every row holds one part at least when the pictures fit the width.
  const int rows = std::max(1, aString.Count());
  // This is the upper bound for the height, one row for each part: 5 parts give 5 times
  // kSchematicRowHeight. GetSchematicPicture changes the variable to the height it needs, which
  // the lines below compare with the bound.
  int height = rows * ds::kSchematicRowHeight;
  std::unique_ptr<ui::TBitmap> picture = ds::GetSchematicPicture(aString, aWidth, height);
  // The global pointer must be put back before the local list goes out of scope, or it would point
  // to a destroyed object. Doing it here covers the returns below as well.
  if (own) ds::SetDSPartImages(old);
  if (height > rows * ds::kSchematicRowHeight) {
    std::cerr << "zqrun: a part's picture is wider than the schematic's width of " << aWidth
              << " pixels; no picture is written\n";
    return false;
  }
  // Cuts the picture down to the height in use. A string without parts may report a height of 0,
  // and one empty row is then written, as an image of no height could not be saved.
  const QImage image = picture->Image().copy(0, 0, aWidth, height > 0 ? height : ds::kSchematicRowHeight);
  if (!image.save(QString::fromStdString(aFile), "PNG")) {
    std::cerr << "zqrun: the picture " << aFile << " cannot be written\n";
    return false;
  }
  std::cout << "schematic picture " << image.width() << " x " << image.height() << " written to " << aFile << "\n";
  return true;
}

}  // namespace

int DrillstringCommand(const std::string& FileName, int argc, char** argv) {
  LoadProgramStrings();
  const std::string out = Option(argc, argv, "--ds-out=");
  const std::string fluidText = Option(argc, argv, "--ds-fluid=");
  const std::string schematic = Option(argc, argv, "--schematic=");
  const std::string widthText = Option(argc, argv, "--width=");
  double fluid = 0;
  if (!fluidText.empty() && !TryTextToFloat(fluidText, fluid)) {
    std::cerr << "zqrun: the fluid density \"" << fluidText << "\" is no number\n";
    return 2;
  }
  // A fluid database: its default fluid (else its first) gives the density.
  const std::string fluidFile = Option(argc, argv, "--fluid=");
  std::string fluidName;
  if (!fluidFile.empty()) {
    // Both options would set the same density, so giving them together is refused rather than
    // letting one win silently.
    if (!fluidText.empty()) {
      std::cerr << "zqrun: --ds-fluid and --fluid both give the fluid; give one of them\n";
      return 2;
    }
    if (!InputFileExists(fluidFile, "the fluid database")) return 1;
    ds::TXMLDocument doc;
    // The file is parsed here once just to check its root element, so that a file of another kind
    // gets a plain message. The database then loads it by itself.
    if (!doc.LoadFromFile(fluidFile) || doc.DocumentElement().NodeName() != "FluidDatabase") {
      std::cerr << "zqrun: " << fluidFile << " is no fluid database\n";
      return 1;
    }
    ds::TFluidDatabase db;
    try {
      db.LoadFromFile(fluidFile, false);
    } catch (const Exception& e) {
      std::cerr << "zqrun: " << fluidFile << ": " << e.Message() << "\n";
      return 1;
    }
    const ds::TFluid* chosen = nullptr;
    // The loop ends at the first fluid marked as default. With A, B (default) and C (default) it
    // picks B; with none marked, the next statement falls back to A.
    for (int i = 0; i < db.Count() && !chosen; ++i)
      if (db.Fluid(i)->Default) chosen = db.Fluid(i);
    if (!chosen && db.Count() > 0) chosen = db.Fluid(0);
    if (!chosen) {
      std::cerr << "zqrun: " << fluidFile << " holds no fluid\n";
      return 1;
    }
    fluid = chosen->Density;
    fluidName = chosen->Caption();
  }
  int width = kSchematicWidth;
  // The range is tested only after the text has converted. 40 and 20000 are accepted, 39 is
  // refused, and a bad width is an error even when no schematic is asked for.
  if (!widthText.empty() && (!TryStrToInt(widthText, width) || width < 40 || width > 20000)) {
    std::cerr << "zqrun: the picture width \"" << widthText << "\" is no whole number of pixels from 40 to 20000\n";
    return 2;
  }
  if (!InputFileExists(FileName, "the drill-string file")) return 1;
  TModuleSession session;
  if (!session.Started()) return 1;
  // Declared after the session, so that the string is destroyed while the module is still running.
  ds::TDrillstring string;
  try {
    if (!string.LoadFromFile(FileName)) {
      std::cerr << "zqrun: " << FileName << " holds no drill string of a \".drs\" or \".bha\" file\n";
      return 1;
    }
  } catch (const Exception& e) {
    std::cerr << "zqrun: " << FileName << ": " << e.Message() << "\n";
    return 1;
  }
  std::cout << FileName << ": " << (string.DSAInfoType() == ds::ditBHA ? "BHA" : "drill string") << " ["
            << string.Caption << "], " << string.Count() << " part(s) from the bit\n";
  for (int i = 0; i < string.Count(); ++i) {
    const ds::TDSPart& p = *string.Parts(i);
    std::cout << p.IndexString() << " [" << p.Caption() << "] x" << p.Quantity() << ", unit " << Num(p.PartLength())
              << " m, length " << Num(p.TotalLength()) << " m, mass " << Num(p.TotalMass()) << " kg, from the bit "
              << Num(p.DistanceFromBit()) << " m\n";
  }
  std::cout << "total length " << Num(string.TotalLength()) << " m, mass " << Num(string.TotalMass())
            << " kg, axial inertia " << Num(string.TotalAxialInertiaMoment()) << " kg*m2, max OD "
            << Num(string.MaxOD()) << " m";
  if (!fluidText.empty()) std::cout << ", buoyed weight " << Num(string.GetBoyancedWeight(fluid)) << " N";
  if (!fluidFile.empty())
    std::cout << ", buoyed weight " << Num(string.GetBoyancedWeight(fluid)) << " N in " << fluidName << " ("
              << Num(fluid) << " kg/m3)";
  std::cout << "\n";
  std::vector<std::string> warnings, errors;
  const bool correct = string.DescriptionIsCorrect(warnings, errors);
  for (const std::string& w : warnings) std::cerr << "zqrun: " << w << "\n";
  for (const std::string& e : errors) std::cerr << "zqrun: " << e << "\n";
  // The check can fail without adding an error text. This line gives the user a reason for the
  // exit code in that case.
  if (!correct && errors.empty()) std::cerr << "zqrun: a material of the string is missing or incomplete\n";
  // Saving does not depend on the result of the check, so a string with errors is written too. A
  // failed save returns before the schematic is drawn.
  if (!out.empty() && !string.SaveToFile(out)) {
    std::cerr << "zqrun: cannot write " << out << "\n";
    return 1;
  }
  if (!schematic.empty() && !WriteSchematic(string, schematic, width)) return 1;
  return correct ? 0 : 1;
}

namespace {

// Prints the parts of a category first and then its subcategories, calling itself one level deeper
// for each. The indent is two spaces per level, so depth 3 starts with 6 spaces; aDepth must not
// be negative.
void ListCategory(const ds::TDPDBCategory& aCategory, int aDepth) {
  const std::string pad(size_t(2 * aDepth), ' ');
  for (int i = 0; i < aCategory.Parts().Count(); ++i) {
    const ds::TDSPart& p = *aCategory.Parts()[i];
    std::cout << pad << "- " << p.Caption() << ": x" << p.Quantity() << ", unit " << Num(p.PartLength())
              << " m, mass " << Num(p.PartMass()) << " kg, max OD " << Num(p.MaxOD()) << " m\n";
  }
  for (int i = 0; i < aCategory.SubCategories().Count(); ++i) {
    const ds::TDPDBCategory& c = *aCategory.SubCategories()[i];
    std::cout << pad << "[" << c.Caption << "] " << c.TotalPartCount() << " part(s)\n";
    ListCategory(c, aDepth + 1);
  }
}

// A database is itself the top category, which is why it can be passed to ListCategory directly.
// One whose load failed prints nothing here and only makes the result false.
bool ListDatabase(const ds::TDSPartDatabase& aDB) {
  if (aDB.LoadFailed) return false;
  std::cout << aDB.Filename << ": " << aDB.TotalPartCount() << " part(s) in " << aDB.TotalCategoryCount()
            << " categories" << (aDB.LockedForUser() ? ", locked" : "") << "\n";
  ListCategory(aDB, 1);
  return true;
}

// The listing calls stand left of the && so that one failed database does not stop the rest from
// being listed. The failure still reaches the caller through ok.
bool ListFolder(const ds::TDSPartDatabaseFolder& aFolder) {
  bool ok = true;
  for (int i = 0; i < aFolder.DatabaseCount(); ++i) ok = ListDatabase(*aFolder.GetDatabase(i)) && ok;
  for (int i = 0; i < aFolder.SubFolderCount(); ++i) ok = ListFolder(*aFolder.GetSubFolder(i)) && ok;
  return ok;
}

}  // namespace

int PartDatabaseCommand(const std::string& Path, int argc, char** argv) {
  LoadProgramStrings();
  const std::string out = Option(argc, argv, "--partdb-out=");
  const bool folder = DirectoryExists(Path);
  if (!folder && !InputFileExists(Path, "the part database")) return 1;
  TModuleSession session;
  if (!session.Started()) return 1;
  try {
    if (folder) {
      ds::TDSPartDatabaseFolder tree;
      if (!tree.LoadFromDir(Path)) return 1;
      // The subfolder count leaves out the folder given on the command line, so 1 is added: 3
      // subfolders are reported as 4 folders.
      std::cout << Path << ": " << tree.TotalDatabaseCount() << " database(s) in " << tree.TotalSubFolderCount() + 1
                << " folder(s)\n";
      // A folder is finished here, before --partdb-out is looked at, so that option has an effect
      // for a single file only.
      return ListFolder(tree) ? 0 : 1;
    }
    ds::TDSPartDatabase db;
    db.LoadFromFile(Path, true);
    if (!ListDatabase(db)) return 1;
    if (!out.empty() && !db.SaveToFile(out)) {
      std::cerr << "zqrun: cannot write " << out << "\n";
      return 1;
    }
  } catch (const Exception& e) {
    std::cerr << "zqrun: " << Path << ": " << e.Message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace zq::apps
