/*
 * Builds the options dialog and carries settings between its controls and the model. The
 * constructor copies the global options and library lists into lInputOptions and hZQLibraries;
 * handlers and the Apply rules change these copies, and btnAcceptClick writes them back and saves
 * the options to the registry. The animation values take another way: FormClose passes them to
 * SetAnimationOptionValues whichever way the window closes. The compiler searches share
 * FindFolder, which tries registry values in the order given. ShowInputOptions keeps a single
 * dialog through the InpOptionsForm pointer, which FormClose clears before the window is freed.
 */
#include "shell/files/InpOptionsForm.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/FileDialogs.h"
#include "base/RegistryPaths.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "model/elements/DyxInp.h"
#include "model/object/CompilerDetection.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "shell/editor/WizardForm.h"
#include "shell/files/FrameWorkDir.h"
#include "shell/files/NetworkPaths.h"

namespace zq::shell {

namespace {

// Backs the two default hooks below. As a static inside a function it is built on first use, so it
// is ready whatever the order in which globals are initialised.
TAnimationOptionValues& OwnAnimationValues() {
  static TAnimationOptionValues values;
  return values;
}

// Takes off one enclosing pair, as left by a pasted "C:\My Tools\cl.exe" with its quotes. The size
// test keeps a lone quote from being counted as both ends.
std::string Unquoted(std::string S) {
  if (S.size() >= 2 && S.front() == '"' && S.back() == '"') S = S.substr(1, S.size() - 2);
  return S;
}

// Lets the rules compare file names without regard to case, so "DCC64.EXE" passes for "dcc64.exe".
std::string FileNameLower(const std::string& Path) { return LowerCase(ExtractFileName(Path)); }

std::string WithSlash(const std::string& Folder) { return IncludeTrailingPathDelimiter(Folder); }

}  // namespace

// Replaceable, so another owner of the animation settings can supply them. The constructor and
// FormClose also cope with an empty function.
std::function<TAnimationOptionValues()> GetAnimationOptionValues = [] { return OwnAnimationValues(); };
std::function<void(const TAnimationOptionValues&)> SetAnimationOptionValues =
    [](const TAnimationOptionValues& V) { OwnAnimationValues() = V; };
TComponentLibraryHooks ComponentLibraryHooks;
namespace {
// Adapts the model functions, which fill a TStringList, to the vectors that FillCompilerCombos
// searches.
std::vector<std::string> VersionList(void (*Get)(TStringList&)) {
  TStringList list;
  Get(list);
  std::vector<std::string> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
  return v;
}
}  // namespace

// Filled by position, so the order must follow the members of TCompilerInstalls: three installed
// checks, four version lists, then three checks of a single version. Entries within a group have
// the same signature, so swapping two would still compile.
TCompilerInstalls CompilerInstalls{
    [] { return model::IsBdsInstalled(); },
    [] { return model::IsCppBuilderInstalled(); },
    [] { return model::IsVisualCppInstalled(); },
    [] { return VersionList(model::GetBdsVersions); },
    [] { return VersionList(model::GetBorlandBdsVersions); },
    [] { return VersionList(model::GetCppBuilderVersions); },
    [] { return VersionList(model::GetVisualCppVersions); },
    [](const std::string& V) { return model::IsBorlandBdsVersionInstalled(V); },
    [](const std::string& V) { return model::IsCppBuilderVersionInstalled(V); },
    [](const std::string& V) { return model::IsVisualCppVersionInstalled(V); },
};
// The dialog now open, or null. Set by ShowInputOptions and cleared by FormClose or the
// destructor.
TInpOptionsForm* InpOptionsForm = nullptr;

// ---------------------------------------------------------------- creation

TInpOptionsForm::TInpOptionsForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("InpOptionsForm");
  SetCaption("Настройки");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poScreenCenter;
  SetClientSize(470, 380);
  // The controls must exist before the numbered steps below put values into them.
  BuildPages();
  // 1.
  PageControl->SetActivePageIndex(0);
  // Edits go to this copy, so cancelling leaves the global options as they were. Without global
  // options the copy keeps its constructed defaults.
  lInputOptions = std::make_unique<model::TInputOptions>();
  if (model::InputOptions) lInputOptions->Assign(*model::InputOptions);
  model::TInputOptions& o = *lInputOptions;
  // 2.
  auto showFile = [](ui::TComboEdit* E, const std::string& V) {
    E->SetText(V);
    E->SetHint(V);
  };
  showFile(feDCC32Path, o.DCCPath);
  showFile(feDCUPath, o.DCUPath);
  // 3.
  base::CollapseDoubleBackslashes(o.CadViewerPath);
  showFile(feViewerPath, o.CadViewerPath);
  // 4.
  const TAnimationOptionValues anim = GetAnimationOptionValues ? GetAnimationOptionValues() : TAnimationOptionValues{};
  sePercentCameraMove->SetValue(anim.PercentCameraMove);
  CheckBoxAxesOnTop->SetChecked(anim.AxesOnTop);
  CheckBoxAutoGridStep->SetChecked(anim.AutoGridStep);
  // 5.
  rgDefaultLanguage->SetItemIndex(o.DefaultLanguage);
  showFile(feClPath, o.VisualCLPath);
  showFile(feCLibPath, o.VisualCLibPath);
  showFile(feClhPath, o.VisualCHPath);
  showFile(feBCC32Path, o.BCCPath);
  // The last accepted texts of three edits; their rules put them back when a new entry is refused.
  fClText = o.VisualCLPath;
  fClhText = o.VisualCHPath;
  fBCCText = o.BCCPath;
  // 6.
  chkUnDoAfterSave->SetChecked(o.UNDOAfterSave);
  edUnDoLength->SetText(std::to_string(o.UNDOLength));
  chkAutoCreateGround->SetChecked(o.AutoCreateGround);
  chkInputHistory->SetChecked(o.SaveHistory);
  // 7.
  for (const std::string& p : model::SubsystemLibraryPaths) lstSubsPathes->Items().Add(p);
  SetListBoxScrollWidth(*lstSubsPathes);
  // The global search list may not exist yet; btnAcceptClick then creates it.
  if (model::SubsystemSearchPaths)
    for (int i = 0; i < model::SubsystemSearchPaths->Count(); ++i)
      lstSearchPaths->Items().Add((*model::SubsystemSearchPaths)[i]);
  SetListBoxScrollWidth(*lstSearchPaths);
  // 8.
  chkZeroMass->SetChecked(o.ZeroMassIsError);
  chkZeroMomentInertia->SetChecked(o.ZeroInertiaMomentIsError);
  PageControlPaths->SetActivePageIndex(0);
  chkMultiline->SetChecked(o.MultiLineConstructor);
  chkOpenLastObject->SetChecked(o.OpenLastObject);
  // Index 0 is the symbolic choice and 1 the numerical one; btnAcceptClick turns the index back
  // with the same mapping.
  rgDefaultGeneration->SetItemIndex(o.DefaultSymbolicEquations ? 0 : 1);
  // 9.
  FillCompilerCombos();
  // 10.
  for (size_t k = 0; k < hZQLibraries.size(); ++k) {
    // A list exists for each index even where the global one is null, so later code can use
    // hZQLibraries[0] without a test.
    hZQLibraries[k] = std::make_unique<TStringList>();
    if (model::ComponentLibraryLists[k]) hZQLibraries[k]->Assign(*model::ComponentLibraryLists[k]);
  }
  // The page shows and edits list 0; the other lists are carried along unchanged.
  for (int i = 0; i < hZQLibraries[0]->Count(); ++i) lbLibraries->Items().Add((*hZQLibraries[0])[i]);
  SetListBoxScrollWidth(*lbLibraries);
  // 11. "Пути" leaves the tab row; the dialog shows "Общие".
  tsPaths->SetPageControl(nullptr);
  PageControl->SetActivePage(tsGeneral);
  // Hidden but still filled: btnAcceptClick, for instance, reads the language from
  // rgDefaultLanguage.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{rgDefaultLanguage, lblDelphi, lblC, cbDelphi, cbC,
                                                              chkOpenLastObject})
    c->SetVisible(false);
  // 12.
  chkModelFiles->SetChecked(o.brPermitToAttachModelFiles);
  chkComputerInfo->SetChecked(o.brPermitToAttachCompInfo);
  chkUserInfo->SetChecked(o.brPermitToAttachUserInfo);
  // The frame itself stays hidden; its panel alone moves to the tab, while the frame object keeps
  // handling the events.
  FrameWorkDir->MainPanel->SetParent(tsWorkDir);
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
}

