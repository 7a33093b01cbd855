/*
 * Runs the window that shows a variable list in tabs, lets the user rearrange, load and save it,
 * and passes calculated variables on as text, files or graphs. The form owns the TVariableList;
 * Init rebuilds the controls from its mode, and ActivatePage fills the list view with plain
 * pointers into the current page, so items and page must change together. Edits set Changed, which
 * opening and closing ask about. The main panel can be docked in another form, which then hears of
 * page and abscissa changes by message. Hooks supply the graph, export and subsystem parts.
 */
#include "results/ui/VarListForm.h"

#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/StrEdit.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/FormMessages.h"
#include "results/ui/UiText.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::results {

using namespace ui;
namespace fs = std::filesystem;
using base::mbCancel;
using base::mbNo;
using base::mbYes;
using base::mtConfirmation;
using base::mtInformation;

namespace {

// Joins the two parts when both are known: folder "models" and name "car" give models/car. If one
// is empty the other is returned alone.
std::string CurrentModelFolder() {
  if (base::ActiveModelName.empty()) return base::ActiveModelFolder;
  if (base::ActiveModelFolder.empty()) return base::ActiveModelName;
  return (fs::path(base::ActiveModelFolder) / base::ActiveModelName).string();
}

// The variables a drag carries.
std::vector<TCustomVariable*> DraggedVariables(TObject* Source) {
  // The drag carries untyped pointers, so the cast holds only for drags whose items really are
  // variables. Other sources give an empty list. The pointers are borrowed and must not be freed
  // by the receiver.
  std::vector<TCustomVariable*> v;
  if (auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source))
    for (void* p : d->Items) v.push_back(static_cast<TCustomVariable*>(p));
  return v;
}

// The variable names its permitted targets as a bit set; one common bit is enough, and a null
// variable may go nowhere.
bool MayGo(TCustomVariable* v, TDropTarget Target) {
  return v && (v->GetAvailDropTargets() & DropSet({Target})) != 0;
}

// Puts the former cursor back on every way out of the scope, exceptions included, and so can be
// nested.
class THourGlass {
 public:
  THourGlass() : fOld(Screen().Cursor()) { Screen().SetCursor(crHourGlass); }
  ~THourGlass() { Screen().SetCursor(fOld); }

 private:
  TCursor fOld;
};

TMenuItem* Item(TMenuItem* Parent, const char* Name, const std::string& Caption, TNotifyEvent Click = {}) {
  TMenuItem* m = Parent->AddItem(Caption, std::move(Click));
  m->SetName(Name);
  return m;
}

}  // namespace

// A local static exists from the first call on, whatever the order in which other globals are
// initialised. Single hooks may be unset, so callers test each before use.
TVarListWindowHooks& VarListWindowHooks() {
  static TVarListWindowHooks h;
  return h;
}

// ---------------------------------------------------------------- data text

TStringList VarListDataText(const std::vector<TVarListTextVariable>& Variables, const TVarListTextFormat& F) {
  // Produces one of two layouts: a separate two-column block per variable, or one table with a
  // common abscissa. No variables give no lines, which the callers report as missing data.
  TStringList L;
  if (Variables.empty()) return L;
  const std::string P = F.CommentPrefix.empty() ? "%" : F.CommentPrefix;
  const auto num = [&](float v) { return FloatToStrF(double(v), F.Format, F.Precision, F.Digits); };
  // Looks a text up through the format's own function, so the wording can be supplied without the
  // string file; an absent function or an empty text gives the fallback.
  const auto text = [&](int n, const char* fb) {
    std::string t = F.Text ? F.Text(n) : std::string();
    return t.empty() ? std::string(fb) : t;
  };
  // The arrays are compared value by value with the first one. A single different abscissa or
  // another length rules out the common table for all variables.
  bool shared = true;
  for (const auto& v : Variables)
    if (v.X != Variables.front().X) shared = false;
  if (!shared || F.TwoColumns) {
    for (const auto& v : Variables) {
      L.Add(P);
      L.Add(P + " name=" + v.Name);
      L.Add(P + " comment=" + v.Comment);
      L.Add(P);
      // A missing ordinate leaves its cell empty but keeps the row: X = {0, 1} with Y = {5} gives
      // 0 and 5 in the first row, and 1 followed by a tab in the second.
      for (size_t i = 0; i < v.X.size(); ++i) L.Add(num(v.X[i]) + "\t" + (i < v.Y.size() ? num(v.Y[i]) : ""));
    }
    return L;
  }
  L.Add(P + text(540, "Values"));
  L.Add(P + text(541, "Column") + " 1 - " + text(542, "abscissa"));
  // Columns count from 1 and the first is the abscissa, so variable k stands in column k + 2: the
  // first variable in column 2, the second in 3.
  for (size_t k = 0; k < Variables.size(); ++k)
    L.Add(P + text(541, "Column") + " " + std::to_string(k + 2) + " - " + Variables[k].Name + " [" +
          Variables[k].Comment + "]");
  L.Add(P);
  // All abscissas are equal at this point, so the first variable's array serves for every row.
  const TSingleArray& x = Variables.front().X;
  for (size_t i = 0; i < x.size(); ++i) {
    std::string row = num(x[i]);
    for (const auto& v : Variables) row += "\t" + (i < v.Y.size() ? num(v.Y[i]) : std::string());
    L.Add(row);
  }
  return L;
}

// ---------------------------------------------------------------- interval dialog

TFormVarListFilter::TFormVarListFilter(TComponent* Owner) : TForm(Owner) {
  SetName("FormVarListFilter");
  SetCaption("Настройки интервала");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(300, 120);
  gbFilter = new TGroupBox(this);
  gbFilter->SetName("gbFilter");
  gbFilter->SetParent(this);
  gbFilter->SetBounds(8, 4, 284, 76);
  // The labels start at the left edge; gbResize gives l2 and l3 their real places.
  const auto label = [this](const char* Name, const char* Caption) {
    auto* l = new TLabel(this);
    l->SetName(Name);
    l->SetParent(gbFilter);
    l->SetCaption(Caption);
    l->SetBounds(0, 22, 8, 16);
    return l;
  };
  l1 = label("l1", "[");
  l2 = label("l2", ";");
  l3 = label("l3", "]");
  l1->SetLeft(4);
  // Both edits share the handlers named after the minimum; only decimals and display format
  // differ.
  const auto edit = [this](const char* Name, int Decimals, const char* Format) {
    auto* e = new TRxCalcEdit(this);
    e->SetName(Name);
    e->SetParent(gbFilter);
    e->DecimalPlaces = Decimals;
    e->DisplayFormat = Format;
    e->SetBounds(12, 18, 120, 21);
    e->OnExit = [this](TObject* s) { ceFilter_MinExit(s); };
    e->OnChange = [this](TObject*) { ceFilter_MinChange(); };
    e->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState) { ceFilter_MinKeyDown(s, k); };
    return e;
  };
  ceFilter_Min = edit("ceFilter_Min", 10, ",0.#########");
  ceFilter_Max = edit("ceFilter_Max", 7, ",0.#######");
  cbFilter = new TCheckBox(this);
  cbFilter->SetName("cbFilter");
  cbFilter->SetParent(gbFilter);
  cbFilter->SetCaption("Установить");
  cbFilter->SetBounds(12, 48, 120, 17);
  cbFilter->OnClick = [this](TObject*) { cbFilterClick(); };
  cbFilter->OnExit = [this](TObject* s) { ceFilter_MinExit(s); };
  btnApplyEx = new TButton(this);
  btnApplyEx->SetName("btnApplyEx");
  btnApplyEx->SetParent(gbFilter);
  btnApplyEx->SetCaption("Применить");
  btnApplyEx->SetBounds(190, 44, 86, 24);
  btnApplyEx->SetVisible(false);
  btnApplyEx->OnClick = [this](TObject*) { btnApplyExClick(); };
  BtnOK = new TButton(this);
  BtnOK->SetName("BtnOK");
  BtnOK->SetParent(this);
  BtnOK->SetCaption("Применить");
  BtnOK->SetDefault(true);
  BtnOK->SetBounds(120, 88, 84, 25);
  // No modal result on this button, so the dialog can close with OK only after SelfCheck has
  // passed.
  BtnOK->OnClick = [this](TObject*) { BtnOKClick(); };
  BtnCancel = new TButton(this);
  BtnCancel->SetName("BtnCancel");
  BtnCancel->SetParent(this);
  BtnCancel->SetCaption("Отменить");
  BtnCancel->Cancel = true;
  BtnCancel->ModalResult = mrCancel;
  BtnCancel->SetBounds(208, 88, 84, 25);
  gbFilter->OnResize = [this](TObject*) { gbResize(); };
  // The first layout is run by hand, because the group box got its size before the handler was
  // attached.
  gbResize();
}

