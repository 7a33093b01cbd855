#pragma once
// The multibody model built from a CAD assembly. It reads the CAD text into
// its parts, mates, sketches and assembly tree (TCadTextModel), turns every
// part into a body with its inertia and picture, groups the mates between
// two bodies into joints, and saves itself as one CAD model file
// ("input.zqd": part and assembly records, the model text without its
// closing record, the integration settings, the initial coordinates and
// velocities, and the window records kept as text).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/data/CadTextModel.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/UndoRecords.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/Joint.h"
#include "numerics/VecMat3D.h"

namespace zq::cad {

class TZQCADObject : public TCadTextModel, public model::ICadPartBodies {
 public:
  TZQCADObject();
  ~TZQCADObject() override;

  // ---- reading and building
  // Reads a CAD text from the file NameOrText or, with FromString, from the
  // text itself, then builds the model (unless KeepSize). A read from a
  // string or with KeepSize keeps the object size and grid step that stood
  // after reading. True when at least one part was read; then, for a file,
  // its folder becomes the active model folder.
  bool ReadZQCadFile(const std::string& NameOrText, bool FromString, bool KeepSize);
  // Bodies from parts, joints from mates, pictures, inertia, then the
  // object size, linear increment and grid step.
  void SetFromZCF();
  // A body for the first part without one (null when every part has one).
  model::TBody* CreateBody();
  // The body of that part: named like it, with the part's points and CAD
  // points; listed.
  model::TBody* CreateBodyForPart(TPart* Part);
  // Bodies for every part without one, in part order.
  void GetBodies();
  // Mass, centre and tensor about the centre of the body's parts.
  void ComputeBodyInertia(model::TBody* Body);
  void AssignInertia();
  // A reference element (kind GO) to the graphic object of the part's file.
  graphics::TGraphicElement* CreateGEByPart(TPart* Part, bool First);
  // The index of the graphic object that the part's file made when it was
  // read (the index the first part of that file kept; file names compare
  // without case); else, unless First, the object named for the file; -1
  // for none.
  int PartPictureIndex(const TPart* Part, bool First = false) const;
  void AssignGO(bool AllImages);
  // One cam special force per cam sketch, on the body of the sketch's
  // part: the profile in the cam plane about its centre, from the chain's
  // start round to it again (a closed continuum's last node is its first),
  // resampled to 30 nodes when longer, named from "Cam". A sketch whose
  // points span no plane is reported and makes no cam.
  void GetCams();

  // ---- joints from mates
  void ComputeJoints();
  // The ETs of a joint of one or two mates; false when no rule applies.
  bool DetectJoint(model::TJoint* Joint);
  // 1, 2 or 3 when the direction is the x, y or z axis (either sense), else 0.
  static int AxisIndex(const numerics::TVector3& Direction);
  // A mate joint (kind 6) of the mate, without bodies and not listed.
  model::TJoint* GetJointByMate(TMate* Mate);
  void Add1dofJoint(bool Rotational, model::TJoint* Joint, const numerics::TVector3& Axis,
                    const numerics::TVector3& Point);
  // Flags: translations along x, y, z, rotations about x, y, z. Without a
  // joint a new one is listed.
  model::TJoint* Add6dofJoint(const std::array<int, 6>& Flags, model::TJoint* Joint, const numerics::TVector3& Point);
  void AddCylindricJoint(model::TJoint* Joint, const numerics::TVector3& Axis, const numerics::TVector3& Point);
  void AddFlushJoint(model::TJoint* Joint, const numerics::TVector3& Normal, const numerics::TVector3& Point);
  void AddPlaneJoint(model::TJoint* Joint, const numerics::TVector3& Normal, const numerics::TVector3& Point);
  // A line of one body in a plane of the other: in the frame (d, n × d, n)
  // on the line's point (P1 when the line is side 1, P2 when it is side 2,
  // FirstPlane), turns about d and n and slides along d and n × d.
  void AddLinePlaneJoint(model::TJoint* Joint, const numerics::TVector3& V1, const numerics::TVector3& V2,
                         const numerics::TVector3& P1, const numerics::TVector3& P2, bool FirstPlane);
  // -1 for a joint that is not generalized; else 0 without variable ETs,
  // 1 for one translation, 2 for one rotation, 3 for several.
  static int CadJointType(model::TJoint* Joint);
  model::TJoint* GetJointForMate(const TMate* Mate);

