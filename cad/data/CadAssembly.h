#pragma once
// The mates and the assembly tree of a host document as the CAD text
// describes them ("with mate;" and "with assembly;" records).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/StringList.h"

namespace zq::cad {

// Mate types.
enum : int32_t {
  mtCoincident = 0,
  mtConcentric = 1,
  mtPerpendicular = 2,
  mtParallel = 3,
  mtTangent = 4,
  mtDistance = 5,
  mtAngle = 6,
  mtUnknown = 7,
  mtSymmetric = 8,
  mtCamFollower = 9,
  mtFlush = 10
};

// Entity types of a mate.
enum : int32_t { meUnsupported = 0, mePoint = 1, meLine = 2, mePlane = 3, meCylinder = 4, meCone = 5, meSphere = 6 };

// One of the two mated entities: the part it belongs to, its kind, two radii,
// its direction or normal and a point of it.
struct TMateEntity {
  std::string Name;
  int32_t EntityType = meUnsupported;
  double radius1 = 0;
  double radius2 = 0;
  numerics::TVector3 Vector{0.0};
  numerics::TVector3 Point{0.0};
};

// The words of the text for the codes; any other code gives "unknown",
// "none" and "unsupported".
std::string MateTypeWord(int32_t Code);
std::string MateAlignWord(int32_t Code);
std::string MateEntityWord(int32_t Code);

class TMate : public base::TReadWriteElement {
  ZQ_RW_CLASS(TMate, base::TReadWriteElement)
 public:
  explicit TMate(TObject* Owner);

  // The keys of a "with mate;" record: "name", "part1", "part2",
  // "distance", "align", "matetype", keys beginning with "entitytype"
  // ("entitytype1" entity 1, any other entity 2) and "entitydata"; every
  // pair marks the mate as read, any other key is refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;

  // The mate name + " (" + entity-1 part + " -> " + entity-2 part + ")".
  std::string FullName() const;

  int32_t MateType = mtCoincident;
  int32_t MateAlign = 0;
  int32_t canBeFlipped = 0;
  double Value = 0;
  bool Checked = false;
  TMateEntity MateEntity[2];
  bool Reverse = false;
  int32_t Align = 0;  // 0 none, 1 same, 2 against
  std::string Name;
};

class TAssembly;

// The model object that turns an assembly's part names into its parts.
class ICadPartNames {
 public:
  virtual ~ICadPartNames() = default;
  // Adds the part of each name (enclosing quotes removed) to Parts, skips
  // unknown names and frees the name list.
  virtual void PartNameToList(std::unique_ptr<TStringList>& Names, std::vector<TObject*>& Parts) = 0;
};

// One assembly of the tree: its own parts (held elsewhere) and its
// sub-assemblies (owned).
class TAssembly : public base::TReadWriteElement {
  ZQ_RW_CLASS(TAssembly, base::TReadWriteElement)
 public:
  // An assembly owned by an assembly appends itself to the owner's
  // sub-assemblies.
  explicit TAssembly(TObject* Owner);
  ~TAssembly() override;

  // "name" and "parts" (split at ','); any other key is refused.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // "with assembly; name=...;", "  parts=" with each own part's quoted name
  // followed by ',', each sub-assembly's lines indented by two blanks, and
  // "with assemblyend; "; nothing for an empty assembly.
  void Save(TStringList& Lines) override;

  // Parts of the assembly and of all its sub-assemblies.
  int Count() const;
  // No own parts and no sub-assemblies.
  bool Empty() const { return PartList.empty() && SubAssemblyList.empty(); }
  // The part with a running index over the tree (own parts first, then each
  // sub-assembly's in order); nullptr beyond Count.
  TObject* GetPart(int Index) const;
  // Lets the model object turn the part names into parts, here and in every
  // sub-assembly.
  void PartNameToList(ICadPartNames& Model);
  // Empties the part list and frees the sub-assemblies.
  void Clear();

  TObject* Owner = nullptr;
  std::string Name;
  std::vector<TObject*> PartList;
  std::vector<std::unique_ptr<TAssembly>> SubAssemblyList;
  std::unique_ptr<TStringList> PartNameList;
};

}  // namespace zq::cad
