#pragma once
// The identifier list window: one identifier list as a grid of name, value
// or expression, value and comment, a tab for the whole list and one per
// named page. Four modes: the modelling environment (imInput: create, edit,
// reorder, delete, pages, identifier files), the identifier panels of the
// simulation windows (imIntegrator: values of numeric identifiers are typed
// in), a calculator window that owns its list (imInstrument) and a
// read-only view (imReadOnly).
//
// The window computes nothing itself: edits go through TIdentifier::Modify
// and the list's operations (model/elements/IdentifierWindowLogic.h), and
// what the program must do after a change is asked through the events.
//
// A window that shows a list is the list's OwnerForm (the identifier
// dialog centres on it); it stops being so when it shows another list or is
// destroyed.

#include <functional>
#include <string>

#include "base/ui/ZQComps.h"
#include "model/elements/IdentifierWindowLogic.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::model {

enum TIdenFormMode : int { imInput = 0, imIntegrator = 1, imInstrument = 2, imReadOnly = 3 };

using TIdentModificationEvent = std::function<bool(const std::string& IdentName, double Value, TIdentifier* Ident)>;
using TONEquate = std::function<bool(const std::string& Name)>;
using TPointerBoolean = std::function<bool(TIdentifier* P)>;
using TPointerString = std::function<std::string(TIdentifier* P)>;

class TIdentifierForm : public ui::TForm {
  ZQ_CLASS(TIdentifierForm, ui::TForm)
 public:
  explicit TIdentifierForm(ui::TComponent* Owner);
  ~TIdentifierForm() override;

  TIdentifierList* IdentifierList() const { return fIdentifierList; }
  void SetIdentifierList(TIdentifierList* Value);
  TIdenFormMode Mode() const { return fMode; }
  void SetMode(TIdenFormMode Value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value);
  bool Changed() const { return fChanged; }
  void SetChanged(bool Value) { fChanged = Value; }
  // Adds a numeric identifier with the name, value and comment of Ident
  // (331 when the list has that name already).
  void AddExternalIdentfier(TIdentifier* Ident);
  void SetOnStayOnTop(ui::TNotifyEvent Value);

  // Rebuilds the tabs (one per page) and fills the grid.
  void Init();
  void FillOutPage(int PageIndex);
  void RefreshValues();
  void ShowIdentifier(const std::string& AName);
  void InitSelection(int ACol, int ARow);
  void IdentRemove(TIdentifier* Ident);

  // ---- commands
  void AddIdenExecute();
  void InsertIdenExecute();
  void EditIdenExecute();
  void DelIdenExecute();
  void CreateNewTabExecute();
  void EditTabNameExecute();
  void DeleteTabExecute();
  void puSetSheetClick();
  void puRemoveIdenClick();
  void btnIdensSaveClick();
  void btnIdensReadClick();
  void CopyValueClick();
  void CopyAllClick();
  void StringGridDblClick();
  void pupIdentifiersPopup();
  void puToolsPopup();
  // The selected tab (0: the whole list).
  int TabIndex() const;
  void SelectTab(int Index);

  // ---- grid input
  // A key in the grid as StringGridKeyDown sees it (true: swallowed).
  bool GridKeyDown(uint16_t& Key, ui::TShiftState Shift);
  // A typed character (search or value typing); returns it or 0.
  char32_t GridKeyPress(char32_t Key);
  // Selecting a cell; false keeps the selection where it is.
  bool StringGridSelectCell(int ACol, int ARow);
  // The hint of the cell under the mouse.
  void StringGridMouseMove(int ACol, int ARow);
  // A drag of the grid's rows: started at row BeginRow, accepted over and
  // dropped on row Row.
  void StartRowDrag(int Row);
  bool StringGridDragOver(int Row);
  void StringGridDragDrop(int Row);
  // The identifier of a grid row of the selected tab (null for none).
  TIdentifier* RowIdentifier(int Row) const;
  // The search timer fired.
  void TimerSearchTimer();

