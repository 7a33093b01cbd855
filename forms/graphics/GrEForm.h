#pragma once
// The graphic element form: the elements of one graphic object as tabs, the
// kind of the current element, and below it the pages that edit it: the
// sub-form of its kind ("Параметры"), colours and display, its position,
// material, texture and the outer normals of Z-surfaces. Every change
// rebuilds the element's mesh at once.
//
// The graphic object form creates it as its child list form and hands it
// the object's element list:
//
//   GrEForm = new TGrEForm(this);             // OwnerForm becomes this
//   GrEForm->PanelData->SetParent(PanelForGE);
//   GrEForm->fGrObject = Object;
//   GrEForm->ReplaceData(&Object->GEList);
//   GrEForm->SetGeForBilink(Object->goForBiLink);
//
// The sub-forms of the kinds are made through GEFormFactories(); a kind
// whose sub-form is not installed shows an empty "Параметры" page. A sub-form
// binds the element itself (its data) and edits the element's input record
// of its kind; its changes pass up to this form.

#include <array>
#include <string>
#include <vector>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/RxCtrls.h"

namespace zq::graphics {
class TGraphicElement;
class TGraphicObject;
}  // namespace zq::graphics

namespace zq::forms {

class TPositionForm;
class TGrEForm;

// The solid types as bits: 1 solid, 2 hollow, 4 wire frame.
using TSolidTypeSet = int;
constexpr TSolidTypeSet AllSolidTypes = 7;

// The sub-form makers of the element kinds (16 places, 0 to 13 used).
using TGEFormFactories = std::array<TDataFormFactory, 16>;
TGEFormFactories& GEFormFactories();

// Prefix followed by the smallest number 0, 1, 2 ... for which the text is
// not in List (the list's own case rule decides).
std::string FirstFreeNumberedName(const std::string& Prefix, const TStringList& List);

// The material item of a density: 1 wood (780 ± 200), 2 aluminium
// (2700 ± 100), 3 steel (7800 ± 100), 4 copper (8230 ± 100), else 0.
int MaterialItemOfDensity(double Density);
// The density of material items 1 to 4 (kg/m³); 0 for the others.
double DensityOfMaterialItem(int Item);
// The diffuse colour (red, green, blue) of the standard colour Index
// (0 to 13).
std::array<float, 3> StandardColor(int Index);

// The base of the kind sub-forms: its element is the owner form's current
// element.
class TGESubForm : public TDataForm {
  ZQ_CLASS(TGESubForm, TDataForm)
 public:
  explicit TGESubForm(ui::TComponent* Owner);
  // The element of the owner graphic element form (the bound one without).
  graphics::TGraphicElement* GE() const;
  TGrEForm* GrEForm() const;
  // Tells the owner form which solid types the element allows.
  void SetSolidSet(TSolidTypeSet Value);
  // Set while a handler of the form runs that may make the owner close
  // it: the owner then keeps the form until it has returned.
  int Busy = 0;
  struct TBusy {
    explicit TBusy(TGESubForm* F) : Form(F) { ++Form->Busy; }
    ~TBusy() { --Form->Busy; }
    TGESubForm* Form;
  };

 protected:
  // The text of an expression edit into its hint, shown with the value.
  void ShowExpression(base::TZqEdit* Edit, const std::string& Text);
  // The shared check passed and the text differs from the text at entry.
  bool AcceptedChange(TObject* Sender, base::TZqEdit*& Edit);
};

class TGrEForm : public TDataListForm {
  ZQ_CLASS(TGrEForm, TDataListForm)
 public:
  explicit TGrEForm(ui::TComponent* Owner);
  ~TGrEForm() override;

  // ---- state
  int GEType() const { return fGEType; }
  void SetGEType(int Value);
  TSolidTypeSet SolidSet() const { return FSolidSet; }
  void SetSolidSet(TSolidTypeSet Value);
  void SetColorEnabled(bool Value);
  bool GeForBilink() const { return fGeForBilink; }
  void SetGeForBilink(bool Value);
  graphics::TGraphicObject* GO() const;
  graphics::TGraphicElement* GE() const;
  // What the kind combo shows (its item's caption or its empty-state text).
  std::string KindText() const;
  // The caption of an element's tab (renaming the element to it).
  std::string ElementCaption(graphics::TGraphicElement* Element);

  // ---- data form operations
  void SetDataModification(bool Value) override;
  bool GetCurrentData(model::TBasicElement* Element) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void btnAddClick(TObject* Sender) override;
  void btnCopyClick(TObject* Sender) override;
  void btnDeleteClick(TObject* Sender) override;
  void AddElementStart() override;
  int GetChildType(int Index) override;
  void ReplaceData(numerics::TOOList* NewDataList) override;
  void tcDataListChange(TObject* Sender) override;

