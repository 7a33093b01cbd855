/*
 * Fills a tree with the folders below a chosen root that hold the wanted file, and hands the
 * picked folder to the owner through ceProjectPath. SetCurrentDir drives a scan: the search
 * reports its entries to ScanProgress, PruneFoundFiles drops the branches without a hit, and
 * SetObjectsTree turns the rest into nodes and frees the list. From then on a node's image index
 * is the record of its kind, which selection and double click read back. The scan processes
 * messages while it runs, so event handlers and the search share fScanning and BreakProcess.
 * SearchFile has to be set before the scan that is to use it.
 */
#include "shell/files/OpenForm.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/Application.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ArrowOnly.h"
#include "platform/ui/Cursors.h"
#include "shell/main/ModelFiles.h"

namespace zq::shell {

namespace {

// Appended to the whole file name, extension included: "input.dat" becomes "input.dat.protected".
const char* const ProtectedSuffix = ".protected";
const char* const ProtectableFile = "input.dat";

bool SameText(const std::string& A, const std::string& B) { return AnsiLowerCase(A) == AnsiLowerCase(B); }

// The four folder pictures: open, model, closed, protected model.
void FillImages(ui::TImageList& List) {
  // The order is that of the oi... constants, because the loop index becomes the image index: 0 is
  // the open folder and 3 the protected model. A new picture needs a constant, a colour here and a
  // higher loop limit.
  const ui::TColor body[] = {ui::TColor(0x40C0F0), ui::TColor(0x30A030), ui::TColor(0x2090D0), ui::TColor(0x2020C0)};
  for (int i = 0; i < 4; ++i) {
    ui::TBitmap b(16, 16);
    ui::TCanvas& c = b.Canvas();
    c.Brush.Color = ui::clWhite;
    c.FillRect({0, 0, 16, 16});
    c.Brush.Color = body[i];
    c.Pen.Color = ui::clBlack;
    c.Rectangle(1, 3, 7, 6);
    c.Rectangle(1, 5, 15, 14);
    if (i == oiOpenFolder) {
      c.Brush.Color = ui::clWhite;
      c.Rectangle(4, 8, 15, 14);
    }
    if (i == oiProtectedModel) {
      c.Brush.Color = ui::clYellow;
      c.Rectangle(9, 8, 14, 13);
    }
    c.Flush();
    // White is the mask colour, so the background turns transparent, and so does the white flap
    // drawn for the open folder.
    List.AddMasked(b, ui::clWhite);
  }
}

}  // namespace

// Works from the leaves up. An entry without a sublist is a hit: it sets the result and is
// removed, while a folder stays if the call on its sublist returned true. For a top list with A
// holding "input.dat" and B holding nothing, A stays with a list that is now empty, B is deleted
// with its list, and the result is true. Running from the last index down keeps the remaining
// indexes valid after a deletion.
bool PruneFoundFiles(base::TFoundFiles& List) {
  bool found = false;
  for (int i = List.Count() - 1; i >= 0; --i) {
    base::TFoundFiles* sub = List.SubList(i);
    if (!sub) {
      found = true;
      List.Delete(i);
    } else if (PruneFoundFiles(*sub)) {
      found = true;
    } else {
      delete sub;
      List.Delete(i);
    }
  }
  return found;
}

// Splits the entries by whether their sublist still has members, which after PruneFoundFiles means
// that deeper model folders exist. With Skip 1, the list root, b (leaf), C (with subfolders), a
// (leaf) becomes root, C, a, b. The leaves come back with a null sublist, and that is where
// AddNodes stops descending.
void OrderFoundFiles(base::TFoundFiles& List, int Skip) {
  struct TEntry {
    std::string Text;
    base::TFoundFiles* Sub;
  };
  std::vector<TEntry> further, leaves;
  for (int i = Skip; i < List.Count(); ++i) {
    base::TFoundFiles* sub = List.SubList(i);
    if (sub && sub->Count() > 0) {
      further.push_back({List[i], sub});
    } else {
      delete sub;
      leaves.push_back({List[i], nullptr});
    }
  }
  auto byText = [](const TEntry& A, const TEntry& B) { return AnsiLowerCase(A.Text) < AnsiLowerCase(B.Text); };
  // The stable sort keeps paths that differ in case alone in the order in which the search
  // delivered them.
  std::stable_sort(further.begin(), further.end(), byText);
  std::stable_sort(leaves.begin(), leaves.end(), byText);
  // The list no longer owns what it held: the entries move to their new
  // places.
  while (List.Count() > Skip) {
    List.SetObject(List.Count() - 1, nullptr);
    List.Delete(List.Count() - 1);
  }
  for (const TEntry& e : further) List.AddObject(e.Text, e.Sub);
  for (const TEntry& e : leaves) List.AddObject(e.Text, nullptr);
}

TOpenForm::TOpenForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("OpenForm");
  SetCaption("Открыть объект");
  SetBounds(200, 120, 640, 460);
  // The form sees keys before the focused control does, so F5 and Escape reach FormKeyDown
  // wherever the focus is.
  KeyPreview = true;
  ImageList1 = new ui::TImageList(this, 16, 16);
  ImageList1->SetName("ImageList1");
  FillImages(*ImageList1);
  PopupMenu1 = new ui::TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  miRefresh = PopupMenu1->Items()->AddItem("Обновить   F5", [this](TObject*) { Refresh(); });
  miRefresh->SetName("miRefresh");

