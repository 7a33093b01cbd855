#pragma once
// The page of a model object as a whole (tab 0 of the model editor): the
// gravity direction, the characteristic size, the scene picture, the
// comment and identifier, the drag increments, the selection and rotation
// styles, the colours and simplified-redraw threshold of the 3D view, the
// sensors and local frames (picked from the body points or in the view),
// the model variables and the element attributes. TMBSObjParamForm adds the
// options of a multibody model and is the page the editor creates.

#include <memory>
#include <string>
#include <vector>

#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TrackBar.h"

namespace zq::model {
class TZQ3DPoint;
class TZQCurve;
class TZQVariable;
}  // namespace zq::model

namespace zq::shell {

class TVarForm;
class TWizardForm;
class TCurveForm;

class TObjParamForm : public forms::TDataForm {
  ZQ_CLASS(TObjParamForm, forms::TDataForm)
 public:
  explicit TObjParamForm(ui::TComponent* Owner);
  ~TObjParamForm() override;

  // ---- binding and filling
  void SetCurrentData(model::TBasicElement* Value) override;
  void RefreshData() override;
  void SetDestroying(bool Value) override;
  // 0 the curves page (index2 its element), 1 the variables page, 2 the
  // attributes page.
  void SelectDataByIndices(int index1, int index2) override;

  // ---- the object page
  void edConstExprExit(TObject* Sender) override;
  void ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void SpinEditChanged(TObject* Sender) override;
  void Button1Click(TObject* Sender);
  void comboGOChange(TObject* Sender);
  void puGOPopup(TObject* Sender);
  void miRemoveGOAssignmentClick(TObject* Sender);
  void miToGOClick(TObject* Sender);
  void edCommentExit(TObject* Sender);
  void edObjectIdentifierExit(TObject* Sender);
  void chkCalcEdgesClick(TObject* Sender);
  void tsMainResize(TObject* Sender);
  // The model's path in its label, shortened in the middle to the page.
  void ShowObjectPath();
  void btnConvertToSubsystemClick(TObject* Sender);

  // ---- view settings
  void rgSelectionClick(TObject* Sender);
  void rgMouseRStyleClick(TObject* Sender);
  void shBackgroundColorMouseDown(TObject* Sender);
  void shGridColorMouseDown(TObject* Sender);
  void tbAxeSaturationChange(TObject* Sender);
  void seSensitivityThresholdChange(TObject* Sender);
  void sbSetDefaultsClick(TObject* Sender);
  // The defaults menu: background, grid, axes, all.
  void itBackgroundClick(TObject* Sender);
  void N2Click(TObject* Sender);
  void N3Click(TObject* Sender);
  void N5Click(TObject* Sender);

  // ---- sensors and local frames
  // Tab 0 sensors, 1 local frames.
  void SetSensors(int Index);
  void tcSensorsChange(TObject* Sender);
  void sgSensorsSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void sgSensorsSetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
  void btnAddPointClick(TObject* Sender);
  void btnFromImage1Click(TObject* Sender);
  void btnDeletePointClick(TObject* Sender);
  // A point picked in the view or chosen in the picker: a new sensor
  // (MouseMode 1) or local frame (2); picking ends in every case.
  void GetPointFromGO(TObject* Sender);
  // -1 no picking, 1 a sensor's point, 2 a local frame's point.
  int MouseMode() const { return fMouseMode; }
  void SetMouseMode(int Value);

  // ---- attributes and pages
  void tcAttributeChange(TObject* Sender);
  void sgAttributeSetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
  void PageControl1Changing(TObject* Sender, bool& AllowChange);
  virtual void PageControl1Change(TObject* Sender);
  void SetActiveVariable(model::TZQVariable* Value);
  void SetActiveCurve(model::TZQCurve* Value);
  void ElementCopyClick(TObject* Sender);
  void ElementDeleteClick(TObject* Sender);

  // ---- properties
  model::TZQMBSObject* ZQObject() const;
  // The sensors (tab 0) or local frames (tab 1) of the model.
  numerics::TOOList* CList() const;
  // The element of CList at the grid's current row, null on the header.
  model::TZQ3DPoint* cPoint() const;
  bool DrawSensors() const { return fDrawSensors; }
  bool DrawLsc() const { return fDrawLsc; }
  void SetDrawSensors(bool Value);
  void SetDrawLsc(bool Value);
  // The editor window and its 3D view (null without them).
  TWizardForm* Editor() const;