void TFormVarListFilter::BtnOKClick() {
  if (SelfCheck()) SetModalResult(mrOk);
}

// Refuses a minimum above the maximum: 2 and 1 fail, 2 and 2 pass. The limits are compared even
// while the filter is off. Focus moves to the minimum only if that edit is visible and enabled.
bool TFormVarListFilter::SelfCheck() {
  if (Filter_Min() > Filter_Max()) {
    if (ceFilter_Min->Visible() && ceFilter_Min->Enabled()) ceFilter_Min->SetFocus();
    base::ShowProgramMessage(base::LocalisedStrings(18), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  return true;
}

// The limits can be edited only with the filter switched on. Outside input mode each click also
// brings up the inner Apply button, because the change has not been passed on yet.
void TFormVarListFilter::cbFilterClick() {
  const bool on = cbFilter->Checked();
  for (TControl* c : std::initializer_list<TControl*>{ceFilter_Min, ceFilter_Max, l1, l2, l3}) c->SetEnabled(on);
  if (!InputMode) btnApplyEx->SetVisible(true);
}

void TFormVarListFilter::ceFilter_MinExit(TObject* Sender) {
  // Without a receiver for the data, leaving a control does nothing, not even showing the Apply
  // button.
  if (!onGetData) return;
  onGetData(Sender);
  if (cbFilter->Checked() && !InputMode) btnApplyEx->SetVisible(true);
}

void TFormVarListFilter::ceFilter_MinChange() {
  if (cbFilter->Checked() && !InputMode) btnApplyEx->SetVisible(true);
}

// Enter counts as leaving the edit, so the value is handed over while the focus stays where it is.
void TFormVarListFilter::ceFilter_MinKeyDown(TObject* Sender, uint16_t& Key) {
  if (Key == VK_RETURN) ceFilter_MinExit(Sender);
}

void TFormVarListFilter::btnApplyExClick() {
  // Hidden first, so that it returns only with the next change; the receiver gets a null sender.
  btnApplyEx->SetVisible(false);
  if (OnIntervalDataApply) OnIntervalDataApply(nullptr);
}

// Splits the box into two halves between equal margins. With a width of 284 and a left margin of
// 12, h is 130: both edits become 125 wide, the maximum starts at 142, the semicolon stands at 137
// and the closing bracket at 272.
void TFormVarListFilter::gbResize() {
  const int h = (gbFilter->Width() - 2 * ceFilter_Min->Left()) / 2;
  ceFilter_Min->SetWidth(h - 5);
  ceFilter_Max->SetWidth(h - 5);
  ceFilter_Max->SetLeft(h + ceFilter_Min->Left());
  l3->SetLeft(h + ceFilter_Max->Left());
  l2->SetLeft(ceFilter_Max->Left() - 5);
}

namespace {

// The list's interval in the dialog; after OK the three are stored back
// (the limits as singles).
bool IntervalDialog(TVariableList& List) {
  TFormVarListFilter f(nullptr);
  f.SetUseFilter(List.UseFilter);
  f.SetFilter_Min(List.Filter_Min);
  f.SetFilter_Max(List.Filter_Max);
  // Called directly so that the limits are enabled or greyed according to the flag just loaded,
  // without relying on the setter to raise a click.
  f.cbFilterClick();
  if (f.ShowModal() != mrOk) return false;
  List.Filter_Min = float(f.Filter_Min());
  List.Filter_Max = float(f.Filter_Max());
  // The limits are stored before this setter runs, so anything it sets off already finds the new
  // interval.
  List.SetUseFilter(f.UseFilter());
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the window

TVarListForm::TVarListForm(TComponent* Owner) : TForm(Owner) {
  SetName("VarListForm");
  HelpContext = 5031;
  SetClientSize(360, 420);
  Font().SetName("Tahoma");

  PanelMain = new TPanel(this);
  PanelMain->SetName("PanelMain");
  PanelMain->SetParent(this);
  PanelMain->SetBevelOuter(bvNone);
  PanelMain->SetAlign(alClient);

  ToolBar = new TToolBar(this);
  ToolBar->SetName("ToolBar");
  ToolBar->SetParent(PanelMain);
  ToolBar->SetAlign(alTop);
  tbOpen = ToolBar->AddToolButton("tbOpen", "Загрузить из файла");
  tbOpen->SetCaption("Открыть");
  tbOpen->OnClick = [this](TObject*) { ReadVars(); };
  tbSave = ToolBar->AddToolButton("tbSave", "Сохранить в файл");
  tbSave->SetCaption("Сохранить");
  tbSave->OnClick = [this](TObject*) { btnSaveClick(); };
  tbCancel = ToolBar->AddToolButton("tbCancel", "");
  tbCancel->SetCaption("Отменить");
  tbCancel->SetVisible(false);
  tbCancel->OnClick = [this](TObject*) { btnCancelClick(); };
  tbSeparator1 = ToolBar->AddToolButton("tbSeparator1", "", tbsSeparator);
  tbNewPage = ToolBar->AddToolButton("tbNewPage", "Добавить вкладку");
  tbNewPage->SetCaption("+");
  tbNewPage->OnClick = [this](TObject*) { TSNewClick(); };
  tbDelPage = ToolBar->AddToolButton("tbDelPage", "Удалить вкладку");
  tbDelPage->SetCaption("−");
  tbDelPage->OnClick = [this](TObject*) { TSDelClick(); };
  tbChangeName = ToolBar->AddToolButton("tbChangeName", "Переименовать вкладку");
  tbChangeName->SetCaption("Aa");
  tbChangeName->OnClick = [this](TObject*) { btnChangeNameClick(); };
  tbSeparator2 = ToolBar->AddToolButton("tbSeparator2", "", tbsSeparator);
  tbShowAdditionalPanel = ToolBar->AddToolButton("tbShowAdditionalPanel", "Показать/скрыть настройки обработки", tbsCheck);
  tbShowAdditionalPanel->SetCaption("…");
  tbShowAdditionalPanel->OnClick = [this](TObject*) { btnShowAdditionalPanelClick(); };
  // Square buttons; a caption widens its button to its own width.
  ToolBar->SetButtonSize(24, 24);

  PanelTGRFileName = new TPanel(this);
  PanelTGRFileName->SetName("PanelTGRFileName");
  PanelTGRFileName->SetParent(PanelMain);
  PanelTGRFileName->SetAlign(alTop);
  PanelTGRFileName->SetHeight(26);
  PanelTGRFileName->SetBevelOuter(bvNone);
  // Stays hidden until SetIntegrationManagerModeEx shows it.
  PanelTGRFileName->SetVisible(false);
  lbFileName2 = new TLabel(this);
  lbFileName2->SetName("lbFileName2");
  lbFileName2->SetParent(PanelTGRFileName);
  lbFileName2->SetCaption("Имя файла:");
  lbFileName2->SetBounds(4, 5, 70, 16);
  edTrgName = new TEdit(this);
  edTrgName->SetName("edTrgName");
  edTrgName->SetParent(PanelTGRFileName);
  edTrgName->SetHint("Имя файла рассчитанных переменных");
  edTrgName->SetBounds(76, 2, 200, 21);
  edTrgName->OnExit = [this](TObject*) { edTrgNameExit(); };
  // Enter commits the name as leaving the edit does.
  edTrgName->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    if (Key == VK_RETURN) edTrgNameExit();
  };

  PanelAbscissa = new TPanel(this);
  PanelAbscissa->SetName("PanelAbscissa");
  PanelAbscissa->SetParent(PanelMain);
  PanelAbscissa->SetAlign(alBottom);
  PanelAbscissa->SetHeight(48);
  PanelAbscissa->SetBevelOuter(bvNone);
  PanelAbscissa->SetVisible(false);
  gbAbscissa = new TGroupBox(this);
  gbAbscissa->SetName("gbAbscissa");
  gbAbscissa->SetParent(PanelAbscissa);
  gbAbscissa->SetCaption("Отложить по абсциссе");
  gbAbscissa->SetAlign(alClient);
  ceAbscissa = new TComboEdit(this);
  ceAbscissa->SetName("ceAbscissa");
  ceAbscissa->SetParent(gbAbscissa);
  ceAbscissa->SetReadOnly(true);
  ceAbscissa->SetBounds(8, 18, 300, 21);
  ceAbscissa->Button()->SetHint(LocalText(851, "Время по абсциссе"));
  ceAbscissa->OnButtonClick = [this](TObject*) { ceAbscissaButtonClick(); };
  ceAbscissa->OnDragOver = [this](TObject*, TObject* Source, int, int, bool& Accept) {
    ceAbscissaDragOver(Source, Accept);
  };
  ceAbscissa->OnDragDrop = [this](TObject*, TObject* Source, int, int) { ceAbscissaDragDrop(Source); };
  ceAbscissa->AcceptDrops(true);
  // Keeps the right margin equal to the left one whenever the panel changes width.
  PanelAbscissa->OnResize = [this](TObject*) {
    ceAbscissa->SetWidth(gbAbscissa->Width() - 2 * ceAbscissa->Left());
  };

  TabControl = new TTabControl(this);
  TabControl->SetName("TabControl");
  TabControl->SetParent(PanelMain);
  TabControl->SetAlign(alClient);
  TabControl->OnChange = [this](TObject*) { TabControlChange(); };
  TabControl->OnChanging = [this](TObject*, bool& Allow) { TabControlChanging(Allow); };
  TabControl->OnExit = [this](TObject*) { TabControlExit(); };
  TabControl->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, bool& Accept) {
    TabControlDragOver(Source, TabAt(X, Y), Accept);
  };
  TabControl->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
    // The tab control as the source means that a tab itself is being dragged, so the page moves.
    // Anything else is treated as variables and goes to the end of the current page.
    if (Source == TabControl)
      MoveCurrentPageTo(TabAt(X, Y));
    else
      ListViewDragDrop(Source, -1);
  };
  TabControl->AcceptDrops(true);

  PanelForGroupParams = new TPanel(this);
  PanelForGroupParams->SetName("PanelForGroupParams");
  PanelForGroupParams->SetParent(TabControl);
  PanelForGroupParams->SetAlign(alTop);
  PanelForGroupParams->SetHeight(60);
  PanelForGroupParams->SetVisible(false);
  // The hook receives the form and can use the panel created just above. Without a hook
  // GroupParams stays unset, and ActivatePage tests for that.
  if (VarListWindowHooks().GroupParamPanel) GroupParams = VarListWindowHooks().GroupParamPanel(*this);

  ListView = new base::TZQListView(this);
  ListView->SetName("ListView");
  ListView->SetParent(TabControl);
  ListView->SetAlign(alClient);
  ListView->SetColor(clWhite);
  ListView->AddColumn("Имя", 98);
  ListView->AddColumn("Комментарий", 240);
  ListView->SetMultiSelect(true);
  ListView->OnDblClick = [this](TObject*) { ListViewDblClick(); };
  ListView->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) { ListViewKeyDown(Key, Shift); };
  ListView->OnStartDrag = [this](TObject*, TDragObject*& D) { ListViewStartDrag(D); };
  ListView->OnDragOver = [this](TObject*, TObject* Source, int, int, bool& Accept) {
    ListViewDragOver(Source, Accept);
  };
  ListView->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) { ListViewDragDrop(Source, ItemAt(X, Y)); };
  ListView->AcceptDrops(true);

  VListMenu = new TPopupMenu(this);
  VListMenu->SetName("VListMenu");
  TSNew = Item(VListMenu->Items(), "TSNew", "Новая вкладка", [this](TObject*) { TSNewClick(); });
  TSNew->SetShortCut(TextToShortCut("Ctrl+Ins"));
  TSRename = Item(VListMenu->Items(), "TSRename", "Переименовать вкладку", [this](TObject*) { btnChangeNameClick(); });
  TSRename->SetShortCut(TextToShortCut("Ctrl+E"));
  TSDel = Item(VListMenu->Items(), "TSDel", "Удалить вкладку", [this](TObject*) { TSDelClick(); });
  TSDel->SetShortCut(TextToShortCut("Ctrl+Del"));
  TabControl->SetPopupMenu(VListMenu);

  PopupMenuCopyTo = new TPopupMenu(this);
  PopupMenuCopyTo->SetName("PopupMenuCopyTo");
  PopupMenuCopyTo->OnPopup = [this](TObject*) { PopupMenuCopyToPopup(); };
  TMenuItem* r = PopupMenuCopyTo->Items();
  miLoadFromFile = Item(r, "miLoadFromFile", "Загрузить из файла", [this](TObject*) { btnOpenClick(); });
  miSaveToFile = Item(r, "miSaveToFile", "Сохранить в файл", [this](TObject*) { btnSaveClick(); });
  miSeparator1 = Item(r, "miSeparator1", "-");
  miAddSheet = Item(r, "miAddSheet", "Добавить вкладку", [this](TObject*) { TSNewClick(); });
  miDeleteSheet = Item(r, "miDeleteSheet", "Удалить вкладку", [this](TObject*) { TSDelClick(); });
  miEditSheet = Item(r, "miEditSheet", "Переименовать вкладку", [this](TObject*) { btnChangeNameClick(); });
  miSeparator2 = Item(r, "miSeparator2", "-");
  miEdit = Item(r, "miEdit", "Открыть копию в мастере переменных...", [this](TObject*) { ListViewDblClick(); });
  miEdit->SetVisible(false);
  miShowInGraphWindow = Item(r, "miShowInGraphWindow", "Показать в графическом окне...",
                             [this](TObject*) { miShowInGraphWindowClick(); });
  miShowAsDiagram = Item(r, "miShowAsDiagram", "Показать как диаграмму...", [this](TObject*) { miShowAsDiagramClick(); });
  miSeparator4 = Item(r, "miSeparator4", "-");
  miCopyToBuffer = Item(r, "miCopyToBuffer", "Копировать данные в буфер", [this](TObject*) { miCopyToBufferClick(); });
  miSaveVarToFile = Item(r, "miSaveVarToFile", "Экпортировать данные в файл...", [this](TObject*) { miSaveVarToFileClick(); });
  miSeparator3 = Item(r, "miSeparator3", "-");
  miIntervalOption = Item(r, "miIntervalOption", "Настройка интервала", [this](TObject*) { miIntervalOptionClick(); });
  ListView->SetPopupMenu(PopupMenuCopyTo);

  puReadFromSubsystem = new TPopupMenu(this);
  puReadFromSubsystem->SetName("puReadFromSubsystem");
  miMainObject = Item(puReadFromSubsystem->Items(), "miMainObject", "Головной объект...",
                      [this](TObject* s) { miMainObjectClick(s); });
  // The tag is the subsystem number that miMainObjectClick passes on; the main object has number
  // 1.
  miMainObject->Tag = 1;

  // Creation.
  SetCaption(LocalText(3, "Список переменных"));
  DefaultFileName = base::ActiveModelName;
  // Adds one entry per subsystem. With any present the menu has at least two items, which makes
  // ReadVars show it instead of opening a file directly.
  if (VarListWindowHooks().Subsystems)
    for (const auto& [number, name] : VarListWindowHooks().Subsystems()) {
      TMenuItem* m = puReadFromSubsystem->Items()->AddItem(LocalText(269, "Подсистема") + " " + name + "...",
                                                          [this](TObject* s) { miMainObjectClick(s); });
      m->Tag = number;
    }
  OnClose = [this](TObject*, TCloseAction& Action) { FormClose(Action); };
  // Showing the window rebuilds it, so the page and abscissa chosen before are reset each time.
  OnShow = [this](TObject*) { Init(); };
}