  auto* top = new ui::TPanel(this);
  top->SetParent(this);
  top->SetAlign(ui::alTop);
  top->SetHeight(64);
  top->SetBevelOuter(ui::bvNone);
  top->SetCaption("");
  DirectoryEdit = new ui::TComboEdit(this);
  DirectoryEdit->SetName("DirectoryEdit");
  DirectoryEdit->SetParent(top);
  DirectoryEdit->SetBounds(8, 6, 560, 21);
  DirectoryEdit->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  DirectoryEdit->SetHint("Папка для сканирования");
  DirectoryEdit->OnButtonClick = [this](TObject*) { DirectoryEditButtonClick(); };
  DirectoryEdit->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN) {
      DirectoryEditEnter();
      // Zero marks the key as handled, so Enter here starts a scan and is not processed further.
      Key = 0;
    }
  };
  cbDirPaths = new ui::TComboBox(this);
  cbDirPaths->SetName("cbDirPaths");
  cbDirPaths->SetParent(top);
  cbDirPaths->SetBounds(568, 6, 24, 21);
  cbDirPaths->SetAnchors({ui::akTop, ui::akRight});
  cbDirPaths->SetStyle(ui::csDropDownList);
  // Only its arrow shows: the folder chosen from its list goes into the
  // folder edit beside it.
  ui::SetArrowOnly(*cbDirPaths);
  cbDirPaths->OnSelect = [this](TObject*) { cbDirPathsChange(); };
  btnMoveToWorkDir = new ui::TBitBtn(this);
  btnMoveToWorkDir->SetName("btnMoveToWorkDir");
  btnMoveToWorkDir->SetParent(top);
  btnMoveToWorkDir->SetBounds(596, 4, 26, 25);
  btnMoveToWorkDir->SetAnchors({ui::akTop, ui::akRight});
  btnMoveToWorkDir->SetHint("Перейти в рабочий каталог");
  btnMoveToWorkDir->SetCaption("~");
  btnMoveToWorkDir->OnClick = [this](TObject*) { btnMoveToWorkDirClick(); };
  ceProjectPath = new ui::TComboEdit(this);
  ceProjectPath->SetName("ceProjectPath");
  ceProjectPath->SetParent(top);
  ceProjectPath->SetBounds(8, 34, 614, 21);
  ceProjectPath->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  ceProjectPath->SetReadOnly(true);
  ceProjectPath->SetHint("Путь к объекту");
  ceProjectPath->OnButtonClick = [this](TObject*) { ceProjectPathButtonClick(); };

  auto* bottom = new ui::TPanel(this);
  bottom->SetParent(this);
  bottom->SetAlign(ui::alBottom);
  bottom->SetHeight(40);
  bottom->SetBevelOuter(ui::bvNone);
  bottom->SetCaption("");
  PanelSaveToRegistry = new ui::TPanel(this);
  PanelSaveToRegistry->SetName("PanelSaveToRegistry");
  PanelSaveToRegistry->SetParent(bottom);
  PanelSaveToRegistry->SetBounds(8, 6, 180, 28);
  PanelSaveToRegistry->SetBevelOuter(ui::bvNone);
  PanelSaveToRegistry->SetCaption("");
  btnSaveToRegistry = new ui::TButton(this);
  btnSaveToRegistry->SetName("btnSaveToRegistry");
  btnSaveToRegistry->SetParent(PanelSaveToRegistry);
  btnSaveToRegistry->SetBounds(0, 0, 170, 25);
  btnSaveToRegistry->SetCaption("Сохранить в настройки");
  btnSaveToRegistry->SetHint("Принять выбранный путь в качестве пути по умолчанию");
  btnSaveToRegistry->OnClick = [this](TObject*) { btnSaveToRegistryClick(); };
  btnOk = new ui::TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(bottom);
  btnOk->SetBounds(440, 8, 88, 25);
  btnOk->SetAnchors({ui::akTop, ui::akRight});
  btnOk->SetCaption("Принять");
  btnOk->SetDefault(true);
  btnOk->ModalResult = platform::mrOk;
  btnCancel = new ui::TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(bottom);
  btnCancel->SetBounds(534, 8, 88, 25);
  btnCancel->SetAnchors({ui::akTop, ui::akRight});
  btnCancel->SetCaption("Отменить");
  btnCancel->Cancel = true;
  btnCancel->ModalResult = platform::mrCancel;
  // During a scan SetCurrentDir has set this button's modal result to mrNone, so the click does no
  // more than raise the flag that ScanProgress tests. At other times mrCancel closes the dialog as
  // well.
  btnCancel->OnClick = [this](TObject*) { BreakProcess = true; };

  PanelInfo = new ui::TPanel(this);
  PanelInfo->SetName("PanelInfo");
  PanelInfo->SetParent(this);
  PanelInfo->SetAlign(ui::alBottom);
  PanelInfo->SetHeight(24);
  PanelInfo->SetCaption("");
  auto label = [this](const char* Name, int Left, int Width) {
    auto* l = new ui::TLabel(this);
    l->SetName(Name);
    l->SetParent(PanelInfo);
    l->SetAutoSize(false);
    l->SetBounds(Left, 5, Width, 14);
    return l;
  };
  lbDirsCaption = label("lbDirsCaption", 8, 150);
  lbDirsCaption->SetCaption("Просмотрено каталогов");
  lbDirs = label("lbDirs", 160, 70);
  lbFilesCaption = label("lbFilesCaption", 240, 120);
  lbFilesCaption->SetCaption("Найдено файлов");
  lbFiles = label("lbFiles", 362, 70);
  PanelInfo->SetVisible(false);

  Panel4 = new ui::TPanel(this);
  Panel4->SetName("Panel4");
  Panel4->SetParent(this);
  Panel4->SetAlign(ui::alRight);
  Panel4->SetWidth(240);
  Panel4->SetCaption("(Нет образа)");
  Image = new ui::TImage(this);
  Image->SetName("Image");
  Image->SetParent(Panel4);
  Image->SetBounds(0, 0, 218, 263);
  Image->Center = true;
  Image->SetVisible(false);
  PreviewMemo = new ui::TMemo(this);
  PreviewMemo->SetName("PreviewMemo");
  PreviewMemo->SetParent(Panel4);
  PreviewMemo->SetAlign(ui::alClient);
  PreviewMemo->SetReadOnly(true);
  PreviewMemo->SetScrollBars(ui::ssBoth);
  PreviewMemo->SetWordWrap(false);
  PreviewMemo->SetVisible(false);

  tvObjects = new ui::TTreeView(this);
  tvObjects->SetName("tvObjects");
  tvObjects->SetParent(this);
  tvObjects->SetAlign(ui::alClient);
  tvObjects->SetReadOnly(true);
  tvObjects->Images = ImageList1;
  tvObjects->SetPopupMenu(PopupMenu1);
  tvObjects->OnChange = [this](TObject*, ui::TTreeNode*) { tvObjectsChange(); };
  tvObjects->OnDblClick = [this](TObject*) { tvObjectsDblClick(); };
  tvObjects->OnExpanding = [this](TObject*, ui::TTreeNode* Node) { tvObjectsExpanded(Node); };

  TimerRefresh = new ui::TTimer(this);
  TimerRefresh->SetName("TimerRefresh");
  TimerRefresh->SetInterval(200);
  TimerRefresh->SetEnabled(false);
  TimerRefresh->OnTimer = [this](TObject*) { TimerRefreshTimer(); };

  OnShow = [this](TObject*) { FormShow(); };
  OnActivate = [this](TObject*) { FormActivate(); };
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { FormKeyDown(Key); };

  // The form's creation: a layout pass, the browse button's hint and the
  // picture centred for its usual size.
  SetWidth(Width() + 1);
  DirectoryEdit->Button()->SetHint(base::LocalisedStrings(205));
  // Centres the 218 by 263 picture area: a client width of 240, for example, gives a left edge of
  // (240 - 218) / 2 = 11.
  Image->SetLeft((Panel4->ClientWidth() - 218) / 2);
  Image->SetTop((Panel4->ClientHeight() - 263) / 2);
  PanelSaveToRegistry->SetVisible(false);
}