  // ---- controls
  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsMain;
  ui::TLabel* lbObjectPathCaption;
  ui::TLabel* lbObjectPath;
  ui::TGroupBox* gbGravityDirection;
  base::TZqEdit* edGravityX;
  base::TZqEdit* edGravityY;
  base::TZqEdit* edGravityZ;
  base::TZqRXSpinEdit* seObjectSize;
  ui::TComboBox* comboGO;
  ui::TGroupBox* GroupBox3;
  ui::TEdit* edComment;
  ui::TPanel* PanelForConvertToSubsystem;
  ui::TButton* btnConvertToSubsystem;
  ui::TGroupBox* gbObjectIdentifier;
  ui::TEdit* edObjectIdentifier;
  ui::TCheckBox* chkCalcEdges;
  ui::TTabSheet* TabSheet1;
  ui::TPageControl* PageControl2;
  ui::TTabSheet* TabSheet2;
  ui::TTabSheet* TabSheet3;
  ui::TGroupBox* GroupBox1;
  base::TZqRXSpinEdit* seLinearIncrement;
  base::TZqRXSpinEdit* seAngleIncrement;
  ui::TButton* Button1;
  ui::TLabel* lbSceneScaleFactor;
  base::TZqRXSpinEdit* seSceneScaleFactor;
  ui::TRadioGroup* rgSelection;
  ui::TRadioGroup* rgMouseRStyle;
  ui::TGroupBox* gbColors;
  ui::TShape* shBackgroundColor;
  ui::TShape* shGridColor;
  ui::TTrackBar* tbAxeSaturation;
  ui::TSpeedButton* sbSetDefaults;
  base::TZqRXSpinEdit* seSensitivityThreshold;
  ui::TTabSheet* tsSensors;
  ui::TTabControl* tcSensors;
  ui::TStringGrid* sgSensors;
  ui::TToolBar* SensorTools;
  ui::TSpeedButton* tbtnAddPoint;
  ui::TSpeedButton* tbtnDeletePoint;
  ui::TSpeedButton* tbtnSeparator;
  ui::TSpeedButton* tbtnFromImage1;
  ui::TTabSheet* tsVariables;
  ui::TTabSheet* tsCurves;
  ui::TTabSheet* tsAttribute;
  ui::TTabControl* tcAttribute;
  ui::TPanel* PanelForAttribute;
  ui::TStringGrid* sgAttribute;
  ui::TColorDialog* cdColors;
  ui::TPopupMenu* puSetDefaults;
  ui::TPopupMenu* puGO;
  ui::TMenuItem* miRemoveGOAssignment;
  ui::TMenuItem* miToGO;
  // The point picker over the sensor tabs: the body points as a menu.
  ui::TPopupMenu* ElemListForm = nullptr;
  // Shows a menu of the page in place of its popup. The program leaves it
  // empty: a seam for tests.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupMenu;

  TVarForm* VarForm = nullptr;
  TCurveForm* CurveForm = nullptr;

 protected:
  // The view's mouse pick button is down (shows the pick-from-view button).
  bool fViewPickMode = false;
  void ShowMenu(ui::TPopupMenu* Menu, ui::TControl* At);

 private:
  // Chooses the model's own node Index of the editor's tree (0 curves, 1
  // variables, 2 attributes) unless it or one of its children is chosen.
  void SelectOwnNode(int Index);
  void BuildObjectPage();
  void BuildSettingsPage();
  void BuildSensorsPage();
  void BuildOtherPages();
  void RecordView(const std::string& Call);
  void RepaintView();
  void SetViewBgColor(ui::TColor Value);
  void SetViewGridColor(ui::TColor Value);
  void SetViewAxeSaturation(int Value);
  // Builds the two point lists of the active model's body points once.
  void BuildPointLists();
  void FillPicker(ui::TMenuItem* Parent, const TStringList& Names);
  int fMouseMode = -1;
  bool fDrawSensors = false;
  bool fDrawLsc = false;
  bool PointChoiceMode = false;
  std::vector<model::TBasicElement*> AElementList;
  std::unique_ptr<TStringList> ConnectionPointList;
  std::unique_ptr<TStringList> LSCList;
};

// The options page of a multibody model: the equation synthesis, the rail
// track template and the body dragging of the 3D view.
class TMBSObjParamForm : public TObjParamForm {
  ZQ_CLASS(TMBSObjParamForm, TObjParamForm)
 public:
  explicit TMBSObjParamForm(ui::TComponent* Owner);
  void RefreshData() override;
  void rgEquationsTypeClick(TObject* Sender);
  void cbTrackNamesClick(TObject* Sender);
  void PageControl1Change(TObject* Sender) override;
  model::TZQMBSObject* MBSObject() const { return ZQObject(); }
  // The 3D view lets bodies be dragged with the mouse.
  bool CanDrag = true;
  // The main window refreshes its equation and compile commands.
  static std::function<void()> EquationsTypeChanged;

  ui::TRadioGroup* rgEquationsType;
  ui::TGroupBox* gbRWTrackTemplate;
  ui::TComboBox* cbTrackNames;
  ui::TCheckBox* chkCanDrag;
};

// The page of kind 0 (object parameters) of the multibody editor.
forms::TDataForm* CreateMBSObjParamForm(ui::TComponent* Owner);

}  // namespace zq::shell
