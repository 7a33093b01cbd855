#pragma once
// The editor of everything pneumatic in the simulation model: the options of
// the pneumatics manager ("Настройки"), the air-spring tables
// ("Пневморессоры", AirSpringPage.cpp) and the pneumatic systems
// with their elements ("Пневмосистемы"). It edits the model's live objects;
// there is no copy and no apply step. The simulation inspector makes one,
// moves PanelForData onto its page "Пневматика" and calls RefreshData; the
// form itself is never shown.
//
// Grid edits store only the cells whose text the user changed: the shown
// texts are rounded (4 decimals for chambers, 3 for lines and orifices), and
// storing them back would change the values of every other row. A ".psc"
// read in replace mode is read into a list of its own and replaces the
// systems only when the whole file was read.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::base {
class TZQStringGrid;
}
namespace zq::results {
class TVariableInfo;
class TVariableList;
class TVarPageInfo;
}
namespace zq::simshell {
class TCustomDataForm;
}
namespace zq::forms {
class TElemListFrm;
}
namespace zq::graphs {
class TZQFilterGraphs;
}
namespace zq {
class TStringList;
}

namespace zq::modules::pneumatics {

class TAirSpringTableForm;
class TPneumaticSystem;
class TPSConnection;
class TPSCustomNode;
class TPSVarListForm;

// A node offered by the node picker (the picker's entries hold objects).
class TPSNodeRef : public TObject {
 public:
  explicit TPSNodeRef(TPSCustomNode* ANode) : Node(ANode) {}
  TPSCustomNode* Node;
};

// The element pages in their order; the page's index is the element kind.
enum TPSElementPage : int { epChambers = 0, epLines = 1, epOrifices = 2, epHCV = 3, epCompressors = 4 };

class TPSDataForm : public ui::TForm {
  ZQ_CLASS(TPSDataForm, ui::TForm)
 public:
  explicit TPSDataForm(ui::TComponent* Owner);
  ~TPSDataForm() override;

  ui::TPanel* PanelForData;
  ui::TPageControl* pcPSData;
  ui::TTabSheet* tsSettings;
  ui::TTabSheet* tsAirSprings;
  ui::TTabSheet* tsSystems;

  // "Настройки"
  ui::TRadioGroup* rgPressureType;
  ui::TCheckBox* chkProfiledMemory;
  simshell::TCustomDataForm* DataForm = nullptr;

  // "Пневморессоры": the model's air-spring table files and, per air spring,
  // its file and the start values of its table.
  ui::TGroupBox* gbASTFiles = nullptr;
  ui::TToolBar* tbASTFiles = nullptr;
  ui::TToolButton* tbAddAST = nullptr;
  ui::TToolButton* tbDeleteAST = nullptr;
  ui::TListBox* lbASTFiles = nullptr;
  base::TZQStringGrid* sgAST = nullptr;
  ui::TPopupMenu* pmAST = nullptr;
  ui::TMenuItem* miAssignAll = nullptr;
  ui::TCheckBox* chkSmoothAST = nullptr;
  ui::TCheckBox* chkAcceptASState = nullptr;
  // The folder the table dialog starts in.
  std::string ASTPath;
  void RefreshAirSprings();
  // Asks for ".ast" files and adds those that pass the table check; each
  // failing file is reported with its own messages only.
  void AddTableFiles();
  // Removes the selected files (after question 651) from the model's list.
  void DeleteTableFiles();
  // The table window on file Index of the model's list (a double click on
  // the list); nil for no such file.
  TAirSpringTableForm* OpenTableFile(int Index);
  // Fills the grid's popup for the selected row (before it shows).
  void ASTPopup();
  void AssignTableToAllSprings(int File);
  // The tables of the spring of grid row Row plotted over the height in a
  // new filter graph window (MDI child, not kept in the configuration):
  // force (kN), volume (litres) and pressure (atm) at the spring's start
  // air. Message 2335 (nil) when the spring has no table, 2336 when its
  // start data fail.
  graphs::TZQFilterGraphs* PlotAirSpringTable(int Row);
  void AssignTableToSelectedSpring(int File);