TInpOptionsForm::~TInpOptionsForm() {
  MarkDestroying();
  // Compared first, so that destroying one form does not clear the pointer to another.
  if (InpOptionsForm == this) InpOptionsForm = nullptr;
}

// Local lambdas build the repeated groups of controls, and the pages differ in names, captions and
// positions. This runs before lInputOptions exists, so nothing here may read the options directly.
void TInpOptionsForm::BuildPages() {
  PageControl = new ui::TPageControl(this);
  PageControl->SetName("PageControl");
  PageControl->SetParent(this);
  PageControl->SetBounds(4, 4, 462, 334);
  auto page = [](ui::TPageControl* P, const char* Name, const char* Caption) {
    ui::TTabSheet* t = P->AddPage(Caption);
    t->SetName(Name);
    return t;
  };
  tsPaths = page(PageControl, "tsPaths", "Пути");
  tsGeneral = page(PageControl, "tsGeneral", "Общие");
  tsAnimation = page(PageControl, "tsAnimation", "Анимационное окно");
  tsLibraries = page(PageControl, "tsLibraries", "Библиотеки");
  tsBugReports = page(PageControl, "tsBugReports", "Отчеты об ошибках");
  // The tab is hidden, yet its controls are filled by the constructor and read by FormClose, so
  // they must still be built.
  tsAnimation->SetTabVisible(false);
  PageControlPaths = new ui::TPageControl(this);
  PageControlPaths->SetName("PageControlPaths");
  PageControlPaths->SetParent(tsPaths);
  PageControlPaths->SetAlign(ui::alClient);
  tsWorkDir = page(PageControlPaths, "tsWorkDir", "Рабочий каталог");
  tsDelphi = page(PageControlPaths, "tsDelphi", "Delphi");
  tsCpp = page(PageControlPaths, "tsCpp", "C++");
  tsBuilder = page(PageControlPaths, "tsBuilder", "BuilderC++");
  tsSubsystems = page(PageControlPaths, "tsSubsystems", "Подсистемы");
  tsSearchPaths = page(PageControlPaths, "tsSearchPaths", "Пути для поиска");
  tsViewer = page(PageControlPaths, "tsViewer", "CAD");
  tsCpp->SetTabVisible(false);
  tsBuilder->SetTabVisible(false);

  int top = 8;
  auto label = [this](ui::TWinControl* Parent, const char* Name, const std::string& Caption, int Left, int Top) {
    auto* l = new ui::TLabel(this);
    l->SetName(Name);
    l->SetParent(Parent);
    l->SetCaption(Caption);
    l->SetLeft(Left);
    l->SetTop(Top);
    return l;
  };
  auto fileEdit = [this, &label](ui::TWinControl* Parent, const char* Name, const char* Caption, int& Top,
                                 std::function<bool()> Rule) {
    label(Parent, (std::string("lbl") + Name).c_str(), Caption, 8, Top);
    auto* e = new ui::TComboEdit(this);
    e->SetName(Name);
    e->SetParent(Parent);
    e->SetBounds(8, Top + 16, 420, 21);
    // The rule's result is not needed here, because a refusing rule puts the former text back
    // itself.
    e->OnExit = [Rule](TObject*) { Rule(); };
    e->OnKeyDown = [Rule](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key != ui::VK_RETURN) return;
      // A key set to 0 counts as handled, so Enter applies the rule and is not processed further.
      Key = 0;
      Rule();
    };
    // Label and edit take 44 pixels, and Top is a reference, so the next call lands below: edits
    // at 24, then 68, then 112.
    Top += 44;
    return e;
  };
  FrameWorkDir = new TFrameWorkDir(this);
  FrameWorkDir->SetParent(tsWorkDir);
  FrameWorkDir->SetVisible(false);
  top = 8;
  // The handler captures this rather than the edit, because the member gets its pointer only after
  // fileEdit returns.
  feDCC32Path = fileEdit(tsDelphi, "feDCC32Path", "Компилятор dcc64.exe", top, [this] { return ApplyDCCRule(); });
  feDCUPath = fileEdit(tsDelphi, "feDCUPath", "Путь к DCU Delphi файлам", top, [this] { return ApplyDCURule(); });
  top = 8;
  feClPath = fileEdit(tsCpp, "feClPath", "Компилятор cl.exe/bcc32.exe", top, [this] { return ApplyClRule(); });
  feCLibPath = fileEdit(tsCpp, "feCLibPath", "Библиотеки", top, [this] { return ApplyCLibRule(); });
  feClhPath = fileEdit(tsCpp, "feClhPath", "Заголовки", top, [this] { return ApplyClhRule(); });
  top = 8;
  feBCC32Path = fileEdit(tsBuilder, "feBCC32Path", "Компилятор bcc32.exe", top, [this] { return ApplyBCCRule(); });
  top = 8;
  // The viewer path has no rule; btnAcceptClick takes the text as typed, without enclosing quotes.
  feViewerPath = fileEdit(tsViewer, "feViewerPath", "CAD", top, [] { return true; });
  auto button = [this](ui::TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top) {
    auto* b = new ui::TButton(this);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetCaption(Caption);
    b->SetBounds(Left, Top, 180, 25);
    return b;
  };
  auto network = [this](ui::TWinControl* Parent, const char* Box, const char* Combo, int Top,
                        ui::TCheckBox*& B, ui::TComboBox*& C) {
    B = new ui::TCheckBox(this);
    B->SetName(Box);
    B->SetParent(Parent);
    B->SetCaption("Сеть");
    B->SetBounds(8, Top, 60, 19);
    C = new ui::TComboBox(this);
    C->SetName(Combo);
    C->SetParent(Parent);
    C->SetBounds(72, Top, 200, 21);
    C->SetVisible(false);
    // Plain copies of the pointers for the handler, which runs long after this call has ended.
    ui::TCheckBox* b = B;
    ui::TComboBox* c = C;
    B->OnClick = [this, b, c](TObject*) { chkNetworkClick(b, c); };
  };
  btnFindDelphi = button(tsDelphi, "btnFindDelphi", "Найти Delphi", 8, 100);
  btnFindDelphi->OnClick = [this](TObject*) { btnFindDelphiClick(); };
  network(tsDelphi, "chkNetDelphi", "cbNetDelphi", 132, chkNetDelphi, cbNetDelphi);
  btnFindVisualC = button(tsCpp, "btnFindVisualC", "Найти Visual C++", 8, 144);
  btnFindVisualC->OnClick = [this](TObject*) { btnFindVisualCClick(); };
  btnFindBuilder = button(tsCpp, "btnFindBuilder", "Найти Borland C++ Builder ", 196, 144);
  btnFindBuilder->OnClick = [this](TObject*) { btnFindBuilderClick(); };
  network(tsCpp, "chkNetC", "cbNetC", 176, chkNetC, cbNetC);
  // Tag tells the shared add and remove handlers which list is meant: 1 for the subsystem folders,
  // 2 for the search folders.
  auto list = [this](ui::TWinControl* Parent, const char* Name, int Tag) {
    auto* l = new ui::TListBox(this);
    l->SetName(Name);
    l->SetParent(Parent);
    l->SetBounds(8, 36, 420, 240);
    // Several rows can be marked at once; btnRemovePathClick deletes the marked ones together.
    l->SetMultiSelect(true);
    l->OnKeyDown = [this, Tag](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key == ui::VK_INSERT) btnAddPathClick(Tag);
      if (Key == ui::VK_DELETE) btnRemovePathClick(Tag);
    };
    auto* bar = new ui::TToolBar(this);
    bar->SetParent(Parent);
    bar->SetBounds(8, 6, 200, 26);
    bar->AddButton(std::string("btnAdd") + Name, "+", "Добавить путь к списку")->OnClick = [this, Tag](TObject*) {
      btnAddPathClick(Tag);
    };
    bar->AddButton(std::string("btnRemove") + Name, "-", "Удалить путь из списка")->OnClick = [this, Tag](TObject*) {
      btnRemovePathClick(Tag);
    };
    return l;
  };
  lstSubsPathes = list(tsSubsystems, "lstSubsPathes", 1);
  lstSearchPaths = list(tsSearchPaths, "lstSearchPaths", 2);

  // "Общие"
  auto check = [this](ui::TWinControl* Parent, const char* Name, const std::string& Caption, int Top,
                      std::function<void(bool)> Write) {
    auto* c = new ui::TCheckBox(this);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetCaption(Caption);
    c->SetBounds(8, Top, 440, 19);
    // Boxes made without a Write function get no handler; their state is read later, in
    // btnAcceptClick or FormClose.
    if (Write) c->OnClick = [c, Write](TObject*) { Write(c->Checked()); };
    return c;
  };
  // These boxes write their field at once.
  auto field = [this](bool model::TInputOptions::*F) {
    return [this, F](bool V) {
      // The test covers the time before the constructor has created lInputOptions. The member
      // pointer lets one lambda serve different bool options.
      if (lInputOptions) (*lInputOptions).*F = V;
    };
  };
  chkZeroMass = check(tsGeneral, "chkZeroMass", "Нулевая масса тела является ошибкой ввода", 8,
                      field(&model::TInputOptions::ZeroMassIsError));
  chkZeroMomentInertia = check(tsGeneral, "chkZeroMomentInertia", "Нулевой момент инерции тела является ошибкой ввода",
                               30, field(&model::TInputOptions::ZeroInertiaMomentIsError));
  rgDefaultGeneration = new ui::TRadioGroup(this);
  rgDefaultGeneration->SetName("rgDefaultGeneration");
  rgDefaultGeneration->SetParent(tsGeneral);
  rgDefaultGeneration->SetCaption("Синтез уравнений по умолчанию");
  rgDefaultGeneration->SetBounds(8, 54, 440, 62);
  rgDefaultGeneration->Items().Add("Символьный");
  rgDefaultGeneration->Items().Add("Численно-итерационный");
  chkUnDoAfterSave = check(tsGeneral, "chkUnDoAfterSave", "Откат после сохранения", 124,
                           field(&model::TInputOptions::UNDOAfterSave));
  chkAutoCreateGround = check(tsGeneral, "chkAutoCreateGround", "Автоматически создавать неподвижное тело", 146,
                              field(&model::TInputOptions::AutoCreateGround));
  chkInputHistory = check(tsGeneral, "chkInputHistory", "Хранить историю файлов input.dat", 168,
                          field(&model::TInputOptions::SaveHistory));
  chkOpenLastObject = check(tsGeneral, "chkOpenLastObject", "Открывать последнюю модель", 190,
                            field(&model::TInputOptions::OpenLastObject));
  chkMultiline = check(tsGeneral, "chkMultiline", "Многострочные закладки", 212,
                       field(&model::TInputOptions::MultiLineConstructor));
  // Not offered to the user, though the stored value still passes through it and btnAcceptClick
  // applies it to the open wizard windows.
  chkMultiline->SetVisible(false);
  rgDefaultLanguage = new ui::TRadioGroup(this);
  rgDefaultLanguage->SetName("rgDefaultLanguage");
  rgDefaultLanguage->SetParent(tsGeneral);
  rgDefaultLanguage->SetBounds(300, 190, 140, 60);
  rgDefaultLanguage->Items().Add("Pascal");
  rgDefaultLanguage->Items().Add("C++");
  lblDelphi = label(tsGeneral, "lblDelphi", "Delphi", 8, 236);
  cbDelphi = new ui::TComboBox(this);
  cbDelphi->SetName("cbDelphi");
  cbDelphi->SetParent(tsGeneral);
  cbDelphi->SetStyle(ui::csDropDownList);
  cbDelphi->SetBounds(80, 232, 200, 21);
  cbDelphi->OnChange = [this](TObject*) { cbDelphiChange(); };
  lblC = label(tsGeneral, "lblC", "C++", 8, 262);
  cbC = new ui::TComboBox(this);
  cbC->SetName("cbC");
  cbC->SetParent(tsGeneral);
  cbC->SetStyle(ui::csDropDownList);
  cbC->SetBounds(80, 258, 200, 21);
  cbC->OnChange = [this](TObject*) { cbCChange(); };
  edUnDoLength = new ui::TEdit(this);
  edUnDoLength->SetName("edUnDoLength");
  edUnDoLength->SetParent(tsGeneral);
  edUnDoLength->SetBounds(300, 258, 80, 21);
  edUnDoLength->SetVisible(false);
  edUnDoLength->OnExit = [this](TObject*) { edUnDoLengthExit(); };
  edUnDoLength->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    // Enter checks the number just as leaving the edit does.
    if (Key == ui::VK_RETURN) edUnDoLengthExit();
  };

  // "Анимационное окно"
  sePercentCameraMove = new ui::TRxSpinEdit(this);
  sePercentCameraMove->SetName("sePercentCameraMove");
  sePercentCameraMove->SetParent(tsAnimation);
  sePercentCameraMove->SetBounds(8, 8, 80, 21);
  sePercentCameraMove->SetMinValue(1);
  sePercentCameraMove->SetMaxValue(30);
  CheckBoxAxesOnTop = check(tsAnimation, "CheckBoxAxesOnTop", "", 40, {});
  CheckBoxAutoGridStep = check(tsAnimation, "CheckBoxAutoGridStep", "", 64, {});
  // These boxes have empty captions, with the text in a separate label. Clicking the label toggles
  // the box, and the box is narrowed to 20 pixels so that it does not cover the label starting at
  // 30.
  for (ui::TCheckBox* box : {CheckBoxAxesOnTop, CheckBoxAutoGridStep}) {
    auto* l = label(tsAnimation, (box->Name() + "Label").c_str(),
                    box == CheckBoxAxesOnTop ? "Глобальные оси всегда видны" : "Автоматический шаг сетки", 30,
                    box->Top() + 2);
    l->OnClick = [box](TObject*) { box->SetChecked(!box->Checked()); };
    box->SetWidth(20);
  }

  // "Библиотеки"
  tbLibraries = new ui::TToolBar(this);
  tbLibraries->SetName("tbLibraries");
  tbLibraries->SetParent(tsLibraries);
  tbLibraries->SetBounds(8, 6, 200, 26);
  btnAddLibrary = tbLibraries->AddButton("btnAddLibrary", "+", "Добавить путь к списку");
  btnAddLibrary->OnClick = [this](TObject*) { btnAddLibraryClick(); };
  btnRemoveLibrary = tbLibraries->AddButton("btnRemoveLibrary", "-", "Удалить путь из списка");
  btnRemoveLibrary->OnClick = [this](TObject*) { btnRemoveLibraryClick(); };
  lbLibraries = new ui::TListBox(this);
  lbLibraries->SetName("lbLibraries");
  lbLibraries->SetParent(tsLibraries);
  lbLibraries->SetBounds(8, 36, 440, 260);

  // "Отчеты об ошибках"
  auto* group = new ui::TGroupBox(this);
  group->SetName("gbPermit");
  group->SetParent(tsBugReports);
  group->SetCaption("Разрешать к отправке в отчете об ошибке");
  group->SetBounds(8, 8, 440, 96);
  chkModelFiles = check(group, "chkModelFiles", "Файлы модели", 20, {});
  chkComputerInfo = check(group, "chkComputerInfo", "Информация о компьютере", 44, {});
  chkUserInfo = check(group, "chkUserInfo", "Информация о пользователе", 68, {});
  // check makes boxes 440 wide, as wide as the group itself; 440 - 16 = 424 keeps them inside its
  // frame.
  for (ui::TCheckBox* c : {chkModelFiles, chkComputerInfo, chkUserInfo}) c->SetWidth(group->Width() - 16);

  btnAccept = new ui::TButton(this);
  btnAccept->SetName("btnAccept");
  btnAccept->SetParent(this);
  btnAccept->SetCaption("Принять");
  btnAccept->SetBounds(290, 346, 84, 27);
  btnAccept->ModalResult = ui::mrOk;
  btnAccept->OnClick = [this](TObject*) { btnAcceptClick(); };
  btnCancel = new ui::TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption("Отменить");
  btnCancel->SetBounds(380, 346, 84, 27);
  btnCancel->Cancel = true;
  btnCancel->ModalResult = ui::mrCancel;
}

