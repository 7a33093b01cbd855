#pragma once
// The linear force element: two bodies coupled by a linear six-component law
// between frame A at attachment point 1 on body 1 and frame B2 at attachment
// point 2 on body 2. The elastic kind (ElementType 0, "elast") holds a 6x6
// stiffness matrix, an optional 6x6 damping matrix, an optional second
// stiffness matrix with a height difference (bilinear characteristic) and a
// stationary force and moment; the dissipative kind (1, "diss") holds one
// 6x6 damping matrix. The end of the element may instead be given as a
// point B1 in body 1's frame, from which attachment point 2 on body 2 is
// computed (AutoDetection2).
//
// Record: "with lfrc; name=\"...\";", a line with the bodies and the kind,
// the two-body lines, the preload and end-point line, the rotations of the
// two frames, "dissmatrix=" with 36 texts each followed by '#', matrix 1 as
// "c<row><col>" pairs on lines of at most about 50 characters, matrix 2 as
// "b<row><col>" pairs after "dheight", the spring picture's "ncoils",
// "radius", "drod", and an empty line.
//
// All matrix entries, preload components and point coordinates are
// expression texts over the owner's identifiers. Matrices are 1-based.

#include <array>
#include <cstdint>
#include <string>

#include "model/elements/BiLinkElement.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"

namespace zq::model {

using TExpressionMatrix6 = OneBased<OneBased<std::string, 6>, 6>;

class TLFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TLFrc, TBiLinkElement)
 public:
  explicit TLFrc(TObject* Owner);

  // ---- kind: 0 elastic, 1 dissipative. Becoming dissipative clears
  // AutoDetection2 and empties the preload.
  void SetElementType(int32_t Value) override;

  bool AutoComputing() const { return fAutoComputing; }
  void SetAutoComputing(bool Value) { fAutoComputing = Value; }
  bool AutoDetection2() const { return fAutoDetection2; }
  void SetAutoDetection2(bool Value) { fAutoDetection2 = Value; }

  // ---- end point B1 (coordinate 1..3), in body 1's frame; the setter
  // refreshes the element.
  std::string GetAttachmentPoints21(int Coordinate) const;
  void SetAttachmentPoint21(int Coordinate, const std::string& Value);

  // ---- frames: frame 1 is A, frame 2 is B2; rotation 1..3. Each setter
  // recomputes both orientations.
  int32_t GetAxis(int Frame, int Rotation) const;
  double GetAngle(int Frame, int Rotation) const;
  void SetAxis(int Frame, int Rotation, int32_t Value);
  void SetAngle(int Frame, int Rotation, double Value);
  // Orientation[k] := R(axis1, angle1) R(axis2, angle2) R(axis3, angle3) for
  // the rotations whose axis is positive and angle not 0.
  void CalcOrientation();
  // The axes and angles of frame k that give the rotation M: none for the
  // identity, else Cardan angles 1-2-3, or Euler angles 1-2-1 near the
  // Cardan singularity.
  void SetOrientationEx(int Frame, const numerics::TMatrix3& M);

  // True when all 36 texts of matrix 1, 2 or (3) the damping matrix are
  // blank.
  bool IsEmpty(int Matrix) const;

  // With AutoDetection2, point 2 is the one the last Refresh computed.
  numerics::TVector3 GetPoints(int Index) const override;

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // One entry with an empty text whose object is the list of the six result
  // names; the caller owns both lists.
  TStringList* ResultVariableList() override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void AddDragHints(TStringList& hList) override;
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  bool AcceptElement(TObject* Element, std::string& aMessage) override;
  // The attachment points, the end point B1 and, with AutoDetection2 and two
  // bodies (body 2 not "External"), attachment point 2 from B1.
  void Refresh() override;

  // Gives the element a spring picture: a new graphic object of one 3D
  // spring element when it has none, else the first element of its object
  // when that is a 3D spring; the picture takes Radius and RodDiameter (mm)
  // in metres and NCoils. Nothing without the graphics unit's services.
  void RefreshSpringGO();
  // Deletes the element's graphic object from the owner's list; GOIndex -1.
  void RemoveSpringGO();

  // ---- fields
  OneBased<numerics::TMatrix3, 2> Orientation{numerics::TMatrix3(1.0), numerics::TMatrix3(1.0)};
  TExpressionMatrix6 ElementMatrix{};
  TExpressionMatrix6 ElementMatrix2{};
  TExpressionMatrix6 DissMatrix{};
  // Row 1: fx, fy, fz; row 2: tx, ty, tz.
  OneBased<OneBased<std::string, 3>, 2> Force0{};
  numerics::TVector3 nAttachmentPoints21{0.0};
  bool Bilinear = false;
  std::string dHeight = "0.1";
  bool Force0InSCA = false;
  bool AutoComputeNondiagonal = false;
  int32_t NCoils = 7;
  double Radius = 150;       // mm, spring picture
  double RodDiameter = 4;    // mm, spring picture

 protected:
  // Reads one expression parameter, checked against the owner's
  // identifiers; the text is kept even when the check fails.
  std::string ReadExpression(const std::string& Value, int32_t& Err) const;
  // The rotation keys "axis<j>"/"angle<j>" (frame B2) and
  // "axis<k><j>"/"angle<k><j>"; false for another key.
  bool ReadRotationKey(const std::string& Key, const std::string& Value, int32_t& Err);
  // Appends the line of the rotation pairs of both frames when it holds any.
  void SaveRotations(TStringList& Lines) const;
  // Evaluates the end point B1 and, with AutoDetection2, point 2.
  void RefreshLinear();

  bool fAutoComputing = false;
  bool fAutoDetection2 = false;
  OneBased<std::string, 3> fAttachmentPoints21{};
  OneBased<OneBased<int32_t, 3>, 2> fAxes{};
  OneBased<OneBased<double, 3>, 2> fAngles{};
};

// What the spring picture asks of the graphics unit, which fills it: a new
// graphic object of one 3D spring element appended to the model's list (its
// index, -1 when none was made), and the spring data of the first element
// of graphic object GOIndex (false when that is no 3D spring).
struct TSpringPictureServices {
  int32_t (*CreateSpringPicture)(TZQCustomObject* Model) = nullptr;
  bool (*SetSpringPicture)(TZQCustomObject* Model, int32_t GOIndex, double Radius, double WireDiameter,
                           int32_t Coils) = nullptr;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("CreateSpringPicture", CreateSpringPicture);
    Visit("SetSpringPicture", SetSpringPicture);
  }
};
extern TSpringPictureServices SpringPictureServices;

}  // namespace zq::model