TOpenForm::~TOpenForm() = default;

void TOpenForm::SetDirPaths(const std::vector<std::string>& Paths) {
  cbDirPaths->Items().Clear();
  for (const std::string& p : Paths) cbDirPaths->Items().Add(p);
}

// Chooses the kind of preview. tvObjectsChange tests fPreviewFile on each selection: an empty name
// shows the folder's "object.bmp" in Image, any other name loads that text file from the model
// folder into PreviewMemo.
void TOpenForm::SetPreviewFile(const std::string& Value) {
  fPreviewFile = Value;
  if (Value.empty()) {
    Image->SetVisible(true);
  } else {
    PreviewMemo->SetVisible(true);
    Panel4->SetAlign(ui::alClient);
  }
}

// Keeps the shared flag in base in step with the dialog's own. The tree is not rebuilt here, so
// nodes keep the images they got from the last scan; IsModelNode therefore tests the flag again.
void TOpenForm::SetShowProtectedModels(bool Value) {
  if (Value == fShowProtectedModels) return;
  fShowProtectedModels = Value;
  base::ShowProtectedModelFiles = Value;
}

bool TOpenForm::ScanProgress(const base::TSearchEntry& Entry) {
  // Lets a click on Cancel or the Escape key be handled in the middle of the search; without it
  // BreakProcess could not change before the scan ended. Returning false then asks the search to
  // stop.
  platform::ProcessMessages();
  if (BreakProcess) return false;
  if (Entry.Attr & base::faDirectory) {
    // The label is redrawn at every tenth folder to keep the scan quick: after 27 folders it reads
    // 20. Files are counted the same way below.
    if (++DirsCount % 10 == 0) {
      lbDirs->SetCaption(std::to_string(DirsCount));
      platform::ProcessMessages();
    }
  } else if (++FilesCount % 10 == 0) {
    lbFiles->SetCaption(std::to_string(FilesCount));
    platform::ProcessMessages();
  }
  return true;
}