// Item 0 in both combos is the "none" text 874, followed by two groups of versions. Indexes are
// computed from the group sizes, so the order of adding and the index formulas must change
// together. A stored version that cannot be selected is replaced by "none" in the options copy.
void TInpOptionsForm::FillCompilerCombos() {
  model::TInputOptions& o = *lInputOptions;
  const std::string none = base::LocalisedStrings(874);
  // An empty function in CompilerInstalls yields the default of its result type: false or an empty
  // list.
  auto call = [](const auto& F, auto... A) { return F ? F(A...) : decltype(F(A...)){}; };
  const std::vector<std::string> delphi = call(CompilerInstalls.DelphiVersions);
  const std::vector<std::string> bds = call(CompilerInstalls.BdsVersions);
  cbDelphi->Items().Clear();
  cbDelphi->Items().Add(none);
  for (const std::string& v : delphi) cbDelphi->Items().Add("Delphi " + v);
  for (const std::string& v : bds) cbDelphi->Items().Add("BDS " + v);
  const bool hasDelphi = call(CompilerInstalls.DelphiInstalled);
  // "none" is selected first, and the search below changes it only on a match.
  cbDelphi->SetItemIndex(0);
  if (hasDelphi && o.OpenPASinDelphi) {
    const std::string v = o.OpenPASinDelphiVersion;
    const auto d = std::find(delphi.begin(), delphi.end(), v);
    const auto b = std::find(bds.begin(), bds.end(), v);
    if (d != delphi.end()) cbDelphi->SetItemIndex(1 + int(d - delphi.begin()));
    // A BDS entry lies behind the Delphi ones: with two Delphi versions the first BDS version is
    // item 1 + 2 + 0 = 3. If the version stands in both lists and is installed as BDS, this later
    // assignment wins.
    if (b != bds.end() && call(CompilerInstalls.BdsVersionInstalled, v))
      cbDelphi->SetItemIndex(1 + int(delphi.size()) + int(b - bds.begin()));
    // The stored version is in neither list, so it is replaced to agree with the "none" item still
    // selected.
    if (d == delphi.end() && b == bds.end()) o.OpenPASinDelphiVersion = none;
  }
  cbDelphi->SetEnabled(hasDelphi);
  lblDelphi->SetEnabled(hasDelphi);

  const std::vector<std::string> builder = call(CompilerInstalls.CppBuilderVersions);
  const std::vector<std::string> visual = call(CompilerInstalls.VisualCVersions);
  cbC->Items().Clear();
  cbC->Items().Add(none);
  // C++ Builder comes before Visual C; cbCChange relies on this order to tell the two kinds apart.
  for (const std::string& v : builder) cbC->Items().Add("C++ Builder " + v);
  for (const std::string& v : visual) cbC->Items().Add("Visual C " + v);
  const bool hasBuilder = call(CompilerInstalls.CppBuilderInstalled);
  const bool hasVisual = call(CompilerInstalls.VisualCInstalled);
  cbC->SetItemIndex(0);
  cbC->SetEnabled(true);
  // With neither compiler present "none" stays selected and the stored C options are left as they
  // are.
  if (!hasBuilder && !hasVisual) return;
  // If the stored kind is not installed the other one is taken, which surely exists after the
  // return above. The stored version is then looked for in that kind's list.
  if (o.OpenCinCKind == model::ccMicrosoftC && !hasVisual) o.OpenCinCKind = model::ccBorlandCBuilder;
  else if (o.OpenCinCKind == model::ccBorlandCBuilder && !hasBuilder) o.OpenCinCKind = model::ccMicrosoftC;
  const bool visualKind = o.OpenCinCKind == model::ccMicrosoftC;
  const std::vector<std::string>& versions = visualKind ? visual : builder;
  const bool installed = visualKind ? call(CompilerInstalls.VisualCVersionInstalled, o.OpenCinCVersion)
                                    : call(CompilerInstalls.CppBuilderVersionInstalled, o.OpenCinCVersion);
  const auto at = std::find(versions.begin(), versions.end(), o.OpenCinCVersion);
  cbC->SetEnabled(true);
  lblC->SetEnabled(true);
  if (installed && at != versions.end()) {
    // Visual C items start behind the Builder ones: with two Builder versions, the second Visual C
    // version is item 1 + 2 + 1 = 4.
    cbC->SetItemIndex(1 + (visualKind ? int(builder.size()) : 0) + int(at - versions.begin()));
  } else {
    cbC->SetItemIndex(0);
    // The stored version is gone, so opening in a C compiler is switched off to match the selected
    // "none".
    o.OpenCinC = false;
    o.OpenCinCVersion = none;
  }
}