TVarListForm::~TVarListForm() { MarkDestroying(); }

// The position comes relative to the tab control and has to be mapped to the tab bar. Qt returns
// -1 where there is no tab.
int TVarListForm::TabAt(int X, int Y) const {
  QTabBar* bar = TabControl->Bar();
  return bar->tabAt(bar->mapFrom(TabControl->Widget(), QPoint(X, Y)));
}

// Maps the point to the tree's viewport, as itemAt expects, and then searches for the row that
// owns the Qt item. Over empty space the result is -1, which the drop code reads as "to the end".
int TVarListForm::ItemAt(int X, int Y) const {
  QTreeWidget* tree = ListView->Tree();
  QTreeWidgetItem* qi = tree->itemAt(tree->viewport()->mapFrom(ListView->Widget(), QPoint(X, Y)));
  for (int i = 0; qi && i < ListView->ItemCount(); ++i)
    if (ListView->Items(i)->QtItem() == qi) return i;
  return -1;
}

// Takes ownership. The assignment destroys the former list, so Init follows at once and replaces
// the items that pointed into it.
void TVarListForm::SetVariableList(std::unique_ptr<TVariableList> Value) {
  fVariableList = std::move(Value);
  if (fVariableList) Init();
}

// Null without a list, without a selected tab, or when the tab index has no page. Tabs and pages
// must therefore keep the same order, and callers test the result.
TVarPageInfo* TVarListForm::CurrentPage() const {
  if (!fVariableList) return nullptr;
  const int i = TabControl->TabIndex();
  if (i < 0 || i >= int(fVariableList->Pages.size())) return nullptr;
  return fVariableList->Pages[size_t(i)].get();
}

