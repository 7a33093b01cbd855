/*
 * Builds two tool windows that set how a page of variables is processed: a table of functional
 * names and a panel with the filter, unit and functional of the page. InstallVarListToolWindows
 * puts a factory into the list window's hooks; a panel made by it hands its controls to the list
 * window and reports back through OnParamChanged and onAssign. The filter, unit and functional
 * handlers write straight into the page given to SetPage and do nothing while there is none. A
 * name picked in the table reaches SelectFunctional as an index and from there takes the same path
 * as a choice in the combo box.
 */
#include "simshell/ui/VarListToolForms.h"

#include <algorithm>
#include <cmath>

#include "graphs/filter/FilterParForm.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"
#include "results/FilterParam.h"
#include "results/Functionals.h"
#include "results/VariableList.h"

namespace zq::simshell {

using namespace ui;

// The table now open, shared by all panels: Button1Click sets it and the table's destructor clears
// it, so at most one table is opened this way at a time.
TFunctionsGridForm* FunctionsGridForm = nullptr;

namespace {

// Compared with the combo box text exactly, case included, to decide whether the position row is
// shown.
constexpr const char* ValueAtPosition = "_ValueAtPosition";

using ui::NewControl;

}  // namespace

// ---------------------------------------------------------------- the table of functionals

TFunctionsGridForm::TFunctionsGridForm(TComponent* Owner)
    : TForm(Owner), FunctionalNames(std::make_unique<TStringList>()) {
  SetName("FunctionsGridForm");
  SetCaption("Список функционалов");
  SetBorderIcons({biSystemMenu});
  Label1 = NewControl<TLabel>(this, this, "Label1");
  Label1->SetCaption("Выберите функционал двойным щелчком");
  Label1->SetAlign(alTop);
  Label1->SetAlignment(taCenter);
  sgNames = NewControl<TStringGrid>(this, this, "sgNames");
  sgNames->SetAlign(alClient);
  sgNames->SetColCount(4);
  sgNames->SetFixedCols(0);
  sgNames->SetFixedRows(0);
  sgNames->SetDefaultColWidth(120);
  sgNames->SetOptions({goVertLine, goHorzLine, goRangeSelect, goColSizing});
  sgNames->OnDblClick = [this](TObject*) { sgNamesDblClick(); };

  results::GetFunctionalNames(*FunctionalNames);
  const int n = FunctionalNames->Count();
  // Rounded up to whole rows: 10 names give 2 + 1 = 3 rows, 8 names give 2.
  const int rows = n / 4 + (n % 4 ? 1 : 0);
  // The grid keeps one row even without names, while the loops below use rows, which is then 0.
  sgNames->SetRowCount(std::max(rows, 1));
  // Filled row by row: name 5 lands in column 1 of row 1.
  for (int i = 0; i < n; ++i) sgNames->SetCells(i % 4, i / 4, (*FunctionalNames)[i]);
  int total = 0;
  for (int c = 0; c < sgNames->ColCount(); ++c) {
    // A column starts at the default width and grows to its widest name.
    int w = sgNames->DefaultColWidth();
    for (int r = 0; r < rows; ++r) w = std::max(w, sgNames->Canvas().TextWidth(sgNames->Cells(c, r)));
    sgNames->SetColWidths(c, w + 2 * GridLineWidth + 5);
    total += sgNames->ColWidths(c) + sgNames->ColCount() * GridLineWidth;
  }
  if (total > 0) SetClientWidth(total);
  int heights = 0;
  for (int r = 0; r < rows; ++r) heights += sgNames->RowHeights(r);
  // Room for the rows, the label, a grid line on both sides of each row and a margin of 10.
  // Without names heights is 0 and the form keeps its height.
  if (heights > 0) SetClientHeight(heights + Label1->Height() + (rows + 1) * GridLineWidth + 10);
}

TFunctionsGridForm::~TFunctionsGridForm() {
  // The check keeps the destruction of some other instance from clearing the pointer to the open
  // table.
  if (FunctionsGridForm == this) FunctionsGridForm = nullptr;
  if (OnFormDestroy) OnFormDestroy(this);
}

void TFunctionsGridForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the base call so that it overrides the action chosen there. Closing has to destroy
  // the form: if it were only hidden, FunctionsGridForm would stay set and Button1Click would not
  // open a table again.
  Action = caFree;
}