// ---------------------------------------------------------------- rules

void TInpOptionsForm::cbDelphiChange() {
  model::TInputOptions& o = *lInputOptions;
  const int i = cbDelphi->ItemIndex();
  // Covers "none" at 0 and no selection at -1. The stored version is kept and only the switch goes
  // off.
  if (i <= 0) {
    o.OpenPASinDelphi = false;
    return;
  }
  o.OpenPASinDelphi = true;
  const std::string t = cbDelphi->Items()[i];
  // The version is what follows the prefix: "Delphi 7.0" gives "7.0" after 7 characters. Other
  // items are cut after the 4 characters of "BDS ", so "BDS 3.0" gives "3.0".
  std::string v = t.size() > 7 && t.rfind("Delphi ", 0) == 0 ? t.substr(7) : std::string();
  if (v.empty()) v = t.size() > 4 ? t.substr(4) : std::string();
  o.OpenPASinDelphiVersion = v;
}

void TInpOptionsForm::cbCChange() {
  model::TInputOptions& o = *lInputOptions;
  const int i = cbC->ItemIndex();
  if (i <= 0) {
    o.OpenCinC = false;
    return;
  }
  o.OpenCinC = true;
  const std::string t = cbC->Items()[i];
  // Items 1 to CompilerCounts[1] are taken as C++ Builder and later ones as Visual C. With a count
  // of 2, item 3 is the first Visual C entry, so the count must agree with the Builder items added
  // in FillCompilerCombos.
  if (i > model::CompilerCounts[1]) {
    o.OpenCinCKind = model::ccMicrosoftC;
    // 9 is the length of "Visual C ", and the 12 below that of "C++ Builder ", both with the final
    // space.
    o.OpenCinCVersion = t.size() > 9 ? t.substr(9) : std::string();
  } else {
    o.OpenCinCKind = model::ccBorlandCBuilder;
    o.OpenCinCVersion = t.size() > 12 ? t.substr(12) : std::string();
  }
}

