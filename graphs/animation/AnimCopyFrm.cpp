/*
 * Builds the settings dialog in code and moves values between its controls and private fields. The
 * setters load both the field and the control before the dialog is shown, and ApplyControls copies
 * the controls back once btnOKClick accepts them. The codec and the time factor are also followed
 * while the user edits. Enabling works in two layers: SetControlsEnabled switches everything with
 * the checkbox, then UpdateVideoControls narrows the video controls to the AVI type.
 */
#include "graphs/animation/AnimCopyFrm.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"

namespace zq::graphs {

using namespace ui;

std::function<void(const std::string&)> TAnimCopyFrm::OpenFolder = [](const std::string& Folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Folder)));
};

namespace {

// An empty path counts as missing, and the error_code overload turns a failed query into false
// instead of an exception.
bool FolderExists(const std::string& Folder) {
  std::error_code ec;
  return !Folder.empty() && std::filesystem::is_directory(Folder, ec);
}

// Creates a control, names it if a name is given, and places it. Form goes to the constructor
// while Parent may be a group box, and X and Y are then relative to that box: lbCodec is at 10, 26
// although its box starts at 12, 168.
template <class T>
T* Put(TAnimCopyFrm* Form, TWinControl* Parent, const char* Name, int X, int Y, int W, int H) {
  auto* c = new T(Form);
  if (Name) c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

}  // namespace

TAnimCopyFrm::TAnimCopyFrm(TComponent* Owner) : TForm(Owner) {
  SetName("AnimCopyFrm");
  SetCaption("Настройки записи анимации");
  HelpContext = 5040;
  Position = poOwnerFormCenter;
  SetBorderStyle(bsSingle);
  SetBorderIcons({biSystemMenu});
  SetClientSize(360, 318);

  chkSaveAnimation = Put<TCheckBox>(this, this, "chkSaveAnimation", 12, 10, 300, 20);
  chkSaveAnimation->SetCaption("Записать анимацию");
  // The click handlers capture this, so they must not be called after the form is gone.
  chkSaveAnimation->OnClick = [this](TObject*) { SetControlsEnabled(chkSaveAnimation->Checked()); };

  lbAnimType = Put<TLabel>(this, this, nullptr, 12, 42, 130, 20);
  lbAnimType->SetCaption("Тип анимации");
  cbAnimType = Put<TComboBox>(this, this, "cbAnimType", 150, 38, 198, 24);
  cbAnimType->SetStyle(csDropDownList);
  // The order must follow TAnimationType (0 BMP, 1 AVI, 2 GIF), because the item index is cast to
  // the enum and back.
  for (const char* t : {"Набор BMP", "AVI-анимация", "GIF-анимация"}) cbAnimType->Items().Add(t);
  cbAnimType->SetItemIndex(atAVI);
  cbAnimType->OnChange = [this](TObject* s) { cbAnimTypeChange(s); };

  lbFrameStep = Put<TLabel>(this, this, nullptr, 12, 74, 130, 20);
  lbFrameStep->SetCaption("Шаг копирования");
  seFrameStep = Put<TRxSpinEdit>(this, this, "seFrameStep", 150, 70, 198, 24);
  seFrameStep->SetValueType(vtFloat);
  seFrameStep->SetDecimal(8);
  seFrameStep->SetMinValue(1e-09);
  seFrameStep->SetMaxValue(1000000000.0);
  seFrameStep->SetValue(0.1);

  lbFileMask = Put<TLabel>(this, this, nullptr, 12, 106, 130, 20);
  lbFileMask->SetCaption("Маска/имя файла");
  edFileMask = Put<TEdit>(this, this, "edFileMask", 150, 102, 166, 24);
  edFileMask->SetText("ZQAnm");
  edFileMask->ShowHint = true;
  tbOpenFolder = Put<TSpeedButton>(this, this, "tbOpenFolder", 322, 102, 26, 24);
  tbOpenFolder->SetCaption("...");
  tbOpenFolder->SetHint("Показать директорию...");
  tbOpenFolder->ShowHint = true;
  tbOpenFolder->SetEnabled(false);
  tbOpenFolder->OnClick = [this](TObject* s) { tbOpenFolderClick(s); };

  lbTimeFactor = Put<TLabel>(this, this, nullptr, 12, 138, 130, 20);
  lbTimeFactor->SetCaption("Масштаб времени");
  seTimeFactor = Put<TRxSpinEdit>(this, this, "seTimeFactor", 150, 134, 198, 24);
  seTimeFactor->SetValueType(vtFloat);
  seTimeFactor->SetDecimal(4);
  seTimeFactor->SetMinValue(1e-07);
  seTimeFactor->SetMaxValue(1000000.0);
  seTimeFactor->SetValue(1.0);
  seTimeFactor->SetHint("Замедление > 1");
  seTimeFactor->ShowHint = true;
  seTimeFactor->OnChange = [this](TObject*) { fFactor = seTimeFactor->Value(); };

  gbVideoCompression = Put<TGroupBox>(this, this, nullptr, 12, 168, 336, 100);
  gbVideoCompression->SetCaption("Сжатие");
  lbCodec = Put<TLabel>(this, gbVideoCompression, nullptr, 10, 26, 60, 20);
  lbCodec->SetCaption("Кодек:");
  cbVideoCodecList = Put<TComboBox>(this, gbVideoCompression, "cbVideoCodecList", 76, 22, 250, 24);
  cbVideoCodecList->SetStyle(csDropDownList);
  cbVideoCodecList->OnChange = [this](TObject* s) { cbVideoCodecListChange(s); };
  btnConfigure = Put<TButton>(this, gbVideoCompression, "btnConfigure", 226, 58, 100, 26);
  btnConfigure->SetCaption("Настроить");
  btnConfigure->OnClick = [this](TObject*) { TAviFromBitmaps::ShowCodecConfigureWindow(fCodec, this); };

  btnOK = Put<TButton>(this, this, "btnOK", 168, 280, 86, 28);
  btnOK->SetCaption("Принять");
  btnOK->SetDefault(true);
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
  btnCancel = Put<TButton>(this, this, "btnCancel", 262, 280, 86, 28);
  btnCancel->SetCaption("Отменить");
  btnCancel->Cancel = true;
  // Cancelling sets its result directly and bypasses ApplyControls, whereas btnOK has no fixed
  // result because its handler may refuse to close.
  btnCancel->ModalResult = mrCancel;

  // FormCreate: the compressors, the first chosen, uncompressed frames.
  std::vector<std::string> codecs;
  TAviFromBitmaps::GetCompressorList(codecs);
  for (const std::string& c : codecs) cbVideoCodecList->Items().Add(c);
  // Index 0 stands for CodecDib; a codec is read from the item text only from index 1 on.
  cbVideoCodecList->SetItemIndex(0);
  fCodec = CodecDib;
  // The method is virtual, but a call from the constructor runs this class's version, not an
  // override. It must come after all controls exist, since it touches nearly all of them.
  SetControlsEnabled(false);
}

void TAnimCopyFrm::SetControlsEnabled(bool Value) {
  for (TControl* c : std::initializer_list<TControl*>{lbAnimType, cbAnimType, lbFrameStep, seFrameStep, lbFileMask,
                                                     edFileMask, lbTimeFactor, seTimeFactor, gbVideoCompression,
                                                     lbCodec, cbVideoCodecList, btnConfigure})
    c->SetEnabled(Value);
  // The folder button also needs an existing folder. The narrowing call below has to follow the
  // loop, which has just enabled the video controls for every type.
  tbOpenFolder->SetEnabled(Value && FolderExists(fDirectory));
  if (Value) UpdateVideoControls();
}

// Time factor and compression apply to AVI only, so choosing GIF greys them out. The configure
// button also needs a real compressor, that is an index above 0.
void TAnimCopyFrm::UpdateVideoControls() {
  const bool avi = chkSaveAnimation->Checked() && cbAnimType->ItemIndex() == atAVI;
  for (TControl* c : std::initializer_list<TControl*>{lbTimeFactor, seTimeFactor, gbVideoCompression, lbCodec,
                                                     cbVideoCodecList})
    c->SetEnabled(avi);
  btnConfigure->SetEnabled(avi && cbVideoCodecList->ItemIndex() > 0);
}

void TAnimCopyFrm::SetAnimEnabled(bool Value) {
  fAnimEnabled = Value;
  chkSaveAnimation->SetChecked(Value);
  // Called explicitly so that the controls match Value whether or not SetChecked raises OnClick.
  SetControlsEnabled(Value);
}

void TAnimCopyFrm::SetAnimType(TAnimationType Value) {
  fAnimType = Value;
  cbAnimType->SetItemIndex(int(Value));
  UpdateVideoControls();
}

void TAnimCopyFrm::SetCodec(uint32_t Value) {
  fCodec = Value;
  // Items are matched by their first four characters, and the search skips item 0. Without a match
  // the selection stays as it was, while fCodec still holds Value.
  for (int i = 1; i < cbVideoCodecList->Items().Count(); ++i)
    if (cbVideoCodecList->Items()[i].substr(0, 4) == FourCCText(Value)) {
      cbVideoCodecList->SetItemIndex(i);
      break;
    }
  UpdateVideoControls();
}

void TAnimCopyFrm::SetFileMask(const std::string& Value) {
  fFileMask = Value;
  edFileMask->SetText(Value);
  // The hint is composed here from the current fDirectory, so SetDirectoryForSaving has to be
  // called first, as ShowSettingsWindow does.
  edFileMask->SetHint(IncludeTrailingPathDelimiter(fDirectory) + Value);
}

void TAnimCopyFrm::SetAnimationCopyStep(double Value) {
  fStep = Value;
  seFrameStep->SetValue(Value);
}

void TAnimCopyFrm::SetTimeAVIFactor(double Value) {
  fFactor = Value;
  seTimeFactor->SetValue(Value);
}

void TAnimCopyFrm::SetDirectoryForSaving(const std::string& Value) {
  fDirectory = Value;
  tbOpenFolder->SetEnabled(chkSaveAnimation->Checked() && FolderExists(Value));
}

void TAnimCopyFrm::cbAnimTypeChange(TObject*) { UpdateVideoControls(); }

void TAnimCopyFrm::cbVideoCodecListChange(TObject*) {
  // Starting from CodecDib covers both item 0 and no selection (-1). The string view is used up
  // within the same expression, so it does not outlive the item text.
  fCodec = CodecDib;
  const int i = cbVideoCodecList->ItemIndex();
  if (i > 0) fCodec = FourCC(std::string_view(cbVideoCodecList->Items()[i]).substr(0, 4));
  UpdateVideoControls();
}

void TAnimCopyFrm::tbOpenFolderClick(TObject*) {
  // The folder is tested again because it may have vanished since the button was enabled, and
  // calling an empty std::function would throw.
  if (FolderExists(fDirectory) && OpenFolder) OpenFolder(fDirectory);
}

void TAnimCopyFrm::ApplyControls() {
  fAnimEnabled = chkSaveAnimation->Checked();
  // No selection gives -1, which becomes 0, the BMP set. The codec is absent here because
  // cbVideoCodecListChange keeps it current.
  fAnimType = TAnimationType(std::max(0, cbAnimType->ItemIndex()));
  fStep = seFrameStep->Value();
  fFileMask = edFileMask->Text();
  fFactor = seTimeFactor->Value();
}

void TAnimCopyFrm::btnOKClick(TObject*) {
  const int type = cbAnimType->ItemIndex();
  bool ok = true;
  // NewAvi turns step * factor * 1000 into a whole scale of at least 1. The defaults give 0.1 and
  // pass; a step of 0.0005 with factor 1 falls below 0.001 and is refused.
  if (type == atAVI && seFrameStep->Value() * seTimeFactor->Value() < 0.001) {
    seFrameStep->SetFocus();
    base::ShowProgramMessage(base::LocalisedStrings(1967), base::mtError, {base::mbOK});
    ok = false;
  }
  if ((type == atAVI || type == atGIF) && chkSaveAnimation->Checked()) {
    const std::string name = edFileMask->Text() + (type == atAVI ? ".avi" : ".gif");
    // Start removes an existing file of this name, so the user has to agree first. The name must
    // be composed as Start does it. BMP sets are not checked.
    if (FileExists(IncludeTrailingPathDelimiter(fDirectory) + name) &&
        base::ShowProgramMessage(Format(base::LocalisedStrings(2070), {name}), base::mtWarning,
                                 {base::mbYes, base::mbNo}) != mrYes)
      ok = false;
  }
  // A refusal leaves the dialog open and the fields unchanged. On success the fields are filled
  // before the modal result is set, because the caller reads them after ShowModal returns.
  if (!ok) return;
  ApplyControls();
  SetModalResult(mrOk);
}

}  // namespace zq::graphs
