/*
 * Shows an identifier list in a grid with tabs and lets the user edit, order, group, search, load
 * and save it. The mode decides which menu, tools and keys work: full editing in the input and
 * instrument modes, typing of values in the integrator mode, moving about in the read-only mode.
 * Commands change the list first, then FillOutPage rebuilds the grid together with fRows, which
 * ties rows to identifiers, and AfterChange reports to the owner's hooks. Tab 0 is the whole list
 * and tab n shows page n - 1, so tabs and Pages must change together.
 */
#include "model/ui/IdentifierForm.h"

#include <algorithm>
#include <cstdlib>

#include <QImage>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/IconsUnit.h"
#include "base/ui/StrEdit.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/WindowTexts.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::model {

using namespace ui;

// While true, closing a window that has CanDestroy unset hides it instead of freeing it; see
// FormClose.
bool TIdentifierForm::ModellingProgram = false;

namespace {

// The drag of a grid row; one exists while a drag runs.
class TRowDrag : public TDragObject {
  ZQ_CLASS(TRowDrag, TDragObject)
};

// Adds an item at the end of the menu. An empty shortcut text leaves it without one; GridKeyDown
// offers keys to these shortcuts before its own handling.
TMenuItem* AddMenuItem(TPopupMenu* Menu, const char* Name, const std::string& Caption, TNotifyEvent OnClick,
                       const std::string& ShortCut = {}) {
  TMenuItem* item = Menu->Items()->AddItem(Caption, std::move(OnClick));
  item->SetName(Name);
  if (!ShortCut.empty()) item->SetShortCut(TextToShortCut(ShortCut));
  return item;
}

void Separator(TPopupMenu* Menu) { Menu->Items()->AddItem("-"); }

// Asks a question by its text number, with Args filled into the text, and returns the modal result
// of the chosen button.
int Ask(int Text, std::initializer_list<TVarRec> Args, base::TMsgDlgButtons Buttons) {
  return base::ShowProgramMessage(Format(base::LocalisedStrings(Text), Args), base::mtConfirmation, Buttons, 0,
                                  false);
}

}  // namespace

