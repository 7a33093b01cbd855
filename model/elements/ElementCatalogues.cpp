/*
 * Turns an element category into the captions and icons of a kind picker, and holds small text and
 * list helpers. The tables keep string numbers instead of texts, so ElementTypeCatalogue looks the
 * captions up at every call. The functions share no changeable state; SplitLastNamePart is the one
 * that alters its argument.
 */
#include "model/elements/ElementCatalogues.h"

#include <cctype>
#include <utility>

#include "base/LocalisedStrings.h"

namespace zq::model {

namespace {

using TRawEntry = std::pair<int, int>;  // caption string, icon

// The tables are function statics, built at the first call, so the returned reference stays valid.
// The order of the entries is the order shown in the picker, and an unknown category gets the
// static empty list, which lets this case return a reference too.
const std::vector<TRawEntry>& RawCatalogue(int Category) {
  static const std::vector<TRawEntry> none;
  static const std::vector<TRawEntry> joint = {{1303, 56}, {1304, 57}, {1305, 58}, {1306, 59},
                                               {1307, 60}, {1308, 61}, {1309, 62}, {1455, 153}};
  static const std::vector<TRawEntry> subsystem = {{723, NoIcon}, {789, 104}, {790, 105}, {4001, 213}, {813, 147}};
  static const std::vector<TRawEntry> bodyForce = {
      {723, 203},  {1311, 64}, {1312, 65}, {1313, 66}, {1314, 67},  {1315, 68},  {1582, 177}, {1316, 69}, {1317, 70},
      {1318, 71},  {1319, 72}, {1320, 73}, {1321, 74}, {1322, 75},  {1458, 154}, {1611, 183}, {1371, 156}, {1323, 76}};
  static const std::vector<TRawEntry> linearForce = {{1315, 52}, {1325, 201}};
  static const std::vector<TRawEntry> contact = {{1326, 97},  {1327, 98},  {1328, 99},  {1329, 100}, {1330, 101},
                                                 {1331, 102}, {1332, 103}, {1520, 162}, {1607, 181}, {1796, 188}};
  static const std::vector<TRawEntry> special = {{1333, 91}, {1610, 182}, {1334, 92}, {1335, 93},
                                                 {1336, 202}, {1337, 94}, {1338, 95}, {2204, 212}};
  static const std::vector<TRawEntry> graphic = {{1292, 82}, {1293, 83}, {1294, 84},  {1295, 85},  {1296, 86},
                                                 {1297, 87}, {1298, 200}, {1299, 89}, {1300, 88},  {1301, 90},
                                                 {1453, 151}, {1454, 152}, {1302, 48}};
  static const std::vector<TRawEntry> mate = {{1345, 128}, {1346, 132}, {1348, 129}, {1350, 130}, {1351, 131}};
  static const std::vector<TRawEntry> transformation = {{1339, 107}, {1340, 108}, {1341, 109},
                                                        {1342, 110}, {1343, 111}, {1344, 112}};
  switch (Category) {
    case numerics::etJoint: return joint;
    case numerics::etSubsystem: return subsystem;
    // Both categories offer the same kinds, so an entry added to bodyForce appears in both
    // pickers.
    case numerics::etBFrc:
    case numerics::etSTrq: return bodyForce;
    case numerics::etLFrc: return linearForce;
    case numerics::etCFrc: return contact;
    case numerics::etSFrc: return special;
    case numerics::etGO: return graphic;
    case numerics::etMate: return mate;
    case numerics::etET: return transformation;
    default: return none;
  }
}

}  // namespace

std::vector<TCatalogueEntry> ElementTypeCatalogue(int Category) {
  std::vector<TCatalogueEntry> list;
  for (const auto& [caption, icon] : RawCatalogue(Category)) list.push_back({base::LocalisedStrings(caption), icon});
  return list;
}

std::string RotationSequenceName(int Number) {
  static const char* const names[] = {"Euler (3,1,3)", "Cardan (1,2,3)", "(1,3,2)", "Yaw, Pitch, Roll (3,2,1)",
                                      "Wheel (3,1,2)", "(2,1,3)",        "(2,3,1)", "(1,2,1)",
                                      "(1,3,1)",       "(2,1,2)",        "(2,3,2)", "(3,2,3)"};
  if (Number == 0) return base::LocalisedStrings(1307);
  // The table starts with sequence 1, hence the shift: Number 4 reads names[3], "Yaw, Pitch, Roll
  // (3,2,1)". The bound 12 has to match the length of the table.
  if (Number >= 1 && Number <= 12) return names[Number - 1];
  return {};
}

std::string NormalizeName(const std::string& Name) {
  std::string s;
  // The bytes are read as unsigned because std::tolower is undefined for negative values, which a
  // plain char can give for non-ASCII text. Only the space character is dropped; tabs stay. "Rail
  // Joint 2" becomes "railjoint2".
  for (unsigned char c : Name)
    if (c != ' ') s += char(std::tolower(c));
  return s;
}

std::string SplitLastNamePart(std::string& Name) {
  const size_t dot = Name.rfind('.');
  if (dot == std::string::npos) return {};
  // The head is copied before Name is cut. "a.b.c" returns "a.b" and leaves "c"; ".x" returns an
  // empty text but still shortens Name to "x", so an empty result alone does not prove that there
  // was no dot.
  std::string head = Name.substr(0, dot);
  Name.erase(0, dot + 1);
  return head;
}

bool TextMatchesAtFirstChar(const std::string& Text, const std::string& Pattern) {
  if (Pattern.empty()) return false;
  // Only this one position is tried: "ab" in "aab" is compared at index 0 with "aa" and fails,
  // although it occurs at index 1.
  const size_t at = Text.find(Pattern[0]);
  if (at == std::string::npos) return false;
  return Text.compare(at, Pattern.size(), Pattern) == 0 && Text.size() - at >= Pattern.size();
}

// Stops at the first shared item; an empty ListA gives false without any look-up.
bool ListsShareItem(const TList& ListA, const TList& ListB) {
  for (int i = 0; i < ListA.Count(); ++i)
    if (ListB.IndexOf(ListA[i]) >= 0) return true;
  return false;
}

numerics::TVector3 BodyPointToGlobal(const TBody& Body, const numerics::TVector3& Point) {
  return Body.PointToSC0(Point);
}

}  // namespace zq::model