// Opening a file stays possible, since tbOpen is not in the set. The flag also blocks drops onto
// the list and the Delete key, which the buttons alone would not.
void TVarListForm::SetReadOnly(bool Value) {
  for (TControl* c : std::initializer_list<TControl*>{tbSave, tbNewPage, tbDelPage, tbChangeName}) c->SetEnabled(!Value);
  fReadOnly = Value;
}

void TVarListForm::SetShowAdditionalInfoPanel(bool Value) {
  fShowAdditionalInfoPanel = Value;
  PanelForGroupParams->SetVisible(Value);
}

// Greys the buttons, including Open, and the matching menu items, but leaves fReadOnly alone;
// drops and the Delete key still follow SetReadOnly.
void TVarListForm::SetCompleteReadOnly(bool Value) {
  for (TControl* c : std::initializer_list<TControl*>{tbOpen, tbSave, tbNewPage, tbDelPage, tbChangeName})
    c->SetEnabled(!Value);
  for (TMenuItem* m : {miLoadFromFile, miSaveToFile, miAddSheet, miDeleteSheet, miEditSheet}) m->SetEnabled(!Value);
}

// The Cancel button is the counterpart of the editing buttons: one or the other is shown. Arrange
// then has to lay the bar out again for the new set.
void TVarListForm::SetEditingControlsVisible(bool Value) {
  for (TControl* c : std::initializer_list<TControl*>{tbOpen, tbSave, tbSeparator1, tbNewPage, tbDelPage,
                                                      tbChangeName, tbSeparator2})
    c->SetVisible(Value);
  for (TMenuItem* m : {miLoadFromFile, miSaveToFile, miAddSheet, miDeleteSheet, miEditSheet}) m->SetVisible(Value);
  tbCancel->SetVisible(!Value);
  ToolBar->Arrange();
}

// Docking has no flag of its own; the panel's parent is the only record of it.
bool TVarListForm::PanelDocked() const { return PanelMain->Parent() != this; }

// Only the panel moves, while the form remains its owner in code. A null parent brings the panel
// home, just as ReturnPanel does.
void TVarListForm::DockMainPanel(TWinControl* Parent) {
  PanelMain->SetParent(Parent ? Parent : this);
  PanelMain->SetAlign(alClient);
}

void TVarListForm::ReturnPanel() { DockMainPanel(this); }

void TVarListForm::Init() {
  if (!fVariableList) return;
  TVariableList& L = *fVariableList;
  // The items hold pointers to variables that a newly loaded list may already have destroyed, so
  // they go before anything else is touched.
  ListView->ClearItems();
  TabControl->Tabs().BeginUpdate();
  TabControl->Tabs().Clear();
  for (const auto& p : L.Pages) TabControl->Tabs().Add(p->PageCaption);
  TabControl->Tabs().EndUpdate();
  switch (L.Mode) {
    case vlAuto: {
      // In automatic mode the same window serves before and after a calculation: without results
      // it is white and editable, with results silver and locked, with Cancel in place of the
      // editing buttons.
      const bool res = L.HasResults();
      ListView->SetColor(res ? clSilver : clWhite);
      SetReadOnly(res);
      // During a pause the toolbar disappears and the abscissa can be chosen at any time;
      // otherwise the choice needs results.
      if (L.ManagerMode == lmPauseManager) {
        ToolBar->SetVisible(false);
        PanelAbscissa->SetVisible(CanUseAbscissa);
      } else {
        ToolBar->SetVisible(true);
        PanelAbscissa->SetVisible(res && CanUseAbscissa);
      }
      SetEditingControlsVisible(!res);
      L.SetFilePropertiesForVariables(res);
      ListView->Invalidate();
      break;
    }
    case vlFile:
    case vlFileMvc:
      // Lists read from a file of calculated variables always have results and cannot be edited.
      ListView->SetColor(clSilver);
      L.SetHasResults(true);
      L.SetFilePropertiesForVariables(true);
      SetReadOnly(true);
      PanelAbscissa->SetVisible(CanUseAbscissa);
      break;
    case vlSimple:
    // An unknown mode is treated as a plain, editable list.
    default:
      ListView->SetColor(clWhite);
      L.SetHasResults(false);
      L.SetFilePropertiesForVariables(false);
      SetReadOnly(false);
      PanelAbscissa->SetVisible(false);
      break;
  }
  ceAbscissa->SetCaption(LocalText(7, "Время"));
  // Index 0 is time. Every rebuild returns to it, so an abscissa chosen by the user has to be set
  // again afterwards.
  L.SetAbscissaIndex(0);
  // The parameter panel needs all three: switched on by the user, the window undocked, and no
  // results yet.
  PanelForGroupParams->SetVisible(fShowAdditionalInfoPanel && !PanelDocked() && !L.HasResults());
  ActivatePage(0);
}

// Data is a borrowed pointer; deletion and reordering use it to find the variable in the page. The
// item has to go before the variable does.
void TVarListForm::AddItem(TCustomVariable* Variable) {
  TListItem* it = ListView->AddItem(Variable->GetName());
  it->SubItems().Add(Variable->GetComment());
  it->Data = Variable;
  // A name wider than its column is shown whole.
  ListView->WidenColumnToContents(0);
}

// The tab is selected first, because CurrentPage reads the tab index. Without a matching page the
// list stays empty and the parameter panel receives null.
void TVarListForm::ActivatePage(int PageIndex) {
  TabControl->SetTabIndex(PageIndex);
  ListView->BeginUpdate();
  ListView->ClearItems();
  if (TVarPageInfo* p = CurrentPage())
    for (auto& v : p->VarsList) AddItem(v.get());
  ListView->EndUpdate();
  if (GroupParams) GroupParams->SetPage(CurrentPage());
  Tell(VarListPageShown);
}

// Speaks only to the form that hosts the docked panel. In its own window there is no host, and
// nothing is sent.
void TVarListForm::Tell(int Code) {
  if (!PanelDocked() || !PanelMain->Parent()) return;
  if (TCustomForm* f = PanelMain->Parent()->GetParentForm()) PostFormMessage(f, Code, 0);
}