  // "Пневмосистемы"
  ui::TToolBar* tbSystems;
  ui::TToolButton* tbRead;
  ui::TToolButton* tbSave;
  ui::TToolButton* tbAddSystem;
  ui::TToolButton* tbCopySystem;
  ui::TToolButton* tbDeleteSystem;
  ui::TToolButton* tbPlayer;
  ui::TToolButton* tbVarList;
  ui::TToolButton* tbVerify;
  ui::TPopupMenu* pmRead;
  ui::TMenuItem* miReplace;
  ui::TMenuItem* miAdd;
  ui::TTabControl* tcSystems;
  ui::TPanel* PanelSystem;
  ui::TEdit* edNNodes;
  ui::TEdit* edName;
  ui::TToolBar* tbElements;
  ui::TToolButton* tbAddElement;
  ui::TToolButton* tbDeleteElement;
  ui::TCheckBox* chkEnabled;
  ui::TPageControl* pcElements;
  ui::TTabSheet* tsChambers;
  ui::TTabSheet* tsLines;
  ui::TTabSheet* tsOrifices;
  ui::TTabSheet* tsHCV;
  ui::TTabSheet* tsCompressors;
  base::TZQStringGrid* sgChamberSet;
  base::TZQStringGrid* sgLineSet;
  base::TZQStringGrid* sgOrificeSet;
  base::TZQStringGrid* sgHCVSet;
  base::TZQStringGrid* sgCompressorSet;
  ui::TRadioGroup* rgLineModel;
  ui::TCheckBox* chkNPK;
  ui::TRadioGroup* rgOrificeModel;

  // The current system (nil for none) and its index in PSList (-1).
  TPneumaticSystem* cPS = nullptr;
  int fIPS = -1;
  // Folder and name of the last ".psc" file.
  std::string Path, FileName;
  // The valve and compressor models of the data folder ("AirSpring"), names
  // without folder and extension.
  std::vector<std::string> HCVFileList, CompressorFileList;
  // Set by the host: opens a variable in the variable wizard.
  std::function<void(results::TVariableInfo*)> fOnVariableShow;

  void SetPSData();
  void RefreshData();
  void SelectSystem(int Index);
  void RefreshSystemPage();
  void FillConnectionGrid(base::TZQStringGrid& Grid, TPSElementPage Kind);

