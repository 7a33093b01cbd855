#pragma once
// An animation vector: a plotted variable whose values are drawn in a 3D
// view of a run rather than plotted: an arrow (a force, a velocity ... of a
// body point), the trajectory of a point, or a set of arrows. It owns the
// drawn vector (graphics::TAVector) the view draws, keeps its caption,
// colour and visibility in step with its item in the trajectory window's
// list, and writes and reads its settings as statements of its
// "with grwindowvar;" record. TVectorParamForm is its settings dialog.

#include <memory>
#include <string>
#include <vector>

#include "graphics/AVector.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "results/CustomVariable.h"
#include "sim/core/model/RunPasses.h"

namespace zq::graphics {
class TGraphicObject;
class TGraphicElement;
}  // namespace zq::graphics

namespace zq::simshell {

using numerics::TVector3;

enum TAnimVectorType { vtVector = 0, vtTrajectory = 1, vtSetOfVectors = 2, vtFEMPaintSolution = 3, vtListOfVectors = 4 };

// The colour every new vector takes (silver).
inline constexpr uint32_t DefaultVectorColor = 0xC0C0C0;

class TAnimationVector : public results::TCustomVariable {
  ZQ_RW_CLASS(TAnimationVector, results::TCustomVariable)
 public:
  // The drawn vector with the plain arrow picture, silver, visible, 1000
  // trajectory points; the record reader takes "grvar" as a descriptor.
  explicit TAnimationVector(TObject* Owner = nullptr);
  ~TAnimationVector() override;

  // ---- caption, colour, visibility, kind
  // The explicit caption, else "<name> - <comment>".
  std::string Caption() const;
  void SetCaption(const std::string& Value);
  uint32_t Color() const { return fColor; }
  // A colour outside the 16 standard colours is ignored; the list item's
  // icon follows.
  void SetColor(uint32_t Value);
  bool Visible() const { return fVisible; }
  // The drawn vector and the list item's tick follow.
  void SetVisible(bool Value);
  TAnimVectorType vType() const { return fvType; }
  // A trajectory gets a picture of its own: one polygon, its vertices the
  // point buffer.
  void SetvType(TAnimVectorType Value);
  int MaxTrgPointCount() const { return fMaxTrgPointCount; }
  // At least 1: a count of 0 or less would make the next point go before
  // the buffer.
  void SetMaxTrgPointCount(int Value);

  // ---- the trajectory's point buffer (oldest first; empty for the others)
  int TrajectoryPointCount() const;
  const TVector3* TrajectoryPoints() const;
  // Appends P: below MaxTrgPointCount the buffer grows by one, else the
  // newest MaxTrgPointCount - 1 points move to the front and P follows.
  void AppendTrajectoryPoint(const TVector3& P);
  // Count 0, storage released.
  void ClearTrajectory();
  graphics::TGraphicObject* TrajectoryPicture() const { return fTrajectory.get(); }

  // ---- the data object: the kind follows its vector type
  void SetData(std::unique_ptr<TObject> Value) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void AfterReadElement(base::TReadWriteElement*& Element) override;
  // The item of ListView whose data is this vector; -1 without one.
  int VectorIndex() const;
  // The base assignment; from another animation vector also its
  // visibility, colour and arrow end (not its caption nor point count).
  void Assign(const results::TCustomVariable& Source, int Index) override;

  // ---- the record
  void SaveVarParameters(TStringList& Lines, int SpaceCount) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;

  // ---- the settings dialog: true on OK. A nil owner means the
  // application.
  virtual bool Modify(ui::TComponent* Owner, bool MultiSelection, bool VectorsInSelection,
                      bool TrajectoriesInSelection);

  // The drawn vector (owned); its Owner is this vector.
  std::unique_ptr<graphics::TAVector> Vector;
  // The elements of a vector set drawn in the last frame; null otherwise.
  std::unique_ptr<sim::TFixedVectorList> ListOfVectors;
  // The list view that shows the vector (not owned), or null.
  ui::TListView* ListView = nullptr;
  bool DepthTest = true;
  int vTag = 0;

 private:
  ui::TListItem* Item() const;
  graphics::TGraphicElement* Polygon() const;
  bool fWasSetCaption = false;
  std::string fCaption;
  bool fVisible = false;
  uint32_t fColor = DefaultVectorColor;
  TAnimVectorType fvType = vtVector;
  int fMaxTrgPointCount = 1000;
  std::unique_ptr<graphics::TGraphicObject> fTrajectory;
};

// The settings dialog of an animation vector: colour, trajectory points
// and where the arrow is drawn.
class TVectorParamForm : public ui::TForm {
  ZQ_CLASS(TVectorParamForm, ui::TForm)
 public:
  explicit TVectorParamForm(ui::TComponent* Owner);
  ui::TPanel* Panel;
  ui::TLabel *Label1, *Label2;
  ui::TComboBoxEx* ColorComboBox;
  ui::TRxSpinEdit* edPointNumber;
  ui::TCheckBox* cbWayDraw;
  ui::TButton *ButtonOk, *btnCancel;
  // The colour shown (one of the 16 standard colours; another is added at
  // the end of the box).
  uint32_t SelectedColor() const;
  void SetSelectedColor(uint32_t Value);

 private:
  std::vector<uint32_t> fColors;
  ui::TImageList* fImages;
};

}  // namespace zq::simshell
