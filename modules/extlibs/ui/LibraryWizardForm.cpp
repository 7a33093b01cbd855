/*
 * Runs the window in which external libraries are added, loaded from files and tied to the model's
 * identifiers and variables, together with the two modal dialogs for one output and one parameter.
 * Changes go to a TLibraryWizard working copy, and the lists are filled from that copy, so the
 * window shows what the wizard accepted. Apply and OK write the copy back to the program's list.
 * fIndex names the selected library, -1 for none, and fFilling silences the list handlers while
 * rows are rebuilt. After FillInterfaceList a caller must run SelectLibrary, because the new rows
 * carry no selection.
 */
#include "modules/extlibs/ui/LibraryWizardForm.h"

#include <algorithm>

#include <QCursor>
#include <QHeaderView>
#include <QTreeWidget>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/data/DataItems.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Icons.h"
#include "platform/ui/NewControl.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/IdentChanges.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::modules::extlibs {

// The one open wizard window, or null. ShowExternalLibraryWizard sets it; the form's destructor
// and FreeExternalLibraryWizard clear it, so a non-null pointer can be used without a further
// check.
TSimulinkInterfaceForm* SimulinkInterfaceForm = nullptr;

namespace {

using ui::NewControl;

// Creates a control of type T with a fixed place and size in its parent. Owner and Parent differ
// where a control sits on a panel: the form owns it, the panel shows it.
template <class T>
T* Placed(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  T* c = NewControl<T>(Owner, Parent, Name);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// A label of fixed size whose text wraps.
ui::TLabel* WrappedLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Left, int Top,
                         int Width, int Height, const std::string& Caption) {
  auto* l = NewControl<ui::TLabel>(Owner, Parent, Name);
  // Auto-sizing goes off before the bounds and the caption are set, so that the text wraps inside
  // the given box and does not resize it.
  l->SetAutoSize(false);
  l->SetWordWrap(true);
  l->SetBounds(Left, Top, Width, Height);
  l->SetCaption(Caption);
  return l;
}

// The picture of an edit's button.
ui::TBitmap Glyph(const char* Icon) {
  ui::TBitmap b(16, 16);
  b.Image() = ui::IconImage(Icon, 16, 16);
  return b;
}

// A double click on a row of View runs Handler.
void OnRowDoubleClick(ui::TListView* View, std::function<void()> Handler) {
  View->OnDblClick = [Handler](TObject*) { Handler(); };
}

// A panel without the raised outer edge, used purely to group and align other controls.
ui::TPanel* NewPanel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, ui::TAlign Align) {
  auto* p = NewControl<ui::TPanel>(Owner, Parent, Name);
  p->SetAlign(Align);
  p->SetBevelOuter(ui::bvNone);
  return p;
}

// The OK and Cancel buttons of a dialog on its bottom panel (40 px high): OK
// is the default button and runs OKClick, Cancel closes with mrCancel.
ui::TPanel* DialogButtons(ui::TForm* Form, ui::TButton*& OK, ui::TButton*& Cancel, std::function<void()> OKClick) {
  ui::TPanel* panel = NewPanel(Form, Form, "PanelBottom", ui::alBottom);
  panel->SetHeight(40);
  OK = Placed<ui::TButton>(Form, panel, "btnOK", 282, 7, 90, 26);
  OK->SetCaption("OK");
  OK->SetDefault(true);
  // OK gets no ModalResult of its own: OKClick may refuse the input, and the dialog closes only
  // when that handler sets mrOk.
  OK->OnClick = [OKClick](TObject*) { OKClick(); };
  Cancel = Placed<ui::TButton>(Form, panel, "btnCancel", 376, 7, 90, 26);
  Cancel->SetCaption("Отменить");
  Cancel->Cancel = true;
  Cancel->ModalResult = ui::mrCancel;
  return panel;
}

// Appends an item to Parent and leaves its ownership with Owner. Without Click the item has no
// handler, as with the "-" separators of the popup menus.
ui::TMenuItem* Item(ui::TComponent* Owner, ui::TMenuItem* Parent, const char* Name, const std::string& Caption,
                    ui::TNotifyEvent Click = {}) {
  auto* m = new ui::TMenuItem(Owner);
  m->SetName(Name);
  m->SetCaption(Caption);
  m->OnClick = std::move(Click);
  Parent->Add(m);
  return m;
}

// Filters are pairs of a shown text and a file pattern, separated by bars; a new file type needs
// both halves.
const char* const LibraryFileFilter = "Shared library (*.so)|*.so|Block editor file (*.be)|*.be";
const char* const ConfigurationFilter = "External libraries (*.sim)|*.sim";

// The model in use, or null. The service is a std::function that may be unset, and calling an
// empty one throws, hence the test before the call.
model::TZQCustomObject* CurrentModel() {
  return model::SimulationDataServices.ModelObject ? model::SimulationDataServices.ModelObject() : nullptr;
}

// The identifier names as a menu below Edit's button; a choice puts the name
// into the edit and runs Chosen.
void PopupIdentifiers(ui::TPopupMenu* Menu, ui::TComboEdit* Edit, std::function<void()> Chosen) {
  // The menu is rebuilt each time it opens, so it follows identifiers added to or removed from the
  // model since the last time.
  Menu->Items()->Clear();
  // The handler holds its own copies of the name and of Chosen, because it runs long after this
  // loop has ended. Edit is held as a bare pointer, so the menu must not outlive the edit; in both
  // dialogs the same form owns the two.
  for (const std::string& n : ModelIdentifierNames())
    Menu->Items()->AddItem(n, [Edit, n, Chosen](TObject*) {
      Edit->SetText(n);
      // Chosen may be empty: the parameter dialog passes {} because nothing there depends on the
      // chosen name. It runs after SetText, so it already sees the new text.
      if (Chosen) Chosen();
    });
  const QPoint p = QCursor::pos();
  Menu->Popup(p.x(), p.y());
}

// A short prompt for a new name; false when cancelled.
bool AskName(const std::string& Caption, std::string& Value) {
  // The form lives on the stack and owns its controls, so each way out of the function releases
  // them.
  ui::TForm f(nullptr);
  f.SetName("RenameForm");
  f.SetCaption(Caption);
  f.Position = ui::poScreenCenter;
  f.SetClientSize(320, 76);
  auto* e = Placed<ui::TEdit>(&f, &f, "edName", 8, 8, 304, 24);
  e->SetText(Value);
  auto* ok = Placed<ui::TButton>(&f, &f, "btnOK", 148, 42, 80, 26);
  ok->SetCaption("OK");
  ok->ModalResult = ui::mrOk;
  ok->SetDefault(true);
  auto* cancel = Placed<ui::TButton>(&f, &f, "btnCancel", 232, 42, 80, 26);
  cancel->SetCaption("Отменить");
  cancel->ModalResult = ui::mrCancel;
  cancel->Cancel = true;
  f.SetActiveControl(e);
  // Value is written on OK only; after Cancel or Esc the caller still holds the old name. The text
  // is handed over as typed. Trimming and the refusal of a blank name are left to
  // TLibraryWizard::RenameLibrary, which makes " copy " into "copy" and returns false for "  ".
  if (f.ShowModal() != ui::mrOk) return false;
  Value = e->Text();
  return true;
}

}  // namespace

