#pragma once
// The general joint form: a generalized joint as its ordered list of
// elementary transformations (ETs). One tab per ET, captioned with the ET's
// short name; a kind selector (catalogue 18), an enable switch, buttons to
// add, insert and delete ETs, and below them the editor of the current ET's
// kind (ETForms.h), bound to the ET's data object.
//
// The joint form embeds it and hands it the joint's list:
//
//   auto* f = new TGeneralJointForm(this);   // OwnerForm becomes this
//   f->PanelData->SetParent(MyPage);
//   f->ReplaceData(&Joint->GeneralizedData()->ETList);
//
// A change of kind over existing kind data asks text 720 first. After any
// change one editor is current (ETForm()), bound to the current ET's data
// and with ETType equal to the ET's kind; an editor of another form group
// is closed and replaced, one of the same group (TV and RV, TT and RT) is
// kept and rebound.

#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"

namespace zq::model {
class TET;
}

namespace zq::forms {

class TETForm;

class TGeneralJointForm : public TDataListForm {
  ZQ_CLASS(TGeneralJointForm, TDataListForm)
 public:
  explicit TGeneralJointForm(ui::TComponent* Owner);

  int ETType() const { return fETType; }
  // Shows kind Value for the current ET: sets the ET's kind, keeps, closes
  // or creates the editor and binds it (see the unit comment).
  void SetETType(int Value);
  // The editor of the current ET (null without one).
  TETForm* ETForm() const;
  // The current ET (null without one).
  model::TET* CurrentET() const;
  // What the selector shows: the chosen kind's caption, or text 722.
  std::string SelectorText() const;

  void SetDataModification(bool Value) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void btnAddClick(TObject* Sender) override;
  void btnDeleteClick(TObject* Sender) override;
  void AddElementStart() override {}
  // A new ET's owner: the joint form's joint, else that of the other ETs.
  void InitData(model::TBasicElement* lData) override;
  int GetChildType(int Index) override;
  void ReplaceData(numerics::TOOList* NewDataList) override;
  void tcDataListChange(TObject* Sender) override;
  // Every tab takes the short name of its ET.
  void SetTabs();
  void btnInsertClick(TObject* Sender);
  void cbETTypeChange(TObject* Sender);
  void chkEnabledClick(TObject* Sender);

  ui::TLabel* lbETType;
  base::TZQComboBoxEx* cbETTypeEx;
  ui::TCheckBox* chkEnabled;
  ui::TSpeedButton* tbtnInsert;

 private:
  void CloseEditor();
  int fETType = -1;
};

}  // namespace zq::forms
