/*
 * A text editor with tabs, an undo history for each page, a coloured block worked by two-key
 * commands, and bold keywords. Key down saves the state of the text, the edit control makes the
 * change, and key up compares the two to find what was typed or deleted; commands that change the
 * text themselves clear ReSolve to skip this. Both ways end in RecordEdit, which stores the undo
 * element, moves the block along and refreshes keywords and status. Handlers act on the page at
 * Spisok_Pages_Current_Index, while the block may lie on another, P_Block_PageIndex.
 */
#include "shell/tools/TextEditor.h"

#include <algorithm>
#include <cctype>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "platform/Application.h"
#include "platform/DynLib.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ImgList.h"
#include "shell/tools/FindReplace.h"

namespace zq::shell {

namespace {

const char* const FileFilter =
    "Text Files (*.TXT)|*.TXT|Pascal Files (*.PAS)|*.PAS|Data Files (*.DAT)|*.DAT|All Files (*.*)|*.*";

// Characters of a text as the edit counts them: code points, a CR LF break
// counted once.
int DocLength(const std::string& S) {
  int n = 0;
  for (size_t i = 0; i < S.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(S[i]);
    // Bytes of the form 10xxxxxx continue a code point and are not counted: "Я\r\n" has four bytes
    // and counts as 2, one for the letter and one for the break.
    if ((c & 0xC0) == 0x80) continue;
    if (c == '\r' && i + 1 < S.size() && S[i + 1] == '\n') continue;
    ++n;
  }
  return n;
}

// Code points From.. (Count of them) of a UTF-8 text.
std::string Utf8Sub(const std::string& S, int From, int Count) {
  // Works on code points, since cutting the bytes could split a letter. A negative From becomes 0
  // without shortening Count, and a Count beyond the end takes what is there.
  std::u32string u = Utf8ToUtf32(S);
  if (From < 0) From = 0;
  if (size_t(From) >= u.size() || Count <= 0) return {};
  return Utf32ToUtf8(u.substr(size_t(From), size_t(Count)));
}

// Bytes from 0x80 up belong to letters outside ASCII, such as Cyrillic ones. They count as word
// characters, so a keyword that touches one is not a whole word.
bool IsWordByte(unsigned char C) { return std::isalnum(C) || C == '_' || C >= 0x80; }

// Offsets count from 0, positions from 1. X can be one more than the line's length, for a caret
// behind the last character.
TTextPos PosIn(const ui::TRichEdit* E, int Pos) {
  const int line = E->LineFromChar(Pos);
  return {Pos - E->LineStart(line) + 1, line + 1};
}

// The way back from PosIn, with both parts clamped, so an outdated position still gives a valid
// offset. In a line that starts at 10 and has 5 characters, X = 9 gives 10 + 5 = 15.
int CharIn(const ui::TRichEdit* E, const TTextPos& P) {
  const int line = std::clamp(P.Y - 1, 0, std::max(0, E->LineCount() - 1));
  return E->LineStart(line) + std::clamp(P.X - 1, 0, E->LineLength(line));
}

bool IsArrow(uint16_t Key) {
  return Key == ui::VK_LEFT || Key == ui::VK_RIGHT || Key == ui::VK_UP || Key == ui::VK_DOWN;
}

bool IsModifier(uint16_t Key) { return Key == ui::VK_SHIFT || Key == ui::VK_CONTROL || Key == ui::VK_MENU; }

}  // namespace

// ---------------------------------------------------------------- undo list

void LineSpisok::Add(const TTextPos& Pos, const std::string& Inserted, const std::string& Deleted) {
  TElement e;
  e.Pos = Pos;
  e.Text_Insert = Inserted;
  e.Text_Delete = Deleted;
  e.Sum_Length = Utf8Length(Inserted) + Utf8Length(Deleted);
  // The oldest edits make room for the new one. An edit longer than MaxLength empties the list and
  // is stored all the same, so the latest edit can always be undone. fTotal has to stay the sum of
  // all Sum_Length values.
  while (!Elements.empty() && fTotal + e.Sum_Length > MaxLength) {
    fTotal -= Elements.front().Sum_Length;
    Elements.pop_front();
  }
  fTotal += e.Sum_Length;
  Elements.push_back(std::move(e));
}

TElement LineSpisok::Last() const {
  if (Elements.empty()) {
    base::ShowProgramMessage("Out of list", base::mtInformation, {base::mbOK});
    TElement none;
    // Real positions count from 1, so a Y of 0 marks the empty answer, and EditUndoClick tests for
    // it. A caller that wants no message asks Empty() first.
    none.Pos = {0, 0};
    return none;
  }
  return Elements.back();
}

void LineSpisok::DeleteLast() {
  if (Elements.empty()) return;
  fTotal -= Elements.back().Sum_Length;
  Elements.pop_back();
}

void LineSpisok::Clear() {
  Elements.clear();
  fTotal = 0;
}

// ---------------------------------------------------------------- creation

TEdit_Main::TEdit_Main(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("Edit_Main");
  SetCaption("Редактор");
  SetBounds(100, 80, 720, 520);
  // Menu, buttons and status bar must exist before NewPage, because the handlers of an edit write
  // to them.
  BuildMenu();
  BuildSpeedBar();
  StatusBar = new ui::TStatusBar(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetParent(this);
  StatusBar->SetAlign(ui::alBottom);
  StatusBar->SetPanelCount(4);
  const int widths[4] = {120, 55, 55, 50};
  for (int i = 0; i < 4; ++i) StatusBar->SetPanelWidth(i, widths[i]);
  PageControl = new ui::TPageControl(this);
  PageControl->SetName("PageControl");
  PageControl->SetParent(this);
  PageControl->SetAlign(ui::alClient);
  PageControl->OnChange = [this](TObject*) { PageControlChange(); };
  PagePopup = new ui::TPopupMenu(this);
  PagePopup->SetName("PagePopup");
  PagePopup->Items()->AddItem("&Закрыть", [this](TObject*) { FileCloseItemClick(); })->SetName("PopupCloseItem");
  PageControl->SetPopupMenu(PagePopup);
  OpenDialog = new ui::TOpenDialog(this);
  OpenDialog->Filter = FileFilter;
  SaveDialog = new ui::TSaveDialog(this);
  SaveDialog->Filter = FileFilter;
  FontDialog = new ui::TFontDialog(this);
  // Both dialogs start in the folder of the host program.
  OpenDialog->InitialDir = ExtractFileDir(platform::ExecutablePath());
  SaveDialog->InitialDir = OpenDialog->InitialDir;
  StatusBar->SetPanelText(2, base::LocalisedStrings(196));
  Dialog_Find_Replace = new TDialog_Find_Replace(this, this);
  // From here on there is at least one page: closing the last tab closes the whole window instead.
  NewPage();
  SetUndoEnabled(false);
  ui::TBitmap icon;
  if (base::IconsDataModule && base::IconsDataModule->IconsList && base::IconsDataModule->IconsList->GetBitmap(9, icon))
    SetIcon(icon);
  OnClose = [this](TObject*, ui::TCloseAction& Action) { FormClose(Action); };
  OnCloseQuery = [this](TObject*, bool& CanClose) { CanClose = FormCloseQuery(); };
}

TEdit_Main::~TEdit_Main() {
  MarkDestroying();
  // The tabs' edits go with the page control; the pages only refer to them.
  for (auto& p : Spisok_Pages) p->Edit = nullptr;
}

void TEdit_Main::BuildMenu() {
  MainMenu = new ui::TMainMenu(this);
  MainMenu->SetName("MainMenu");
  auto item = [](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, const char* Keys,
                 ui::TNotifyEvent Click = {}) { return ui::AddMenuItem(Parent, Name, Caption, Keys, std::move(Click)); };
  ui::TMenuItem* root = MainMenu->Items();
  FileMenu = item(root, "FileMenu", "РЕДАКТОР: &Файл", "");
  FileNewItem = item(FileMenu, "FileNewItem", "&Новый", "", [this](TObject*) { FileNewItemClick(); });
  FileOpenItem = item(FileMenu, "FileOpenItem", "&Открыть...", "Ctrl+O", [this](TObject*) { FileOpenItemClick(); });
  FileSaveItem = item(FileMenu, "FileSaveItem", "&Сохранить", "Ctrl+S", [this](TObject*) { FileSaveItemClick(); });
  FileSaveAsItem = item(FileMenu, "FileSaveAsItem", "Сохранить &как...", "", [this](TObject*) { FileSaveAsItemClick(); });
  FileSaveAllItem = item(FileMenu, "FileSaveAllItem", "Сохранить вс&е", "", [this](TObject*) { FileSaveAllItemClick(); });
  FileCloseItem = item(FileMenu, "FileCloseItem", "&Закрыть", "Ctrl+F4", [this](TObject*) { FileCloseItemClick(); });
  FileLastOpen = item(FileMenu, "FileLastOpen", "Последние файлы", "");
  // Enabled by RebuildRecentMenu once a file has been remembered.
  FileLastOpen->SetEnabled(false);
  FileExitItem = item(FileMenu, "FileExitItem", "&Выход", "Alt+X", [this](TObject*) { Close(); });
  EditMenu = item(root, "EditMenu", "&Редактирование", "");
  EditUndoItem = item(EditMenu, "EditUndoItem", "&Отменить", "Ctrl+Z", [this](TObject*) { EditUndoClick(); });
  EditCutItem = item(EditMenu, "EditCutItem", "&Вырезать", "Ctrl+X", [this](TObject*) { SpeedItemCutClick(); });
  EditCopyItem = item(EditMenu, "EditCopyItem", "&Копировать", "Ctrl+C", [this](TObject*) { SpeedItemCopyClick(); });
  EditPasteItem = item(EditMenu, "EditPasteItem", "В&ставить", "Ctrl+V", [this](TObject*) { SpeedItemPasteClick(); });
  SearchMenu = item(root, "SearchMenu", "&Поиск", "");
  SearchFindItem = item(SearchMenu, "SearchFindItem", "&Искать...", "Ctrl+F", [this](TObject*) { SearchFindItemClick(); });
  SearchFindAgainItem = item(SearchMenu, "SearchFindAgainItem", "Искать &дальше", "Ctrl+L",
                             [this](TObject*) { SearchFindAgainItemClick(); });
  SearchReplaseItem = item(SearchMenu, "SearchReplaseItem", "&Заменить...", "Ctrl+R",
                           [this](TObject*) { SearchReplaseItemClick(); });
  ParamMenu = item(root, "ParamMenu", "Пара&метры", "");
  ParamPanelItem = item(ParamMenu, "ParamPanelItem", "&Панель управления", "", [this](TObject*) { PanelClick(); });
  ParamPanelItem->SetChecked(true);
  ParamPerenosItem = item(ParamMenu, "ParamPerenosItem", "Переносить &текст", "",
                          [this](TObject*) { ParamPerenosItemClick(); });
  ParamFontItem = item(ParamMenu, "ParamFontItem", "Шрифт окна редактирования...", "",
                       [this](TObject*) { ParamFontItemClick(); });
  ParamKeyWordItem = item(ParamMenu, "ParamKeyWordItem", "Выделять ключевые слова", "",
                          [this](TObject*) { ParamKeyWordItemClick(); });
  SetMenu(MainMenu);
}

void TEdit_Main::BuildSpeedBar() {
  SpeedBar = new ui::TPanel(this);
  SpeedBar->SetName("SpeedBar");
  SpeedBar->SetParent(this);
  SpeedBar->SetAlign(ui::alTop);
  SpeedBar->SetHeight(31);
  SpeedBar->SetCaption("");
  // Runs along the bar: each button takes 25 and each gap adds 8, so the second section starts at
  // 4 + 3 * 25 + 8 = 87.
  int left = 4;
  auto button = [this, &left](const char* Name, const char* Icon, const std::string& Hint, ui::TNotifyEvent Click) {
    auto* b = new ui::TSpeedButton(this);
    b->SetName(Name);
    b->SetParent(SpeedBar);
    b->SetIconName(Icon);
    b->SetFlat(true);
    b->SetHint(Hint);
    b->ShowHint = true;
    b->SetBounds(left, 3, 25, 25);
    b->OnClick = std::move(Click);
    left += 25;
    return b;
  };
  auto gap = [&left] { left += 8; };
  // Sections "Файл", "Редактирование", "Поиск", "Выход".
  SpeedItemNew = button("SpeedItemNew", "document-new", "Новый", [this](TObject*) { FileNewItemClick(); });
  SpeedItemOpen = button("SpeedItemOpen", "document-open", "Открыть...", [this](TObject*) { FileOpenItemClick(); });
  SpeedItemSave = button("SpeedItemSave", "document-save", "Сохранить", [this](TObject*) { FileSaveItemClick(); });
  gap();
  SpeedItemUndo = button("SpeedItemUndo", "edit-undo", "Отменить", [this](TObject*) { EditUndoClick(); });
  SpeedItemCut = button("SpeedItemCut", "edit-cut", "Вырезать", [this](TObject*) { SpeedItemCutClick(); });
  SpeedItemCopy = button("SpeedItemCopy", "edit-copy", "Копировать", [this](TObject*) { SpeedItemCopyClick(); });
  SpeedItemPaste = button("SpeedItemPaste", "edit-paste", "Вставить", [this](TObject*) { SpeedItemPasteClick(); });
  gap();
  SpeedItemFind = button("SpeedItemFind", "edit-find", "Искать...", [this](TObject*) { SearchFindItemClick(); });
  SpeedItemFindAgain = button("SpeedItemFindAgain", "go-down-search", "Искать дальше", [this](TObject*) { SearchFindAgainItemClick(); });
  SpeedItemReplace = button("SpeedItemReplace", "edit-find-replace", "Заменить...", [this](TObject*) { SearchReplaseItemClick(); });
  gap();
  SpeedItemExit = button("SpeedItemExit", "application-exit", "Выход", [this](TObject*) { Close(); });
}

// ---------------------------------------------------------------- tabs

TPage* TEdit_Main::CurrentPage() const {
  // An index out of range gives null, and EditHelp passes that on as a null edit.
  if (Spisok_Pages_Current_Index < 0 || Spisok_Pages_Current_Index >= int(Spisok_Pages.size())) return nullptr;
  return Spisok_Pages[size_t(Spisok_Pages_Current_Index)].get();
}

ui::TRichEdit* TEdit_Main::EditHelp() const {
  TPage* p = CurrentPage();
  return p ? p->Edit : nullptr;
}

TTextPos TEdit_Main::PosOfChar(int Pos) const { return PosIn(EditHelp(), Pos); }

int TEdit_Main::CharOfPos(const TTextPos& P) const { return CharIn(EditHelp(), P); }

void TEdit_Main::NewPage() {
  auto page = std::make_unique<TPage>();
  page->Sheet = PageControl->AddPage("Untitled");
  // The sheet owns the edit and frees it; the page's Edit pointer is a reference only.
  auto* e = new ui::TRichEdit(page->Sheet);
  e->SetParent(page->Sheet);
  e->SetAlign(ui::alClient);
  e->Font().Assign(Font());
  e->ApplyFontToText();
  e->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { RichEditKeyDown(Key, Shift); };
  e->OnKeyUp = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { RichEditKeyUp(Key, Shift); };
  e->OnChange = [this](TObject*) { RichEditChange(); };
  e->OnSelectionChange = [this](TObject*) { RichEditSelectionChange(); };
  e->OnEnter = [this](TObject*) { RichEditEnter(); };
  page->Edit = e;
  // The page is in the list and its index is set before the tab is activated, so that a tab change
  // reported to PageControlChange finds it there.
  Spisok_Pages.push_back(std::move(page));
  Spisok_Pages_Current_Index = int(Spisok_Pages.size()) - 1;
  PageControl->SetActivePage(Spisok_Pages.back()->Sheet);
  if (Showing()) e->SetFocus();
}

void TEdit_Main::PageControlChange() {
  // Tabs and Spisok_Pages are kept in the same order, so the tab's index is also the page's. In
  // NewPage the tab exists a moment before its page, and the check skips a call in between.
  const int i = PageControl->ActivePageIndex();
  if (i < 0 || i >= int(Spisok_Pages.size())) return;
  Spisok_Pages_Current_Index = i;
  RichEditEnter();
  if (Showing()) EditHelp()->SetFocus();
}

// An edit that has the focus makes its page the current one, whatever index was set before, and p
// is therefore read a second time. The undo button and the keyword tick depend on the page and are
// loaded from it.
void TEdit_Main::RichEditEnter() {
  TPage* p = CurrentPage();
  if (!p) return;
  for (size_t i = 0; i < Spisok_Pages.size(); ++i)
    if (Spisok_Pages[i]->Edit && Spisok_Pages[i]->Edit->Focused()) Spisok_Pages_Current_Index = int(i);
  p = CurrentPage();
  RefreshStatus();
  SetUndoEnabled(!p->Spisok_Undo.Empty());
  ParamKeyWordItem->SetChecked(p->KeyWord);
}

void TEdit_Main::RefreshStatus() {
  TPage* p = CurrentPage();
  if (!p || !p->Edit) return;
  const TTextPos c = PosOfChar(p->Edit->CaretPos());
  StatusBar->SetPanelText(0, Format("Line: %3d   Col: %3d", {c.Y, c.X}));
  StatusBar->SetPanelText(1, p->Edit->Modified() ? base::LocalisedStrings(194) : std::string());
  StatusBar->SetPanelText(2, base::LocalisedStrings(p->Ins ? 196 : 198));
}

// Updates the mark for modified text only. The undo element is not made here but on key up, or by
// the command that made the change.
void TEdit_Main::RichEditChange() {
  TPage* p = CurrentPage();
  if (p && p->Edit) StatusBar->SetPanelText(1, p->Edit->Modified() ? base::LocalisedStrings(194) : std::string());
}

void TEdit_Main::RichEditSelectionChange() {
  ui::TRichEdit* e = EditHelp();
  if (!e) return;
  // Follows the caret at each selection change; key up uses it to put the caret back before an
  // Alt+Backspace undo.
  CursorNewPos = PosOfChar(e->CaretPos());
  StatusBar->SetPanelText(0, Format("Line: %3d   Col: %3d", {CursorNewPos.Y, CursorNewPos.X}));
}

void TEdit_Main::SetUndoEnabled(bool Value) {
  EditUndoItem->SetEnabled(Value);
  SpeedItemUndo->SetEnabled(Value);
}

// ---------------------------------------------------------------- files

int TEdit_Main::FilePresented(const std::string& FileName) const {
  // Names are compared as text without regard to case, so two ways of writing the path of one file
  // count as two files.
  const std::string n = LowerCase(FileName);
  for (size_t i = 0; i < Spisok_Pages.size(); ++i)
    if (LowerCase(Spisok_Pages[i]->FileName) == n) return int(i);
  return -1;
}

// Replaces the content of the current page, so callers that want to keep it make a new page first.
// A file that does not exist leaves an empty page named "Untitled", the name by which SavePage
// knows that it has to ask for one.
void TEdit_Main::PerformFileOpen(const std::string& FileName) {
  TPage* p = CurrentPage();
  ui::TRichEdit* e = p->Edit;
  if (FileExists(FileName)) {
    std::string bytes;
    try {
      bytes = ReadFileBytes(FileName);
    } catch (const Exception&) {
      bytes.clear();
    }
    TStringList lines;
    lines.SetText(bytes);
    e->SetLines(lines);
    p->FileName = FileName;
  } else {
    e->SetLines(TStringList());
    p->FileName = "Untitled";
  }
  e->Font().Assign(Font());
  e->ApplyFontToText();
  p->Sheet->SetCaption(ExtractFileName(p->FileName));
  // History, keyword marks and the modified flag belonged to the text just replaced. The flag is
  // cleared after SetLines, so that loading does not count as an edit.
  p->Spisok_Undo.Clear();
  p->KeyWord = false;
  e->SetModified(false);
  e->SetCaretPos(0);
  RefreshStatus();
}

void TEdit_Main::OpenFile(const std::string& FileName, bool NewPageWanted) {
  const std::string n = AnsiLowerCase(FileName);
  int found = -1;
  for (size_t i = 0; i < Spisok_Pages.size(); ++i)
    if (AnsiLowerCase(Spisok_Pages[i]->FileName) == n) found = int(i);
  // A file that is already open is only brought to the front. Its text is not read again, so edits
  // not yet saved stay.
  if (found >= 0) {
    Spisok_Pages_Current_Index = found;
    PageControl->SetActivePage(Spisok_Pages[size_t(found)]->Sheet);
  } else {
    // Without NewPageWanted the file takes the place of the current page's text.
    if (NewPageWanted) NewPage();
    PageControl->SetActivePage(CurrentPage()->Sheet);
    PerformFileOpen(FileName);
  }
  if (BlockOnThisTab()) UnmarkBlock();
  P_Block_begin = P_Block_end = {1, 1};
  P_Block_text.clear();
  SetUndoEnabled(false);
}

void TEdit_Main::AddFile(const std::string& FileName) {
  // Stops here because PerformFileOpen would turn a missing file into an empty "Untitled" page.
  if (!FileExists(FileName)) return;
  const int i = FilePresented(FileName);
  if (i >= 0) {
    Spisok_Pages_Current_Index = i;
    PageControl->SetActivePage(Spisok_Pages[size_t(i)]->Sheet);
  } else {
    NewPage();
    PerformFileOpen(FileName);
    if (BlockOnThisTab()) UnmarkBlock();
    P_Block_begin = P_Block_end = {1, 1};
    P_Block_text.clear();
    SetUndoEnabled(false);
  }
  if (Showing()) EditHelp()->SetFocus();
}

// Fills the current page with text that comes from no file. FileName is left as it was, and the
// text counts as unmodified, so closing the page asks nothing.
void TEdit_Main::CreateFromStringList(const TStringList& List) {
  TPage* p = CurrentPage();
  p->Edit->SetLines(List);
  p->Edit->Font().Assign(Font());
  p->Edit->ApplyFontToText();
  p->Edit->SetModified(false);
  p->Spisok_Undo.Clear();
  P_Block_begin = P_Block_end = {1, 1};
  P_Block_text.clear();
  SetUndoEnabled(false);
  if (Showing()) p->Edit->SetFocus();
}

// Index counts from 0, unlike the lines in TTextPos; one outside the text is ignored.
void TEdit_Main::SelectLine(int Index) {
  ui::TRichEdit* e = EditHelp();
  if (!e || Index < 0 || Index >= e->LineCount()) return;
  e->Select(e->LineStart(Index), e->LineLength(Index));
}

void TEdit_Main::FileNewItemClick() {
  NewPage();
  PerformFileOpen("");
  SetUndoEnabled(false);
}

void TEdit_Main::FileOpenItemClick() {
  if (!OpenDialog->Execute()) return;
  const std::string name = OpenDialog->FileName;
  const int i = FilePresented(name);
  if (i >= 0) {
    Spisok_Pages_Current_Index = i;
    PageControl->SetActivePage(Spisok_Pages[size_t(i)]->Sheet);
    return;
  }
  NewPage();
  PerformFileOpen(name);
  OpenDialog->InitialDir = ExtractFileDir(name);
  SaveDialog->InitialDir = OpenDialog->InitialDir;
  AddRecentFile(name);
  P_Block_begin = P_Block_end = {1, 1};
  P_Block_text.clear();
  SetUndoEnabled(false);
}

void TEdit_Main::AddRecentFile(const std::string& FileName) {
  // Removed first, so a file opened again moves to the end instead of appearing twice. The newest
  // file is last.
  RecentFiles.erase(std::remove(RecentFiles.begin(), RecentFiles.end(), FileName), RecentFiles.end());
  RecentFiles.push_back(FileName);
  RebuildRecentMenu();
}

void TEdit_Main::RebuildRecentMenu() {
  for (size_t i = 0; i < RecentFiles.size(); ++i) {
    // Item i is made once and looks up RecentFiles[i] when it is clicked, so a changed order needs
    // new captions only. AddRecentFile puts back what it removes, so the list does not get shorter
    // than the menu.
    if (int(i) >= FileLastOpen->Count())
      FileLastOpen->AddItem("", [this, i](TObject*) {
        if (i < RecentFiles.size()) OpenFile(RecentFiles[i], true);
      });
    FileLastOpen->Items(int(i))->SetCaption(RecentFiles[i]);
    FileLastOpen->Items(int(i))->SetVisible(true);
  }
  FileLastOpen->SetEnabled(!RecentFiles.empty());
}

bool TEdit_Main::WriteLines(TPage* Page, const std::string& FileName) {
  std::string bytes;
  // Each line, the last one too, is written with CR LF, whatever breaks the file had when it was
  // read.
  const int n = Page->Edit->LineCount();
  for (int i = 0; i < n; ++i) {
    bytes += Page->Edit->Line(i);
    bytes += "\r\n";
  }
  try {
    WriteFileAtomic(FileName, bytes);
  } catch (const Exception&) {
    base::ShowProgramMessage(base::LocalisedStrings(202), base::mtError, {base::mbOK}, 0, false);
    // Callers clear the modified flag only after true, so a page that could not be written still
    // counts as changed.
    return false;
  }
  return true;
}

bool TEdit_Main::SavePage(TPage* Page) {
  const platform::TCursor oldCursor = platform::ScreenCursor();
  platform::SetScreenCursor(platform::crHourGlass);
  // Puts the cursor back on any way out of the method, exceptions included.
  struct TRestore {
    platform::TCursor C;
    ~TRestore() { platform::SetScreenCursor(C); }
  } restore{oldCursor};
  // TrimTrailingBlanks works on the current page, so Page becomes current for the time of the save
  // and the old index is put back afterwards.
  const int keep = Spisok_Pages_Current_Index;
  for (size_t i = 0; i < Spisok_Pages.size(); ++i)
    if (Spisok_Pages[i].get() == Page) Spisok_Pages_Current_Index = int(i);
  TrimTrailingBlanks();
  bool ok;
  if (Page->FileName == "Untitled") {
    ok = SavePageAs(Page);
  } else {
    ok = WriteLines(Page, Page->FileName);
    if (ok) Page->Edit->SetModified(false);
  }
  Spisok_Pages_Current_Index = keep;
  RefreshStatus();
  return ok;
}

bool TEdit_Main::SavePageAs(TPage* Page) {
  if (!SaveDialog->Execute()) return false;
  const int keep = Spisok_Pages_Current_Index;
  for (size_t i = 0; i < Spisok_Pages.size(); ++i)
    if (Spisok_Pages[i].get() == Page) Spisok_Pages_Current_Index = int(i);
  TrimTrailingBlanks();
  Spisok_Pages_Current_Index = keep;
  std::string name = SaveDialog->FileName;
  // A name without any '.' takes the extension of the chosen filter.
  if (name.find('.') == std::string::npos) {
    static const char* const exts[] = {".txt", ".pas", ".dat"};
    // FilterIndex counts from 1: "notes" with the second filter becomes "notes.pas". The fourth
    // filter, for all files, adds nothing.
    if (SaveDialog->FilterIndex >= 1 && SaveDialog->FilterIndex <= 3) name += exts[SaveDialog->FilterIndex - 1];
  }
  if (FileExists(name)) {
    const int answer = base::ProgramMessageDlg(Format(base::LocalisedStrings(224), {name}), base::mtConfirmation,
                                               {base::mbYes, base::mbNo}, 0, base::LocalisedStrings(193));
    // Declining to overwrite ends the whole save; the dialog is not opened a second time.
    if (answer != platform::mrYes) return false;
  }
  if (!WriteLines(Page, name)) return false;
  // Name, caption and flag change only after the write has succeeded, so a failed save leaves the
  // page tied to its former file.
  Page->FileName = name;
  Page->Sheet->SetCaption(ExtractFileName(name));
  Page->Edit->SetModified(false);
  SaveDialog->InitialDir = OpenDialog->InitialDir;
  RefreshStatus();
  return true;
}

void TEdit_Main::FileSaveItemClick() {
  if (TPage* p = CurrentPage()) SavePage(p);
}

void TEdit_Main::FileSaveAsItemClick() {
  if (TPage* p = CurrentPage()) SavePageAs(p);
}

void TEdit_Main::FileSaveAllItemClick() {
  // A page that fails or is cancelled does not stop the others, since the result is not looked at.
  for (int i = int(Spisok_Pages.size()) - 1; i >= 0; --i) SavePage(Spisok_Pages[size_t(i)].get());
}

// True means that the page may go: it is unchanged, it was saved, or the user gave up the changes.
// Cancel gives false, and so does a save that fails and leaves the text modified.
bool TEdit_Main::QuerySavePage() {
  TPage* p = CurrentPage();
  if (!p || !p->Edit->Modified()) return true;
  const int answer =
      base::ProgramMessageDlg(Format(base::LocalisedStrings(195), {p->FileName}), base::mtConfirmation,
                              {base::mbYes, base::mbNo, base::mbCancel}, 0, base::LocalisedStrings(193));
  if (answer == platform::mrYes) return SavePage(p) || !p->Edit->Modified();
  return answer == platform::mrNo;
}

void TEdit_Main::ClosePage(int Index) {
  if (Index < 0 || Index >= int(Spisok_Pages.size())) return;
  // The block's page index has to follow the list: when page 1 closes, a block on page 3 is then
  // on page 2. A block on the closed page is forgotten.
  if (P_Block_PageIndex == Index) {
    P_Block_begin = P_Block_end = {1, 1};
    P_Block_text.clear();
  } else if (P_Block_PageIndex > Index) {
    --P_Block_PageIndex;
  }
  // Taken out of the list before the sheet is deleted, because the deletion changes the tabs and
  // may call PageControlChange, which must not find a page half gone. Edit is cleared since the
  // sheet frees it.
  std::unique_ptr<TPage> page = std::move(Spisok_Pages[size_t(Index)]);
  Spisok_Pages.erase(Spisok_Pages.begin() + Index);
  page->Edit = nullptr;
  delete page->Sheet;
  // The tab control has chosen the next tab, and its choice is taken over. std::clamp needs an
  // upper limit of at least 0, so one page has to be left; FileCloseItemClick sees to that.
  Spisok_Pages_Current_Index = std::clamp(PageControl->ActivePageIndex(), 0, int(Spisok_Pages.size()) - 1);
  RichEditEnter();
}

void TEdit_Main::FileCloseItemClick() {
  // The last tab does not close alone: the window closes with it, and FormCloseQuery does the
  // asking.
  if (Spisok_Pages.size() < 2) {
    Close();
    return;
  }
  if (!QuerySavePage()) return;
  ClosePage(Spisok_Pages_Current_Index);
}

bool TEdit_Main::FormCloseQuery() {
  // Goes on asking after a refusal, so each changed page gets its question; a single refusal keeps
  // the window open. The page is brought to the front so that the user sees which text is meant.
  bool all = true;
  for (int i = int(Spisok_Pages.size()) - 1; i >= 0; --i) {
    Spisok_Pages_Current_Index = i;
    PageControl->SetActivePage(Spisok_Pages[size_t(i)]->Sheet);
    if (!QuerySavePage()) all = false;
  }
  return all;
}

void TEdit_Main::FormClose(ui::TCloseAction& Action) {
  Action = ui::caFree;
  // Runs while the editor still exists; caFree has it freed after this handler.
  if (OnEditorClose) OnEditorClose(this);
}

void TEdit_Main::TrimTrailingBlanks() {
  ui::TRichEdit* e = EditHelp();
  if (!e) return;
  // Kept as line and column, because offsets shift when blanks in earlier lines go.
  const TTextPos caret = PosOfChar(e->CaretPos());
  TStringList lines = e->GetLines();
  // n becomes the number of lines to keep. Blank lines at the end are dropped, but the first line
  // stays: "ab  ", "", "  " becomes the single line "ab". Only spaces count as blanks, tabs do
  // not.
  int n = lines.Count();
  auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
  while (n > 1 && blank(lines[n - 1])) --n;
  if (n == 1 && blank(lines[0])) n = lines.Count() > 0 ? 1 : 0;
  bool changed = n != lines.Count();
  TStringList out;
  for (int i = 0; i < n; ++i) {
    std::string s = lines[i];
    const size_t end = s.find_last_not_of(' ');
    // A line of nothing but spaces has no last other character and becomes empty.
    s.erase(end == std::string::npos ? 0 : end + 1);
    if (s != lines[i]) changed = true;
    out.Add(s);
  }
  // With nothing to trim the text is not set again, which keeps the caret, the undo history and
  // the block.
  if (!changed) return;
  const bool modified = e->Modified();
  e->BeginUpdate();
  e->SetLines(out);
  e->EndUpdate();
  e->SetModified(modified || changed);
  // The caret is fitted into the shorter text: below the last line it goes to that line, and the
  // column is limited next.
  TTextPos c = caret;
  if (c.Y > std::max(1, out.Count())) c = {Utf8Length(out.Count() ? out[out.Count() - 1] : ""), out.Count()};
  c.Y = std::max(1, std::min(c.Y, std::max(1, out.Count())));
  const int len = out.Count() ? Utf8Length(out[c.Y - 1]) : 0;
  // A caret in column 5 of "ab   " ends in column 3, right behind the "b".
  if (c.X > len + 1) c.X = len + 1;
  e->SetCaretPos(CharOfPos(c));
  // The history's positions no longer hold.
  CurrentPage()->Spisok_Undo.Clear();
  SetUndoEnabled(false);
  if (BlockOnThisTab()) {
    P_Block_begin = P_Block_end = {1, 1};
    P_Block_text.clear();
  }
  // The lines have been set anew, so the bold marks are made again for the whole text.
  if (CurrentPage()->KeyWord) HighlightKeywords(0, e->LineCount() - 1);
}

// ---------------------------------------------------------------- options

void TEdit_Main::PanelClick() {
  ParamPanelItem->SetChecked(!ParamPanelItem->Checked());
  SpeedBar->SetVisible(ParamPanelItem->Checked());
}

void TEdit_Main::ParamPerenosItemClick() {
  ui::TRichEdit* e = EditHelp();
  if (!e) return;
  // Wrapping is switched for the current page's edit only.
  const bool on = !e->WordWrap();
  e->SetWordWrap(on);
  ParamPerenosItem->SetChecked(on);
  if (BlockOnThisTab()) MarkBlock();
}

void TEdit_Main::ParamFontItemClick() {
  FontDialog->Font.Assign(Font());
  if (!FontDialog->Execute()) return;
  Font().Assign(FontDialog->Font);
  for (auto& p : Spisok_Pages) {
    // The caret is saved and set again around the restyling, page by page.
    const int caret = p->Edit->CaretPos();
    p->Edit->Font().Assign(Font());
    p->Edit->ApplyFontToText();
    p->Edit->SetCaretPos(caret);
  }
}

void TEdit_Main::ParamKeyWordItemClick() {
  TPage* p = CurrentPage();
  if (!p) return;
  // The setting belongs to the page; RichEditEnter shows it in the menu when the page becomes
  // current.
  p->KeyWord = !p->KeyWord;
  ParamKeyWordItem->SetChecked(p->KeyWord);
  if (p->KeyWord) {
    HighlightKeywords(0, p->Edit->LineCount() - 1);
  } else {
    p->Edit->SetRangeBold(0, p->Edit->TextLength(), false);
  }
}

void TEdit_Main::HighlightKeywords(int FirstLine, int LastLine) {
  ui::TRichEdit* e = EditHelp();
  if (!e || !Key_Words_Fun_Enable) return;
  // Blocks a second call while this one is changing the text's attributes; it is released at the
  // very end, so no return may be added in between.
  Key_Words_Fun_Enable = false;
  StatusBar->SetPanelText(3, base::LocalisedStrings(201));
  e->BeginUpdate();
  // Both ends are limited to the text, so callers may pass lines that no longer exist.
  FirstLine = std::max(0, FirstLine);
  LastLine = std::min(LastLine, e->LineCount() - 1);
  static const char* const words[] = {"begin", "end", "with"};
  if (FirstLine <= LastLine) {
    const int from = e->LineStart(FirstLine);
    // Bold is taken from the whole range first, so a word that has stopped being a keyword loses
    // its mark.
    e->SetRangeBold(from, e->LineStart(LastLine) + e->LineLength(LastLine) - from, false);
  }
  for (int i = FirstLine; i <= LastLine; ++i) {
    const std::string line = e->Line(i);
    if (line.empty()) continue;
    const int start = e->LineStart(i);
    std::string lower = line;
    // Lowering byte by byte keeps the length, so a place found in lower is the same place in line.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : words) {
      const size_t wl = std::char_traits<char>::length(w);
      for (size_t at = lower.find(w); at != std::string::npos; at = lower.find(w, at + 1)) {
        // Both neighbours must be something other than word characters: "end" in "send" or
        // "ending" is not marked.
        const bool left = at == 0 || !IsWordByte(static_cast<unsigned char>(lower[at - 1]));
        const bool right = at + wl >= lower.size() || !IsWordByte(static_cast<unsigned char>(lower[at + wl]));
        if (!left || !right) continue;
        // The search gives a byte offset, while the edit counts characters: behind "Я " a word is
        // found at byte 3 but starts at character 2. The keywords are plain ASCII, so wl serves as
        // either length.
        e->SetRangeBold(start + Utf8Length(std::string_view(line).substr(0, at)), int(wl), true);
      }
    }
  }
  e->EndUpdate();
  StatusBar->SetPanelText(3, "");
  Key_Words_Fun_Enable = true;
}

// ---------------------------------------------------------------- the marked block

bool TEdit_Main::BlockOnThisTab() const {
  // Says only that the block's page is the current one; the block itself may still be empty, with
  // both ends at the same place.
  return P_Block_PageIndex == Spisok_Pages_Current_Index && P_Block_PageIndex < int(Spisok_Pages.size());
}

// The offset is worked out from line and column at each call, so it fits only the text as it is
// now. Code that changes the text reads both offsets beforehand and hands them to RecordEdit.
int TEdit_Main::BlockCharB() const {
  if (P_Block_PageIndex >= int(Spisok_Pages.size())) return 0;
  return CharIn(Spisok_Pages[size_t(P_Block_PageIndex)]->Edit, P_Block_begin);
}

int TEdit_Main::BlockCharE() const {
  if (P_Block_PageIndex >= int(Spisok_Pages.size())) return 0;
  return CharIn(Spisok_Pages[size_t(P_Block_PageIndex)]->Edit, P_Block_end);
}

void TEdit_Main::MarkBlock() {
  if (P_Block_PageIndex >= int(Spisok_Pages.size())) return;
  ui::TRichEdit* e = Spisok_Pages[size_t(P_Block_PageIndex)]->Edit;
  const int b = BlockCharB(), en = BlockCharE();
  // An end at or before the begin leaves nothing to colour, but both positions are kept, so
  // setting the other end later can still complete the block.
  if (en <= b) {
    P_Block_text.clear();
    return;
  }
  e->SetRangeColor(b, en - b, ui::clRed);
  // The text is kept as a copy, which lets CopyBlock insert it on another page.
  P_Block_text = e->TextRange(b, en - b);
}

// Takes the colour away but does not forget the block. It has to run before the positions or the
// text change, since it colours the range that they give at the moment.
void TEdit_Main::UnmarkBlock() {
  if (P_Block_PageIndex >= int(Spisok_Pages.size())) return;
  ui::TRichEdit* e = Spisok_Pages[size_t(P_Block_PageIndex)]->Edit;
  const int b = BlockCharB(), en = BlockCharE();
  if (en > b) e->SetRangeColor(b, en - b, ui::clBlack);
}

void TEdit_Main::SetBlockEnd(bool Begin) {
  ui::TRichEdit* e = EditHelp();
  const TTextPos caret = PosOfChar(e->CaretPos());
  // Done before the page index changes, because the colour has to go from the page where the block
  // was.
  UnmarkBlock();
  // On a new page the other end starts at {1, 1}. Setting the end first therefore marks everything
  // from the start of the text to the caret, while setting the begin first marks nothing yet.
  if (P_Block_PageIndex != Spisok_Pages_Current_Index) {
    if (Begin)
      P_Block_end = {1, 1};
    else
      P_Block_begin = {1, 1};
    P_Block_PageIndex = Spisok_Pages_Current_Index;
  }
  if (Begin)
    P_Block_begin = caret;
  else
    P_Block_end = caret;
  MarkBlock();
}

void TEdit_Main::FollowEdit(int Start, int Removed, int Added, int OldBlockB, int OldBlockE) {
  // A negative OldBlockB is the callers' sign that the block is not on this page.
  if (!BlockOnThisTab() || OldBlockB < 0) return;
  ui::TRichEdit* e = EditHelp();
  const int s = Start, r = Removed, a = Added;
  // Text inserted exactly at the begin stays outside: a block from 10 to 20 with 3 characters
  // inserted at 10 becomes 13 to 23. A begin inside the removed text goes behind the new text.
  auto begin = [&](int p) {
    if (p >= s + r) return p + a - r;
    if (p >= s) return s + a;
    return p;
  };
  // Text inserted exactly at the end stays outside as well: 3 characters at 20 leave 10 to 20. An
  // end inside the removed text falls back to Start. Removing 5 characters at 8 turns 10 to 20
  // into 8 to 15.
  auto end = [&](int p) {
    if (r == 0) return p > s ? p + a : p;
    if (p >= s + r) return p + a - r;
    if (p > s) return s;
    return p;
  };
  const bool hadBlock = OldBlockE > OldBlockB;
  const int nb = begin(OldBlockB), ne = end(OldBlockE);
  // New text is not marked unless it lies inside the block.
  if (a > 0) e->SetRangeColor(s, a, ui::clBlack);
  // A block whose whole text was removed is forgotten. One that was empty before goes on, so a
  // begin already set follows the edits until the end is set.
  if (hadBlock && ne <= nb) {
    P_Block_begin = P_Block_end = {1, 1};
    P_Block_text.clear();
    return;
  }
  // Both offsets belong to the changed text, so lines and columns are read from the edit as it is
  // after the change.
  P_Block_begin = PosOfChar(nb);
  P_Block_end = PosOfChar(ne);
  MarkBlock();
}

// To be called after the text has changed, with the block's offsets from before. Record is false
// for an undo and for a deletion whose text is not known; the other steps still run.
void TEdit_Main::RecordEdit(int Start, const std::string& Deleted, const std::string& Inserted, int OldBlockB,
                            int OldBlockE, bool Record) {
  TPage* p = CurrentPage();
  ui::TRichEdit* e = p->Edit;
  if (Record && (!Deleted.empty() || !Inserted.empty())) {
    // The text in front of Start is untouched, so its line and column are the same before and
    // after the change.
    p->Spisok_Undo.Add(PosOfChar(Start), Inserted, Deleted);
    SetUndoEnabled(true);
  }
  const int added = DocLength(Inserted);
  FollowEdit(Start, DocLength(Deleted), added, OldBlockB, OldBlockE);
  // Only the lines the edit touched are gone over, from that of Start to the one where the new
  // text ends.
  if (p->KeyWord) HighlightKeywords(e->LineFromChar(Start), e->LineFromChar(Start + added));
  RefreshStatus();
}

void TEdit_Main::DeleteCaretLine() {
  ui::TRichEdit* e = EditHelp();
  const int line = e->LineFromChar(e->CaretPos());
  const int n = e->LineCount();
  int s, len;
  if (line < n - 1) {
    s = e->LineStart(line);
    len = e->LineStart(line + 1) - s;
  } else if (line > 0) {
    // The last line goes with the break in front of it, which counts as one character. With "ab"
    // and "cd" and the caret in the second line, s = 3 - 1 = 2 and len = 5 - 2 = 3.
    s = e->LineStart(line) - 1;
    len = e->TextLength() - s;
  } else {
    s = 0;
    len = e->TextLength();
  }
  if (len <= 0) return;
  const int ob = BlockOnThisTab() ? BlockCharB() : -1, oe = BlockOnThisTab() ? BlockCharE() : -1;
  // Read before the replacement, since undo needs the text that is about to go.
  const std::string removed = e->TextRange(s, len);
  e->ReplaceRange(s, len, "");
  if (line < n - 1) e->SetCaretPos(s);
  RecordEdit(s, removed, "", ob, oe);
}

void TEdit_Main::CopyBlock(bool Move) {
  TPage* p = CurrentPage();
  ui::TRichEdit* e = p->Edit;
  // Copied because RecordEdit ends in MarkBlock, which writes P_Block_text again.
  const std::string text = P_Block_text;
  const bool onThis = BlockOnThisTab();
  const int ob = onThis ? BlockCharB() : -1, oe = onThis ? BlockCharE() : -1;
  const int caret = e->CaretPos();
  // A block is not moved into itself.
  if (Move && onThis && caret > ob && caret < oe) return;
  if (onThis) UnmarkBlock();
  if (!Move) P_Block_Operation = 1;
  e->ReplaceRange(caret, 0, text);
  RecordEdit(caret, "", text, ob, oe);
  if (!onThis) MarkBlock();
  P_Block_Operation = 0;
  if (!Move) return;
  // A move is the copy above followed by deleting the original. sourceTab is the page that
  // received the text; the block's page, which may be another, becomes current for the deletion.
  const int sourceTab = Spisok_Pages_Current_Index;
  const int caretAfter = e->CaretPos();
  Spisok_Pages_Current_Index = P_Block_PageIndex;
  PageControl->SetActivePage(Spisok_Pages[size_t(P_Block_PageIndex)]->Sheet);
  ui::TRichEdit* be = EditHelp();
  // Read again, because an insertion in front of the block on the same page has shifted it.
  const int b = BlockCharB(), en = BlockCharE();
  const std::string removed = be->TextRange(b, en - b);
  UnmarkBlock();
  // Forgotten before the text goes, so RecordEdit is given -1 and has no block to follow.
  P_Block_begin = P_Block_end = {1, 1};
  P_Block_text.clear();
  be->ReplaceRange(b, en - b, "");
  // A move makes two undo elements, the insertion and the deletion, each in the history of the
  // page it changed.
  RecordEdit(b, removed, "", -1, -1);
  // Deleting a block that stood in front of the inserted text shifts the caret left by the block's
  // length; a block behind it leaves the caret where it is.
  if (P_Block_PageIndex == sourceTab)
    be->SetCaretPos(b < caret ? caretAfter - (en - b) : caretAfter);
}

void TEdit_Main::DeleteBlock() {
  // The block may be on another tab, which is brought to the front and stays current. The caller
  // has checked that a block is marked.
  Spisok_Pages_Current_Index = P_Block_PageIndex;
  PageControl->SetActivePage(Spisok_Pages[size_t(P_Block_PageIndex)]->Sheet);
  ui::TRichEdit* e = EditHelp();
  const int caret = e->CaretPos();
  const int b = BlockCharB(), en = BlockCharE();
  const std::string removed = e->TextRange(b, en - b);
  UnmarkBlock();
  P_Block_begin = P_Block_end = {1, 1};
  P_Block_text.clear();
  e->ReplaceRange(b, en - b, "");
  // With a block from 5 to 9, a caret at 12 goes to 8, one at 7 goes to 5, and one at 3 stays.
  e->SetCaretPos(caret >= en ? caret - (en - b) : std::min(caret, b));
  RecordEdit(b, removed, "", -1, -1);
}

// ---------------------------------------------------------------- keys

void TEdit_Main::RichEditKeyDown(uint16_t& Key, ui::TShiftState Shift) {
  TPage* p = CurrentPage();
  // A modifier pressed by itself must not count as the second key of a block command, nor replace
  // the state saved for another key.
  if (!p || IsModifier(Key)) return;
  ui::TRichEdit* e = p->Edit;
  const bool ctrl = Shift.Contains(ui::ssCtrl), alt = Shift.Contains(ui::ssAlt), shift = Shift.Contains(ui::ssShift);
  // 1. Alt+Backspace: the editor's Undo on key up.
  if (Key == ui::VK_BACK && alt) {
    Press_Alt_BS = true;
    // Key up is not to compare texts for this key, and Key = 0 keeps the edit from acting on it.
    ReSolve = false;
    Key = 0;
    return;
  }
  const int caret = e->CaretPos();
  const TTextPos c = PosOfChar(caret);
  // 2. Keys at the text's edges.
  if (!(shift && !ctrl && !alt) && P_Block_count == 0) {
    // Right at the end of a line adds a space, so the caret can go on beyond the text;
    // TrimTrailingBlanks removes such spaces when the page is saved. The edit is recorded at once,
    // so ReSolve is cleared to keep key up from recording it again.
    if (Key == ui::VK_RIGHT && e->SelLength() == 0 && c.X > e->LineLength(c.Y - 1)) {
      const int ob = BlockOnThisTab() ? BlockCharB() : -1, oe = BlockOnThisTab() ? BlockCharE() : -1;
      e->ReplaceRange(caret, 0, " ");
      RecordEdit(caret, "", " ", ob, oe);
      ReSolve = false;
      Key = 0;
      return;
    }
    if ((Key == ui::VK_UP && c.Y == 1) || (Key == ui::VK_LEFT && c.X == 1 && c.Y == 1 && e->SelLength() == 0)) {
      Key = 0;
      return;
    }
    if (Key == ui::VK_DOWN && c.Y == e->LineCount()) {
      const int ob = BlockOnThisTab() ? BlockCharB() : -1, oe = BlockOnThisTab() ? BlockCharE() : -1;
      const int at = e->TextLength();
      // Down in the last line adds a line filled up to the caret's column: from column 4 it
      // appends the break and 3 spaces.
      const std::string added = "\r\n" + std::string(size_t(c.X - 1), ' ');
      e->ReplaceRange(at, 0, added);
      RecordEdit(at, "", added, ob, oe);
      ReSolve = false;
      Key = 0;
      return;
    }
  }
  // 3. The state before the key.
  ReSolve = true;
  // What key up needs is saved now, because the edit control changes the text between the two
  // events. The block's offsets are among it, as its positions would give other offsets
  // afterwards.
  fKeyDown = Key;
  fCaretDown = caret;
  CursorLastPos = c;
  Line_text = e->Line(c.Y - 1);
  Line_len = e->LineLength(c.Y - 1);
  Line_num = e->LineCount();
  Len_Text = e->TextLength();
  fBlockB = BlockOnThisTab() ? BlockCharB() : -1;
  fBlockE = BlockOnThisTab() ? BlockCharE() : -1;
  SelectText = e->SelLength() > 0;
  fSelStart = e->SelStart();
  fSelLength = e->SelLength();
  Block_text = SelectText ? e->SelText() : std::string();
  // 4. The second key of a block command.
  if (P_Block_count == 1) {
    P_Block_count = 0;
    ReSolve = false;
    // Only the letter counts, whether or not Ctrl is still held. Any other key ends the command
    // without effect, and the key is swallowed in each case.
    switch (Key) {
      case 'B': SetBlockEnd(true); break;
      case 'K': SetBlockEnd(false); break;
      case 'C': if (BlockMarked()) CopyBlock(false); break;
      case 'Y': if (BlockMarked()) DeleteBlock(); break;
      case 'V': if (BlockMarked()) CopyBlock(true); break;
      default: break;
    }
    Key = 0;
    return;
  }
  // 5. Ctrl+K and Ctrl+Y.
  if (ctrl && !alt && Key == 'K') {
    P_Block_count = 1;
    // Read-only until the second key has been dealt with, so that its letter is not typed into the
    // text. Key up lifts this once P_Block_count is 0 again.
    e->SetReadOnly(true);
    ReSolve = false;
    Key = 0;
    return;
  }
  if (ctrl && !alt && Key == 'Y') {
    DeleteCaretLine();
    ReSolve = false;
    Key = 0;
  }
}

void TEdit_Main::RichEditKeyUp(uint16_t& Key, ui::TShiftState Shift) {
  TPage* p = CurrentPage();
  if (!p) return;
  ui::TRichEdit* e = p->Edit;
  const bool ctrl = Shift.Contains(ui::ssCtrl), shift = Shift.Contains(ui::ssShift);
  if (Key == ui::VK_INSERT && !shift && !ctrl) {
    // Insert or overwrite is kept for each page; the edit's own mode has to be switched along with
    // it.
    p->Ins = !p->Ins;
    e->SetOverwriteMode(!p->Ins);
    StatusBar->SetPanelText(2, base::LocalisedStrings(p->Ins ? 196 : 198));
  }
  if (P_Block_count == 0 && e->ReadOnly()) e->SetReadOnly(false);
  if (Press_Alt_BS) {
    Press_Alt_BS = false;
    e->SetCaretPos(CharOfPos(CursorNewPos));
    // The check keeps an empty history from bringing up the message in LineSpisok::Last.
    if (!p->Spisok_Undo.Empty()) EditUndoClick();
    SelectText = false;
    ReSolve = false;
    return;
  }
  if (IsModifier(Key) || !ReSolve || IsArrow(Key)) {
    // Releasing a modifier leaves ReSolve set, because the key pressed with it may still be
    // waiting for its own key up. An arrow key changes no text, so its saved state is dropped.
    if (!IsModifier(Key)) ReSolve = false;
    return;
  }
  ReSolve = false;
  // The change in length tells the cases apart: more text was inserted, less was deleted, and the
  // same length may be typing in overwrite mode.
  const int growth = e->TextLength() - Len_Text;
  const int lines = e->LineCount();
  if (SelectText && !ctrl) {
    // Typed over the selection.
    const int added = std::max(0, fSelLength + growth);
    // The new text takes the place of the selection: 5 selected characters replaced by one give a
    // growth of -4 and 5 - 4 = 1 character to read.
    const std::string inserted = e->TextRange(fSelStart, added);
    if (growth != 0 || inserted != Block_text) RecordEdit(fSelStart, Block_text, inserted, fBlockB, fBlockE);
  } else if (growth > 0) {
    // Typed text starts where the caret was at key down and is as long as the growth.
    RecordEdit(fCaretDown, "", e->TextRange(fCaretDown, growth), fBlockB, fBlockE);
  } else if (growth < 0) {
    const int n = -growth;
    // Backspace removes what is in front of the old caret, other keys what is behind it.
    const int s = fKeyDown == ui::VK_BACK ? fCaretDown - n : fCaretDown;
    std::string removed;
    if (lines == Line_num) {
      // The removed text is no longer in the edit and is cut from the saved line. fCaretDown - (X
      // - 1) is that line's start: with the caret at 12 in column 3, Backspace gives s = 11, a
      // line start of 10 and index 1.
      removed = Utf8Sub(Line_text, s - (fCaretDown - (CursorLastPos.X - 1)), n);
    } else if (n == 1) {
      // One character less and a different number of lines: a line break was removed.
      removed = "\r\n";
    }
    // A deletion whose text is not known stays out of the history, because undo would have nothing
    // to put back.
    RecordEdit(s, removed, "", fBlockB, fBlockE, !removed.empty());
  } else if (lines == Line_num && e->CaretPos() > fCaretDown && PosOfChar(e->CaretPos()).Y == CursorLastPos.Y) {
    // Typed over in overwrite mode.
    const int n = e->CaretPos() - fCaretDown;
    // The length is the same and the caret has moved right within its line, so the n characters it
    // passed may have been replaced. Comparing them sorts out keys such as End, which only move
    // the caret.
    const int col = CursorLastPos.X - 1;
    const std::string before = Utf8Sub(Line_text, col, n);
    const std::string after = e->TextRange(fCaretDown, n);
    if (before != after) RecordEdit(fCaretDown, before, after, fBlockB, fBlockE);
  }
  SelectText = false;
}

// ---------------------------------------------------------------- edit commands

void TEdit_Main::EditUndoClick() {
  TPage* p = CurrentPage();
  if (!p) return;
  ui::TRichEdit* e = p->Edit;
  const TElement r = p->Spisok_Undo.Last();
  // A line number of 0 is the answer of an empty history.
  if (r.Pos.Y == 0) return;
  const bool onThis = BlockOnThisTab();
  const int ob = onThis ? BlockCharB() : -1, oe = onThis ? BlockCharE() : -1;
  if (onThis) UnmarkBlock();
  // Edits are undone newest first, so the text is again as it was right after this edit and the
  // stored position fits it.
  const int s = CharOfPos(r.Pos);
  const int insLen = DocLength(r.Text_Insert);
  e->ReplaceRange(s, insLen, r.Text_Delete);
  e->SetCaretPos(s);
  p->Spisok_Undo.DeleteLast();
  // The two texts change places: what was inserted is now the removed part. Record is false, since
  // an undo stored as an edit would be the next thing to be undone.
  RecordEdit(s, r.Text_Insert, r.Text_Delete, ob, oe, false);
  e->SetCaretPos(s);
  SetUndoEnabled(!p->Spisok_Undo.Empty());
  // A shortcut such as Ctrl+Z is followed by a key up, which must not take this change for typing;
  // cutting and pasting clear the flag for the same reason.
  ReSolve = false;
}

void TEdit_Main::SpeedItemCutClick() {
  ui::TRichEdit* e = EditHelp();
  if (!e || e->SelLength() == 0) return;
  // Selection, text and block offsets are read first, because the cut changes all of them.
  const int s = e->SelStart();
  const std::string removed = e->SelText();
  const int ob = BlockOnThisTab() ? BlockCharB() : -1, oe = BlockOnThisTab() ? BlockCharE() : -1;
  e->CutToClipboard();
  RecordEdit(s, removed, "", ob, oe);
  ReSolve = false;
}

void TEdit_Main::SpeedItemCopyClick() {
  if (ui::TRichEdit* e = EditHelp()) e->CopyToClipboard();
}

void TEdit_Main::SpeedItemPasteClick() {
  ui::TRichEdit* e = EditHelp();
  if (!e) return;
  const int s = e->SelStart(), r = e->SelLength();
  const std::string removed = e->SelText();
  const int oldLen = e->TextLength();
  const int ob = BlockOnThisTab() ? BlockCharB() : -1, oe = BlockOnThisTab() ? BlockCharE() : -1;
  if (BlockOnThisTab()) UnmarkBlock();
  e->PasteFromClipboard();
  // The length of the pasted text follows from the growth: with 4 characters selected and a text
  // that goes from 100 to 106, 4 + 106 - 100 = 10 were added.
  const int added = std::max(0, r + e->TextLength() - oldLen);
  const std::string inserted = e->TextRange(s, added);
  // When nothing was replaced or pasted, RecordEdit does not run, and the block that was
  // uncoloured above is marked again directly.
  if (!removed.empty() || !inserted.empty()) RecordEdit(s, removed, inserted, ob, oe);
  else if (BlockOnThisTab()) MarkBlock();
  ReSolve = false;
}

// ---------------------------------------------------------------- find and replace

std::string TEdit_Main::WordAtCaret() const {
  ui::TRichEdit* e = EditHelp();
  if (!e) return {};
  const TTextPos c = PosOfChar(e->CaretPos());
  const std::u32string line = Utf8ToUtf32(e->Line(c.Y - 1));
  // Ё and ё lie outside the range from А to я in Unicode and are named separately. The underscore
  // is not part of a word here, unlike in IsWordByte.
  auto word = [](char32_t ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= U'А' && ch <= U'я') || ch == U'Ё' ||
           ch == U'ё' || (ch >= '0' && ch <= '9');
  };
  int at = c.X - 1;
  // The caret has to stand in front of a word character; behind the last letter of a word the
  // result is empty.
  if (at >= int(line.size()) || !word(line[size_t(at)])) return {};
  int from = at;
  while (from > 0 && word(line[size_t(from - 1)])) --from;
  int to = from;
  while (to < int(line.size()) && word(line[size_t(to)])) ++to;
  return Utf32ToUtf8(line.substr(size_t(from), size_t(to - from)));
}

