#pragma once
// The list window of a variable list: one tab per page, the page's
// variables with name and comment. Pages are added, renamed, deleted and
// reordered; variables are dropped from other windows, moved between pages
// and within a page, deleted; list files are read and written; with results
// the stored values are copied, exported, shown in a graph window, and the
// abscissa and its interval are chosen.
//
// The window owns its list. Its main panel may be docked into a control of
// another form; that form then hears posted form messages (code 1024 =
// WM_USER is not used: the code is the parameter below):
//   VarListPageShown (1001)    a page was activated;
//   VarListTabLeaving (1002)   the tab is about to change or lost the focus;
// and the control the window stands in hears VarListAbscissaChanged (1003)
// after the user changed the abscissa.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/DragUtil.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "results/VariableList.h"

namespace zq::results {

constexpr int VarListPageShown = 1001;
constexpr int VarListTabLeaving = 1002;
constexpr int VarListAbscissaChanged = 1003;

// The data text of list variables (the copy and text-file commands): a
// block per variable when their abscissae differ or TwoColumns is set, one
// table otherwise. Texts 540 to 542 come from Text.
struct TVarListTextFormat {
  std::string CommentPrefix = "%";
  TFloatFormat Format = ffGeneral;
  int Precision = 8, Digits = 4;
  bool TwoColumns = false;
  std::function<std::string(int)> Text;
};
struct TVarListTextVariable {
  std::string Name, Comment;
  TSingleArray X, Y;
};
TStringList VarListDataText(const std::vector<TVarListTextVariable>& Variables, const TVarListTextFormat& Format);

class TVarListForm;

// The group-parameter panel of a list window (the shell's): it shows and
// edits the settings of the page it is given.
class IGroupParamPanel {
 public:
  virtual ~IGroupParamPanel() = default;
  virtual void SetPage(TVarPageInfo* Page) = 0;
};

// What the simulation shell and the graph windows fill
// (simshell::InstallVariableWindows): the group-parameter panel of a new
// list window (made with the window as owner, its panel placed into the
// window's PanelForGroupParams; empty: none), a new graph window showing
// variables against an abscissa name, the export of copies of variables to
// a file by the save dialog's filter (1 text, 2 binary, 3 result
// description, 4 DXF), the subsystems a list is read from.
struct TVarListWindowHooks {
  // The interval dialog of a list, true when its OK changed the list. Left
  // empty on purpose: the window's own TFormVarListFilter is the dialog; the
  // hook lets a test answer it.
  std::function<bool(TVariableList& List)> IntervalDialog;
  std::function<IGroupParamPanel*(TVarListForm& Window)> GroupParamPanel;
  std::function<void(const std::vector<TCustomVariable*>& Variables, const std::string& AbscissaName)>
      ShowInGraphWindow;
  std::function<void(const std::vector<TCustomVariable*>& Variables, int FilterIndex, const std::string& FileName)>
      ExportVariables;
  // The multibody subsystems after the main one that a list can be read
  // from: (number, name).
  std::function<std::vector<std::pair<int, std::string>>()> Subsystems;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("IntervalDialog", IntervalDialog);
    Visit("GroupParamPanel", GroupParamPanel);
    Visit("ShowInGraphWindow", ShowInGraphWindow);
    Visit("ExportVariables", ExportVariables);
    Visit("Subsystems", Subsystems);
  }
};
TVarListWindowHooks& VarListWindowHooks();

// The dialog of a list's abscissa interval "Настройки интервала": the
// limits [min; max] and whether they are set. Used modally by the list
// window (InputMode on); in the other mode the extra apply button appears
// after a change and hands the interval over without closing.
class TFormVarListFilter : public ui::TForm {
  ZQ_CLASS(TFormVarListFilter, ui::TForm)
 public:
  explicit TFormVarListFilter(ui::TComponent* Owner);

  double Filter_Min() const { return ceFilter_Min->Value(); }
  double Filter_Max() const { return ceFilter_Max->Value(); }
  void SetFilter_Min(double Value) { ceFilter_Min->SetValue(Value); }
  void SetFilter_Max(double Value) { ceFilter_Max->SetValue(Value); }
  bool UseFilter() const { return cbFilter->Checked(); }
  void SetUseFilter(bool Value) { cbFilter->SetChecked(Value); }
  bool ShowApplyButton() const { return btnApplyEx->Visible(); }
  void SetShowApplyButton(bool Value) { btnApplyEx->SetVisible(Value); }

