/*
 * Builds the calculator window and keeps its controls in step with a TAngCalculator. A changed
 * edit goes to the handler of its group, which passes the edit's Tag and value to a calculator
 * setter and then calls Refresh to rewrite the controls. RefreshMode is set during that rewriting,
 * so that the change events it causes are not taken for edits. Lower layers open the window
 * through a factory and steer it through a small link object that lives as long as the window.
 */
#include "shell/tools/AngCalculatorForm.h"

#include <cmath>
#include <string>

#include "base/OrientationCalculator.h"
#include "platform/rtl/Numbers.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::shell {

namespace {

// The numbers shown: general format with 6 significant digits.
double Shown(double Value) {
  // v starts as the unrounded value, which stands if the text cannot be read back. 57.29577951
  // becomes 57.2958.
  double v = Value;
  TryTextToFloat(FloatToStrGeneral(Value, 6), v);
  return v;
}

// The position in this list is the combo box item and also TOrientationAngles::Sequence, so the
// order must match RotationSequenceAxes, and RepeatedAxis depends on it as well.
const char* const SequenceNames[12] = {"Euler (3,1,3)", "Cardan (1,2,3)", "1,3,2", "3,2,1", "3,1,2", "2,1,3",
                                       "2,3,1",         "1,2,1",          "1,3,1", "2,1,2", "2,3,2", "3,2,3"};

// The first and the third axis of the sequence are the same.
bool RepeatedAxis(int Sequence) { return Sequence == 0 || Sequence >= 7; }

// The window behind the interface of the lower layers.
class TAngCalculatorLink : public base::IOrientationCalculator {
 public:
  // The link does not own the form. InstallAngCalculator stores it in the form's destroy handler,
  // which ties its life to the form's.
  explicit TAngCalculatorLink(TAngCalculatorForm* Form) : fForm(Form) {}
  void SetQuaternion(double q0, double q1, double q2, double q3) override {
    TQuaternion q;
    // Zero rates are given, so a quaternion set from outside also resets the angular velocity to
    // 0.
    q.InitQuaternionWithRates(q0, q1, q2, q3, 0, 0, 0, 0);
    fForm->SetQuaternion(q);
  }
  void GetQuaternion(double& q0, double& q1, double& q2, double& q3) const override {
    const TQuaternion& q = fForm->Quaternion();
    q0 = q.q0, q1 = q.q1, q2 = q.q2, q3 = q.q3;
  }
  void ShowAcceptButton(std::function<void()> OnAccept) override {
    fForm->btnAccept->SetVisible(true);
    // OnAccept is captured by value because the button may be pressed long after this call has
    // returned; an empty function is allowed.
    fForm->OnAcceptData = [OnAccept](TObject*) {
      if (OnAccept) OnAccept();
    };
  }
  void BringToFront() override {
    fForm->Show();
    fForm->BringToFront();
  }
  void Close() override { fForm->Close(); }

 private:
  TAngCalculatorForm* fForm;
};

}  // namespace

