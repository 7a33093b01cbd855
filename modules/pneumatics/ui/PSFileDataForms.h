#pragma once
// The editors of the pneumatic data files: THCVForm edits a valve's flow
// curve (THCValve, ".hcv"), TCompressorForm a compressor's capacity curve
// (TCompressorData, ".cmpr"). Each owns its data set and adds to the generic
// data-set form a tool bar to read and write the file and the unit choice.
//
// The opener's protocol: it creates the form, calls ReadFromFile with the
// element's file name, puts that name into ModelStart and shows the form
// modally. Afterwards mrYes means the element is to use the file now loaded
// (the set's DataFileName); otherwise ModifiedFile tells that the element's
// own file was written over.
//
// Closing asks first (message 343) whenever anything was edited since the
// last read or save; a save that is cancelled keeps the form open. Only
// then, when another file than ModelStart is loaded, message 2392 asks
// whether the element should take it.

#include <functional>
#include <string>

#include "simshell/ui/CustomDataForm.h"

namespace zq::modules::pneumatics {

class THCValve;
class TCompressorData;

class TPSFileDataForm : public simshell::TCustomDataForm {
  ZQ_CLASS(TPSFileDataForm, simshell::TCustomDataForm)
 public:
  TPSFileDataForm(ui::TComponent* Owner, const std::string& Mask, const std::string& Ext);
  // Calls OnDestroyWindow when closing has not done so.
  ~TPSFileDataForm() override;

  ui::TPanel* ToolBar;
  ui::TSpeedButton* btnOpen;
  ui::TSpeedButton* btnSave;
  ui::TRadioGroup* rgUnitSystem;

  void SetData(model::TCustomDataSet* Value) override;
  // Reads Path/aFileName<ext> when it exists; nothing happens otherwise.
  void ReadFromFile(const std::string& aFileName);
  void btnOpenClick();
  // False when nothing was written (dialog cancelled, overwrite refused,
  // write failed).
  bool btnSaveClick();
  void rgUnitSystemClick();
  void FormClose(ui::TCloseAction& Action);

  std::string Path;
  std::string FileName;
  std::string aCaption;
  std::string ModelStart;
  bool ModifiedFile = false;
  // Set by edits of values, units or the supply side; cleared by a read or
  // a save (beside the inherited CurveDataModified).
  bool ValuesModified = false;
  ui::TNotifyEvent OnDestroyWindow;

  bool Modified() const { return CurveDataModified || ValuesModified; }

 protected:
  virtual model::TCustomDataSet* OwnSet() const = 0;
  virtual bool SetSI() const = 0;
  virtual void AssignSI(bool Value) = 0;
  virtual bool ReadSet(const std::string& File) = 0;
  virtual bool WriteSet(const std::string& File) = 0;
  void Finish();
  std::string fMask, fExt;
  bool fShowing = false;
};

class THCVForm : public TPSFileDataForm {
  ZQ_CLASS(THCVForm, TPSFileDataForm)
 public:
  explicit THCVForm(ui::TComponent* Owner);
  ~THCVForm() override;

  ui::TRadioGroup* rgAbscissPositiveType;
  ui::TRadioGroup* rgFlowRateUnit;

  void SetData(model::TCustomDataSet* Value) override;
  void rgAbscissPositiveTypeClick();

  THCValve* HCValve = nullptr;

 protected:
  model::TCustomDataSet* OwnSet() const override;
  bool SetSI() const override;
  void AssignSI(bool Value) override;
  bool ReadSet(const std::string& File) override;
  bool WriteSet(const std::string& File) override;
};

class TCompressorForm : public TPSFileDataForm {
  ZQ_CLASS(TCompressorForm, TPSFileDataForm)
 public:
  explicit TCompressorForm(ui::TComponent* Owner);
  ~TCompressorForm() override;

  // The abscissa caption by the unit system, then the curve editing.
  void CompressorCurveButtonClick();
  // Centred on the main window, 200 high, in the simulation module's
  // window list.
  void ShowCenter();

  TCompressorData* Compressor = nullptr;

 protected:
  model::TCustomDataSet* OwnSet() const override;
  bool SetSI() const override;
  void AssignSI(bool Value) override;
  bool ReadSet(const std::string& File) override;
  bool WriteSet(const std::string& File) override;
};

}  // namespace zq::modules::pneumatics
