/*
 * Builds the modal question shown when a chart export exceeds a limit and turns the button pressed
 * into a number. The export reaches it through a replaceable function object, so it does not
 * depend on the form itself.
 */
#include "graphs/office/ExelLimitForm.h"

#include "graphs/office/OfficeExport.h"

namespace zq::graphs {

using namespace ui;

TExelLimitForm::TExelLimitForm(TComponent* Owner) : TForm(Owner) {
  SetName("ExelLimitForm");
  SetCaption("Запрос");
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  Position = poScreenCenter;
  Font().SetName("Tahoma");
  SetClientSize(297, 89);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetCaption("");
  Panel1->SetBounds(0, 0, 297, 8);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetAlignment(taCenter);
  Label1->SetWordWrap(true);
  Label1->Font().SetColor(clNavy);
  Label1->SetBounds(8, 8, 281, 40);
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(this);
  Panel2->SetCaption("");
  Panel2->SetBounds(0, 48, 297, 8);
  const auto button = [this](const char* Name, const char* Caption, int Left, int Result) {
    auto* b = new TButton(this);
    b->SetName(Name);
    b->SetParent(this);
    b->SetCaption(Caption);
    b->SetBounds(Left, 58, 89, 25);
    // A non-zero ModalResult makes the button close the form, and ShowModal returns that value.
    b->ModalResult = Result;
    return b;
  };
  btnCut = button("btnCut", "Отсечь", 8, mrYes);
  btnThinOut = button("btnThinOut", "Проредить", 104, mrOk);
  Button3 = button("Button3", "Отмена", 200, mrCancel);
  btnThinOut->SetDefault(true);
}

namespace {

// Gives 1 for cut, 2 for thin out and 0 for anything else, such as closing the window. When
// thinning out makes no sense, the Enter key moves to the cut button, as a disabled button cannot
// take it.
int ShowLimitForm(const std::string& Question, bool CanThinOut) {
  TExelLimitForm f(nullptr);
  f.Label1->SetCaption(Question);
  if (!CanThinOut) {
    f.btnThinOut->SetEnabled(false);
    f.btnThinOut->SetDefault(false);
    f.btnCut->SetDefault(true);
  }
  switch (f.ShowModal()) {
    case mrYes: return 1;
    case mrOk: return 2;
    default: return 0;
  }
}

}  // namespace

std::function<int(const std::string&, bool)> ExcelLimitQuestion = ShowLimitForm;

}  // namespace zq::graphs
