#pragma once
// The catalogue of element kinds shown in the editors' kind pickers, the
// captions of rotation sequences, and the small name and list helpers the
// element classes and their editors share.

#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "numerics/DyxSt.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/List.h"

namespace zq::model {

// One entry of a kind picker: its caption and the index of its icon in the
// program's icon list (NoIcon: shown with icon 0).
struct TCatalogueEntry {
  std::string Caption;
  int Icon = -1;
};
inline constexpr int NoIcon = -1;

// The kinds of a category (a TElementType ordinal) in the pickers' order;
// empty for a category without kinds.
std::vector<TCatalogueEntry> ElementTypeCatalogue(int Category);
// The caption of rotation sequence Number (0 the localised "none", 1 to 12
// the sequences), empty for any other number.
std::string RotationSequenceName(int Number);

// Lower case, every blank removed.
std::string NormalizeName(const std::string& Name);
// The part of a dotted full name before its last '.'; Name keeps the part
// after it. Without a dot: empty, Name unchanged.
std::string SplitLastNamePart(std::string& Name);
// True when Pattern matches Text from the first occurrence of Pattern's
// first character (later occurrences are not tried).
bool TextMatchesAtFirstChar(const std::string& Text, const std::string& Pattern);
// True when some item of ListA is also in ListB.
bool ListsShareItem(const TList& ListA, const TList& ListB);
// Point (body axes) in global axes at the body's current placement.
numerics::TVector3 BodyPointToGlobal(const TBody& Body, const numerics::TVector3& Point);

}  // namespace zq::model