// Controls are created and filled first, and the change handlers are attached near the end, so no
// handler can run while some control pointers are still unset.
TAngCalculatorForm::TAngCalculatorForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("AngCalculatorForm");
  SetCaption("Калькулятор 3D ориентации");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons({ui::biSystemMenu, ui::biMinimize});
  SetClientSize(560, 396);
  auto label = [this](ui::TWinControl* Parent, const char* Caption, int X, int Y) {
    auto* l = new ui::TLabel(this);
    l->SetParent(Parent);
    l->SetCaption(Caption);
    l->SetBounds(X, Y, 110, 18);
    return l;
  };
  auto group = [this](const char* Name, const char* Caption, int X, int Y, int W, int H) {
    auto* g = new ui::TGroupBox(this);
    g->SetName(Name);
    g->SetParent(this);
    g->SetCaption(Caption);
    g->SetBounds(X, Y, W, H);
    return g;
  };
  auto spin = [this](ui::TWinControl* Parent, const char* Name, int Tag, int X, int Y, double Min, double Max,
                     double Step) {
    auto* e = new base::TZqRXSpinEdit(this);
    e->SetName(Name);
    e->SetParent(Parent);
    // The Tag is the value's number in the calculator's setter for that group: 1 to 6 for the
    // angles, 0 to 6 for the vector, 0 to 7 for the quaternion. A new edit needs a matching case
    // there.
    e->Tag = Tag;
    e->SetValueType(ui::vtFloat);
    e->SetDecimal(10);
    e->SetMinValue(Min);
    e->SetMaxValue(Max);
    e->SetIncrement(Step);
    e->SetBounds(X, Y, 120, 22);
    return e;
  };

  rgRadian = new ui::TRadioGroup(this);
  rgRadian->SetName("rgRadian");
  rgRadian->SetParent(this);
  rgRadian->SetCaption("Единица измерения угла");
  rgRadian->Items().Add("Градус");
  rgRadian->Items().Add("Радиан");
  rgRadian->SetColumns(2);
  rgRadian->SetItemIndex(0);
  rgRadian->SetBounds(8, 4, 270, 44);

  GroupBox2 = group("GroupBox2", "Три поворота", 8, 52, 270, 136);
  Label1 = label(GroupBox2, "Углы", 10, 46);
  Label2 = label(GroupBox2, "Производные", 138, 46);
  cbAngleTypes = new ui::TComboBox(this);
  cbAngleTypes->SetName("cbAngleTypes");
  cbAngleTypes->SetParent(GroupBox2);
  // Items are added in index order, since the handler uses the item index as the sequence.
  for (const char* s : SequenceNames) cbAngleTypes->Items().Add(s);
  cbAngleTypes->SetBounds(10, 18, 248, 22);
  seAngle1 = spin(GroupBox2, "seAngle1", 1, 10, 64, 0, 0, 5);
  seAngle2 = spin(GroupBox2, "seAngle2", 2, 10, 88, 0, 0, 5);
  seAngle3 = spin(GroupBox2, "seAngle3", 3, 10, 112, 0, 0, 5);
  sedAngle1 = spin(GroupBox2, "sedAngle1", 4, 138, 64, 0, 0, 0.1);
  sedAngle2 = spin(GroupBox2, "sedAngle2", 5, 138, 88, 0, 0, 0.1);
  sedAngle3 = spin(GroupBox2, "sedAngle3", 6, 138, 112, 0, 0, 0.1);

  GroupBox3 = group("GroupBox3", "Вектор/угол поворота", 8, 192, 270, 152);
  Label3 = label(GroupBox3, "Вектор", 10, 18);
  Label4 = label(GroupBox3, "Угловая скорость", 138, 18);
  Label5 = label(GroupBox3, "Угол", 10, 114);
  // The axis may point anywhere: its z component as well runs from -1 to 1.
  seEx = spin(GroupBox3, "seEx", 1, 10, 36, -1, 1, 0.1);
  seEy = spin(GroupBox3, "seEy", 2, 10, 60, -1, 1, 0.1);
  seEz = spin(GroupBox3, "seEz", 3, 10, 84, -1, 1, 0.1);
  seOMx = spin(GroupBox3, "seOMx", 4, 138, 36, 0, 0, 0.1);
  seOMy = spin(GroupBox3, "seOMy", 5, 138, 60, 0, 0, 0.1);
  seOMz = spin(GroupBox3, "seOMz", 6, 138, 84, 0, 0, 0.1);
  // The limits match what MatrixToVectorAngle returns, an angle from 0 to half a turn;
  // rgRadianClick rescales them when the unit changes.
  seAngle = spin(GroupBox3, "seAngle", 0, 10, 124, 0, 180, 5);

  GroupBox4 = group("GroupBox4", "Кватернион", 286, 4, 266, 150);
  Label10 = label(GroupBox4, "Координаты", 34, 16);
  Label11 = label(GroupBox4, "Производные", 150, 16);
  Label6 = label(GroupBox4, "q0", 8, 38);
  Label7 = label(GroupBox4, "q1", 8, 62);
  Label8 = label(GroupBox4, "q2", 8, 86);
  Label9 = label(GroupBox4, "q3", 8, 110);
  for (ui::TLabel* l : {Label6, Label7, Label8, Label9}) l->SetWidth(24);
  // q0 has the lower limit 0, unlike the other components, because normalisation turns a
  // quaternion with negative q0 into its equal with positive q0.
  seQ0 = spin(GroupBox4, "seQ0", 0, 34, 36, 0, 1, 0.1);
  seQ1 = spin(GroupBox4, "seQ1", 1, 34, 60, -1, 1, 0.1);
  seQ2 = spin(GroupBox4, "seQ2", 2, 34, 84, -1, 1, 0.1);
  seQ3 = spin(GroupBox4, "seQ3", 3, 34, 108, -1, 1, 0.1);
  sedQ0 = spin(GroupBox4, "sedQ0", 4, 150, 36, 0, 0, 0.1);
  sedQ1 = spin(GroupBox4, "sedQ1", 5, 150, 60, 0, 0, 0.1);
  sedQ2 = spin(GroupBox4, "sedQ2", 6, 150, 84, 0, 0, 0.1);
  sedQ3 = spin(GroupBox4, "sedQ3", 7, 150, 108, 0, 0, 0.1);
  for (base::TZqRXSpinEdit* e : {sedQ0, sedQ1, sedQ2, sedQ3}) e->SetWidth(108);

  GroupBox1 = group("GroupBox1", "Матрица поворота A01", 286, 158, 266, 106);
  StringGrid1 = new ui::TStringGrid(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(GroupBox1);
  StringGrid1->SetColCount(3);
  StringGrid1->SetRowCount(3);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetDefaultColWidth(80);
  StringGrid1->SetBounds(8, 18, 250, 80);
  // The matrix is display only; it changes through the other groups.
  StringGrid1->SetEnabled(false);

  btnAccept = new ui::TButton(this);
  btnAccept->SetName("btnAccept");
  btnAccept->SetParent(this);
  btnAccept->SetCaption("Принять");
  btnAccept->SetBounds(466, 360, 86, 28);
  // Hidden until ShowAcceptButton is called, so a window opened on its own has nothing to accept.
  btnAccept->SetVisible(false);
  btnAccept->OnClick = [this](TObject* s) { btnAcceptClick(s); };

  cbAngleTypes->OnChange = [this](TObject* s) { seOrientationAngleChange(s); };
  // Each group gets the handler that leads to its own setter. The Tags repeat between groups, so
  // an edit wired to the wrong handler would silently change another value.
  for (base::TZqRXSpinEdit* e : {seAngle1, seAngle2, seAngle3, sedAngle1, sedAngle2, sedAngle3})
    WireEdit(e, &TAngCalculatorForm::seOrientationAngleChange);
  for (base::TZqRXSpinEdit* e : {seEx, seEy, seEz, seOMx, seOMy, seOMz, seAngle})
    WireEdit(e, &TAngCalculatorForm::seVectorChange);
  for (base::TZqRXSpinEdit* e : {seQ0, seQ1, seQ2, seQ3, sedQ0, sedQ1, sedQ2, sedQ3})
    WireEdit(e, &TAngCalculatorForm::seQuaternionChange);
  rgRadian->OnClick = [this](TObject* s) { rgRadianClick(s); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    // Closing frees the form, so it must leave the simulation's window list here or the list would
    // keep a dangling pointer.
    Action = ui::caFree;
    simshell::UnregisterSimulationWindow(this);
  };

  // Degrees, the identity, no rates, the Cardan sequence.
  SetMiddleAngleRange();
  Refresh();
}