// The full names of the model's numerical identifiers, for the popup menus and for the output
// dialog's list of equal names. Without a model the result is empty, so callers need no model
// check of their own.
std::vector<std::string> ModelIdentifierNames() {
  std::vector<std::string> names;
  model::TZQCustomObject* m = CurrentModel();
  if (!m) return names;
  for (TObject* o : m->ElementsOf(numerics::etIdentifier, true)) {
    // An element that is no TIdentifier gives null here and is passed over, as is an identifier
    // that is not numerical: only numbers can be exchanged with a library.
    auto* id = dynamic_cast<model::TIdentifier*>(o);
    if (id && id->Numerical()) names.push_back(m->GetElementFullName(o, false));
  }
  return names;
}

// ------------------------------------------------------------ the wizard

TSimulinkInterfaceForm::TSimulinkInterfaceForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("SimulinkInterfaceForm");
  SetCaption("Мастер связи с внешними библиотеками");
  Position = ui::poScreenCenter;
  SetClientSize(860, 520);
  // The working copy is made from the program's list here and Apply later writes to that same
  // list, so the list must outlive this window. It has to exist before FormCreate, which reads it.
  fWizard = std::make_unique<TLibraryWizard>(sim::SimulExternalLibraries);

  ilImages = new ui::TImageList(this, 16, 16);
  ilImages->SetName("ilImages");

  PanelBottom = NewPanel(this, this, "PanelBottom", ui::alBottom);
  PanelBottom->SetHeight(40);
  btnOK = Placed<ui::TButton>(this, PanelBottom, "btnOK", 0, 7, 90, 26);
  btnOK->SetCaption("OK");
  btnOK->OnClick = [this](TObject*) { btnOKClick(); };
  btnCancel = Placed<ui::TButton>(this, PanelBottom, "btnCancel", 0, 7, 90, 26);
  btnCancel->SetCaption("Отменить");
  btnCancel->Cancel = true;
  // The window is shown without ShowModal, so a modal result would not close it; the handler calls
  // Close itself.
  btnCancel->OnClick = [this](TObject*) { btnCancelClick(); };
  btnApply = Placed<ui::TButton>(this, PanelBottom, "btnApply", 0, 7, 90, 26);
  btnApply->SetCaption("Применить");
  btnApply->OnClick = [this](TObject*) { btnApplyClick(); };
  // Keeps the three buttons at the right edge, 90 px wide with 6 px between them and 8 px left
  // over. At a panel width of 860 Apply starts at 762 and ends at 852, Cancel starts at 666 and OK
  // at 570.
  PanelBottom->OnResize = [this](TObject*) {
    const int w = PanelBottom->Width();
    btnApply->SetLeft(w - 98);
    btnCancel->SetLeft(w - 194);
    btnOK->SetLeft(w - 290);
  };

  PanelRootParent = NewPanel(this, this, "PanelRootParent", ui::alClient);
  PanelLeft = NewPanel(this, PanelRootParent, "PanelLeft", ui::alLeft);
  PanelLeft->SetWidth(240);
  Splitter1 = NewControl<ui::TSplitter>(this, PanelRootParent, "Splitter1");
  Splitter1->SetAlign(ui::alLeft);
  // 241 lies just past the 240 px of PanelLeft, so the splitter takes its place to the right of
  // that panel among the left-aligned controls.
  Splitter1->SetLeft(241);
  Splitter1->SetWidth(4);

  ToolBar = NewControl<ui::TToolBar>(this, PanelLeft, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  tbtnLoadFromFile = ToolBar->AddToolButton("tbtnLoadFromFile", "Прочитать конфигурацию из файла");
  tbtnLoadFromFile->SetIconName("document-open");
  tbtnLoadFromFile->OnClick = [this](TObject*) { btnLoadFromFileClick(); };
  tbtnSaveToFile = ToolBar->AddToolButton("tbtnSaveToFile", "Записать конфигурацию в файл");
  tbtnSaveToFile->SetIconName("document-save");
  tbtnSaveToFile->OnClick = [this](TObject*) { btnSaveToFileClick(); };
  ToolButton3 = ToolBar->AddToolButton("ToolButton3", "", ui::tbsSeparator);
  tbtnAddInterface = ToolBar->AddToolButton("tbtnAddInterface", "Добавить новый интерфейс");
  tbtnAddInterface->SetIconName("list-add");
  tbtnAddInterface->OnClick = [this](TObject*) { btnAddInterfaceClick(); };
  tbtnCopyInterface = ToolBar->AddToolButton("tbtnCopyInterface", "Дублировать интерфейс");
  tbtnCopyInterface->SetIconName("edit-copy");
  tbtnCopyInterface->OnClick = [this](TObject*) { btnCopyInterfaceClick(); };
  tbtnDeleteInterface = ToolBar->AddToolButton("tbtnDeleteInterface", "Удалить интерфейс");
  tbtnDeleteInterface->SetIconName("list-remove");
  tbtnDeleteInterface->OnClick = [this](TObject*) { btnDeleteInterfaceClick(); };

  lvInterfaces = NewControl<ui::TListView>(this, PanelLeft, "lvInterfaces");
  lvInterfaces->SetAlign(ui::alClient);
  lvInterfaces->AddColumn("", 220);
  lvInterfaces->SetShowColumnHeaders(false);
  lvInterfaces->Checkboxes = true;
  // Moving the selection can report the row that loses it as well as the one that gains it; the
  // first is ignored. fFilling keeps SelectLibrary's own changes from coming back in here.
  lvInterfaces->OnSelectItem = [this](TObject*, ui::TListItem*, bool Selected) {
    if (Selected && !fFilling) lvInterfacesChange();
  };
  // The click does not say which checkbox it changed, so each row is compared with its library.
  // Rows that already agree return at once, which makes a click on plain text harmless.
  lvInterfaces->OnClick = [this](TObject*) {
    if (!fFilling)
      for (int i = 0; i < lvInterfaces->ItemCount(); ++i) lvInterfacesClickCheck(lvInterfaces->Items(i));
  };
  OnRowDoubleClick(lvInterfaces, [this] { miEditInterfaceClick(); });
  lvInterfaces->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { lvInterfacesKeyDown(Key); };

  pmInterfaces = new ui::TPopupMenu(this);
  pmInterfaces->SetName("pmInterfaces");
  ui::TMenuItem* r = pmInterfaces->Items();
  miAddInterface = Item(this, r, "miAddInterface", "Добавить интерфейс", [this](TObject*) { btnAddInterfaceClick(); });
  miCopyInterface =
      Item(this, r, "miCopyInterface", "Дублировать интерфейс", [this](TObject*) { btnCopyInterfaceClick(); });
  miEditInterface = Item(this, r, "miEditInterface", "Переименовать...", [this](TObject*) { miEditInterfaceClick(); });
  miDeleteInterface =
      Item(this, r, "miDeleteInterface", "Удалить интерфейс", [this](TObject*) { btnDeleteInterfaceClick(); });
  N1 = Item(this, r, "N1", "-");
  miClearInterfaces =
      Item(this, r, "miClearInterfaces", "Удалить все интерфейсы", [this](TObject*) { miClearInterfacesClick(); });
  N2 = Item(this, r, "N2", "-");
  miTurnOnAll = Item(this, r, "miTurnOnAll", "Включить все интерфейсы", [this](TObject*) { miTurnOnAllClick(); });
  miTurnOffAll = Item(this, r, "miTurnOffAll", "Выключить все интерфейсы", [this](TObject*) { miTurnOffAllClick(); });
  lvInterfaces->SetPopupMenu(pmInterfaces);

  PanelMain = NewPanel(this, PanelRootParent, "PanelMain", ui::alClient);
  lWarningNoOneInterface = WrappedLabel(this, PanelMain, "lWarningNoOneInterface", 16, 16, 560, 60,
                       "Ни одной внешней библиотеки не подключено. Для добавления новой внешней библиотеки нажмите кнопку "
      "\"плюс\" или клавишу \"Insert\".");
  // Leaves 16 px on both sides of the text but never less than 100 px of width: a panel of 616 px
  // gives 584, one of 90 px gives 100.
  PanelMain->OnResize = [this](TObject*) { lWarningNoOneInterface->SetWidth(std::max(100, PanelMain->Width() - 32)); };

  // Fills the same area as the warning label's panel; FillInterfaceList shows either this panel or
  // the label, depending on whether there are libraries.
  PanelData = NewPanel(this, PanelMain, "PanelData", ui::alClient);
  PanelDetailedTop = NewPanel(this, PanelData, "PanelDetailedTop", ui::alTop);
  PanelDetailedTop->SetHeight(96);
  lSimulinkDllFilename = Placed<ui::TLabel>(this, PanelDetailedTop, "lSimulinkDllFilename", 8, 6, 300, 16);
  lSimulinkDllFilename->SetCaption("Путь к внешней библиотеке");
  feSimulinkDll = Placed<ui::TComboEdit>(this, PanelDetailedTop, "feSimulinkDll", 8, 24, 560, 24);
  // The path cannot be typed. It changes through the file dialog alone, so the edit never holds a
  // file that the wizard has not been asked to load.
  feSimulinkDll->SetReadOnly(true);
  feSimulinkDll->OnButtonClick = [this](TObject*) { feSimulinkDllButtonClick(); };
  feSimulinkDll->Button()->SetGlyph(Glyph("document-open"));
  btnOpenInBlockEditor = Placed<ui::TSpeedButton>(this, PanelDetailedTop, "btnOpenInBlockEditor", 572, 24, 24, 24);
  btnOpenInBlockEditor->SetHint("Открыть в редакторе схем");
  btnOpenInBlockEditor->ShowHint = true;
  // There is no block editor here.
  btnOpenInBlockEditor->SetVisible(false);
  lModelNamePromt = Placed<ui::TLabel>(this, PanelDetailedTop, "lModelNamePromt", 8, 56, 160, 16);
  lModelNamePromt->SetCaption("Имя модели");
  lModelName = Placed<ui::TLabel>(this, PanelDetailedTop, "lModelName", 176, 56, 380, 16);
  lStateVarCountPromt = Placed<ui::TLabel>(this, PanelDetailedTop, "lStateVarCountPromt", 8, 74, 160, 16);
  lStateVarCountPromt->SetCaption("Переменных состояния");
  lStateVarCount = Placed<ui::TLabel>(this, PanelDetailedTop, "lStateVarCount", 176, 74, 100, 16);
  PanelDetailedTop->OnResize = [this](TObject*) {
    feSimulinkDll->SetWidth(std::max(120, PanelDetailedTop->Width() - 16));
  };

  PanelDataDetailed = NewPanel(this, PanelData, "PanelDataDetailed", ui::alClient);
  lvInput = NewControl<base::TZQListView>(this, PanelDataDetailed, "lvInput");
  lvInput->SetAlign(ui::alTop);
  lvInput->SetHeight(130);
  lvInput->AddColumn("Вход", 160);
  lvInput->AddColumn("Переменная", 360);
  lvInput->SmallImages = ilImages;
  lvInput->SetHint(
      "Величины, подаваемые на вход внешней библиотеке. Создайте переменную с помощью\n"
      "Мастера переменных и перетащите ее мышкой на нужный вход модели.");
  lvInput->ShowHint = true;
  lvInput->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, bool& Accept) {
    lvInputDragOver(Source, X, Y, Accept);
  };
  lvInput->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) { lvInputDragDrop(Source, X, Y); };
  // Drops have to be switched on for the list as well; the two drag handlers decide what is taken
  // and where it goes.
  lvInput->AcceptDrops(true);
  Splitter2 = NewControl<ui::TSplitter>(this, PanelDataDetailed, "Splitter2");
  Splitter2->SetAlign(ui::alTop);
  // The tops rise in the order wanted on screen: the input list is 130 px high, this splitter
  // starts at 131, the output list at 136 and the next splitter at 267. Equal or swapped values
  // could change the stacking of the top-aligned controls.
  Splitter2->SetTop(131);
  Splitter2->SetHeight(4);
  lvOutput = NewControl<ui::TListView>(this, PanelDataDetailed, "lvOutput");
  lvOutput->SetAlign(ui::alTop);
  lvOutput->SetTop(136);
  lvOutput->SetHeight(130);
  lvOutput->AddColumn("Выход", 160);
  lvOutput->AddColumn("Идентификаторы", 260);
  lvOutput->AddColumn("На разрыв", 100);
  lvOutput->Checkboxes = true;
  lvOutput->SmallImages = ilImages;
  lvOutput->SetHint("Связь выходных величин внешней библиотеки с параметрами ZQ-модели");
  lvOutput->ShowHint = true;
  OnRowDoubleClick(lvOutput, [this] { miSetIdentifierClick(); });
  // As with the interfaces, each row's checkbox is compared with the output's state after a click,
  // and unchanged rows do nothing.
  lvOutput->OnClick = [this](TObject*) {
    if (!fFilling)
      for (int i = 0; i < lvOutput->ItemCount(); ++i) lvOutputClickCheck(lvOutput->Items(i));
  };
  lvOutput->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { lvOutputKeyDown(Key); };
  Splitter3 = NewControl<ui::TSplitter>(this, PanelDataDetailed, "Splitter3");
  Splitter3->SetAlign(ui::alTop);
  Splitter3->SetTop(267);
  Splitter3->SetHeight(4);
  lvParameters = NewControl<ui::TListView>(this, PanelDataDetailed, "lvParameters");
  lvParameters->SetAlign(ui::alClient);
  lvParameters->AddColumn("Параметр", 520);
  OnRowDoubleClick(lvParameters, [this] { lvParametersDblClick(); });
  lvParameters->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { lvParametersKeyDown(Key); };

  pmOutput = new ui::TPopupMenu(this);
  pmOutput->SetName("pmOutput");
  // The items are enabled and ticked just before the menu opens, since both depend on the row
  // selected at that moment.
  pmOutput->OnPopup = [this](TObject*) { pmOutputPopup(); };
  r = pmOutput->Items();
  miSetIdentifier = Item(this, r, "miSetIdentifier", "Назначить идентификатор ZQ модели...",
                         [this](TObject*) { miSetIdentifierClick(); });
  miDeleteIdentifier = Item(this, r, "miDeleteIdentifier", "Удалить связь с идентификатором ZQ модели",
                            [this](TObject*) { miDeleteIdentifierClick(); });
  N3 = Item(this, r, "N3", "-");
  miOutputNegative =
      Item(this, r, "miOutputNegative", "Подавать с обратным знаком", [this](TObject*) { miOutputNegativeClick(); });
  lvOutput->SetPopupMenu(pmOutput);

  pmInput = new ui::TPopupMenu(this);
  pmInput->SetName("pmInput");
  pmInput->OnPopup = [this](TObject*) { pmInputPopup(); };
  r = pmInput->Items();
  miStartWizardOfVariables = Item(this, r, "miStartWizardOfVariables", "Открыть Мастер переменных...",
                                  [this](TObject*) { miStartWizardOfVariablesClick(); });
  miEditVariable = Item(this, r, "miEditVariable", "Открыть копию в мастере переменных...",
                        [this](TObject*) { miEditVariableClick(); });
  N4 = Item(this, r, "N4", "-");
  miInputNegative =
      Item(this, r, "miInputNegative", "Подавать с обратным знаком", [this](TObject*) { miInputNegativeClick(); });
  lvInput->SetPopupMenu(pmInput);

  // Coming back to the window reads the parameter values again, because a bound identifier may
  // have got another value in the model meanwhile.
  OnActivate = [this](TObject*) { FormActivate(); };
  // Stays last: it fills and shows or hides controls, so all of them must have been created by
  // now.
  FormCreate();
}

