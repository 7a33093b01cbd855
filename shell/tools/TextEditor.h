#pragma once
// The built-in plain-text editor: a window with a tab per open file, each
// tab a plain-text rich edit with its own undo history, a marked block with
// the Ctrl+K block keys of classic text-mode editors, optional bold model
// keywords, find and replace, recent files and a status bar.
//
// Positions (TTextPos) are a column and a line, both from 1. Undo records
// hold their texts with CR LF line breaks.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

class TDialog_Find_Replace;

struct TTextPos {
  int X = 1;  // column
  int Y = 1;  // line
  bool operator==(const TTextPos&) const = default;
};

// One undo record: what a change inserted and removed at Pos.
class TElement : public TObject {
  ZQ_CLASS(TElement, TObject)
 public:
  TTextPos Pos;
  std::string Text_Insert;
  std::string Text_Delete;
  // Characters of both texts together.
  int Sum_Length = 0;
};

// The undo history of a tab, oldest first, holding at most MaxLength
// characters of inserted and removed text: the oldest records go first.
class LineSpisok : public TObject {
  ZQ_CLASS(LineSpisok, TObject)
 public:
  static constexpr int MaxLength = 1 << 20;
  void Add(const TTextPos& Pos, const std::string& Inserted, const std::string& Deleted);
  int Count() const { return int(Elements.size()); }
  bool Empty() const { return Elements.empty(); }
  // The newest record; an empty list shows "Out of list" and gives a record
  // at (0, 0) with empty texts.
  TElement Last() const;
  void DeleteLast();
  void Clear();
  // The characters the records hold together.
  int64_t Total() const { return fTotal; }
  std::deque<TElement> Elements;

 private:
  int64_t fTotal = 0;
};

// One tab of the editor.
class TPage : public TObject {
  ZQ_CLASS(TPage, TObject)
 public:
  ui::TTabSheet* Sheet = nullptr;
  ui::TRichEdit* Edit = nullptr;
  LineSpisok Spisok_Undo;
  std::string FileName = "Untitled";
  bool Ins = true;
  bool KeyWord = false;
  bool EndFile = true;
  int FullFoundAt = 0;
};

class TEdit_Main : public ui::TForm {
  ZQ_CLASS(TEdit_Main, ui::TForm)
 public:
  explicit TEdit_Main(ui::TComponent* Owner);
  ~TEdit_Main() override;

  // Opens the file in its tab (names compared ignoring case), else in a new
  // tab (NewPage) or the current one.
  void OpenFile(const std::string& FileName, bool NewPage);
  // Opens an existing file in a new tab, or activates its tab.
  void AddFile(const std::string& FileName);
  // The tab that holds the file, or -1 (ASCII case ignored).
  int FilePresented(const std::string& FileName) const;
  void PerformFileOpen(const std::string& FileName);
  void CreateFromStringList(const TStringList& List);
  // Selects the whole line (from 0) of the current tab.
  void SelectLine(int Index);
  TPage* CurrentPage() const;
  ui::TRichEdit* EditHelp() const;
  int PageCount() const { return int(Spisok_Pages.size()); }
  TPage* Pages(int Index) const { return Spisok_Pages.at(size_t(Index)).get(); }

  // Called when the window closes (it frees itself).
  ui::TNotifyEvent OnEditorClose;

  // ---- commands
  void NewPage();
  void FileNewItemClick();
  void FileOpenItemClick();
  void FileSaveItemClick();
  void FileSaveAsItemClick();
  void FileSaveAllItemClick();
  void FileCloseItemClick();
  void EditUndoClick();
  void SpeedItemCutClick();
  void SpeedItemCopyClick();
  void SpeedItemPasteClick();
  void SearchFindItemClick();
  void SearchFindAgainItemClick();
  void SearchReplaseItemClick();
  void PanelClick();
  void ParamPerenosItemClick();
  void ParamFontItemClick();
  void ParamKeyWordItemClick();
  // Asks to save the current tab when it is modified; false: Cancel.
  bool QuerySavePage();
  void TrimTrailingBlanks();
  // Bold keywords "begin", "end", "with" on the lines (from 0) of the
  // current tab.
  void HighlightKeywords(int FirstLine, int LastLine);

  // ---- the marked block
  void MarkBlock();
  void UnmarkBlock();
  bool BlockMarked() const { return !P_Block_text.empty(); }
  TTextPos P_Block_begin, P_Block_end;
  std::string P_Block_text;
  int P_Block_PageIndex = 0;
  int P_Block_count = 0;
  int P_Block_Operation = 0;