// Creates the controls in dependency order. SetMode comes near the end because it touches the
// toolbar, both menus, the grid and the pin button, so all of them must exist by then.
TIdentifierForm::TIdentifierForm(TComponent* Owner) : TForm(Owner) {
  SetName("IdentifierForm");
  HelpContext = 2222;
  SetClientSize(369, 330);

  // Everything visible sits on this panel rather than on the form, so the contents can be hosted
  // by another window; FormClose looks at the panel's parent to find out.
  ParentPanel = new base::TDockedPanel(this);
  ParentPanel->SetName("ParentPanel");
  ParentPanel->SetParent(this);
  ParentPanel->SetBevelOuter(bvNone);
  ParentPanel->SetAlign(alClient);

  ToolBar = new TToolBar(this);
  ToolBar->SetName("ToolBar");
  ToolBar->SetParent(ParentPanel);
  ToolBar->SetAlign(alTop);
  // In a narrow dock the buttons go on in a second row rather than past the
  // window's edge.
  ToolBar->SetWrapable(true);
  // A button with its picture (a built-in icon) when one is named, else
  // with its caption.
  auto button = [this](const char* Name, const char* Caption, const std::string& Hint, TNotifyEvent Click,
                       const char* Icon = nullptr) {
    TSpeedButton* b = ToolBar->AddButton(Name, Icon ? "" : Caption, Hint);
    if (Icon) b->SetIconName(Icon, 16);
    b->ShowHint = true;
    b->SetFlat(true);
    b->OnClick = std::move(Click);
    return b;
  };
  auto separator = [this](const char* Name) {
    auto* s = new TBevel(this);
    s->SetName(Name);
    s->Shape = bsLeftLine;
    s->SetBounds(0, 0, 6, TToolBar::ButtonHeight);
    ToolBar->AddControl(s);
    return s;
  };
  tbtnLoadFromFile = button("tbtnLoadFromFile", "\xE2\x86\x91", UiText("Загрузить из файла", "Load from a file"),
                            [this](TObject*) { btnIdensReadClick(); }, "document-open");
  tbtnSaveToFile = button("tbtnSaveToFile", "\xE2\x86\x93", UiText("Сохранить в файл", "Save to a file"),
                          [this](TObject*) { btnIdensSaveClick(); }, "document-save");
  separator("ToolButton1");
  tbtnAdd = button("tbtnAdd", "+", UiText("Добавить идентификатор", "Add an identifier"),
                   [this](TObject*) { AddIdenExecute(); }, "list-add");
  tbtnDelete = button("tbtnDelete", "\xE2\x88\x92", UiText("Удалить идентификатор", "Delete the identifier"),
                      [this](TObject*) { DelIdenExecute(); }, "list-remove");
  separator("ToolButton2");
  tbtnAddTab = button("tbtnAddTab", "T+", UiText("Добавить новую вкладку", "Add a new tab"),
                      [this](TObject*) { CreateNewTabExecute(); }, "kinemorph/tab-new");
  tbtnDeleteTab = button("tbtnDeleteTab", "T\xE2\x88\x92", UiText("Удалить вкладку", "Delete the tab"),
                         [this](TObject*) { DeleteTabExecute(); }, "kinemorph/tab-delete");
  tbtnRenameTab = button("tbtnRenameTab", "T\xE2\x9C\x8E", UiText("Переименовать вкладку", "Rename the tab"),
                         [this](TObject*) { EditTabNameExecute(); }, "kinemorph/tab-rename");
  tbtnSetTab = button("tbtnSetTab", "T\xE2\x98\xB0",
                      UiText("Настроить идентификаторы на вкладке", "Choose the identifiers of the tab"),
                      [this](TObject*) { puSetSheetClick(); }, "kinemorph/tab-choose");
  tbtnSeparator3 = separator("tbtnSeparator3");
  // The separator and the pin button stay hidden until SetOnStayOnTop supplies a handler.
  tbtnSeparator3->SetVisible(false);
  btnAlwaysOnTop = button("btnAlwaysOnTop", "\xF0\x9F\x93\x8C",
                          UiText("Закрепить поверх всех окон", "Keep above all windows"),
                          [this](TObject*) {
                            if (fOnStayOnTop) fOnStayOnTop(this);
                          },
                          "window-unpin");
  // A group of its own with AllowAllUp makes this a toggle that can stay down or come up again.
  btnAlwaysOnTop->GroupIndex = 1;
  btnAlwaysOnTop->AllowAllUp = true;
  btnAlwaysOnTop->SetVisible(false);

  tcIdentifiers = new base::TZQTabControl(this);
  tcIdentifiers->SetName("tcIdentifiers");
  tcIdentifiers->SetParent(ParentPanel);
  tcIdentifiers->SetAlign(alClient);
  // The fixed first tab; the pages of the list follow it from tab 1 on.
  tcIdentifiers->Tabs().Add(UiText("Весь список", "Whole list"));
  tcIdentifiers->OnChange = [this](TObject*) { tcIdentifiersChange(); };

  StringGrid = new TStringGrid(this);
  StringGrid->SetName("StringGrid");
  StringGrid->SetParent(tcIdentifiers);
  StringGrid->SetAlign(alClient);
  StringGrid->SetColCount(4);
  // One header row and one body row is the least the grid holds; FillOutPage keeps to this for an
  // empty list as well.
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedCols(0);
  StringGrid->SetFixedRows(1);
  StringGrid->SetDefaultRowHeight(20);
  const int widths[4] = {91, 98, 88, 146};
  const int headers[4] = {261, 785, 335, 408};
  for (int c = 0; c < 4; ++c) {
    StringGrid->SetColWidths(c, widths[c]);
    StringGrid->SetCells(c, 0, base::LocalisedStrings(headers[c]));
  }
  TGridOptions options = StringGrid->Options();
  options.Include(goColSizing);
  options.Include(goRowSelect);
  options.Exclude(goRowSelect);
  // Cells start out locked; SetGridEditing unlocks them when an editable cell is selected.
  options.Exclude(goEditing);
  StringGrid->SetOptions(options);
  StringGrid->ShowHint = true;
  StringGrid->OnSelectCell = [this](TObject*, int ACol, int ARow, bool& CanSelect) {
    CanSelect = StringGridSelectCell(ACol, ARow);
  };
  StringGrid->OnSetEditText = [this](TObject*, int, int, const std::string&) {
    // Text that arrives while FillOutPage writes the cells is not the user's and must not count as
    // a typed value.
    if (!fFilling) fValueTyped = true;
  };
  StringGrid->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
    if (GridKeyDown(Key, Shift)) Key = 0;
  };
  StringGrid->OnKeyPress = [this](TObject*, char32_t& Key) { Key = GridKeyPress(Key); };
  StringGrid->OnDblClick = [this](TObject*) { StringGridDblClick(); };
  StringGrid->OnExit = [this](TObject*) {
    // Leaving the grid takes a value still being typed, which would otherwise wait for Enter or a
    // move to another cell.
    if (fMode == imIntegrator) TakeEditedValue(false);
  };
  StringGrid->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
    int col = -1, row = -1;
    StringGrid->MouseToCell(X, Y, col, row);
    StringGridMouseMove(col, row);
    if (Shift.Contains(ssLeft) && CanDrag && BeginRow > 0 && (fMode == imInput || fMode == imInstrument) &&
        row != BeginRow) {
      // The drag object lives on the stack, so it is valid just for the length of the BeginDrag
      // call. CanDrag is off meanwhile to keep further mouse moves from starting a second drag.
      TRowDrag drag;
      CanDrag = false;
      BeginDrag(StringGrid, &drag);
      CanDrag = true;
    }
  };
  StringGrid->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    int col = -1, row = -1;
    StringGrid->MouseToCell(X, Y, col, row);
    // Forgets the row of an earlier press. Dragging needs BeginRow above 0, so a press on the
    // header, beside the rows or with the right button cannot start one.
    BeginRow = 0;
    if (row == 0) {
      CanDrag = false;
    } else if (row > 0 && Button == mbLeft) {
      StartRowDrag(row);
    } else if (row > 0 && Button == mbRight) {
      // Moves the selection to the row under the mouse first, because the popup menu's commands
      // act on the selected identifier. A column of -1 becomes 0.
      StringGrid->FocusCell(std::max(col, 0), row);
    }
    CanDrag = true;
  };
  StringGrid->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, bool& Accept) {
    int col = -1, row = -1;
    StringGrid->MouseToCell(X, Y, col, row);
    Accept = dynamic_cast<TRowDrag*>(Source) && StringGridDragOver(row);
  };
  StringGrid->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
    int col = -1, row = -1;
    StringGrid->MouseToCell(X, Y, col, row);
    if (dynamic_cast<TRowDrag*>(Source)) StringGridDragDrop(row);
  };
  StringGrid->AcceptDrops(true);

  pupIdentifiers = new TPopupMenu(this);
  pupIdentifiers->SetName("pupIdentifiers");
  pupIdentifiers->OnPopup = [this](TObject*) { pupIdentifiersPopup(); };
  puAddIdentifier = AddMenuItem(pupIdentifiers, "puAddIdentifier",
                                UiText("Новый идентификатор...", "New identifier..."),
                                [this](TObject*) { AddIdenExecute(); }, "Ins");
  puAddList = AddMenuItem(pupIdentifiers, "puAddList",
                          UiText("Добавить из подсистемы...", "Add from a subsystem..."), [this](TObject*) {
                            if (onAddIdentList) onAddIdentList(this);
                          });
  N4 = AddMenuItem(pupIdentifiers, "N4", UiText("Вставить идентификатор...", "Insert an identifier..."),
                   [this](TObject*) { InsertIdenExecute(); }, "Shift+Ins");
  N3 = AddMenuItem(pupIdentifiers, "N3", UiText("Редактировать идентификатор...", "Edit the identifier..."),
                   [this](TObject*) { EditIdenExecute(); });
  puDeleteIdentifier = AddMenuItem(pupIdentifiers, "puDeleteIdentifier",
                                   UiText("Удалить идентификатор", "Delete the identifier"),
                                   [this](TObject*) { DelIdenExecute(); }, "Del");
  puCopyToClipboard = AddMenuItem(pupIdentifiers, "puCopyToClipboard",
                                  UiText("Копировать значение в буфер", "Copy the value"),
                                  [this](TObject*) { CopyValueClick(); }, "Ctrl+C");
  miCopyAll = AddMenuItem(pupIdentifiers, "miCopyAll",
                          UiText("Копировать таблицу в буфер обмена", "Copy the table"),
                          [this](TObject*) { CopyAllClick(); }, "Ctrl+Ins");
  miShowIdentElements = AddMenuItem(
      pupIdentifiers, "miShowIdentElements",
      UiText("Показать элементы для идентификатора...", "Show the elements of the identifier..."), [this](TObject*) {
        // The model is looked up at each click, since SetIdentifierList can put another list in
        // the window after the menu is built.
        TZQCustomObject* m = fIdentifierList ? fIdentifierList->Owner : nullptr;
        if (m && m->FonShowIdentInfo && SelectedIdentifier()) m->FonShowIdentInfo(SelectedIdentifier());
      });
  miUnUsedIdents = AddMenuItem(
      pupIdentifiers, "miUnUsedIdents",
      UiText("Список неиспользуемых идентификаторов...", "Identifiers used nowhere..."), [this](TObject*) {
        TZQCustomObject* m = fIdentifierList ? fIdentifierList->Owner : nullptr;
        if (m && m->FonShowUnusedIdent) m->FonShowUnusedIdent(SelectedIdentifier());
      });
  miShowIdentElements->SetVisible(false);
  miUnUsedIdents->SetVisible(false);
  Separator(pupIdentifiers);
  puAddSheet = AddMenuItem(pupIdentifiers, "puAddSheet", UiText("Новая вкладка", "New tab"),
                           [this](TObject*) { CreateNewTabExecute(); });
  puEditSheet = AddMenuItem(pupIdentifiers, "puEditSheet", UiText("Переименовать вкладку", "Rename the tab"),
                            [this](TObject*) { EditTabNameExecute(); });
  puSetSheet = AddMenuItem(pupIdentifiers, "puSetSheet", UiText("Настроить вкладку...", "Choose the tab's identifiers..."),
                           [this](TObject*) { puSetSheetClick(); });
  puDeleteSheet = AddMenuItem(pupIdentifiers, "puDeleteSheet", UiText("Удалить вкладку", "Delete the tab"),
                              [this](TObject*) { DeleteTabExecute(); });
  puRemoveIden = AddMenuItem(pupIdentifiers, "puRemoveIden", UiText("Удалить с вкладки", "Remove from the tab"),
                             [this](TObject*) { puRemoveIdenClick(); });
  Separator(pupIdentifiers);
  miAutoRefreshObject = AddMenuItem(pupIdentifiers, "miAutoRefreshObject",
                                    UiText("Автоматическое обновление объекта", "Refresh the model automatically"),
                                    [this](TObject*) {
                                      miAutoRefreshObject->SetChecked(!miAutoRefreshObject->Checked());
                                      // Refreshing by hand is offered while the automatic refresh
                                      // is off, so the two items are enabled in opposition.
                                      miRefreshObject->SetEnabled(!miAutoRefreshObject->Checked());
                                    });
  miAutoRefreshObject->SetChecked(true);
  miRefreshObject = AddMenuItem(pupIdentifiers, "miRefreshObject", UiText("Обновить объект", "Refresh the model"),
                                [this](TObject*) {
                                  if (onChange) onChange(fIdentifierList);
                                });
  miRefreshObject->SetEnabled(false);
  Separator(pupIdentifiers);
  puAddRWIrrIdents = AddMenuItem(
      pupIdentifiers, "puAddRWIrrIdents",
      UiText("Добавить идентификаторы неровностей", "Add the rail irregularity identifiers"), [this](TObject*) {
        auto* m = fIdentifierList ? dynamic_cast<TZQMBSObject*>(fIdentifierList->Owner) : nullptr;
        if (!m) return;
        int32_t added = m->AddRWIrrIdents();
        FillOutPage(0);
        base::ShowProgramMessage(Format(base::LocalisedStrings(2037), {IntToStr(added)}), base::mtInformation, {base::mbOK},
                                 0, false);
        // The model counts as changed only if identifiers were really added.
        if (added > 0) m->SetModified(true);
      });

  puTools = new TPopupMenu(this);
  puTools->SetName("puTools");
  puTools->OnPopup = [this](TObject*) { puToolsPopup(); };
  N5 = AddMenuItem(puTools, "N5", UiText("Назначить всем", "Equate to all"), [this](TObject*) {
    TIdentifier* id = SelectedIdentifier();
    // The null third argument tells this call apart from the selective one below, which passes the
    // identifier itself.
    if (fMode == imIntegrator && id && OnEquate) OnEquate(id->Name(), id->Value(), nullptr);
  });
  miSetSelected = AddMenuItem(puTools, "miSetSelected", UiText("Назначить выборочно...", "Equate selectively..."),
                              [this](TObject*) {
                                TIdentifier* id = SelectedIdentifier();
                                if (fMode == imIntegrator && id && OnEquateSelected)
                                  OnEquateSelected(id->Name(), id->Value(), id);
                              });
  miReadFromSubs = AddMenuItem(puTools, "miReadFromSubs", UiText("Прочитать из подсистемы...", "Read from a subsystem..."),
                               [this](TObject*) {
                                 if (OnReadFromSubs) OnReadFromSubs(this);
                               });
  IDENTMESSAGE = AddMenuItem(puTools, "IDENTMESSAGE", UiText("Сообщение IDENT_MESSAGE", "Message IDENT_MESSAGE"),
                             [this](TObject*) {
                               if (OnIdentMessage) OnIdentMessage(nullptr);
                             });
  IDENTMESSAGE->SetVisible(false);
  miCopyAll1 = AddMenuItem(puTools, "miCopyAll1", UiText("Копировать в буфер обмена", "Copy the table"),
                           [this](TObject*) { CopyAllClick(); });
  Separator(puTools);
  miAutoRefresh = AddMenuItem(puTools, "miAutoRefresh",
                              UiText("Автоматическое обновление объекта", "Refresh the model automatically"),
                              [this](TObject*) {
                                miAutoRefresh->SetChecked(!miAutoRefresh->Checked());
                                // This tick is passed on through the hook; AutoRefresh reads
                                // miAutoRefreshObject of the other menu instead.
                                if (onAutoRefreshChanged) onAutoRefreshChanged(this);
                              });
  miAutoRefresh->SetChecked(true);

  TimerSearch = new TTimer(this);
  TimerSearch->SetName("TimerSearch");
  // The timer stays off until GridKeyPress starts a search; TimerSearchTimer then ends the search
  // and stops it.
  TimerSearch->SetEnabled(false);
  TimerSearch->SetInterval(1000);
  TimerSearch->OnTimer = [this](TObject*) { TimerSearchTimer(); };

  ActionList = new TActionList(this);
  ActionList->SetName("ActionList");
  CreateNewTab = ActionList->AddAction("CreateNewTab", [this](TObject*) { CreateNewTabExecute(); });
  EditTabName = ActionList->AddAction("EditTabName", [this](TObject*) { EditTabNameExecute(); });
  DeleteTab = ActionList->AddAction("DeleteTab", [this](TObject*) { DeleteTabExecute(); });
  AddIden = ActionList->AddAction("AddIden", [this](TObject*) { AddIdenExecute(); });
  EditIden = ActionList->AddAction("EditIden", [this](TObject*) { EditIdenExecute(); });
  DelIden = ActionList->AddAction("DelIden", [this](TObject*) { DelIdenExecute(); });
  InsertIden = ActionList->AddAction("InsertIden", [this](TObject*) { InsertIdenExecute(); });
  for (TAction* a : {CreateNewTab, EditTabName, DeleteTab, AddIden, EditIden, DelIden}) a->SetEnabled(false);

  // FormCreate.
  SetCaption(base::LocalisedStrings(1374));
  // These three act on a page and the window opens on the whole list; tcIdentifiersChange enables
  // them when a page is chosen.
  for (TSpeedButton* b : {tbtnDeleteTab, tbtnRenameTab, tbtnSetTab}) b->SetEnabled(false);
  SetMode(imInput);
  // The size to which FormShow returns; StayOnTopClick renews it.
  hWidth = Width();
  hHeight = Height();
  OnShow = [this](TObject*) { FormShow(); };
  OnHide = [this](TObject*) {
    if (onHideEx) onHideEx(this);
  };
  OnClose = [this](TObject*, TCloseAction& Action) { FormClose(Action); };
  ParentPanel->onSetUnvisible = [this](TObject* Sender) {
    if (onSetUnvisible) onSetUnvisible(Sender);
  };
}