TAngCalculatorForm::~TAngCalculatorForm() {
  MarkDestroying();
  // The handler is a member and is destroyed after this body, so the link it holds is still alive
  // while the opener is told that the window is going.
  if (OnOrientationFormDestroy) OnOrientationFormDestroy(this);
}

void TAngCalculatorForm::WireEdit(base::TZqRXSpinEdit* Edit, void (TAngCalculatorForm::*Change)(TObject*)) {
  Edit->OnChange = [this, Change](TObject* s) { (this->*Change)(s); };
  // The lambda holds plain pointers to the form and the edit, and is copied into both handlers
  // below. ButtonUsed is raised for the call and put back afterwards, also when the handler
  // throws.
  auto commit = [this, Edit, Change] {
    const bool old = Edit->ButtonUsed;
    Edit->ButtonUsed = true;
    try {
      (this->*Change)(Edit);
    } catch (...) {
      // Nothing passes through the window system.
    }
    Edit->ButtonUsed = old;
  };
  Edit->OnExit = [commit](TObject*) { commit(); };
  // Key 13 is Enter; other keys pass without a commit.
  Edit->OnKeyDown = [commit](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == 13) commit();
  };
}

void TAngCalculatorForm::SetQuaternion(const TQuaternion& Value) {
  fCalc.SetQuaternion(Value);
  Refresh();
}