void TOpenForm::SetCurrentDir(const std::string& Value) {
  // The scan processes messages: an activation or a key that asks for
  // another scan meanwhile must not start one inside the running one.
  if (fScanning) return;
  FCurrentDir = Value;
  // A hidden dialog just remembers the root. FormShow sees fNeedRefresh and starts the timer that
  // runs the postponed scan.
  if (!Visible()) {
    fNeedRefresh = true;
    return;
  }
  DirsCount = 0;
  FilesCount = 0;
  lbDirs->SetCaption("0");
  lbFiles->SetCaption("0");
  PanelInfo->SetVisible(true);
  DirectoryEdit->SetText(Value);
  platform::SetScreenCursor(platform::crHourGlass);
  // A scan still waiting in the timer is covered by the one starting now. Left enabled, the timer
  // could fire later and repeat the work.
  TimerRefresh->SetEnabled(false);
  // Has to be cleared before the search, since a Cancel or Escape from earlier leaves the flag set
  // and would end the new scan at its first entry.
  BreakProcess = false;
  // While the scan runs Cancel stops it instead of closing the dialog.
  btnCancel->Cancel = false;
  btnCancel->ModalResult = platform::mrNone;
  FileList.reset();
  fScanning = true;
  FileList = base::FindFilesToList(
      IncludeTrailingPathDelimiter(Value) + SearchFile, base::fsoTree,
      [this](const base::TSearchEntry& Entry, bool& Accept, void*) {
        Accept = true;
        return ScanProgress(Entry);
      },
      this);
  fScanning = false;
  btnCancel->Cancel = true;
  btnCancel->ModalResult = platform::mrCancel;
  // The root's own entry always counts, so the tree always gets its root.
  if (PruneFoundFiles(*FileList))
    SetObjectsTree();
  else
    FileList.reset();
  platform::SetScreenCursor(platform::crDefault);
  PanelInfo->SetVisible(false);
}

