#pragma once
// The standard controls: labels, edits, buttons, check and radio boxes,
// combo and list boxes, memos, panels, group boxes, paint boxes, images,
// progress bars and splitters.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

class QLabel;
class QLineEdit;
class QAbstractButton;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;

namespace zq::ui {

class TImageList;

// The lines of a control (items of a list, lines of a memo, tabs): a list
// of texts, each with an optional object; the control follows every change.
class TStrings {
 public:
  virtual ~TStrings() = default;
  int Count() const { return int(fItems.size()); }
  const std::string& Get(int Index) const;
  const std::string& operator[](int Index) const { return Get(Index); }
  void Put(int Index, const std::string& S);
  TObject* Objects(int Index) const;
  void SetObject(int Index, TObject* Object);
  int Add(const std::string& S) { return AddObject(S, nullptr); }
  int AddObject(const std::string& S, TObject* Object);
  void Insert(int Index, const std::string& S);
  void Delete(int Index);
  void Clear();
  int IndexOf(std::string_view S) const;  // ASCII case ignored
  int IndexOfObject(const TObject* Object) const;
  void Assign(const TStringList& List);
  void Assign(const TStrings& Other);
  void AddStrings(const TStringList& List);
  // Lines joined by CR LF (each line followed by one).
  std::string Text() const;
  void SetText(std::string_view Text);
  TStringList ToStringList() const;
  // Changes between the two reach the control at once, at EndUpdate.
  void BeginUpdate() { ++fUpdating; }
  void EndUpdate();

  // The control's view of the changes.
  std::function<void(int Index)> OnInserted;
  std::function<void(int Index)> OnDeleted;
  std::function<void(int Index)> OnChanged;
  std::function<void()> OnReset;  // everything changed

 private:
  void CheckIndex(int Index) const;
  struct Item {
    std::string S;
    TObject* Object = nullptr;
  };
  std::vector<Item> fItems;
  int fUpdating = 0;
  bool fPending = false;
};

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TControl {
  ZQ_CLASS(TLabel, TControl)
 public:
  explicit TLabel(TComponent* Owner);
  void SetCaption(const std::string& Value) override;
  bool AutoSize() const { return fAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool Value);
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return fLayout; }
  void SetLayout(TTextLayout Value);
  bool Transparent = true;
  TWinControl* FocusControl = nullptr;
  // Fits the label to its text (width kept when word wrapping).
  void AdjustBounds();
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetColor(TColor Value) override;
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

 private:
  void ApplyAlignment();
  QLabel* Label() const;
  bool fAutoSize = true;
  bool fWordWrap = false;
  TAlignment fAlignment = taLeftJustify;
  TTextLayout fLayout = tlTop;
};

class TEdit : public TWinControl {
  ZQ_CLASS(TEdit, TWinControl)
 public:
  explicit TEdit(TComponent* Owner);
  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  int MaxLength() const;
  void SetMaxLength(int Value);
  void SetPasswordChar(char32_t Value);
  void SelectAll();
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  // Set by typing, cleared by the code.
  bool Modified = false;
  TNotifyEvent OnChange;
  QLineEdit* LineEdit() const;

 protected:
  TEdit(TComponent* Owner, QWidget* Widget, QLineEdit* Edit);
  void ConnectEdit();
  QLineEdit* fEdit;
};

class TButtonControl : public TWinControl {
  ZQ_CLASS(TButtonControl, TWinControl)
 public:
  TButtonControl(TComponent* Owner, QWidget* Widget);
  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  QAbstractButton* Button() const;
  // The caption's width by the font's metrics with the button's frame, or
  // the check mark and its spacing; 0 without a caption or beside a glyph.
  int ContentMinWidth() const override;
};

class TButton : public TButtonControl {
  ZQ_CLASS(TButton, TButtonControl)
 public:
  explicit TButton(TComponent* Owner);
  // Enter on the form clicks the default button, Escape the cancel button.
  bool Default = false;
  bool Cancel = false;
  // A click sets the form's modal result to this value (when not mrNone).
  int ModalResult = 0;
  void Click() override;
  void SetDefault(bool Value);

 protected:
  TButton(TComponent* Owner, QWidget* Widget);
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A button with a picture.
class TBitBtn : public TButton {
  ZQ_CLASS(TBitBtn, TButton)
 public:
  explicit TBitBtn(TComponent* Owner);
  void SetGlyph(const TBitmap& Glyph);
  void SetKind(TBitBtnKind Kind);
};

// A flat tool button that may stay down (GroupIndex > 0).
class TSpeedButton : public TButtonControl {
  ZQ_CLASS(TSpeedButton, TButtonControl)
 public:
  explicit TSpeedButton(TComponent* Owner);
  void SetGlyph(const TBitmap& Glyph);
  void SetImage(TImageList* Images, int ImageIndex);
  // Shows the built-in icon Name (platform/ui/Icons.h) at Size pixels
  // instead of the caption, which stays the button's text for the tip.
  void SetIconName(const std::string& Name, int Size = 16);
  // The built-in icon the button shows; empty when it shows another
  // picture, or none.
  const std::string& IconName() const { return fIconName; }
  bool Flat() const { return fFlat; }
  void SetFlat(bool Value);
  bool Down() const;
  void SetDown(bool Value);
  int GroupIndex = 0;
  bool AllowAllUp = false;
  void Click() override;