  // ---- handlers
  void cbGETypeChange(TObject* Sender);
  void SetColorData();
  void CheckColorControls();
  void PanelColorClick(TObject* Sender);
  void PanelColorMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void miAssignToAllClick(TObject* Sender);
  void btnAssignColorToAllClick(TObject* Sender);
  void StdColor(TObject* Sender);
  void rgVisibleSideClick(TObject* Sender);
  void chkWiredClick(TObject* Sender);
  void SpinEditChanged(TObject* Sender) override;
  void seLineWidthChange(TObject* Sender);
  void chkHideClick(TObject* Sender);
  void chkNotStretchClick(TObject* Sender);
  void chkTopClick(TObject* Sender);
  void rbSolidTypeClick(TObject* Sender);
  void ceWidthChange(TObject* Sender);
  void ceSectionChange(TObject* Sender);
  void cbMaterialChange(TObject* Sender);
  void ceDensityChange(TObject* Sender);
  void SetCurrentDensityText();
  void cbTexturedClick(TObject* Sender);
  void feTextureChange(TObject* Sender);
  void cbInvertedNormalClick(TObject* Sender);
  void btnExtNormalUpdateClick(TObject* Sender);
  void pcGEChange(TObject* Sender);
  void miGetPositionOrientationClick(TObject* Sender);
  // The tab captions follow the elements (when there is one tab each).
  void RefreshTabs();

  // The graphic object being edited (set by the graphic object form).
  graphics::TGraphicObject* fGrObject = nullptr;
  TPositionForm* PositionForm = nullptr;
  int OldPageIndex = -1;
  int AssignTag = 1;

  // ---- controls
  ui::TLabel* lbElementType;
  base::TZQComboBoxEx* cbGETypeEx;
  ui::TPanel* PanelForStretchKey;
  ui::TCheckBox* chkNotStretch;
  ui::TCheckBox* chkTop;
  ui::TPageControl* pcGE;
  ui::TTabSheet* tsParameters;
  ui::TTabSheet* tsColors;
  ui::TTabSheet* tsPosition;
  ui::TTabSheet* tsMaterial;
  ui::TTabSheet* tsTexture;
  ui::TTabSheet* tsExternalNormal;
  ui::TPanel* PanelColor;
  ui::TPanel* PanelDiffuse;
  ui::TPanel* PanelSpecular;
  ui::TRadioGroup* rgVisibleSide;
  base::TZQComboBoxEx* cbStdColors;
  ui::TCheckBox* chkHide;
  ui::TButton* btnAssignColorToAll;
  ui::TCheckBox* chkWired;
  base::TZqRXSpinEdit* seLineWidth;
  ui::TPanel* PanelRenderMode;
  ui::TComboBox* cbRenderMode;
  ui::TGroupBox* gbSolidType;
  ui::TRadioButton* rbSolid;
  ui::TRadioButton* rbFlat;
  ui::TRadioButton* rbWired;
  ui::TRxCalcEdit* ceWidth;
  ui::TRxCalcEdit* ceSection;
  ui::TComboBox* cbMaterial;
  ui::TRxCalcEdit* ceDensity;
  ui::TCheckBox* cbTextured;
  ui::TCustomComboEdit* feTexture;
  ui::TCheckBox* cbInvertedNormal;
  ui::TButton* btnExtNormalUpdate;
  ui::TColorDialog* ColorDialogCAC;
  ui::TPopupMenu* puAssignToAll;
  ui::TMenuItem* miAssignToAll;
  ui::TPopupMenu* pmDebug;
  ui::TMenuItem* miGetPositionOrientation;

 private:
  void CloseSubForm();
  // Frees the closed sub-forms kept while they were busy.
  void FreeRetiredForms();
  std::vector<TDataForm*> RetiredForms;
  // Shows Value in the kind combo ("ASC" for 13, empty for -1).
  void ShowKindInCombo(int Value);
  // Shows the current element again (NewDataInit set around it).
  void ShowAgain();
  void Modified(ui::TControl* Control);
  void SetExternalNormalDisplay(bool Value);
  int fGEType = -1;
  TSolidTypeSet FSolidSet = AllSolidTypes;
  bool fGeForBilink = false;
  bool fColorEnabled = true;
  bool fComboByCode = false;
  model::TBasicElement* geOwner = nullptr;
};

}  // namespace zq::forms