void TFunctionsGridForm::sgNamesDblClick() {
  const int c = sgNames->Col(), r = sgNames->Row();
  if (c < 0 || r < 0 || c >= sgNames->ColCount() || r >= sgNames->RowCount()) return;
  const std::string text = sgNames->Cells(c, r);
  // The last row may end in empty cells: 10 names leave two of them.
  if (text.empty()) return;
  // The index counts in the list from GetFunctionalNames. The panel fills cbFunctional from the
  // same function in the same order, so the index can serve there as an item index.
  const int index = FunctionalNames->IndexOf(text);
  if (index >= 0 && onSelectFunctional) onSelectFunctional(index);
}

// ---------------------------------------------------------------- the group-parameter panel

TGroupParamForm::TGroupParamForm(TComponent* Owner) : TForm(Owner) {
  SetName("GroupParamForm");
  HelpContext = 2197;
  PanelForGroupParams = NewControl<TPanel>(this, this, "PanelForGroupParams");
  PanelForGroupParams->SetAlign(alClient);
  PanelForGroupParams->SetBevelOuter(bvNone);
  PanelForGroupParams->SetCaption("");

  // Top to bottom; each control placed below the one before.
  gbFilter = NewControl<TGroupBox>(this, PanelForGroupParams, "gbFilter");
  gbFilter->SetCaption("Фильтр");
  gbFilter->SetAlign(alTop);
  gbFilter->SetHeight(46);
  chkFilter = NewControl<TCheckBox>(this, gbFilter, "chkFilter");
  chkFilter->SetCaption("Фильтровать");
  chkFilter->SetBounds(8, 18, 120, 20);
  chkFilter->OnClick = [this](TObject* s) { chkFilterClick(s); };
  btnFilterOptions = NewControl<TButton>(this, gbFilter, "btnFilterOptions");
  btnFilterOptions->SetCaption("Параметры");
  btnFilterOptions->SetBounds(136, 15, 90, 24);
  btnFilterOptions->OnClick = [this](TObject* s) { btnFilterOptionsClick(s); };

  rgUnit = NewControl<TRadioGroup>(this, PanelForGroupParams, "rgUnit");
  rgUnit->SetCaption("Единица измерения");
  rgUnit->SetColumns(3);
  // The item index itself is stored as the page's DefaultUnit ("Мега" is 2), so reordering these
  // items would change the meaning of units already stored.
  for (const char* u : {"1", "Кило", "Мега", "Милли", "Микро", "1/g"}) rgUnit->Items().Add(u);
  rgUnit->SetItemIndex(0);
  rgUnit->SetAlign(alTop);
  rgUnit->SetTop(gbFilter->Top() + gbFilter->Height());
  rgUnit->SetHeight(64);
  rgUnit->OnClick = [this](TObject* s) { rgUnitClick(s); };

  gbFunctional = NewControl<TGroupBox>(this, PanelForGroupParams, "gbFunctional");
  gbFunctional->SetCaption("Функционал");
  gbFunctional->SetAlign(alTop);
  gbFunctional->SetTop(rgUnit->Top() + rgUnit->Height());
  gbFunctional->SetHeight(50);
  cbFunctional = NewControl<TComboBox>(this, gbFunctional, "cbFunctional");
  cbFunctional->SetStyle(csDropDownList);
  cbFunctional->SetBounds(8, 18, 140, 22);
  cbFunctional->OnChange = [this](TObject* s) { cbFunctionalChange(s); };
  Button1 = NewControl<TButton>(this, gbFunctional, "Button1");
  Button1->SetCaption("Таблица");
  Button1->SetBounds(154, 17, 72, 24);
  Button1->OnClick = [this](TObject*) { Button1Click(); };

  PanelForPosition = NewControl<TPanel>(this, PanelForGroupParams, "PanelForPosition");
  PanelForPosition->SetAlign(alTop);
  PanelForPosition->SetTop(gbFunctional->Top() + gbFunctional->Height());
  PanelForPosition->SetHeight(30);
  PanelForPosition->SetBevelOuter(bvNone);
  PanelForPosition->SetCaption("");
  PanelForPosition->SetVisible(false);
  lbPosition = NewControl<TLabel>(this, PanelForPosition, "lbPosition");
  lbPosition->SetCaption("Положение (м)");
  lbPosition->SetBounds(8, 7, 100, 18);
  edPosition = NewControl<TEdit>(this, PanelForPosition, "edPosition");
  edPosition->SetCaption("100");
  edPosition->SetBounds(110, 4, 100, 22);
  edPosition->OnExit = [this](TObject*) { edPositionExit(); };
  edPosition->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState) { edPositionKeyDown(k); };

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  miAssignAll = PopupMenu1->Items()->AddItem("Назначить всем", [this](TObject* s) { miAssignAllClick(s); });
  miAssignAll->SetName("miAssignAll");
  // Each item passes itself as the sender, because the receiver of onAssign tells the commands
  // apart by Tag alone.
  auto sub = [this](const char* Name, const char* Caption, int Tag) {
    TMenuItem* m = miAssignAll->AddItem(Caption);
    m->SetName(Name);
    m->Tag = Tag;
    m->OnClick = [this, m](TObject*) { N3Click(m); };
    return m;
  };
  N2 = sub("N2", "Единицу измерения", 1);
  N3 = sub("N3", "Функционал", 2);
  N1 = sub("N1", "Параметры фильтра", 0);
  // The height counts the position row although it starts hidden: with gbFilter at the top, 46 +
  // 64 + 50 + 30 = 190. The list window takes its panel height from this.
  SetClientSize(240, PanelForPosition->Top() + PanelForPosition->Height());

  // FormCreate.
  TStringList names;
  results::GetFunctionalNames(names);
  for (int i = 0; i < names.Count(); ++i) cbFunctional->Items().Add(names[i]);
  if (names.Count() > 0) cbFunctional->SetItemIndex(0);
  OnParamChanged = nullptr;
  onAssign = nullptr;
  InitializationStage = false;
  // Matches the text "100" that edPosition starts with.
  rPosition = 100;
}

