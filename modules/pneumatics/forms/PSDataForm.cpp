/*
 * Builds and runs an editor for pneumatic systems, with one grid per element kind of the system on
 * show. The manager's list holds the real data; cPS and its index fIPS point at the current entry.
 * Fills turn model values into text and record it in fShown, and edits return through StoreNumber.
 * Changes of structure end in SelectSystem or RefreshSystemPage, which reread the model, while the
 * pickers hold their caller in a message loop until they close. SetPSData has to run once after
 * construction and again whenever the list is replaced. The same systems also feed the list of
 * plottable variables.
 */
#include "modules/pneumatics/forms/PSDataForm.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/ControlUtils.h"
#include "base/ui/DragUtil.h"
#include "base/ui/ZQComps.h"
#include "model/data/DataItems.h"
#include "model/object/ZQMBSObject.h"
#include "results/CustomVariable.h"
#include "forms/ElemListFrm.h"
#include "platform/Application.h"
#include "platform/rtl/StringList.h"
#include "model/elements/Identifiers.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/ui/PSFileDataForms.h"
#include "modules/pneumatics/ui/PSLinePlayerForm.h"
#include "modules/pneumatics/ui/PSVarListForm.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/network/PSVarInfo.h"
#include "results/ForceLookups.h"
#include "results/VariableList.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "simshell/ui/SimulationForm.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "platform/Dialogs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/IntegrationForm.h"