  // Commands of the tool bars (what their buttons run).
  // Reads a ".psc" file: Tag 0 replaces the systems, 1 adds the file's.
  void ReadConfiguration(int Tag);
  void SaveConfiguration();
  void AddSystem();
  void CopySystem();
  void DeleteSystem();
  void AddElement();
  void DeleteElement();
  void VerifySystems();
  // The variable list of the pneumatics: with air springs a first page of
  // their six quantities (quantity outermost); a page per element page of
  // the systems with a tab (every quantity of every element of every
  // system); a page of the line nodes when there are any.
  std::unique_ptr<results::TVariableList> BuildVariableList() const;
  // The list in a new pneumatic variable list window (shown).
  TPSVarListForm* ShowVariableList();
  // The node count edit was left (or Enter pressed in it).
  void NodeCountEntered();
  // The grid of an element page.
  base::TZQStringGrid* GridOf(TPSElementPage Kind) const;
  // The number of elements of that kind in the current system (0 without one).
  int ElementCount(TPSElementPage Kind) const;
  // The node picker for the active element page's grid at cell (Col, Row),
  // placed at the screen point (X, Y): offers the air springs, the line
  // nodes and the rigid chambers of the current system; the choice becomes
  // that end of the row's connection. Waits (processing messages) until
  // the picker is gone; nothing while one is open or outside columns 1-2
  // of a data row (column 1 only for compressors).
  void OpenNodePicker(int Col, int Row, int X, int Y);
  // The identifier picker for the valve of grid row Row, placed at the
  // screen point (X, Y) as the node picker: offers the model's identifiers
  // with the valve's own selected; an identifier chosen becomes the
  // valve's state identifier (its full name in column 6, its value
  // rounded in column 5). Waits as the node picker; nothing while a picker
  // is open or outside a data row.
  void OpenIdentifierPicker(int Row, int X, int Y);
  // The data file of the valve (Kind epHCV) or compressor (epCompressors)
  // of grid row Row in its file form, shown modally centred on the main
  // window after reading the element's model file. When the form closes
  // with Yes the element takes the file loaded there (the cell shows the
  // element's model name); otherwise, when the element's own file was
  // written over, question 2393 offers to read it again. Nothing outside
  // a data row. A double click on column 3 of the valve grid or column 2
  // of the compressor grid opens it.
  void OpenDataFileForm(TPSElementPage Kind, int Row);
  // The picker while one is open, else nil.
  forms::TElemListFrm* ElemListForm = nullptr;
  // The identifier tree of the model the last identifier picker offered.
  TStringList* fIdentNameList = nullptr;
  // A plotted variable (a list variable's drag carrying a variable of the
  // current results) over / dropped on data row Row of the valve grid: the
  // row's valve takes a copy of it as its handle variable.
  bool CanDropHandleVariable(TObject* Source, int Row) const;
  void DropHandleVariable(TObject* Source, int Row);
  // The valve grid's popup with its one item "Открыть переменную в
  // мастере...": enabled for a data row whose valve has a handle variable
  // (the row under the mouse); its click hands the variable to
  // fOnVariableShow.
  ui::TPopupMenu* pmHCV = nullptr;
  ui::TMenuItem* miShowHandleVariable = nullptr;
  void HCVPopup(int X, int Y);
  void ShowHandleVariable();
  // The element tree of the node picker: root "Pneumatic elements", then
  // "Air springs$", "Simple nodes$" and "Rigid chambers$".
  TStringList* ElemNameList = nullptr;
  // Whether the read button offers the drop-down menu (replace or add).
  bool ReadOffersMenu() const { return tbRead->Style() == ui::tbsDropDown; }

 private:
  void BuildSettingsPage();
  void BuildAirSpringPage();
  void ASTNumber(int Row, int Col, double Value);
  void BuildSystemsPage();
  void SetLineHeaders();
  void SetOrificeHeaders();
  void SetValveHeaders();
  void SetCompressorHeaders();
  void FillChamberGrid();
  void FillValveGrid();
  void FillCompressorGrid();
  void LineModelClick();
  void OrificeModelClick();
  void ElementPageChange();
  // A numeric entry of a grid (row, column, value).
  void StoreNumber(TPSElementPage Kind, int Row, int Col, double Value);
  // Shows Text in the cell and remembers it as shown.
  void ShowText(base::TZQStringGrid& Grid, TPSElementPage Kind, int Col, int Row, const std::string& Text);
  TPSConnection* ConnectionAt(TPSElementPage Kind, int Index) const;
  // The texts the editor last wrote into the grids' cells.
  std::map<std::tuple<int, int, int>, std::string> fShown;
  void BuildElemNameList();
  // Page gets, for each component of the kind, each system and each of its
  // elements of the kind, a pneumatic variable; false when it got none.
  static bool AddElementVariables(results::TVarPageInfo& Page, int Kind);
  void RefillPickerNodes();
  void GridDblClick(TPSElementPage Kind);
  // The nodes the picker's entries stand for.
  std::vector<std::unique_ptr<TPSNodeRef>> fNodeRefs, fSpringRefs;
  TStringList* fSprings = nullptr;
  TStringList* fSimpleNodes = nullptr;
  TStringList* fChambers = nullptr;
  int fPickCol = 0, fPickRow = 0;
  TPSElementPage fPickPage = epLines;
  int fMouseX = 0, fMouseY = 0;
  int fHandleRow = 0;
  int fASTClickRow = 0;
  bool fReadByMenuOnly = false;
};

// Makes the editor for the simulation inspector's page "Пневматика" when the
// model has air springs.
void InstallPneumaticsEditor();

}  // namespace zq::modules::pneumatics