// Stops the timer and takes this window out of the list, which may live on in the other modes and
// must not point to a destroyed form. If another window has taken the list over, its OwnerForm is
// left alone.
TIdentifierForm::~TIdentifierForm() {
  MarkDestroying();
  TimerSearch->SetEnabled(false);
  if (fIdentifierList) {
    if (fIdentifierList->OwnerForm == this) fIdentifierList->OwnerForm = nullptr;
    // The calculator window's own list.
    if (fMode == imInstrument) delete fIdentifierList;
    fIdentifierList = nullptr;
  }
}

// The visibility test matters: SetMode hides the item in the instrument and read-only modes, so
// the result is false there even though the tick may still be set.
bool TIdentifierForm::AutoRefresh() const { return miAutoRefreshObject->Visible() && miAutoRefreshObject->Checked(); }

// With no tab selected the control's -1 becomes 0, the whole list.
int TIdentifierForm::TabIndex() const { return std::max(0, tcIdentifiers->TabIndex()); }

// Ignores an index outside the tabs. The change handler is called directly, so the page is
// refilled even when the index was already selected.
void TIdentifierForm::SelectTab(int Index) {
  if (Index < 0 || Index >= tcIdentifiers->Tabs().Count()) return;
  tcIdentifiers->SetTabIndex(Index);
  tcIdentifiersChange();
}