void TInpOptionsForm::edUnDoLengthExit() {
  const std::string t = Trim(edUnDoLength->Text());
  char* end = nullptr;
  const long v = t.empty() ? 0 : std::strtol(t.c_str(), &end, 10);
  // Empty text is tested first because end is still null then. The end test refuses text such as
  // "12a", and the lower bound leaves out the smallest 32-bit number, whose positive counterpart
  // would not fit.
  if (t.empty() || *end != '\0' || v > INT32_MAX || v < -INT32_MAX) {
    base::ShowProgramMessage(base::LocalisedStrings(682), base::mtError, {base::mbOK}, 0, false);
    // An edit that can take the focus keeps the wrong text for correction. A hidden one cannot, so
    // it gets the last valid number back.
    if (edUnDoLength->CanFocus())
      edUnDoLength->SetFocus();
    else
      edUnDoLength->SetText(std::to_string(lInputOptions->UNDOLength));
    return;
  }
  // The sign is dropped, so "-50" is stored as 50.
  lInputOptions->UNDOLength = int32_t(v < 0 ? -v : v);
}

// Accepts an existing file named dcc64.exe and stores it without quotes; otherwise the edit
// returns to the stored path. The result says whether the entry was taken.
bool TInpOptionsForm::ApplyDCCRule() {
  const std::string v = Unquoted(feDCC32Path->Text());
  if (FileNameLower(v) == "dcc64.exe" && FileExists(v)) {
    feDCC32Path->SetText(v);
    feDCC32Path->SetHint(v);
    lInputOptions->DCCPath = v;
    return true;
  }
  feDCC32Path->SetText(lInputOptions->DCCPath);
  return false;
}

// A folder qualifies if it contains Windows.dcu. On refusal the stored folder returns to the edit.
bool TInpOptionsForm::ApplyDCURule() {
  const std::string v = Unquoted(feDCUPath->Text());
  const bool ok = !v.empty() && FileExists(WithSlash(v) + "Windows.dcu");
  if (ok)
    lInputOptions->DCUPath = v;
  else
    feDCUPath->SetText(lInputOptions->DCUPath);
  // Set last, so the hint follows the text that finally stands in the edit, accepted or restored.
  feDCUPath->SetHint(feDCUPath->Text());
  return ok;
}