  // OK closes the dialog only when SelfCheck passes.
  void BtnOKClick();
  // False (the minimum focused, message 18) when the minimum is above the
  // maximum.
  bool SelfCheck();
  void cbFilterClick();
  void ceFilter_MinExit(TObject* Sender);
  void ceFilter_MinChange();
  void ceFilter_MinKeyDown(TObject* Sender, uint16_t& Key);
  void btnApplyExClick();
  void gbResize();

  ui::TNotifyEvent onGetData;  // the list runs the dialog modally: left empty on purpose
  ui::TNotifyEvent OnIntervalDataApply;  // (left empty on purpose, as onGetData)
  bool InputMode = true;

  ui::TGroupBox* gbFilter;
  ui::TLabel* l1;
  ui::TLabel* l2;
  ui::TLabel* l3;
  ui::TRxCalcEdit* ceFilter_Min;
  ui::TRxCalcEdit* ceFilter_Max;
  ui::TCheckBox* cbFilter;
  ui::TButton* btnApplyEx;
  ui::TButton* BtnOK;
  ui::TButton* BtnCancel;
};

class TVarListForm : public ui::TForm {
  ZQ_CLASS(TVarListForm, ui::TForm)
 public:
  explicit TVarListForm(ui::TComponent* Owner);
  ~TVarListForm() override;