// Clears the global pointer only if it still means this window. FreeExternalLibraryWizard has set
// it to null already, while a window that frees itself on closing relies on this line.
TSimulinkInterfaceForm::~TSimulinkInterfaceForm() {
  if (SimulinkInterfaceForm == this) SimulinkInterfaceForm = nullptr;
}

// Starts with the first library selected, or with none when the list is empty.
void TSimulinkInterfaceForm::FormCreate() {
  FillInterfaceList();
  SelectLibrary(fWizard->Count() > 0 ? 0 : -1);
}

void TSimulinkInterfaceForm::FormActivate() { RefreshParameterList(); }

// The selected library of the working copy, not the program's own object. Handlers test it for
// null, which is the result when nothing is selected, and fetch it anew after a change to the
// list.
TSimulExternalLibrary* TSimulinkInterfaceForm::Library() const { return fWizard->Library(fIndex); }

// The row number of the selected item, or -1 without one. Rows stand in the order of the library's
// inputs, outputs or parameters, so the number serves directly as their index.
int TSimulinkInterfaceForm::SelectedIndex(ui::TListView* View) const {
  ui::TListItem* it = View->Selected();
  return it ? it->Index() : -1;
}

// Rebuilds the rows from the wizard and switches the controls that need at least one library.
// fIndex is left alone and may now point at another library or past the end, so SelectLibrary must
// follow.
void TSimulinkInterfaceForm::FillInterfaceList() {
  // Without this flag, clearing and adding rows could reach the selection and checkbox handlers
  // while the rows and the wizard's list do not match.
  fFilling = true;
  lvInterfaces->BeginUpdate();
  lvInterfaces->ClearItems();
  for (int i = 0; i < fWizard->Count(); ++i) {
    TSimulExternalLibrary* lib = fWizard->Library(i);
    ui::TListItem* it = lvInterfaces->AddItem(lib->Caption());
    it->SetChecked(lib->Active());
    // A library whose file is not loaded is drawn like a cut item, to set it apart from the usable
    // ones.
    it->SetCut(!lib->DllLoaded());
  }
  lvInterfaces->EndUpdate();
  fFilling = false;
  const bool empty = fWizard->Count() == 0;
  lWarningNoOneInterface->SetVisible(empty);
  PanelData->SetVisible(!empty);
  tbtnCopyInterface->SetEnabled(!empty);
  tbtnDeleteInterface->SetEnabled(!empty);
  tbtnSaveToFile->SetEnabled(!empty);
}