 private:
  bool fFlat = false;
  bool fDown = false;
  std::string fIconName;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
  ZQ_CLASS(TCheckBox, TButtonControl)
 public:
  explicit TCheckBox(TComponent* Owner);
  bool Checked() const;
  // Changing the state by code fires OnClick, as the platform's check box
  // does.
  void SetChecked(bool Value);
  // The third, undetermined state (cbGrayed) may always be set by code; a
  // click reaches it (unchecked -> grayed -> checked -> unchecked) only while
  // AllowGrayed, otherwise a click toggles between checked and unchecked.
  TCheckBoxState State() const;
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const;
  void SetAllowGrayed(bool Value);
  // A user's click toggles the box.
  void Click() override;
};

class TRadioButton : public TButtonControl {
  ZQ_CLASS(TRadioButton, TButtonControl)
 public:
  explicit TRadioButton(TComponent* Owner);
  bool Checked() const;
  void SetChecked(bool Value);
  void Click() override;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
  ZQ_CLASS(TComboBox, TWinControl)
 public:
  explicit TComboBox(TComponent* Owner);
  TStrings& Items() { return fItems; }
  int ItemIndex() const;
  void SetItemIndex(int Value);
  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  TComboBoxStyle Style() const { return fStyle; }
  void SetStyle(TComboBoxStyle Value);
  int DropDownCount = 8;
  // Fires when the text or the chosen item changes by the user.
  TNotifyEvent OnChange;
  // Fires when the user picks an item from the list.
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;  // no combo box of the program uses it: left empty on purpose
  // Chooses item Index as the user would (OnSelect and OnChange fire).
  void SelectByUser(int Index);
  QComboBox* Combo() const;

 protected:
  TComboBox(TComponent* Owner, QComboBox* Combo);
  void Init();
  TStrings fItems;
  TComboBoxStyle fStyle = csDropDown;
  bool fByCode = false;
};

class TListBox : public TWinControl {
  ZQ_CLASS(TListBox, TWinControl)
 public:
  explicit TListBox(TComponent* Owner);
  TStrings& Items() { return fItems; }
  int ItemIndex() const;
  void SetItemIndex(int Value);
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  bool ExtendedSelect = true;
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  int SelCount() const;
  int TopIndex() const;
  void SetTopIndex(int Value);
  int ItemHeight() const;
  // The item under the point of the client area, or -1.
  int ItemAtPos(TPoint P) const;
  TRect ItemRect(int Index) const;
  // The width of a text in the list's font, in pixels.
  int TextWidth(const std::string& Text) const;
  // The horizontal scroll range: the list scrolls sideways while its client
  // area is narrower (0: no sideways scrolling).
  int ScrollWidth() const { return fScrollWidth; }
  void SetScrollWidth(int Value);
  QListWidget* List() const;

 protected:
  TListBox(TComponent* Owner, QListWidget* List);
  int fScrollWidth = 0;
  void Init();
  virtual void ItemAdded(int Index) {}
  TStrings fItems;
  bool fByCode = false;
};

class TCheckListBox : public TListBox {
  ZQ_CLASS(TCheckListBox, TListBox)
 public:
  explicit TCheckListBox(TComponent* Owner);
  bool Checked(int Index) const;
  void SetChecked(int Index, bool Value);
  TNotifyEvent OnClickCheck;

 protected:
  void ItemAdded(int Index) override;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
  ZQ_CLASS(TMemo, TWinControl)
 public:
  explicit TMemo(TComponent* Owner);
  TStrings& Lines() { return fLines; }
  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  bool ReadOnly() const;
  void SetReadOnly(bool Value);
  void SetWordWrap(bool Value);
  void SetScrollBars(TScrollStyle Value);
  TNotifyEvent OnChange;
  QPlainTextEdit* Editor() const;