// Tab 2, for example, gives page list 1. Null stands for the whole list, and callers use it to
// skip their page step.
TListOf<TIdentifier>* TIdentifierForm::SelectedPage() const {
  return fIdentifierList && TabIndex() > 0 ? fIdentifierList->PageList(TabIndex() - 1) : nullptr;
}

// Grid row 1 is fRows[0]. The header, a row outside the grid's data and the blank row of an empty
// list give null, so callers must test the result.
TIdentifier* TIdentifierForm::RowIdentifier(int Row) const {
  return Row >= 1 && Row <= int(fRows.size()) ? fRows[size_t(Row - 1)] : nullptr;
}

void TIdentifierForm::MarkModelModified() {
  if (fIdentifierList && fIdentifierList->Owner) fIdentifierList->Owner->SetModified(true);
}

// Shows another list, or nothing for null. Both sides are linked here: this form holds the list
// and the list holds the form as OwnerForm, so the old list is released before the new one is
// taken.
void TIdentifierForm::SetIdentifierList(TIdentifierList* Value) {
  // The list shown before no longer has this window.
  if (fIdentifierList && fIdentifierList != Value && fIdentifierList->OwnerForm == this)
    fIdentifierList->OwnerForm = nullptr;
  ExtSubsystemPath.clear();
  fIdentifierList = Value;
  // The rows point to identifiers of the former list and must not outlast the switch.
  fRows.clear();
  if (!Value) {
    FillOutPage(0);
    return;
  }
  Value->OwnerForm = this;
  // Init keeps the selected tab where it can, so a new list has to be put on its first tab
  // beforehand.
  tcIdentifiers->SetTabIndex(0);
  Init();
  if (fMode == imIntegrator || fMode == imReadOnly) {
    StringGrid->SetEnabled(Value->Count() > 0);
    // Runs the selection step for the current cell by hand, so that ActiveRow, ActiveCol and the
    // editing state match the new contents.
    if (StringGrid->Row() > 0) StringGridSelectCell(StringGrid->Col(), StringGrid->Row());
  }
}

// Sets the menu, the tools and the refresh item for the mode. Switching does not refill the grid,
// and cell editing is turned off until a cell is selected again.
void TIdentifierForm::SetMode(TIdenFormMode Value) {
  fMode = Value;
  bool files = Value == imInput || Value == imInstrument;
  switch (Value) {
    case imInput:
      ToolBar->SetVisible(true);
      StringGrid->SetPopupMenu(pupIdentifiers);
      miShowIdentElements->SetVisible(true);
      miUnUsedIdents->SetVisible(true);
      miAutoRefreshObject->SetVisible(true);
      break;
    case imIntegrator:
      ToolBar->SetVisible(false);
      StringGrid->SetPopupMenu(puTools);
      miAutoRefreshObject->SetVisible(true);
      break;
    case imInstrument:
      ToolBar->SetVisible(true);
      StringGrid->SetPopupMenu(pupIdentifiers);
      miAutoRefreshObject->SetVisible(false);
      SetCaption(base::LocalisedStrings(1595));
      // The calculator window is really freed on closing, not hidden, even in the modelling
      // program; its list is deleted by the destructor.
      CanDestroy = true;
      SetOnStayOnTop([this](TObject*) { StayOnTopClick(); });
      break;
    case imReadOnly:
      StringGrid->SetPopupMenu(nullptr);
      miAutoRefreshObject->SetVisible(false);
      break;
  }
  tbtnLoadFromFile->SetVisible(files);
  tbtnSaveToFile->SetVisible(files);
  SetGridEditing(false);
  ToolBar->Realign();
}

// With an empty list there is no cell to lock, so the whole grid is enabled or disabled. Otherwise
// lifting the lock opens the current cell only if CellEditable allows it.
void TIdentifierForm::SetReadOnly(bool Value) {
  fReadOnly = Value;
  if (!fIdentifierList || fIdentifierList->Count() == 0)
    StringGrid->SetEnabled(!Value);
  else
    SetGridEditing(!Value && CellEditable(StringGrid->Col(), StringGrid->Row()));
}

void TIdentifierForm::SetOnStayOnTop(TNotifyEvent Value) {
  fOnStayOnTop = std::move(Value);
  btnAlwaysOnTop->SetVisible(true);
  tbtnSeparator3->SetVisible(true);
}

// Both options go together: with goAlwaysShowEditor the editor opens as soon as an editable cell
// is selected, without a key or a second click.
void TIdentifierForm::SetGridEditing(bool On) {
  TGridOptions options = StringGrid->Options();
  if (On) {
    options.Include(goEditing);
    options.Include(goAlwaysShowEditor);
  } else {
    options.Exclude(goEditing);
    options.Exclude(goAlwaysShowEditor);
  }
  StringGrid->SetOptions(options);
}

// A value can be typed over only in the integrator mode, in column 1 and for a numeric identifier,
// since an expression is computed. The owner can refuse single identifiers through
// OnGetEnabledIdent; without that hook they are allowed.
bool TIdentifierForm::CellEditable(int ACol, int ARow) const {
  if (fMode != imIntegrator || ACol != 1) return false;
  TIdentifier* id = RowIdentifier(ARow);
  return id && id->Numerical() && (!OnGetEnabledIdent || OnGetEnabledIdent(id));
}

// Rebuilds the tabs from the list's pages, then the grid. The first tab is kept. A selection that
// no longer exists falls back to it: with tab 3 selected and a list of one page, two tabs remain
// and tab 0 is shown.
void TIdentifierForm::Init() {
  TStrings& tabs = tcIdentifiers->Tabs();
  int selected = TabIndex();
  while (tabs.Count() > 1) tabs.Delete(tabs.Count() - 1);
  if (fIdentifierList)
    for (int p = 0; p < fIdentifierList->Pages.Count(); ++p) tabs.Add(fIdentifierList->Pages[p]);
  tcIdentifiers->SetTabIndex(selected < tabs.Count() ? selected : 0);
  FillOutPage(TabIndex());
}

