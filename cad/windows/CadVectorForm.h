#pragma once
// "Анимация векторов и траекторий": the vector list of a CAD animation
// window. Each list item holds (and owns) one animation vector, trajectory
// or vector set bound to a variable of the run; the window draws them after
// the model in simulation mode. Vectors are added from a picked point of a
// body (from-image mode), shown and hidden by their ticks, edited by a
// double click and deleted with the Delete key; the "Настройки" tab holds
// the window's scale dialog.

#include <string>

#include "graphics/AVector.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "results/VariableInfo.h"
#include "simshell/ui/AnimationVector.h"
#include "simshell/ui/VectorScaleForm.h"

namespace zq::cad {

using numerics::TMatrix3;
using numerics::TVector3;

class TCadAnimationWindow;

// The scale and colour of a vector type: velocity ScaleV green,
// acceleration ScaleA blue, rotation ScaleAng red, angular velocity ScaleOM
// green, angular acceleration ScaleE blue, force and vector set ScaleF
// fuchsia, moment ScaleM fuchsia; other types keep theirs (false). The
// colour is set only with SetColour.
bool ApplyScaleByType(const views::TVectorScales& Scales, results::TVectorType Type, graphics::TAVector& Vector,
                      bool SetColour);
// The colour of a vector type in the table above (0 for the others).
uint32_t VectorTypeColour(results::TVectorType Type);

class TCadVectorForm : public ui::TForm {
  ZQ_CLASS(TCadVectorForm, ui::TForm)
 public:
  // Owner: the window whose vectors the form lists.
  explicit TCadVectorForm(TCadAnimationWindow* Owner);
  ~TCadVectorForm() override;

  ui::TPageControl* PageControl;
  ui::TTabSheet *tsVectors, *tsScale;
  ui::TListView* lvVectors;
  ui::TSpeedButton* btnFromImage;
  ui::TPopupMenu* PopupMenu1;
  ui::TMenuItem *miAddTrj, *N2, *N3, *N1;
  simshell::TVectorScaleFrm* VectorScaleFrm;
  // The kind of vectors added from a picked point: 1 trajectory, 2
  // velocity, 3 acceleration, 4 all linear.
  int TypeIndex = 1;

  TCadAnimationWindow* Window() const { return fWindow; }
  int AVectorCount() const { return lvVectors->ItemCount(); }
  simshell::TAnimationVector* GetVector(int Index) const;

  // The vector becomes the data of a new item (the item owns it): caption,
  // colour icon, visible and ticked; silver with UseDefaultColour.
  void AddVector(simshell::TAnimationVector* Vector, bool UseDefaultColour);
  // A new vector of the variable: a trajectory red (with SetColour), the
  // scale (and with SetColour the colour) of its vector type.
  simshell::TAnimationVector* AddVectorFromDrop(const results::TCustomVariable& Variable, bool SetColour);
  // Draws the list in the window (while a run, a replay or a linear
  // analysis goes on): vectors, trajectories (which take a point per frame
  // unless the run is paused) and vector sets. While the window is
  // minimised nothing is drawn, but every trajectory keeps collecting.
  void DrawVectors();
  // Every vector takes the scale of its type; the window repaints.
  void SetScalesForVectors(TObject* Sender);
  // Empties every trajectory.
  void ClearVars();
  // The scale dialog bound again to the window's scales, which the vectors
  // then take.
  void Refresh();
  // Each vector's record, in list order.
  void Save(TStringList& Lines);
  // Deletes every item and its vector.
  void Clear();

  bool FromImageMode() const { return fFromImageMode; }
  void SetFromImageMode(bool Value);
  // A pick of from-image mode: a point or a body gives the vectors of
  // TypeIndex at the picked place; nothing leaves the mode; another
  // element is passed over.
  void FromImagePointPicked(const TVector3& Point, TObject* Element);

  // ---- handlers
  void lvVectorsChange(ui::TListItem* Item);
  void lvVectorsKeyDown(uint16_t& Key);
  void lvVectorsDblClick();
  void btnFromImageClick(TObject* Sender);
  void N3Click(TObject* Sender);
  // Deletes item Index and frees its vector.
  void DeleteItem(int Index);

  // Whether a run, a replay or a linear analysis shows values (tests set
  // their own), and whether the run is paused.
  static std::function<bool()> VectorsActive;
  static std::function<bool()> RunPaused;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  TCadAnimationWindow* fWindow;
  bool fFromImageMode = false;
  bool fUpdating = false;
};

}  // namespace zq::cad