// The plain file wins over the protected one, so a folder holding both counts as an ordinary
// model. The protected form is looked for when the flag is on and SearchFile is exactly
// "input.dat", compared with regard to case; a folder with neither gets the closed image.
int TOpenForm::FolderImage(const std::string& Path) const {
  const std::string file = IncludeTrailingPathDelimiter(Path) + SearchFile;
  if (FileExists(file)) return oiModel;
  if (fShowProtectedModels && SearchFile == ProtectableFile && FileExists(file + ProtectedSuffix))
    return oiProtectedModel;
  return oiClosedFolder;
}

void TOpenForm::SetImage(ui::TTreeNode* Node, int Index) { Node->SetImageIndex(Index); }

// From skips the root entry of the top list, whose node exists already; sublists start at 0. Each
// sublist is ordered just before its nodes are made, so the tree is sorted level by level on the
// way down.
void TOpenForm::AddNodes(ui::TTreeNode* Parent, base::TFoundFiles& List, int From) {
  for (int i = From; i < List.Count(); ++i) {
    const std::string path = List[i];
    // The list holds full paths, the node its last part: "/data/a/b/" gives "b". The delimiter has
    // to go first, because ExtractFileName would return an empty text for a path ending in one,
    // and NodePath stops at an empty text.
    ui::TTreeNode* node = Parent->AddChild(ExtractFileName(ExcludeTrailingPathDelimiter(path)));
    SetImage(node, FolderImage(path));
    if (base::TFoundFiles* sub = List.SubList(i)) {
      OrderFoundFiles(*sub, 0);
      AddNodes(node, *sub, 0);
    }
  }
}