// Rebuilds fRows and the grid together, which keeps row r on fRows[r - 1]. A typed value not yet
// taken is dropped, so TakeEditedValue must run before this when the value counts.
void TIdentifierForm::FillOutPage(int PageIndex) {
  if (PageIndex < 0 || PageIndex >= tcIdentifiers->Tabs().Count()) return;
  // While set, the cell writes and the selection moves they cause are not treated as the user's.
  fFilling = true;
  fValueTyped = false;
  TIdentifierPageRows rows;
  if (fIdentifierList) rows = IdentifierPageRows(*fIdentifierList, PageIndex, OnGetSpecialNumeric);
  fRows = rows.Identifiers;
  int n = int(rows.Cells.size());
  // Five identifiers need six rows with the header; none still need two, and the one body row is
  // blanked below.
  StringGrid->SetRowCount(std::max(2, n + 1));
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < 4; ++c) StringGrid->SetCells(c, r + 1, rows.Cells[size_t(r)][size_t(c)]);
  if (n == 0)
    for (int c = 0; c < 4; ++c) StringGrid->SetCells(c, 1, {});
  fFilling = false;
}

void TIdentifierForm::RefreshValues() { FillOutPage(TabIndex()); }

// Ignores a cell outside the grid. The active cell is recorded here as well, so TakeEditedValue
// knows which row is being left next.
void TIdentifierForm::InitSelection(int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= StringGrid->ColCount() || ARow >= StringGrid->RowCount()) return;
  StringGrid->FocusCell(ACol, ARow);
  ActiveCol = ACol;
  ActiveRow = ARow;
}

// Looks on the current tab first, so the user stays on a page that holds the name; case does not
// matter. Otherwise it goes to the whole list and searches again. An unknown name thus ends on the
// first tab with no new selection.
void TIdentifierForm::ShowIdentifier(const std::string& AName) {
  auto select = [&]() {
    for (size_t r = 0; r < fRows.size(); ++r)
      if (SameText(fRows[r]->Name(), AName)) {
        InitSelection(std::max(0, StringGrid->Col()), int(r) + 1);
        return true;
      }
    return false;
  };
  // On the first tab the whole list has already been searched, so a second pass could find nothing
  // more.
  if (select() || TabIndex() == 0) return;
  SelectTab(0);
  select();
}

void TIdentifierForm::IdentRemove(TIdentifier* Ident) {
  if (!fIdentifierList || !Ident) return;
  RemoveIdentifierEverywhere(*fIdentifierList, Ident);
  FillOutPage(TabIndex());
}

// Remembers the change, which FormClose asks about, whether or not the model is refreshed now.
// ForceChange reports it even with the automatic refresh off.
void TIdentifierForm::AfterChange(bool ForceChange) {
  fChanged = true;
  if ((ForceChange || AutoRefresh()) && onChange) onChange(fIdentifierList);
}

// The new identifier joins the list before its dialog opens, so cancelling has to take it out
// again. It goes on the current page only after it was accepted.
void TIdentifierForm::AddIdenExecute() {
  if (!fIdentifierList) return;
  MarkModelModified();
  if (fMode != imInput && fMode != imInstrument) return;
  auto* ident = new TIdentifier(fIdentifierList);
  fIdentifierList->Identifiers.Add(ident);
  TIdentifierModify r = ident->Modify(maName, immAdd);
  if (r == imNoModify) {
    RemoveIdentifierEverywhere(*fIdentifierList, ident);
    FillOutPage(TabIndex());
    return;
  }
  if (TListOf<TIdentifier>* page = SelectedPage()) page->Add(ident);
  if (r == imModified) fIdentifierList->CorrectDepending();
  FillOutPage(TabIndex());
  // The imMultyModified result reports to the owner even when the automatic refresh is off; a
  // plain change follows the setting.
  AfterChange(r == imMultyModified && onChange);
}

// Puts a new identifier before the selected one. On the whole list, row 3 means index 2. On a page
// the rows do not match list positions, so the index of the selected identifier in the list is
// used.
void TIdentifierForm::InsertIdenExecute() {
  if (!fIdentifierList) return;
  int row = StringGrid->Row();
  int pos = row - 1;
  if (TabIndex() > 0)
    if (TIdentifier* at = RowIdentifier(row); at && fIdentifierList->IndexOf(at) >= 0)
      pos = fIdentifierList->IndexOf(at);
  // Keeps the index within the list: with no identifiers, the blank row 1 gives 0.
  pos = std::clamp(pos, 0, fIdentifierList->Count());
  auto* ident = new TIdentifier(fIdentifierList);
  fIdentifierList->Identifiers.Insert(pos, ident);
  if (ident->Modify(maName, immInsert) == imNoModify) {
    RemoveIdentifierEverywhere(*fIdentifierList, ident);
    FillOutPage(TabIndex());
    return;
  }
  // The page has its own order, so the place there comes from the grid row and not from pos.
  if (TListOf<TIdentifier>* page = SelectedPage()) page->Insert(std::clamp(row - 1, 0, page->Count()), ident);
  FillOutPage(TabIndex());
  AfterChange();
}

// Opens the dialog at the given box and passes a change on to the dependent identifiers, the grid
// and the hooks. It does not test the list or Ident for null; both callers do that first.
void TIdentifierForm::IdenModify(TIdentifier* Ident, TIdenModifyActive Active, bool FromDblClick) {
  TIdentifierModify r = Ident->Modify(Active, immEdit);
  bool changed = r != imNoModify;
  if (changed) {
    fIdentifierList->CorrectDepending();
    FillOutPage(TabIndex());
  }
  // Runs whenever the dialog was opened at the name, even if nothing changed, so the hook must
  // cope with an unchanged name.
  if (Active == maName && OnRenameIdentifier) OnRenameIdentifier(Ident);
  if (!changed) return;
  fChanged = true;
  if (FromDblClick && OnEquateSelected) OnEquateSelected(Ident->Name(), Ident->Value(), Ident);
  if (AutoRefresh()) {
    if (onChange) onChange(fIdentifierList);
    // The refresh may have altered values, so the rows filled before it are read again.
    if (FromDblClick) FillOutPage(TabIndex());
  }
}

void TIdentifierForm::EditIdenExecute() {
  if (!fIdentifierList || (fMode != imInput && fMode != imInstrument)) return;
  // With nothing to edit, the command adds an identifier instead.
  if (fIdentifierList->Count() == 0) {
    AddIdenExecute();
    return;
  }
  TIdentifier* ident = SelectedIdentifier();
  if (!ident) return;
  int col = StringGrid->Col();
  // Column 0 opens the dialog at the name and column 3 at the comment; columns 1 and 2 both lead
  // to the expression.
  IdenModify(ident, col == 0 ? maName : col == 3 ? maComment : maExpression, false);
}

