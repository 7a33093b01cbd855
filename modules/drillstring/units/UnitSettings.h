#pragma once
// The user's own unit per dimension (unit system 3): one category per
// dimension with the units that may be chosen and the chosen one. The
// drill-string options own the global settings that the conversions consult
// when they are given none.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/XMLUtils.h"

namespace zq::modules::drillstring {

class TCategoryUnit {
 public:
  int ActiveUnit = -1;
  std::vector<int> CategoryUnits;  // increasing codes

  int Dimension() const { return fDimension; }
  void SetDimension(int Dimension) { fDimension = Dimension; }

  // The dimension's name (string 183040 for one without a name of its own).
  std::string Name() const;
  // The dimension's unit list when it has a category list, else none.
  const std::vector<int>* DimensionUnits() const;
  int CategoryUnitCount() const { return int(CategoryUnits.size()); }
  std::string ActiveUnitCaption() const;
  // The index of the active unit among the category's units, 0 when it is
  // not among them; setting an index outside them makes the active unit -1.
  int ActiveUnitIndex() const;
  void SetActiveUnitIndex(int Index);

  // Appends the code unless it is there, or (UniqueCaption) a unit of the
  // same caption is.
  void AddUnit(int Unit, bool UniqueCaption);
  void InitCategoryUnits(bool UniqueCaption);
  std::string GetUnitCaption(int Index) const;
  void SetUnitBySystem(int System);
  void Assign(const TCategoryUnit* Source);
  // Dimension and active unit alike (the unit lists are not compared).
  bool EqualTo(const TCategoryUnit& Source) const;
  void AddDataToXML(TXMLDocument& Doc, TXMLNode Parent) const;

 private:
  int fDimension = -1;
};

class TUnitSettings {
 public:
  // The 26 categories, their units offered with unique captions, every
  // active unit the SI default.
  TUnitSettings();

  int CategoryCount() const { return int(fCategoryList.size()); }
  TCategoryUnit* GetCategory(int Index) const;
  TCategoryUnit* CategoryByIndex(int Dimension) const;
  void InitSettingsByUnitSystem(int System);
  void Assign(const TUnitSettings* Source);
  bool EqualTo(const TUnitSettings& Source) const;

  // "51;53;92;..." : the active units in list order, each followed by ';'.
  std::string GetAsString() const;
  // Items cut at ';' set the categories in order; an empty item, or one
  // that is no integer, leaves its category.
  void ReadFromString(const std::string& Text);
  void GetAvailableUnits() {}

  // The "CustomUnitSettings" file; false when it cannot be written.
  bool SaveToFile(const std::string& FileName) const;
  // False when the file does not exist; a file that does not parse, or
  // whose root has another name, changes nothing. A "Dimension" or
  // "ActiveUnit" that is no integer raises EConvertError naming the text
  // (the categories read before keep their new units).
  bool LoadFromFile(const std::string& FileName);

 private:
  std::vector<std::unique_ptr<TCategoryUnit>> fCategoryList;
};

// The settings the conversions use when they are given none (not owned).
extern TUnitSettings* GlobalUnitSettings;

}  // namespace zq::modules::drillstring