// Takes either compiler, cl.exe or bcc32.exe, judged by the file name. Refusal restores fClText,
// the last accepted text, and leaves the options untouched.
bool TInpOptionsForm::ApplyClRule() {
  const std::string v = Unquoted(feClPath->Text());
  const std::string n = FileNameLower(v);
  if (n != "cl.exe" && n != "bcc32.exe") {
    feClPath->SetText(fClText);
    return false;
  }
  if (n == "cl.exe") {
    static const char* const dlls[] = {"mspdb50.dll", "mspdb60.dll", "mspdb71.dll", "pgodb80.dll", "pgodb90.dll"};
    const std::string dir = ExtractFilePath(v);
    bool any = false;
    // One of the five libraries beside cl.exe is enough. If none is there a warning appears, but
    // the path is accepted all the same.
    for (const char* d : dlls) any = any || FileExists(dir + d);
    if (!any)
      base::ShowProgramMessage(
          Format(base::LocalisedStrings(731), {std::string("mspdb50.dll/mspdb60.dll/mspdb71.dll/pgodb80.dll/pgodb90.dll"),
                                               ExtractFileDir(v)}),
          base::mtWarning, {base::mbOK}, 0, false);
  }
  lInputOptions->VisualCLPath = v;
  // From now on this is the text a refused entry falls back to.
  fClText = v;
  feClPath->SetHint(v);
  return true;
}

// There is no condition on this folder, so even an empty text replaces the stored one.
bool TInpOptionsForm::ApplyCLibRule() {
  lInputOptions->VisualCLibPath = Unquoted(feCLibPath->Text());
  feCLibPath->SetHint(lInputOptions->VisualCLibPath);
  return true;
}

bool TInpOptionsForm::ApplyClhRule() {
  const std::string v = Unquoted(feClhPath->Text());
  // The header folder must contain stdlib.h; empty text is refused before a path is put together
  // from it.
  if (v.empty() || !FileExists(WithSlash(v) + "stdlib.h")) {
    feClhPath->SetText(fClhText);
    return false;
  }
  lInputOptions->VisualCHPath = v;
  fClhText = v;
  feClhPath->SetHint(v);
  return true;
}

// Works like ApplyClRule with bcc32.exe as the sole accepted name, and keeps its result in BCCPath
// with fBCCText as the fallback.
bool TInpOptionsForm::ApplyBCCRule() {
  const std::string v = Unquoted(feBCC32Path->Text());
  if (FileNameLower(v) != "bcc32.exe") {
    feBCC32Path->SetText(fBCCText);
    return false;
  }
  lInputOptions->BCCPath = v;
  fBCCText = v;
  feBCC32Path->SetHint(v);
  return true;
}

// ---------------------------------------------------------------- compiler searches

void TInpOptionsForm::chkNetworkClick(ui::TCheckBox* Box, ui::TComboBox* Computers) {
  if (!Box->Checked()) {
    Computers->SetVisible(false);
    return;
  }
  // The computers are looked up once and the list serves both network boxes until FormClose drops
  // it.
  if (!MachineList) {
    MachineList = NetworkComputers(nullptr, 2, 1, 2);
    const std::string self = LowerCase("\\\\" + LocalComputerName());
    // Runs from the end, since deleting an entry moves the later ones down. This machine is
    // removed because text 729, inserted at the top, stands for it.
    for (int i = MachineList->Count() - 1; i >= 0; --i)
      if (LowerCase((*MachineList)[i]) == self) MachineList->Delete(i);
    MachineList->Insert(0, base::LocalisedStrings(729));
  }
  Computers->Items().Clear();
  Computers->SetVisible(true);
  Computers->Items().AddStrings(*MachineList);
  // Starts with the local choice, which FindFolder recognises by this same text and then searches
  // without a computer name.
  Computers->SetText(base::LocalisedStrings(729));
}

std::string TInpOptionsForm::FindFolder(const std::vector<std::string>& Values, const std::string& Label,
                                        ui::TCheckBox* Net, ui::TComboBox* Computers, int& Found) {
  std::string computer;
  // An empty computer means this machine: the box is off, or text 729 is still selected.
  if (Net->Checked() && Computers->Text() != base::LocalisedStrings(729)) computer = Computers->Text();
  while (!computer.empty() && computer.back() == '\\') computer.pop_back();
  for (size_t i = 0; i < Values.size(); ++i) {
    // For another machine the name goes in front, so "\\PC1" and "HKEY_LOCAL_MACHINE\..." give
    // "\\PC1\HKEY_LOCAL_MACHINE\...".
    const std::string path = computer.empty() ? Values[i] : computer + "\\" + Values[i];
    std::string folder = base::RegReadString(path, "");
    // The first value with content ends the search, so callers list the registry values in order
    // of preference.
    if (folder.empty()) continue;
    // Callers use this index to look up what belongs to the value that matched. It is set even if
    // the share lookup below fails, so they must test the returned folder first.
    Found = int(i);
    if (computer.empty()) return folder;
    // The value names a folder as the other machine sees it and has to be turned into a share
    // path. If that fails, message 574 appears and the search ends with an empty result; later
    // values are not tried.
    const std::string unc = ShareToUNC(computer, folder);
    if (unc.empty())
      base::ShowProgramMessage(Format(base::LocalisedStrings(574), {folder, computer, Label}), base::mtInformation,
                               {base::mbOK}, 0, false);
    return unc;
  }
  Found = -1;
  return {};
}

namespace {
// Removes one slash before "/bin" or "/lib" is appended, and keeps a lone "/".
std::string NoTrailingSlash(std::string F) {
  if (F.size() > 1 && F.back() == '/') F.pop_back();
  return F;
}
}  // namespace

bool TInpOptionsForm::btnFindDelphiClick() {
  model::TInputOptions& o = *lInputOptions;
  std::vector<std::string> values;
  // Runs parallel to values: 1 marks an entry whose folder loses its trailing slash before use.
  // Adding to one vector without the other would shift the lookup by found.
  std::vector<int> bds;
  // Counting down puts the highest number first, so within a group the newest installation wins.
  for (int n = 20; n >= 1; --n) {
    values.push_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Embarcadero\\BDS\\" + std::to_string(n) + ".0\\RootDir");
    bds.push_back(1);
  }
  for (int n = 8; n >= 1; --n) {
    values.push_back("HKEY_LOCAL_MACHINE\\Software\\Borland\\BDS\\" + std::to_string(n) + ".0\\RootDir");
    bds.push_back(1);
  }
  for (int n = 10; n >= 4; --n) {
    values.push_back("HKEY_LOCAL_MACHINE\\Software\\Borland\\Delphi\\" + std::to_string(n) + ".0\\RootDir");
    bds.push_back(0);
  }
  int found = -1;
  std::string f = FindFolder(values, "Delphi", chkNetDelphi, cbNetDelphi, found);
  bool ok = false;
  if (!f.empty()) {
    // found is a valid index here, because FindFolder returns a folder only after setting it.
    if (bds[size_t(found)]) f = NoTrailingSlash(f);
    if (FileExists(f + "/bin/dcc64.exe")) {
      o.DCCPath = f + "/bin/dcc64.exe";
      feDCC32Path->SetText(o.DCCPath);
      feDCC32Path->SetHint(o.DCCPath);
    }
    // Two layouts are tried: Windows.dcu directly in lib, then Winapi.Windows.dcu in
    // lib/win64/release. ok is set only if one of them is found.
    std::string dcu;
    if (FileExists(f + "/lib/Windows.dcu"))
      dcu = f + "/lib";
    else if (FileExists(f + "/lib/win64/release/Winapi.Windows.dcu"))
      dcu = f + "/lib/win64/release/";
    if (!dcu.empty()) {
      o.DCUPath = dcu;
      feDCUPath->SetText(dcu);
      feDCUPath->SetHint(dcu);
      ok = true;
    }
  }
  base::ShowProgramMessage(ok ? "Compiler found: " + o.DCCPath : Format(base::LocalisedStrings(633), {std::string("Delphi 4.0-8.0, XE..")}),
                           base::mtInformation, {base::mbOK}, 0, false);
  return ok;
}