  // ---- controls
  base::TDockedPanel* ParentPanel;
  ui::TToolBar* ToolBar;
  ui::TSpeedButton* tbtnLoadFromFile;
  ui::TSpeedButton* tbtnSaveToFile;
  ui::TSpeedButton* tbtnAdd;
  ui::TSpeedButton* tbtnDelete;
  ui::TSpeedButton* tbtnAddTab;
  ui::TSpeedButton* tbtnDeleteTab;
  ui::TSpeedButton* tbtnRenameTab;
  ui::TSpeedButton* tbtnSetTab;
  ui::TBevel* tbtnSeparator3;
  ui::TSpeedButton* btnAlwaysOnTop;
  base::TZQTabControl* tcIdentifiers;
  ui::TStringGrid* StringGrid;
  ui::TPopupMenu* pupIdentifiers;
  ui::TMenuItem *puAddIdentifier, *puAddList, *N4, *N3, *puDeleteIdentifier, *puCopyToClipboard, *miCopyAll,
      *miShowIdentElements, *miUnUsedIdents, *puAddSheet, *puEditSheet, *puSetSheet, *puDeleteSheet, *puRemoveIden,
      *miAutoRefreshObject, *miRefreshObject, *puAddRWIrrIdents;
  ui::TPopupMenu* puTools;
  ui::TMenuItem *N5, *miSetSelected, *miReadFromSubs, *IDENTMESSAGE, *miCopyAll1, *miAutoRefresh;
  ui::TTimer* TimerSearch;
  ui::TActionList* ActionList;
  ui::TAction *CreateNewTab, *EditTabName, *DeleteTab, *AddIden, *EditIden, *DelIden, *InsertIden;

  // ---- state
  bool AlwaysOnTop = false;
  int OldRow = -1, OldCol = -1;
  int hWidth = 0, hHeight = 0;
  int ActiveRow = 0, ActiveCol = 0;
  int BeginRow = 0;
  bool CanDrag = true;
  std::string ExtSubsystemPath;
  bool CanDestroy = false;
  std::string fFileName;
  TIdentifierSearch Search;

  // ---- events
  ui::TNotifyEvent OnDestroyWindow;
  TIdentModificationEvent OnEquate;
  TIdentModificationEvent OnEquateSelected;
  ui::TNotifyEvent OnIdentMessage;
  ui::TNotifyEvent onAddIdentList;
  TONEquate OnShouldEquate;
  ui::TNotifyEvent OnReadFromSubs;
  ui::TNotifyEvent OnDragPanel;  // no editor follows the panel's drag: left empty on purpose
  ui::TNotifyEvent OnDeleteIdentifier;
  ui::TNotifyEvent OnRenameIdentifier;
  ui::TNotifyEvent onSetUnvisible;
  ui::TNotifyEvent onHideEx;
  ui::TNotifyEvent onShowEx;  // the editor follows only the hiding: left empty on purpose
  ui::TNotifyEvent onAutoRefreshChanged;
  ui::TNotifyEvent onChangeEx;
  TPointerBoolean OnGetEnabledIdent;
  TPointerString OnGetSpecialNumeric;
  ui::TNotifyEvent onChange;

  // Automatic refresh: the item is visible and ticked.
  bool AutoRefresh() const;
  // The program that owns the main modelling window: closing only hides
  // the window there (unless CanDestroy). Set by the editor.
  static bool ModellingProgram;

 private:
  void FormClose(ui::TCloseAction& Action);
  bool FormCloseQuery();
  void FormShow();
  void tcIdentifiersChange();
  void StayOnTopClick();
  void IdenModify(TIdentifier* Ident, TIdenModifyActive Active, bool FromDblClick);
  void AfterChange(bool ForceChange = false);
  bool TakeEditedValue(bool OnEnter);
  bool CellEditable(int ACol, int ARow) const;
  void SetGridEditing(bool On);
  void MarkModelModified();
  TIdentifier* SelectedIdentifier() const { return RowIdentifier(StringGrid->Row()); }
  TListOf<TIdentifier>* SelectedPage() const;

  TIdentifierList* fIdentifierList = nullptr;
  TIdenFormMode fMode = imInput;
  bool fChanged = false;
  bool fReadOnly = false;
  bool fFilling = false;
  bool fValueTyped = false;
  ui::TNotifyEvent fOnStayOnTop;
  std::vector<TIdentifier*> fRows;
};

// A two-list chooser: items move between the left and the right list; OK
// keeps the result.
class TDualListForm : public ui::TForm {
  ZQ_CLASS(TDualListForm, ui::TForm)
 public:
  explicit TDualListForm(ui::TComponent* Owner);
  ui::TLabel* LeftLabel;
  ui::TLabel* RightLabel;
  ui::TListBox* LeftList;
  ui::TListBox* RightList;
  ui::TButton* btnRight;
  ui::TButton* btnLeft;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
  ui::TButton* btnHelp;
  // Moves the selected items of one list to the other (kept sorted).
  void MoveSelected(bool ToRight);
};

}  // namespace zq::model