// Pending events are handled first. Then up to three listeners hear of the change: the form this
// window sits in, the form hosting the docked panel, and the callback.
void TVarListForm::TellAbscissaChanged() {
  Application().ProcessMessages();
  if (Parent())
    if (TCustomForm* f = Parent()->GetParentForm()) PostFormMessage(f, VarListAbscissaChanged, 0);
  if (PanelDocked() && PanelMain->Parent())
    if (TCustomForm* f = PanelMain->Parent()->GetParentForm()) PostFormMessage(f, VarListAbscissaChanged, 0);
  if (OnAbscissaChanged) OnAbscissaChanged(this);
}

// ---------------------------------------------------------------- pages

void TVarListForm::TSNewClick() {
  if (!fVariableList) return;
  base::TStringEdit e;
  e.SetPrompt(LocalText(800, "Имя новой вкладки"));
  e.Value = DefaultPageCaption;
  if (!e.Modify()) return;
  // Page and tab are both appended, so their indexes stay equal and the new page is the last one,
  // which is then opened.
  fVariableList->AddPage(e.Value);
  TabControl->Tabs().Add(e.Value);
  ActivatePage(int(fVariableList->Pages.size()) - 1);
  Changed = true;
}

void TVarListForm::btnChangeNameClick() {
  TVarPageInfo* p = CurrentPage();
  if (!p) return;
  base::TStringEdit e;
  e.SetPrompt(LocalText(455, "Имя вкладки"));
  e.Value = TabControl->Tabs()[TabControl->TabIndex()];
  e.Modify();
  // The caption is kept twice, in the tab and in the page. Init rebuilds the tabs from the pages,
  // so both have to change.
  TabControl->Tabs().Put(TabControl->TabIndex(), e.Value);
  p->PageCaption = e.Value;
  Changed = true;
}

void TVarListForm::TSDelClick() {
  TVarPageInfo* p = CurrentPage();
  if (!p) return;
  if (base::ShowProgramMessage(FormatText(LocalText(1891, "Удалить вкладку %s?"), p->PageCaption), mtConfirmation,
                               {mbYes, mbNo}) != mrYes)
    return;
  DelActivePage();
  Changed = true;
}

void TVarListForm::DelActivePage() {
  if (!fVariableList) return;
  TVariableList& L = *fVariableList;
  // The last page is not simply removed but replaced by a new empty one, so the list still has a
  // page for the variables dropped next.
  if (TabControl->Tabs().Count() < 2) {
    L.Pages.clear();
    L.Pages.push_back(std::make_unique<TVarPageInfo>());
    TabControl->Tabs().Clear();
    TabControl->Tabs().Add(L.Pages[0]->PageCaption);
    ActivatePage(0);
    return;
  }
  const int i = TabControl->TabIndex();
  // Erasing the page destroys its variables while the list view still shows them; ActivatePage
  // below clears those items without reading their data.
  L.Pages.erase(L.Pages.begin() + i);
  TabControl->Tabs().Delete(i);
  // The following page moves into the gap: of three pages, deleting 0 opens the new page 0, while
  // deleting 2 gives min(2, 1) and opens page 1.
  ActivatePage(std::min(i, int(L.Pages.size()) - 1));
}

void TVarListForm::TabControlChange() { ActivatePage(TabControl->TabIndex()); }

// Tells the host that the page is about to be left. The permission argument is ignored, so a
// change of tab is not refused here.
void TVarListForm::TabControlChanging(bool&) { Tell(VarListTabLeaving); }

void TVarListForm::TabControlExit() { Tell(VarListTabLeaving); }

void TVarListForm::MoveCurrentPageTo(int Target) {
  if (!fVariableList) return;
  auto& pages = fVariableList->Pages;
  const int cur = TabControl->TabIndex();
  if (Target < 0 || Target >= int(pages.size()) || Target == cur) return;
  auto page = std::move(pages[size_t(cur)]);
  pages.erase(pages.begin() + cur);
  // Target is the final position, applied after the removal. From A B C D, moving A to 2 gives B C
  // A D, and moving D to 1 gives A D B C. The tabs repeat the same two steps.
  pages.insert(pages.begin() + Target, std::move(page));
  TabControl->Tabs().Delete(cur);
  TabControl->Tabs().Insert(Target, pages[size_t(Target)]->PageCaption);
  ActivatePage(Target);
}

void TVarListForm::TabControlDragOver(TObject* Source, int TabUnderMouse, bool& Accept) {
  Accept = false;
  if (Source == TabControl) {
    Accept = true;
    return;
  }
  if (fReadOnly || !dynamic_cast<base::TZQCustomDragObject*>(Source)) return;
  // One droppable variable is enough to accept the drag; the drop itself skips those that may not
  // go.
  for (TCustomVariable* v : DraggedVariables(Source))
    if (MayGo(v, dtVARLIST_WINDOW)) Accept = true;
  if (!Accept) return;
  // Pointing at another tab opens its page during the drag, so that the drop lands there.
  if (TabUnderMouse >= 0 && TabUnderMouse != TabControl->TabIndex()) ActivatePage(TabUnderMouse);
  // True when the pointer is over a tab other than the one where the drag began; the drop then
  // copies the variables instead of only reordering them.
  DragAmongTable = TabUnderMouse != DragParentTableIndex;
}

// ---------------------------------------------------------------- variables

void TVarListForm::ListViewStartDrag(TDragObject*&) {
  // Brings the variables' file properties up to date before the drag starts, so a receiver finds
  // them set. The starting tab is remembered to tell a copy to another page from a move within
  // one.
  if (fVariableList) fVariableList->SetFilePropertiesForVariables(fVariableList->HasResults());
  DragAmongTable = false;
  DragParentTableIndex = TabControl->TabIndex();
}

void TVarListForm::ListViewDragOver(TObject* Source, bool& Accept) {
  Accept = false;
  auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (fReadOnly || !d) return;
  // The list's own items are accepted without asking, as they may only be changing places.
  if (d->Sender == ListView) {
    Accept = true;
    return;
  }
  for (TCustomVariable* v : DraggedVariables(Source))
    if (MayGo(v, dtVARLIST_WINDOW)) {
      // The first variable allowed to come here decides for the whole drag, through
      // OnCheckVariable if that is set.
      Accept = OnCheckVariable ? OnCheckVariable(v) : true;
      return;
    }
}

void TVarListForm::ListViewDragDrop(TObject* Source, int Target) {
  auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (fReadOnly || !d) return;
  ListView->BeginUpdate();
  // Three cases: a drag across tabs adds copies and places them at the target, a drag within the
  // list only reorders, and one from elsewhere appends at the end whatever the target is.
  if (DragAmongTable) {
    int n = 0;
    for (TCustomVariable* v : DraggedVariables(Source))
      if (MayGo(v, dtVARLIST_WINDOW)) {
        AddVariableFromDrop(v);
        ++n;
      }
    // The copies were appended, so they are the last n items: with 5 items and n = 2 these are
    // indexes 3 and 4. Selecting exactly them lets the ordinary move bring them to the target,
    // whose index is unaffected by additions at the end.
    for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetSelected(i >= ListView->ItemCount() - n);
    MoveSelectedItemsToTarget(Target);
    DragAmongTable = false;
  } else if (d->Sender == ListView) {
    MoveSelectedItemsToTarget(Target);
  } else {
    for (TCustomVariable* v : DraggedVariables(Source))
      if (MayGo(v, dtVARLIST_WINDOW)) AddVariableFromDrop(v);
  }
  ListView->EndUpdate();
  ListView->Invalidate();
}