void TGroupParamForm::SetPage(results::TVarPageInfo* Value) {
  // While this is set, the unit and functional handlers ignore events raised by loading the
  // controls, so showing a page does not count as editing it.
  InitializationStage = true;
  if (!Value) return;
  fPage = Value;
  // Names are matched without regard to case or surrounding blanks.
  const std::string wanted = AnsiLowerCase(Trim(fPage->DefaultFunctional));
  int found = -1;
  for (int i = 0; i < cbFunctional->Items().Count() && found < 0; ++i)
    if (AnsiLowerCase(Trim(cbFunctional->Items()[i])) == wanted) found = i;
  if (found >= 0) {
    cbFunctional->SetItemIndex(found);
  } else if (cbFunctional->Items().Count() > 0) {
    // A page whose functional is not in the list gets the first one, written into the page too,
    // without a call of OnParamChanged.
    cbFunctional->SetItemIndex(0);
    fPage->DefaultFunctional = cbFunctional->Items()[0];
  }
  if (fPage->DefaultUnit >= 0 && fPage->DefaultUnit < rgUnit->Items().Count()) {
    rgUnit->SetItemIndex(fPage->DefaultUnit);
    chkFilter->SetChecked(fPage->UseFrequencyFilter);
  }
  InitializationStage = false;
}

void TGroupParamForm::SelectFunctional(int Index) {
  if (Index == cbFunctional->ItemIndex()) return;
  cbFunctional->SetItemIndex(Index);
  // Setting the item index from code does not raise OnChange, so the handler is called by hand to
  // update the page.
  cbFunctionalChange(nullptr);
}

void TGroupParamForm::InitEnabled(bool AEnabled) {
  for (TControl* c : std::initializer_list<TControl*>{rgUnit, chkFilter, btnFilterOptions, cbFunctional})
    c->SetEnabled(AEnabled);
}

void TGroupParamForm::cbFunctionalChange(TObject* Sender) {
  if (InitializationStage || !fPage) return;
  const int i = cbFunctional->ItemIndex();
  if (i < 0) return;
  const std::string name = cbFunctional->Items()[i];
  // A name differing only in case or outer blanks is no change. Otherwise the page is updated
  // before OnParamChanged, so the receiver already finds the new value there.
  if (AnsiLowerCase(Trim(name)) == AnsiLowerCase(Trim(fPage->DefaultFunctional))) return;
  fPage->DefaultFunctional = name;
  PanelForPosition->SetVisible(cbFunctional->Caption() == ValueAtPosition);
  if (OnParamChanged) OnParamChanged(Sender);
}

