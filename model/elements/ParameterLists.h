#pragma once
// The small classes between TBasicElement and the concrete elements:
//   TParameterList     a fixed set of named parameter expressions whose names
//                      are the members of an enumeration;
//   TBasicDragElement  an element the user places in the 3D scene by dragging
//                      it from a palette and dropping it on the grid or on
//                      bodies (a plain one is placed by one drop);
//   TDragElement       the wrapper of such an element for one drag, with one
//                      hint per remaining step (not owning the element);
//   TVisualElement     a drag element drawn through one graphic object of its
//                      model;
//   THolder            a reference to another element of the model by kind
//                      and handle;
//   TGrid              the scene's grid plane on which drops land.
//
// Drag protocol: each step hands DragEvent the picked position, the picked
// object (the grid, a body or a point of a body) and the picked point;
// AcceptElement tells beforehand whether the picked object may be used at
// the current step and the message to show when not. Each step that is not
// hdeSkip removes the hint of that step; hdeDrop ends the drag.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/elements/BasicElement.h"
#include "numerics/VecMat3D.h"

namespace zq::model {

enum TZQDragEvents : int { hdeContinue = 0, hdeSkip = 1, hdeDrop = 2 };

using TGetStringProcedure = std::function<void(const std::string& Info)>;
using TStringOnIndexProc = std::function<std::string(int32_t Index)>;
using TZQNotificfation = std::function<void(TBasicElement* Element)>;
using TOnGetOrientation = std::function<numerics::TMatrix3()>;
using TOnGetPosition = std::function<numerics::TVector3()>;

// The scene's grid plane.
class TGrid : public TObject {
  ZQ_CLASS(TGrid, TObject)
 public:
  TGrid();
  int32_t StdGrid() const { return fStdGrid; }
  // 0 the XY plane, 1 YZ, 2 ZX; the origin moves to zero for any value,
  // another value keeps the plane.
  void SetStdGrid(int32_t Value);

  numerics::TVector3 Point{0.0};
  numerics::TMatrix3 Orientation{0.0};
  numerics::TVector3 Normal{0.0};
  bool Intersect = false;
  numerics::TVector3 GridPoint{0.0};

 private:
  int32_t fStdGrid = 0;
};

class TParameterList : public TBasicElement {
  ZQ_RW_CLASS(TParameterList, TBasicElement)
 public:
  explicit TParameterList(TObject* Owner);

  TStringOnIndexProc OnGetParameterName;
  // The enumeration's member names in ordinal order; their lower-case forms
  // are the parameter keys. Set by the element that creates the list.
  std::vector<std::string> LocalTypeInfo;

  int32_t NParameter() const { return FNparameter; }
  // Appends that many empty entries (existing entries stay).
  void SetNParameter(int32_t Value);
  std::string GetParameter(int32_t Index) const;
  void SetParameterEx(int32_t Index, const std::string& Value);
  std::string GetParameterIdent(int32_t Index) const;
  std::string GetParameterByIdent(const std::string& Ident) const;
  bool SetParameterByIdent(const std::string& Ident, const std::string& Value);
  std::string GetParameterName(int32_t Index) const;
  double GetParameterValue(int32_t Index) const;

  // Only the parameter keys (not the common keys).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

  TStringList ParameterList;

 private:
  int32_t FNparameter = 0;
};

class TBasicDragElement : public TBasicElement {
  ZQ_RW_CLASS(TBasicDragElement, TBasicElement)
 public:
  explicit TBasicDragElement(TObject* Owner);

  TGetStringProcedure onSendInfo;
  TObject* DragParent = nullptr;
  numerics::TVector3 ElementPoint{0.0};  // the last drop position
  int32_t EventsCount = 0;               // drop events received
  uint8_t PointFrom = 1;
  bool AutoPos = false;

  virtual void RefreshFromDrop() {}
  // Scales the identifiers of a ready-made element dropped into a model of
  // another size by ObjSize.
  virtual void IdentsFromDrop(double) {}
  virtual void AddDragHints(TStringList& hList);
  // Multiplies the value of the plain-number identifier aName of the
  // element's model (a model object without owner: its own) by Multiplier;
  // nothing for an expression or a missing identifier.
  void SetNewIdentValue(const std::string& aName, double Multiplier);
  virtual TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                                  const std::string& Comment);
  virtual bool AcceptElement(TObject* Element, std::string& aMessage);
};

class TDragElement : public TObject {
  ZQ_CLASS(TDragElement, TObject)
 public:
  explicit TDragElement(TBasicDragElement* AElement);

  TBasicDragElement* Element() const { return fElement; }
  void SetElement(TBasicDragElement* Value);
  const TGetStringProcedure& onSendInfo() const { return fonSendInfo; }
  void SetonSendInfo(TGetStringProcedure Value);
  bool AutoPos() const { return fAutoPos; }
  void SetAutoPos(bool Value);
  virtual TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* hElement, TObject* Point);

  TStringList OperationHints;
  std::string Picture;

 private:
  TGetStringProcedure fonSendInfo;
  TBasicDragElement* fElement = nullptr;
  bool fAutoPos = false;
};

// The number of graphic objects of a model; none until the graphic objects
// are wired into the model objects.
extern std::function<int32_t(TZQCustomObject* Owner)> OwnerGraphicObjectCount;

class TVisualElement : public TBasicDragElement {
  ZQ_RW_CLASS(TVisualElement, TBasicDragElement)
 public:
  explicit TVisualElement(TObject* Owner);

  TZQNotificfation OnImageDelete;
  TOnGetOrientation fOnGetOrientation;  // unused by the program: left empty on purpose
  TOnGetPosition fOnGetPosition;  // unused by the program: left empty on purpose
  numerics::TNotifyEvent OnAfterDraw;  // unused by the program: left empty on purpose
  uint32_t Color = 255;

  int32_t GOIndex() const { return fGoIndex; }
  // With an owner, an index outside its graphic objects becomes -1.
  virtual void SetGOIndex(int32_t Value);
  virtual numerics::TVector3 GetDefaultPosition() { return numerics::TVector3(0.0); }
  virtual numerics::TMatrix3 GetDefaultOrientation() { return numerics::TMatrix3(1.0); }
  // Recomputes the element's picture data; nothing here.
  virtual void Refresh() {}
  virtual numerics::TVector3 GetPosition();
  virtual numerics::TMatrix3 GetOrientation();
  // The owner's graphic object at GOIndex; null without owner, for a
  // negative index or one beyond the owner's list.
  virtual TVisualElement* GetElementGO();
  TVisualElement* ElementGO() { return GetElementGO(); }
  // Draws the element in a 3D window; nothing here.
  virtual void Draw(TObject*) {}

  // The common keys and "igrobj" (the 1-based graphic object number).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The renames made in the element's graphic object; 0 without one.
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;

 protected:
  int32_t fGoIndex = -1;
};

// A reference to another element of the model: the element of kind
// DataType whose handle is the holder's own Handle (-1 for none).
class THolder : public TBasicElement {
  ZQ_RW_CLASS(THolder, TBasicElement)
 public:
  explicit THolder(TObject* Owner);

  // Looked up afresh through the owner model; null when it is gone.
  TBasicElement* GetData() const;
  TBasicElement* Data() const { return GetData(); }
  void SetData(TBasicElement* Value);

  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // The common keys; a joint-force holder adds its element's name.
  void Save(TStringList& Lines) override;

  numerics::TElementType DataType = numerics::etNoType;

 private:
  TBasicElement* fData = nullptr;
};

}  // namespace zq::model
