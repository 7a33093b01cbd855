#pragma once
// The list form of the linear force elements of a model and the dialog of
// one of their 6x6 matrices.
//
// TLFrcForm shows the element's two frames (A on body 1 at attachment point
// 1, B2 on body 2 at attachment point 2) and its free end B1 in frame A on a
// position page, and its stationary force and matrices on a parameter page.
// Picking modes: 0 frame A, 1 frame B2, 2 the free end B1 (-1 off).
//
// TMatrixForm edits one matrix (the damping matrix when Diss is set, else
// the second stiffness matrix when Bilinear is set, else the stiffness
// matrix). Its 36 entry edits carry the tags 6 (row - 1) + column; each
// accepted entry goes into the element at once, and every way of closing
// but "Применить" puts all 36 texts back as they were at the opening.

#include <array>
#include <string>

#include "base/ui/ZQComps.h"
#include "forms/TwoPointForm.h"
#include "platform/ui/RxCtrls.h"

namespace zq::model {
class TLFrc;
}

namespace zq::forms {

class TMatrixForm : public TDataForm {
  ZQ_CLASS(TMatrixForm, TDataForm)
 public:
  explicit TMatrixForm(ui::TComponent* Owner);

  model::TLFrc* lFrcElement() const { return flFrcElement; }
  void SetlFrcElement(model::TLFrc* Value);
  void edConstExprExit(TObject* Sender) override;
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void FormResize(TObject* Sender);
  // The entry edit of a tag (1..36).
  base::TZqEdit* Entry(int Tag) const { return Tag >= 1 && Tag <= 36 ? fEntries[size_t(Tag - 1)] : nullptr; }

  bool Bilinear = false;
  bool Diss = false;
  ui::TGroupBox* GroupBox1;
  ui::TPanel* Panel1;
  ui::TPanel* Panel2;
  ui::TGroupBox* gb11;
  ui::TGroupBox* gb12;
  ui::TGroupBox* gb21;
  ui::TGroupBox* gb22;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;

 private:
  // The text [Row, Col] of the edited matrix.
  std::string& Cell(int Row, int Col);
  void FormClose();
  model::TLFrc* flFrcElement = nullptr;
  std::array<std::array<std::string, 6>, 6> OldMatrix;
  bool AcceptData = false;
  std::array<base::TZqEdit*, 36> fEntries{};
};

class TLFrcForm : public TbiBdbiPtForm {
  ZQ_CLASS(TLFrcForm, TbiBdbiPtForm)
 public:
  explicit TLFrcForm(ui::TComponent* Owner);
  ~TLFrcForm() override;

  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SetElementTypeByIndex(int Value) override;
  void cbElementTypeChange(TObject* Sender) override;
  void SetElementType(int Value) override;
  void SelectBody(ui::TTreeView* Sender, bool& ShouldClose) override;
  void SelectPoint(TObject* Picked) override;
  void SetFromImageMode(int Value) override;
  void SpinEditChanged(TObject* Sender) override;

  void cbRot21Change(TObject* Sender);
  void ceMatrixButtonClick(TObject* Sender);
  void btnCompute2BodyClick(TObject* Sender);
  void chkAutoDetection2Click(TObject* Sender);
  void gbBilinearClick(TObject* Sender);
  void PageChange(TObject* Sender);
  model::TLFrc* LFrc() const;

  TMatrixForm* MatrixForm = nullptr;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet3;
  ui::TPageControl* PageControl2;
  ui::TTabSheet* TabSheet4;
  ui::TTabSheet* TabSheet5;
  ui::TTabSheet* TabSheet2;
  ui::TLabel* lbB1;
  ui::TLabel* Label6;
  ui::TLabel* Label7;
  ui::TSpeedButton* btnSCA;
  ui::TSpeedButton* btnSCB2;
  ui::TSpeedButton* btnB1;
  base::TZqEdit* edX11;
  base::TZqEdit* edY11;
  base::TZqEdit* edZ11;
  base::TZqEdit* edX21;
  base::TZqEdit* edY21;
  base::TZqEdit* edZ21;
  base::TZqEdit* edX_2;
  base::TZqEdit* edY_2;
  base::TZqEdit* edZ_2;
  // [0..2] frame A, [3..5] frame B2.
  ui::TComboBox* cbRot[6];
  base::TZqRXSpinEdit* seAngle[6];
  ui::TPanel* PanelForPoint21;
  ui::TPanel* PanelPoint21;
  ui::TPanel* PanelForOrientation;
  ui::TButton* btnCompute2Body;
  ui::TCheckBox* chkAutoDetection2;
  ui::TGroupBox* gbStatFrc;
  base::TZqEdit* edF[6];
  ui::TRadioGroup* gbBilinear;
  ui::TLabel* lbMatrix;
  ui::TComboEdit* ceMatrix;
  ui::TPanel* PanelForBilinear;
  ui::TComboEdit* ceMatrix2;
  base::TZqEdit* edHeightDifference;
  ui::TPanel* PanelForDissMatrix;
  ui::TLabel* lbDissMatrix;
  ui::TComboEdit* ceDissMatrix;

 private:
  void ShowMatrixState();
  void ShowElastic(bool Elastic);
};

}  // namespace zq::forms