void TGroupParamForm::rgUnitClick(TObject* Sender) {
  if (InitializationStage || !fPage) return;
  const int i = rgUnit->ItemIndex();
  if (i == fPage->DefaultUnit) return;
  fPage->DefaultUnit = i;
  if (OnParamChanged) OnParamChanged(Sender);
}

void TGroupParamForm::chkFilterClick(TObject* Sender) {
  // Needs no InitializationStage check: SetPage gives the box the page's own value, and an equal
  // value returns here.
  if (!fPage || chkFilter->Checked() == fPage->UseFrequencyFilter) return;
  fPage->UseFrequencyFilter = chkFilter->Checked();
  if (OnParamChanged) OnParamChanged(Sender);
}

void TGroupParamForm::btnFilterOptionsClick(TObject* Sender) {
  if (InitializationStage || !fPage) return;
  graphs::TFilterParForm form(this);
  form.SetlFilterParam(fPage->pFilterParam);
  if (form.ShowModal() != mrOk) return;
  // The page changes only after OK and only if the parameters differ, so confirming the dialog
  // untouched reports no change.
  if (results::SameFilterParams(form.lFilterParam(), fPage->pFilterParam)) return;
  fPage->pFilterParam = form.lFilterParam();
  if (OnParamChanged) OnParamChanged(Sender);
}

void TGroupParamForm::miAssignAllClick(TObject* Sender) {
  if (OnParamChanged) OnParamChanged(Sender);
}

void TGroupParamForm::N3Click(TObject* Sender) {
  // Serves all three submenu items; the sender's Tag says which one was chosen.
  if (onAssign) onAssign(Sender);
}

void TGroupParamForm::edPositionExit() {
  double v = 0;
  // Text that is not a number leaves rPosition at its last value.
  if (!TryTextToFloat(Trim(edPosition->Caption()), v)) return;
  // The sign is dropped: -25 is taken as 25.
  v = std::fabs(v);
  if (v != rPosition) rPosition = v;
}

void TGroupParamForm::edPositionKeyDown(uint16_t& Key) {
  // Enter applies the value without leaving the field.
  if (Key == VK_RETURN) edPositionExit();
}

void TGroupParamForm::Button1Click() {
  if (FunctionsGridForm) return;
  // Owned by this panel, so the table is destroyed along with it and its callback does not outlive
  // the panel it points to.
  FunctionsGridForm = new TFunctionsGridForm(this);
  FunctionsGridForm->SetFormStyle(fsStayOnTop);
  FunctionsGridForm->onSelectFunctional = [this](int Index) { SelectFunctional(Index); };
  FunctionsGridForm->Show();
}

// ---------------------------------------------------------------- the list window's seam

void InstallVarListToolWindows() {
  results::VarListWindowHooks().GroupParamPanel = [](results::TVarListForm& Window) -> results::IGroupParamPanel* {
    // The form itself is not shown. It stays behind as owner of the controls and holder of their
    // handlers while its main panel moves into the list window. The window owns the form, so the
    // handlers below may keep a reference to the window.
    auto* form = new TGroupParamForm(&Window);
    form->PanelForGroupParams->SetParent(Window.PanelForGroupParams);
    form->PanelForGroupParams->SetAlign(alClient);
    Window.PanelForGroupParams->SetHeight(form->ClientHeight());
    // The controls' popup menu is switched on in the list window.
    for (TControl* c : std::initializer_list<TControl*>{form->PanelForGroupParams, form->gbFilter, form->rgUnit,
                                                        form->gbFunctional, form->PanelForPosition})
      c->SetPopupMenu(form->PopupMenu1);
    form->onAssign = [&Window](TObject* Sender) {
      // The Tag selects what is assigned: 0 the filter parameters, 1 the unit, 2 the functional.
      if (auto* item = dynamic_cast<TMenuItem*>(Sender)) Window.GroupParamsAssign(item->Tag);
    };
    // Only marks the window as changed; the handlers have by then stored the new value in the
    // page.
    form->OnParamChanged = [&Window](TObject*) { Window.Changed = true; };
    return form;
  };
}

}  // namespace zq::simshell