void TIdentifierForm::StringGridDblClick() {
  // Keeps a mouse move during the double click from starting a row drag; the next press in the
  // grid turns dragging on again.
  CanDrag = false;
  if (!fIdentifierList || (fMode != imInput && fMode != imInstrument)) return;
  if (fIdentifierList->Count() == 0) {
    AddIdenExecute();
    return;
  }
  if (TIdentifier* ident = SelectedIdentifier()) {
    int col = StringGrid->Col();
    IdenModify(ident, col == 0 ? maName : col == 3 ? maComment : maExpression, true);
  }
}

void TIdentifierForm::DelIdenExecute() {
  if (!fIdentifierList || (fMode != imInput && fMode != imInstrument)) return;
  TIdentifier* ident = SelectedIdentifier();
  if (!ident) return;
  // The question and the removal happen in this call, which is also given the owner's hook. Do not
  // use ident after it; a false result leaves the grid as it is.
  if (!DeleteIdentifierAsked(*fIdentifierList, ident, [this](TIdentifier* Id) {
        if (OnDeleteIdentifier) OnDeleteIdentifier(Id);
      }))
    return;
  FillOutPage(TabIndex());
  AfterChange();
}

void TIdentifierForm::CreateNewTabExecute() {
  if (!fIdentifierList) return;
  base::TStringEdit edit;
  edit.SetFormCaption(base::LocalisedStrings(337));
  edit.Value = base::LocalisedStrings(368);
  if (!edit.Modify()) return;
  MarkModelModified();
  // Each page entry carries its own identifier list, created here and deleted by hand in
  // DeleteTabExecute. The entry and the tab are added together to keep tab n on page n - 1.
  fIdentifierList->Pages.AddObject(edit.Value, new TListOf<TIdentifier>);
  tcIdentifiers->Tabs().Add(edit.Value);
  SelectTab(tcIdentifiers->Tabs().Count() - 1);
}

// The whole-list tab cannot be renamed. The name is kept twice, in Pages and on the tab, and both
// are written.
void TIdentifierForm::EditTabNameExecute() {
  int tab = TabIndex();
  if (!fIdentifierList || tab == 0) return;
  base::TStringEdit edit;
  edit.SetFormCaption(base::LocalisedStrings(338));
  edit.Value = tcIdentifiers->Tabs()[tab];
  if (edit.Modify()) {
    fIdentifierList->Pages[tab - 1] = edit.Value;
    tcIdentifiers->Tabs().Put(tab, edit.Value);
  }
  MarkModelModified();
}

void TIdentifierForm::DeleteTabExecute() {
  int tab = TabIndex();
  if (!fIdentifierList || tab == 0) return;
  if (Ask(346, {tcIdentifiers->Tabs()[tab]}, {base::mbYes, base::mbNo}) != mrYes) return;
  // The page's list goes first, while its entry still holds the pointer to it.
  delete fIdentifierList->PageList(tab - 1);
  fIdentifierList->Pages.Delete(tab - 1);
  tcIdentifiers->Tabs().Delete(tab);
  // The tab that moves into the gap is selected, or the one before it at the end: of three tabs,
  // deleting tab 2 leaves two and selects tab 1, while deleting tab 1 shows the former tab 2 in
  // its place.
  SelectTab(tab >= tcIdentifiers->Tabs().Count() ? tab - 1 : tab);
  MarkModelModified();
}

// Lets the user choose a page's identifiers in two lists: left those off the page, right those on
// it. Nothing changes unless the dialog ends with OK. Names link the lists to the identifiers.
void TIdentifierForm::puSetSheetClick() {
  int tab = TabIndex();
  TListOf<TIdentifier>* page = SelectedPage();
  if (!page || fIdentifierList->Count() == 0) return;
  TDualListForm chooser(this);
  chooser.SetCaption(base::LocalisedStrings(856));
  chooser.btnCancel->SetCaption(base::LocalisedStrings(852));
  chooser.btnHelp->SetCaption(base::LocalisedStrings(853));
  chooser.LeftLabel->SetCaption(tcIdentifiers->Tabs()[0]);
  chooser.RightLabel->SetCaption(tcIdentifiers->Tabs()[tab]);
  std::vector<std::string> left, right;
  for (TIdentifier* id : fIdentifierList->Identifiers)
    (page->IndexOf(id) >= 0 ? right : left).push_back(id->Name());
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  for (auto& s : left) chooser.LeftList->Items().Add(s);
  for (auto& s : right) chooser.RightList->Items().Add(s);
  if (chooser.ShowModal() != mrOk) return;
  // The page is built anew in the order of the whole list; the sorted order in the dialog is for
  // reading, and an earlier order of the page is not kept.
  page->Clear();
  for (TIdentifier* id : fIdentifierList->Identifiers)
    if (chooser.RightList->Items().IndexOf(id->Name()) >= 0) page->Add(id);
  FillOutPage(tab);
  MarkModelModified();
}

// Takes the identifier off the page alone; it stays in the whole list and on other pages.
void TIdentifierForm::puRemoveIdenClick() {
  TListOf<TIdentifier>* page = SelectedPage();
  TIdentifier* ident = SelectedIdentifier();
  if (!page || !ident) return;
  page->Remove(ident);
  FillOutPage(TabIndex());
}

// Refills the grid and allows deleting, renaming and choosing for pages but not for the whole
// list.
void TIdentifierForm::tcIdentifiersChange() {
  FillOutPage(TabIndex());
  bool onPage = TabIndex() > 0;
  for (TSpeedButton* b : {tbtnDeleteTab, tbtnRenameTab, tbtnSetTab}) b->SetEnabled(onPage);
}

// The items are set each time the menu opens, so they follow the current tab, list and hooks.
void TIdentifierForm::pupIdentifiersPopup() {
  bool onPage = TabIndex() > 0;
  bool any = fIdentifierList && fIdentifierList->Count() > 0;
  TListOf<TIdentifier>* page = SelectedPage();
  puAddList->SetEnabled(bool(onAddIdentList));
  puDeleteSheet->SetEnabled(onPage);
  puEditSheet->SetEnabled(onPage);
  puSetSheet->SetEnabled(onPage && any);
  puRemoveIden->SetEnabled(page && page->Count() > 0);
  // Rail irregularity identifiers belong to models with rail wheels, which
  // this model object does not have yet.
  if (fIdentifierList && fIdentifierList->Owner) puAddRWIrrIdents->SetVisible(false);
}

// The two equating items follow the selected identifier when all three hooks are set; otherwise
// their visibility is left as it was. Reading from a subsystem needs a path, which
// SetIdentifierList clears.
void TIdentifierForm::puToolsPopup() {
  if (OnEquate && OnEquateSelected && OnShouldEquate) {
    TIdentifier* id = SelectedIdentifier();
    bool should = id && OnShouldEquate(id->Name());
    N5->SetVisible(should);
    miSetSelected->SetVisible(should);
  }
  miReadFromSubs->SetVisible(!ExtSubsystemPath.empty());
}

