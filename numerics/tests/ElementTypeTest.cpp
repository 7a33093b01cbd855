/*
 * Compares the number of each TElementType enumerator with a table written out by hand. The
 * table's length is checked against ElementTypeCount first, and the loop then uses that count as
 * its bound, so a new enumerator needs both a row here and a higher count.
 */
#include <gtest/gtest.h>

#include "numerics/DyxSt.h"

using namespace zq::numerics;

// The ordinals cross the interface to external libraries: every member keeps
// its number.
TEST(ElementType, AllSeventyMembersAndTheirOrdinals) {
// Stringizing the name lets a failed check print the enumerator itself instead of a bare index.
#define ZQ_ET(name, ordinal) {name, ordinal, #name}
  struct Member {
    TElementType Value;
    int Ordinal;
    const char* Name;
  } members[] = {
      ZQ_ET(etNoType, 0), ZQ_ET(etBody, 1), ZQ_ET(etJoint, 2), ZQ_ET(etSubsystem, 3), ZQ_ET(etBFrc, 4),
      ZQ_ET(etLFrc, 5), ZQ_ET(etCFrc, 6), ZQ_ET(etAFrc, 7), ZQ_ET(etSFrc, 8), ZQ_ET(etExternal, 9),
      ZQ_ET(etCoordinate, 10), ZQ_ET(etGO, 11), ZQ_ET(etIdentifier, 12), ZQ_ET(etBodyPoints, 13),
      ZQ_ET(etWFrc, 14), ZQ_ET(etFESensor, 15), ZQ_ET(etPart, 16), ZQ_ET(etMate, 17), ZQ_ET(etET, 18),
      ZQ_ET(etConnection, 19), ZQ_ET(etSensor, 20), ZQ_ET(etBearing, 21), ZQ_ET(etPoint, 22),
      ZQ_ET(etOrientedPoint, 23), ZQ_ET(etInterface, 24), ZQ_ET(etVariable, 25), ZQ_ET(etFEStressSensor, 26),
      ZQ_ET(etFEStrainSensor, 27), ZQ_ET(etSTrq, 28), ZQ_ET(etCurve, 29), ZQ_ET(etSpring, 30),
      ZQ_ET(etBushing, 31), ZQ_ET(etCam, 32), ZQ_ET(etGearing, 33), ZQ_ET(etPointsPlaneContact, 34),
      ZQ_ET(etMBSSubsystem, 35), ZQ_ET(etGE, 36), ZQ_ET(etLSC, 37), ZQ_ET(etFEPaint, 38),
      ZQ_ET(etKineticEnergy, 39), ZQ_ET(etMassOfBodyList, 40), ZQ_ET(etCenterOfMassX, 41),
      ZQ_ET(etCenterOfMassY, 42), ZQ_ET(etCenterOfMassZ, 43), ZQ_ET(etVectorCenterOfMass, 44),
      ZQ_ET(etVectorLinearMomentum, 45), ZQ_ET(etPotentialEnergy, 46), ZQ_ET(etVectorVelocityOfCenterOfMass, 47),
      ZQ_ET(etInertiaX, 48), ZQ_ET(etInertiaY, 49), ZQ_ET(etInertiaZ, 50), ZQ_ET(etScene, 51),
      ZQ_ET(etFESubsystem, 52), ZQ_ET(etVectorsAndTrajectories, 53), ZQ_ET(etVector, 54), ZQ_ET(etBallast, 55),
      ZQ_ET(etFEBeamSubsystem, 56), ZQ_ET(etFENode, 57), ZQ_ET(etFiniteElement, 58),
      ZQ_ET(etOgreDrawingObject, 59), ZQ_ET(etZQFESensor, 60), ZQ_ET(etBeamSection, 61), ZQ_ET(etDSPart, 62),
      ZQ_ET(etDSKinematics, 63), ZQ_ET(etADASCustomSensor, 64), ZQ_ET(etAirSpring, 65),
      ZQ_ET(etSceneObject, 66), ZQ_ET(etOgrePointCloud, 67), ZQ_ET(etFiniteElementGroup, 68),
      ZQ_ET(etOgreGrid, 69),
  };
#undef ZQ_ET
  // This has to stop the test on failure: the loop below runs to ElementTypeCount and would read
  // past a shorter table.
  ASSERT_EQ(std::size(members), size_t(ElementTypeCount));
  for (int i = 0; i < ElementTypeCount; ++i) {
    EXPECT_EQ(int(members[i].Value), members[i].Ordinal) << members[i].Name;
    // Requires the table to run 0, 1, 2 and so on without gaps or repeats, so two rows swapped by
    // mistake fail even if each pair is right.
    EXPECT_EQ(members[i].Ordinal, i) << members[i].Name;
  }
  // A change of the enum's underlying type to another width stops the build here.
  static_assert(sizeof(TElementType) == 4);
}