  TVariableList* VariableList() const { return fVariableList.get(); }
  // Takes the list (and frees the one before); a list is shown at once.
  virtual void SetVariableList(std::unique_ptr<TVariableList> Value);
  virtual void Init();
  void ActivatePage(int PageIndex);
  void DelActivePage();
  // False (message 167) when the file cannot be read: the list stays.
  bool OpenFile(const std::string& FileName);
  void ReadFile(const std::string& FileName);
  void AddVariableFromDrop(TCustomVariable* CustomVariable);
  void SetAbscissaIndex(int aAbscissaIndex);
  void SetCompleteReadOnly(bool Value);
  void MoveSelectedItemsToTarget(int aTargetItemIndex);
  void SetIntegrationManagerModeEx(const std::string& aTaskName);
  void miTimeAsOrdinateClick();
  void miSaveToTextFileClick();

  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value);
  bool ShowAdditionalInfoPanel() const { return fShowAdditionalInfoPanel; }
  void SetShowAdditionalInfoPanel(bool Value);

  // Docks the main panel into Parent; ReturnPanel puts it back.
  void DockMainPanel(ui::TWinControl* Parent);
  void ReturnPanel();
  bool PanelDocked() const;

  // Handlers.
  void TSNewClick();
  void btnChangeNameClick();
  void TSDelClick();
  void TabControlChange();
  void TabControlChanging(bool& AllowChange);
  void TabControlExit();
  // Moves the current page and its tab to position Target (a tab dropped
  // on tab Target).
  void MoveCurrentPageTo(int Target);
  void TabControlDragOver(TObject* Source, int TabUnderMouse, bool& Accept);
  // Called as the list view starts a drag (before it makes the drag object
  // of the selected rows).
  void ListViewStartDrag(ui::TDragObject*& DragObject);
  void ListViewDragOver(TObject* Source, bool& Accept);
  // Target: the item under the drop point, -1 below the last item.
  void ListViewDragDrop(TObject* Source, int Target);
  void ListViewDblClick();
  void ListViewKeyDown(uint16_t& Key, ui::TShiftState Shift);
  void ceAbscissaDragOver(TObject* Source, bool& Accept);
  void ceAbscissaDragDrop(TObject* Source);
  void ceAbscissaButtonClick();
  void ReadVars();
  void miMainObjectClick(TObject* Sender);
  void btnOpenClick();
  void btnSaveClick();
  void btnCancelClick();
  void btnShowAdditionalPanelClick();
  void edTrgNameExit();
  void PopupMenuCopyToPopup();
  void miCopyToBufferClick();
  void miSaveVarToFileClick();
  void miShowInGraphWindowClick();
  void miShowAsDiagramClick() {}
  void miIntervalOptionClick();
  void GroupParamsAssign(int Tag);
  // The data text of the selected variables (values of file-mode variables
  // from the result files).
  TStringList SelectedDataText();
  std::vector<TCustomVariable*> SelectedVariables() const;

  ui::TNotifyEvent OnDestroyWindow;
  ui::TNotifyEvent OnAbscissaChanged;  // no owner follows the abscissa: left empty on purpose
  // Called with a variable's descriptor.
  std::function<void(TVariableInfo* Info)> OnVariableShow;
  // Decides whether a variable dragged from elsewhere may be dropped. Left
  // empty on purpose: every variable allowed in variable lists is taken.
  std::function<bool(TCustomVariable* Variable)> OnCheckVariable;
  ui::TNotifyEvent OnCloseList;  // nothing calls it: left empty on purpose
  bool DragAmongTable = false;
  int DragParentTableIndex = 0;
  int iSubsystem = 1;
  bool Changed = false;
  std::string TGRFileName;
  bool CanUseAbscissa = true;
  std::string DefaultFileName;

  ui::TPanel* PanelMain;
  ui::TTabControl* TabControl;
  base::TZQListView* ListView;
  ui::TPanel* PanelForGroupParams;
  // The shell's panel in PanelForGroupParams (owned by the window); null
  // without one.
  IGroupParamPanel* GroupParams = nullptr;
  ui::TPanel* PanelAbscissa;
  ui::TGroupBox* gbAbscissa;
  ui::TComboEdit* ceAbscissa;
  ui::TToolBar* ToolBar;
  ui::TToolButton* tbOpen;
  ui::TToolButton* tbSave;
  ui::TToolButton* tbCancel;
  ui::TToolButton* tbSeparator1;
  ui::TToolButton* tbNewPage;
  ui::TToolButton* tbDelPage;
  ui::TToolButton* tbChangeName;
  ui::TToolButton* tbSeparator2;
  ui::TToolButton* tbShowAdditionalPanel;
  ui::TPanel* PanelTGRFileName;
  ui::TLabel* lbFileName2;
  ui::TEdit* edTrgName;
  ui::TPopupMenu* VListMenu;
  ui::TMenuItem* TSNew;
  ui::TMenuItem* TSRename;
  ui::TMenuItem* TSDel;
  ui::TPopupMenu* PopupMenuCopyTo;
  ui::TMenuItem* miLoadFromFile;
  ui::TMenuItem* miSaveToFile;
  ui::TMenuItem* miSeparator1;
  ui::TMenuItem* miAddSheet;
  ui::TMenuItem* miDeleteSheet;
  ui::TMenuItem* miEditSheet;
  ui::TMenuItem* miSeparator2;
  ui::TMenuItem* miEdit;
  ui::TMenuItem* miShowInGraphWindow;
  ui::TMenuItem* miShowAsDiagram;
  ui::TMenuItem* miSeparator4;
  ui::TMenuItem* miCopyToBuffer;
  ui::TMenuItem* miSaveVarToFile;
  ui::TMenuItem* miSeparator3;
  ui::TMenuItem* miIntervalOption;
  ui::TPopupMenu* puReadFromSubsystem;
  ui::TMenuItem* miMainObject;

 private:
  void Tell(int Code);
  void TellAbscissaChanged();
  void ShowAbscissa(TCustomVariable* Variable);
  void AddItem(TCustomVariable* Variable);
  TVarPageInfo* CurrentPage() const;
  void SetEditingControlsVisible(bool Value);
  void FormClose(ui::TCloseAction& Action);
  // The tab / row under a point of the tab control / list view (-1: none).
  int TabAt(int X, int Y) const;
  int ItemAt(int X, int Y) const;
  std::unique_ptr<TVariableList> fVariableList;
  bool fReadOnly = false;
  bool fShowAdditionalInfoPanel = false;
};

// The window operations of a list: the list's window while one exists
// (the window owns the list; such a list is given to the window).
// Show: the list's window (made when missing), docked into Parent or
// shown on its own; ShowTgr: a new window on a result description (the
// named file, else one the user chooses); false when none was chosen (the
// window is then gone).
TVarListForm* ShowVariableList(std::unique_ptr<TVariableList> List, ui::TWinControl* Parent = nullptr);
TVarListForm* ShowTgr(std::unique_ptr<TVariableList> List, const std::string& aFileName);
// Shows again with a new parent (a window whose docked panel went is made
// anew).
void ShowVarListWindow(TVarListForm& Window, ui::TWinControl* Parent);
void RefreshWindow(TVarListForm* Window);
void SetHasResults(TVarListForm& Window, bool Value);
void SetManagerMode(TVarListForm& Window, TVariableListManager Value);

}  // namespace zq::results