bool TInpOptionsForm::btnFindVisualCClick() {
  model::TInputOptions& o = *lInputOptions;
  // Version selects the debugger library looked for later; DropLast marks values whose folder may
  // end in a separator that must go.
  struct TKey {
    std::string Value;
    int Version;
    bool DropLast;
  };
  std::vector<TKey> keys = {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\VisualStudio\\7.1\\Setup\\VC\\ProductDir", 7, true}};
  // Both registry places are tried for each version before the next lower one. The whole order is
  // 7.1, then 7, 6 and 5, and last 9 and 8, so 7.1 wins over 9 if both are there.
  for (int n : {7, 6, 5}) {
    keys.push_back({"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\VisualStudio\\" + std::to_string(n) +
                        ".0\\Setup\\Microsoft Visual C++\\ProductDir", n, false});
    keys.push_back({"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DevStudio\\" + std::to_string(n) +
                        ".0\\Products\\Microsoft Visual C++\\ProductDir", n, false});
  }
  for (int n : {9, 8})
    keys.push_back({"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\VisualStudio\\" + std::to_string(n) +
                        ".0\\Setup\\VC\\ProductDir", n, true});
  std::vector<std::string> values;
  for (const TKey& k : keys) values.push_back(k.Value);
  int found = -1;
  std::string f = FindFolder(values, "Visual C++", chkNetC, cbNetC, found);
  auto failed = [] {
    base::ShowProgramMessage(Format(base::LocalisedStrings(633), {std::string("Visual C++ 5.0-9.0")}),
                             base::mtInformation, {base::mbOK}, 0, false);
    return false;
  };
  if (f.empty()) return failed();
  const TKey& key = keys[size_t(found)];
  // f is not empty at this point, so back() is valid.
  if (key.DropLast && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  if (!FileExists(f + "/bin/cl.exe")) return failed();
  std::string dll, dllDir = f + "/bin/";
  switch (key.Version) {
    case 5: dll = "mspdb50.dll"; break;
    // Version 6 keeps this library outside the compiler folder. Cutting five characters turns
    // "C:/VS/VC98" into "C:/VS", and the shared folder is appended; a shorter path becomes empty
    // instead of underflowing the length.
    case 6: dll = "mspdb60.dll"; dllDir = f.substr(0, f.size() >= 5 ? f.size() - 5 : 0) + "/Common/MSDev98/bin/"; break;
    case 7: dll = FileExists(dllDir + "mspdb71.dll") ? "mspdb71.dll" : "mspdb70.dll"; break;
    case 8: dll = "pgodb80.dll"; break;
    default: dll = "pgodb90.dll"; break;
  }
  // A missing library gives a warning and the search goes on.
  if (!FileExists(dllDir + dll))
    base::ShowProgramMessage(Format(base::LocalisedStrings(731), {dll, dllDir}), base::mtWarning, {base::mbOK}, 0, false);
  o.VisualCLPath = f + "/bin/cl.exe";
  feClPath->SetText(o.VisualCLPath);
  bool headers = false;
  // Either library makes lib the library folder, and headers are looked for only once one of them
  // is found.
  for (const char* lib : {"libc.lib", "libcmt.lib"}) {
    if (!FileExists(f + "/lib/" + lib)) continue;
    o.VisualCLibPath = f + "/lib";
    feCLibPath->SetText(o.VisualCLibPath);
    if (FileExists(f + "/Include/stdlib.h")) {
      o.VisualCHPath = f + "/Include";
      feClhPath->SetText(o.VisualCHPath);
      headers = true;
    }
  }
  // Success needs libcmt.lib as well as the headers. Paths found before this point stay in the
  // options copy and the edits even if the search is reported as failed.
  if (!FileExists(f + "/lib/libcmt.lib") || !headers) return failed();
  return true;
}

bool TInpOptionsForm::btnFindBuilderClick() {
  model::TInputOptions& o = *lInputOptions;
  std::vector<std::string> values;
  for (int n = 8; n >= 1; --n)
    values.push_back("HKEY_LOCAL_MACHINE\\Software\\Borland\\BDS\\" + std::to_string(n) + ".0\\RootDir");
  for (int n = 6; n >= 3; --n)
    values.push_back("HKEY_LOCAL_MACHINE\\Software\\Borland\\C++Builder\\" + std::to_string(n) + ".0\\RootDir");
  int found = -1;
  std::string f = FindFolder(values, "Borland C++ Builder", chkNetC, cbNetC, found);
  bool ok = false;
  if (!f.empty()) {
    // The eight BDS entries have the indexes 0 to 7, and the four C++Builder ones follow at 8 to
    // 11. A change to the first loop must change this limit too.
    if (found < 8) f = NoTrailingSlash(f);
    if (FileExists(f + "/bin/bcc32.exe")) {
      // bcc32.exe goes into the same field as cl.exe; ApplyClRule accepts both names.
      o.VisualCLPath = f + "/bin/bcc32.exe";
      feClPath->SetText(o.VisualCLPath);
    }
    if (FileExists(f + "/lib/uuid.lib")) {
      o.VisualCLibPath = f + "/lib";
      feCLibPath->SetText(o.VisualCLibPath);
    }
    if (FileExists(f + "/Include/stdlib.h")) {
      o.VisualCHPath = f + "/Include";
      feClhPath->SetText(o.VisualCHPath);
      // The headers decide success; a compiler or library found without them is kept but reported
      // as not found.
      ok = true;
    }
  }
  if (!ok)
    base::ShowProgramMessage(Format(base::LocalisedStrings(633), {std::string("Borland C++ Builder 3.0-6.0")}),
                             base::mtInformation, {base::mbOK}, 0, false);
  return ok;
}

// ---------------------------------------------------------------- lists

void TInpOptionsForm::AddSubsPath(const std::string& Folder) {
  // Changes the list box alone; the global list follows in btnAcceptClick.
  lstSubsPathes->Items().Add(Folder);
  SetListBoxScrollWidth(*lstSubsPathes);
}

void TInpOptionsForm::btnAddLibraryClick() {
  std::string dir = WithSlash(base::DataDirectory) + "components/";
  std::string name;
  if (!base::SelectFileToOpen(dir, name, "*.zqc", "", true, 0)) return;
  const std::string full = WithSlash(dir) + name;
  // A library already listed, compared without regard to case, is silently not added again.
  for (int i = 0; i < lbLibraries->Items().Count(); ++i)
    if (AnsiLowerCase(lbLibraries->Items()[i]) == AnsiLowerCase(full)) return;
  lbLibraries->Items().Add(full);
  // The list box and the copy are changed together, because btnAcceptClick saves from the copy and
  // does not read the box.
  hZQLibraries[0]->Add(full);
  SetListBoxScrollWidth(*lbLibraries);
}

void TInpOptionsForm::btnRemoveLibraryClick() {
  const int i = lbLibraries->ItemIndex();
  if (i < 0) return;
  // Found by text rather than by row, so the removal does not depend on both lists having the same
  // order.
  const int at = hZQLibraries[0]->IndexOf(lbLibraries->Items()[i]);
  if (at >= 0) hZQLibraries[0]->Delete(at);
  lbLibraries->Items().Delete(i);
  SetListBoxScrollWidth(*lbLibraries);
}

void TInpOptionsForm::btnAddPathClick(int Tag) {
  std::string folder;
  // The two lists differ in the dialog title, text 316 or 638; cancelling the dialog leaves the
  // list alone.
  if (!ui::SelectDirectory(base::LocalisedStrings(Tag == 1 ? 316 : 638), "", folder)) return;
  ui::TListBox* l = Tag == 1 ? lstSubsPathes : lstSearchPaths;
  l->Items().Add(folder);
  SetListBoxScrollWidth(*l);
}

void TInpOptionsForm::btnRemovePathClick(int Tag) {
  if (base::ShowProgramMessage(base::LocalisedStrings(639), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                               false) != platform::mrYes)
    return;
  ui::TListBox* l = Tag == 1 ? lstSubsPathes : lstSearchPaths;
  // Runs backwards so that a deletion does not shift rows still to be tested.
  for (int i = l->Items().Count() - 1; i >= 0; --i)
    if (l->Selected(i)) l->Items().Delete(i);
  SetListBoxScrollWidth(*l);
}

// ---------------------------------------------------------------- accept, close

void TInpOptionsForm::btnAcceptClick() {
  // Check boxes with a Write function have already changed this copy; the remaining controls are
  // read here before the copy goes out.
  model::TInputOptions& o = *lInputOptions;
  {
    // The Delphi paths are tested again on the present texts. One that fails leaves the stored
    // path in place without a message.
    const std::string dcc = Unquoted(feDCC32Path->Text());
    if (FileNameLower(dcc) == "dcc64.exe" && FileExists(dcc)) o.DCCPath = dcc;
    const std::string dcu = Unquoted(feDCUPath->Text());
    if (!dcu.empty() && FileExists(WithSlash(dcu) + "Windows.dcu")) o.DCUPath = dcu;
  }
  o.DefaultLanguage = rgDefaultLanguage->ItemIndex();
  o.DefaultSymbolicEquations = rgDefaultGeneration->ItemIndex() == 0;
  o.CadViewerPath = Unquoted(feViewerPath->Text());
  model::SubsystemLibraryPaths.clear();
  for (int i = 0; i < lstSubsPathes->Items().Count(); ++i) model::SubsystemLibraryPaths.push_back(lstSubsPathes->Items()[i]);
  if (!model::SubsystemSearchPaths) model::SubsystemSearchPaths = std::make_unique<TStringList>();
  model::SubsystemSearchPaths->Clear();
  for (int i = 0; i < lstSearchPaths->Items().Count(); ++i) model::SubsystemSearchPaths->Add(lstSearchPaths->Items()[i]);
  for (size_t k = 0; k < hZQLibraries.size(); ++k) {
    TStringList* global = model::ComponentLibraryLists[k];
    // Unchanged lists are passed over, which saves reading the libraries and rebuilding the bar
    // for nothing.
    if (!global || global->Text() == hZQLibraries[k]->Text()) continue;
    global->Assign(*hZQLibraries[k]);
    // Must come before the rebuild, so that the bar is made from the newly read libraries.
    if (ComponentLibraryHooks.ReadLibraries) ComponentLibraryHooks.ReadLibraries(int(k));
    // The bar needs rebuilding only if it currently shows the kind whose list has changed.
    if (ComponentLibraryHooks.CurrentKind && ComponentLibraryHooks.CurrentKind() == int(k) &&
        ComponentLibraryHooks.RebuildComponentBar)
      ComponentLibraryHooks.RebuildComponentBar();
  }
  o.brPermitToAttachModelFiles = chkModelFiles->Checked();
  o.brPermitToAttachCompInfo = chkComputerInfo->Checked();
  o.brPermitToAttachUserInfo = chkUserInfo->Checked();
  if (!model::InputOptions) model::InputOptions = std::make_unique<model::TInputOptions>();
  // The global options take over the copy first, since it is they that are saved to the registry.
  model::InputOptions->Assign(o);
  model::InputOptions->SaveToRegistry();
  // Wizard windows already open take the tab setting at once; entries that are not a TWizardForm
  // are skipped.
  for (int i = 0; i < model::WizardFormList.Count(); ++i)
    if (auto* w = dynamic_cast<TWizardForm*>(model::WizardFormList[i])) w->TabControl->SetMultiLine(chkMultiline->Checked());
  Close();
}

void TInpOptionsForm::FormClose(ui::TCloseAction& Action) {
  TAnimationOptionValues v;
  // The spin edit holds a floating value, which is rounded to the nearest whole percent.
  v.PercentCameraMove = int(std::lround(sePercentCameraMove->Value()));
  v.AxesOnTop = CheckBoxAxesOnTop->Checked();
  v.AutoGridStep = CheckBoxAutoGridStep->Checked();
  if (SetAnimationOptionValues) SetAnimationOptionValues(v);
  // Cleared before the form is freed, so the next ShowInputOptions builds a new dialog instead of
  // using a dead one.
  if (InpOptionsForm == this) InpOptionsForm = nullptr;
  MachineList.reset();
  // The list copies end here, so handlers that use hZQLibraries must not run after closing.
  for (auto& l : hZQLibraries) l.reset();
  Action = ui::caFree;
}

int ShowInputOptions(ui::TComponent* Owner) {
  // A call while the dialog exists shows that one again instead of building a second. The form is
  // not deleted here, since FormClose asks for it to be freed.
  if (InpOptionsForm) return InpOptionsForm->ShowModal();
  InpOptionsForm = new TInpOptionsForm(Owner);
  return InpOptionsForm->ShowModal();
}

}  // namespace zq::shell