 private:
  void LinesFromEditor();
  TStrings fLines;
  bool fSyncing = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNoBorder, bsSingleBorder };

class TPanel : public TWinControl {
  ZQ_CLASS(TPanel, TWinControl)
 public:
  explicit TPanel(TComponent* Owner);
  void SetCaption(const std::string& Value) override;
  TBevelCut BevelOuter() const { return fBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut BevelInner() const { return fBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBorderStyle BorderStyle() const { return fBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TAlignment Alignment = taCenter;
  void SetColor(TColor Value) override;

 private:
  friend class TPanelWidget;
  TBevelCut fBevelOuter = bvRaised;
  TBevelCut fBevelInner = bvNone;
  TBorderStyle fBorderStyle = bsNoBorder;
};

class TGroupBox : public TWinControl {
  ZQ_CLASS(TGroupBox, TWinControl)
 public:
  explicit TGroupBox(TComponent* Owner);
  void SetCaption(const std::string& Value) override;
};

class TRadioGroup : public TWinControl {
  ZQ_CLASS(TRadioGroup, TWinControl)
 public:
  explicit TRadioGroup(TComponent* Owner);
  void SetCaption(const std::string& Value) override;
  TStrings& Items() { return fItems; }
  int ItemIndex() const { return fItemIndex; }
  void SetItemIndex(int Value);
  int Columns() const { return fColumns; }
  void SetColumns(int Value);
  void Resized() override;
  // The radio button of item Index.
  TRadioButton* Buttons(int Index) const { return fButtons.at(size_t(Index)); }

 private:
  void Rebuild();
  void Arrange();
  TStrings fItems;
  std::vector<TRadioButton*> fButtons;
  int fItemIndex = -1;
  int fColumns = 1;
};

class TScrollBox : public TWinControl {
  ZQ_CLASS(TScrollBox, TWinControl)
 public:
  explicit TScrollBox(TComponent* Owner);
  QWidget* ClientWidget() const override;
  // The scrolled area is at least the visible area and grows to hold every
  // child that keeps its own size; it follows the visible area whenever
  // the box is resized, so aligned children use the box's whole width.
  void UpdateScrollRange();
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* fContent;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLoweredBevel, bsRaisedBevel };

class TBevel : public TControl {
  ZQ_CLASS(TBevel, TControl)
 public:
  explicit TBevel(TComponent* Owner);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLoweredBevel;
};

// A control that the program paints in OnPaint through Canvas.
class TPaintBox : public TControl {
  ZQ_CLASS(TPaintBox, TControl)
 public:
  explicit TPaintBox(TComponent* Owner);
  ~TPaintBox() override;
  // The canvas while painting; outside painting it measures text and reads
  // what the control shows.
  TCanvas& Canvas();
  TNotifyEvent OnPaint;

 private:
  friend class TPaintWidget;
  std::unique_ptr<TCanvas> fIdleCanvas;
  TCanvas* fPaintCanvas = nullptr;
};

class TImage : public TControl {
  ZQ_CLASS(TImage, TControl)
 public:
  explicit TImage(TComponent* Owner);
  TBitmap& Picture() { return fPicture; }
  // Shows the picture again after it changed.
  void PictureChanged();
  bool Stretch = false;
  bool Center = false;
  bool Transparent = false;

 private:
  TBitmap fPicture;
};

enum TProgressBarStyle { pbstNormal, pbstMarquee };

class TProgressBar : public TWinControl {
  ZQ_CLASS(TProgressBar, TWinControl)
 public:
  explicit TProgressBar(TComponent* Owner);
  int Min() const;
  int Max() const;
  void SetMin(int Value);
  void SetMax(int Value);
  int Position() const;
  void SetPosition(int Value);
  int Step = 10;
  void StepIt();
  void StepBy(int Delta);
  TProgressBarStyle Style() const { return fStyle; }
  void SetStyle(TProgressBarStyle Value);
  QProgressBar* Bar() const;

 protected:
  TProgressBarStyle fStyle = pbstNormal;
};

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

// A bar with its percentage written on it.
class TGauge : public TControl {
  ZQ_CLASS(TGauge, TControl)
 public:
  explicit TGauge(TComponent* Owner);
  int MinValue() const { return fMin; }
  int MaxValue() const { return fMax; }
  void SetMinValue(int Value);
  void SetMaxValue(int Value);
  int Progress() const { return fProgress; }
  void SetProgress(int Value);
  int PercentDone() const;
  bool ShowText = true;
  TGaugeKind Kind = gkHorizontalBar;
  TColor ForeColor = clNavy;
  TColor BackColor = clWhite;

 private:
  int fMin = 0, fMax = 100, fProgress = 0;
};

// Drags the edge between the control it is aligned against and the rest.
class TSplitter : public TControl {
  ZQ_CLASS(TSplitter, TControl)
 public:
  explicit TSplitter(TComponent* Owner);
  int MinSize = 30;
  TNotifyEvent OnMoved;
  // Asked before the target takes its new size (width or height): the
  // handler may change NewSize or refuse the move.
  std::function<void(TObject* Sender, int& NewSize, bool& Accept)> OnCanResize;
  // The control that the splitter resizes.
  TControl* FindTarget() const;
  // Moves the edge by Delta pixels (as a drag would).
  void MoveBy(int Delta);
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

 private:
  int fDragStart = -1;
};

}  // namespace zq::ui