void TVarListForm::AddVariableFromDrop(TCustomVariable* CustomVariable) {
  TVarPageInfo* p = CurrentPage();
  if (!p || !CustomVariable) return;
  std::unique_ptr<TVariableInfo> info;
  // The page receives a copy of the description, so the source keeps its own and both can be
  // changed independently. A variable without a description is not added.
  if (TVariableInfo* src = CustomVariable->Info()) {
    auto copy = src->MakeCopy(-1);
    info.reset(dynamic_cast<TVariableInfo*>(copy.release()));
  }
  if (!info) return;
  const std::string tail = ".tgr";
  const std::string fn = LowerCase(fVariableList->FileName());
  // Lists from a .tgr file hold calculated values; for any other name, an empty one included, the
  // new variable is marked for initialisation. The length test keeps the position in compare from
  // wrapping around for names shorter than the ending.
  if (!(fn.size() >= tail.size() && fn.compare(fn.size() - tail.size(), tail.size(), tail) == 0))
    info->DoVariableInitialization = true;
  const std::string name = CustomVariable->GetName(), comment = CustomVariable->GetComment();
  TCustomVariable* v = p->AddVariable(std::move(info));
  // Name and comment are taken from the dragged variable itself, since it may carry others than
  // its description does.
  v->SetName(name);
  v->SetComment(comment);
  AddItem(v);
  Changed = true;
}

void TVarListForm::MoveSelectedItemsToTarget(int aTargetItemIndex) {
  TVarPageInfo* p = CurrentPage();
  if (!p) return;
  const int count = ListView->ItemCount();
  const int sel = ListView->SelCount();
  // With nothing or everything selected there is no relative order to change.
  if (sel == 0 || sel == count) return;
  // The selected variables, in order, go before the item under the drop
  // point (to the end for -1); the page keeps the list view's order.
  std::vector<TCustomVariable*> moved, rest;
  TCustomVariable* anchor =
      aTargetItemIndex >= 0 && aTargetItemIndex < count ? static_cast<TCustomVariable*>(ListView->Items(aTargetItemIndex)->Data)
                                                          : nullptr;
  for (int i = 0; i < count; ++i) {
    auto* v = static_cast<TCustomVariable*>(ListView->Items(i)->Data);
    (ListView->Items(i)->Selected() ? moved : rest).push_back(v);
  }
  if (anchor && std::find(moved.begin(), moved.end(), anchor) != moved.end()) {
    // The anchor moves itself: the first unselected item after it is the
    // place before which the block goes.
    anchor = nullptr;
    for (int i = aTargetItemIndex + 1; i < count && !anchor; ++i)
      if (!ListView->Items(i)->Selected()) anchor = static_cast<TCustomVariable*>(ListView->Items(i)->Data);
  }
  std::vector<TCustomVariable*> order;
  // With A B C D E and B, D selected, a drop on C gives A B D C E. A drop on D, which moves
  // itself, takes E as the anchor and gives A C B D E. Without an anchor the block goes to the
  // end.
  for (TCustomVariable* v : rest) {
    if (v == anchor) order.insert(order.end(), moved.begin(), moved.end());
    order.push_back(v);
  }
  if (!anchor) order.insert(order.end(), moved.begin(), moved.end());
  std::vector<std::unique_ptr<TCustomVariable>> vars;
  for (TCustomVariable* v : order)
    for (auto& u : p->VarsList)
      if (u.get() == v) vars.push_back(std::move(u));
  p->VarsList = std::move(vars);
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (auto& v : p->VarsList) {
    AddItem(v.get());
    // The moved variables are selected again, so the user can go on dragging the same block. The
    // plain pointers are still good, as only their owners changed places.
    ListView->Items(ListView->ItemCount() - 1)
        ->SetSelected(std::find(moved.begin(), moved.end(), v.get()) != moved.end());
  }
  ListView->EndUpdate();
  Changed = true;
}

void TVarListForm::ListViewDblClick() {
  if (!OnVariableShow) return;
  TListItem* it = ListView->Selected();
  if (!it || !it->Data) return;
  OnVariableShow(static_cast<TCustomVariable*>(it->Data)->Info());
  Application().ProcessMessages();
}

