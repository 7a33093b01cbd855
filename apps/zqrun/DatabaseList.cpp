/*
 * Lists a material, formation or fluid database on standard output and can save it to a second
 * file. The document is parsed once to learn its root element, which picks the database class, and
 * that class then loads the file itself. Items are printed with their parameters, and fluids add
 * their density law and rheology. Saving comes last and depends on the whole listing having found
 * no bad range.
 */
#include "apps/zqrun/DatabaseList.h"
#include "apps/zqrun/ProgramStrings.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/fluid/Fluid.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace zq::apps {

namespace ds = modules::drillstring;

namespace {

// The law and the model of a fluid, in SI units; a pressure or temperature
// range of the law whose minimum is not below its maximum is named on
// standard error and marks the file bad.
void ListFluidData(const ds::TFluid& Fluid, bool& Bad) {
  const ds::TDensityPVTData& d = *Fluid.DensityPVTData;
  std::cout << "  density input = " << (d.InputType == ds::ditList ? "List" : "Quadratic") << ", law A1 = "
            << ds::XMLFloatText(d.D_A1) << " A2 = " << ds::XMLFloatText(d.D_A2) << " B1 = " << ds::XMLFloatText(d.D_B1)
            << " B2 = " << ds::XMLFloatText(d.D_B2) << " C1 = " << ds::XMLFloatText(d.D_C1)
            << " C2 = " << ds::XMLFloatText(d.D_C2) << ", P " << ds::XMLFloatText(d.PMin) << " .. "
            << ds::XMLFloatText(d.PMax) << " Pa, T " << ds::XMLFloatText(d.TMin) << " .. " << ds::XMLFloatText(d.TMax)
            << " C, " << d.Points.Count() << " point(s)\n";
  const ds::TRheologyModelData& r = *Fluid.RheologyModelData;
  std::cout << "  rheology = " << ds::TRheologyModelData::GetModelTypeAsString(r.RheologyModelType())
            << " (input " << (r.InputType == ds::ritList ? "List" : "Coefficients") << "), ty = "
            << ds::XMLFloatText(r.Rh_ty) << " Pa, k = " << ds::XMLFloatText(r.Rh_k) << " Pa*s^n, n = "
            << ds::XMLFloatText(r.Rh_n) << ", " << r.Points.Count() << " reading(s)\n";
  // Bad is only ever set, not cleared, so a sound fluid listed later cannot hide an earlier faulty
  // one. Each error is printed with the fluid's caption, since standard error may be read apart
  // from the listing.
  for (const std::string& e : d.BoundaryErrors()) {
    std::cerr << "zqrun: fluid \"" << Fluid.Caption() << "\": " << e << "\n";
    Bad = true;
  }
}

}  // namespace

int ListDatabaseCommand(const std::string& FileName, const std::string& OutFileName) {
  // The unit captions are texts of the string file beside the program.
  LoadProgramStrings();
  if (!InputFileExists(FileName, "the database file")) return 1;
  ds::TXMLDocument doc;
  if (!doc.LoadFromFile(FileName)) {
    std::cerr << "zqrun: cannot read the database file " << FileName << ": " << doc.LastError() << "\n";
    return 1;
  }
  const std::string root = doc.DocumentElement().NodeName();
  std::unique_ptr<ds::TCustomDB> db;
  // The root name is compared without regard to case. No match leaves db null, which is refused
  // below with the name that was found.
  if (SameText(root, "MaterialDatabase"))
    db = std::make_unique<ds::TMaterialDatabase>();
  else if (SameText(root, "FormationDatabase"))
    db = std::make_unique<ds::TFormationDatabase>();
  else if (SameText(root, "FluidDatabase"))
    db = std::make_unique<ds::TFluidDatabase>();
  if (!db) {
    std::cerr << "zqrun: " << FileName << " is no material, formation or fluid database (its root element is \"" << root
              << "\")\n";
    return 1;
  }
  // Loading finishes before the first line is printed, so a file refused here leaves no partial
  // listing.
  try {
    db->LoadFromFile(FileName, false);
  } catch (const Exception& e) {
    std::cerr << "zqrun: " << FileName << ": " << e.Message() << "\n";
    return 1;
  }
  bool bad = false;
  std::cout << db->Name << ": " << db->Count() << " item(s)\n";
  for (int i = 0; i < db->Count(); ++i) {
    ds::TCustomDBItem* item = db->Items(i);
    std::cout << "[" << item->Caption() << "]\n";
    for (int k = 0; k < db->ParameterCount(); ++k) {
      const ds::TCustomDBParameter& p = *db->Parameters[k];
      // The test uses the parameter's own Index, not its place k in the list, so reordering the
      // parameters does not change which one is left out.
      if (p.Index == 1 || p.ParameterType == ds::dptColor) continue;
      std::cout << "  " << p.GetShortNameWithUnits(ds::usSI) << " = " << item->GetParameterValueString(p, ds::usSI)
                << "\n";
    }
    // The cast gives null for materials and formations, which therefore have only their parameter
    // lines.
    if (auto* fluid = dynamic_cast<ds::TFluid*>(item)) ListFluidData(*fluid, bad);
  }
  // Checked after the loop so that one run names the faulty ranges of all fluids, and before the
  // save so that a database with such a range is not written out.
  if (bad) return 1;
  if (!OutFileName.empty()) {
    if (!db->SaveToXMLFile(OutFileName)) {
      std::cerr << "zqrun: cannot write the database file " << OutFileName << "\n";
      return 1;
    }
    std::cout << "written to " << OutFileName << "\n";
  }
  return 0;
}

}  // namespace zq::apps