// Makes Index the current library and brings the whole right side up to date. An index out of
// range becomes -1, so callers may pass Count() - 1 of an empty list.
void TSimulinkInterfaceForm::SelectLibrary(int Index) {
  fIndex = Index >= 0 && Index < fWizard->Count() ? Index : -1;
  fFilling = true;
  for (int i = 0; i < lvInterfaces->ItemCount(); ++i) lvInterfaces->Items(i)->SetSelected(i == fIndex);
  fFilling = false;
  // Runs even when the index is the same as before: after deleting row 0 of two, index 0 stands
  // for a different library.
  ShowLibrary();
}

// Shows the current library in the fields and all three lists. With no library the texts become
// empty and the lists are cleared, so nothing of a deleted library stays visible.
void TSimulinkInterfaceForm::ShowLibrary() {
  TSimulExternalLibrary* lib = Library();
  feSimulinkDll->SetText(lib ? lib->Filename() : std::string());
  lModelName->SetCaption(lib ? lib->ModelName() : std::string());
  lStateVarCount->SetCaption(lib ? std::to_string(lib->StateVarCountTotal()) : std::string());
  FillInputList();
  FillOutputList();
  FillParameterList(lib);
}

// One row per input: its name, then the full name of the variable feeding it. A leading "-" marks
// an input taken with the opposite sign; it belongs to the row's text and not to the input's name.
void TSimulinkInterfaceForm::FillInputList() {
  TSimulExternalLibrary* lib = Library();
  fFilling = true;
  lvInput->BeginUpdate();
  lvInput->ClearItems();
  for (int i = 0; lib && i < lib->InputCount(); ++i) {
    ui::TListItem* it = lvInput->AddItem((fWizard->InputNegative(fIndex, i) ? "-" : "") + lib->GetInputNames(i));
    results::TVariableInfo* v = lib->GetVariable(i);
    // An input without a variable still gets its cell, left empty.
    it->SubItems().Add(v ? v->GetFullName() : std::string());
  }
  lvInput->EndUpdate();
  fFilling = false;
}

// One row per output, its cells in the order of the columns: the name with a "-" when the sign is
// reversed, the identifiers, and the value used when turned off. The checkbox tells whether the
// output is active.
void TSimulinkInterfaceForm::FillOutputList() {
  TSimulExternalLibrary* lib = Library();
  fFilling = true;
  lvOutput->BeginUpdate();
  lvOutput->ClearItems();
  for (int i = 0; lib && i < lib->OutputCount(); ++i) {
    ui::TListItem* it = lvOutput->AddItem((fWizard->OutputNegative(fIndex, i) ? "-" : "") + lib->GetOutputNames(i));
    it->SubItems().Add(lib->GetOutputParametersText(i));
    const size_t k = size_t(i);
    // The array can be shorter than the number of outputs; a missing entry is shown as 0 and is
    // not read.
    it->SubItems().Add(FloatToStr(k < lib->OutputArrayWhenTurnedOff.size() ? lib->OutputArrayWhenTurnedOff[k] : 0.0));
    it->SetChecked(lib->GetOutputActive(i));
  }
  lvOutput->EndUpdate();
  fFilling = false;
}

