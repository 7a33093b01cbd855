/*
 * Builds and shows the modal message, colour, file and folder dialogs on top of Qt, and wraps the
 * system clipboard. A message request goes through ShowMessageWindow, which takes its form from
 * the check-dialog factory or CreateMessageDialog, adjusts it, runs it modally and turns the
 * result into an answer. File and folder requests are filled in by Execute and SelectDirectory,
 * and QtFileDialog answers them once InstallDialogHandlers has registered it. The factory and the
 * colour handler are process-wide function objects that stay empty until set; while they are empty
 * the built-in dialogs are used.
 */
#include "platform/ui/CommonDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>

#include "platform/rtl/Strings.h"
#include "platform/ui/Internal.h"

namespace zq::ui {

using namespace platform;

// ---- the message dialog ----------------------------------------------------

std::string ButtonName(TMsgDlgBtn Button) {
  // Indexed by the enum value, so the order must follow TMsgDlgBtn, as in the two caption tables
  // below. These strings become component names and do not change with the interface language,
  // which lets ButtonOf find a button whatever its caption says.
  static const char* const names[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All",
                                      "NoToAll", "YesToAll", "Help", "Close"};
  return names[Button];
}

std::string ButtonCaption(TMsgDlgBtn Button) {
  // In the interface language, as the dialog captions are.
  static const char* const russian[] = {"&Да", "&Нет", "OK", "Отмена", "&Прервать", "&Повторить", "&Пропустить",
                                        "&Все", "Н&ет для всех", "Д&а для всех", "&Справка", "&Закрыть"};
  static const char* const english[] = {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore",
                                        "&All", "N&o to All", "Yes to &All", "&Help", "&Close"};
  return RussianDialogTexts() ? russian[Button] : english[Button];
}

TMessageForm::TMessageForm(TComponent* Owner) : TForm(Owner) {}

TButton* TMessageForm::ButtonOf(TMsgDlgBtn Kind) const {
  // Works only for buttons named through ButtonName, as BuildMessageDialog does. The cast also
  // gives null when a component of that name is not a button.
  return dynamic_cast<TButton*>(FindComponent(ButtonName(Kind)));
}

// Gives the caption as drawn, for measuring: an & not followed by another & is dropped. "&Yes"
// becomes "Yes", and "a&&b" keeps one & and becomes "a&b".
static QString Visible(const std::string& Caption) {
  QString s = Q(Caption);
  s.remove(QRegularExpression("&(?!&)"));
  return s;
}

// Measures come first, then the client size, then the controls, because each step uses the numbers
// of the one before. Every control gets F as owner and parent, so ButtonOf and ShowMessageWindow
// can look controls up by name.
void BuildMessageDialog(TMessageForm& F, const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  F.SetBorderStyle(bsDialog);
  F.SetBorderIcons({biSystemMenu});
  F.Position = poScreenCenter;
  // The average character size, measured on the 52 letters.
  QFontMetrics fm(F.ClientWidget()->font());
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const int duX = fm.horizontalAdvance(letters) / 52, duY = fm.height();
  // Horizontal measures count quarters of the average character width, vertical ones eighths of
  // the character height, in integer arithmetic. With duX 7 and duY 16 the margins are 14 and 16,
  // the spacings 17 and 20, and a button starts at 87 by 28.
  F.HorzMargin = 8 * duX / 4;
  F.VertMargin = 8 * duY / 8;
  F.HorzSpacing = 10 * duX / 4;
  F.VertSpacing = 10 * duY / 8;
  F.ButtonWidth = 50 * duX / 4;
  // All buttons share one width, so the widest caption among the requested ones, plus 8 pixels,
  // can raise it for the whole row.
  for (int b = mbYes; b <= mbClose; ++b)
    if (Buttons.Contains(TMsgDlgBtn(b)))
      F.ButtonWidth = std::max(F.ButtonWidth, fm.horizontalAdvance(Visible(ButtonCaption(TMsgDlgBtn(b)))) + 8);
  F.ButtonHeight = 14 * duY / 8;
  F.ButtonSpacing = 4 * duX / 4;

  // The text, word-wrapped in half the screen's width.
  QRect text = fm.boundingRect(QRect(0, 0, Screen().Width() / 2, 0), int(Qt::TextWordWrap), Q(Msg));
  const int textWidth = text.width() + 1, textHeight = text.height();
  int iconTextWidth = textWidth, iconTextHeight = textHeight;
  const bool hasIcon = DlgType != mtCustom;
  if (hasIcon) {
    // The icon takes 32 pixels plus the gap to the text, and a one-line message still reserves the
    // icon's full height.
    iconTextWidth += 32 + F.HorzSpacing;
    iconTextHeight = std::max(iconTextHeight, 32);
  }
  F.TextHeight = textHeight;
  F.IconTextHeight = iconTextHeight;
  int count = 0;
  for (int b = mbYes; b <= mbClose; ++b) count += Buttons.Contains(TMsgDlgBtn(b)) ? 1 : 0;
  // There is one gap fewer than there are buttons: three of 87 with gaps of 7 make 275. The test
  // for zero keeps an empty set from giving a negative width.
  const int groupWidth = count > 0 ? F.ButtonWidth * count + F.ButtonSpacing * (count - 1) : 0;
  const int clientWidth = std::max(iconTextWidth, groupWidth) + F.HorzMargin * 2;
  const int clientHeight = iconTextHeight + F.ButtonHeight + F.VertSpacing + F.VertMargin * 2;
  F.SetClientSize(clientWidth, clientHeight);
  F.SetCaption(DlgType == mtCustom ? Application().Title : DialogTypeCaption(DlgType));

  if (hasIcon) {
    F.Image = new TImage(&F);
    F.Image->SetName("Image");
    F.Image->SetParent(&F);
    // Any type other than warning, error and information that reaches this point gets the question
    // icon.
    QStyle::StandardPixmap sp = DlgType == mtWarning ? QStyle::SP_MessageBoxWarning
                                : DlgType == mtError ? QStyle::SP_MessageBoxCritical
                                : DlgType == mtInformation ? QStyle::SP_MessageBoxInformation
                                                           : QStyle::SP_MessageBoxQuestion;
    QImage icon = QApplication::style()->standardIcon(sp).pixmap(32, 32).toImage();
    F.Image->Picture().SetSize(32, 32);
    F.Image->Picture().Image() = icon.convertToFormat(QImage::Format_ARGB32);
    F.Image->SetBounds(F.HorzMargin, F.VertMargin, 32, 32);
  }
  F.Message = new TLabel(&F);
  F.Message->SetName("Message");
  F.Message->SetParent(&F);
  F.Message->SetAutoSize(false);
  F.Message->SetWordWrap(true);
  // A label reads a single & as an accelerator mark, so each one in the message is doubled to show
  // as itself.
  F.Message->SetCaption(StringReplaceAll(Msg, "&", "&&"));
  // The difference of the two widths is the room taken by the icon and its gap, or zero without an
  // icon, so the text then starts at the margin.
  F.Message->SetBounds(iconTextWidth - textWidth + F.HorzMargin, F.VertMargin, textWidth, textHeight);

  // These are preferences, not guarantees: when the last choice is not in the set either, no
  // button matches in the loop and DefaultBtn or CancelBtn stays null. With OK alone, the same
  // button takes both roles.
  TMsgDlgBtn def = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
  TMsgDlgBtn cancel = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
  int x = (clientWidth - groupWidth) / 2;
  const int y = iconTextHeight + F.VertMargin + F.VertSpacing;
  // Buttons are laid out from left to right in enum order, whatever order the caller listed them
  // in.
  for (int bi = mbYes; bi <= mbClose; ++bi) {
    auto b = TMsgDlgBtn(bi);
    if (!Buttons.Contains(b)) continue;
    auto* btn = new TButton(&F);
    btn->SetName(ButtonName(b));
    btn->SetParent(&F);
    btn->SetCaption(ButtonCaption(b));
    btn->ModalResult = ModalResultOf(b);
    if (b == def) {
      btn->SetDefault(true);
      F.DefaultBtn = btn;
      F.SetActiveControl(btn);
    }
    if (b == cancel) {
      btn->Cancel = true;
      F.CancelBtn = btn;
    }
    if (b == mbHelp) {
      // The form's help fields are read at the click, not here, because ShowMessageWindow fills
      // them in after the dialog is built.
      TMessageForm* form = &F;
      btn->OnClick = [form](TObject*) { Application().HelpContext(form->HelpContext, form->HelpFile); };
    }
    btn->SetBounds(x, y, F.ButtonWidth, F.ButtonHeight);
    F.Buttons.push_back(btn);
    x += F.ButtonWidth + F.ButtonSpacing;
  }
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  auto f = std::make_unique<TMessageForm>(nullptr);
  BuildMessageDialog(*f, Msg, DlgType, Buttons);
  return f;
}

namespace {
// A function-local static is constructed on first use, so a factory can be registered even during
// static initialisation elsewhere.
TCheckDialogFactory& CheckFactory() {
  static TCheckDialogFactory f;
  return f;
}
}  // namespace

void SetCheckDialogFactory(TCheckDialogFactory Factory) { CheckFactory() = std::move(Factory); }

namespace {
// A short message in a narrow box would leave its title cut on the window's
// title bar ("Inf…ion"): the box is made wide enough for the title in the
// bold title font beside the title bar's icon and buttons; its buttons stay
// centred.
void FitTitle(TMessageForm& F) {
  QFont bold = F.Widget()->font();
  bold.setBold(true);
  const int titleBar = 3 * 26 + 24;  // the icon, three buttons and the edges
  // The frame's width is taken off because the result is compared with the client width. A title
  // of 120 pixels and no frame needs 120 + 102 = 222; a client width of 180 then grows by 42 and
  // each button moves right by 21. The box is never narrowed.
  const int needed = QFontMetrics(bold).horizontalAdvance(Q(F.Caption())) + titleBar - F.NonClientWidth();
  if (needed <= F.ClientWidth()) return;
  const int grow = needed - F.ClientWidth();
  F.SetClientWidth(needed);
  for (TButton* b : F.Buttons) b->SetLeft(b->Left() + grow / 2);
}
}  // namespace

TMessageAnswer ShowMessageWindow(const TMessageRequest& R) {
  std::unique_ptr<TMessageForm> form;
  if (R.Kind == TDialogKind::CheckDialog && CheckFactory())
    form = CheckFactory()(R);
  else
    form = CreateMessageDialog(R.Text, R.Type, R.Buttons);
  // An empty caption keeps the one the builder chose. FitTitle measures the caption, so it has to
  // run after this.
  if (!R.Caption.empty()) form->SetCaption(R.Caption);
  FitTitle(*form);
  form->HelpContext = R.HelpContext;
  form->HelpFile = R.HelpFile;
  // One non-negative coordinate is enough to leave the form's own placement, and a negative
  // partner becomes 0: X -1 with Y 40 puts the box at (0, 40). poDesigned is what makes Left and
  // Top count.
  if (R.X >= 0 || R.Y >= 0) {
    form->Position = poDesigned;
    form->SetLeft(std::max(0, R.X));
    form->SetTop(std::max(0, R.Y));
  }
  // The system's message box stays above every window: topmost windows of
  // the program step back while it is up.
  std::vector<TCustomForm*> topmost;
  if (R.Kind == TDialogKind::MessageBox) {
    for (TCustomForm* f : Screen().Forms)
      if (f != form.get() && f->FormStyle() == fsStayOnTop && f->Visible()) topmost.push_back(f);
    // The forms are collected before any style changes, and the same list is used after ShowModal
    // to give them back their topmost style.
    for (TCustomForm* f : topmost) f->SetFormStyle(fsNormal);
    form->SetFormStyle(fsStayOnTop);
  }
  // The window the person was working in when the box came comes back to
  // the front with the input when the box goes: the window manager would
  // hand it to whichever window it likes (often the large editor behind).
  // The box belongs to that window for the window manager too (it hands
  // the input back to a box's own window when the box closes).
  QPointer<QWidget> working = QApplication::activeWindow();
  if (working && working != form->Widget()->window()) {
    // Asking for winId creates the native window now; before that windowHandle() may be null, and
    // the transient parent must be set before the box is shown.
    form->Widget()->window()->winId();
    if (QWindow* box = form->Widget()->window()->windowHandle(); box && working->windowHandle())
      box->setTransientParent(working->windowHandle());
  }
  // Taken before ShowModal, so it names the modal window underneath the box, or null if there was
  // none. The delayed activation below compares against it.
  QPointer<QWidget> modalBefore = QApplication::activeModalWidget();
  TMessageAnswer a;
  a.ModalResult = form->ShowModal();
  for (TCustomForm* f : topmost) f->SetFormStyle(fsStayOnTop);
  form->Hide();
  // The QPointer turns null if the window was destroyed while the box was up, so it is tested
  // again after the modal loop.
  if (working && working->isVisible() && working != form->Widget()->window()) {
    working->raise();
    working->activateWindow();
    // Again once the window manager has dealt with the box's going.
    // Not when another box or modal window has come meanwhile.
    QTimer::singleShot(100, working, [working, modalBefore] {
      if (working && working->isVisible() && QApplication::activeModalWidget() == modalBefore.data()) {
        working->raise();
        working->activateWindow();
      }
    });
  }
  // The form is only hidden, not destroyed, so its controls can still be read. The standard dialog
  // creates no component named "CheckBox", and Checked then keeps its default.
  if (auto* cb = dynamic_cast<TCheckBox*>(form->FindComponent("CheckBox"))) a.Checked = cb->Checked();
  return a;
}

// ---- file dialogs ----------------------------------------------------------

namespace {
TColorDialogHandler& ColorHandler() {
  static TColorDialogHandler handler;
  return handler;
}
}  // namespace

TColorDialogHandler SetColorDialogHandler(TColorDialogHandler Handler) {
  // The old handler is moved out before the new one goes in, so a caller can install its own for a
  // while and then put the returned one back.
  TColorDialogHandler old = std::move(ColorHandler());
  ColorHandler() = std::move(Handler);
  return old;
}

bool TColorDialog::Execute() {
  // An installed handler replaces the dialog entirely: it works on Color by reference and its
  // result is returned as it is, before the windowing layer is initialised.
  if (ColorHandler()) return ColorHandler()(Color);
  InitWindowingLayer();
  // Red sits in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128 and blue
  // 255.
  const QColor start(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
  const QColor chosen = QColorDialog::getColor(start, QApplication::activeWindow());
  // Qt reports a cancelled dialog as an invalid colour; Color then keeps its start value.
  if (!chosen.isValid()) return false;
  Color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
  return true;
}

// Also serves TSaveDialog, which differs only in fMode. The fields are copied into a request and
// written back only on acceptance, so a cancelled dialog leaves them unchanged.
bool TOpenDialog::Execute() {
  TFileDialogRequest r;
  r.Mode = fMode;
  r.Title = Title;
  r.InitialDir = InitialDir;
  r.FileName = FileName;
  r.Filter = Filter;
  r.FilterIndex = FilterIndex;
  r.DefaultExt = DefaultExt;
  r.FileMustExist = Options.Contains(ofFileMustExist);
  r.PathMustExist = Options.Contains(ofPathMustExist);
  r.OverwritePrompt = Options.Contains(ofOverwritePrompt);
  r.AllowMultiSelect = Options.Contains(ofAllowMultiSelect);
  TFileDialogAnswer a = ShowFileDialogRequest(r);
  if (!a.Accepted) return false;
  FileName = a.FileName;
  // Files holds at least one entry after acceptance, even if the answer filled in only FileName.
  Files = a.Files.empty() ? std::vector<std::string>{a.FileName} : a.Files;
  FilterIndex = a.FilterIndex;
  return true;
}

bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory) {
  TFileDialogRequest r;
  r.Mode = TFileDialogMode::Folder;
  r.Title = Caption;
  // Root is just the starting folder when Directory is empty; it does not limit what can be
  // chosen.
  r.InitialDir = Directory.empty() ? Root : Directory;
  TFileDialogAnswer a = ShowFileDialogRequest(r);
  if (!a.Accepted) return false;
  Directory = a.FileName;
  return true;
}

// Turns "description|pattern" pairs into Qt's filter syntax: "Text|*.txt;*.log|All|*.*" becomes
// "Text (*.txt *.log);;All (*.*)". Index counts from 1, so 2 sets Selected to "All (*.*)"; an
// index outside the list leaves Selected untouched. A last part without a partner is dropped.
static QString QtFilter(const std::string& Filter, int Index, QString& Selected) {
  std::vector<std::string> parts = SplitString(Filter, '|');
  QStringList list;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString pats = Q(parts[i + 1]).replace(';', ' ');
    QString entry = Q(parts[i]) + " (" + pats + ")";
    list << entry;
    if (int(i / 2) + 1 == Index) Selected = entry;
  }
  return list.join(";;");
}