namespace zq::modules::pneumatics {

namespace {

using ui::NewControl;

std::string Str(int N) { return base::LocalisedStrings(N); }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which ReadConfiguration handles like an empty file.
std::string ReadFileText(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Names (no folder, no extension) of the files Dir/*Ext, sorted.
std::vector<std::string> ListModels(const std::string& Dir, const std::string& Ext) {
  // Ext includes the dot and is compared with case, so ".HCV" does not match ".hcv". A folder that
  // cannot be opened gives an empty list, because the error_code form of the iterator starts at
  // its end instead of throwing.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Dir, ec))
    if (e.is_regular_file(ec) && e.path().extension() == Ext) names.push_back(e.path().stem().string());
  // Directory order is unspecified. Sorting makes Files.front() in NewModelName the same model on
  // each run.
  std::sort(names.begin(), names.end());
  return names;
}

// End is 1 or 2, the same number as the grid column that shows the node. An end without a node
// reads "---".
std::string NodeName(const TPSConnection& c, int End) {
  const TPSCustomNode* n = c.GetNode(End);
  return n ? n->Name() : std::string("---");
}

// A model name for a new valve or compressor: none without files; the first
// file for the system's only one; else the previous one's name when it has
// one; else the first file.
template <class List, class NameOf>
std::string NewModelName(const std::vector<std::string>& Files, const List& Elements, NameOf Name) {
  // The new element must already be at the back of Elements, so its predecessor is at size() - 2.
  // With three valves, the new one is at index 2 and the name comes from index 1; with one valve
  // there is no predecessor and the first file is used.
  if (Files.empty()) return std::string();
  if (Elements.size() > 1 && !Name(*Elements[Elements.size() - 2]).empty()) return Name(*Elements[Elements.size() - 2]);
  return Files.front();
}

}  // namespace

// The pages come first because the later steps use their controls: the option boxes, the help
// contexts and pcElements. The systems are not shown here; fIPS is only prepared, and the caller
// has to follow up with SetPSData.
TPSDataForm::TPSDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetCaption("Пневматика");
  SetClientSize(640, 480);
  PanelForData = NewControl<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetCaption("");
  pcPSData = NewControl<ui::TPageControl>(this, PanelForData, "pcPSData");
  pcPSData->SetAlign(ui::alClient);
  tsSettings = pcPSData->AddPage("Настройки");
  tsSettings->SetName("tsSettings");
  tsAirSprings = pcPSData->AddPage("Пневморессоры");
  tsAirSprings->SetName("tsAirSprings");
  tsSystems = pcPSData->AddPage("Пневмосистемы");
  tsSystems->SetName("tsSystems");
  pcPSData->SetActivePage(tsSystems);

  // 1.-2. The options and the manager's own parameters.
  fIPS = -1;
  BuildSettingsPage();
  BuildSystemsPage();
  BuildAirSpringPage();
  // Help of the pages, the element pages' own over their page's.
  base::SetHelpContextRecursive(tsAirSprings, 17002);
  base::SetHelpContextRecursive(tsSystems, 17003);
  base::SetHelpContextRecursive(tsChambers, 17004);
  base::SetHelpContextRecursive(tsLines, 17005);
  base::SetHelpContextRecursive(tsOrifices, 17006);
  // 5. The folder of the ".psc" files; the option boxes.
  Path = !sim::ModelFolder.empty() ? sim::ModelFolder : base::GetModelDirectory();
  rgPressureType->SetItemIndex(int(Manager().GetPressureType()));
  chkNPK->SetChecked(Manager().NPKEquation);
  // 6. The valve and compressor models of the data folder.
  const std::string dir = IncludeTrailingPathDelimiter(base::DataDirectory) + "AirSpring";
  HCVFileList = ListModels(dir, ".hcv");
  CompressorFileList = ListModels(dir, ".cmpr");
  BuildElemNameList();
  pcElements->SetActivePage(tsChambers);
  // 9. The first enabled system becomes the current one at SetPSData.
  for (size_t i = 0; i < PSList().size(); ++i)
    if (PSList()[i]->Enabled) {
      fIPS = int(i);
      break;
    }
}

// A picker still open is owned by this form, and its handlers capture this. They are cut off
// first, so that closing it later cannot write to members already destroyed.
TPSDataForm::~TPSDataForm() {
  if (ElemListForm) {
    ElemListForm->OnListFormDestroy = nullptr;
    ElemListForm->OnSelectElement = nullptr;
  }
  forms::FreeElementTreeList(ElemNameList);
  forms::FreeElementTreeList(fIdentNameList);
}

// Builds the tree the node picker shows: a title, then three groups whose captions end in "$" and
// which carry sublists, whose own entries end in "#" and carry a TPSNodeRef. The air springs are
// entered once, here; the other two groups stay empty until RefillPickerNodes.
void TPSDataForm::BuildElemNameList() {
  ElemNameList = new TStringList;
  ElemNameList->Add("Pneumatic elements");
  fSprings = new TStringList;
  for (TPSSimAirSpring* a : ASTList()) {
    // The string list holds a bare pointer to the reference. fSpringRefs owns it and has to live
    // as long as the list is in use.
    fSpringRefs.push_back(std::make_unique<TPSNodeRef>(a->Chamber()));
    fSprings->AddObject(a->FullName() + "#", fSpringRefs.back().get());
  }
  fSimpleNodes = new TStringList;
  fChambers = new TStringList;
  ElemNameList->AddObject("Air springs$", fSprings);
  ElemNameList->AddObject("Simple nodes$", fSimpleNodes);
  ElemNameList->AddObject("Rigid chambers$", fChambers);
}

// Rebuilds the two groups that depend on the current system. It runs before each node picker
// opens, so that the entries match the nodes and chambers of that moment.
void TPSDataForm::RefillPickerNodes() {
  fSimpleNodes->Clear();
  fChambers->Clear();
  // The lists are emptied before the references are freed, since their entries point into
  // fNodeRefs.
  fNodeRefs.clear();
  if (!cPS) return;
  for (int i = 0; i < cPS->NNodes(); ++i) {
    // Nodes are labelled by place, counted from 1: NodeList[0] appears as "Node 1#".
    fNodeRefs.push_back(std::make_unique<TPSNodeRef>(cPS->NodeList[size_t(i)].get()));
    fSimpleNodes->AddObject("Node " + std::to_string(i + 1) + "#", fNodeRefs.back().get());
  }
  for (const auto& c : cPS->RigidChamberList) {
    fNodeRefs.push_back(std::make_unique<TPSNodeRef>(c.get()));
    fChambers->AddObject(c->Name() + "#", fNodeRefs.back().get());
  }
}

// A double click carries no position, so the cell is found from the one the last mouse press left
// in fMouseX and fMouseY. The model and state identifier columns have their own dialogs; the
// remaining cells go to OpenNodePicker, which ignores columns that are not node ends.
void TPSDataForm::GridDblClick(TPSElementPage Kind) {
  base::TZQStringGrid& g = *GridOf(Kind);
  int col = -1, row = -1;
  g.MouseToCell(fMouseX, fMouseY, col, row);
  const ui::TPoint p = g.ClientToScreen({fMouseX, fMouseY});
  if (Kind == epHCV && col == 6) {
    OpenIdentifierPicker(row, p.X, p.Y);
    return;
  }
  if ((Kind == epHCV && col == 3) || (Kind == epCompressors && col == 2)) {
    OpenDataFileForm(Kind, row);
    return;
  }
  OpenNodePicker(col, row, p.X, p.Y);
}

// Shows the model file of a valve or compressor. An answer of mrYes gives the element the model
// loaded in the form; with another answer the element keeps its model, but if the file was changed
// meanwhile the user may have it reread.
void TPSDataForm::OpenDataFileForm(TPSElementPage Kind, int Row) {
  if (!cPS || (Kind != epHCV && Kind != epCompressors) || Row < 1 || Row > ElementCount(Kind)) return;
  // Grid rows count from 1 because row 0 is the header, while the lists count from 0. From here on
  // exactly one of valve and compressor is set, and valve decides which branch applies.
  TPSHCV* valve = Kind == epHCV ? cPS->HCVList[size_t(Row - 1)].get() : nullptr;
  TPSCompressor* compressor = Kind == epCompressors ? cPS->CompressorList[size_t(Row - 1)].get() : nullptr;
  const std::string model = valve ? valve->HCVModelName() : compressor->CompressorModelName();
  THCVForm* hcvForm = valve ? new THCVForm(this) : nullptr;
  TCompressorForm* compressorForm = valve ? nullptr : new TCompressorForm(this);
  TPSFileDataForm* form = valve ? static_cast<TPSFileDataForm*>(hcvForm) : compressorForm;
  form->ReadFromFile(model);
  form->Position = ui::poMainFormCenter;
  form->ModelStart = model.empty() ? "nono" : model;
  const int result = form->ShowModal();
  // The form frees itself on closing once messages are processed: what it
  // tells is taken now.
  const std::string loaded = valve ? hcvForm->HCValve->DataFileName() : compressorForm->Compressor->DataFileName();
  const bool modifiedFile = form->ModifiedFile;
  if (result == ui::mrYes) {
    if (loaded.empty()) return;
    if (valve)
      valve->SetHCVModelName(loaded);
    else
      compressor->SetCompressorModelName(loaded);
    // A file the element does not find keeps its model (it said so).
    const std::string& now = valve ? valve->HCVModelName() : compressor->CompressorModelName();
    // This cell is written with SetCells and not ShowText, because model columns are not numeric
    // and never come back through StoreNumber.
    GridOf(Kind)->SetCells(Kind == epHCV ? 3 : 2, Row, now.empty() ? "****" : now);
    return;
  }
  if (!modifiedFile) return;
  // Pending messages are handled before the question is put, so the user can act on the form in
  // between. That is why the element is looked up again below.
  platform::ProcessMessages();
  if (base::ProgramMessageDlg(Format(Str(2393), {model}), base::mtConfirmation, {base::mbYes, base::mbNo}, 0) !=
      ui::mrYes)
    return;
  // The element may have gone meanwhile (the system page changed).
  if (!cPS || Row > ElementCount(Kind)) return;
  // Only the address is compared until the match is found, so a deleted element is not touched. A
  // row that now holds a different element is left alone.
  if (valve && cPS->HCVList[size_t(Row - 1)].get() == valve) valve->RefreshFromFile();
  if (compressor && cPS->CompressorList[size_t(Row - 1)].get() == compressor) compressor->RefreshFromFile();
}

// Lets the user pick the model identifier that drives a valve's mode. It does not return until the
// picker has closed, and does nothing while another picker is open, because both kinds share
// ElemListForm and the fPick fields.
void TPSDataForm::OpenIdentifierPicker(int Row, int X, int Y) {
  if (ElemListForm || !cPS || Row < 1 || Row > ElementCount(epHCV)) return;
  // ModelObject is a callback that may not be set, so it is tested before it is called. Without a
  // model of the expected type there is nothing to pick from.
  auto* m = model::SimulationDataServices.ModelObject
                ? dynamic_cast<model::TZQMBSObject*>(model::SimulationDataServices.ModelObject())
                : nullptr;
  if (!m) return;
  // The tree of the model as it is now (the model may have been opened
  // anew since the last picker).
  forms::FreeElementTreeList(fIdentNameList);
  // Release hands the tree to this form, which frees it at the next pick or in the destructor.
  fIdentNameList = m->GetIdentNameList(false, false).release();
  fPickRow = Row;
  fPickPage = epHCV;
  base::TZQStringGrid& g = *sgHCVSet;
  ElemListForm = new forms::TElemListFrm(this);
  ElemListForm->SetElemList(fIdentNameList, false);
  ElemListForm->SetPosition(X, Y);
  if (ElemListForm->Width() < g.Width()) {
    int sw = 0, sh = 0;
    platform::GetScreenSize(sw, sh);
    // The picker is widened to the grid's width unless that would pass the right screen edge less
    // 5 pixels. With a screen of 1920, X = 1600, a grid of 600 and a picker of 200, 2200 exceeds
    // 1915, so the width becomes max(200, 315) = 315.
    ElemListForm->SetWidth(X + g.Width() > sw - 5 ? std::max(ElemListForm->Width(), sw - X - 5) : g.Width());
  }
  // The row is checked again on selection, since the loop below keeps the rest of the form alive
  // and the valve may be gone. A click on a tree entry that is no identifier returns early and
  // leaves ShouldClose as it was.
  ElemListForm->OnSelectElement = [this, m](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* ident = node && node->Data ? dynamic_cast<model::TIdentifier*>(static_cast<TObject*>(node->Data)) : nullptr;
    if (!ident || !cPS || fPickRow < 1 || fPickRow > ElementCount(epHCV)) return;
    cPS->HCVList[size_t(fPickRow - 1)]->SetStateIdentifier(ident);
    sgHCVSet->SetCells(6, fPickRow, m->GetElementFullName(ident, false));
    // The mode column shows the identifier's value rounded to a whole number. ShowText records it,
    // so the grid does not hand it back as a number the user typed.
    ShowText(*sgHCVSet, epHCV, 5, fPickRow, std::to_string(std::lround(ident->Value())));
    ShouldClose = true;
  };
  // Clearing the pointer is what ends the waiting loop and allows the next picker to open.
  ElemListForm->OnListFormDestroy = [this](TObject*) { ElemListForm = nullptr; };
  if (model::TIdentifier* own = cPS->HCVList[size_t(Row - 1)]->StateIdentifier())
    ElemListForm->SetSelected(static_cast<TObject*>(own));
  ElemListForm->Show();
  // This waits like a modal dialog but leaves the other windows usable. The pointer is tested
  // again after the messages, as handling them may have closed the picker, and the short sleep
  // keeps the loop from taking a whole processor core.
  while (ElemListForm) {
    platform::ProcessMessages();
    if (ElemListForm) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

namespace {

// The descriptor of the first variable a list's drag carries, else null.
results::TVariableInfo* DraggedVariableInfo(TObject* Source) {
  auto* carrier = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!carrier || carrier->Items.empty()) return nullptr;
  auto* v = dynamic_cast<results::TCustomVariable*>(static_cast<TObject*>(carrier->Items[0]));
  return v ? v->Info() : nullptr;
}

}  // namespace

// Serves both the drag-over feedback and the drop itself, so the two cannot disagree. The header
// row, the space outside the valves and descriptors whose v_restype is not 0 are refused.
bool TPSDataForm::CanDropHandleVariable(TObject* Source, int Row) const {
  if (!cPS || Row < 1 || Row > ElementCount(epHCV)) return false;
  const results::TVariableInfo* v = DraggedVariableInfo(Source);
  return v && v->v_restype == 0;
}

void TPSDataForm::DropHandleVariable(TObject* Source, int Row) {
  if (!CanDropHandleVariable(Source, Row)) return;
  // The valve receives a copy of the descriptor, not the one that belongs to the dragged variable.
  cPS->HCVList[size_t(Row - 1)]->SetHandleVariable(DraggedVariableInfo(Source)->MakeInfoCopy(-1));
  RefreshSystemPage();
}

// Finds the valve under the menu position and remembers its row for ShowHandleVariable. A row of 0
// means there is no valve there, or one without a handle variable, and the menu item is then
// disabled.
void TPSDataForm::HCVPopup(int X, int Y) {
  int col = -1, row = -1;
  sgHCVSet->MouseToCell(X, Y, col, row);
  const bool has = cPS && row >= 1 && row <= ElementCount(epHCV) && cPS->HCVList[size_t(row - 1)]->HandleVariable();
  fHandleRow = has ? row : 0;
  miShowHandleVariable->SetEnabled(has);
}

void TPSDataForm::ShowHandleVariable() {
  // The row was stored when the menu opened, so it is checked against the present valve count
  // before use.
  if (!cPS || fHandleRow < 1 || fHandleRow > ElementCount(epHCV)) return;
  results::TVariableInfo* v = cPS->HCVList[size_t(fHandleRow - 1)]->HandleVariable();
  if (v && fOnVariableShow) fOnVariableShow(v);
}

// Lets the user choose the node for one end of a connection. The grid column is also the end
// number passed to SetNode, so column 1 sets end 1. A compressor has one end, which limits it to
// column 1; chambers are not connections and are refused.
void TPSDataForm::OpenNodePicker(int Col, int Row, int X, int Y) {
  const auto page = TPSElementPage(pcElements->ActivePageIndex());
  if (ElemListForm || !cPS || page == epChambers) return;
  const int lastCol = page == epCompressors ? 1 : 2;
  if (Col < 1 || Col > lastCol || Row < 1 || Row > ElementCount(page)) return;
  base::TZQStringGrid& g = *GridOf(page);
  // These are members because the selection handler runs later, from the message loop. The guard
  // on ElemListForm keeps a second pick from changing them while this one is open.
  fPickCol = Col;
  fPickRow = Row;
  fPickPage = page;
  // This has to come before SetElemList, because it frees the old references and makes those the
  // tree entries point to.
  RefillPickerNodes();
  ElemListForm = new forms::TElemListFrm(this);
  ElemListForm->SetElemList(ElemNameList, false);
  ElemListForm->SetPosition(X, Y);
  if (ElemListForm->Width() < g.Width()) {
    int sw = 0, sh = 0;
    platform::GetScreenSize(sw, sh);
    ElemListForm->SetWidth(X + g.Width() > sw - 5 ? std::max(ElemListForm->Width(), sw - X - 5) : g.Width());
  }
  ElemListForm->OnSelectElement = [this](TObject* Sender, bool& ShouldClose) {
    auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
    ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
    auto* ref = node && node->Data ? dynamic_cast<TPSNodeRef*>(static_cast<TObject*>(node->Data)) : nullptr;
    // Group headings carry no TPSNodeRef, so clicking one changes nothing and does not ask the
    // picker to close.
    if (!ref || !ref->Node) return;
    // ConnectionAt gives null when the row no longer exists, for example after a deletion while
    // the picker was open.
    if (TPSConnection* c = ConnectionAt(fPickPage, fPickRow - 1)) c->SetNode(fPickCol, ref->Node);
    RefreshSystemPage();
    ShouldClose = true;
  };
  ElemListForm->OnListFormDestroy = [this](TObject*) { ElemListForm = nullptr; };
  ElemListForm->Expand();
  ElemListForm->Show();
  // The picker lives until it is closed; only then is the choice known.
  while (ElemListForm) {
    platform::ProcessMessages();
    if (ElemListForm) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Builds the page of general options. The handlers write straight to the manager, so there is no
// separate step that applies them.
void TPSDataForm::BuildSettingsPage() {
  rgPressureType = NewControl<ui::TRadioGroup>(this, tsSettings, "rgPressureType");
  rgPressureType->SetCaption("Тип давления");
  rgPressureType->Items().Add("Абсолютное");
  rgPressureType->Items().Add("Избыточное (манометрическое)");
  rgPressureType->SetColumns(2);
  rgPressureType->SetAlign(ui::alTop);
  rgPressureType->SetHeight(48);
  // The group shows the pressure type but cannot be operated. The constructor sets its choice from
  // the manager.
  rgPressureType->SetEnabled(false);
  rgPressureType->OnClick = [this](TObject*) {
    if (rgPressureType->ItemIndex() >= 0) Manager().SetPressureType(TPressureType(rgPressureType->ItemIndex()));
  };
  chkProfiledMemory = NewControl<ui::TCheckBox>(this, tsSettings, "chkProfiledMemory");
  chkProfiledMemory->SetCaption("Профильное выделения памяти для решателя пневматических уравнений");
  chkProfiledMemory->SetAlign(ui::alTop);
  chkProfiledMemory->SetTop(60);
  chkProfiledMemory->SetChecked(Manager().ProfiledMemory);
  chkProfiledMemory->OnClick = [this](TObject*) { Manager().ProfiledMemory = chkProfiledMemory->Checked(); };
  DataForm = new simshell::TCustomDataForm(this);
  // Only the panel of the nested form is moved onto this tab; the form object remains its owner
  // and fills it through SetData.
  DataForm->PanelForData->SetParent(tsSettings);
  DataForm->PanelForData->SetAlign(ui::alClient);
  DataForm->SetData(&Manager());
}

// Builds the toolbar, the tab per system and the element pages with their grids. Nothing is filled
// here except captions and headers, as no system has been selected yet.
void TPSDataForm::BuildSystemsPage() {
  tbSystems = NewControl<ui::TToolBar>(this, tsSystems, "tbSystems");
  tbSystems->SetAlign(ui::alTop);
  tbSystems->SetButtonSize(28, 24);
  tbRead = tbSystems->AddToolButton("tbRead", "Загрузить конфигурацию из файла");
  tbRead->SetCaption("Загрузить");
  pmRead = new ui::TPopupMenu(this);
  miReplace = pmRead->Items()->AddItem("Заменить текущий список", [this](TObject*) { ReadConfiguration(0); });
  miAdd = pmRead->Items()->AddItem("Добавить к текущему списку", [this](TObject*) { ReadConfiguration(1); });
  // As a plain button it reads in replace mode; as a drop-down button its
  // own click does nothing but offer the menu (RefreshSystemPage).
  tbRead->OnClick = [this](TObject*) { ReadConfiguration(0); };
  tbSave = tbSystems->AddToolButton("tbSave", "Сохранить конфигурацию в файл");
  tbSave->SetCaption("Сохранить");
  tbSave->OnClick = [this](TObject*) { SaveConfiguration(); };
  tbAddSystem = tbSystems->AddToolButton("tbAddSystem", "Добавить пневмосистему");
  tbAddSystem->SetCaption("+");
  tbAddSystem->OnClick = [this](TObject*) { AddSystem(); };
  tbCopySystem = tbSystems->AddToolButton("tbCopySystem", "Копировать пневмосистему");
  tbCopySystem->SetCaption("Копия");
  tbCopySystem->OnClick = [this](TObject*) { CopySystem(); };
  tbDeleteSystem = tbSystems->AddToolButton("tbDeleteSystem", "Удалить пневмосистему ");
  tbDeleteSystem->SetCaption("−");
  tbDeleteSystem->OnClick = [this](TObject*) { DeleteSystem(); };
  tbPlayer = tbSystems->AddToolButton("tbPlayer", "Плейер моделей пневматических каналов");
  tbPlayer->SetCaption("Плейер");
  // The one line test player of the program, brought to the front when
  // it is open already.
  tbPlayer->OnClick = [this](TObject*) { ShowPSLinePlayer(this); };
  tbVarList = tbSystems->AddToolButton("tbVarList", "Список переменных");
  tbVarList->SetCaption("Переменные");
  tbVarList->OnClick = [this](TObject*) { ShowVariableList(); };
  tbVerify = tbSystems->AddToolButton("tbVerify", "Проверить модель пневмосистемы");
  tbVerify->SetCaption("Проверить");
  tbVerify->OnClick = [this](TObject*) { VerifySystems(); };
  for (ui::TToolButton* b : {tbRead, tbSave, tbAddSystem, tbCopySystem, tbDeleteSystem, tbPlayer, tbVarList, tbVerify}) {
    b->ShowHint = true;
    // The size of the caption is counted in bytes, so a letter that takes two bytes in UTF-8 adds
    // 10 pixels. For "+" the sum is 1 * 5 + 12 = 17, which is raised to the minimum of 28.
    b->SetWidth(std::max(28, int(b->Caption().size()) * 5 + 12));
  }
  tbSystems->Arrange();

  tcSystems = NewControl<ui::TTabControl>(this, tsSystems, "tcSystems");
  tcSystems->SetAlign(ui::alClient);
  // SelectSystem stores fIPS before it moves the tab, so a change event raised by that call finds
  // equal numbers and does not start a second selection.
  tcSystems->OnChange = [this](TObject*) {
    if (tcSystems->TabIndex() != fIPS) SelectSystem(tcSystems->TabIndex());
  };
  ui::TWinControl* area = tcSystems;
  PanelSystem = NewControl<ui::TPanel>(this, area, "PanelSystem");
  PanelSystem->SetAlign(ui::alClient);
  PanelSystem->SetCaption("");
  auto* top = NewControl<ui::TPanel>(this, PanelSystem, "PanelSystemTop");
  top->SetAlign(ui::alTop);
  top->SetHeight(34);
  top->SetCaption("");
  auto* lbNodes = NewControl<ui::TLabel>(this, top, "lbNNodes");
  lbNodes->SetCaption("Число простых узлов");
  lbNodes->SetBounds(4, 8, 130, 18);
  edNNodes = NewControl<ui::TEdit>(this, top, "edNNodes");
  edNNodes->SetBounds(136, 4, 48, 24);
  edNNodes->SetCaption("0");
  // The count is applied both on leaving the field and on Enter, so pressing Enter and then
  // leaving applies the same number twice.
  edNNodes->OnExit = [this](TObject*) { NodeCountEntered(); };
  edNNodes->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) NodeCountEntered();
  };
  auto* lbName = NewControl<ui::TLabel>(this, top, "lbName");
  lbName->SetCaption("Имя");
  lbName->SetBounds(196, 8, 30, 18);
  edName = NewControl<ui::TEdit>(this, top, "edName");
  edName->SetBounds(230, 4, 160, 24);
  edName->SetCaption("PS");
  // Renames the system with each change of the text and keeps its tab caption in step. The range
  // check covers moments when the tabs have been cleared but the system is still current.
  edName->OnChange = [this](TObject*) {
    if (!cPS) return;
    cPS->Name = edName->Caption();
    if (fIPS >= 0 && fIPS < tcSystems->Tabs().Count()) tcSystems->Tabs().Put(fIPS, edName->Caption());
  };
  tbElements = NewControl<ui::TToolBar>(this, top, "tbElements");
  tbElements->SetBounds(400, 4, 120, 26);
  tbAddElement = tbElements->AddToolButton("tbAddElement", "Добавить элемент");
  tbAddElement->SetCaption("+");
  tbAddElement->OnClick = [this](TObject*) { AddElement(); };
  tbDeleteElement = tbElements->AddToolButton("tbDeleteElement", "Удалить элемент");
  tbDeleteElement->SetCaption("−");
  tbDeleteElement->OnClick = [this](TObject*) { DeleteElement(); };
  for (ui::TToolButton* b : {tbAddElement, tbDeleteElement}) b->ShowHint = true;

  chkEnabled = NewControl<ui::TCheckBox>(this, PanelSystem, "chkEnabled");
  chkEnabled->SetCaption("Пневматическая система включена");
  chkEnabled->SetAlign(ui::alBottom);
  chkEnabled->OnClick = [this](TObject*) {
    if (cPS) cPS->Enabled = chkEnabled->Checked();
  };

  pcElements = NewControl<ui::TPageControl>(this, PanelSystem, "pcElements");
  pcElements->SetAlign(ui::alClient);
  // The order of these five pages is a rule: the active page index is cast to TPSElementPage
  // throughout, so a page moved or inserted here needs the same change in the enumeration.
  tsChambers = pcElements->AddPage("Камеры");
  tsChambers->SetName("tsChambers");
  tsLines = pcElements->AddPage("Каналы");
  tsLines->SetName("tsLines");
  tsOrifices = pcElements->AddPage("Отверстия");
  tsOrifices->SetName("tsOrifices");
  tsHCV = pcElements->AddPage("HCV");
  tsHCV->SetName("tsHCV");
  tsHCV->SetHint("Клапаны контроля высоты");
  tsCompressors = pcElements->AddPage("Компрессоры");
  tsCompressors->SetName("tsCompressors");
  pcElements->OnChange = [this](TObject*) { ElementPageChange(); };

  rgLineModel = NewControl<ui::TRadioGroup>(this, tsLines, "rgLineModel");
  rgLineModel->SetCaption("Модель канала");
  // The item index is cast to TPneumaticLineModel in LineModelClick, so the captions have to
  // follow the order of that enumeration.
  for (const char* s : {"Atlas", "Механика жидкости", "Дарси-Вайсбах", "Динамическая"}) rgLineModel->Items().Add(s);
  rgLineModel->SetColumns(2);
  rgLineModel->SetAlign(ui::alTop);
  rgLineModel->SetHeight(64);
  rgLineModel->OnClick = [this](TObject*) { LineModelClick(); };
  chkNPK = NewControl<ui::TCheckBox>(this, tsLines, "chkNPK");
  chkNPK->SetCaption("Уравнение Никурадзе-Прандтля-Кармана для коэффициента сопротивления");
  chkNPK->SetAlign(ui::alTop);
  chkNPK->SetTop(70);
  chkNPK->OnClick = [this](TObject*) { Manager().NPKEquation = chkNPK->Checked(); };
  rgOrificeModel = NewControl<ui::TRadioGroup>(this, tsOrifices, "rgOrificeModel");
  rgOrificeModel->SetCaption("Модель отверстия");
  // As with the line models, the index is cast directly, here to TPSOrificeModel.
  for (const char* s : {"Закругленное сопло", "ISO 6358 Общий", "ISO 6358 C/d²"}) rgOrificeModel->Items().Add(s);
  rgOrificeModel->SetColumns(3);
  rgOrificeModel->SetAlign(ui::alTop);
  rgOrificeModel->SetHeight(48);
  rgOrificeModel->OnClick = [this](TObject*) { OrificeModelClick(); };

  // Makes one element grid with its shared handlers. Numeric lists the columns handed to
  // OnSetNumericData; each of them needs a matching case in StoreNumber, and column 0 is left out
  // because it holds the row number.
  auto grid = [this](ui::TTabSheet* Page, const char* Name, TPSElementPage Kind, int Cols, const char* Numeric) {
    auto* g = NewControl<base::TZQStringGrid>(this, Page, Name);
    g->SetAlign(ui::alClient);
    g->SetColCount(Cols);
    g->SetRowCount(2);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    g->SetNumericCols(Numeric);
    g->OnSetNumericData = [this, g, Kind](int Row, int Col, double Value) {
      // The grid hands over every number it shows; a cell whose text is the
      // one the editor wrote keeps the element's exact value.
      auto it = fShown.find({int(Kind), Col, Row});
      // Without this test, viewing a value could round it. A volume of 0.123456 is shown as
      // "0.1235", and storing that text would replace the exact number although the user never
      // touched the cell.
      if (it != fShown.end() && it->second == g->Cells(Col, Row)) return;
      StoreNumber(Kind, Row, Col, Value);
    };
    // Once the edits are stored the page is filled again from the model, which shows the values as
    // accepted and gives fShown their new texts.
    g->OnApplyStringGridData = [this](TObject*) { RefreshSystemPage(); };
    // The position is kept for GridDblClick, whose event brings none.
    g->OnMouseDown = [this](TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
      fMouseX = X;
      fMouseY = Y;
    };
    if (Kind != epChambers) g->OnDblClick = [this, Kind](TObject*) { GridDblClick(Kind); };
    return g;
  };
  sgChamberSet = grid(tsChambers, "sgChamberSet", epChambers, 4, "1,2,3");
  sgLineSet = grid(tsLines, "sgLineSet", epLines, 8, "3,4,5,6,7");
  sgOrificeSet = grid(tsOrifices, "sgOrificeSet", epOrifices, 6, "3,4,5");
  sgHCVSet = grid(tsHCV, "sgHCVSet", epHCV, 10, "5,7,8,9");
  sgCompressorSet = grid(tsCompressors, "sgCompressorSet", epCompressors, 5, "3,4");
  // Node names are chosen, never typed; so are the valve's model, handle
  // variable and state identifier.
  auto canEdit = [this](TObject* Sender, int ACol, int ARow, bool& CanSelect) {
    if (ARow < 1) return;
    if (ACol == 1 || ACol == 2) CanSelect = false;
    if (Sender == sgHCVSet && (ACol == 3 || ACol == 4 || ACol == 6)) CanSelect = false;
  };
  for (base::TZQStringGrid* g : {sgLineSet, sgOrificeSet, sgHCVSet, sgCompressorSet}) g->OnCanEdit = canEdit;
  // A plotted variable dropped on a valve's row becomes its handle variable.
  sgHCVSet->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, bool& Accept) {
    int col = -1, row = -1;
    sgHCVSet->MouseToCell(X, Y, col, row);
    Accept = CanDropHandleVariable(Source, row);
  };
  // The row is worked out again from the drop position, and DropHandleVariable repeats the check
  // made while dragging.
  sgHCVSet->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
    int col = -1, row = -1;
    sgHCVSet->MouseToCell(X, Y, col, row);
    DropHandleVariable(Source, row);
  };
  sgHCVSet->AcceptDrops(true);
  pmHCV = new ui::TPopupMenu(this);
  pmHCV->SetName("pmHCV");
  miShowHandleVariable = pmHCV->Items()->AddItem("Открыть переменную в мастере...", [this](TObject*) {
    ShowHandleVariable();
  });
  miShowHandleVariable->SetName("miShowHandleVariable");
  pmHCV->OnPopup = [this](TObject*) {
    // The popup event carries no position, so the cursor is read and converted to grid
    // coordinates.
    const ui::TPoint p = sgHCVSet->ScreenToClient(ui::Screen().CursorPos());
    HCVPopup(p.X, p.Y);
  };
  sgHCVSet->SetPopupMenu(pmHCV);

  // Headers.
  sgChamberSet->SetCells(0, 0, Str(2387));
  sgChamberSet->SetCells(1, 0, "V, " + Str(183101) + "³");
  sgChamberSet->SetCells(2, 0, "P, " + Str(2342));
  sgChamberSet->SetCells(3, 0, "n");
  SetLineHeaders();
  SetOrificeHeaders();
  SetValveHeaders();
  SetCompressorHeaders();
}

void TPSDataForm::SetLineHeaders() {
  sgLineSet->SetCells(0, 0, Str(2387));
  sgLineSet->SetCells(1, 0, Str(2339));
  sgLineSet->SetCells(2, 0, Str(2340));
  sgLineSet->SetCells(3, 0, "L, " + Str(183101));
  sgLineSet->SetCells(4, 0, "d, " + Str(183103));
  sgLineSet->SetCells(5, 0, "e/d");
  sgLineSet->SetCells(6, 0, "n");
  sgLineSet->SetCells(7, 0, Str(2330));
}

// Column 4 changes its meaning with the orifice model, so the headers are written again by
// SetPSData and OrificeModelClick, not just once at construction.
void TPSDataForm::SetOrificeHeaders() {
  sgOrificeSet->SetCells(0, 0, Str(2387));
  sgOrificeSet->SetCells(1, 0, Str(2339));
  sgOrificeSet->SetCells(2, 0, Str(2340));
  sgOrificeSet->SetCells(3, 0, "d, " + Str(183103));
  const std::string flow = Str(183101) + "³" + "/" + Str(1895) + "/" + Str(183104);
  switch (Manager().PSOrificeModel()) {
    case pomRounded: sgOrificeSet->SetCells(4, 0, "Cd"); break;
    case pomISO6358: sgOrificeSet->SetCells(4, 0, "C (" + flow + ")"); break;
    case pomISO6358C_d2: sgOrificeSet->SetCells(4, 0, "C/d² (" + flow + "/" + Str(183103) + "²" + ")"); break;
  }
  sgOrificeSet->SetCells(5, 0, "b");
}

void TPSDataForm::SetValveHeaders() {
  sgHCVSet->SetCells(0, 0, Str(2387));
  sgHCVSet->SetCells(1, 0, Format(Str(2448), {1}));
  sgHCVSet->SetCells(2, 0, Format(Str(2448), {2}));
  sgHCVSet->SetCells(3, 0, Str(2321));
  sgHCVSet->SetCells(4, 0, Str(2450));
  sgHCVSet->SetCells(5, 0, Str(2451));
  sgHCVSet->SetCells(6, 0, Str(736));
  sgHCVSet->SetCells(7, 0, Str(2452));
  sgHCVSet->SetCells(8, 0, Str(2453));
  sgHCVSet->SetCells(9, 0, Str(2454) + ", " + Str(1895));
}

void TPSDataForm::SetCompressorHeaders() {
  sgCompressorSet->SetCells(0, 0, Str(2387));
  sgCompressorSet->SetCells(1, 0, Str(2455));
  sgCompressorSet->SetCells(2, 0, Str(2321));
  sgCompressorSet->SetCells(3, 0, "Pmin, " + Str(2342));
  sgCompressorSet->SetCells(4, 0, "Pmax, " + Str(2342));
}

// Several callers dereference the result without a test, so a new element kind needs its grid
// here.
base::TZQStringGrid* TPSDataForm::GridOf(TPSElementPage Kind) const {
  switch (Kind) {
    case epChambers: return sgChamberSet;
    case epLines: return sgLineSet;
    case epOrifices: return sgOrificeSet;
    case epHCV: return sgHCVSet;
    case epCompressors: return sgCompressorSet;
  }
  return nullptr;
}

// The count is 0 without a current system, so a row check against it also rejects the case where
// cPS is null.
int TPSDataForm::ElementCount(TPSElementPage Kind) const {
  if (!cPS) return 0;
  switch (Kind) {
    case epChambers: return int(cPS->RigidChamberList.size());
    case epLines: return int(cPS->LineList.size());
    case epOrifices: return int(cPS->OrificeList.size());
    case epHCV: return int(cPS->HCVList.size());
    case epCompressors: return int(cPS->CompressorList.size());
  }
  return 0;
}

// Gives the element as a connection with node ends, or null for chambers, a bad index or no
// system. The system keeps ownership, and the pointer is good only until the element is deleted.
TPSConnection* TPSDataForm::ConnectionAt(TPSElementPage Kind, int Index) const {
  if (!cPS || Index < 0 || Index >= ElementCount(Kind)) return nullptr;
  switch (Kind) {
    case epLines: return cPS->LineList[size_t(Index)].get();
    case epOrifices: return cPS->OrificeList[size_t(Index)].get();
    case epHCV: return cPS->HCVList[size_t(Index)].get();
    case epCompressors: return cPS->CompressorList[size_t(Index)].get();
    default: return nullptr;
  }
}

// Numeric cells filled from the model have to go through here. A number written with SetCells
// alone would look like the user's input and be stored back in its rounded form.
void TPSDataForm::ShowText(base::TZQStringGrid& Grid, TPSElementPage Kind, int Col, int Row, const std::string& Text) {
  Grid.SetCells(Col, Row, Text);
  fShown[{int(Kind), Col, Row}] = Text;
}

// Brings the whole systems page in line with the manager's list. It is safe to repeat, and it is
// needed whenever systems were added, removed or replaced, because it looks cPS up again by index.
void TPSDataForm::SetPSData() {
  SetOrificeHeaders();
  // The tabs follow the systems.
  const int n = int(PSList().size());
  while (tcSystems->Tabs().Count() > n) tcSystems->Tabs().Delete(tcSystems->Tabs().Count() - 1);
  while (tcSystems->Tabs().Count() < n) tcSystems->Tabs().Add("");
  for (int i = 0; i < n; ++i) tcSystems->Tabs().Put(i, PSList()[size_t(i)]->Name);
  // A current index that is still in range is kept, otherwise the first system is taken. With
  // three systems an fIPS of 3 becomes 0, and an empty list selects -1.
  if (n == 0)
    SelectSystem(-1);
  else if (fIPS < 0 || fIPS > n - 1)
    SelectSystem(0);
  else
    SelectSystem(fIPS);
  // A model change of the groups runs their handlers as a user's choice
  // would (so a line model other than FM clears the Nikuradse option).
  const int orifice = int(Manager().PSOrificeModel()), line = int(Manager().PneumaticLineModel);
  // The group is compared with the manager first, so the handler, which refills the page, runs
  // only when the choice shown is out of date.
  if (rgOrificeModel->ItemIndex() != orifice) {
    rgOrificeModel->SetItemIndex(orifice);
    OrificeModelClick();
  }
  if (rgLineModel->ItemIndex() != line) {
    rgLineModel->SetItemIndex(line);
    LineModelClick();
  }
}

// Rereads everything after the model has changed outside this form. The tabs are emptied and the
// page disabled first, so the old systems cannot be operated during the rebuild.
void TPSDataForm::RefreshData() {
  RefreshAirSprings();
  tsSystems->SetEnabled(false);
  tcSystems->Tabs().Clear();
  SetPSData();
  tsSystems->SetEnabled(true);
  chkAcceptASState->SetChecked(Manager().AcceptASState);
}

// Makes one system current, or none when Index is out of range, in which case fIPS is brought to
// -1. Calling it with the present index is the usual way to refresh after a deletion or a new node
// count.
void TPSDataForm::SelectSystem(int Index) {
  fIPS = Index;
  // cPS is a bare pointer to a system the list owns. It survives additions, since the list holds
  // pointers, but not the erasure of that system.
  cPS = Index < 0 || Index >= int(PSList().size()) ? nullptr : PSList()[size_t(Index)].get();
  if (!cPS) fIPS = -1;
  tcSystems->SetTabIndex(fIPS);
  tbCopySystem->SetEnabled(fIPS >= 0);
  tbDeleteSystem->SetEnabled(fIPS >= 0);
  RefreshSystemPage();
}

// Fills the page from cPS. Without a system the panel is hidden and the read button has nothing to
// add to, so it loses its menu.
void TPSDataForm::RefreshSystemPage() {
  // The remembered texts belong to the previous fill. Left in place, they could match cells of
  // another system and make a real edit look unchanged.
  fShown.clear();
  if (!cPS) {
    PanelSystem->SetVisible(false);
    sgLineSet->SetRowCount(2);
    sgChamberSet->SetRowCount(2);
    tbVarList->SetEnabled(false);
    // A plain button reading in replace mode.
    tbRead->SetStyle(ui::tbsButton);
    tbRead->DropdownMenu = nullptr;
    tbRead->OnClick = [this](TObject*) { ReadConfiguration(0); };
    tbRead->SetWidth(tbSave->Width());
    tbSystems->Arrange();
    return;
  }
  tbRead->SetStyle(ui::tbsDropDown);
  tbRead->DropdownMenu = pmRead;
  tbRead->OnClick = nullptr;
  tbSystems->Arrange();
  const auto page = TPSElementPage(pcElements->ActivePageIndex());
  tbDeleteElement->SetEnabled(ElementCount(page) > 0);
  FillConnectionGrid(*sgLineSet, epLines);
  FillConnectionGrid(*sgOrificeSet, epOrifices);
  PanelSystem->SetVisible(true);
  edNNodes->SetCaption(std::to_string(cPS->NNodes()));
  // The field is written only when it differs, so a name being typed, which has already reached
  // cPS, is not set again under the cursor.
  if (edName->Caption() != cPS->Name) edName->SetCaption(cPS->Name);
  chkEnabled->SetChecked(cPS->Enabled);
  FillChamberGrid();
  // These two grids are filled only while their tabs are visible; the other three are filled in
  // any case.
  if (tsHCV->TabVisible()) FillValveGrid();
  if (tsCompressors->TabVisible()) FillCompressorGrid();
  tbVarList->SetEnabled(true);
}

void TPSDataForm::FillChamberGrid() {
  const int n = ElementCount(epChambers);
  // A kind without elements hides its grid and returns, so old rows may remain in it unseen until
  // the next fill.
  sgChamberSet->SetVisible(n > 0);
  if (n == 0) return;
  sgChamberSet->SetRowCount(n + 1);
  for (int i = 0; i < n; ++i) {
    const TPSRigidChamber& c = *cPS->RigidChamberList[size_t(i)];
    const int r = i + 1;
    sgChamberSet->SetCells(0, r, std::to_string(r));
    ShowText(*sgChamberSet, epChambers, 1, r, FloatToStrF(c.Volume(), ffFixed, 6, 4));
    // The cell shows the pressure divided by 1e6, so 600000 reads "0.6000". StoreNumber multiplies
    // by the same factor, and the two must change together.
    ShowText(*sgChamberSet, epChambers, 2, r, FloatToStrF(c.Pressure0 / 1e6, ffFixed, 6, 4));
    ShowText(*sgChamberSet, epChambers, 3, r, FloatToStrF(c.n, ffFixed, 5, 3));
  }
}

// Fills what the connection kinds share: the row number, the node names and, for lines and
// orifices, their parameters. Valves and compressors get the rest from their own methods, which
// call this one first.
void TPSDataForm::FillConnectionGrid(base::TZQStringGrid& Grid, TPSElementPage Kind) {
  const int n = ElementCount(Kind);
  Grid.SetVisible(n > 0);
  if (n == 0) return;
  Grid.SetRowCount(n + 1);
  for (int i = 0; i < n; ++i) {
    TPSConnection& c = *ConnectionAt(Kind, i);
    const int r = i + 1;
    Grid.SetCells(0, r, std::to_string(r));
    Grid.SetCells(1, r, NodeName(c, 1));
    // For a compressor column 2 holds the model name, which FillCompressorGrid writes.
    if (Kind != epCompressors) Grid.SetCells(2, r, NodeName(c, 2));
    // Parameter p goes to column p + 3, so parameter 0 is in column 3. The loop stops at the last
    // column even if the element has more parameters, and StoreNumber undoes the shift with Col -
    // 3.
    if (Kind == epLines || Kind == epOrifices)
      for (int p = 0; p < c.NParams() && p + 3 < Grid.ColCount(); ++p)
        ShowText(Grid, Kind, p + 3, r, FloatToStrF(c.GetData(p), ffGeneral, 5, 3));
  }
  for (int col = 0; col < Grid.ColCount(); ++col) Grid.SetWidth(col);
}

// FillConnectionGrid sets the row count and hides the grid when there are no valves, so it has to
// run before the loop below.
void TPSDataForm::FillValveGrid() {
  FillConnectionGrid(*sgHCVSet, epHCV);
  for (int i = 0; i < ElementCount(epHCV); ++i) {
    const TPSHCV& v = *cPS->HCVList[size_t(i)];
    const int r = i + 1;
    sgHCVSet->SetCells(3, r, v.HCVModelName().empty() ? "****" : v.HCVModelName());
    sgHCVSet->SetCells(4, r, v.HandleVariable() ? v.HandleVariable()->v_ident : Str(722));
    // The mode and the three columns after the identifier are editable numbers and go through
    // ShowText; the model and variable cells are plain text.
    ShowText(*sgHCVSet, epHCV, 5, r, std::to_string(v.ValveMode()));
    if (v.StateIdentifier()) sgHCVSet->SetCells(6, r, v.StateIdentifier()->Name());
    ShowText(*sgHCVSet, epHCV, 7, r, FloatToStrF(v.ThresholdAngleStart, ffGeneral, 5, 2));
    ShowText(*sgHCVSet, epHCV, 8, r, FloatToStrF(v.ThresholdAngleEnd, ffGeneral, 5, 2));
    ShowText(*sgHCVSet, epHCV, 9, r, FloatToStrF(v.WindowWidth, ffGeneral, 5, 2));
  }
  for (int col = 0; col < sgHCVSet->ColCount(); ++col) sgHCVSet->SetWidth(col);
}

void TPSDataForm::FillCompressorGrid() {
  FillConnectionGrid(*sgCompressorSet, epCompressors);
  for (int i = 0; i < ElementCount(epCompressors); ++i) {
    const TPSCompressor& c = *cPS->CompressorList[size_t(i)];
    const int r = i + 1;
    sgCompressorSet->SetCells(2, r, c.CompressorModelName().empty() ? "****" : c.CompressorModelName());
    ShowText(*sgCompressorSet, epCompressors, 3, r, FloatToStrF(c.PMin, ffGeneral, 5, 3));
    ShowText(*sgCompressorSet, epCompressors, 4, r, FloatToStrF(c.PMax, ffGeneral, 5, 3));
  }
  for (int col = 0; col < sgCompressorSet->ColCount(); ++col) sgCompressorSet->SetWidth(col);
}

// Takes an edited number into the model and is the reverse of the fill methods, so the column
// numbers here have to match theirs. A row without an element, such as the blank one under the
// header, is ignored.
void TPSDataForm::StoreNumber(TPSElementPage Kind, int Row, int Col, double Value) {
  const int i = Row - 1;
  if (!cPS || i < 0 || i >= ElementCount(Kind)) return;
  switch (Kind) {
    case epChambers: {
      TPSRigidChamber& c = *cPS->RigidChamberList[size_t(i)];
      if (Col == 1) c.SetVolume(Value);
      if (Col == 2) c.Pressure0 = Value * 1e6;
      if (Col == 3) c.n = Value;
      break;
    }
    case epLines:
    case epOrifices: ConnectionAt(Kind, i)->SetData(Col - 3, Value); break;
    case epHCV: {
      TPSHCV& v = *cPS->HCVList[size_t(i)];
      if (Col == 5) v.SetValveMode(int(std::lround(Value)));
      // Angles and window width are kept without sign: -5 typed by the user is stored as 5 and
      // shown so after the refresh.
      if (Col == 7) v.ThresholdAngleStart = std::fabs(Value);
      if (Col == 8) v.ThresholdAngleEnd = std::fabs(Value);
      if (Col == 9) v.WindowWidth = std::fabs(Value);
      break;
    }
    case epCompressors: {
      TPSCompressor& c = *cPS->CompressorList[size_t(i)];
      if (Col == 3) c.PMin = Value;
      if (Col == 4) c.PMax = Value;
      break;
    }
  }
}

// Runs both from the user's click and from SetPSData. An index of -1 means nothing is chosen and
// leaves the manager unchanged.
void TPSDataForm::LineModelClick() {
  if (rgLineModel->ItemIndex() < 0) return;
  Manager().PneumaticLineModel = TPneumaticLineModel(rgLineModel->ItemIndex());
  const bool fm = Manager().PneumaticLineModel == plmFM;
  chkNPK->SetEnabled(fm);
  if (!fm) {
    chkNPK->SetChecked(false);
    // The manager's flag is cleared directly, so that it does not depend on the check box raising
    // a click when it is changed by code.
    Manager().NPKEquation = false;
  }
  RefreshSystemPage();
}

void TPSDataForm::OrificeModelClick() {
  if (rgOrificeModel->ItemIndex() < 0) return;
  Manager().SetPSOrificeModel(TPSOrificeModel(rgOrificeModel->ItemIndex()));
  // The header of column 4 is renewed before the refill, because column widths are set at the end
  // of the fill.
  SetOrificeHeaders();
  RefreshSystemPage();
}

void TPSDataForm::ElementPageChange() {
  tbDeleteElement->SetEnabled(ElementCount(TPSElementPage(pcElements->ActivePageIndex())) > 0);
}

// Loads systems from a file chosen by the user; Tag 0 replaces the list and Tag 1 appends to it.
// The present systems are set aside during the read and put back before the result is merged, so
// they exist throughout and cPS stays valid until SetPSData.
void TPSDataForm::ReadConfiguration(int Tag) {
  if (!base::SelectFileToOpen(Path, FileName, "*.psc", "", true, 0)) return;
  const std::string file = IncludeTrailingPathDelimiter(Path) + FileName;
  tsSystems->SetEnabled(false);
  tcSystems->Tabs().Clear();
  // The file is read into a list of its own: a file that fails leaves the
  // systems as they were in replace mode; in add mode what was read is
  // appended, as a read of the file into the list would.
  TPSList kept;
  // The reader fills the manager's own list, so swapping in an empty one is what separates the
  // file's systems from the present ones.
  kept.swap(PSList());
  bool ok = false;
  if (Trim(ReadFileText(file)).empty()) {
    // A file without a statement holds no configuration.
    base::ShowProgramMessage(Format(Str(19), {"\"" + file + "\""}), base::mtError, {base::mbOK}, 0, false);
  } else {
    // The reader reports what it refuses and may go on: a read that
    // reported an error counts as failed.
    bool reported = false;
    platform::TMessageHandler previous;
    // The handler refers to the local variables reported and previous, so it has to be taken out
    // before this block ends. It passes messages on to the previous handler; without one it prints
    // them and answers mrOk.
    previous = platform::SetMessageHandler([&reported, &previous](const platform::TMessageRequest& Request) {
      if (Request.Type == platform::mtError) reported = true;
      if (previous) return previous(Request);
      std::fprintf(stderr, "%s\n", Request.Text.c_str());
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    try {
      ok = Manager().ReadFromFile(file);
    } catch (...) {
      ok = false;
    }
    platform::SetMessageHandler(std::move(previous));
    ok = ok && !reported;
  }
  TPSList read;
  read.swap(PSList());
  PSList().swap(kept);
  // After a replacement the old systems are in read and are freed when the method returns, by
  // which time SetPSData has moved cPS to the new list.
  if (Tag == 1) {
    for (auto& s : read) PSList().push_back(std::move(s));
  } else if (ok) {
    PSList().swap(read);
  }
  SetPSData();
  tsSystems->SetEnabled(true);
}

void TPSDataForm::SaveConfiguration() {
  // Path and FileName are shared with ReadConfiguration, so both dialogs are handed the folder and
  // name last used.
  if (!base::SelectFileToSave(Path, FileName, "*.psc", 0)) return;
  Manager().SaveToFile(IncludeTrailingPathDelimiter(Path) + FileName);
}

void TPSDataForm::AddSystem() {
  // The size before the addition is passed on, which is the index the new system gets: the third
  // system receives 2.
  PSList().push_back(std::make_unique<TPneumaticSystem>(int(PSList().size())));
  SetPSData();
  // SetPSData has to come first, because it creates the tab that this call selects.
  SelectSystem(int(PSList().size()) - 1);
}

// The copy is appended at the end, not next to its source, and becomes the current system. cPS
// still points to the source while Assign runs.
void TPSDataForm::CopySystem() {
  if (!cPS) return;
  auto copy = std::make_unique<TPneumaticSystem>(int(PSList().size()));
  copy->Assign(*cPS);
  PSList().push_back(std::move(copy));
  SetPSData();
  SelectSystem(int(PSList().size()) - 1);
}

void TPSDataForm::DeleteSystem() {
  if (!cPS) return;
  const std::string text = Format(Str(651), {"Pneumatic system " + edName->Caption()});
  if (base::ShowProgramMessage(text, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) != ui::mrYes) return;
  PSList().erase(PSList().begin() + fIPS);
  // Erasing destroyed the system, so the pointer is cleared before the tabs change, as their
  // events may reach handlers that use it.
  cPS = nullptr;
  if (fIPS < tcSystems->Tabs().Count()) tcSystems->Tabs().Delete(fIPS);
  // SetPSData may move fIPS to the first system, so the place is remembered to select a neighbour.
  // Deleting index 2 of three leaves two, and min(2, 1) selects 1; deleting index 0 selects the
  // system that moved up into its place.
  const int keep = fIPS;
  SetPSData();
  const int n = int(PSList().size());
  SelectSystem(n == 0 ? -1 : (keep > n - 1 ? n - 1 : keep));
}

// Applies the number typed for the simple nodes. Text that is no whole number is reported and the
// focus returned to the field, leaving the system as it was.
void TPSDataForm::NodeCountEntered() {
  if (!cPS) return;
  int32_t n = 0;
  if (!TryStrToInt(Trim(edNNodes->Caption()), n)) {
    base::ProgramMessageDlg(Str(682), base::mtError, {base::mbOK}, 0);
    if (edNNodes->CanFocus()) edNNodes->SetFocus();
    return;
  }
  // A minus sign is dropped, so "-3" asks for 3 nodes. The selection below then writes the
  // resulting count back to the field.
  cPS->SetNNodes(std::abs(n));
  SelectSystem(fIPS);
}

// Appends an element of the kind whose page is active. The new element refers to cPS as its system
// and starts with its constructor's values.
void TPSDataForm::AddElement() {
  if (!cPS) return;
  switch (TPSElementPage(pcElements->ActivePageIndex())) {
    case epChambers: cPS->RigidChamberList.push_back(std::make_unique<TPSRigidChamber>(cPS)); break;
    case epLines: cPS->LineList.push_back(std::make_unique<TPSLine>(cPS)); break;
    case epOrifices: cPS->OrificeList.push_back(std::make_unique<TPSOrifice>(cPS)); break;
    case epHCV: {
      // The valve is appended before its name is chosen, as NewModelName counts on finding it
      // last. If no name results, the valve stays without a model and its cell shows "****".
      cPS->HCVList.push_back(std::make_unique<TPSHCV>(cPS));
      const std::string name =
          NewModelName(HCVFileList, cPS->HCVList, [](const TPSHCV& v) { return v.HCVModelName(); });
      if (!name.empty()) cPS->HCVList.back()->SetHCVModelName(name);
      break;
    }
    case epCompressors: {
      cPS->CompressorList.push_back(std::make_unique<TPSCompressor>(cPS));
      const std::string name = NewModelName(CompressorFileList, cPS->CompressorList,
                                            [](const TPSCompressor& c) { return c.CompressorModelName(); });
      if (!name.empty()) cPS->CompressorList.back()->SetCompressorModelName(name);
      break;
    }
  }
  RefreshSystemPage();
}

// Deletes the element in the grid's current row after asking. The row is checked first, because an
// empty grid still has a row below its header.
void TPSDataForm::DeleteElement() {
  if (!cPS) return;
  const auto page = TPSElementPage(pcElements->ActivePageIndex());
  base::TZQStringGrid& g = *GridOf(page);
  const int row = g.Row();
  if (ElementCount(page) == 0 || row < 1 || row > ElementCount(page)) return;
  // Indexed by the page, so the words have to keep the order of TPSElementPage.
  static const char* const words[] = {"Chamber ", "Line ", "Orifice ", "HCV ", "Compressor "};
  const std::string text = Format(Str(651), {std::string(words[page]) + std::to_string(row)});
  if (base::ShowProgramMessage(text, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) != ui::mrYes) return;
  const size_t i = size_t(row - 1);
  switch (page) {
    // A chamber can be the end of a connection, so the system is asked to remove it. The other
    // kinds are not offered as nodes and are erased from their lists directly.
    case epChambers: cPS->DeleteRigidChamber(int(i)); break;
    case epLines: cPS->LineList.erase(cPS->LineList.begin() + long(i)); break;
    case epOrifices: cPS->OrificeList.erase(cPS->OrificeList.begin() + long(i)); break;
    case epHCV: cPS->HCVList.erase(cPS->HCVList.begin() + long(i)); break;
    case epCompressors: cPS->CompressorList.erase(cPS->CompressorList.begin() + long(i)); break;
  }
  SelectSystem(fIPS);
}

// Checks the systems through the manager. On failure the collected messages are joined under one
// heading, one per row, and shown in a single dialog.
void TPSDataForm::VerifySystems() {
  std::vector<std::string> messages;
  if (Manager().Verify(messages, true)) {
    base::ShowProgramMessage(Str(553), base::mtInformation, {base::mbOK}, 0, false);
    return;
  }
  std::string text = Str(2284);
  for (const std::string& m : messages) text += "\n" + m;
  base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
}

// Connects this editor to the simulation window through its page hooks. It has to be called before
// the window uses them.
void InstallPneumaticsEditor() {
  auto& h = simshell::PneumaticsPageHooks;
  // The page is offered only when the model has at least one air spring.
  h.Presented = [] { return !ASTList().empty(); };
  h.Create = [](ui::TComponent* Owner, ui::TWinControl* Page) -> ui::TForm* {
    auto* f = new TPSDataForm(Owner);
    // The form itself is not placed on the page; its panel is, while the form stays alive under
    // Owner and keeps the handlers and data.
    f->PanelForData->SetParent(Page);
    f->PanelForData->SetAlign(ui::alClient);
    // A valve's handle variable opens in the simulation's variable wizard.
    f->fOnVariableShow = [](results::TVariableInfo* Variable) { simshell::ShowVariableInWizard(Variable); };
    // The constructor selects no system, so without this call the page would come up without its
    // tabs.
    f->SetPSData();
    return f;
  };
  // A form of another type is ignored.
  h.Refresh = [](ui::TForm* Editor) {
    if (auto* f = dynamic_cast<TPSDataForm*>(Editor)) f->RefreshData();
  };
}

}  // namespace zq::modules::pneumatics

namespace zq::modules::pneumatics {

namespace {

// The number of components of an element kind's variables ("V", "P", "M",
// "T"; "dP", "dM", "W"; "Angle var", "dP", "dM"; "dP", "dM"; "P").
int KindComponentCount(int Kind) {
  switch (Kind) {
    case pekRigidChamber: return 4;
    case pekLine:
    case pekOrifice:
    case pekValve: return 3;
    case pekCompressor: return 2;
    case pekLineNode: return 1;
    // A count of 0 makes AddElementVariables skip an unknown kind. A new kind needs an entry both
    // here and in KindCount.
    default: return 0;
  }
}

// The kinds are those of KindComponentCount. Together the two counts fix how many variables a kind
// contributes.
int KindCount(const TPneumaticSystem& S, int Kind) {
  switch (Kind) {
    case pekRigidChamber: return int(S.RigidChamberList.size());
    case pekLine: return int(S.LineList.size());
    case pekOrifice: return int(S.OrificeList.size());
    case pekValve: return int(S.HCVList.size());
    case pekCompressor: return int(S.CompressorList.size());
    case pekLineNode: return int(S.NodeList.size());
    default: return 0;
  }
}

// The place (from 1) of the spring's special force among its subsystem's
// special forces; 0 when it is not found.
int SpecialForceNumber(TSimAirSpring& Spring) {
  // The result depends on the order in which the subsystem lists its special forces, and the
  // spring is recognised by the address of its parent element.
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(Spring.isubsParent);
  if (!ss) return 0;
  const int n = results::LookupElementCount(*ss, numerics::etSFrc);
  for (int i = 1; i <= n; ++i)
    if (results::LookupInputElement(*ss, numerics::etSFrc, i) == Spring.Parent) return i;
  return 0;
}

}  // namespace

// Adds the variables of one kind across the systems and tells whether there were any. The
// component is the outer loop, so equal quantities stand together: two systems with two chambers
// each give 4 * 4 = 16 variables, starting with the first component of all four chambers.
bool TPSDataForm::AddElementVariables(results::TVarPageInfo& Page, int Kind) {
  bool any = false;
  for (int c = 0; c < KindComponentCount(Kind); ++c)
    for (size_t s = 0; s < PSList().size(); ++s)
      for (int i = 0; i < KindCount(*PSList()[s], Kind); ++i) {
        auto v = std::make_unique<TPSVarInfo>(nullptr);
        // Systems are numbered from 1 here, while v_index counts the elements from 0.
        v->v_nr = int(s) + 1;
        v->v_loctype = Kind;
        v->v_index = i;
        v->v_loctype_adv = c;
        // The name is made last, after the fields that tell this variable from the others have
        // been set.
        v->SetStandardIdentifierAndComment();
        Page.AddVariable(std::move(v));
        any = true;
      }
  return any;
}

// Builds a fresh list with pages for the air springs, the element kinds and the simple nodes. The
// list starts with one page, which goes to the springs if there are any and otherwise to the
// chambers; further pages are added as needed.
std::unique_ptr<results::TVariableList> TPSDataForm::BuildVariableList() const {
  auto list = std::make_unique<results::TVariableList>();
  std::vector<TSimAirSpring*> springs;
  // Springs of another class are left out, so the numbers given below count only those collected
  // here.
  for (TPSSimAirSpring* a : ASTList())
    if (auto* s = dynamic_cast<TSimAirSpring*>(a)) springs.push_back(s);
  const bool withSprings = !springs.empty();
  if (withSprings) {
    results::TVarPageInfo& page = *list->Pages.front();
    page.PageCaption = Str(2204);
    for (int c = 0; c < 6; ++c)
      for (size_t j = 0; j < springs.size(); ++j) {
        auto v = std::make_unique<TPSVarInfo>(nullptr);
        v->v_loctype = pekAirSpring;
        // For springs the index counts from 1, unlike that of the system elements, which starts at
        // 0.
        v->v_index = int(j) + 1;
        v->v_loctype_adv = c;
        v->v_isubs = springs[j]->isubsParent;
        v->v_nr = SpecialForceNumber(*springs[j]);
        v->SetStandardIdentifierAndComment();
        page.AddVariable(std::move(v));
      }
  }
  // The loop index is passed on as the element kind, so this array has to follow the numbering of
  // the pek values.
  const ui::TTabSheet* pages[5] = {tsChambers, tsLines, tsOrifices, tsHCV, tsCompressors};
  for (int k = 0; k < 5; ++k) {
    // A kind whose tab is hidden gets no page in the list either.
    if (!pages[k]->TabVisible()) continue;
    results::TVarPageInfo& page =
        k == 0 && !withSprings ? *list->Pages.front() : list->AddPage(pages[k]->Caption());
    page.PageCaption = pages[k]->Caption();
    AddElementVariables(page, k);
  }
  // The node variables are gathered in a temporary page first, so that a page for them is added
  // only when there are some. They are then moved over, which passes on their ownership.
  results::TVarPageInfo nodes;
  if (AddElementVariables(nodes, pekLineNode)) {
    results::TVarPageInfo& page = list->AddPage(Str(2346));
    for (auto& v : nodes.VarsList) page.VarsList.push_back(std::move(v));
  }
  return list;
}

// The list is built anew on each call and handed over, so it shows the systems as they are now and
// does not follow later changes.
TPSVarListForm* TPSDataForm::ShowVariableList() { return ShowPSVariableList(BuildVariableList()); }

}  // namespace zq::modules::pneumatics
