/*
 * Builds and maintains a chain of sixteen ETs whose two constant ends come from symbolic positions
 * and whose middle six carry the coordinates. SetLocalGenJType creates the chain, and
 * JointModification copies the positions into its ends. A change to a position therefore reaches
 * the chain only after that copy, which JointRefresh, ReadClassParameters and ElAssign each make
 * once the positions are up to date. The reader is steered by PosIndex, which decides whether a
 * key belongs to one of the positions or to the joint itself.
 */
#include "model/joints/SixDofJoint.h"

#include <cstdlib>

#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

// The order is shared with SequenceAxes and with the indices in GetAnglesTypeIndexByString; Save
// writes these names and that method must find them again.
const char* const SixDofAngleNames[12] = {"Euler(313)", "Cardan(123)", "132", "321", "312", "213",
                                          "231",        "121",         "131", "212", "232", "323"};

namespace {

// Each row holds the axes of one sequence in turn: row 4, {3, 1, 2}, turns about z, then x, then
// y.
constexpr int SequenceAxes[12][3] = {{3, 1, 3}, {1, 2, 3}, {1, 3, 2}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3},
                                     {2, 3, 1}, {1, 2, 1}, {1, 3, 1}, {2, 1, 2}, {2, 3, 2}, {3, 2, 3}};

// Chain positions of the degrees of freedom.
constexpr int FirstDof = 5;
const char* const DofKeys[6] = {"x0", "y0", "z0", "angle10", "angle20", "angle30"};

TVector3 Unit(int Axis) {
  TVector3 e(0.0);
  e[Axis] = 1;
  return e;
}

}  // namespace

T6DofJoint::T6DofJoint(TObject* Owner) : TGeneralizedJoint(Owner) {
  fPosition[0] = std::make_unique<TSymbolicPosition>(ElOwner());
  fPosition[1] = std::make_unique<TSymbolicPosition>(ElOwner());
}

T6DofJoint::~T6DofJoint() { ETList.Clear(); }

void T6DofJoint::SetAnglesTypeIndex(int32_t Value) {
  if (Value < 0 || Value > 11) return;
  fAnglesTypeIndex = Value;
  // Before the chain is built only the index is kept; SetLocalGenJType applies it at its end.
  if (ETList.Count() < FirstDof + 6) return;
  for (int k = 0; k < 3; ++k) ETList[FirstDof + 3 + k]->SetAxis(Unit(SequenceAxes[Value][k]));
}

int32_t T6DofJoint::GetAnglesTypeIndexByString(const std::string& Text) {
  struct TName {
    const char* Name;
    int32_t Index;
  };
  static const TName names[16] = {{"Euler(313)", 0}, {"Cardan(123)", 1}, {"132", 2},   {"321", 3},
                                  {"312", 4},        {"213", 5},         {"231", 6},   {"121", 7},
                                  {"131", 8},        {"212", 9},         {"232", 10},  {"323", 11},
                                  {"313", 0},        {"123", 1},         {"Euler", 0}, {"Cardan", 1}};
  // Both sides are normalised alike, so "euler (313)" matches entry 0.
  const std::string text = LowerCase(base::RemoveBlanks(Text));
  int32_t result = 0;
  for (const TName& n : names)
    if (text == LowerCase(base::RemoveBlanks(n.Name))) result = n.Index;
  return result;
}

void T6DofJoint::MakeAllETDisabled() {
  for (int i = 0; i < 6; ++i) SetEnabledDOF(i, false);
}

TVector3 T6DofJoint::GetPoints(int Index) const {
  // Position() maps every index but 2 to the first position, so other indices are caught here.
  return Index == 1 || Index == 2 ? Position(Index)->Position() : TVector3(0.0);
}

void T6DofJoint::SetLocalGenJType(int32_t Value) {
  ETList.Clear();
  ExtVector = nullptr;
  fLocalGenJType = Value;
  // The two constant groups are laid down first as positions 0 to 9; inserting six ETs at 5 to 10
  // then pushes the second group to 11 to 15.
  for (int g = 0; g < 2; ++g) {
    ETList.Add(NewET(etTC));
    for (int axis = 1; axis <= 3; ++axis) {
      TET* rc = NewET(etRC);
      rc->SetAxis(Unit(axis));
      ETList.Add(rc);
    }
    ETList.Add(NewET(etTC));
  }
  for (int k = 0; k < 6; ++k) {
    TET* et = NewET(k < 3 ? etTV : etRV);
    // The axes run x, y, z twice (k = 4 gives axis 2); those of the three rotations are
    // provisional until the sequence is applied below.
    et->SetAxis(Unit(k % 3 + 1));
    ETList.Insert(FirstDof + k, et);
  }
  SetAnglesTypeIndex(fAnglesTypeIndex);
}

void T6DofJoint::JointModification() {
  TBasicElement* owner = GetBasicOwner();
  for (TET* et : ETList) et->SetBasicOwner(owner);
  if (ETList.Count() != 16) return;
  auto forward = Position(1)->GetETList(false);
  auto inverse = Position(2)->GetETList(true);
  for (int i = 0; i < NConstET(); ++i) {
    ETList[i]->ElAssign(static_cast<TET*>(forward->Get(i)), false);
    // With five constant ETs at each end, i = 2 writes chain positions 2 and 13.
    ETList[16 - NConstET() + i]->ElAssign(static_cast<TET*>(inverse->Get(i)), false);
  }
}