  // ---- regrouping parts into bodies (CadRegroup.cpp)
  // Drops the parts of DropParts from Body and moves those of AddParts into
  // it, from whatever body holds them. A body left without parts goes, with
  // its joints to Body and to the base (unless Body hangs on the base
  // through it) and its emptied picture; what referred to it refers to
  // Body. Every step is recorded in Undo (a list record; null records
  // nothing), each element before it changes. Parts Body holds already are
  // not added again, parts it does not hold are not dropped; with nothing
  // left to do nothing changes and nothing is recorded.
  void RebuildBodies(model::TBody* Body, const std::vector<TPart*>& AddParts, const std::vector<TPart*>& DropParts,
                     model::TModifyItem* Undo);
  // Every reference of the joints and forces to OldBody (body 1, the
  // detection reference bodies, a stored body 2, an applied force's
  // reference body, an external connection point's parent) goes to
  // NewBody; each element changed is recorded before its change.
  void ResetBody(model::TBody* OldBody, model::TBody* NewBody, model::TModifyItem* Undo);
  // Turns the model to the absolute orientation A: the pictures take A,
  // the bodies' centres of mass and inertia tensors turn by A Cᵀ (C the
  // orientation before).
  void SetNewOrientation(const numerics::TMatrix3& A);
  // The body's picture (its graphic object), null without one.
  graphics::TGraphicObject* BodyPicture(const model::TBody* Body) const;

  // ---- saving
  // The model text; with CadForm the part records (meshes inline), the
  // assembly tree and the model text.
  std::string SaveToString() override { return SaveToString(false); }
  std::string SaveToString(bool CadForm);
  // The CAD model file's lines; SaveAsCad writes them to the file.
  void SaveAsCadLines(TStringList& Lines);
  // The CAD model file's bytes as SaveAsCad writes them.
  std::string CadFileBytes();
  // Replaces the file as a file group of its folder (base/FileGroup.h): a
  // save that is killed or fails leaves the file as it was, a save that
  // returns true leaves the whole new file. False when it cannot be written.
  bool SaveAsCad(const std::string& FileName);
  // A save of the model directory (SaveToFile) writes the CAD model file
  // "input.zqd" in the same group as input.dat and its side files, so that
  // the directory always reads back as one save.
  void AddSideFiles(base::TFileGroupWrite& Group) override;
  static constexpr const char* CadModelFileName = "input.zqd";
  void SetDataPath(const std::string& Path) override;
  std::string GetFullPath() override;
  static void RememberModelFolder(const std::string& FileName);

  // ---- look-ups
  model::TBody* GetBodyForPart(TObject* Part) override;
  TObject* GetPartByName(const std::string& Name) override { return PartByName(Name); }
  model::TBody* GetBodyForPartName(const std::string& PartName) override;
  TPart* GetPartById(const std::string& Id);
  model::TBody* GetBodyById(const std::string& Id);
  // The assemblies that hold the part, innermost first, the root last.
  void GetAssemblyListForPart(std::vector<TAssembly*>& List, TObject* Part);

  // Events of the CAD model file: fonSaveInitial, when set, is called with
  // the lines being written after the initial velocities (to add lines of
  // its own); the other two are kept for their owners, this object neither
  // sets nor calls them. Nothing in the program sets any of the three: they
  // are left empty on purpose.
  std::function<void(TStringList& Lines)> fonSaveInitial;
  // (Left empty on purpose, as above.)
  std::function<void(double* Values, bool Coordinates)> fonReadInitial;
  // (Left empty on purpose, as above.)
  std::function<void()> fonGoToIntegrator;
  // Called with a copy of WindowRecords before they are written: the open
  // windows put their own records in place of the ones read.
  std::function<void(TStringList& Records)> fonSaveWindows;

  numerics::TMatrix3 cOrientation = numerics::TMatrix3(1.0);
  bool FromCad = false;
  bool ZQData = false;

 private:
  // Writes the tensor J (about the centre c) and c into the body's inertia
  // texts, each number as Text writes it.
  static void WriteTensor(model::TBody* Body, const numerics::TMatrix3& J, const numerics::TVector3& c,
                          std::string (*Text)(double));
  // A new, empty picture named Name for a body, its turns set as a read of
  // its record sets them (so the model text reads back as written).
  std::unique_ptr<graphics::TGraphicObject> NewBodyPicture(const std::string& Name);
  // The part records, the assembly tree and the gear sketches.
  void CadRecords(TStringList& Lines);
  model::TJoint* NewGeneralized(model::TJoint* Joint);
  int fMateJointNumber = 0;
};

}  // namespace zq::cad
