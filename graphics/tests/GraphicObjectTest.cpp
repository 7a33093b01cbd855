/*
 * Tests graphic objects: their text records, references between them, inertia, boxes, contact
 * checks and exports. Most tests share a fixture whose List serves as the model's list, reached
 * through global hooks that map an index to an object. A test builds objects with text parameters,
 * calls Refresh to turn the texts into numbers, and compares the results with closed forms
 * computed independently in Eigen. The ModelGraphicObjects tests go through a real model's GOList
 * instead, so they save the global hooks first, install the program's own and put the old ones
 * back at the end.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "curves/Continuum.h"
#include "graphics/AVector.h"
#include "graphics/ArrowElements.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;
constexpr double Pi = 3.14159265358979323846;

// Puts a line end after each line, the last included, so that two joined lists are equal exactly
// when their lines are, and the result can be fed back to ReadRecord.
std::string Join(const TStringList& Lines) {
  std::string text;
  for (const auto& l : Lines) text += l.S + "\n";
  return text;
}

// Reads a record written by Save (its "with go;" opening taken off, as the
// owner's reader does); the reader's error code.
int ReadRecord(TGraphicObject& G, std::string Text) {
  const std::string opening = "with go;";
  // The opening is removed only at the very start. Text without it passes through unchanged, which
  // lets tests hand in bare parameters such as "gorotz=10;".
  if (Text.compare(0, opening.size(), opening) == 0) Text.erase(0, opening.size());
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  G.ReadClassParameters(*reader, s);
  return reader->Err_Code;
}

// Axis runs from 1 to 3. An axis of 0, which marks an unused rotation slot, would index before the
// array, so callers must skip such slots.
Eigen::Matrix3d Rot(int Axis, double Degrees) {
  const Eigen::Vector3d axes[3] = {Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitZ()};
  return Eigen::AngleAxisd(Degrees * Pi / 180, axes[Axis - 1]).toRotationMatrix();
}

// TMatrix3 counts rows and columns from 1 and Eigen from 0, hence the shift by one.
Eigen::Matrix3d ToEigen(const TMatrix3& M) {
  Eigen::Matrix3d R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R(i, j) = M[i + 1][j + 1];
  return R;
}

Eigen::Vector3d ToEigen(const TVector3& v) { return {v[1], v[2], v[3]}; }

// A solid box of density 1 spanning -a/2..a/2, -b/2..b/2 and 0..c in its own
// axes (the bar of the graphic elements): mass, centre and tensor about the
// centre in its axes.
struct TClosedForm {
  double m;
  Eigen::Vector3d c;
  Eigen::Matrix3d J;  // about the centre
};

// For Box(2, 3, 4) the mass is 24, the centre (0, 0, 2) and the diagonal 24 * 25 / 12 = 50, 24 *
// 20 / 12 = 40 and 24 * 13 / 12 = 26. The centre is not at the origin because the bar stands on
// its base.
TClosedForm Box(double a, double b, double c) {
  const double m = a * b * c;
  return {m, {0, 0, c / 2}, Eigen::Vector3d(m * (b * b + c * c) / 12, m * (a * a + c * c) / 12,
                                            m * (a * a + b * b) / 12).asDiagonal()};
}

// A body placed by (p, R): its tensor about the parent origin in parent axes
// by the parallel-axis theorem; the centre in the parent frame.
void PlaceForm(const TClosedForm& B, const Eigen::Vector3d& p, const Eigen::Matrix3d& R, double& m, Eigen::Vector3d& first,
           Eigen::Matrix3d& J) {
  // The results are added to m, first and J, so the caller starts them at zero and may call once
  // per body to sum an assembly. first is the sum of mass times centre; it becomes the common
  // centre only after division by m.
  const Eigen::Vector3d c = p + R * B.c;
  m += B.m;
  first += B.m * c;
  J += R * B.J * R.transpose() + B.m * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose());
}

// Owns the objects in List and connects them to the code under test through global hooks. The
// hooks capture this fixture, so they must be cleared before it goes away.
class GraphicObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    OwnerGraphicObjectAt = [this](model::TZQCustomObject*, int32_t Index) -> TGraphicObject* {
      // An index outside the list, such as the -1 of an empty reference, answers with no object.
      return Index >= 0 && Index < int(List.size()) ? List[size_t(Index)] : nullptr;
    };
    model::OwnerGraphicObjectCount = [this](model::TZQCustomObject*) { return int32_t(List.size()); };
  }
  void TearDown() override {
    for (TGraphicObject* g : List) {
      // An index of -1 marks an object that is in no list. The deletion test leaves a destroy hook
      // that erases from List and refers to locals of its finished body, so that hook must not act
      // on objects deleted in this loop.
      g->IndexInList = -1;
      delete g;
    }
    List.clear();
    OwnerGraphicObjectAt = nullptr;
    OwnerDestroyGO = nullptr;
    model::OwnerGraphicObjectCount = nullptr;
    model::OwnerPictureInertia = nullptr;
  }
  // A new object appended to the model's list.
  TGraphicObject* NewObject() {
    auto* g = new TGraphicObject(&Model);
    // The size before the append is the index the object is about to get. Index and position have
    // to agree, because references between objects are plain indices into this list.
    g->IndexInList = int32_t(List.size());
    List.push_back(g);
    return g;
  }
  // Appends a bar whose sizes are texts, so expressions are possible. Its density of 1 makes mass
  // equal to volume. The kind is set before the record is filled, since it decides which record
  // inpelem holds, and the list takes over the element.
  TGraphicElement* AddBar(TGraphicObject& G, const char* a, const char* b, const char* c) {
    auto* E = new TGraphicElement(&Model);
    E->SetGrElementType(TGrElementKind::BAR);
    E->Density = 1;
    std::get<IBarRec>(E->inpelem).box = {a, b, c};
    G.GEList.Add(E);
    return E;
  }
  // Appends an element that draws another object of the list. Index is stored as given, without a
  // check of order or range, and -1 means no object.
  TGraphicElement* AddGO(TGraphicObject& G, int32_t Index) {
    auto* E = new TGraphicElement(&Model);
    E->SetGrElementType(TGrElementKind::GO);
    std::get<IGORec>(E->inpelem).Index = Index;
    G.GEList.Add(E);
    return E;
  }
  // Fills the first shift and the first of the three rotation slots; the other slots stay as they
  // were. The values are texts and take effect at the next Refresh. Axis 0 with an empty angle
  // means no rotation.
  static void Place(TGraphicElement& E, const char* x, const char* y, const char* z, int Axis, const char* Angle) {
    auto& P = *E.ElementPosition;
    P.ro1[1] = x, P.ro1[2] = y, P.ro1[3] = z;
    P.Axes[1] = Axis;
    P.Angles[1] = Angle;
  }
  static void Place(TGraphicObject& G, const char* x, const char* y, const char* z, int Axis, const char* Angle) {
    auto& P = *G.sPosition;
    P.ro1[1] = x, P.ro1[2] = y, P.ro1[3] = z;
    P.Axes[1] = Axis;
    P.Angles[1] = Angle;
  }

  // Outlives the objects in List, which TearDown deletes before the members are destroyed.
  model::TZQMBSObject Model;
  std::vector<TGraphicObject*> List;
};

// ---------------------------------------------------------------- the record

TEST_F(GraphicObject, RecordLinesAndByteForByteRoundTrip) {
  TGraphicObject* G = NewObject();
  G->SetName("wheel \"A\"");
  G->PartFileName = "parts/wheel.m3d";
  G->goForBiLink = true;
  G->SetgoLength("2*1");
  G->SetStretchTop("0.8");
  G->SetStretchBottom("0.2");
  G->fUseContactMaterial = true;
  G->fContactMaterial = "steel";
  G->sPosition->SetMirrorAxle(2);
  Place(*G, "1", "", "0.5", 3, "30");
  AddBar(*G, "2", "3", "4");
  TStringList lines;
  G->Save(lines);
  const std::string text = Join(lines);
  EXPECT_EQ(lines[0], "with go;");
  // The name is written between double quotes, so double quotes inside it are turned into
  // apostrophes. Reading the record back gives the apostrophes, as checked below.
  EXPECT_EQ(lines[1], "  name=\"wheel 'A'\";");
  EXPECT_EQ(lines[2], "  filename=\"parts/wheel.m3d\";");
  // The length is saved as the text that was set, not as its value; after reading, nGoLength holds
  // the evaluated 2.
  EXPECT_EQ(lines[3], "  goforbilink=true; length=2*1;");
  EXPECT_EQ(lines[4], "  strtop=0.8; strbottom=0.2;");
  EXPECT_EQ(lines[5], "  usecontactmaterial=true;");
  EXPECT_EQ(lines[6], "  contactmaterial=steel;");
  // Empty shifts are written with nothing after the equals sign, while unused rotation slots are
  // left out altogether.
  EXPECT_EQ(Trim(lines[7]), "mirroraxle=2; p1x=1; p1y=; p1z=0.5; p2x=; p2y=; p2z=; axis1=3; angle1=30;");
  EXPECT_EQ(lines[8], "  with ge; type=BAR;");

  TGraphicObject* H = NewObject();
  ASSERT_EQ(ReadRecord(*H, text), 0);
  EXPECT_EQ(H->Name(), "wheel 'A'");
  EXPECT_EQ(H->PartFileName, "parts/wheel.m3d");
  EXPECT_TRUE(H->goForBiLink);
  EXPECT_DOUBLE_EQ(H->nGoLength, 2);
  EXPECT_TRUE(H->fUseContactMaterial);
  EXPECT_EQ(H->fContactMaterial, "steel");
  ASSERT_EQ(H->GECount(), 1);
  TStringList again;
  H->Save(again);
  // Read slots without a rotation come back as angle "0": the first read
  // writes them, and from then on the text stays the same.
  TGraphicObject* K = NewObject();
  ASSERT_EQ(ReadRecord(*K, Join(again)), 0);
  TStringList third;
  K->Save(third);
  EXPECT_EQ(Join(third), Join(again));
  EXPECT_EQ(Trim(again[7]), "mirroraxle=2; p1x=1; p1y=; p1z=0.5; p2x=; p2y=; p2z=; axis1=3; angle1=30; angle2=0; angle3=0;");
  EXPECT_EQ(again[8], lines[8]);
}

TEST_F(GraphicObject, ReadingWithoutRotationKeysGivesNoRotation) {
  TGraphicObject* G = NewObject();
  // Set before reading to show that a record without rotation keys clears a rotation the object
  // already had, rather than leaving it in place.
  G->sPosition->Axes[2] = 1;
  G->sPosition->Angles[2] = "45";
  ASSERT_EQ(ReadRecord(*G, "name=\"g\"; p1x=1;"), 0);
  EXPECT_EQ(G->goAxesCount(), 0);
  G->Refresh();
  EXPECT_LT((ToEigen(G->GetgoOrientation()) - Eigen::Matrix3d::Identity()).norm(), 1e-15);
  EXPECT_DOUBLE_EQ(G->GetgoPosition()[1], 1);
}

TEST_F(GraphicObject, LegacyRotationKeys) {
  struct Case {
    const char* Text;
    std::array<int, 3> Axes;       // after the first refresh
    std::array<double, 3> Angles;  // degrees
  };
  // Long keys fill the slots from the first: z then x gives axes 3, 1, 0. The two short keys are
  // turned round at the first refresh: z then x becomes 0, 1, 3 with angles 0, 20, 10. A single
  // short key stays in slot 1. A fourth rotation is dropped, and an unknown axis letter takes no
  // slot.
  const Case cases[] = {
      // The short legacy form lists the rotations in the reverse order.
      {"gorotz=10; gorotx=20;", {0, 1, 3}, {0, 20, 10}},
      {"gorotationz=10; gorotationx=20;", {3, 1, 0}, {10, 20, 0}},
      {"gorotationx=1; gorotationy=2; gorotationz=3; gorotationx=4;", {1, 2, 3}, {1, 2, 3}},
      {"gorotationq=5; gorotationy=7;", {2, 0, 0}, {7, 0, 0}},
      {"goshift1=1, 2, (3+1); gorotx=90;", {1, 0, 0}, {90, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TGraphicObject* G = NewObject();
    ASSERT_EQ(ReadRecord(*G, c.Text), 0);
    G->Refresh();
    Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(G->sPosition->Axes[k + 1], c.Axes[size_t(k)]);
      if (c.Axes[size_t(k)]) {
        EXPECT_DOUBLE_EQ(StrToFloat(G->sPosition->Angles[k + 1]), c.Angles[size_t(k)]);
        // The slots multiply from left to right, so slot 1 is the outermost rotation and the last
        // used slot acts on a point first.
        R = R * Rot(c.Axes[size_t(k)], c.Angles[size_t(k)]);
      }
    }
    EXPECT_LT((ToEigen(G->GetgoOrientation()) - R).norm(), 1e-12);
    // A second refresh leaves the order as it is.
    G->Refresh();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(G->sPosition->Axes[k + 1], c.Axes[size_t(k)]);
  }
  TGraphicObject* G = NewObject();
  // The two shifts add up, with expressions evaluated and empty parts taken as zero: (1, 2, 4) +
  // (0, 0, 5) = (1, 2, 9).
  ASSERT_EQ(ReadRecord(*G, "goshift1=1, 2, (3+1); goshift2=, , 5;"), 0);
  G->Refresh();
  EXPECT_LT(G->GetgoPosition().sub(TVector3(1, 2, 9)).abs(), 1e-12);
}

TEST_F(GraphicObject, BadInputKeepsWhatWasRead) {
  struct Case {
    const char* Text;
    int Code;
  };
  // An unknown key ends the reading with code 3, and a word where an axis number or a legacy angle
  // is expected ends it with code 1. The name read before the bad key stays.
  const Case cases[] = {
      {"name=\"kept\"; colour=3;", 3},
      {"name=\"kept\"; axis1=abc;", 1},
      {"name=\"kept\"; gorotx=abc;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TGraphicObject* G = NewObject();
    EXPECT_EQ(ReadRecord(*G, c.Text), c.Code);
    EXPECT_EQ(G->Name(), "kept");
  }
  TGraphicObject* G = NewObject();
  // Neither "yes" nor the capitalised "True" switches a flag on, and neither counts as an error.
  ASSERT_EQ(ReadRecord(*G, "goforbilink=yes; usecontactmaterial=True;"), 0);
  EXPECT_FALSE(G->goForBiLink);
  EXPECT_FALSE(G->fUseContactMaterial);
}

TEST_F(GraphicObject, MissingFileGivesFalseAndChangesNothing) {
  TGraphicObject* G = NewObject();
  AddBar(*G, "1", "1", "1");
  EXPECT_FALSE(G->ReadFromFile("/nonexistent/folder/picture.img"));
  EXPECT_EQ(G->GECount(), 1);

  // The process number in the folder name keeps test programs that run at the same time from using
  // each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("zq_go_file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pic.img").string();
  {
    std::ofstream f(path);
    // A "$" line and a blank line stand before the record, so the reader has to pass over them to
    // reach "with go;".
    f << "$ a picture\n\nwith go;\n  name=\"pic\";\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=;\n"
         "  with ge; type=BAR;\n  box=1,2,3;\n";
  }
  EXPECT_TRUE(G->ReadFromFile(path));
  EXPECT_EQ(G->Name(), "pic");
  // The bar added before reading is gone: a successful read replaces the elements, whereas the
  // failed one above left them alone.
  ASSERT_EQ(G->GECount(), 1);
  EXPECT_EQ(std::get<IBarRec>(G->GetGE(0)->inpelem).box[1], "2");
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- references

TEST_F(GraphicObject, ReadReferencesToItselfOrLaterObjectsBecomeNone) {
  NewObject();
  TGraphicObject* G = NewObject();  // index 1
  // The object sits at index 1, so index 0 is an earlier object, 1 is itself and 2 would be a
  // later one. Keeping just references to earlier objects means that objects read from records
  // cannot include each other in a circle.
  const std::string text =
      "name=\"g\";\n with ge; type=GO;\n igo=0;\n with ge; type=GO;\n igo=1;\n with ge; type=GO;\n igo=2;\n";
  ASSERT_EQ(ReadRecord(*G, text), 0);
  ASSERT_EQ(G->GECount(), 3);
  EXPECT_EQ(std::get<IGORec>(G->GetGE(0)->inpelem).Index, 0);
  EXPECT_EQ(std::get<IGORec>(G->GetGE(1)->inpelem).Index, -1);
  EXPECT_EQ(std::get<IGORec>(G->GetGE(2)->inpelem).Index, -1);
}

TEST_F(GraphicObject, DeletingAnObjectRenumbersTheReferences) {
  for (int i = 0; i < 5; ++i) NewObject();
  TGraphicObject* G = List[4];
  for (int ref : {0, 1, 2, 3, -1}) AddGO(*G, ref);
  // The owner renumbers on the destroyed object's call.
  std::vector<int32_t> calls;
  OwnerDestroyGO = [&](model::TZQCustomObject* Owner, int32_t Index) {
    EXPECT_EQ(Owner, &Model);
    calls.push_back(Index);
    // The entry leaves the list before the loop runs, so the new indices are already final when
    // they are stored. It also keeps TearDown from deleting the same object again.
    List.erase(List.begin() + Index);
    for (size_t i = 0; i < List.size(); ++i) {
      List[i]->IndexInList = int32_t(i);
      // Called with the old index of the deleted object: a reference equal to it becomes -1 and a
      // greater one moves down by one.
      List[i]->RemoveGOReference(Index);
    }
  };
  delete List[2];
  EXPECT_EQ(calls, std::vector<int32_t>{2});
  ASSERT_EQ(List.size(), 4u);
  std::vector<int32_t> refs;
  for (int i = 0; i < G->GECount(); ++i) refs.push_back(std::get<IGORec>(G->GetGE(i)->inpelem).Index);
  // With object 2 deleted, 0 and 1 stay, 2 becomes -1, 3 becomes 2, and the reference that was
  // already -1 is not moved.
  EXPECT_EQ(refs, (std::vector<int32_t>{0, 1, -1, 2, -1}));

  std::vector<int64_t> handles;
  // Collects one code for each element that refers to object 1, which here is element 1 alone. The
  // code packs the object's handle, the element's position and a flag for automatic inertia, and
  // the decoding below takes it apart again.
  G->GetGOReferenceHandle(1, handles);
  EXPECT_EQ(handles, std::vector<int64_t>{model::GOConnectionCode(G->Handle(), 1)});
  int32_t h = 0, e = 0;
  bool auto_inertia = true;
  model::DecodeGOConnection(handles[0], h, e, auto_inertia);
  EXPECT_EQ(h, G->Handle());
  EXPECT_EQ(e, 1);
  EXPECT_FALSE(auto_inertia);
  // The object's index comes first and the element's position second: element 2, whose reference
  // was cleared by the deletion, now refers to object 3.
  G->RestoreGoGe(3, 2);
  EXPECT_EQ(std::get<IGORec>(G->GetGE(2)->inpelem).Index, 3);
}

// ---------------------------------------------------------------- mass and geometry

TEST_F(GraphicObject, EmptyObjectInertiaAndBox) {
  TGraphicObject* G = NewObject();
  Place(*G, "1", "2", "3", 0, "");
  G->Refresh();
  // The outputs start with values other than the expected ones, so the checks prove that an empty
  // object still writes them. With no mass to divide by, the centre falls back to the object's own
  // placement.
  double m = 5;
  TVector3 c(9.0);
  TMatrix3 J(9.0);
  G->CalcInertia(m, c, J);
  EXPECT_EQ(m, 0);
  EXPECT_LT(c.sub(TVector3(1, 2, 3)).abs(), 1e-15);
  EXPECT_EQ(ToEigen(J).norm(), 0);
  TVector3 lo, hi;
  G->CalcGabarites(lo, hi);
  for (int k = 1; k <= 3; ++k) {
    // An empty box stays turned inside out, with the lower bound far above the upper, so that any
    // point would shrink it to fit. GetGabarites reports this state as false, and its outputs are
    // not read here.
    EXPECT_EQ(lo[k], 1e300);
    EXPECT_EQ(hi[k], -1e300);
  }
  double a, b, cc, d, e, f;
  EXPECT_FALSE(G->GetGabarites(a, b, cc, d, e, f));
  EXPECT_EQ(G->GabariteSize(), 0);
}

TEST_F(GraphicObject, BarInertiaIsTheClosedFormInTheParentFrame) {
  TGraphicObject* G = NewObject();
  TGraphicElement* E = AddBar(*G, "2", "3", "4");
  Place(*E, "0.5", "0", "0", 1, "90");
  Place(*G, "1", "2", "3", 3, "30");
  G->Refresh();
  double m;
  TVector3 c;
  TMatrix3 J;
  G->CalcInertia(m, c, J);

  double em = 0;
  Eigen::Vector3d first = Eigen::Vector3d::Zero();
  Eigen::Matrix3d EJ = Eigen::Matrix3d::Zero();
  const Eigen::Matrix3d A = Rot(3, 30);
  // The element's placement is nested in the object's: a point x of the bar goes to p + A (q + D
  // x), with the object's p and A and the element's q and D. The bar's position is therefore p + A
  // q and its rotation A D.
  PlaceForm(Box(2, 3, 4), Eigen::Vector3d(1, 2, 3) + A * Eigen::Vector3d(0.5, 0, 0), A * Rot(1, 90), em,
                           first, EJ);
  EXPECT_NEAR(m, em, 1e-9);
  EXPECT_LT((ToEigen(c) - first / em).norm(), 1e-9);
  EXPECT_LT((ToEigen(J) - EJ).norm(), 1e-8 * EJ.norm());
}

TEST_F(GraphicObject, CylinderAndEllipsoidApproachTheirClosedForms) {
  // A solid cylinder of radius 0.5 and height 2 along z from 0, and an
  // ellipsoid of half axes 0.5, 0.75, 1.25; both turned 90 degrees about x.
  TGraphicObject* C = NewObject();
  auto* cyl = new TGraphicElement(&Model);
  cyl->SetGrElementType(TGrElementKind::CYLINDER);
  cyl->Density = 1;
  auto& cr = std::get<ICylRec>(cyl->inpelem);
  cr.h = "2";
  cr.r1 = cr.r2 = "0.5";
  cr.npc = 720;
  C->GEList.Add(cyl);
  Place(*C, "0", "0", "1", 1, "90");
  C->Refresh();
  double m;
  TVector3 c;
  TMatrix3 J;
  C->CalcInertia(m, c, J);
  const double r = 0.5, h = 2, cm = Pi * r * r * h;
  // Axis along -y after the turn, centre at (0, -1, 1).
  const Eigen::Vector3d cc(0, -1, 1);
  // Turning about x swaps the y and z moments, so the moment about the cylinder's own axis, cm * r
  // * r / 2, stands in the y place and the two transverse ones in x and z.
  Eigen::Matrix3d Jc = Eigen::Vector3d(cm * (3 * r * r + h * h) / 12, cm * r * r / 2, cm * (3 * r * r + h * h) / 12)
                           .asDiagonal();
  Eigen::Matrix3d Jo = Jc + cm * (cc.squaredNorm() * Eigen::Matrix3d::Identity() - cc * cc.transpose());
  // The tolerances here are relative and wider than for the bar: the object is expected to come
  // close to the smooth shape, not to equal it.
  EXPECT_NEAR(m, cm, 1e-4 * cm);
  EXPECT_LT((ToEigen(c) - cc).norm(), 1e-9);
  EXPECT_LT((ToEigen(J) - Jo).norm(), 2e-4 * Jo.norm());

  TGraphicObject* S = NewObject();
  auto* eld = new TGraphicElement(&Model);
  eld->SetGrElementType(TGrElementKind::ELLIPSOID);
  eld->Density = 1;
  auto& er = std::get<IEldRec>(eld->inpelem);
  er.abc = {"0.5", "0.75", "1.25"};
  er.nm = 400;
  er.nl = 200;
  S->GEList.Add(eld);
  Place(*S, "0", "0", "0", 1, "90");
  S->Refresh();
  S->CalcInertia(m, c, J);
  const double a = 0.5, b = 0.75, e = 1.25, V = 4.0 / 3 * Pi * a * b * e;
  // Turned about x: the y and z half axes change places.
  const Eigen::Matrix3d Je = Eigen::Vector3d(V * (b * b + e * e) / 5, V * (a * a + b * b) / 5, V * (a * a + e * e) / 5)
                                 .asDiagonal();
  EXPECT_NEAR(m, V, 1e-3 * V);
  // The ellipsoid is centred on its own origin, unlike the cylinder that stands on its base, so
  // its tensor needs no parallel-axis term.
  EXPECT_LT(ToEigen(c).norm(), 1e-6);
  EXPECT_LT((ToEigen(J) - Je).norm(), 2e-3 * Je.norm());
}

TEST_F(GraphicObject, IncludedObjectsCountInMassVerticesAndBox) {
  // Object 0: a 2 x 3 x 4 bar placed by (0, 0, 1) turned 90 degrees about z.
  TGraphicObject* Inner = NewObject();
  AddBar(*Inner, "2", "3", "4");
  Place(*Inner, "0", "0", "1", 3, "90");
  // Object 1: a 1 x 1 x 1 bar and object 0 through a GO element placed by
  // (5, 0, 0) turned 90 degrees about x; itself placed by (0, 1, 0).
  TGraphicObject* Outer = NewObject();
  AddBar(*Outer, "1", "1", "1");
  TGraphicElement* inc = AddGO(*Outer, 0);
  Place(*inc, "5", "0", "0", 1, "90");
  Place(*Outer, "0", "1", "0", 0, "");
  Inner->Refresh();
  Outer->Refresh();

  double m;
  TVector3 c;
  TMatrix3 J;
  Outer->CalcInertia(m, c, J);
  double em = 0;
  Eigen::Vector3d first = Eigen::Vector3d::Zero();
  Eigen::Matrix3d EJ = Eigen::Matrix3d::Zero();
  const Eigen::Vector3d p(0, 1, 0);
  PlaceForm(Box(1, 1, 1), p, Eigen::Matrix3d::Identity(), em, first, EJ);
  // The included bar goes through both placements. The element turns the inner shift (0, 0, 1)
  // into (0, -1, 0), so the bar starts at (0, 1, 0) + (5, 0, 0) + (0, -1, 0) = (5, 0, 0), and the
  // inner rotation about z is applied before the one about x.
  PlaceForm(Box(2, 3, 4), p + Eigen::Vector3d(5, 0, 0) + Rot(1, 90) * Eigen::Vector3d(0, 0, 1),
                           Rot(1, 90) * Rot(3, 90), em, first, EJ);
  // The unit bar weighs 1 and the included one 2 * 3 * 4 = 24.
  EXPECT_NEAR(m, 25, 1e-9);
  EXPECT_NEAR(m, em, 1e-9);
  EXPECT_LT((ToEigen(c) - first / em).norm(), 1e-9);
  EXPECT_LT((ToEigen(J) - EJ).norm(), 1e-8 * EJ.norm());

  // The box: the unit bar spans -0.5..0.5, 0.5..1.5, 0..1; the included bar
  // (after both turns) x 5 +- 1.5, y 1 - (1 + 0..4) = -4..0, z -1..1.
  double x0, y0, z0, x1, y1, z1;
  ASSERT_TRUE(Outer->GetGabarites(x0, y0, z0, x1, y1, z1));
  EXPECT_NEAR(x0, -0.5, 1e-12);
  EXPECT_NEAR(x1, 6.5, 1e-12);
  EXPECT_NEAR(y0, -4, 1e-12);
  EXPECT_NEAR(y1, 1.5, 1e-12);
  EXPECT_NEAR(z0, -1, 1e-12);
  EXPECT_NEAR(z1, 1, 1e-12);
  const int own = Outer->GetGE(0)->VertexCount();
  // Vertices of included objects count as the object's own and follow in element order. Vertex 1
  // therefore belongs to the unit bar, moved by the outer placement.
  EXPECT_EQ(Outer->VertexCount(), own + Inner->VertexCount());
  const TVector3 first0 = Outer->GetVertex(1);
  EXPECT_LT(first0.sub(Outer->GetGE(0)->GetVertex(1).add(TVector3(0, 1, 0))).abs(), 1e-12);
  // A number one past the last vertex gives the zero vector, not an error.
  EXPECT_EQ(Outer->GetVertex(Outer->VertexCount() + 1).abs(), 0);
}

// ---------------------------------------------------------------- body inertia from pictures

TEST_F(GraphicObject, BodyInertiaFromItsPictureIsStoredAboutTheCentre) {
  // Installed so that the body, which knows its picture only by index, can reach the picture's
  // inertia. TearDown clears the inertia hook again.
  InstallGraphicObjectHooks();
  TGraphicObject* G = NewObject();
  AddBar(*G, "2", "3", "4");
  TGraphicElement* second = AddBar(*G, "1", "1", "2");
  Place(*second, "3", "0", "0", 0, "");
  Place(*G, "0.1", "0.2", "0.3", 3, "30");
  G->Refresh();
  model::TBody body(&Model);
  body.SetGOIndex(0);
  ASSERT_EQ(body.GOIndex(), 0);
  ASSERT_TRUE(body.BodyData()->CalculateInertia(nullptr));

  double em = 0;
  Eigen::Vector3d first = Eigen::Vector3d::Zero();
  Eigen::Matrix3d EJ = Eigen::Matrix3d::Zero();
  const Eigen::Matrix3d A = Rot(3, 30);
  const Eigen::Vector3d p(0.1, 0.2, 0.3);
  PlaceForm(Box(2, 3, 4), p, A, em, first, EJ);
  PlaceForm(Box(1, 1, 2), p + A * Eigen::Vector3d(3, 0, 0), A, em, first, EJ);
  const Eigen::Vector3d ec = first / em;
  // EJ is about the parent origin, whereas the body stores its tensor about the centre of mass, so
  // the parallel-axis term of the whole mass is taken off again.
  const Eigen::Matrix3d Jc = EJ - em * (ec.squaredNorm() * Eigen::Matrix3d::Identity() - ec * ec.transpose());

  const model::TRigidBodyData& D = *body.BodyData();
  EXPECT_EQ(D.Inert[model::TRigidBodyData::inMass], "26");
  for (int i = 1; i <= 3; ++i) {
    // Four significant digits.
    const double v = ec(i - 1);
    // Scales the value so that four digits stand before the decimal point. The z centre is 0.3 +
    // 50 / 26 = 2.22308; its logarithm rounds down to 0, the scale is 1000 and the result 2.223.
    // Zero has no logarithm, and with this placement no component is zero.
    const double scale = std::pow(10.0, 3 - std::floor(std::log10(std::fabs(v))));
    EXPECT_DOUBLE_EQ(StrToFloat(D.GetRCenter(i)), std::round(v * scale) / scale) << i;
    for (int j = 1; j <= 3; ++j) {
      const std::string t = D.GetTensorInertia(i, j);
      // A zero tensor entry may be stored as an empty text, which StrToFloat is not asked to
      // convert.
      const double value = t.empty() ? 0 : StrToFloat(t);
      EXPECT_NEAR(value, Jc(i - 1, j - 1), 1e-7 * Jc.norm()) << i << j;
    }
  }
  // An image index beyond the pictures: false and nothing changed.
  body.SetGOIndex(-1);
  model::OwnerGraphicObjectCount = [](model::TZQCustomObject*) { return 0; };
  // D refers to the body's live data, so the text is copied here to have something to compare with
  // after the call.
  std::string before = D.Inert[0];
  EXPECT_FALSE(body.BodyData()->CalculateInertia(nullptr));
  EXPECT_EQ(D.Inert[0], before);
}

// ---------------------------------------------------------------- contact surface

// The position side file's record: the object's name, then a polygon
// record per element; the mesh copy pairs elements by position and only
// imported (ASC) ones take the source's mesh.
TEST_F(GraphicObject, VertexRecordsAndMeshCopyByElementPosition) {
  // Makes an imported mesh with vertices (i, 2i, 0). The triangle refers to vertices 1 to 3 and is
  // therefore added only when at least three exist. The two count fields are kept equal to the
  // array sizes.
  auto asc = [this](TGraphicObject& G, int Vertices) {
    auto* E = new TGraphicElement(&Model);
    E->SetGrElementType(TGrElementKind::ASC);
    auto& a = std::get<IASCRec>(E->inpelem);
    for (int i = 0; i < Vertices; ++i) a.VertexArray.push_back(TVector3(i, 2.0 * i, 0));
    a.AscVertexCount = Vertices;
    if (Vertices >= 3) {
      a.TriangleArray = {{1, 2, 3}};
      a.AscFaceCount = 1;
    }
    G.GEList.Add(E);
    return E;
  };
  TGraphicObject* target = NewObject();
  target->SetName("frame");
  AddBar(*target, "1", "1", "1");
  TGraphicElement* empty = asc(*target, 0);
  TStringList lines;
  target->SaveGOVertex(lines);
  ASSERT_GE(lines.Count(), 3);
  EXPECT_EQ(lines[0], "with go; name=\"frame\";");
  EXPECT_EQ(lines[1], "with ge; type=Polygon;");
  int records = 0;
  for (int i = 0; i < lines.Count(); ++i) records += lines[i] == "with ge; type=Polygon;";
  // One record for the bar and one for the mesh, although the mesh has no vertices yet.
  EXPECT_EQ(records, 2);

  TGraphicObject* source = NewObject();
  TGraphicElement* bar = AddBar(*source, "2", "2", "2");
  (void)bar;
  TGraphicElement* triangle = asc(*source, 3);
  asc(*source, 4);  // beyond the target's elements
  // Position 0 pairs two bars and position 1 two meshes; position 2 has no partner in the target
  // and is passed over. The target's bar keeps its size of 1, and its empty mesh gets the
  // triangle.
  target->AssignDataBeyondTextFile(*source);
  const auto& got = std::get<IASCRec>(empty->inpelem);
  EXPECT_EQ(got.AscVertexCount, 3);
  EXPECT_EQ(got.VertexArray, std::get<IASCRec>(triangle->inpelem).VertexArray);
  EXPECT_EQ(got.AscFaceCount, 1);
  EXPECT_EQ(std::get<IBarRec>(target->GEList[0]->inpelem).box[0], "1");
}

TEST_F(GraphicObject, SuitabilityForContact) {
  std::vector<std::string> shown;
  // Collects message texts and answers OK at once, so nothing waits for a user. The handler refers
  // to the local list shown, so the old one must be put back before the test ends.
  platform::TMessageHandler old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  TGraphicObject* Empty = NewObject();
  TStringList list;
  // An object without elements is reported by message even though a list was given, and the list
  // stays empty.
  EXPECT_FALSE(Empty->IsSuitableForContact(cmkPolyhedron, &list, "e"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], base::LocalisedStrings(1501));
  EXPECT_EQ(list.Count(), 0);

  TGraphicObject* G = NewObject();
  AddBar(*G, "1", "1", "1");
  auto* ell = new TGraphicElement(&Model);
  ell->SetGrElementType(TGrElementKind::ELLIPSE);
  G->GEList.Add(ell);
  G->Refresh();
  // With a list given, the reason becomes a line that carries the name passed in, and the object
  // itself is attached to the line.
  EXPECT_FALSE(G->IsSuitableForContact(cmkPolyhedron, &list, "pic"));
  ASSERT_GE(list.Count(), 1);
  EXPECT_EQ(list[0], base::LocalisedLabel(272) + ": " + base::LocalisedStrings(262) + " pic - " +
                         base::LocalisedStrings(1502));
  EXPECT_EQ(list.Objects(0), G);

  // A flat parametric sheet is not closed; a bar alone and a bar included
  // through a GO element are suitable.
  TGraphicObject* Cyl = NewObject();
  auto* cyl = new TGraphicElement(&Model);
  cyl->SetGrElementType(TGrElementKind::PARAMETRICAL);
  // The coordinates are the two parameters and a constant 0, which makes a flat sheet with open
  // edges.
  std::get<IParRec>(cyl->inpelem).r = {"p1", "p2", "0"};
  Cyl->GEList.Add(cyl);
  Cyl->Refresh();
  list.Clear();
  EXPECT_FALSE(Cyl->IsSuitableForContact(cmkPolyhedron, &list, "c"));
  ASSERT_GE(list.Count(), 1);
  EXPECT_NE(list[0].find(base::LocalisedStrings(1504)), std::string::npos);

  TGraphicObject* Bar = NewObject();
  AddBar(*Bar, "1", "2", "3");
  Bar->Refresh();
  EXPECT_TRUE(Bar->IsSuitableForContact(cmkPolyhedron, nullptr, "b"));
  TGraphicObject* Holder = NewObject();
  AddGO(*Holder, Bar->IndexInList);
  EXPECT_TRUE(Holder->IsSuitableForContact(cmkPolyhedron, nullptr, "h"));
  // The included open sheet makes the holder unsuitable.
  AddGO(*Holder, Cyl->IndexInList);
  // The handler still holds the message of the empty object, so it is cleared to make entry 0 the
  // reason for this call. Without a list the reason goes to the message handler.
  shown.clear();
  EXPECT_FALSE(Holder->IsSuitableForContact(cmkPolyhedron, nullptr, "h"));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], base::LocalisedStrings(1504));
  platform::SetMessageHandler(old);
}

// ---------------------------------------------------------------- wheel profile

TEST_F(GraphicObject, WheelProfileIsWrittenFromACopyOfTheMesh) {
  const auto dir = std::filesystem::temp_directory_path() / ("zq_wheel_profile-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "tread.txt").string();

  TGraphicObject* G = NewObject();
  auto* asc = new TGraphicElement(&Model);
  asc->SetGrElementType(TGrElementKind::ASC);
  auto& rec = std::get<IASCRec>(asc->inpelem);
  // x is the longest size (0.4 m), y the smallest (0.002 m), z the third.
  rec.VertexArray = {{0.3, 0.001, 0.02}, {0.0, 0.0, 0.0}, {0.1, 0.002, 0.03},
                     {0.10001, 0.0, 0.03}, {0.4, 0.001, 0.05}, {0.2, 0.0, 0.01}};
  rec.AscVertexCount = int32_t(rec.VertexArray.size());
  const auto kept = rec.VertexArray;
  G->GEList.Add(asc);

  ASSERT_TRUE(G->SaveAsWheelProfile(target));
  EXPECT_EQ(rec.VertexArray, kept);
  // The name passed in supplies the folder and base name: tread.txt leads to tread.wpf with the
  // profile and tread.img with a picture that uses it.
  curves::TCustomContinuum profile;
  ASSERT_TRUE(profile.ReadFromFile((dir / "tread.wpf").string()));
  // Millimetres, sorted along x, the near twin of (100, 30) left out.
  const double expected[][2] = {{0, 0}, {100, 30}, {200, 10}, {300, 20}, {400, 50}};
  ASSERT_EQ(profile.Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(profile[i]->X(), expected[i][0], 1e-9) << i;
    EXPECT_NEAR(profile[i]->Y(), expected[i][1], 1e-9) << i;
  }
  TStringList img;
  img.LoadFromFile((dir / "tread.img").string());
  // Eleven fixed lines, at least one line of profile points and the closing bracket.
  ASSERT_GE(img.Count(), 13);
  const char* head[] = {"with go;",
                        "    name=\"tread\";",
                        "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=;",
                        "  with ge; type= PROFILED;",
                        "    material=6974058,0,0,0,10,1;",
                        "    p1x=; p1y=; p1z=; p2x=; p2y=; p2z=;",
                        "    width=1;",
                        "    Density=7800; SurfaceWidth=5; WireSection=5;",
                        "    proftype=ptUser2D; pscalex=0.005; pscaley=0.005; nptprof=130; lids=1;",
                        "    axistype=atLine; ascalex=0.01; ascaley=1; nptaxis=2;",
                        "    profplot={"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(img[i], head[i]) << i;
  EXPECT_EQ(img[img.Count() - 1], "    };");

  // Two elements, or one that is not a mesh: false and no files.
  std::filesystem::remove_all(dir);
  // The folder is made afresh and empty, so finding it empty at the end proves that the two
  // refused calls wrote nothing.
  std::filesystem::create_directories(dir);
  AddBar(*G, "1", "1", "1");
  EXPECT_FALSE(G->SaveAsWheelProfile(target));
  TGraphicObject* B = NewObject();
  AddBar(*B, "1", "1", "1");
  EXPECT_FALSE(B->SaveAsWheelProfile(target));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- drawn vectors

TEST_F(GraphicObject, DrawnVectorColoursItsArrow) {
  TAVector v;
  EXPECT_EQ(v.Color(), 0xC0C0C0u);
  EXPECT_EQ(v.cScale(), 1);
  EXPECT_FALSE(v.Visible);
  v.SetColor(0x0000FF);  // without a picture only the colour is kept
  EXPECT_EQ(v.Color(), 0x0000FFu);

  TGraphicObject* arrow = NewObject();
  // release hands each element to the object's list, which owns it from then on.
  for (auto& e : CreateArrowElements(true)) arrow->GEList.Add(e.release());
  ASSERT_GE(arrow->GECount(), 3);
  const TGLColor ambient = arrow->GetGE(0)->Material.Ambient;
  v.GO = arrow;
  // The colour bytes are turned into parts from 0 to 1, so green 0xFF becomes 1. Diffuse and
  // specular take the colour, emission goes to black and shininess to 255, while the ambient part
  // is left alone.
  v.SetColor(0x00FF00);  // green: 0x00BBGGRR
  for (TGraphicElement* E : arrow->GEList) {
    const TGLColor green{0, 1, 0, 1};
    EXPECT_EQ(E->Material.Diffuse, green);
    EXPECT_EQ(E->Material.Specular, green);
    EXPECT_EQ(E->Material.Emission, (TGLColor{0, 0, 0, 1}));
    EXPECT_EQ(E->Material.Shininess, 255);
  }
  EXPECT_EQ(arrow->GetGE(0)->Material.Ambient, ambient);
}

// ---------------------------------------------------------------- included objects and copies

TEST_F(GraphicObject, RecursiveListAndSavingWithIncludedObjects) {
  // An unrelated object u at 0; o0 at 1, o1 at 2, o2 at 3 including o0, o3
  // at 4 including o2 and o1.
  TGraphicObject* u = NewObject();
  AddBar(*u, "3", "3", "3");
  TGraphicObject* o0 = NewObject();
  o0->SetName("o0");
  AddBar(*o0, "1", "1", "1");
  TGraphicObject* o1 = NewObject();
  o1->SetName("o1");
  AddBar(*o1, "2", "2", "2");
  TGraphicObject* o2 = NewObject();
  o2->SetName("o2");
  AddGO(*o2, 1);
  TGraphicObject* o3 = NewObject();
  o3->SetName("o3");
  AddGO(*o3, 3);
  AddGO(*o3, 2);
  // The list stays ordered by index in the model's list.
  std::vector<TGraphicObject*> list{o3};
  o3->GetRecursiveList(list);
  EXPECT_EQ(list, (std::vector<TGraphicObject*>{o0, o1, o2, o3}));

  // Written in that order, the references as positions within the group;
  // afterwards the objects keep their own references.
  TStringList lines;
  o3->SaveRecursive(lines);
  std::vector<std::string> names, refs;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string l = Trim(lines[i]);
    // Finding the prefix at position 0 tests how the line begins, so the same text further along a
    // line does not count.
    if (l.rfind("name=", 0) == 0) names.push_back(l);
    if (l.rfind("igo=", 0) == 0) refs.push_back(l);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"name=\"o0\";", "name=\"o1\";", "name=\"o2\";", "name=\"o3\";"}));
  // The group is o0, o1, o2, o3 at positions 0 to 3. The reference of o2 to list index 1 is
  // written as 0, and those of o3 to 3 and 2 become 2 and 1. The unrelated object at index 0 is
  // what makes the two numberings differ.
  EXPECT_EQ(refs, (std::vector<std::string>{"igo=0;", "igo=2;", "igo=1;"}));
  EXPECT_EQ(std::get<IGORec>(o2->GetGE(0)->inpelem).Index, 1);
  EXPECT_EQ(std::get<IGORec>(o3->GetGE(0)->inpelem).Index, 3);
  EXPECT_EQ(std::get<IGORec>(o3->GetGE(1)->inpelem).Index, 2);
  EXPECT_EQ(u->GECount(), 1);

  // Materials reach the elements of the included objects.
  o3->SetMaterial(0x0000FF, 0x00FF00, 0, 0, 20, 1);
  EXPECT_EQ(o0->GetGE(0)->Material.Diffuse, (TGLColor{1, 0, 0, 1}));
  EXPECT_EQ(o1->GetGE(0)->Material.Specular, (TGLColor{0, 1, 0, 1}));
  EXPECT_EQ(o1->GetGE(0)->Material.Shininess, 20);
}

TEST_F(GraphicObject, CopiesWithIncludedObjectsAreInTheHoldingFrame) {
  // Object 0: a bar shifted by (0, 0, 1). Object 1: a GO element placed at
  // (5, 0, 0) turned 90 degrees about x, and a bar at (0, 2, 0); object 1
  // itself is placed at (0, 1, 0) turned 90 degrees about z.
  TGraphicObject* Inner = NewObject();
  TGraphicElement* bar = AddBar(*Inner, "1", "2", "3");
  Place(*bar, "0", "0", "1", 0, "");
  TGraphicObject* Outer = NewObject();
  TGraphicElement* inc = AddGO(*Outer, 0);
  Place(*inc, "5", "0", "0", 1, "90");
  TGraphicElement* own = AddBar(*Outer, "1", "1", "1");
  Place(*own, "0", "2", "0", 0, "");
  Place(*Outer, "0", "1", "0", 3, "90");
  Inner->Refresh();
  Outer->Refresh();

  auto copies = Outer->GetCopyIncuded();
  // The GO element does not appear itself; a copy of the bar it draws takes its place, followed by
  // a copy of the object's own bar.
  ASSERT_EQ(copies.size(), 2u);
  // The copies need a refresh before Position and Orientation are compared, because the placements
  // are given as texts.
  for (auto& c : copies) c->ElementPosition->Refresh();
  const Eigen::Matrix3d A = Rot(3, 90), D = Rot(1, 90);
  const Eigen::Vector3d p(0, 1, 0);
  // The included bar: p + A (q + D (0, 0, 1)), turned A D.
  const Eigen::Vector3d e0 = p + A * (Eigen::Vector3d(5, 0, 0) + D * Eigen::Vector3d(0, 0, 1));
  EXPECT_LT((ToEigen(copies[0]->Position()) - e0).norm(), 1e-9);
  EXPECT_LT((ToEigen(copies[0]->Orientation()) - A * D).norm(), 1e-9);
  EXPECT_EQ(copies[0]->GrElementType(), TGrElementKind::BAR);
  const Eigen::Vector3d e1 = p + A * Eigen::Vector3d(0, 2, 0);
  EXPECT_LT((ToEigen(copies[1]->Position()) - e1).norm(), 1e-9);
  EXPECT_LT((ToEigen(copies[1]->Orientation()) - A).norm(), 1e-9);
  // The sources keep their placement.
  EXPECT_LT(bar->Position().sub(TVector3(0, 0, 1)).abs(), 1e-15);
}

TEST_F(GraphicObject, NearestPointKeyPointsAndMeshTransformation) {
  TGraphicObject* G = NewObject();
  AddBar(*G, "2", "2", "2");
  Place(*G, "10", "0", "0", 0, "");
  G->Refresh();
  // The bar spans 9..11, -1..1, 0..2 in the parent frame.
  const TVector3 n = G->GetNearestPoint(TVector3(20, 0.5, 1));
  EXPECT_NEAR(n[1], 11, 1e-12);
  std::vector<double> keys;
  const int count = G->GetKeyPoints(keys);
  ASSERT_GT(count, 0);
  // The points come as one flat array of x, y, z triples, and the return value counts points, not
  // numbers.
  ASSERT_EQ(keys.size(), size_t(3 * count));
  for (int i = 0; i < count; ++i) {
    EXPECT_GE(keys[size_t(3 * i)], 9 - 1e-12);
    EXPECT_LE(keys[size_t(3 * i)], 11 + 1e-12);
  }
  TGraphicObject* Empty = NewObject();
  Empty->Refresh();
  const TVector3 far = Empty->GetNearestPoint(TVector3(0.0));
  // An object without elements has no nearest point; the huge coordinate tells the caller so and
  // loses any comparison of distances.
  EXPECT_EQ(far[1], 1e20);

  TGraphicObject* M = NewObject();
  auto* asc = new TGraphicElement(&Model);
  asc->SetGrElementType(TGrElementKind::ASC);
  auto& rec = std::get<IASCRec>(asc->inpelem);
  rec.VertexArray = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  rec.AscVertexCount = 3;
  rec.TriangleArray = {{1, 2, 3}};
  rec.AscFaceCount = 1;
  M->GEList.Add(asc);
  TMatrix3 Rz(0.0);
  // A quarter turn about z: x goes to y and y to -x.
  Rz[1][2] = -1, Rz[2][1] = 1, Rz[3][3] = 1;
  // Each mesh vertex is rotated first and shifted afterwards: (1, 0, 0) becomes (0, 1, 0) and then
  // (0, 1, 5). The stored vertices themselves change, not the object's placement.
  M->ApplyTransformationToASC(TVector3(0, 0, 5), Rz);
  EXPECT_LT(rec.VertexArray[0].sub(TVector3(0, 1, 5)).abs(), 1e-15);
  EXPECT_LT(rec.VertexArray[1].sub(TVector3(-1, 0, 5)).abs(), 1e-15);
  EXPECT_LT(rec.VertexArray[2].sub(TVector3(0, 0, 6)).abs(), 1e-15);
}

TEST_F(GraphicObject, SphereOfTheLastEllipsoidAndFailedWrites) {
  InstallGraphicObjectHooks();
  TGraphicObject* G = NewObject();
  AddBar(*G, "1", "1", "1");
  // Two ellipsoids at the same place with different first half axes. The sphere takes its radius
  // from the last one, 0.75, and the other two half axes of 9 play no part.
  for (const char* r : {"0.5", "0.75"}) {
    auto* e = new TGraphicElement(&Model);
    e->SetGrElementType(TGrElementKind::ELLIPSOID);
    std::get<IEldRec>(e->inpelem).abc = {r, "9", "9"};
    Place(*e, "1", "0", "0", 0, "");
    G->GEList.Add(e);
  }
  Place(*G, "0", "0", "2", 3, "90");
  G->Refresh();
  model::TBody body(&Model);
  double radius = 0;
  TVector3 centre;
  // The body has no picture index yet, so there is nothing to take a sphere from.
  EXPECT_FALSE(body.GetSphereFromImage(radius, centre));  // no picture
  body.SetGOIndex(0);
  ASSERT_TRUE(body.GetSphereFromImage(radius, centre));
  EXPECT_EQ(radius, 0.75);
  // (1, 0, 0) turned about z and shifted: (0, 1, 2).
  EXPECT_LT(centre.sub(TVector3(0, 1, 2)).abs(), 1e-12);

  // A write that fails is reported as run error 47 naming the file.
  std::vector<std::string> shown;
  platform::TMessageHandler old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  EXPECT_FALSE(G->SaveToFile("/nonexistent/folder/picture.img"));
  platform::SetMessageHandler(old);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("/nonexistent/folder/picture.img"), std::string::npos);

  const auto dir = std::filesystem::temp_directory_path() / ("zq_go_save-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pic.img").string();
  G->SetName("pic");
  ASSERT_TRUE(G->SaveToFile(path));
  TStringList written;
  written.LoadFromFile(path);
  TStringList a;
  G->Save(a);
  // The file holds exactly the lines that Save gives, with nothing added before or after.
  EXPECT_EQ(Join(written), Join(a));
  TGraphicObject* back = NewObject();
  ASSERT_TRUE(back->ReadFromFile(path));
  EXPECT_EQ(back->Name(), "pic");
  EXPECT_EQ(back->GECount(), 3);
  std::filesystem::remove_all(dir);
}

TEST_F(GraphicObject, AscMeshesPassThroughTheBinarySideDataInElementOrder) {
  // Adds an imported mesh with one triangle. An empty vertex list is allowed and makes a place to
  // be filled from the stream or from another object.
  auto mesh = [&](TGraphicObject& G, std::vector<TVector3> V) {
    auto* asc = new TGraphicElement(&Model);
    asc->SetGrElementType(TGrElementKind::ASC);
    auto& rec = std::get<IASCRec>(asc->inpelem);
    rec.VertexArray = std::move(V);
    rec.AscVertexCount = int32_t(rec.VertexArray.size());
    rec.TriangleArray = {{1, 2, 3}};
    rec.AscFaceCount = 1;
    G.GEList.Add(asc);
    return asc;
  };
  TGraphicObject* G = NewObject();
  mesh(*G, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  AddBar(*G, "1", "1", "1");
  mesh(*G, {{0, 0, 5}, {2, 0, 5}, {0, 2, 5}});
  TMemoryStream data;
  G->SaveGEofASCTypeToBinaryFile(data);
  // Writing leaves the stream at its end, so it is set back to the start before reading.
  data.Seek(0, soBeginning);

  TGraphicObject* H = NewObject();
  TGraphicElement* a = mesh(*H, {});
  AddBar(*H, "1", "1", "1");
  TGraphicElement* b = mesh(*H, {});
  // Meshes are matched by their order among the imported elements, and the bar between them is
  // passed over. The reading object must therefore already have its mesh elements in the same
  // order as the one that was saved.
  H->LoadGEofASCTypeFromBinaryFile(data);
  EXPECT_EQ(std::get<IASCRec>(a->inpelem).VertexArray, std::get<IASCRec>(G->GetGE(0)->inpelem).VertexArray);
  EXPECT_EQ(std::get<IASCRec>(b->inpelem).VertexArray, std::get<IASCRec>(G->GetGE(2)->inpelem).VertexArray);

  TGraphicObject* C = NewObject();
  TGraphicElement* c0 = mesh(*C, {});
  AddBar(*C, "1", "1", "1");
  mesh(*C, {});
  C->AssignDataBeyondTextFile(*G);
  EXPECT_EQ(std::get<IASCRec>(c0->inpelem).VertexArray, std::get<IASCRec>(G->GetGE(0)->inpelem).VertexArray);
}

// ---------------------------------------------------------------- pictures of a model

// Once the program has started its graphics, a model reads "with go;"
// records into graphic objects and sizes itself by their boxes.
TEST(ModelGraphicObjects, ModelReadsItsPicturesAndMeasuresItselfByThem) {
  // The hooks are global and there is no fixture to clear them, so they are kept here and put back
  // at the end. The inner block destroys both models while the installed hooks are still in force.
  const auto* oldClass = model::GraphicObjectRecordClass;
  auto oldAt = OwnerGraphicObjectAt;
  auto oldInertia = model::OwnerPictureInertia;
  InstallModelGraphicObjects();
  {
    model::TZQMBSObject source;
    auto* g = new TGraphicObject(&source);
    g->SetName("frame");
    auto* e = new TGraphicElement(&source);
    e->SetGrElementType(TGrElementKind::BAR);
    std::get<IBarRec>(e->inpelem).box = {"2", "3", "4"};
    g->GEList.Add(e);
    source.GOList.Add(g);
    // The model is written to text and read into a second one. The new object has to be created by
    // the installed record class, which the dynamic_cast below confirms.
    const std::string text = source.SaveToString();

    model::TZQMBSObject copy;
    ASSERT_TRUE(copy.ReadFromString(text));
    ASSERT_EQ(copy.GOList.Count(), 1);
    auto* read = dynamic_cast<TGraphicObject*>(copy.GOList.GetItem(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Name(), "frame");
    ASSERT_EQ(read->GECount(), 1);
    EXPECT_EQ(OwnerGraphicObjectAt(&copy, 0), read);
    EXPECT_EQ(OwnerGraphicObjectAt(&copy, 1), nullptr);
    read->Refresh();
    // The diagonal of the 2 x 3 x 4 bar.
    EXPECT_NEAR(copy.GetGabaritSize(), std::sqrt(29.0), 1e-9);
  }
  model::GraphicObjectRecordClass = oldClass;
  OwnerGraphicObjectAt = oldAt;
  model::OwnerPictureInertia = oldInertia;
}

// A model directory with pictures (a bar and an ellipse in one object, an
// object that includes another, a body and a force drawn by pictures)
// reads and saves back byte for byte.
TEST(ModelGraphicObjects, APictureDirectoryReadsAndSavesBackByteForByte) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  const auto* oldClass = model::GraphicObjectRecordClass;
  auto oldAt = OwnerGraphicObjectAt;
  auto oldInertia = model::OwnerPictureInertia;
  const std::string oldFolder = base::ActiveModelFolder, oldName = base::ActiveModelName;
  InstallModelGraphicObjects();
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zq_go_golden-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // The test deletes and rewrites the model file, so it works on a copy and leaves the source tree
  // as it is.
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "model/tests/data/models/Gallery", root / "Gallery", fs::copy_options::recursive);
  const fs::path file = root / "Gallery" / "input.dat";
  // Reads in binary mode, so line ends are compared as they stand in the file.
  auto bytes = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  const std::string golden = bytes(file);
  // Answers yes to each message, so that a question during reading or saving cannot stop the test.
  auto oldHandler = platform::SetMessageHandler([](const platform::TMessageRequest&) {
    platform::TMessageAnswer a;
    a.ModalResult = platform::mrYes;
    return a;
  });
  std::vector<int32_t> errors;
  auto oldErrorHook = base::ReadErrorHook;
  // Gathers the codes of read errors, so that a failed read can print them.
  base::ReadErrorHook = [&errors](int32_t Code, const std::string&, bool) { errors.push_back(Code); };
  model::TBody base0;
  base0.SetName("Base0");
  model::TBody* oldBase0 = model::Base0Body;
  // The global pointer refers to a local body, so it is set back below before that body goes out
  // of scope.
  model::Base0Body = &base0;
  {
    model::TZQMBSObject model;
    EXPECT_TRUE(model.ReadFromFile((root / "Gallery").string())) << ::testing::PrintToString(errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(model.GOList.Count(), 2);
    auto* frame = dynamic_cast<TGraphicObject*>(model.GOList.GetItem(0));
    auto* assembly = dynamic_cast<TGraphicObject*>(model.GOList.GetItem(1));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(frame->Name(), "Frame");
    ASSERT_EQ(frame->GECount(), 2);
    EXPECT_EQ(frame->GetGE(0)->GrElementType(), TGrElementKind::BAR);
    // The size is still an expression in the identifier h after reading; writing out its value
    // instead would break the comparison of bytes.
    EXPECT_EQ(std::get<IBarRec>(frame->GetGE(0)->inpelem).box[2], "2*h");
    EXPECT_EQ(frame->GetGE(1)->GrElementType(), TGrElementKind::ELLIPSE);
    EXPECT_EQ(std::get<IEllRec>(frame->GetGE(1)->inpelem).fill, 0);
    EXPECT_EQ(frame->GetGE(1)->LineWidth, 2);
    ASSERT_EQ(assembly->GECount(), 1);
    EXPECT_EQ(std::get<IGORec>(assembly->GetGE(0)->inpelem).Index, 0);
    // The body is drawn by the second picture, the force by the first.
    ASSERT_EQ(model.BodyList.Count(), 1);
    EXPECT_EQ(model.BodyList[0]->GOIndex(), 1);
    ASSERT_EQ(model.BFrcList.Count(), 1);
    EXPECT_EQ(model.BFrcList[0]->GOIndex(), 0);

    // With the file gone, the bytes compared afterwards can only come from the save. The empty
    // name makes the model save to the place it was read from.
    fs::remove(file);
    ASSERT_TRUE(model.SaveToFile(""));
    EXPECT_EQ(bytes(file), golden);
  }
  model::Base0Body = oldBase0;
  fs::remove_all(root);
  base::ReadErrorHook = oldErrorHook;
  platform::SetMessageHandler(oldHandler);
  base::ActiveModelFolder = oldFolder;
  base::ActiveModelName = oldName;
  model::GraphicObjectRecordClass = oldClass;
  OwnerGraphicObjectAt = oldAt;
  model::OwnerPictureInertia = oldInertia;
}

// A body checks its contact surface through the picture's suitability.
TEST(ModelGraphicObjects, BodyChecksItsContactSurface) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  const auto* oldClass = model::GraphicObjectRecordClass;
  auto oldAt = OwnerGraphicObjectAt;
  auto oldInertia = model::OwnerPictureInertia;
  InstallModelGraphicObjects();
  {
    model::TZQMBSObject model;
    auto* g = new TGraphicObject(&model);
    for (int kind : {TGrElementKind::BAR, TGrElementKind::ELLIPSE}) {
      auto* e = new TGraphicElement(&model);
      e->SetGrElementType(kind);
      g->GEList.Add(e);
    }
    model.GOList.Add(g);
    g->Refresh();
    model::TBody* body = model.AddBody("Wheel");
    // With mass and moments set and the body marked as in the tree, the contact surface is the
    // single complaint expected, which is why exactly one line is required below.
    body->SetMassBody("1");
    body->SetIXBody("1");
    body->SetIYBody("1");
    body->SetIZBody("1");
    body->SetGOIndex(0);
    body->SetContactGOIndex(0);
    body->InTree = true;
    ASSERT_EQ(body->ContactGOIndex(), 0);
    TStringList lines;
    body->Verify(lines, "B", body);
    const std::string expected = base::LocalisedLabel(272) + ": " + base::LocalisedStrings(262) + " Wheel - " +
                                 base::LocalisedStrings(1502);
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], expected);

    // Used as a Z-surface only through a body's contact of that kind.
    EXPECT_FALSE(g->IsUsedAsZSurface());
    body->ContactGOType = model::cmZSurface;
    EXPECT_TRUE(g->IsUsedAsZSurface());
    body->SetContactGOIndex(-1);
    // Both conditions count: the contact kind is still the Z-surface, but the body no longer names
    // a contact picture.
    EXPECT_FALSE(g->IsUsedAsZSurface());

    // The placement counts as modified when it uses a modified identifier.
    model::TIdentifier* a = model.IdentifierList->AddIdentifier("a", 1, true, model::posLast, "");
    model::TIdentifier* b = model.IdentifierList->AddIdentifier("b", 2, true, model::posLast, "");
    g->sPosition->ro1[2] = "2*a";
    // Collects the identifiers that the placement texts use. It is called after the text has
    // changed, so that the new use of a is known to the check.
    g->InitGOIdentList();
    model.ModifiedIdents.Add(b);
    // Only b is modified so far and the placement uses only a, so the position does not count as
    // modified.
    EXPECT_FALSE(g->goModification().Contains(TGraphicObject::gomGOPosition));
    model.ModifiedIdents.Add(a);
    EXPECT_TRUE(g->goModification().Contains(TGraphicObject::gomGOPosition));
    model.ModifiedIdents.Clear();

    // The whole list in one file, and a failure as false.
    auto* second = new TGraphicObject(&model);
    second->SetName("second");
    model.GOList.Add(second);
    const auto dir = std::filesystem::temp_directory_path() / ("zq_go_list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "all.img").string();
    ASSERT_TRUE(SaveGraphicObjectsToFile(model.GOList, path));
    TStringList written, expectedLines;
    written.LoadFromFile(path);
    g->Save(expectedLines);
    // Save appends to the list it is given, so two calls in list order give the text of the whole
    // file.
    second->Save(expectedLines);
    EXPECT_EQ(Join(written), Join(expectedLines));
    EXPECT_FALSE(SaveGraphicObjectsToFile(model.GOList, "/nonexistent/folder/all.img"));
    std::filesystem::remove_all(dir);
  }
  model::GraphicObjectRecordClass = oldClass;
  OwnerGraphicObjectAt = oldAt;
  model::OwnerPictureInertia = oldInertia;
}

// ---------------------------------------------------------------- the object that holds an element

// Objects that no model list holds: their elements still find them, however
// they joined (added, inserted, read, copied), and an element taken out
// forgets its object, so that it outlives it safely.
TEST_F(GraphicObject, ElementsKnowTheObjectThatHoldsThemOutsideTheModelList) {
  // Makes objects owned by the test alone. With an index of -1 and an empty model list, an element
  // can find its object only through the link made when it joins.
  auto loose = [this] {
    auto g = std::make_unique<TGraphicObject>(&Model);
    g->IndexInList = -1;
    return g;
  };
  auto G = loose();
  Place(*G, "1", "2", "3", 3, "90");
  G->Refresh();
  ASSERT_EQ(Model.GOList.Count(), 0);

  TGraphicElement* added = AddBar(*G, "1", "1", "1");
  Place(*added, "1", "0", "0", 0, "");
  added->ElementPosition->Refresh();
  auto* inserted = new TGraphicElement(&Model);
  // Inserting at the front moves the bar to position 1. The element's index is expected to follow
  // its present place in the list, not the order of joining.
  G->GEList.Insert(0, inserted);
  EXPECT_EQ(added->GetGrObjectOwner(), G.get());
  EXPECT_EQ(inserted->GetGrObjectOwner(), G.get());
  EXPECT_EQ(added->GetIndexOfSelfInGO(), 1);
  EXPECT_EQ(inserted->GetIndexOfSelfInGO(), 0);
  // Placed through the object: (1, 2, 3) + Rz(90) (1, 0, 0).
  EXPECT_LT((ToEigen(added->GetFullPosition()) - Eigen::Vector3d(1, 3, 3)).norm(), 1e-12);
  EXPECT_LT((ToEigen(added->GetFullOrientation()) - Rot(3, 90)).norm(), 1e-12);

  // Read from a record and from a file.
  auto R = loose();
  ASSERT_EQ(ReadRecord(*R, "name=\"r\";\n with ge; type=BAR;\n box=1,2,3;\n with ge; type=ELLIPSE;\n"), 0);
  ASSERT_EQ(R->GECount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(R->GetGE(i)->GetGrObjectOwner(), R.get()) << i;
    EXPECT_EQ(R->GetGE(i)->GetIndexOfSelfInGO(), i);
  }
  const auto dir = std::filesystem::temp_directory_path() / ("zq_go_holder-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pic.img").string();
  {
    std::ofstream f(path);
    f << "with go;\n  name=\"pic\";\n  with ge; type=BAR;\n  box=1,2,3;\n";
  }
  auto F = loose();
  ASSERT_TRUE(F->ReadFromFile(path));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(F->GECount(), 1);
  EXPECT_EQ(F->GetGE(0)->GetGrObjectOwner(), F.get());

  // A copy's elements belong to the copy; the source keeps its own.
  auto C = loose();
  // Fills the new object with copies of both elements. The loop checks both sides, because a copy
  // that kept the old link would still name G, and a moved element would no longer do so.
  C->ElAssign(G.get(), false);
  ASSERT_EQ(C->GECount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(C->GetGE(i)->GetGrObjectOwner(), C.get()) << i;
    EXPECT_EQ(G->GetGE(i)->GetGrObjectOwner(), G.get()) << i;
  }

  // Taken out: no object, its own placement; moved to another object: that
  // one. An element taken out of an object that is then destroyed keeps no
  // trace of it.
  std::unique_ptr<TGraphicElement> out(G->GEList.Extract(added));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetGrObjectOwner(), nullptr);
  EXPECT_EQ(out->GetIndexOfSelfInGO(), -1);
  // Without an object the full placement is the element's own, so (1, 3, 3) goes back to (1, 0,
  // 0).
  EXPECT_LT((ToEigen(out->GetFullPosition()) - Eigen::Vector3d(1, 0, 0)).norm(), 1e-12);
  R->GEList.Add(out.release());
  EXPECT_EQ(added->GetGrObjectOwner(), R.get());
  // R already has the two elements read from its record, so the newcomer is third.
  EXPECT_EQ(added->GetIndexOfSelfInGO(), 2);
  out.reset(R->GEList.Extract(added));
  R.reset();
  EXPECT_EQ(out->GetGrObjectOwner(), nullptr);
}

}  // namespace
}  // namespace zq::graphics