void TOpenForm::SetObjectsTree() {
  tvObjects->BeginUpdate();
  tvObjects->Clear();
  // Without a scan result the tree still gets its root node, with nothing below it.
  if (!FileList) FileList = std::make_unique<base::TFoundFiles>();
  // PruneFoundFiles has removed the root's own entry, so it is put back at index 0. The value 1
  // passed to OrderFoundFiles and AddNodes below relies on this position.
  FileList->Insert(0, FCurrentDir);
  OrderFoundFiles(*FileList, 1);
  ui::TTreeNode* root = tvObjects->AddRoot(FCurrentDir);
  SetImage(root, FolderImage(FCurrentDir));
  AddNodes(root, *FileList, 1);
  FileList.reset();
  root->SetExpanded(true);
  tvObjects->EndUpdate();
}

void TOpenForm::Refresh() {
  // A copy is needed: SetCurrentDir takes a reference, and clearing FCurrentDir would empty the
  // argument too.
  const std::string dir = FCurrentDir;
  FCurrentDir.clear();
  SetCurrentDir(dir);
}

// Joins the node texts from the node up to the root. The root's text is the complete scanned
// folder, so for root "/data", child "a" and its child "b" the path grows from "b" to "a/b" to
// "/data/a/b" and is returned as "/data/a/b/".
std::string TOpenForm::NodePath(ui::TTreeNode* Node) const {
  std::string path;
  for (ui::TTreeNode* n = Node; n && !n->Text().empty(); n = n->Parent()) {
    const std::string& t = n->Text();
    if (path.empty())
      path = t;
    else
      path = IncludeTrailingPathDelimiter(t) + path;
  }
  return IncludeTrailingPathDelimiter(path);
}

bool TOpenForm::IsModelNode(ui::TTreeNode* Node) const {
  // No selection counts as no model. The kind is read from the image and not from the disk, so
  // code that changes a node's image also changes what can be opened.
  return Node && (Node->ImageIndex() == oiModel || (Node->ImageIndex() == oiProtectedModel && fShowProtectedModels));
}

// Sets ceProjectPath, the dialog's result, along with the preview. Selecting a folder that is no
// model empties it, and FormClose then refuses to accept the dialog.
void TOpenForm::tvObjectsChange() {
  ui::TTreeNode* node = tvObjects->Selected();
  const bool model = IsModelNode(node);
  if (!fPreviewFile.empty()) {
    if (model) {
      const std::string path = NodePath(node);
      ceProjectPath->SetText(path);
      TStringList text;
      try {
        if (FileExists(path + fPreviewFile)) text.LoadFromFile(path + fPreviewFile);
      } catch (const Exception&) {
        // An unreadable preview file leaves the memo empty; the model itself can still be chosen.
        text.Clear();
      }
      PreviewMemo->Lines().Clear();
      PreviewMemo->Lines().AddStrings(text);
    } else {
      PreviewMemo->Lines().Clear();
      ceProjectPath->SetText("");
    }
    return;
  }
  // The old picture goes first, so a folder without a loadable "object.bmp" doesn't show that of
  // the previous selection.
  Image->Picture() = ui::TBitmap();
  if (model) {
    const std::string path = NodePath(node);
    ceProjectPath->SetText(path);
    ui::TBitmap picture;
    if (FileExists(path + "object.bmp") && picture.LoadFromFile(path + "object.bmp")) {
      Image->SetVisible(true);
      Image->Picture().Assign(picture);
    }
  } else {
    ceProjectPath->SetText("");
  }
  Image->PictureChanged();
}

void TOpenForm::FormClose(ui::TCloseAction& Action) {
  // Only accepting is checked; Cancel and the window's close button go through. Setting the action
  // to caNone keeps the dialog open.
  if (ModalResult() != platform::mrOk) return;
  std::string path = ceProjectPath->Text();
  if (path.empty()) {
    Action = ui::caNone;
    return;
  }
  path = IncludeTrailingPathDelimiter(path);
  // The path may come from ceProjectPathButtonClick, which takes the folder of whatever file was
  // chosen, so the disk is asked here and not the tree.
  if (!fShowProtectedModels && !FileExists(path + SearchFile) && !FileExists(path + SearchFile + ProtectedSuffix))
    Action = ui::caNone;
}