void TVarListForm::ListViewKeyDown(uint16_t& Key, TShiftState Shift) {
  // Selecting everything works in read-only lists too; deletion, below, does not.
  if (Key == 'A' && Shift.Contains(ssCtrl)) {
    for (int i = 0; i < ListView->ItemCount(); ++i) ListView->Items(i)->SetSelected(true);
    return;
  }
  if (Key != VK_DELETE || fReadOnly || ListView->SelCount() == 0) return;
  TVarPageInfo* p = CurrentPage();
  if (!p) return;
  std::string text = LocalText(5, "Удалить переменные:") + "\n";
  for (int i = ListView->ItemCount() - 1; i >= 0; --i)
    if (ListView->Items(i)->Selected()) text += "   " + ListView->Items(i)->Caption() + "\n";
  text += LocalText(6, "?");
  if (base::ShowProgramMessage(text, mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  ListView->BeginUpdate();
  // Running backwards keeps the indexes still to be visited valid. The pointer is read before the
  // item goes, and the item goes before the variable, so no row refers to a destroyed one.
  for (int i = ListView->ItemCount() - 1; i >= 0; --i) {
    if (!ListView->Items(i)->Selected()) continue;
    auto* v = static_cast<TCustomVariable*>(ListView->Items(i)->Data);
    ListView->DeleteItem(i);
    auto& vl = p->VarsList;
    vl.erase(std::remove_if(vl.begin(), vl.end(), [v](const auto& u) { return u.get() == v; }), vl.end());
  }
  ListView->EndUpdate();
  Changed = true;
}

// Returned in display order. The pointers are borrowed and last only until the page is changed.
std::vector<TCustomVariable*> TVarListForm::SelectedVariables() const {
  std::vector<TCustomVariable*> v;
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (ListView->Items(i)->Selected() && ListView->Items(i)->Data)
      v.push_back(static_cast<TCustomVariable*>(ListView->Items(i)->Data));
  return v;
}

// ---------------------------------------------------------------- abscissa

void TVarListForm::ShowAbscissa(TCustomVariable* Variable) {
  const std::string t = Variable->GetName() + " - " + Variable->GetComment();
  ceAbscissa->SetCaption(t);
  ceAbscissa->SetHint(t);
}

// The argument counts variables from 1, with 0 or less meaning time, while the list stores the
// variable's index in its file. An argument of 3 takes variable 2 of the list, and if its
// v_FileIndex is 7, then 7 is stored. An unknown variable leaves the former abscissa in force.
void TVarListForm::SetAbscissaIndex(int aAbscissaIndex) {
  if (!fVariableList) return;
  TVariableList& L = *fVariableList;
  if (aAbscissaIndex <= 0) {
    L.AbscissaName = "t";
    L.SetAbscissaIndex(0);
    ceAbscissa->SetCaption(LocalText(7, "Время"));
    return;
  }
  TCustomVariable* v = L.GetVariable(aAbscissaIndex - 1);
  if (!v || !v->Info()) return;
  L.AbscissaName = v->Info()->v_ident;
  L.SetAbscissaIndex(v->Info()->v_FileIndex);
  ShowAbscissa(v);
}

void TVarListForm::ceAbscissaDragOver(TObject* Source, bool& Accept) {
  Accept = false;
  auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source);
  // The field's own drag is refused; otherwise a variable that can be shown in a graph window can
  // also serve as abscissa.
  if (!d || d->Sender == ceAbscissa) return;
  for (TCustomVariable* v : DraggedVariables(Source))
    if (MayGo(v, dtGRAPHIC_WINDOW)) Accept = true;
}

void TVarListForm::ceAbscissaDragDrop(TObject* Source) {
  if (!fVariableList) return;
  for (TCustomVariable* v : DraggedVariables(Source)) {
    // There can be only one abscissa, so the first suitable variable of the drag is taken and the
    // rest are ignored.
    if (!MayGo(v, dtGRAPHIC_WINDOW)) continue;
    if (TVariableInfo* i = v->Info()) {
      fVariableList->AbscissaName = i->v_ident;
      fVariableList->SetAbscissaIndex(i->v_FileIndex);
    }
    ShowAbscissa(v);
    TellAbscissaChanged();
    return;
  }
}

// The button returns to time and, unlike SetAbscissaIndex by itself, informs the listeners.
void TVarListForm::ceAbscissaButtonClick() {
  SetAbscissaIndex(0);
  TellAbscissaChanged();
}

void TVarListForm::miTimeAsOrdinateClick() {
  if (!fVariableList) return;
  fVariableList->SetAbscissaIndex(0);
  ceAbscissa->SetCaption(LocalText(7, "Время"));
}

// ---------------------------------------------------------------- files

void TVarListForm::ReadVars() {
  // The menu always holds the main object. With nothing else in it there is no choice to offer,
  // and the file dialog opens directly.
  if (puReadFromSubsystem->Items()->Count() < 2) {
    btnOpenClick();
    return;
  }
  const TPoint p = tbOpen->ClientToScreen({0, tbOpen->Height()});
  puReadFromSubsystem->Popup(p.X, p.Y);
}

void TVarListForm::miMainObjectClick(TObject* Sender) {
  // The number is remembered for OpenFile, which passes it to the loader.
  if (auto* m = dynamic_cast<TMenuItem*>(Sender)) iSubsystem = m->Tag;
  btnOpenClick();
}

void TVarListForm::btnOpenClick() {
  if (!fVariableList) return;
  if (Changed) {
    const int r = base::ShowProgramMessage(LocalText(463, "Сохранить изменения?"), mtConfirmation,
                                           {mbYes, mbNo, mbCancel});
    // Cancel gives up opening and keeps the list; No goes on and discards the changes.
    if (r == mrCancel) return;
    if (r == mrYes) btnSaveClick();
  }
  std::string dir = base::GetModelDirectory();
  std::string name = DefaultFileName + ".var";
  if (!base::SelectFileToOpen(dir, name, "*.var", "var", true, 0)) return;
  TVariableList& L = *fVariableList;
  const bool restore = L.Mode == vlAuto && L.ReadAllVariables;
  // Reading all variables is suspended for this one load in automatic mode. ReadFile catches
  // standard exceptions, so the flag is set back after a load that fails that way too.
  if (restore) L.ReadAllVariables = false;
  ReadFile((fs::path(dir) / name).string());
  if (restore) L.ReadAllVariables = true;
}

void TVarListForm::ReadFile(const std::string& FileName) {
  try {
    base::LastDialogDirectory = fs::path(FileName).parent_path().string();
    if (!OpenFile(FileName)) return;
    SetCaption(FormatText(LocalText(4, "Список переменных - %s"), FileName));
    edTrgName->SetCaption(base::ExtractFileNameNoExt(FileName));
  } catch (const std::exception&) {
  }
  // Runs after a failure too, when the edit still shows the earlier name, so field and edit agree.
  TGRFileName = edTrgName->Caption();
}

bool TVarListForm::OpenFile(const std::string& FileName) {
  if (!fVariableList) return false;
  // A file that cannot be read leaves the list as it is.
  if (!std::ifstream(FileName, std::ios::binary)) {
    base::ShowSimulationError(167, FileName, 1);
    return false;
  }
  THourGlass hg;
  TVariableList& L = *fVariableList;
  // Loading starts from one empty page, so the old variables are gone and the list is not without
  // a page.
  L.Pages.clear();
  L.Pages.push_back(std::make_unique<TVarPageInfo>());
  L.SetFileName(FileName);
  // Case does not matter: RUN.TGR counts as a file of calculated variables as well.
  const bool tgr = LowerCase(Trim(fs::path(FileName).extension().string())) == ".tgr";
  if (tgr) {
    // Files of calculated variables are always read under number 1, and a subsystem chosen earlier
    // is forgotten.
    iSubsystem = 1;
    L.LoadFromFile(FileName, 1, false);
  } else {
    L.LoadFromFile(FileName, iSubsystem, true);
  }
  // Set before Init, which chooses colours and locks by mode. An automatic list stays automatic
  // whatever file it reads.
  if (L.Mode != vlAuto) L.Mode = tgr ? vlFile : vlSimple;
  Changed = false;
  Init();
  // A list read for a subsystem is given its file's name in the model's folder, so its name no
  // longer points at the file it came from.
  if (iSubsystem > 1) L.SetFileName((fs::path(CurrentModelFolder()) / fs::path(FileName).filename()).string());
  return true;
}

void TVarListForm::btnSaveClick() {
  if (!fVariableList || fVariableList->Empty()) return;
  TVariableList& L = *fVariableList;
  std::string dir, name;
  // With a model open the dialog starts in the model's folder and suggests the list's name, or the
  // default if it has none; otherwise both come from the list's own file name.
  if (!base::ActiveModelName.empty()) {
    dir = CurrentModelFolder();
    name = L.FileName().empty() ? DefaultFileName : base::ExtractFileNameNoExt(L.FileName());
  } else {
    dir = fs::path(L.FileName()).parent_path().string();
    name = base::ExtractFileNameNoExt(L.FileName());
  }
  // Giving up the dialog leaves name, caption and Changed untouched.
  if (!base::SelectFileToSave(dir, name, "*.var", 0)) return;
  THourGlass hg;
  const std::string full = (fs::path(dir) / name).string();
  L.SetFileName(full);
  L.SaveToFile(full);
  Changed = false;
  SetCaption(FormatText(LocalText(4, "Список переменных - %s"), full));
  edTrgName->SetCaption(base::ExtractFileNameNoExt(full));
}

void TVarListForm::btnCancelClick() {
  if (!fVariableList) return;
  // Dropping the results makes Init return an automatic list to its editable state.
  fVariableList->SetHasResults(false);
  Init();
}

void TVarListForm::btnShowAdditionalPanelClick() { SetShowAdditionalInfoPanel(tbShowAdditionalPanel->Down()); }

void TVarListForm::edTrgNameExit() { TGRFileName = edTrgName->Caption(); }

void TVarListForm::FormClose(TCloseAction& Action) {
  if (Changed) {
    const int r = base::ShowProgramMessage(LocalText(463, "Сохранить изменения?"), mtConfirmation,
                                           {mbYes, mbNo, mbCancel});
    if (r == mrCancel) {
      // caNone keeps the window open, with the list and its unsaved changes intact.
      Action = caNone;
      return;
    }
    if (r == mrYes) btnSaveClick();
  }
  // The form frees itself after closing, so OnDestroyWindow is the moment for holders of a pointer
  // to let go of it.
  Action = caFree;
  if (OnDestroyWindow) OnDestroyWindow(this);
}

void TVarListForm::SetIntegrationManagerModeEx(const std::string&) {
  ListView->SetColor(clSilver);
  PanelTGRFileName->SetVisible(true);
  // The model's name is only the suggestion; a name already given is kept.
  edTrgName->SetCaption(TGRFileName.empty() ? base::ActiveModelName : TGRFileName);
  if (fVariableList) fVariableList->ManagerMode = lmIntManager;
}

// ---------------------------------------------------------------- popup and results

void TVarListForm::PopupMenuCopyToPopup() {
  if (!fVariableList) return;
  const TVariableListMode m = fVariableList->Mode;
  const int sel = ListView->SelCount();
  // The menu is fitted to the mode at each opening: loading and saving vanish for vlFileMvc, and
  // page commands appear only for a plain list.
  for (TMenuItem* i : {miLoadFromFile, miSaveToFile, miSeparator1}) i->SetVisible(m != vlFileMvc);
  miSaveToFile->SetEnabled(m == vlSimple);
  for (TMenuItem* i : {miAddSheet, miEditSheet, miDeleteSheet}) i->SetVisible(m == vlSimple);
  const bool file = m == vlFile || m == vlFileMvc;
  for (TMenuItem* i : {miCopyToBuffer, miSaveVarToFile, miIntervalOption}) i->SetVisible(file);
  // Copying or exporting values needs a selection and a list that draws on exactly one file.
  const bool one = fVariableList->Files.size() == 1 && sel > 0;
  miCopyToBuffer->SetEnabled(one);
  miSaveVarToFile->SetEnabled(one);
  // The separators follow the items they divide, so they are set after those items' own visibility
  // is known.
  miSeparator3->SetVisible(miIntervalOption->Visible());
  miEdit->SetVisible(bool(OnVariableShow) && sel == 1);
  miSeparator2->SetVisible(miEdit->Visible());
  miSeparator4->SetVisible(miEdit->Visible() && (miIntervalOption->Visible() || miSeparator3->Visible()));
  miShowInGraphWindow->SetVisible(sel > 0);
  // One selected variable with plot data is enough to offer the diagram.
  bool plot = false;
  for (TCustomVariable* v : SelectedVariables())
    if (v->GetPlotVarCount() > 0) plot = true;
  miShowAsDiagram->SetVisible(plot);
}

TStringList TVarListForm::SelectedDataText() {
  TVarListTextFormat f;
  // Without simulator options the format keeps its own defaults.
  if (sim::SimulatorOptions) {
    f.CommentPrefix = sim::SimulatorOptions->CommentPrefix;
    f.Format = sim::SimulatorOptions->ExportFloatFormat;
    f.Precision = sim::SimulatorOptions->esPrecision;
    f.Digits = sim::SimulatorOptions->esDigits;
  }
  f.TwoColumns = sim::TwoColumnExport;
  f.Text = [](int n) { return base::LocalisedStrings(n); };
  std::vector<TVarListTextVariable> vars;
  for (TCustomVariable* v : SelectedVariables()) {
    TVarListTextVariable t{v->GetName(), v->GetComment(), {}, {}};
    // Values are fetched for each variable separately; VarListDataText decides afterwards whether
    // they share an abscissa.
    v->GetValues(t.X, t.Y);
    vars.push_back(std::move(t));
  }
  return VarListDataText(vars, f);
}

void TVarListForm::miCopyToBufferClick() {
  if (!fVariableList) return;
  // Done before the values are read, so that the variables know their place in the results file.
  fVariableList->SetFilePropertiesForVariables(true);
  const TStringList L = SelectedDataText();
  std::string text;
  // Each line, the last one included, ends in CR LF, the line end of Windows clipboard text.
  for (int i = 0; i < L.Count(); ++i) text += L[i] + "\r\n";
  if (L.Count() == 0) {
    base::ShowProgramMessage(LocalText(544, "Нет данных."), mtInformation, {mbYes});
    return;
  }
  Clipboard().SetAsText(text);
}

void TVarListForm::miSaveToTextFileClick() {
  const TStringList L = SelectedDataText();
  if (L.Count() == 0) {
    base::ShowProgramMessage(LocalText(543, "Нет данных."), mtInformation, {mbYes});
    return;
  }
  std::string dir = CurrentModelFolder(), name = "variables.txt";
  if (!base::SelectFileToSave(dir, name, "*.txt", 0, "Text files - (*.txt)|*.txt|All files|*.*")) return;
  WriteLinesReporting((fs::path(dir) / name).string(), L);
}

void TVarListForm::miSaveVarToFileClick() {
  if (!fVariableList || ListView->SelCount() == 0) return;
  std::string dir = CurrentModelFolder(), name;
  const std::string filter =
      "Текстовые файлы (*.txt)|*.txt|Файлы неровностей (*.way)|*.way|Файл рассчитанных переменных "
      "(*.tgr)|*.tgr|Drawing eXchange Format (*.dxf)|*.dxf";
  if (!base::ShowFileDialog(dir, name, "*.way", 0, 0, "", filter)) return;
  fVariableList->SetFilePropertiesForVariables(true);
  const std::string ext = LowerCase(fs::path(name).extension().string());
  // The extension typed or chosen decides the format, not the filter left selected in the dialog.
  // The numbers follow the filter's order from 1 to 4; any other ending, or none, falls to 2, the
  // .way format.
  const int index = ext == ".txt" ? 1 : ext == ".tgr" ? 3 : ext == ".dxf" ? 4 : 2;
  if (VarListWindowHooks().ExportVariables)
    VarListWindowHooks().ExportVariables(SelectedVariables(), index, (fs::path(dir) / name).string());
}

void TVarListForm::miShowInGraphWindowClick() {
  const auto vars = SelectedVariables();
  if (vars.empty() || !fVariableList || !VarListWindowHooks().ShowInGraphWindow) return;
  VarListWindowHooks().ShowInGraphWindow(vars, fVariableList->AbscissaName);
}

void TVarListForm::miIntervalOptionClick() {
  if (!fVariableList) return;
  // A dialog supplied by the program takes precedence over the built-in one.
  if (VarListWindowHooks().IntervalDialog)
    VarListWindowHooks().IntervalDialog(*fVariableList);
  else
    IntervalDialog(*fVariableList);
}

void TVarListForm::GroupParamsAssign(int Tag) {
  if (fVariableList) fVariableList->AssignParams(Tag, TabControl->TabIndex());
}

// ---------------------------------------------------------------- window operations

TVarListForm* ShowVariableList(std::unique_ptr<TVariableList> List, TWinControl* Parent) {
  // The window has no owner; closed as a window it frees itself through FormClose.
  auto* w = new TVarListForm(nullptr);
  w->SetVariableList(std::move(List));
  ShowVarListWindow(*w, Parent);
  return w;
}

void ShowVarListWindow(TVarListForm& Window, TWinControl* Parent) {
  if (Parent) {
    // Only the main panel goes to the parent, and the form itself is not shown.
    Window.DockMainPanel(Parent);
  } else {
    Window.ReturnPanel();
    Window.Show();
  }
  // Needed after docking: OnShow does not run for a docked panel, and Init and Tell depend on
  // where the panel sits by then.
  Window.Init();
}

TVarListForm* ShowTgr(std::unique_ptr<TVariableList> List, const std::string& aFileName) {
  auto* w = new TVarListForm(nullptr);
  w->SetVariableList(std::move(List));
  std::string file = aFileName;
  // A missing or unknown file is asked for. The list must not be null, since its name is set
  // before the dialog opens.
  if (file.empty() || !fs::exists(file)) {
    std::string dir = base::GetModelDirectory(), name = base::ActiveModelName + ".tgr";
    w->VariableList()->SetFileName(name);
    if (!base::SelectFileToOpen(dir, name, "*.tgr", "var", true, 0)) {
      if (w->OnDestroyWindow) w->OnDestroyWindow(w);
      delete w;
      return nullptr;
    }
    file = (fs::path(dir) / name).string();
  }
  if (!w->OpenFile(file)) {
    if (w->OnDestroyWindow) w->OnDestroyWindow(w);
    // A file that cannot be opened leaves no window behind; the caller gets null and has to test
    // for it.
    delete w;
    return nullptr;
  }
  w->SetCaption(FormatText(LocalText(4, "Список переменных - %s"), file));
  w->edTrgName->SetCaption(base::ExtractFileNameNoExt(w->VariableList()->FileName()));
  w->Show();
  w->Init();
  return w;
}

// Null is accepted. The refresh also returns to the first page and to time as abscissa.
void RefreshWindow(TVarListForm* Window) {
  if (Window) Window->Init();
}

// Updates the list and the parameter controls only. Colours and read-only state follow with the
// next Init, for which RefreshWindow serves. Clearing the results brings the button back, but not
// the panel.
void SetHasResults(TVarListForm& Window, bool Value) {
  if (Window.VariableList()) Window.VariableList()->SetHasResults(Value);
  Window.tbShowAdditionalPanel->SetVisible(!Value);
  Window.tbSeparator2->SetVisible(!Value);
  if (Value) Window.PanelForGroupParams->SetVisible(false);
  Window.ToolBar->Arrange();
}

// The parameter settings are offered only with no manager in charge; returning to lmNone restores
// the button and separator and leaves the panel hidden until it is asked for.
void SetManagerMode(TVarListForm& Window, TVariableListManager Value) {
  if (Window.VariableList()) Window.VariableList()->ManagerMode = Value;
  const bool show = Value == lmNone;
  Window.tbShowAdditionalPanel->SetVisible(show);
  if (!show) Window.PanelForGroupParams->SetVisible(false);
  Window.tbSeparator2->SetVisible(show);
  Window.ToolBar->Arrange();
}

}  // namespace zq::results