// Reads the parameter values afresh and writes one line for each, such as "Kp = 2.5" for a number
// and "Kd = mass [10]" for a parameter bound to mass with the value 10. Null leaves the list
// empty. fFilling is not needed, since this list has no selection or checkbox handler.
void TSimulinkInterfaceForm::FillParameterList(TSimulExternalLibrary* aLibrary) {
  if (aLibrary) aLibrary->LoadParameterValues();
  lvParameters->BeginUpdate();
  lvParameters->ClearItems();
  if (aLibrary) {
    const int n = int(aLibrary->ExtLibParameters().size());
    lvParameters->Checkboxes = false;
    if (n == 0) {
      // A library without parameters gets one line of text in place of an empty list. That row
      // stands for no parameter, so lvParametersDblClick checks the index against the parameter
      // count.
      lvParameters->AddItem(base::LocalisedStrings(722));
    } else {
      for (int i = 0; i < n; ++i) {
        ui::TListItem* it = lvParameters->AddItem();
        // The item is added first and named afterwards, because its caption is found through its
        // index in the list.
        it->SetCaption(ParameterItemCaption(it));
      }
    }
  }
  lvParameters->EndUpdate();
}

// The text for a row, looked up by the row's index in the current library; empty without a library
// or an item.
std::string TSimulinkInterfaceForm::ParameterItemCaption(ui::TListItem* aItem) const {
  if (!Library() || !aItem) return {};
  return ParameterItemText(Library(), aItem->Index());
}

// Called on activation and through the service set in InstallExternalLibraryWizard. Without a
// selected library it leaves the list as it is.
void TSimulinkInterfaceForm::RefreshParameterList() {
  if (Library()) FillParameterList(Library());
}

// Applies first and closes second: closing a window opened by ShowExternalLibraryWizard frees it
// and the working copy with it.
void TSimulinkInterfaceForm::btnOKClick() {
  btnApplyClick();
  Close();
}

// Closes without Apply, so the program's list stays as it was and the edits go with the working
// copy.
void TSimulinkInterfaceForm::btnCancelClick() { Close(); }

// The wizard keeps a list of its own after Apply, so editing can go on in the same window; the
// fields are then filled from it again.
void TSimulinkInterfaceForm::btnApplyClick() {
  fWizard->Apply();
  ShowLibrary();
}

// Reads a configuration into the working copy; the program's list does not change before Apply.
// The old selection means nothing for the list read, so the first library is selected, or none.
void TSimulinkInterfaceForm::btnLoadFromFileClick() {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  request.Filter = ConfigurationFilter;
  request.DefaultExt = "sim";
  request.FileMustExist = true;
  request.InitialDir = sim::ModelFolder;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  if (!answer.Accepted) return;
  fWizard->ReadConfiguration(answer.FileName);
  FillInterfaceList();
  SelectLibrary(fWizard->Count() > 0 ? 0 : -1);
}

void TSimulinkInterfaceForm::btnSaveToFileClick() {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Save;
  request.Filter = ConfigurationFilter;
  request.DefaultExt = "sim";
  request.OverwritePrompt = true;
  request.InitialDir = sim::ModelFolder;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  if (!answer.Accepted) return;
  // Writes the working copy, including changes that have not been applied yet.
  fWizard->SaveConfiguration(answer.FileName);
}

// The new library stands at the end of the list, which is why the last row is selected.
void TSimulinkInterfaceForm::btnAddInterfaceClick() {
  fWizard->AddLibrary();
  FillInterfaceList();
  SelectLibrary(fWizard->Count() - 1);
}

void TSimulinkInterfaceForm::btnCopyInterfaceClick() {
  // Null means that there was nothing to duplicate, for example with no selection; the list and
  // the selection then stay as they are.
  if (!fWizard->DuplicateLibrary(fIndex)) return;
  FillInterfaceList();
  SelectLibrary(fWizard->Count() - 1);
}

// Removes the selected library from the working copy and selects the one that moves into its
// place. Deleting row 2 of three leaves two, and min(2, 1) selects row 1; deleting the only row
// gives min(0, -1), that is no selection.
void TSimulinkInterfaceForm::btnDeleteInterfaceClick() {
  if (!Library()) return;
  const int i = fIndex;
  fWizard->DeleteLibrary(i);
  FillInterfaceList();
  SelectLibrary(std::min(i, fWizard->Count() - 1));
}

void TSimulinkInterfaceForm::miEditInterfaceClick() {
  TSimulExternalLibrary* lib = Library();
  if (!lib) return;
  std::string name = lib->Caption();
  if (!AskName("Переименовать...", name) || !fWizard->RenameLibrary(fIndex, name)) return;
  // The caption is read back from the library because the wizard stores the name trimmed. The row
  // keeps its place, so the list need not be rebuilt.
  lvInterfaces->Items(fIndex)->SetCaption(lib->Caption());
}

void TSimulinkInterfaceForm::miClearInterfacesClick() {
  // Empties the working copy without a question; Cancel still brings back nothing less than the
  // program's list, which is untouched until Apply.
  fWizard->DeleteAllLibraries();
  FillInterfaceList();
  SelectLibrary(-1);
}

void TSimulinkInterfaceForm::miTurnOnAllClick() {
  fWizard->SetAllActive(true);
  const int i = fIndex;
  FillInterfaceList();
  // Rebuilding the rows loses the highlighted one; it is set again here so that the user stays on
  // the same library. The same holds when all are turned off.
  SelectLibrary(i);
}

void TSimulinkInterfaceForm::miTurnOffAllClick() {
  fWizard->SetAllActive(false);
  const int i = fIndex;
  FillInterfaceList();
  SelectLibrary(i);
}

void TSimulinkInterfaceForm::feSimulinkDllButtonClick() {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  const std::string current = feSimulinkDll->Text();
  request.FileName = current;
  // The dialog opens in the folder of the current file, or in the model's folder while the library
  // has none.
  request.InitialDir = current.empty() ? sim::ModelFolder : ExtractFileDir(current);
  request.Filter = LibraryFileFilter;
  request.FileMustExist = true;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  if (!answer.Accepted) return;
  feSimulinkDllAfterDialog(answer.FileName);
}

// Loads the chosen file into the selected library; kept apart from the dialog so that it works on
// a plain file name.
void TSimulinkInterfaceForm::feSimulinkDllAfterDialog(const std::string& FileName) {
  TSimulExternalLibrary* lib = fWizard->LoadLibraryFile(fIndex, FileName);
  if (!lib) {
    // Refused: the edit shows the library's file as before.
    ShowLibrary();
    return;
  }
  // The position is asked for by the returned library and not taken from fIndex: with fIndex at -1
  // the wizard adds a new library, whose row was not known before. The rows are rebuilt because a
  // loaded library is drawn differently and may be switched on.
  const int i = fWizard->IndexOf(lib);
  FillInterfaceList();
  SelectLibrary(i);
}

void TSimulinkInterfaceForm::lvInterfacesChange() {
  const int i = SelectedIndex(lvInterfaces);
  // The current library is not shown again when its own row is reported once more.
  if (i != fIndex) SelectLibrary(i);
}

void TSimulinkInterfaceForm::lvInterfacesClickCheck(ui::TListItem* Item) {
  TSimulExternalLibrary* lib = fWizard->Library(Item->Index());
  // This early return ends the work for rows whose checkbox agrees with the library, as the click
  // handler passes in each row.
  if (!lib || Item->Checked() == lib->Active()) return;
  fWizard->SetLibraryActive(Item->Index(), Item->Checked());
  // A library without a loaded file stays off.
  fFilling = true;
  // The checkbox is set from the library's real state, since the wizard may have refused to switch
  // it on; fFilling keeps this correction from being taken for a click.
  Item->SetChecked(lib->Active());
  fFilling = false;
}