void TOpenForm::tvObjectsDblClick() {
  if (!IsModelNode(tvObjects->Selected())) return;
  SetModalResult(platform::mrOk);
  // A modal dialog ends by itself once its modal result is set; one shown without a modal loop has
  // to be closed. The result is set before, because FormClose reads it.
  if (!Modal()) Close();
}

void TOpenForm::tvObjectsExpanded(ui::TTreeNode* Node) {
  // Model nodes keep their image whether open or closed: replacing it would make IsModelNode take
  // them for plain folders.
  if (!Node || Node->ImageIndex() == oiModel || Node->ImageIndex() == oiProtectedModel) return;
  SetImage(Node, Node->Expanded() ? oiOpenFolder : oiClosedFolder);
}

void TOpenForm::FormShow() {
  // The first scan is left to the timer, 200 ms later, so that the show event returns without
  // waiting for it.
  if (fNeedRefresh) TimerRefresh->SetEnabled(true);
  tvObjectsChange();
  // The dialog can be shown again, and an offer from the last time must not be read as one made
  // now.
  PathToRegistry.clear();
  PanelSaveToRegistry->SetVisible(false);
}

void TOpenForm::FormActivate() {
  platform::ProcessMessages();
  // The edit is locked while the scan processes messages, so no other folder can be entered in it
  // meanwhile.
  DirectoryEdit->SetEnabled(false);
  SetCurrentDir(FCurrentDir);
  DirectoryEdit->SetEnabled(true);
}

void TOpenForm::TimerRefreshTimer() {
  // Makes the timer fire once. It is stopped before the scan, which would otherwise let further
  // ticks in.
  TimerRefresh->SetEnabled(false);
  SetCurrentDir(FCurrentDir);
  fNeedRefresh = false;
}

// Shared by the browse button and the history list. The root already shown is not scanned again,
// and the offer to save appears just for a changed folder. The tree is new after the scan, so path
// and preview are brought up to date through tvObjectsChange.
void TOpenForm::DirectoryEditAfterDialog(const std::string& Folder) {
  if (SameText(Folder, FCurrentDir)) return;
  DirectoryEdit->SetEnabled(false);
  SetCurrentDir(Folder);
  tvObjectsChange();
  DirectoryEdit->SetEnabled(true);
  PanelSaveToRegistry->SetVisible(true);
}

void TOpenForm::DirectoryEditButtonClick() {
  std::string folder = DirectoryEdit->Text();
  if (!ui::SelectDirectory(Caption(), {}, folder)) return;
  DirectoryEdit->SetText(folder);
  DirectoryEditAfterDialog(folder);
}

// Unlike a folder from the browse dialog, the same folder is scanned again here, so Enter also
// serves as a refresh. A folder that doesn't exist is ignored.
void TOpenForm::DirectoryEditEnter() {
  const std::string folder = DirectoryEdit->Text();
  if (!DirectoryExists(folder)) return;
  DirectoryEdit->SetEnabled(false);
  // Must come before SetCurrentDir, which replaces the root being compared with.
  if (!SameText(folder, FCurrentDir)) PanelSaveToRegistry->SetVisible(true);
  FCurrentDir.clear();
  SetCurrentDir(folder);
  tvObjectsChange();
  DirectoryEdit->SetEnabled(true);
}

void TOpenForm::cbDirPathsChange() {
  const int i = cbDirPaths->ItemIndex();
  if (i < 0) return;
  const std::string folder = cbDirPaths->Items()[i];
  // The history may name folders that have since been removed; those are passed over, as is the
  // one already in the edit.
  if (SameText(folder, DirectoryEdit->Text()) || !DirectoryExists(folder)) return;
  DirectoryEdit->SetText(folder);
  DirectoryEditAfterDialog(folder);
}

