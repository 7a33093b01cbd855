/*
 * Collects the settings for a 3DS or ASC conversion and runs it through one TGraphConverter.
 * Choosing a file measures its extents and enables the convert button. Axes, angles and shifts go
 * into Converter as their controls are changed or left, whereas the unit and factor are copied by
 * TakeUnit and the check box is read when the conversion starts. bbtnConvertClick then asks for a
 * target, builds the rotation and converts. A factory registered at the end of the file opens the
 * window and hands back the existing one while it is open.
 */
#include "cad/windows/GraphConverterForm.h"

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/RegistryPaths.h"
#include "cad/converter/MemMapFile.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"
#include "shell/main/ToolCommands.h"

namespace zq::cad {

TZQGraphConverterForm_v2* ZQGraphConverterForm_v2 = nullptr;
const char* const LastAscDirValue = "\\Software\\Kinemorph Lumen\\14\\ZQGrConvASC_LastASCDir";
const char* const LastZqiDirValue = "\\Software\\Kinemorph Lumen\\14\\ZQGrConvASC_LastZQIDir";

namespace {

using ui::NewControl;

// Turns the conversion exception into a false result. Blanks around the number are ignored, and
// Value keeps its old content when the text is not a number.
bool ParseNumber(const std::string& Text, double& Value) {
  try {
    Value = StrToFloat(Trim(Text));
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

void ShowError(const std::string& Text) {
  base::ShowProgramMessage(Text, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
}

}  // namespace

TZQGraphConverterForm_v2::TZQGraphConverterForm_v2(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ZQGraphConverterForm_v2");
  SetCaption("Графический конвертер 3ds->ZQ");
  SetBorderStyle(ui::bsToolWindow);
  Position = ui::poScreenCenter;
  HelpContext = 2117;
  SetClientSize(420, 372);

  gbFiles = NewControl<ui::TGroupBox>(this, this, "gbFiles", 8, 4, 404, 52);
  gbFiles->SetCaption("Файл");
  edFromfile = NewControl<ui::TComboEdit>(this, gbFiles, "edFromfile", 8, 20, 388, 22);
  edFromfile->SetHint("Импортируемый файл *.3ds");
  edFromfile->ShowHint = true;
  edFromfile->OnButtonClick = [this](TObject*) { edFromfileButtonClick(); };
  edFromfile->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { edFromfileKeyDown(Key); };

  rgWriteTo = NewControl<ui::TRadioGroup>(this, this, "rgWriteTo", 8, 60, 404, 40);
  rgWriteTo->SetCaption("Копировать в");
  rgWriteTo->Items().Add("Активный объект");
  rgWriteTo->Items().Add("Файл");
  rgWriteTo->SetVisible(false);

  GroupBox2 = NewControl<ui::TGroupBox>(this, this, "GroupBox2", 8, 60, 200, 104);
  GroupBox2->SetCaption("Габариты");
  const char* labels[3] = {"X:", "Y:", "Z:"};
  // Tables of member addresses let one loop create the three rows and still fill the named fields.
  // Rows are 26 pixels apart, so the edits stand at 20, 46 and 72.
  ui::TLabel** lbs[3] = {&lbX, &lbY, &lbZ};
  ui::TEdit** mins[3] = {&MinX, &MinY, &MinZ};
  ui::TEdit** maxs[3] = {&MaxX, &MaxY, &MaxZ};
  const char* minNames[3] = {"MinX", "MinY", "MinZ"};
  const char* maxNames[3] = {"MaxX", "MaxY", "MaxZ"};
  for (int k = 0; k < 3; ++k) {
    *lbs[k] = NewControl<ui::TLabel>(this, GroupBox2, labels[k], 8, 24 + 26 * k, 16, 16);
    (*lbs[k])->SetCaption(labels[k]);
    *mins[k] = NewControl<ui::TEdit>(this, GroupBox2, minNames[k], 28, 20 + 26 * k, 80, 22);
    *maxs[k] = NewControl<ui::TEdit>(this, GroupBox2, maxNames[k], 112, 20 + 26 * k, 80, 22);
    // The extents are output: ShowExtents writes them and nothing reads them back.
    for (ui::TEdit* e : {*mins[k], *maxs[k]}) {
      e->SetReadOnly(true);
      e->SetEnabled(false);
    }
  }

  GroupBox3 = NewControl<ui::TGroupBox>(this, this, "GroupBox3", 216, 60, 196, 104);
  GroupBox3->SetCaption("Размерность");
  cbUnit = NewControl<ui::TComboBox>(this, GroupBox3, "cbUnit", 8, 20, 180, 22);
  cbUnit->SetStyle(ui::csDropDownList);
  // The position in this list is handed to the converter as UnitIndex, and cbUnitChange tests for
  // position 5, so the order must not change without both.
  for (const char* u : {"Метр", "Сантиметр", "Миллиметр", "Дюйм", "Фут", "Множитель"}) cbUnit->Items().Add(u);
  cbUnit->SetItemIndex(0);
  cbUnit->OnChange = [this](TObject*) { cbUnitChange(); };
  lbFactor = NewControl<ui::TLabel>(this, GroupBox3, "lbFactor", 8, 54, 80, 16);
  lbFactor->SetCaption("Множитель");
  edFactor = NewControl<ui::TEdit>(this, GroupBox3, "edFactor", 96, 50, 92, 22);
  edFactor->SetText("1");
  edFactor->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { edFactorKeyDown(Key); };
  // Matches the first unit being selected; cbUnitChange opens the factor when it is chosen.
  lbFactor->SetEnabled(false);
  edFactor->SetEnabled(false);

  GroupBox1 = NewControl<ui::TGroupBox>(this, this, "GroupBox1", 8, 168, 404, 52);
  GroupBox1->SetCaption("Сдвиг");
  ui::TEdit** shifts[3] = {&edX, &edY, &edZ};
  const char* shiftNames[3] = {"edX", "edY", "edZ"};
  for (int k = 0; k < 3; ++k) {
    ui::TEdit* e = NewControl<ui::TEdit>(this, GroupBox1, shiftNames[k], 8 + 132 * k, 20, 124, 22);
    *shifts[k] = e;
    // The tags and the handlers' arguments count from 1, so edX is 1 and edZ is 3.
    e->Tag = k + 1;
    e->SetText("0");
    e->OnExit = [this, k](TObject*) { edXExit(k + 1); };
    // Enter takes the value just as leaving the edit does.
    e->OnKeyDown = [this, k](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key == ui::VK_RETURN) edXExit(k + 1);
    };
  }

  gbRotation = NewControl<ui::TGroupBox>(this, this, "gbRotation", 8, 224, 404, 76);
  gbRotation->SetCaption("Поворот");
  gbRotation->SetHint("Each rotation turns about the axes the rotations before it have turned");
  gbRotation->ShowHint = true;
  const char* rotNames[3] = {"cbRot1", "cbRot2", "cbRot3"};
  const char* angleNames[3] = {"seAngle1", "seAngle2", "seAngle3"};
  for (int k = 0; k < 3; ++k) {
    // The angle edit below gets the same number, which pairs axis and angle in one slot of the
    // converter. The columns start at 8, 140 and 272.
    cbRot[size_t(k)] = NewControl<ui::TComboBox>(this, gbRotation, rotNames[k], 8 + 132 * k, 20, 124, 22);
    cbRot[size_t(k)]->SetStyle(ui::csDropDownList);
    for (const char* a : {"X", "Y", "Z"}) cbRot[size_t(k)]->Items().Add(a);
    cbRot[size_t(k)]->SetItemIndex(-1);  // no rotation until an axis is chosen
    cbRot[size_t(k)]->Tag = k + 1;
    cbRot[size_t(k)]->OnChange = [this, k](TObject*) { cbRotChange(k + 1); };
    ui::TRxSpinEdit* s = NewControl<ui::TRxSpinEdit>(this, gbRotation, angleNames[k], 8 + 132 * k, 46, 124, 22);
    seAngle[size_t(k)] = s;
    s->Tag = k + 1;
    s->SetValueType(ui::vtFloat);
    s->SetDecimal(8);
    s->SetIncrement(10);
    s->OnExit = [this, k](TObject*) { seAngleExit(k + 1); };
    s->OnKeyDown = [this, k](TObject*, uint16_t& Key, ui::TShiftState) {
      if (Key == ui::VK_RETURN) seAngleExit(k + 1);
    };
  }

  chkCorrectShifts = NewControl<ui::TCheckBox>(this, this, "chkCorrectShifts", 8, 308, 250, 20);
  chkCorrectShifts->SetCaption("Корректировать сдвиги");
  bbtnConvert = NewControl<ui::TButton>(this, this, "bbtnConvert", 300, 336, 112, 28);
  bbtnConvert->SetCaption("Сохранить");
  bbtnConvert->OnClick = [this](TObject*) { bbtnConvertClick(); };

  // FormCreate.
  Converter.Stop = false;
  SourceFolder = base::RegReadString(LastAscDirValue, "");
  SourceFilter = base::LocalisedStrings(878);
  Is3ds = false;
  // Stays off until edFromfileAfterDialog has been given a file that exists.
  bbtnConvert->SetEnabled(false);
  // No axis is chosen yet, in step with the empty lists above; cbRotChange later stores 1 to 3.
  Converter.Axis = {-1, -1, -1};
  Converter.Angles = {0, 0, 0};
  Converter.Shift = numerics::TVector3(0.0);
  ChooseTarget = [](std::string& Dir, std::string& FileName) {
    return base::SelectFileToSave(Dir, FileName, "*.zcf", 0);
  };
  // The lists are emptied and the opener is told while the window still exists. caFree then has
  // the form destroyed, and the destructor clears the global pointer.
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Converter.IGOList.clear();
    Converter.MaterialList.clear();
    Action = ui::caFree;
    if (fOnDestroyWindow) fOnDestroyWindow(this);
  };
}

TZQGraphConverterForm_v2::~TZQGraphConverterForm_v2() {
  // The check keeps the destruction of one instance from clearing a pointer that belongs to
  // another.
  if (ZQGraphConverterForm_v2 == this) ZQGraphConverterForm_v2 = nullptr;
}

void TZQGraphConverterForm_v2::edFromfileButtonClick() {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  request.InitialDir = SourceFolder;
  request.FileName = edFromfile->Text();
  request.Filter = SourceFilter;
  request.FileMustExist = true;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  // A cancelled dialog changes nothing: file name, extents and settings stay.
  if (!answer.Accepted) return;
  edFromfile->SetText(answer.FileName);
  edFromfileAfterDialog(answer.FileName);
}

// Writes the registry value and leaves SourceFolder alone, which is why edFromfileAfterDialog sets
// that separately.
void TZQGraphConverterForm_v2::RememberSourceFolder(const std::string& FileName) {
  base::RegWriteString(LastAscDirValue, ExtractFileDir(FileName));
}

void TZQGraphConverterForm_v2::edFromfileAfterDialog(const std::string& FileName) {
  bbtnConvert->SetEnabled(FileExists(FileName));
  RememberSourceFolder(FileName);
  SourceFolder = ExtractFileDir(FileName);
  // The comparison ignores case, so "part.3ds" and "PART.3DS" are both 3DS. Any other extension
  // goes the ASC way, here and in bbtnConvertClick.
  Is3ds = AnsiUpperCase(ExtractFileExt(FileName)) == ".3DS";
  // A new file starts in the first unit with factor 1, so the choice made for the previous file
  // does not carry over. TakeUnit passes the reset on before the file is measured.
  cbUnit->SetItemIndex(0);
  edFactor->SetText("1");
  TakeUnit();
  Converter.IGOList.clear();
  try {
    if (Is3ds)
      Converter.Determine3dsExtents(FileName);
    else
      Converter.DetermineAscExtents(FileName);
    ShowExtents();
  } catch (const std::exception&) {
    // The extents stay as they were.
  }
  // The objects read for measuring are not kept: the conversion gets the file name and starts from
  // an empty list.
  Converter.IGOList.clear();
}

void TZQGraphConverterForm_v2::edFromfileKeyDown(uint16_t& Key) {
  if (Key != ui::VK_RETURN) return;
  RememberSourceFolder(edFromfile->Text());
  Converter.IGOList.clear();
}

// The factor travels as text, and the converter's GetMultiplier makes a number of it.
void TZQGraphConverterForm_v2::TakeUnit() {
  Converter.UnitIndex = cbUnit->ItemIndex();
  Converter.FactorText = edFactor->Text();
}

// A temporary converter does the calculation, so the rule for units stays in one place and the
// settings in Converter are not touched.
double TZQGraphConverterForm_v2::GetMultiplier() const {
  TGraphConverter c;
  c.UnitIndex = cbUnit->ItemIndex();
  c.FactorText = edFactor->Text();
  return c.GetMultiplier();
}

// Converter keeps the extents as measured and the multiplier is applied for display alone, so a
// change of unit needs no second reading of the file. With a multiplier of 0.01, an extent of 250
// is shown as 2.5.
void TZQGraphConverterForm_v2::ShowExtents() {
  const double k = GetMultiplier();
  const std::pair<ui::TEdit*, double> values[6] = {{MinX, Converter._minx}, {MaxX, Converter._maxx},
                                                   {MinY, Converter._miny}, {MaxY, Converter._maxy},
                                                   {MinZ, Converter._minz}, {MaxZ, Converter._maxz}};
  for (const auto& [edit, v] : values) edit->SetText(FloatToStrF(v * k, ffGeneral, 8, 3));
}

void TZQGraphConverterForm_v2::cbUnitChange() {
  const bool factor = cbUnit->ItemIndex() == 5;
  lbFactor->SetEnabled(factor);
  edFactor->SetEnabled(factor);
  TakeUnit();
  ShowExtents();
}

// Enter updates the shown extents. A factor typed without Enter still counts in the conversion,
// because bbtnConvertClick calls TakeUnit itself.
void TZQGraphConverterForm_v2::edFactorKeyDown(uint16_t& Key) {
  if (Key != ui::VK_RETURN) return;
  TakeUnit();
  ShowExtents();
}

// Stores the axis as 1 to 3 for X to Z. Choosing "Y" in the second list gives Axis[1] = 1 + 1 = 2.
// A Tag outside 1 to 3 is ignored, which keeps the array index in range.
void TZQGraphConverterForm_v2::cbRotChange(int Tag) {
  if (Tag < 1 || Tag > 3) return;
  Converter.Axis[size_t(Tag - 1)] = cbRot[size_t(Tag - 1)]->ItemIndex() + 1;
}

void TZQGraphConverterForm_v2::seAngleExit(int Tag) {
  if (Tag < 1 || Tag > 3) return;
  Converter.Angles[size_t(Tag - 1)] = seAngle[size_t(Tag - 1)]->Value();
}

// A text that is not a number leaves the earlier shift in the converter.
bool TZQGraphConverterForm_v2::edXExit(int Tag) {
  if (Tag < 1 || Tag > 3) return false;
  ui::TEdit* e = Tag == 1 ? edX : Tag == 2 ? edY : edZ;
  double v = 0;
  if (!ParseNumber(e->Text(), v)) {
    ShowError(base::LocalisedStrings(682));
    if (e->CanFocus()) e->SetFocus();
    return false;
  }
  // Shift is indexed from 1 by the Tag itself, unlike Axis and Angles, which use Tag - 1.
  Converter.Shift[Tag] = v;
  return true;
}

void TZQGraphConverterForm_v2::bbtnConvertClick() {
  const std::string source = StripQuotes(edFromfile->Text());
  std::string dir = ExtractFileDir(source);
  // The proposal is the source's folder and its name without the extension: "part.3ds" proposes
  // "part".
  std::string name = ChangeFileExt(ExtractFileName(source), "");
  if (!ChooseTarget || !ChooseTarget(dir, name) || name.empty()) return;
  // Without a folder the bare name is used. Otherwise a delimiter is put between folder and name
  // if the folder does not end in one.
  std::string target = dir.empty() ? name : IncludeTrailingPathDelimiter(dir) + name;
  // The handlers merely store axes and angles, so the rotation has to be built from them before
  // every conversion.
  Converter.BuildRotation();
  Converter.Stop = false;
  if (Trim(edFromfile->Text()).empty()) {
    ShowError("File 'From' name is empty");
    return;
  }
  target = StringReplaceAll(target, "\"", "");
  TakeUnit();
  Converter.CorrectShifts = chkCorrectShifts->Checked();
  // The button is off while the conversion runs, so it cannot be started twice. A failure is shown
  // and caught below, so the code that enables the button again is reached then too.
  bbtnConvert->SetEnabled(false);
  try {
    if (Is3ds)
      Converter.Convert3dsFile(source, target);
    else
      Converter.ConvertAscFile(source, target);
    // Reached after a successful conversion alone. The folder comes from the name as the converter
    // completes it.
    base::RegWriteString(LastZqiDirValue, ExtractFileDir(TGraphConverter::TargetName(target)));
  } catch (const std::exception& e) {
    ShowError(e.what());
  }
  Converter.IGOList.clear();
  bbtnConvert->SetEnabled(true);
}

void InstallGraphConverterWindow() {
  shell::ToolWindowFactories().GraphicConverter = [](ui::TComponent* Owner,
                                                     std::function<void(TObject*)> Destroyed) -> ui::TCustomForm* {
    // At most one window exists: a second request gets the open one, which keeps the Destroyed
    // callback it was opened with.
    if (ZQGraphConverterForm_v2) return ZQGraphConverterForm_v2;
    auto* f = new TZQGraphConverterForm_v2(Owner);
    f->fOnDestroyWindow = std::move(Destroyed);
    ZQGraphConverterForm_v2 = f;
    return f;
  };
}

}  // namespace zq::cad