// Insert adds, Delete removes and F2 renames. Setting Key to 0 marks the key as used, so it is not
// handled a second time; other keys pass through unchanged.
void TSimulinkInterfaceForm::lvInterfacesKeyDown(uint16_t& Key) {
  if (Key == ui::VK_INSERT) {
    btnAddInterfaceClick();
    Key = 0;
  } else if (Key == ui::VK_DELETE) {
    btnDeleteInterfaceClick();
    Key = 0;
  } else if (Key == ui::VK_F2) {
    miEditInterfaceClick();
    Key = 0;
  }
}

// Accepts a drag when the current library has inputs and at least one dragged variable has an Info
// to copy. The position does not matter here; lvInputDragDrop works out the row.
void TSimulinkInterfaceForm::lvInputDragOver(TObject* Source, int, int, bool& Accept) {
  Accept = false;
  auto* drag = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!drag || !Library() || Library()->InputCount() == 0) return;
  for (void* item : drag->Items) {
    // The drag object holds untyped pointers and the cast checks nothing: a source that uses
    // TZQCustomDragObject here has to put TCustomVariable pointers into Items.
    auto* v = static_cast<results::TCustomVariable*>(item);
    if (v && v->Info()) {
      Accept = true;
      return;
    }
  }
}

// Connects the dragged variables to consecutive inputs, beginning with the row under the mouse,
// then shows the list again.
void TSimulinkInterfaceForm::lvInputDragDrop(TObject* Source, int X, int Y) {
  auto* drag = dynamic_cast<base::TZQCustomDragObject*>(Source);
  TSimulExternalLibrary* lib = Library();
  if (!drag || !lib) return;
  // The input under the drop point, then the next ones for further
  // variables.
  int input = -1;
  // Y counts from the top of the list with its header, while itemAt counts from below it. With a
  // header of 24 px a drop at 30 is looked up at 6, in the first row.
  if (QTreeWidgetItem* it = lvInput->Tree()->itemAt(X, Y - lvInput->Tree()->header()->height()))
    input = lvInput->Tree()->indexOfTopLevelItem(it);
  // A drop beside the rows goes to the selected input, or to the first one when none is selected.
  if (input < 0) input = std::max(0, SelectedIndex(lvInput));
  for (void* item : drag->Items) {
    auto* v = static_cast<results::TCustomVariable*>(item);
    // Variables without Info are passed over and use up no input; those beyond the last input are
    // left out. Three variables dropped on input 1 of a library with two inputs connect the first
    // one and skip the others.
    if (!v || !v->Info() || input >= lib->InputCount()) continue;
    // The wizard stores a copy of the variable's Info, so the source may change or go away
    // afterwards. Input moves on for each variable tried.
    fWizard->ConnectInput(fIndex, input++, *v->Info());
  }
  FillInputList();
}

// Connects one variable without a drag. An input number the library does not have is refused by
// ConnectInput, and the list is then not refilled.
void TSimulinkInterfaceForm::DropVariableOnInput(int Input, const results::TVariableInfo& Variable) {
  if (fWizard->ConnectInput(fIndex, Input, Variable)) FillInputList();
}

void TSimulinkInterfaceForm::pmInputPopup() {
  const int i = SelectedIndex(lvInput);
  TSimulExternalLibrary* lib = Library();
  // Only an input that has a variable offers to open it in the variable wizard.
  miEditVariable->SetEnabled(lib && lib->GetVariable(i));
  miInputNegative->SetEnabled(i >= 0);
  miInputNegative->SetChecked(fWizard->InputNegative(fIndex, i));
}

void TSimulinkInterfaceForm::miStartWizardOfVariablesClick() { simshell::ShowVariableWizard(); }

void TSimulinkInterfaceForm::miEditVariableClick() {
  TSimulExternalLibrary* lib = Library();
  results::TVariableInfo* v = lib ? lib->GetVariable(SelectedIndex(lvInput)) : nullptr;
  // The wizard works on a copy of its own.
  if (v) simshell::ShowVariableInWizard(v);
}

void TSimulinkInterfaceForm::miInputNegativeClick() {
  const int i = SelectedIndex(lvInput);
  if (i < 0) return;
  fWizard->SetInputNegative(fIndex, i, !fWizard->InputNegative(fIndex, i));
  FillInputList();
  // Refilling removed the selected row, so it is selected again; otherwise a second use of the
  // command would find no input.
  lvInput->Items(i)->SetSelected(true);
}

void TSimulinkInterfaceForm::pmOutputPopup() {
  const int i = SelectedIndex(lvOutput);
  miSetIdentifier->SetEnabled(i >= 0);
  // Library() is used without a null test here: a selected row exists only if FillOutputList had a
  // library to show, and i >= 0 is tested first.
  miDeleteIdentifier->SetEnabled(i >= 0 && !Library()->GetOutputParametersText(i).empty());
  miOutputNegative->SetEnabled(i >= 0);
  miOutputNegative->SetChecked(fWizard->OutputNegative(fIndex, i));
}

void TSimulinkInterfaceForm::miSetIdentifierClick() {
  const int i = SelectedIndex(lvOutput);
  if (i >= 0) ShowOutputDialog(i);
}

void TSimulinkInterfaceForm::miDeleteIdentifierClick() {
  const int i = SelectedIndex(lvOutput);
  if (i < 0) return;
  // Removes the identifiers of this output alone; its sign and its turned-off value are not
  // touched by this handler.
  fWizard->ClearOutputIdentifiers(fIndex, i);
  FillOutputList();
}

void TSimulinkInterfaceForm::miOutputNegativeClick() {
  const int i = SelectedIndex(lvOutput);
  if (i < 0) return;
  fWizard->SetOutputNegative(fIndex, i, !fWizard->OutputNegative(fIndex, i));
  FillOutputList();
  // As with the inputs, the rows were rebuilt and the selection is put back so that the sign can
  // be flipped again at once.
  lvOutput->Items(i)->SetSelected(true);
}

void TSimulinkInterfaceForm::lvOutputClickCheck(ui::TListItem* Item) {
  TSimulExternalLibrary* lib = Library();
  if (!lib || Item->Checked() == lib->GetOutputActive(Item->Index())) return;
  // The row is not refilled: the checkbox already shows the state asked for.
  fWizard->SetOutputActive(fIndex, Item->Index(), Item->Checked());
}

// Enter opens the output dialog and Delete removes the identifiers, for the selected row. Key
// becomes 0 so that neither key is processed further.
void TSimulinkInterfaceForm::lvOutputKeyDown(uint16_t& Key) {
  if (Key == ui::VK_RETURN) {
    miSetIdentifierClick();
    Key = 0;
  } else if (Key == ui::VK_DELETE) {
    miDeleteIdentifierClick();
    Key = 0;
  }
}

void TSimulinkInterfaceForm::lvParametersDblClick() {
  const int i = SelectedIndex(lvParameters);
  TSimulExternalLibrary* lib = Library();
  // The upper limit excludes the one line of text shown for a library without parameters, which
  // has row 0 but no parameter 0.
  if (lib && i >= 0 && i < int(lib->ExtLibParameters().size())) ShowParameterDialog(i);
}

void TSimulinkInterfaceForm::lvParametersKeyDown(uint16_t& Key) {
  if (Key == ui::VK_RETURN) {
    lvParametersDblClick();
    Key = 0;
  }
}