void TAngCalculatorForm::SetMiddleAngleRange() {
  const int s = fCalc.OrientationAngles.Sequence;
  const double f = fCalc.AngleFactor;
  // A sequence with a repeated axis is singular at a middle angle of 0 and 180 degrees, the others
  // at -90 and 90, so the range runs from one singular position to the next. The limits are in the
  // shown unit and must be set again after a change of sequence.
  seAngle2->SetMinValue(RepeatedAxis(s) ? 0 : -M_PI / 2 * f);
  seAngle2->SetMaxValue(RepeatedAxis(s) ? M_PI * f : M_PI / 2 * f);
}

void TAngCalculatorForm::Refresh() {
  // Must be set before the first SetValue; otherwise a value rounded for display could come back
  // through a change handler as an edit.
  RefreshMode = true;
  // The derived forms are computed before they are read, so a matrix or omega written directly
  // into the calculator is shown correctly too.
  fCalc.Refresh();
  const TOrientationAngles& a = fCalc.OrientationAngles;
  const double f = fCalc.AngleFactor;
  cbAngleTypes->SetItemIndex(a.Sequence);
  // Angles are multiplied by the factor, while rates stay in radians per second in both units:
  // with degrees, a1 = 1.5708 is shown as 90 and da1 = 1 as 1.
  seAngle1->SetValue(Shown(a.a1 * f));
  seAngle2->SetValue(Shown(a.a2 * f));
  seAngle3->SetValue(Shown(a.a3 * f));
  sedAngle1->SetValue(Shown(a.da1));
  sedAngle2->SetValue(Shown(a.da2));
  sedAngle3->SetValue(Shown(a.da3));
  const TQuaternion& q = fCalc.Quaternion;
  base::TZqRXSpinEdit* qe[8] = {seQ0, seQ1, seQ2, seQ3, sedQ0, sedQ1, sedQ2, sedQ3};
  for (int i = 0; i < 8; ++i) qe[i]->SetValue(Shown(q[i]));
  const TVectorAngleOrientation& v = fCalc.VectorAngle;
  seEx->SetValue(Shown(v.e[1]));
  seEy->SetValue(Shown(v.e[2]));
  seEz->SetValue(Shown(v.e[3]));
  seAngle->SetValue(Shown(v.Angle * f));
  seOMx->SetValue(Shown(v.Omega[1]));
  seOMy->SetValue(Shown(v.Omega[2]));
  seOMz->SetValue(Shown(v.Omega[3]));
  // The grid's rows are the matrix's columns.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) StringGrid1->SetCells(c, r, FloatToStrGeneral(fCalc.RotationMatrix[c + 1][r + 1], 6));
  RefreshMode = false;
}