void TOpenForm::btnMoveToWorkDirClick() { SetCurrentDir(base::GetWorkingDirectory()); }

// Writes no setting itself: the root is put into PathToRegistry for the owner to store.
void TOpenForm::btnSaveToRegistryClick() {
  platform::ProcessMessages();
  PathToRegistry = FCurrentDir;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  PanelSaveToRegistry->SetVisible(false);
}

void TOpenForm::ceProjectPathButtonClick() {
  if (!OpenDialog) return;
  // Starts one level above the active model, so that its sibling folders are listed: "/data/m1/"
  // gives "/data". With the delimiter left on, ExtractFileDir would return "/data/m1".
  OpenDialog->InitialDir = ExtractFileDir(ExcludeTrailingPathDelimiter(base::ActiveModelFolder));
  if (OpenDialog->Execute() && !OpenDialog->FileName.empty())
    ceProjectPath->SetText(IncludeTrailingPathDelimiter(ExtractFileDir(OpenDialog->FileName)));
}

void TOpenForm::FormKeyDown(uint16_t& Key) {
  if (Key == ui::VK_F5) {
    Refresh();
    Key = 0;
  } else if (Key == ui::VK_ESCAPE) {
    // The key is not set to zero, so outside a scan it still reaches the Cancel button and closes
    // the dialog.
    BreakProcess = true;
  }
}

namespace {

// Passes the data module's calls on to the form. The form belongs to the Owner given to its
// constructor and is not deleted here, so the adapter must not be used after that owner has
// destroyed it.
class TSimulationOpenWindow : public simshell::IModelOpenWindow {
 public:
  explicit TSimulationOpenWindow(ui::TComponent* Owner) : fForm(new TOpenForm(Owner)) {}
  ui::TCustomForm* Form() override { return fForm; }
  void SetDirPaths(const std::vector<std::string>& Paths) override { fForm->SetDirPaths(Paths); }
  void SetPreviewFile(const std::string& FileName) override { fForm->SetPreviewFile(FileName); }
  void HideProjectPathButton() override { fForm->ceProjectPath->SetButtonWidth(0); }
  void SetOpenDialog(ui::TOpenDialog* Dialog) override { fForm->OpenDialog = Dialog; }
  void SetShowProtectedModels(bool Value) override { fForm->SetShowProtectedModels(Value); }
  std::string SearchFile() const override { return fForm->SearchFile; }
  void SetSearchFile(const std::string& FileName) override { fForm->SearchFile = FileName; }
  std::string CurrentDir() const override { return fForm->CurrentDir(); }
  void SetCurrentDir(const std::string& Folder) override { fForm->SetCurrentDir(Folder); }
  void ClearModelTree() override { fForm->tvObjects->Clear(); }
  std::string ProjectPath() const override { return fForm->ceProjectPath->Text(); }
  std::string PathToRegistry() const override { return fForm->PathToRegistry; }

 private:
  TOpenForm* fForm;
};

}  // namespace

std::unique_ptr<simshell::IModelOpenWindow> MakeSimulationOpenWindow(ui::TComponent* Owner) {
  return std::make_unique<TSimulationOpenWindow>(Owner);
}

void InstallSimulationOpenWindow() {
  simshell::SimulationDataModuleHooks.CreateOpenWindow = MakeSimulationOpenWindow;
  // Builds the list on each call, so folders added to the history after installation are included.
  simshell::SimulationDataModuleHooks.ModelFolderPaths = [] {
    std::vector<std::string> folders;
    for (int i = 0; i < ModelFolderPaths.Count(); ++i) folders.push_back(ModelFolderPaths[i]);
    return folders;
  };
}

// Replaces the whole structure by an empty one, which clears any other hook set in it as well.
void RemoveSimulationOpenWindow() { simshell::SimulationDataModuleHooks = {}; }

}  // namespace zq::shell