// Edits one output in a modal dialog: its first identifier goes into the edit, further ones are
// ticked in the list, and the turned-off value gets a field of its own. The wizard is changed
// after OK only.
void TSimulinkInterfaceForm::ShowOutputDialog(int Output) {
  TSimulExternalLibrary* lib = Library();
  if (!lib) return;
  TSimulinkIdentifierForm f(this);
  const std::vector<std::string> names =
      Output < int(lib->OutputParameters.size()) ? lib->OutputParameters[size_t(Output)] : std::vector<std::string>();
  f.ceIdentifier->SetText(names.empty() ? std::string() : names.front());
  // Must run after the edit has its text and before the ticks are set, since it builds the list
  // from that name. With "a.mass" and "b.mass" assigned, the edit holds "a.mass" and "b.mass"
  // appears below to be ticked.
  f.FillTheSameNames();
  for (int k = 0; k < f.chkIdents->Items().Count(); ++k)
    for (const std::string& n : names)
      if (f.chkIdents->Items()[k] == n) f.chkIdents->SetChecked(k, true);
  const size_t o = size_t(Output);
  f.ceTurnOffValue->SetText(FloatToStr(o < lib->OutputArrayWhenTurnedOff.size() ? lib->OutputArrayWhenTurnedOff[o] : 0));
  if (f.ShowModal() != ui::mrOk) return;
  // The wizard checks the names itself: from "force, nosuch" it keeps "force" and reports the
  // unknown one. The list is refilled afterwards to show what was kept.
  fWizard->SetOutputIdentifiers(fIndex, Output, f.IdentifierNames());
  fWizard->SetOutputTurnOffValue(fIndex, Output, f.ceTurnOffValue->Text());
  FillOutputList();
  if (Output < lvOutput->ItemCount()) lvOutput->Items(Output)->SetSelected(true);
}

// Edits one parameter in a modal dialog, as a number or as a bound identifier. Both pages are
// filled beforehand, so switching between them shows the current value and the current name.
void TSimulinkInterfaceForm::ShowParameterDialog(int Parameter) {
  TSimulExternalLibrary* lib = Library();
  if (!lib) return;
  TSimulinkParIdentifierForm f(this);
  const size_t p = size_t(Parameter);
  // The three arrays are read with a check of their length, as they may hold fewer entries than
  // the library has parameters; a missing entry counts as not a number, unbound or 0.
  const bool useValue = p < lib->ParameterUseValues.size() && lib->ParameterUseValues[p];
  const std::string ident = p < lib->ParametersAssignedWith.size() ? lib->ParametersAssignedWith[p] : "";
  f.LastGoodValue = FloatToStr(p < lib->ParameterValues.size() ? lib->ParameterValues[p] : 0.0);
  f.edValue->SetText(f.LastGoodValue);
  f.ceIdentifier->SetText(ident);
  // A parameter opens on the identifier page only if it is bound to a name and does not use its
  // number. Kd with use-value false and "mass" gives 1; the same parameter with an empty name
  // gives 0.
  f.rgKind->SetItemIndex(useValue || ident.empty() ? 0 : 1);
  // Called directly so that the visible page matches the index whether or not setting the index
  // ran the click handler.
  f.rgKindClick();
  if (f.ShowModal() != ui::mrOk) return;
  // The dialog has already checked the number, but not the identifier. For an unknown name
  // SetParameterIdentifier reports it, returns false and keeps the old binding, which the refilled
  // list then shows.
  if (f.rgKind->ItemIndex() == 0)
    fWizard->SetParameterNumber(fIndex, Parameter, f.edValue->Text());
  else
    fWizard->SetParameterIdentifier(fIndex, Parameter, f.ceIdentifier->Text());
  FillParameterList(lib);
  if (Parameter < lvParameters->ItemCount()) lvParameters->Items(Parameter)->SetSelected(true);
}

// ------------------------------------------------------------ the output dialog

TSimulinkIdentifierForm::TSimulinkIdentifierForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("SimulinkIdentifierForm");
  SetCaption("Выходные величины");
  Position = ui::poScreenCenter;
  SetClientSize(470, 330);
  PanelBottom = DialogButtons(this, btnOK, btnCancel, [this] { btnOKClick(); });
  PanelMain = NewPanel(this, this, "PanelMain", ui::alClient);
  lbIdentifier = WrappedLabel(this, PanelMain, "lbIdentifier", 8, 8, 454, 34,
                       "Назначать значение выходной величины внешней библиотеки следующему параметру ZQ модели:");
  ceIdentifier = Placed<ui::TComboEdit>(this, PanelMain, "ceIdentifier", 8, 46, 454, 24);
  ceIdentifier->OnButtonClick = [this](TObject*) { ceIdentifierButtonClick(); };
  ceIdentifier->Button()->SetGlyph(Glyph("go-down"));
  // A name typed by hand updates the list below when the edit is left or Enter is pressed, not at
  // each letter; a name from the menu does so through its Chosen handler.
  ceIdentifier->OnExit = [this](TObject*) { FillTheSameNames(); };
  ceIdentifier->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) FillTheSameNames();
  };
  lbValueTurnOff = Placed<ui::TLabel>(this, PanelMain, "lbValueTurnOff", 8, 80, 300, 16);
  lbValueTurnOff->SetCaption("Значение параметра ZQ модели на разрыв связи:");
  ceTurnOffValue = Placed<ui::TRxCalcEdit>(this, PanelMain, "ceTurnOffValue", 8, 98, 160, 24);
  ceTurnOffValue->DecimalPlaces = 15;
  gbTheSameNames = Placed<ui::TGroupBox>(this, PanelMain, "gbTheSameNames", 8, 132, 454, 150);
  gbTheSameNames->SetCaption("Устанавливать также...");
  chkIdents = Placed<ui::TCheckListBox>(this, gbTheSameNames, "chkIdents", 8, 20, 438, 122);
  chkIdents->SetHint("Устанавливать также выделенные одноименные параметры");
  chkIdents->ShowHint = true;
  pmIdentifiers = new ui::TPopupMenu(this);
  pmIdentifiers->SetName("pmIdentifiers");
  SetActiveControl(ceIdentifier);
}

void TSimulinkIdentifierForm::ceIdentifierButtonClick() {
  PopupIdentifiers(pmIdentifiers, ceIdentifier, [this] { FillTheSameNames(); });
}

// Lists the model's other identifiers whose last name part equals that of the name in the edit,
// without regard to case. For "a.mass" the plain name is "mass": "b.Mass" is listed, "a.mass"
// itself and "b.force" are not. Ticks survive a rebuild as long as their names are listed again.
void TSimulinkIdentifierForm::FillTheSameNames() {
  // Ticks are remembered by name, since positions change when the list is rebuilt.
  std::vector<std::string> ticked;
  for (int k = 0; k < chkIdents->Items().Count(); ++k)
    if (chkIdents->Checked(k)) ticked.push_back(chkIdents->Items()[k]);
  // Cleared before the early return below, so an empty edit or a missing model leaves no names
  // that belong to an earlier text.
  chkIdents->Items().Clear();
  const std::string name = Trim(ceIdentifier->Text());
  model::TZQCustomObject* m = CurrentModel();
  if (!m || name.empty()) return;
  // The part after the last dot, or the whole name when it has none.
  const std::string plain = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
  for (const std::string& n : ModelIdentifierNames()) {
    const std::string p = n.substr(n.rfind('.') == std::string::npos ? 0 : n.rfind('.') + 1);
    if (n == name || LowerCase(p) != LowerCase(plain)) continue;
    chkIdents->Items().Add(n);
    const int k = chkIdents->Items().Count() - 1;
    for (const std::string& t : ticked)
      if (t == n) chkIdents->SetChecked(k, true);
  }
}

