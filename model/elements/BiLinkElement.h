#pragma once
// The base of every element that links two bodies: joints and the force
// elements. It holds body 1 and body 2, one attachment point on each given
// as three coordinate expressions in that body's axes, the evaluated points,
// the optional automatic detection of the points from reference bodies, and
// the external connection point through which an element of a sub-model
// reaches a body outside its own model.
//
// Body handles: 0 for "Base0", -1 for "External", -2 for none, else the
// body's Handle; reference-body handles are -1 for none.
//
// Placement takes two drops: the first picks body 1 (the grid stands for
// "Base0"), the second body 2; a picked point of a body stands for its body
// and gives the attachment point, otherwise the picked position does.

#include <array>
#include <memory>
#include <cstdint>
#include <functional>
#include <string>

#include "model/bodies/Body.h"
#include "model/elements/ParameterLists.h"
#include "numerics/VecMat3D.h"

namespace zq::model {

using TGetPoint = std::function<numerics::TVector3(int Index)>;

class TBiLinkElement : public TVisualElement {
  ZQ_RW_CLASS(TBiLinkElement, TVisualElement)
 public:
  explicit TBiLinkElement(TObject* Owner);
  ~TBiLinkElement() override;

  // ---- bodies
  TBody* Body1() const { return fbody1; }
  // fbody2, except for an element attached outside its model: the body that
  // carries the external connection point.
  TBody* Body2() const;
  virtual void SetBody1(TBody* Value);
  virtual void SetBody2(TBody* Value);
  // Body 2 as stored (the global body "External" for an element attached
  // outside its model, where Body2 gives the carrier).
  TBody* StoredBody2() const { return fbody2; }
  bool ExternalEl() const;
  void SetExternalEl(bool Value);
  TBody* AutoDetectionRefBody1() const { return fAutoDetectionRefBody1; }
  TBody* AutoDetectionRefBody2() const { return fAutoDetectionRefBody2; }
  void SetAutoDetectionRefBody1(TBody* Value);
  void SetAutoDetectionRefBody2(TBody* Value);
  TZQ3DPoint* ExtConnectionPoint() const { return fExtConnectionPoint; }
  virtual void SetExtConnectionPoint(TZQ3DPoint* Value) { fExtConnectionPoint = Value; }
  // Every reference to From (body 1, the reference bodies, body 2) becomes
  // To; plain stores, nothing is refreshed.
  void ReplaceBodyReferences(const TBody* From, TBody* To) {
    if (fbody1 == From) fbody1 = To;
    if (fAutoDetectionRefBody1 == From) fAutoDetectionRefBody1 = To;
    if (fAutoDetectionRefBody2 == From) fAutoDetectionRefBody2 = To;
    if (fbody2 == From) fbody2 = To;
  }
  // 1 for body 1, 2 for Body2, else 0.
  int ConnectedToBody(const TBody* aBody) const;
  bool Complete() override;
  bool Connected() const;

  // ---- points
  std::string GetAttachmentPoint(int index1, int index2) const;
  virtual void SetAttachmentPoint(int index1, int index2, const std::string& Value);
  virtual void SetPoints(int Index, const numerics::TVector3& Value);
  virtual numerics::TVector3 GetPoints(int Index) const;
  virtual numerics::TVector3 GetJPoints(int Index) const { return GetPoints(Index); }
  numerics::TVector3 GetgPoints(int Index) const;
  // The distance of the two points in global axes; -1 without both bodies
  // or with body 2 "External" without automatic detection.
  double NumericLength();

  // ---- kinds and flags
  bool AutoDetection() const { return fAutoDetection; }
  virtual void SetAutoDetection(bool Value);
  bool CanAutoDetection() const { return GetCanAutoDetection(); }
  virtual bool GetCanAutoDetection() const { return false; }
  virtual int32_t GetElementType() const { return fElementType; }
  virtual void SetElementType(int32_t Value) { fElementType = Value; }
  int32_t ElementType() const { return GetElementType(); }
  numerics::TElementType GlobalElementType() const;
  bool Selected() const { return fSelected; }
  void SetSelected(bool Value);
  // Lists the scalar force laws: the element's full name with its law.
  virtual void AddScalarFrc(TStringList&) {}
  virtual void RemoveScalarFrc(TObject*) {}

  // What joint kinds answer differently: whether the element is a joint,
  // whether it needs body 1 and body 2 to pass verification, whether it
  // writes its automatic detection, and the partner's answer to Connected
  // (true: none, use the own bodies).
  virtual bool IsJointElement() const { return false; }
  virtual bool NeedsTwoBodies() const { return true; }
  virtual bool SavesAutoDetection() const { return true; }

  // ---- element operations
  void Refresh() override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void GetSimulationRefreshList(TStringList& List) override;
  void RefreshFromDrop() override {}
  void AddDragHints(TStringList& hList) override;
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  bool AcceptElement(TObject* Element, std::string& aMessage) override;

  // ---- fields
  TZQNotificfation OnSelect;
  TZQNotificfation OnBodyDelete;  // nothing in the program follows it: left empty on purpose
  bool fCanPointsFromImage = false;
  bool advConst = true;
  bool MustSavePoints = true;
  std::array<int32_t, 2> IndexPoints{-1, -1};
  int32_t Body1Handle = -2, Body2Handle = -2;
  int32_t BodyRef1Handle = -1, BodyRef2Handle = -1;
  std::array<numerics::TVector3, 2> nAttachmentPoints{numerics::TVector3(0.0), numerics::TVector3(0.0)};
  TGetPoint GetPointFromSimulation;
  bool CanFlexible = false;
  bool SteadySticking = false;
  bool ElementVisible = true;
  // A connection (of the owner model) parked here while the body it ties
  // the element to is deleted; owned until it goes back to the owner.
  std::unique_ptr<TBasicElement> StoreConnection;

 protected:
  static int32_t BodyHandle(const TBody* Body);
  // A body that is "Base0" or belongs to the element's owner.
  bool IsLocalBody(const TBody* Body) const;
  bool ComputeExternalEl() const;
  double EvaluatePoint(int index1, int index2) const;

  TZQ3DPoint* fExtConnectionPoint = nullptr;
  bool fSelected = false;
  bool fExternalEl = false;
  bool fAutoDetection = false;
  TBody* fAutoDetectionRefBody1 = nullptr;
  TBody* fAutoDetectionRefBody2 = nullptr;
  int32_t fElementType = -1;
  std::array<std::array<std::string, 3>, 2> fAttachmentPoints;
  TBody* fbody1 = nullptr;
  TBody* fbody2 = nullptr;
};

}  // namespace zq::model