void TEdit_Main::SearchFindItemClick() { Dialog_Find_Replace->Execute(false); }

void TEdit_Main::SearchReplaseItemClick() { Dialog_Find_Replace->Execute(true); }

void TEdit_Main::SearchFindAgainItemClick() {
  TPage* p = CurrentPage();
  if (!p) return;
  ui::TRichEdit* e = p->Edit;
  // With SearchTag 1 and nothing selected the search starts at the caret. Otherwise it goes on
  // from FullFoundAt, behind the match found last.
  if (SearchTag == 1 && e->SelLength() == 0) {
    p->EndFile = false;
    p->FullFoundAt = e->CaretPos();
  }
  const int at = e->FindText(FindText, p->FullFoundAt, -1, SearchMatchCase, SearchWholeWord);
  if (at < 0) {
    base::ShowProgramMessage(base::LocalisedStrings(199), base::mtInformation, {base::mbOK}, 0, false);
    p->EndFile = true;
    return;
  }
  // Set behind the match, so the next search does not find the same place again.
  p->FullFoundAt = at + DocLength(FindText);
  if (Showing()) e->SetFocus();
  e->Select(at, DocLength(FindText));
}

void TEdit_Main::ReplaceMake(const std::string& What, const std::string& With, bool Ask) {
  TPage* p = CurrentPage();
  if (!p) return;
  ui::TRichEdit* e = p->Edit;
  const int whatLen = DocLength(What), withLen = DocLength(With);
  // Ends when no match is left or the question is cancelled, so without Ask all matches from
  // FullFoundAt on are replaced in one call.
  for (;;) {
    const int at = e->FindText(What, p->FullFoundAt, -1, SearchMatchCase, SearchWholeWord);
    if (at < 0) {
      base::ShowProgramMessage(base::LocalisedStrings(199), base::mtInformation, {base::mbOK}, 0, false);
      p->EndFile = true;
      return;
    }
    // Moved on before the question, so that after "No" the search continues behind this match.
    p->FullFoundAt = at + whatLen;
    e->Select(at, whatLen);
    if (Ask) {
      const int answer = base::ProgramMessageDlg(base::LocalisedStrings(200), base::mtConfirmation,
                                                 {base::mbYes, base::mbNo, base::mbCancel}, 0,
                                                 base::LocalisedStrings(193));
      if (answer == platform::mrNo) continue;
      if (answer != platform::mrYes) return;
    }
    const std::string removed = e->SelText();
    const int ob = BlockOnThisTab() ? BlockCharB() : -1, oe = BlockOnThisTab() ? BlockCharE() : -1;
    if (BlockOnThisTab()) UnmarkBlock();
    // Corrected by the change in length, so the search goes on behind the new text and does not
    // replace inside it. For "ab" at 10 replaced by "abc", 12 becomes 13.
    p->FullFoundAt += withLen - whatLen;
    e->ReplaceRange(at, whatLen, With);
    // Each replacement is an undo element of its own, so a run of them is taken back one at a
    // time.
    RecordEdit(at, removed, With, ob, oe);
  }
}

}  // namespace zq::shell
