#pragma once
// The base of the element editor forms and of the element list forms: the
// bound element, the data panel the editor window embeds and the list whose
// Tag is its current element.

#include <functional>
#include <map>

#include "forms/EditorHost.h"
#include "numerics/OOList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::forms {

// What the 3D view draws for a page (none, a picture, a body, a joint,
// two bodies, the whole model ...).
enum TInpAWindType : int {
  awtNoObject = 0, awtGO, awtBody, awtJoint, awt2Bodies, awtObject, awtSubsystem, awtWFrc, awtResistance,
  awtInductance, awtCondenser, awtSource, awtWire, awtESElement, awtPartSet
};

class TDataForm : public ui::TForm {
  ZQ_CLASS(TDataForm, ui::TForm)
 public:
  explicit TDataForm(ui::TComponent* Owner);
  // Binds the element and shows the data panel.
  virtual void SetCurrentData(model::TBasicElement* Data);
  // SetCurrentData with NewDataInit set around it.
  void ReplaceCurrentData(model::TBasicElement* Data);
  model::TBasicElement* CurrentData() const { return fData; }
  // Marks the data changed unless the form is filling its controls or is
  // being destroyed.
  virtual void SetDataModification(bool Value);
  bool DataModified() const { return fDataModified; }
  virtual void SetDestroying(bool Value) { fDestroying = Value; }

  IEditorHost* WizardForm = nullptr;
  model::TZQCustomObject* DataOwner = nullptr;
  bool NewDataInit = false;
  bool CanClose = true;
  TInpAWindType DrawObjectType = awtNoObject;
  // Every control of the form; the editor window re-parents it.
  ui::TPanel* PanelData;

 protected:
  model::TBasicElement* fData = nullptr;
  bool fDestroying = false;
  bool fDataModified = false;
};

class TDataListForm : public TDataForm {
  ZQ_CLASS(TDataListForm, TDataForm)
 public:
  explicit TDataListForm(ui::TComponent* Owner) : TDataForm(Owner) {}
  // Shows another element list (or none): its remembered element (its Tag),
  // else its first one.
  virtual void ReplaceData(numerics::TOOList* List);
  numerics::TOOList* DataList() const { return FDataList; }
  // The index of the current element, -1 without a list.
  int ActiveData() const;
  void SetActiveData(int Index);
  int IdentData = -1;
  bool HaveExplorerNodes = false;
  bool TabsVisible = true;

 protected:
  numerics::TOOList* FDataList = nullptr;
};

// The editor form of each page kind; a kind without one shows an empty page.
using TDataFormFactory = std::function<TDataForm*(ui::TComponent* Owner)>;
std::map<int, TDataFormFactory>& EditorFormClasses();

}  // namespace zq::forms
