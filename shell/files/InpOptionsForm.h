#pragma once
// The options dialog of the modelling environment ("Настройки"): a working
// copy of the input options with the component-library lists, the subsystem
// and search paths and the animation windows' switches. "Принять" stores
// the options, re-reads the component libraries whose lists changed and
// re-applies the tab layout of the open model editors; "Отменить" drops the
// copy. The camera step and the two animation switches are written back on
// every close.
//
// Shown: "Общие", "Библиотеки", "Отчеты об ошибках". Built but not shown:
// "Пути" (working folder, compilers, subsystem and search paths, the CAD
// viewer) and "Анимационное окно"; their values pass through unchanged
// unless a rule below changes them.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "model/elements/InputOptions.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::shell {

class TFrameWorkDir;

// The animation windows' values the dialog edits (kept by the 3D views).
struct TAnimationOptionValues {
  int PercentCameraMove = 10;
  bool AxesOnTop = false;
  bool AutoGridStep = true;
};
// Where the dialog reads and writes them; by default a store of its own.
extern std::function<TAnimationOptionValues()> GetAnimationOptionValues;
extern std::function<void(const TAnimationOptionValues&)> SetAnimationOptionValues;

// The component libraries: reading the libraries of a model kind again
// after its file list changed, the main window's current kind (255: none)
// and the rebuild of its component bar. Empty: nothing is done.
struct TComponentLibraryHooks {
  std::function<void(int Kind)> ReadLibraries;
  std::function<int()> CurrentKind;
  std::function<void()> RebuildComponentBar;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("ReadLibraries", ReadLibraries);
    Visit("CurrentKind", CurrentKind);
    Visit("RebuildComponentBar", RebuildComponentBar);
  }
};
extern TComponentLibraryHooks ComponentLibraryHooks;

// The development environments the hidden compiler pages offer (stand-ins
// for tests; by default what the compiler detection finds).
struct TCompilerInstalls {
  std::function<bool()> DelphiInstalled, CppBuilderInstalled, VisualCInstalled;
  std::function<std::vector<std::string>()> DelphiVersions, BdsVersions, CppBuilderVersions, VisualCVersions;
  std::function<bool(const std::string&)> BdsVersionInstalled, CppBuilderVersionInstalled, VisualCVersionInstalled;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("DelphiInstalled", DelphiInstalled);
    Visit("CppBuilderInstalled", CppBuilderInstalled);
    Visit("VisualCInstalled", VisualCInstalled);
    Visit("DelphiVersions", DelphiVersions);
    Visit("BdsVersions", BdsVersions);
    Visit("CppBuilderVersions", CppBuilderVersions);
    Visit("VisualCVersions", VisualCVersions);
    Visit("BdsVersionInstalled", BdsVersionInstalled);
    Visit("CppBuilderVersionInstalled", CppBuilderVersionInstalled);
    Visit("VisualCVersionInstalled", VisualCVersionInstalled);
  }
};
extern TCompilerInstalls CompilerInstalls;

class TInpOptionsForm : public ui::TForm {
  ZQ_CLASS(TInpOptionsForm, ui::TForm)
 public:
  explicit TInpOptionsForm(ui::TComponent* Owner);
  ~TInpOptionsForm() override;

  // Appends a folder to the shown subsystem paths.
  void AddSubsPath(const std::string& Folder);

  void btnAcceptClick();
  void FormClose(ui::TCloseAction& Action);
  void cbDelphiChange();
  void cbCChange();
  // The undo length on leaving its edit or Enter.
  void edUnDoLengthExit();
  void btnAddLibraryClick();
  void btnRemoveLibraryClick();
  void btnAddPathClick(int Tag);
  void btnRemovePathClick(int Tag);
  // The compiler searches of the hidden pages; true when one succeeded.
  bool btnFindDelphiClick();
  bool btnFindVisualCClick();
  bool btnFindBuilderClick();
  // The network box of a compiler page: fills and shows its computers.
  void chkNetworkClick(ui::TCheckBox* Box, ui::TComboBox* Computers);
  // The rules of the hidden compiler edits; true when the value was taken.
  bool ApplyDCCRule();
  bool ApplyDCURule();
  bool ApplyClRule();
  bool ApplyCLibRule();
  bool ApplyClhRule();
  bool ApplyBCCRule();

  std::unique_ptr<model::TInputOptions> lInputOptions;
  std::array<std::unique_ptr<TStringList>, 3> hZQLibraries;
  std::unique_ptr<TStringList> MachineList;
  TFrameWorkDir* FrameWorkDir;

  ui::TPageControl* PageControl;
  ui::TTabSheet *tsPaths, *tsGeneral, *tsAnimation, *tsLibraries, *tsBugReports;
  ui::TPageControl* PageControlPaths;
  ui::TTabSheet *tsWorkDir, *tsDelphi, *tsCpp, *tsBuilder, *tsSubsystems, *tsSearchPaths, *tsViewer;
  ui::TComboEdit *feDCC32Path, *feDCUPath, *feClPath, *feCLibPath, *feClhPath, *feBCC32Path, *feViewerPath;
  ui::TListBox *lstSubsPathes, *lstSearchPaths, *lbLibraries;
  ui::TCheckBox *chkZeroMass, *chkZeroMomentInertia, *chkUnDoAfterSave, *chkAutoCreateGround, *chkInputHistory,
      *chkOpenLastObject, *chkMultiline;
  ui::TRadioGroup *rgDefaultGeneration, *rgDefaultLanguage;
  ui::TLabel *lblDelphi, *lblC;
  ui::TComboBox *cbDelphi, *cbC;
  ui::TEdit* edUnDoLength;
  ui::TRxSpinEdit* sePercentCameraMove;
  ui::TCheckBox *CheckBoxAxesOnTop, *CheckBoxAutoGridStep;
  ui::TToolBar* tbLibraries;
  ui::TSpeedButton *btnAddLibrary, *btnRemoveLibrary;
  ui::TCheckBox *chkModelFiles, *chkComputerInfo, *chkUserInfo;
  ui::TButton *btnFindDelphi, *btnFindVisualC, *btnFindBuilder;
  ui::TCheckBox *chkNetDelphi, *chkNetC;
  ui::TComboBox *cbNetDelphi, *cbNetC;
  ui::TButton *btnAccept, *btnCancel;

 private:
  void BuildPages();
  void FillCompilerCombos();
  // The first folder the registry values name (on the page's network
  // computer when one is chosen, as its network path); empty when none.
  std::string FindFolder(const std::vector<std::string>& Values, const std::string& Label,
                         ui::TCheckBox* Net, ui::TComboBox* Computers, int& Found);
  // The previous texts of the C edits (their rules keep them on refusal).
  std::string fClText, fClhText, fBCCText;
};

// The one options dialog (null while none is open), and the main window's
// command: creates and shows it modally.
extern TInpOptionsForm* InpOptionsForm;
int ShowInputOptions(ui::TComponent* Owner);

}  // namespace zq::shell