void TAngCalculatorForm::seOrientationAngleChange(TObject* Sender) {
  if (RefreshMode) return;
  auto* control = dynamic_cast<ui::TControl*>(Sender);
  if (!control) return;
  if (Sender == cbAngleTypes) {
    const int s = cbAngleTypes->ItemIndex();
    // Picking the current sequence again, or having no item selected, changes nothing, and the
    // Refresh below restores the item.
    if (s >= 0 && s <= 11 && s != fCalc.OrientationAngles.Sequence) {
      fCalc.ChangeSequence(s);
      // The range depends on the new sequence, so this follows ChangeSequence, and it precedes
      // Refresh, which writes the new middle angle. From Cardan to Euler in degrees the limits go
      // from -90..90 to 0..180.
      SetMiddleAngleRange();
    }
  } else if (auto* e = dynamic_cast<base::TZqRXSpinEdit*>(Sender)) {
    fCalc.SetAngleValue(int(e->Tag), e->Value());
  }
  Refresh();
}

// Set is a pointer to a calculator setter, which lets the quaternion and the vector group share
// the guard, the reading of the edit and the redraw.
void TAngCalculatorForm::ApplyEdit(TObject* Sender, void (TAngCalculator::*Set)(int, double)) {
  if (RefreshMode) return;
  auto* e = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  if (!e) return;
  (fCalc.*Set)(int(e->Tag), e->Value());
  Refresh();
}

void TAngCalculatorForm::seQuaternionChange(TObject* Sender) { ApplyEdit(Sender, &TAngCalculator::SetQuaternionValue); }

void TAngCalculatorForm::seVectorChange(TObject* Sender) { ApplyEdit(Sender, &TAngCalculator::SetVectorValue); }

void TAngCalculatorForm::rgRadianClick(TObject*) {
  if (RefreshMode) return;
  const bool radians = rgRadian->ItemIndex() == 1;
  // A click on the unit already in use must stop here, or the limits would be scaled a second
  // time.
  if (radians == fCalc.AnglesInRadian) return;
  const double k = radians ? M_PI / 180 : 180 / M_PI;
  for (base::TZqRXSpinEdit* e : {seAngle, seAngle1, seAngle2, seAngle3}) {
    // Limits are scaled from their current values: 180 becomes 3.14159 and back, and limits of 0
    // stay 0. The rate edits are left out because their unit does not change.
    const double lo = e->MinValue() * k, hi = e->MaxValue() * k;
    e->SetMinValue(lo);
    e->SetMaxValue(hi);
  }
  // The factor has to change before Refresh, which uses it to show the angles in the new unit.
  fCalc.SetAnglesInRadian(radians);
  Refresh();
}

void TAngCalculatorForm::btnAcceptClick(TObject*) {
  if (OnAcceptData) OnAcceptData(this);
}

TAngCalculatorForm* CreateAngCalculator(ui::TComponent* Owner) {
  auto* form = new TAngCalculatorForm(Owner);
  simshell::RegisterSimulationWindow(form);
  form->Show();
  return form;
}

void InstallAngCalculator() {
  base::SetOrientationCalculatorFactory([](std::function<void()> Destroyed) -> base::IOrientationCalculator* {
    // Created without an owner; the window frees itself when it is closed.
    TAngCalculatorForm* form = CreateAngCalculator(nullptr);
    // Shared ownership lets the link sit in a std::function, which must be copyable. The raw
    // pointer returned below is valid until the form is destroyed, and Destroyed tells the caller
    // when to drop it.
    auto link = std::make_shared<TAngCalculatorLink>(form);
    form->OnOrientationFormDestroy = [link, Destroyed](TObject*) {
      if (Destroyed) Destroyed();
    };
    return link.get();
  });
}

}  // namespace zq::shell