static TFileDialogAnswer QtFileDialog(const TFileDialogRequest& R) {
  QFileDialog d(QApplication::activeWindow(), Q(R.Title), Q(R.InitialDir));
  d.setOption(QFileDialog::DontUseNativeDialog, true);
  QString selected;
  if (!R.Filter.empty()) d.setNameFilter(QtFilter(R.Filter, R.FilterIndex, selected));
  if (!selected.isEmpty()) d.selectNameFilter(selected);
  if (!R.DefaultExt.empty()) d.setDefaultSuffix(Q(R.DefaultExt));
  if (!R.FileName.empty()) d.selectFile(Q(R.FileName));
  switch (R.Mode) {
    case TFileDialogMode::Open:
      d.setAcceptMode(QFileDialog::AcceptOpen);
      // Multiple selection wins over FileMustExist, and Qt's ExistingFiles mode accepts only files
      // that exist anyway. AnyFile also lets a new name be typed.
      d.setFileMode(R.AllowMultiSelect ? QFileDialog::ExistingFiles
                    : R.FileMustExist  ? QFileDialog::ExistingFile
                                       : QFileDialog::AnyFile);
      break;
    case TFileDialogMode::Save:
      d.setAcceptMode(QFileDialog::AcceptSave);
      d.setFileMode(QFileDialog::AnyFile);
      // Qt's option is the negative of the request's flag, hence the inversion.
      d.setOption(QFileDialog::DontConfirmOverwrite, !R.OverwritePrompt);
      break;
    case TFileDialogMode::Folder:
      d.setFileMode(QFileDialog::Directory);
      d.setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  TFileDialogAnswer a;
  // Cancelling returns the answer at its defaults. The test for an empty selection also guarantees
  // that front() below has an element.
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return a;
  a.Accepted = true;
  for (const QString& f : d.selectedFiles()) a.Files.push_back(S(f));
  a.FileName = a.Files.front();
  QStringList filters = d.nameFilters();
  // Goes back to counting from 1. An unknown filter gives -1 + 1 = 0, which the next line turns
  // into 1.
  a.FilterIndex = int(filters.indexOf(d.selectedNameFilter())) + 1;
  if (a.FilterIndex <= 0) a.FilterIndex = 1;
  return a;
}

// ---- clipboard -------------------------------------------------------------

TClipboard& Clipboard() {
  static TClipboard c;
  return c;
}

std::string TClipboard::AsText() const { return S(QGuiApplication::clipboard()->text()); }
void TClipboard::SetAsText(const std::string& Text) { QGuiApplication::clipboard()->setText(Q(Text)); }
void TClipboard::Assign(const TBitmap& Bitmap) { QGuiApplication::clipboard()->setImage(Bitmap.Image()); }
bool TClipboard::HasText() const {
  // The mime data pointer can be null, which counts as holding no text; HasBitmap treats it the
  // same way.
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasText();
}
bool TClipboard::HasBitmap() const {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasImage();
}
bool TClipboard::GetBitmap(TBitmap& Bitmap) const {
  QImage img = QGuiApplication::clipboard()->image();
  // Bitmap is replaced only when there is a picture, so on false it keeps its old content. The
  // RGB32 format carries no alpha channel.
  if (img.isNull()) return false;
  Bitmap.Image() = img.convertToFormat(QImage::Format_RGB32);
  return true;
}
void TClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

// ---- installation ----------------------------------------------------------

void InstallDialogHandlers() {
  // Until this has run, message and file requests do not reach the windows here. The colour dialog
  // is not routed this way; it has its own handler.
  SetMessageHandler([](const TMessageRequest& r) { return ShowMessageWindow(r); });
  SetFileDialogHandler([](const TFileDialogRequest& r) { return QtFileDialog(r); });
}

}  // namespace zq::ui