  // ---- positions of the current tab
  TTextPos PosOfChar(int Pos) const;
  int CharOfPos(const TTextPos& P) const;
  TTextPos CursorNewPos, CursorLastPos;

  // The word at the caret (find's proposal); empty when none.
  std::string WordAtCaret() const;
  // Search options of the rich edit.
  bool SearchMatchCase = false;
  bool SearchWholeWord = false;
  // The find text of the last Find.
  std::string FindText;
  // 1 after a Find from the dialog, 0 while the dialog's Find runs.
  int SearchTag = 0;
  // Runs the dialog's replace loop (Ask: question before each replacement).
  void ReplaceMake(const std::string& What, const std::string& With, bool Ask);

  // The recent files, newest last, as the menu lists them.
  std::vector<std::string> RecentFiles;

  ui::TMainMenu* MainMenu;
  ui::TMenuItem *FileMenu, *FileNewItem, *FileOpenItem, *FileSaveItem, *FileSaveAsItem, *FileSaveAllItem,
      *FileCloseItem, *FileLastOpen, *FileExitItem;
  ui::TMenuItem *EditMenu, *EditUndoItem, *EditCutItem, *EditCopyItem, *EditPasteItem;
  ui::TMenuItem *SearchMenu, *SearchFindItem, *SearchFindAgainItem, *SearchReplaseItem;
  ui::TMenuItem *ParamMenu, *ParamPanelItem, *ParamPerenosItem, *ParamFontItem, *ParamKeyWordItem;
  ui::TPanel* SpeedBar;
  ui::TSpeedButton *SpeedItemNew, *SpeedItemOpen, *SpeedItemSave, *SpeedItemExit, *SpeedItemUndo, *SpeedItemCut,
      *SpeedItemCopy, *SpeedItemPaste, *SpeedItemFind, *SpeedItemFindAgain, *SpeedItemReplace;
  ui::TPageControl* PageControl;
  ui::TPopupMenu* PagePopup;
  ui::TStatusBar* StatusBar;
  ui::TOpenDialog* OpenDialog;
  ui::TSaveDialog* SaveDialog;
  ui::TFontDialog* FontDialog;
  TDialog_Find_Replace* Dialog_Find_Replace;

 private:
  void BuildMenu();
  void BuildSpeedBar();
  void RichEditKeyDown(uint16_t& Key, ui::TShiftState Shift);
  void RichEditKeyUp(uint16_t& Key, ui::TShiftState Shift);
  void RichEditChange();
  void RichEditSelectionChange();
  void RichEditEnter();
  void PageControlChange();
  void FormClose(ui::TCloseAction& Action);
  bool FormCloseQuery();
  bool SavePage(TPage* Page);
  bool SavePageAs(TPage* Page);
  bool WriteLines(TPage* Page, const std::string& FileName);
  void ClosePage(int Index);
  void SetUndoEnabled(bool Value);
  void RefreshStatus();
  void AddRecentFile(const std::string& FileName);
  void RebuildRecentMenu();
  // Records an edit of the current tab: Deleted removed and Inserted put in
  // at Start (character position before the edit), and lets the block and
  // the keywords follow it.
  void RecordEdit(int Start, const std::string& Deleted, const std::string& Inserted, int OldBlockB, int OldBlockE,
                  bool Record = true);
  // The block's ends follow an edit at Start that removed Removed and
  // inserted Added characters (positions before the edit).
  void FollowEdit(int Start, int Removed, int Added, int OldBlockB, int OldBlockE);
  void DeleteCaretLine();
  void CopyBlock(bool Move);
  void DeleteBlock();
  void SetBlockEnd(bool Begin);
  bool BlockOnThisTab() const;
  int BlockCharB() const;
  int BlockCharE() const;

  std::vector<std::unique_ptr<TPage>> Spisok_Pages;
  int Spisok_Pages_Current_Index = 0;
  // Captured when a key goes down.
  bool ReSolve = false;
  bool Press_Alt_BS = false;
  bool Press_Ctrl_F4 = false;
  bool Key_Words_Fun_Enable = true;
  std::string Line_text;
  int Line_len = 0, Line_num = 0, Len_Text = 0;
  int fCaretDown = 0;
  bool SelectText = false;
  int fSelStart = 0, fSelLength = 0;
  std::string Block_text;
  int fBlockB = -1, fBlockE = -1;
  uint16_t fKeyDown = 0;
  bool fClosingAll = false;
};

}  // namespace zq::shell