void TIdentifierForm::btnIdensSaveClick() {
  if (!fIdentifierList || (fMode != imInput && fMode != imInstrument)) return;
  std::string dir = ExtractFileDir(fFileName), name = ExtractFileName(fFileName);
  if (!base::SelectFileToSave(dir, name, "*.clc", 0)) return;
  // The chosen name is kept only after the dialog was accepted, and it is the proposal for the
  // next load or save.
  fFileName = dir + "/" + name;
  fIdentifierList->SaveToFile(fFileName);
  // Saved contents need no question on closing.
  fChanged = false;
  MarkModelModified();
}

void TIdentifierForm::btnIdensReadClick() {
  if (!fIdentifierList || (fMode != imInput && fMode != imInstrument)) return;
  std::string dir = ExtractFileDir(fFileName), name = ExtractFileName(fFileName);
  if (!base::SelectFileToOpen(dir, name, "*.clc", {}, true, 0)) return;
  fFileName = dir + "/" + name;
  fIdentifierList->Read(fFileName);
  // Loading may bring other pages and identifiers, so the tabs are rebuilt as well and fRows gets
  // the new pointers.
  Init();
  fChanged = false;
}

void TIdentifierForm::CopyValueClick() {
  if (TIdentifier* id = SelectedIdentifier()) Clipboard().SetAsText(IdentifierCopyValue(id));
}

void TIdentifierForm::CopyAllClick() {
  std::vector<TIdentifierRowCells> rows;
  // Starts at row 0, so the column headings are copied along with the rows.
  for (int r = 0; r < StringGrid->RowCount(); ++r) {
    TIdentifierRowCells c;
    for (int k = 0; k < 4; ++k) c[size_t(k)] = StringGrid->Cells(k, r);
    rows.push_back(c);
  }
  Clipboard().SetAsText(IdentifierTableText(rows));
}

// Takes over the name, value and comment of a foreign identifier as a new numeric one at the end
// of the list; an expression is not carried over. A name already in the list is refused with a
// message.
void TIdentifierForm::AddExternalIdentfier(TIdentifier* Ident) {
  if (!fIdentifierList || !Ident) return;
  if (fIdentifierList->FindByName(Ident->Name())) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(331), {Ident->Name()}), base::mtError, {base::mbOK}, 0,
                             false);
    return;
  }
  TIdentifier* added = fIdentifierList->AddIdentifier(Ident->Name(), Ident->Value(), true, posLast, Ident->comment);
  if (TListOf<TIdentifier>* page = SelectedPage()) page->Add(added);
  MarkModelModified();
  FillOutPage(TabIndex());
}

// Returns true when the key is used up, and the grid's handler then sets it to 0. What is left
// over returns false and goes on to the grid.
bool TIdentifierForm::GridKeyDown(uint16_t& Key, TShiftState Shift) {
  switch (fMode) {
    case imInput:
    case imInstrument: {
      if (Key == VK_RETURN) {
        EditIdenExecute();
        return true;
      }
      // The popup menu's shortcuts first, as its items would run them.
      if (pupIdentifiers->IsShortCut(Key, Shift)) return true;
      if (Key == VK_INSERT) {
        // Reached for combinations the menu did not take, such as Alt+Ins, which has no menu item
        // and inserts like Shift+Ins.
        if (Shift.Contains(ssShift) || Shift.Contains(ssAlt))
          InsertIdenExecute();
        else if (Shift.Contains(ssCtrl))
          Clipboard().SetAsText(StringGrid->Cells(StringGrid->Col(), StringGrid->Row()));
        else
          AddIdenExecute();
        return true;
      }
      if (Key == VK_DELETE) {
        DelIdenExecute();
        return true;
      }
      if (Key == 'C' && Shift.Contains(ssCtrl)) {
        Clipboard().SetAsText(StringGrid->Cells(StringGrid->Col(), StringGrid->Row()));
        return true;
      }
      return false;
    }
    case imIntegrator:
      if (puTools->IsShortCut(Key, Shift)) return true;
      if (Key == VK_RETURN) {
        TakeEditedValue(true);
        return true;
      }
      return false;
    case imReadOnly:
      // Just the arrows, Page Up, Page Down, Home and End pass; other keys are swallowed so that
      // nothing can be changed.
      return Key != VK_UP && Key != VK_DOWN && Key != VK_LEFT && Key != VK_RIGHT && Key != VK_PRIOR &&
             Key != VK_NEXT && Key != VK_HOME && Key != VK_END;
  }
  return false;
}

// Returns the character the grid should get, or 0 to swallow it. Control characters pass. In an
// editable value cell only characters fit for a value pass; in the comment column all do;
// elsewhere typing searches for an identifier.
char32_t TIdentifierForm::GridKeyPress(char32_t Key) {
  if (!fIdentifierList || Key < 32) return Key;
  bool typingValue = fMode == imIntegrator && CellEditable(StringGrid->Col(), StringGrid->Row()) && !fReadOnly;
  if (typingValue) return TypedValueCharAllowed(Key) ? Key : 0;
  if (StringGrid->Col() == 3) return Key;
  // A running timer is not restarted, so its 1000 ms count from the key that started it and not
  // from the last one.
  if (!TimerSearch->Enabled()) TimerSearch->SetEnabled(true);
  int row = Search.Type(*fIdentifierList, Key, TabIndex(), StringGrid->Row());
  if (row > 0) InitSelection(std::max(0, StringGrid->Col()), row);
  return 0;
}

void TIdentifierForm::TimerSearchTimer() {
  Search.Expire();
  TimerSearch->SetEnabled(false);
}

// Writes a typed value into its identifier and tells the hooks. False means the text was refused,
// and StringGridSelectCell then keeps the user in the cell. With nothing typed, or in other modes,
// it returns true at once.
bool TIdentifierForm::TakeEditedValue(bool OnEnter) {
  if (!fValueTyped || fMode != imIntegrator) return true;
  // Enter refers to the selected row. When the cell is being left, ActiveRow still names the row
  // that was typed in.
  int row = OnEnter ? StringGrid->Row() : ActiveRow;
  TIdentifier* ident = RowIdentifier(row);
  if (!ident) {
    fValueTyped = false;
    return true;
  }
  std::string text = Trim(StringGrid->Cells(1, row));
  TTypedValue r = TakeTypedValue(ident, text);
  if (r == TTypedValue::Refused) return false;
  // Cleared before the hooks run, so a loss of focus they cause does not take the same value
  // twice.
  fValueTyped = false;
  if (r == TTypedValue::Unchanged) return true;
  fChanged = true;
  bool equated = false;
  if (OnEquateSelected) equated = OnEquateSelected(ident->Name(), ident->Value(), ident);
  // The refresh is left out in one case: after Enter, when OnEquateSelected returned true. Leaving
  // the cell refreshes even then, provided the automatic refresh is on.
  if (AutoRefresh() && onChange && (!OnEnter || !OnEquateSelected || !equated)) onChange(fIdentifierList);
  FillOutPage(TabIndex());
  if (onChangeEx) onChangeEx(ident);
  return true;
}

