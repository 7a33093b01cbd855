#include "apps/zqrun/DatabaseList.h"
#include "apps/zqrun/ProgramStrings.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/Materials.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace zq::apps {

namespace ds = modules::drillstring;

int ListDatabaseCommand(const std::string& FileName) {
  std::error_code ec;
  // The unit captions are texts of the string file beside the program.
  LoadProgramStrings();
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) {
    std::cerr << "zqrun: the database file \"" << FileName << "\" does not exist\n";
    return 1;
  }
  ds::TXMLDocument doc;
  if (!doc.LoadFromFile(FileName)) {
    std::cerr << "zqrun: cannot read the database file " << FileName << ": " << doc.LastError() << "\n";
    return 1;
  }
  const std::string root = doc.DocumentElement().NodeName();
  std::unique_ptr<ds::TCustomDB> db;
  if (SameText(root, "MaterialDatabase"))
    db = std::make_unique<ds::TMaterialDatabase>();
  else if (SameText(root, "FormationDatabase"))
    db = std::make_unique<ds::TFormationDatabase>();
  if (!db) {
    std::cerr << "zqrun: " << FileName << " is no material or formation database (its root element is \"" << root
              << "\")\n";
    return 1;
  }
  try {
    db->LoadFromFile(FileName, false);
  } catch (const Exception& e) {
    std::cerr << "zqrun: " << FileName << ": " << e.Message() << "\n";
    return 1;
  }
  std::cout << db->Name << ": " << db->Count() << " item(s)\n";
  for (int i = 0; i < db->Count(); ++i) {
    ds::TCustomDBItem* item = db->Items(i);
    std::cout << "[" << item->Caption() << "]\n";
    for (int k = 0; k < db->ParameterCount(); ++k) {
      const ds::TCustomDBParameter& p = *db->Parameters[k];
      if (p.Index == 1 || p.ParameterType == ds::dptColor) continue;
      std::cout << "  " << p.GetShortNameWithUnits(ds::usSI) << " = " << item->GetParameterValueString(p, ds::usSI)
                << "\n";
    }
  }
  return 0;
}

}  // namespace zq::apps