void T6DofJoint::RefreshNumeric() {
  TGeneralizedJoint::RefreshNumeric();
  // Position 1 must be current before its numbers are used to place position 2.
  Position(1)->Refresh();
  auto* joint = dynamic_cast<TBiLinkElement*>(jParent);
  TBody* b1 = joint ? joint->Body1() : nullptr;
  TBody* b2 = joint ? joint->Body2() : nullptr;
  if (joint && joint->AutoDetection() && b1 && b2 && b2 != ExternalBody) {
    // The frame on body 2 is placed where the frame on body 1 lies, both
    // bodies taken in their initial placement (position and orientation of
    // the same placement).
    auto frame = [](const TBody* b, TVector3& r, TMatrix3& A) {
      if (b == Base0Body) {
        r = TVector3(0.0);
        A = TMatrix3(1.0);
      } else {
        r = b->Position0;
        A = b->Orientation0;
      }
    };
    TVector3 r1, r2;
    TMatrix3 A1, A2;
    frame(b1, r1, A1);
    frame(b2, r2, A2);
    const TVector3 p1 = Position(1)->Position();
    const TMatrix3 O1 = Position(1)->Orientation();
    // Solves r1 + A1 p1 = r2 + A2 p2 for p2. With unit orientations, r1 = (1, 0, 0), p1 = (0, 0,
    // 2) and r2 = (0, 0, 1), p2 becomes (1, 0, 1).
    Position(2)->SetPosition(A2.T_mul(r1 + A1 * p1 - r2));
    Position(2)->SetOrientation(A2.T_mul(A1.mul(O1)));
  }
  Position(2)->Refresh();
}

void T6DofJoint::JointRefresh(TJoint& Joint) {
  RefreshNumeric();
  // The constant ETs follow the positions, which a refresh may have moved.
  JointModification();
  TGeneralizedJoint::JointRefresh(Joint);
}

void T6DofJoint::MoveAttachmentPointsToPositions() {
  for (int p = 1; p <= 2; ++p)
    for (int c = 1; c <= 3; ++c) {
      const std::string text = GetAttachmentPoint(p, c);
      // An empty text must not overwrite a shift the position already has.
      if (Trim(text).empty()) continue;
      Position(p)->ro1[c] = text;
      fAttachmentPoints[size_t(p - 1)][size_t(c - 1)].clear();
    }
}

int T6DofJoint::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // The record names just the enabled degrees of freedom, and reading a key switches its one on,
  // so all start switched off.
  MakeAllETDisabled();
  PosIndex = 0;
  const int result = TGeneralizedJoint::ReadClassParameters(Reader, S);
  Position(1)->Refresh();
  Position(2)->Refresh();
  JointModification();
  return result;
}

bool T6DofJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) {
    MoveAttachmentPointsToPositions();
    return true;
  }
  for (int k = 0; k < 6; ++k)
    if (Key == DofKeys[k]) {
      TET* et = GetETDOF(k);
      if (et) {
        et->SetEnabled(true);
        et->SetCoord(base::ReadRealValue(Value, Err));
      }
      return true;
    }
  // Outside a position block the short form is accepted: "angle2" gives index 3 + 1 and is read as
  // "angle20". Inside a block it is left to the position's own reader.
  if (PosIndex == 0 && Key.size() == 6 && Key.compare(0, 5, "angle") == 0 && Key[5] >= '1' && Key[5] <= '3')
    return ReadParameter(std::string(DofKeys[3 + Key[5] - '1']), Value, Err);
  if (Key == "angles") {
    SetAnglesTypeIndex(GetAnglesTypeIndexByString(Value));
    return true;
  }
  if (Key.find("canlinear") != std::string::npos) return true;
  if (Key == "position") {
    int32_t n = base::ReadIntegerValue(Value, Err);
    if (n >= -3 && n <= -1) n = 1;
    PosIndex = n;
    return true;
  }
  // The joint's own keys are tested above, so they take precedence over a position's keys even
  // while its block is open.
  if (PosIndex == 1 || PosIndex == 2) return Position(PosIndex)->ReadParameter(Key, Value, Err);
  return false;
}

void T6DofJoint::Save(TStringList& Lines) {
  Lines.Add("  with jnt6dof; ");
  for (int p = 1; p <= 2; ++p) {
    Lines.Add("  position=" + IntToStr(p) + ";");
    Position(p)->Save(Lines);
  }
  // Closes the position blocks, so that the reader takes what follows as the joint's own keys.
  Lines.Add("  position=0;");
  bool rotations = false;
  for (int k = 3; k < 6; ++k) rotations = rotations || GetEnabledDOF(k);
  if (rotations) {
    Lines.Add("  ");
    base::WriteStringParameter(Lines, SixDofAngleNames[fAnglesTypeIndex], "angles");
  }
  for (int k = 0; k < 6; ++k)
    if (TET* et = GetETDOF(k); et && et->Enabled()) {
      Lines.Add("  ");
      base::WriteRealParameter(Lines, et->Coord(), DofKeys[k]);
    }
}

void T6DofJoint::SetElOwner(TZQCustomObject* Value) {
  TGeneralizedJoint::SetElOwner(Value);
  for (auto& p : fPosition) p->SetElOwner(Value);
}

void T6DofJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  ETList.Clear();
  TGeneralizedJoint::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<T6DofJoint*>(Source);
  if (!s) return;
  fAnglesTypeIndex = s->fAnglesTypeIndex;
  // The positions are copied before JointModification, which fills the constant ETs from them.
  for (int p = 1; p <= 2; ++p) Position(p)->ElAssign(s->Position(p), KeepHandle);
  JointModification();
}

int32_t T6DofJoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return Position(1)->ReplaceIdentifier(OldSymbol, NewSymbol) + Position(2)->ReplaceIdentifier(OldSymbol, NewSymbol);
}

}  // namespace zq::model