// Joins the edit's name and the ticked ones with ", " in the form SetOutputIdentifiers takes, the
// edit's name first: "a.mass" with "b.mass" ticked gives "a.mass, b.mass". The separator is left
// out while the text is still empty, so it cannot start with a comma.
std::string TSimulinkIdentifierForm::IdentifierNames() const {
  std::string s = Trim(ceIdentifier->Text());
  for (int k = 0; k < chkIdents->Items().Count(); ++k)
    if (chkIdents->Checked(k)) s += (s.empty() ? "" : ", ") + chkIdents->Items()[k];
  return s;
}

// Closes the dialog with mrOk only if the turned-off value reads as a number. Otherwise the
// message appears, the typed text stays for correction and the edit gets the focus. The parsed
// number is dropped; the caller passes on the text.
void TSimulinkIdentifierForm::btnOKClick() {
  double v = 0;
  if (!ReadWizardNumber(ceTurnOffValue->Text(), v)) {
    base::ShowProgramMessage(
        Format(base::LocalisedStrings(NotANumberText), {ceTurnOffValue->Text(), lbValueTurnOff->Caption(), "0"}),
        base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
    ceTurnOffValue->SetFocus();
    return;
  }
  SetModalResult(ui::mrOk);
}

// ------------------------------------------------------------ the parameter dialog

TSimulinkParIdentifierForm::TSimulinkParIdentifierForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("SimulinkParIdentifierForm");
  SetCaption("Параметр внешней библиотеки");
  Position = ui::poScreenCenter;
  SetClientSize(470, 230);
  PanelBottom = DialogButtons(this, btnOK, btnCancel, [this] { btnOKClick(); });
  rgKind = Placed<ui::TRadioGroup>(this, this, "rgKind", 8, 8, 454, 76);
  rgKind->SetCaption("Назначить...");
  rgKind->Items().Add("число");
  rgKind->Items().Add("параметр ZQ-модели");
  rgKind->SetItemIndex(0);
  // Attached after the first index is set, because the handler uses the two pages, which do not
  // exist until further down.
  rgKind->OnClick = [this](TObject*) { rgKindClick(); };
  Notebook = Placed<ui::TPanel>(this, this, "Notebook", 8, 90, 454, 96);
  Notebook->SetBevelOuter(ui::bvNone);
  PageNumber = NewPanel(this, Notebook, "PageNumber", ui::alClient);
  lbNumber = WrappedLabel(this, PageNumber, "lbNumber", 0, 4, 454, 34,
                       "Назначить параметру внешней библиотеки следующее значение:");
  edValue = Placed<ui::TEdit>(this, PageNumber, "edValue", 0, 42, 200, 24);
  edValue->SetText("0");
  // Remembers the last text that read as a number when the edit is left. After 7 and then "abc", a
  // refused OK puts "7" back, not the value the dialog started with.
  edValue->OnExit = [this](TObject*) {
    double v = 0;
    if (ReadWizardNumber(edValue->Text(), v)) LastGoodValue = edValue->Text();
  };
  // Both pages fill the same panel, so exactly one may be visible at a time; rgKindClick sees to
  // that.
  PageParameter = NewPanel(this, Notebook, "PageParameter", ui::alClient);
  lbParameter = WrappedLabel(this, PageParameter, "lbParameter", 0, 4, 454, 34,
                       "Связать параметр модели из внешней библиотеки со следующим параметром ZQ-модели:");
  ceIdentifier = Placed<ui::TComboEdit>(this, PageParameter, "ceIdentifier", 0, 42, 454, 24);
  ceIdentifier->OnButtonClick = [this](TObject*) { ceIdentifierButtonClick(); };
  ceIdentifier->Button()->SetGlyph(Glyph("go-down"));
  pmIdentifiers = new ui::TPopupMenu(this);
  pmIdentifiers->SetName("pmIdentifiers");
  // Hides the page that does not belong to the initial choice, now that both exist.
  rgKindClick();
}

void TSimulinkParIdentifierForm::rgKindClick() {
  // Every index but 1 counts as a number, so a page is shown even when no choice is set.
  // btnOKClick tests the same way.
  const bool number = rgKind->ItemIndex() != 1;
  PageNumber->SetVisible(number);
  PageParameter->SetVisible(!number);
}

void TSimulinkParIdentifierForm::ceIdentifierButtonClick() { PopupIdentifiers(pmIdentifiers, ceIdentifier, {}); }

void TSimulinkParIdentifierForm::btnOKClick() {
  double v = 0;
  // The number is checked only while its page is in use; a bad text on the hidden page does not
  // keep the user from binding an identifier.
  if (rgKind->ItemIndex() != 1 && !ReadWizardNumber(edValue->Text(), v)) {
    // Refused: the old value comes back and the dialog stays.
    base::ShowProgramMessage(
        Format(base::LocalisedStrings(NotANumberText), {edValue->Text(), lbNumber->Caption(), LastGoodValue}),
        base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
    edValue->SetText(LastGoodValue);
    edValue->SetFocus();
    return;
  }
  SetModalResult(ui::mrOk);
}

// ------------------------------------------------------------ the road to it

TSimulinkInterfaceForm* ShowExternalLibraryWizard(ui::TComponent* Owner) {
  // A window that is already open is brought forward with its unsaved edits, and Owner is then not
  // used.
  if (!SimulinkInterfaceForm) {
    SimulinkInterfaceForm = new TSimulinkInterfaceForm(Owner);
    // Closing frees the window, and its destructor clears the global pointer, so the next call
    // builds a new one with a fresh copy of the program's list.
    SimulinkInterfaceForm->OnClose = [](TObject*, ui::TCloseAction& Action) { Action = ui::caFree; };
  }
  SimulinkInterfaceForm->Show();
  SimulinkInterfaceForm->BringToFront();
  return SimulinkInterfaceForm;
}

// Destroys the window at once and drops edits that were not applied. Does nothing when no window
// is open.
void FreeExternalLibraryWizard() {
  if (TSimulinkInterfaceForm* f = SimulinkInterfaceForm) {
    // Cleared before the delete, so that code running during destruction finds no window through
    // the global pointer.
    SimulinkInterfaceForm = nullptr;
    delete f;
  }
}

// Ties the wizard to the rest of the program: a menu item that opens it, a service that refreshes
// its parameter list and a hook that frees it. Until this has run, none of the three leads here.
void InstallExternalLibraryWizard() {
  simshell::RegisterSimulationWindowsMenuItem(
      "miExternalLibraries", "Внешние библиотеки...",
      [](ui::TComponent* Owner) { ShowExternalLibraryWizard(Owner); });
  simshell::IdentChangeServices().RefreshLibraryParameterList = [] {
    // The service stays set when the window is closed, hence the test at each call.
    if (SimulinkInterfaceForm) SimulinkInterfaceForm->RefreshParameterList();
  };
  sim::FreeExternalLibraryWizard = [] { FreeExternalLibraryWizard(); };
}

}  // namespace zq::modules::extlibs