// Decides whether the grid may move to a cell. In the integrator mode the value typed in the old
// cell is taken first, and a refused one blocks the move; then editing is set for the new cell.
bool TIdentifierForm::StringGridSelectCell(int ACol, int ARow) {
  // Moves caused by refilling are let through without recording them as the active cell.
  if (fFilling) return true;
  if (fMode == imIntegrator) {
    if (ARow != ActiveRow || ACol != ActiveCol)
      if (!TakeEditedValue(false)) return false;
    SetGridEditing(CellEditable(ACol, ARow) && !fReadOnly);
  }
  ActiveRow = ARow;
  ActiveCol = ACol;
  return true;
}

void TIdentifierForm::StringGridMouseMove(int ACol, int ARow) {
  // The hint is built again only when the mouse enters another cell, not at each move within one.
  if (ACol == OldCol && ARow == OldRow) return;
  OldCol = ACol;
  OldRow = ARow;
  StringGrid->SetHint(IdentifierHint(RowIdentifier(ARow)));
}

void TIdentifierForm::StartRowDrag(int Row) {
  if ((fMode != imInput && fMode != imInstrument) || Row < 1 || !CanDrag) return;
  BeginRow = Row;
}

// Tells whether the dragged row may be dropped on Row; the drag-over display and the drop itself
// both ask here.
bool TIdentifierForm::StringGridDragOver(int Row) {
  // Rows are positions in the whole list: reordering is offered on the
  // first tab only.
  if (!fIdentifierList || TabIndex() != 0 || BeginRow < 1 || Row < 1 || Row == BeginRow) return false;
  if (BeginRow > fIdentifierList->Count() || Row > fIdentifierList->Count()) return false;
  // Grid rows count from 1 and list positions from 0: dragging row 4 onto row 2 asks about moving
  // 3 to 1.
  return CanMoveIdentifier(*fIdentifierList, BeginRow - 1, Row - 1);
}

void TIdentifierForm::StringGridDragDrop(int Row) {
  // Tested again at the drop, because the row under the mouse decides and MoveIdentifier needs
  // valid positions.
  if (!StringGridDragOver(Row)) return;
  MoveIdentifier(*fIdentifierList, BeginRow - 1, Row - 1);
  FillOutPage(TabIndex());
  AfterChange();
}

void TIdentifierForm::StayOnTopClick() {
  // Keeps the size before the window style changes, so FormShow can restore it if the form is
  // shown anew.
  hWidth = Width();
  hHeight = Height();
  AlwaysOnTop = !AlwaysOnTop;
  if (base::IconsDataModule && base::IconsDataModule->GeneralList)
    btnAlwaysOnTop->SetImage(base::IconsDataModule->GeneralList, AlwaysOnTop ? 59 : 58);
  SetFormStyle(AlwaysOnTop ? fsStayOnTop : fsMDIChild);
  btnAlwaysOnTop->SetDown(AlwaysOnTop);
}

// The owner's hook runs first, so the kept size wins over a size the hook may have set; the
// position stays.
void TIdentifierForm::FormShow() {
  if (onShowEx) onShowEx(this);
  if (hWidth > 0 && hHeight > 0) SetBounds(Left(), Top(), hWidth, hHeight);
}

// Decides by case, in this order: docked contents stay, the modelling program's windows hide, a
// changed calculator asks about saving, and the rest is freed.
void TIdentifierForm::FormClose(TCloseAction& Action) {
  TWinControl* host = ParentPanel->Parent();
  // The contents sit in a foreign host that is neither this form nor a plain panel, so closing is
  // refused.
  if (host && host != this && !dynamic_cast<TPanel*>(host)) {
    Action = caNone;
    return;
  }
  if (ModellingProgram && !CanDestroy) {
    Action = caHide;
    return;
  }
  if (fMode == imInstrument && fChanged) {
    int answer = Ask(343, {}, {base::mbYes, base::mbNo, base::mbCancel});
    if (answer == mrCancel) {
      Action = caNone;
      return;
    }
    if (answer == mrYes) btnIdensSaveClick();
  }
  Action = caFree;
  // Gives the owner the chance to drop its pointer before the form is freed.
  if (OnDestroyWindow) OnDestroyWindow(this);
}

// ---------------------------------------------------------------- TDualListForm

TDualListForm::TDualListForm(TComponent* Owner) : TForm(Owner) {
  // Both lists allow several selected lines, which MoveSelected carries over in one step. OK and
  // Cancel close through their ModalResult; the caller reads RightList afterwards and sets the
  // Cancel and Help captions.
  SetName("DualListForm");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  SetClientSize(430, 300);
  auto place = [this](auto* c, const char* Name, int L, int T, int W, int H) {
    c->SetName(Name);
    c->SetParent(this);
    c->SetBounds(L, T, W, H);
    return c;
  };
  LeftLabel = place(new TLabel(this), "LeftLabel", 8, 8, 170, 16);
  RightLabel = place(new TLabel(this), "RightLabel", 252, 8, 170, 16);
  LeftList = place(new TListBox(this), "LeftList", 8, 28, 170, 220);
  RightList = place(new TListBox(this), "RightList", 252, 28, 170, 220);
  LeftList->SetMultiSelect(true);
  RightList->SetMultiSelect(true);
  btnRight = place(new TButton(this), "btnRight", 190, 90, 50, 26);
  btnRight->SetCaption(">");
  btnRight->OnClick = [this](TObject*) { MoveSelected(true); };
  btnLeft = place(new TButton(this), "btnLeft", 190, 130, 50, 26);
  btnLeft->SetCaption("<");
  btnLeft->OnClick = [this](TObject*) { MoveSelected(false); };
  btnOK = place(new TButton(this), "btnOK", 166, 262, 80, 28);
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  btnOK->ModalResult = mrOk;
  btnCancel = place(new TButton(this), "btnCancel", 254, 262, 80, 28);
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  btnHelp = place(new TButton(this), "btnHelp", 342, 262, 80, 28);
}

// Moves the selected lines to the other list and keeps that list sorted. Moving b and c to a list
// of a and d gives a, b, c, d.
void TDualListForm::MoveSelected(bool ToRight) {
  TListBox* from = ToRight ? LeftList : RightList;
  TListBox* to = ToRight ? RightList : LeftList;
  std::vector<std::string> moved;
  // Runs from the end, since deleting a line shifts those after it and a forward loop would skip
  // some.
  for (int i = from->Items().Count() - 1; i >= 0; --i)
    if (from->Selected(i)) {
      moved.push_back(from->Items()[i]);
      from->Items().Delete(i);
    }
  std::vector<std::string> all;
  for (int i = 0; i < to->Items().Count(); ++i) all.push_back(to->Items()[i]);
  all.insert(all.end(), moved.begin(), moved.end());
  std::sort(all.begin(), all.end());
  // The target is refilled as a whole because the moved lines may belong between the existing
  // ones.
  to->Items().Clear();
  for (auto& s : all) to->Items().Add(s);
}

}  // namespace zq::model
