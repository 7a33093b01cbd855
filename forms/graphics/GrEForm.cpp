// The graphic element form: kinds and their sub-forms, colours, position,
// material, texture and outer normals of the current element.

#include "forms/graphics/GrEForm.h"

#include <QComboBox>
#include <charconv>
#include <cmath>
#include <variant>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/FileDialogs.h"
#include "base/Startup.h"
#include "base/ui/IconsUnit.h"
#include "expr/IdentifierNames.h"
#include "forms/ElementTypeCombo.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/FormControls.h"
#include "graphics/GraphicObject.h"
#include "model/elements/SymbolicPosition.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/DyxSt.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeCaptioned;
using controls::MakeLabel;
using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;

namespace {

// Indices into base::LocalisedStrings, apart from IconASC below, which is an image index returned
// by GetChildType.
constexpr int TextChangeKind = 720;
constexpr int TextUndefined = 722;
constexpr int TextNoKind = 723;
// First of fourteen consecutive strings: colour i takes its text from 1352 + i, so the last one is
// 1365. The strings must stay in the order of kStdColors.
constexpr int TextFirstColor = 1352;
constexpr int IconASC = 18;

// RGB rows as fractions of full intensity. The row number is also the item index in cbStdColors,
// the image index of its swatch and the offset of its text, so reordering rows means reordering
// the strings too.
constexpr float kStdColors[14][3] = {{0.91f, 0.76f, 0.65f}, {0.65f, 0.50f, 0.39f}, {0.52f, 0.37f, 0.26f},
                                      {0.72f, 0.45f, 0.20f}, {0.55f, 0.47f, 0.14f}, {0.90f, 0.91f, 0.98f},
                                      {0.81f, 0.71f, 0.23f}, {0.85f, 0.85f, 0.10f}, {0.85f, 0.85f, 0.95f},
                                      {0.82f, 0.57f, 0.46f}, {0.71f, 0.65f, 0.26f}, {1.00f, 0.11f, 0.68f},
                                      {0.52f, 0.39f, 0.39f}, {0.13f, 0.37f, 0.31f}};
// Indexed by the item of cbMaterial. Entry 0 stands for the unknown material and is not offered as
// a density: cbMaterialChange skips it.
constexpr double kDensities[5] = {0, 780, 2700, 7800, 8230};

// Gives null for a missing list, an index outside 0..Count-1 or an item of another class, so
// callers need just one check.
TGraphicElement* ElementAt(numerics::TOOList* List, int Index) {
  return List && Index >= 0 && Index < List->Count() ? dynamic_cast<TGraphicElement*>(List->Get(Index)) : nullptr;
}

// A colour swatch of the standard colour list.
ui::TBitmap Swatch(int Index) {
  // Index is not checked, so it must be 0..13; the constructor's loop keeps to that. Row 0, for
  // example, has red 0.91 * 255 = 232.05, painted as 232, and green 0.76 * 255 = 193.8, painted as
  // 194.
  ui::TBitmap b;
  b.SetSize(16, 16);
  const float* c = kStdColors[Index];
  b.Canvas().Brush.Color = (ui::RGBColor(int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)),
                                           int(std::lround(c[2] * 255))));
  b.Canvas().FillRect(ui::TRect{0, 0, 16, 16});
  return b;
}

// Converts a material colour for a panel. PanelColorClick goes the other way with ColorToGLColor.
ui::TColor PanelColorOf(const graphics::TGLColor& Color) { return ui::TColor(graphics::GLColorToColor(Color)); }

}  // namespace

// std::to_chars without a precision writes the fewest digits that read back as the same double and
// ignores the locale, so 0.1 gives "0.1" with a point. The result is not null-terminated, hence
// the string is built from the end pointer. 64 bytes exceed the longest such text of a double.
std::string ShortestFloatText(double Value) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return std::string(buffer, r.ptr);
}

// Counts up from 0 and returns the first name absent from List: with GE0 and GE2 taken, prefix GE
// gives GE1. Gaps are therefore reused, and an empty list gives the number 0.
std::string FirstFreeNumberedName(const std::string& Prefix, const TStringList& List) {
  for (int i = 0;; ++i) {
    const std::string name = Prefix + std::to_string(i);
    if (List.IndexOf(name) < 0) return name;
  }
}

// Finds the material whose nominal density is near enough, with strict limits: wood covers 580 to
// 980 exclusive, the others 100 either side. So 7850 gives item 3, while 7900 is exactly 100 away
// from 7800 and 330 from 8230 and gives 0. The ranges do not overlap, so the order of the tests
// does not matter.
int MaterialItemOfDensity(double Density) {
  if (std::fabs(Density - 780) < 200) return 1;
  if (std::fabs(Density - 2700) < 100) return 2;
  if (std::fabs(Density - 7800) < 100) return 3;
  if (std::fabs(Density - 8230) < 100) return 4;
  return 0;
}

// Inverse of MaterialItemOfDensity for nominal values only: a density of 2750 maps to item 2, and
// item 2 maps back to 2700.
double DensityOfMaterialItem(int Item) { return Item >= 1 && Item <= 4 ? kDensities[Item] : 0; }

// An index outside the table gives black rather than reading past the array.
std::array<float, 3> StandardColor(int Index) {
  if (Index < 0 || Index > 13) return {0, 0, 0};
  return {kStdColors[Index][0], kStdColors[Index][1], kStdColors[Index][2]};
}

// ---------------------------------------------------------------- TGESubForm

TGESubForm::TGESubForm(ui::TComponent* Owner) : TDataForm(Owner) {}

// Null when the sub-form is not hosted by a TGrEForm. SetGEType assigns OwnerForm after the
// factory has returned, so a sub-form's constructor should not rely on this.
TGrEForm* TGESubForm::GrEForm() const { return dynamic_cast<TGrEForm*>(OwnerForm); }

// Inside the element form the current element always comes from the owner, even if this form's own
// fData differs; fData is used only when there is no such owner.
TGraphicElement* TGESubForm::GE() const {
  if (TGrEForm* owner = GrEForm()) return owner->GE();
  return dynamic_cast<TGraphicElement*>(fData);
}

// Lets a sub-form restrict the solid types its kind allows. Without an owning TGrEForm the call
// has no effect.
void TGESubForm::SetSolidSet(TSolidTypeSet Value) {
  if (TGrEForm* owner = GrEForm()) owner->SetSolidSet(Value);
}

// The hint is refreshed after the text is set, so that it is computed for the new expression.
void TGESubForm::ShowExpression(base::TZqEdit* Edit, const std::string& Text) {
  Edit->SetText(Text);
  SetCExprHint(Edit);
}

// Gate for edit handlers: true only if the sender is a TZqEdit, the last identifier check left
// code 0 and the text differs from OldTextData. The accepted text is remembered, so a second event
// with the same text is refused. Edit is assigned even when the result is false, and is null for a
// sender of another class.
bool TGESubForm::AcceptedChange(TObject* Sender, base::TZqEdit*& Edit) {
  Edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!Edit || expr::IdentifierCheckResult.Code != 0) return false;
  if (Edit->Text() == OldTextData) return false;
  OldTextData = Edit->Text();
  return true;
}

// Returns true only when the field really changed, which lets a caller mark the data modified just
// for true edits. A null field counts as unchanged.
bool TGESubForm::StoreText(std::string* Field, const std::string& Text) {
  if (!Field || *Field == Text) return false;
  *Field = Text;
  return true;
}

// ---------------------------------------------------------------- creation

TGrEForm::TGrEForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("GrEForm");
  SetCaption("GrEForm");
  SetBounds(0, 0, 360, 560);
  HelpContext = 2140;
  tbtnAdd->SetHint("Добавить новый графический элемент");
  tbtnCopy->SetHint("Скопировать текущий графический элемент");
  tbtnDelete->SetHint("Удалить текущий графический элемент");

  lbElementType = MakeLabel(this, PanelForName, "lbElementType", "Тип:", 6, 10, 30);
  cbGETypeEx = Make<base::TZQComboBoxEx>(this, PanelForName, "cbGETypeEx");
  cbGETypeEx->SetStyle(ui::csDropDownList);
  cbGETypeEx->SetBounds(40, 6, 180, 22);
  cbGETypeEx->SetHint("Выбор типа элемента");
  cbGETypeEx->ShowHint = true;
  // The icon module may be absent; the combo then works with text alone.
  if (base::IconsDataModule) cbGETypeEx->SetImages(base::IconsDataModule->InputMainMenuList);
  FillElementTypeCombo(cbGETypeEx, numerics::etGO);
  // fComboByCode is raised while code moves the selection. Without this test, showing an element's
  // kind could run cbGETypeChange and ask the user to confirm a change nobody made.
  cbGETypeEx->OnChange = [this](TObject* s) {
    if (!fComboByCode) Guarded([&] { cbGETypeChange(s); });
  };
  WireComboBox(cbGETypeEx);

  PanelForStretchKey = Make<ui::TPanel>(this, PanelForData, "PanelForStretchKey");
  PanelForStretchKey->SetCaption("");
  PanelForStretchKey->SetBevelOuter(ui::bvNone);
  PanelForStretchKey->SetAlign(ui::alTop);
  PanelForStretchKey->SetHeight(24);
  chkNotStretch = MakeCaptioned<ui::TCheckBox>(
      this, PanelForStretchKey, "chkNotStretch", "не растягивать",
      "Не менять продольный размер элемента при\nназначении силовому элементу и стержню", 6, 3, 130, 18);
  chkNotStretch->OnClick = [this](TObject* s) { Guarded([&] { chkNotStretchClick(s); }); };
  chkTop = MakeCaptioned<ui::TCheckBox>(this, PanelForStretchKey, "chkTop", "верх",
                                        "Выбор: к верхней или нижней части биполярного элемента относится данный ГЭ",
                                        140, 3, 80, 18);
  chkTop->OnClick = [this](TObject* s) { Guarded([&] { chkTopClick(s); }); };
  // Stays hidden until SetGeForBilink(true) is called with an element present.
  PanelForStretchKey->SetVisible(false);

  pcGE = Make<ui::TPageControl>(this, PanelForData, "pcGE");
  pcGE->SetAlign(ui::alClient);
  tsParameters = pcGE->AddPage("Параметры");
  tsParameters->SetName("tsParameters");
  tsColors = pcGE->AddPage("Цвета");
  tsColors->SetName("tsColors");
  tsPosition = pcGE->AddPage("Положение ГЭ");
  tsPosition->SetName("tsPosition");
  tsMaterial = pcGE->AddPage("Материал");
  tsMaterial->SetName("tsMaterial");
  tsTexture = pcGE->AddPage("Текстуры");
  tsTexture->SetName("tsTexture");
  tsExternalNormal = pcGE->AddPage("Внешняя нормаль");
  tsExternalNormal->SetName("tsExternalNormal");
  pcGE->OnChange = [this](TObject* s) { Guarded([&] { pcGEChange(s); }); };

  // ---- colours
  PanelColor = Make<ui::TPanel>(this, tsColors, "PanelColor");
  PanelColor->SetCaption("");
  PanelColor->SetBevelOuter(ui::bvNone);
  PanelColor->SetBounds(0, 0, 330, 56);
  PanelDiffuse = Make<ui::TPanel>(this, PanelColor, "PanelDiffuse");
  PanelSpecular = Make<ui::TPanel>(this, PanelColor, "PanelSpecular");
  ui::TPanel* panels[2] = {PanelDiffuse, PanelSpecular};
  const char* labels[2] = {"Диффузный", "Отраженный"};
  for (int i = 0; i < 2; ++i) {
    // Tag 1 means diffuse and 2 specular. PanelColorClick picks the material colour by it, and
    // PanelColorMouseDown passes it to the menu through AssignTag.
    panels[i]->Tag = i + 1;
    panels[i]->SetCaption("");
    panels[i]->SetBevelOuter(ui::bvLowered);
    panels[i]->SetBounds(8 + 160 * i, 22, 60, 26);
    panels[i]->OnClick = [this](TObject* s) { Guarded([&] { PanelColorClick(s); }); };
    panels[i]->OnMouseDown = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      Guarded([&] { PanelColorMouseDown(s, b, sh, x, y); });
    };
    MakeLabel(this, PanelColor, std::string("lb") + (i ? "Specular" : "Diffuse"), labels[i], 8 + 160 * i, 4, 150);
  }
  rgVisibleSide = Make<ui::TRadioGroup>(this, tsColors, "rgVisibleSide");
  rgVisibleSide->SetCaption("Видимая сторона");
  for (const char* item : {"Обе", "Передн.", "Задняя"}) rgVisibleSide->Items().Add(item);
  rgVisibleSide->SetColumns(3);
  // Placed one pixel below PanelColor: 0 + 56 + 1 = 57, so with its height of 44 it ends at 101,
  // above the label at 108.
  rgVisibleSide->SetBounds(4, PanelColor->Top() + PanelColor->Height() + 1, 322, 44);
  rgVisibleSide->OnClick = [this](TObject* s) { Guarded([&] { rgVisibleSideClick(s); }); };
  MakeLabel(this, tsColors, "lbStdColors", "Назначить цвет из списка:", 8, 108, 200);
  cbStdColors = Make<base::TZQComboBoxEx>(this, tsColors, "cbStdColors");
  cbStdColors->SetStyle(ui::csDropDownList);
  cbStdColors->SetBounds(8, 126, 316, 22);
  auto* swatches = new ui::TImageList(this);
  swatches->SetSize(16, 16);
  // Swatches are added in table order, so image i belongs to item i added below.
  for (int i = 0; i < 14; ++i) swatches->Add(Swatch(i));
  cbStdColors->SetImages(swatches);
  for (int i = 0; i < 14; ++i) cbStdColors->AddItem(base::LocalisedStrings(TextFirstColor + i), i);
  cbStdColors->SetItemIndex(-1);
  // The NewDataInit test sits here because StdColor itself has none.
  cbStdColors->OnChange = [this](TObject* s) {
    if (!NewDataInit) Guarded([&] { StdColor(s); });
  };
  chkHide = MakeCaptioned<ui::TCheckBox>(this, tsColors, "chkHide", "Скрыть", "", 8, 154, 150, 18);
  chkHide->OnClick = [this](TObject* s) { Guarded([&] { chkHideClick(s); }); };
  btnAssignColorToAll = MakeCaptioned<ui::TButton>(this, tsColors, "btnAssignColorToAll", "Назначить всем ГЭ",
                                                   "Назначить цвет элемента всем ГЭ данного ГО", 8, 176, 316, 24);
  btnAssignColorToAll->OnClick = [this](TObject* s) { Guarded([&] { btnAssignColorToAllClick(s); }); };
  chkWired = MakeCaptioned<ui::TCheckBox>(this, tsColors, "chkWired", "Проволочный", "", 8, 206, 150, 18);
  chkWired->OnClick = [this](TObject* s) { Guarded([&] { chkWiredClick(s); }); };
  seLineWidth = Make<base::TZqRXSpinEdit>(this, tsColors, "seLineWidth");
  seLineWidth->SetMinValue(1);
  seLineWidth->SetMaxValue(20);
  seLineWidth->SetHint("Толщина линий при отрисовке проволочных элементов");
  seLineWidth->ShowHint = true;
  seLineWidth->SetBounds(8, 228, 316, 22);
  WireSpinEdit(seLineWidth);
  PanelRenderMode = MakeCaptioned<ui::TPanel>(this, tsColors, "PanelRenderMode", "", "", 8, 256, 316, 26);
  cbRenderMode = Make<ui::TComboBox>(this, PanelRenderMode, "cbRenderMode");
  cbRenderMode->SetStyle(ui::csDropDownList);
  for (const char* item : {"Как у окна", "Сплошной", "Проволочный", "Прозрачный", "Невидимый"})
    cbRenderMode->Items().Add(item);
  cbRenderMode->SetBounds(0, 2, 316, 22);
  PanelRenderMode->SetVisible(false);
  // Keeps equal margins on both sides: a control at Left 8 on a page 332 wide gets 332 - 16 = 316.
  // Widths never fall below 40. CheckColorControls also calls this handler directly.
  tsColors->OnResize = [this](TObject*) {
    const int w = tsColors->ClientWidth();
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{seLineWidth, cbStdColors, btnAssignColorToAll})
      c->SetWidth(std::max(40, w - 2 * c->Left()));
    rgVisibleSide->SetWidth(std::max(40, w - 8));
  };

  // ---- position
  PositionForm = new TPositionForm(this);
  PositionForm->PanelData->SetParent(tsPosition);
  PositionForm->PanelData->SetAlign(ui::alClient);
  PositionForm->Panel1->SetVisible(false);
  // An edit in the position form marks the element itself as well as this form, since the position
  // form works on the element's own ElementPosition.
  PositionForm->onRefresh = [this] {
    if (TGraphicElement* ge = GE()) ge->SetModified(true);
    SetModifiedControl(tsPosition);
    SetDataModification(true);
  };
  pmDebug = new ui::TPopupMenu(this);
  pmDebug->SetName("pmDebug");
  miGetPositionOrientation = pmDebug->Items()->AddItem(
      "Скопировать положение и ориентацию в буфер обмена",
      [this](TObject* s) { Guarded([&] { miGetPositionOrientationClick(s); }); });
  miGetPositionOrientation->SetName("miGetPositionOrientation");
  tsPosition->SetPopupMenu(pmDebug);

  // ---- material
  gbSolidType = MakeCaptioned<ui::TGroupBox>(this, tsMaterial, "gbSolidType", "Тип элемента", "", 4, 4, 322, 108);
  rbSolid = MakeCaptioned<ui::TRadioButton>(this, gbSolidType, "rbSolid", "Сплошной (объёмный)", "", 8, 20, 200, 18);
  rbFlat = MakeCaptioned<ui::TRadioButton>(this, gbSolidType, "rbFlat", "Полый, толщина (мм)", "", 8, 48, 160, 18);
  rbWired = MakeCaptioned<ui::TRadioButton>(this, gbSolidType, "rbWired", "Каркас, сечение (мм²)", "", 8, 78, 160, 18);
  // Tags hold the TSolidType value; rbSolidTypeClick casts them back, so they must match the enum.
  rbSolid->Tag = graphics::stSolid;
  rbFlat->Tag = graphics::stCaved;
  rbWired->Tag = graphics::stWired;
  for (ui::TRadioButton* rb : {rbSolid, rbFlat, rbWired})
    rb->OnClick = [this](TObject* s) { Guarded([&] { rbSolidTypeClick(s); }); };
  ceWidth = Make<ui::TRxCalcEdit>(this, gbSolidType, "ceWidth");
  ceWidth->DecimalPlaces = 3;
  ceWidth->DisplayFormat = "0.##";
  ceWidth->SetBounds(170, 46, 146, 22);
  ceWidth->OnChange = [this](TObject* s) { Guarded([&] { ceWidthChange(s); }); };
  ceSection = Make<ui::TRxCalcEdit>(this, gbSolidType, "ceSection");
  ceSection->DecimalPlaces = 3;
  ceSection->DisplayFormat = "0.##";
  ceSection->SetBounds(170, 76, 146, 22);
  ceSection->OnChange = [this](TObject* s) { Guarded([&] { ceSectionChange(s); }); };
  MakeLabel(this, tsMaterial, "lbMaterial", "Материал:", 8, 124, 80);
  cbMaterial = Make<ui::TComboBox>(this, tsMaterial, "cbMaterial");
  cbMaterial->SetStyle(ui::csDropDownList);
  // The item order must match kDensities and the results of MaterialItemOfDensity.
  for (const char* item : {"(неизвестный)", "Дерево", "Алюминий", "Сталь", "Медь"}) cbMaterial->Items().Add(item);
  cbMaterial->SetBounds(90, 120, 234, 22);
  // cbMaterialChange has no NewDataInit test of its own, so the check is made here;
  // SetCurrentDensityText relies on it when it moves the selection.
  cbMaterial->OnChange = [this](TObject* s) {
    if (!NewDataInit) Guarded([&] { cbMaterialChange(s); });
  };
  MakeLabel(this, tsMaterial, "lbDensity", "Плотность:", 8, 152, 80);
  ceDensity = Make<ui::TRxCalcEdit>(this, tsMaterial, "ceDensity");
  ceDensity->DecimalPlaces = 3;
  ceDensity->DisplayFormat = ",0.###";
  ceDensity->SetBounds(90, 148, 234, 22);
  ceDensity->OnChange = [this](TObject* s) { Guarded([&] { ceDensityChange(s); }); };
  // One pixel is left free at the right: on a page 325 wide, cbMaterial at Left 90 becomes 325 - 1
  // - 90 = 234. The two edits inside the group are measured against the group, so the group must
  // be resized first.
  tsMaterial->OnResize = [this](TObject*) {
    const int w = tsMaterial->ClientWidth();
    gbSolidType->SetWidth(std::max(40, w - 2 * gbSolidType->Left()));
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{cbMaterial, ceDensity})
      c->SetWidth(std::max(40, w - 1 - c->Left()));
    for (ui::TControl* c : std::initializer_list<ui::TControl*>{ceWidth, ceSection})
      c->SetWidth(std::max(40, gbSolidType->ClientWidth() - 3 - c->Left()));
  };

  // ---- texture
  cbTextured = MakeCaptioned<ui::TCheckBox>(this, tsTexture, "cbTextured", "Использовать текстуру", "", 8, 8, 200, 18);
  cbTextured->OnClick = [this](TObject* s) { Guarded([&] { cbTexturedClick(s); }); };
  MakeLabel(this, tsTexture, "lbTexture", "Файл текстуры:", 8, 34, 150);
  feTexture = Make<ui::TCustomComboEdit>(this, tsTexture, "feTexture");
  feTexture->SetBounds(8, 52, 230, 22);
  feTexture->SetEnabled(false);
  // Only the text field is set here, to the directory and file name joined by a slash; storing the
  // name in the element and loading the texture is the work of feTextureChange.
  feTexture->OnButtonClick = [this](TObject*) {
    Guarded([&] {
      std::string dir = base::LibraryDirectory + "/Graph/Textures";
      std::string name;
      if (base::ShowFileDialog(dir, name, "*.jpg", 1, 0, "", "Текстуры (*.jpg)|*.jpg|Текстуры (*.bmp)|*.bmp"))
        feTexture->SetText(dir + "/" + name);
    });
  };
  feTexture->OnChange = [this](TObject* s) {
    if (!NewDataInit) Guarded([&] { feTextureChange(s); });
  };
  tsTexture->OnResize = [this](TObject*) { feTexture->SetWidth(std::max(40, tsTexture->ClientWidth() - 100)); };

  // ---- outer normals
  cbInvertedNormal = MakeCaptioned<ui::TCheckBox>(this, tsExternalNormal, "cbInvertedNormal", "Инвертировать нормаль",
                                                  "", 8, 8, 200, 18);
  cbInvertedNormal->OnClick = [this](TObject* s) { Guarded([&] { cbInvertedNormalClick(s); }); };
  btnExtNormalUpdate = MakeCaptioned<ui::TButton>(this, tsExternalNormal, "btnExtNormalUpdate", "Обновить",
                                                  "Обновить данные о внешних нормалях", 8, 32, 120, 24);
  btnExtNormalUpdate->OnClick = [this](TObject* s) { Guarded([&] { btnExtNormalUpdateClick(s); }); };

  ColorDialogCAC = new ui::TColorDialog(this);
  ColorDialogCAC->FullOpen = true;
  puAssignToAll = new ui::TPopupMenu(this);
  puAssignToAll->SetName("puAssignToAll");
  miAssignToAll = puAssignToAll->Items()->AddItem("Назначить всем ГЕ",
                                                  [this](TObject* s) { Guarded([&] { miAssignToAllClick(s); }); });
  miAssignToAll->SetName("miAssignToAll");

  // FormCreate
  HaveExplorerNodes = false;
  StdName = "GE";
  DataClass = TGraphicElement::StaticClass();
  pcGE->SetActivePageIndex(0);
  // -1 means no element has been shown yet, so the first SetCurrentData does not repaint the view.
  OldPageIndex = -1;
  CanNameVisible = false;
  edName->SetVisible(false);
  lbName->SetVisible(false);
  OnStartDeleting = [this](model::TBasicElement*, bool) {
    // The sub-form lets go of the element before it goes.
    if (CurrentForm && GEType() == TGrElementKind::POLYGON) CurrentForm->ReplaceCurrentData(nullptr);
  };
  // Clears the selection under the flag so that cbGETypeChange does not run.
  fComboByCode = true;
  cbGETypeEx->SetItemIndex(-1);
  fComboByCode = false;
  tsTexture->SetTabVisible(true);
  tsExternalNormal->SetTabVisible(true);
  // While the 3D view draws only the element shown, an element picked there
  // becomes this form's current one.
  if (IEditorHost* view = aWindow(); view && !view->GetDrawFull() && fDataOwner) {
    // The hooked model is kept separately so that the destructor unhooks the same object, whatever
    // fDataOwner is by then.
    fHookedModel = fDataOwner;
    // The previous handler is saved both for restoring and for passing on elements this form does
    // not take, see ShowActiveElement.
    fOldShowActiveElement = fHookedModel->OnShowActiveElement;
    // A named functor rather than a lambda: the destructor has to recognise it with
    // target<TActiveElementHook>() and compare its Form.
    fHookedModel->OnShowActiveElement = TActiveElementHook{this};
  }
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    // caFree makes closing delete the form, so the combos are cleared here while the controls
    // still exist, with the kind handler held off by fComboByCode.
    Action = ui::caFree;
    SetDestroying(true);
    fComboByCode = true;
    cbStdColors->SetItemIndex(-1);
    cbGETypeEx->SetItemIndex(-1);
    fComboByCode = false;
  };
}

TGrEForm::~TGrEForm() {
  MarkDestroying();
  // Set before the cleanup below: it stops SetExternalNormalDisplay from repainting and makes
  // FreeRetiredForms delete forms that are still busy.
  fDestroying = true;
  if (fHookedModel) {
    const auto* hook = fHookedModel->OnShowActiveElement.target<TActiveElementHook>();
    // The saved handler goes back only if the installed one is still this form's. If another
    // handler has been put on since, overwriting it would drop it.
    if (hook && hook->Form == this) fHookedModel->OnShowActiveElement = fOldShowActiveElement;
  }
  // ExternalNormalDisplay is shared state outside the form, so it is switched off here; otherwise
  // normals would stay on after the form is gone.
  SetExternalNormalDisplay(false);
  if (CurrentForm) {
    TDataForm* form = CurrentForm;
    // Cleared before the deletion so that nothing called back during it can reach the form through
    // CurrentForm.
    CurrentForm = nullptr;
    form->SetDestroying(true);
    delete form;
  }
  FreeRetiredForms();
}

// ---------------------------------------------------------------- state

TGraphicObject* TGrEForm::GO() const {
  // Three sources in order: the object edited by the owner form, then fGrObject, then the object
  // that owns the current element. The result is null when none of them applies.
  if (OwnerForm)
    if (auto* go = dynamic_cast<TGraphicObject*>(OwnerForm->cData())) return go;
  if (fGrObject) return fGrObject;
  TGraphicElement* ge = GE();
  return ge ? ge->GetGrObjectOwner() : nullptr;
}

TGraphicElement* TGrEForm::GE() const { return dynamic_cast<TGraphicElement*>(fData); }

// A kind outside the list has no item, so its text is read from the placeholder that
// ShowKindInCombo set.
std::string TGrEForm::KindText() const {
  const int i = cbGETypeEx->ItemIndex();
  return i >= 0 ? cbGETypeEx->Items()[i] : cbGETypeEx->Combo()->placeholderText().toStdString();
}

void TGrEForm::ShowKindInCombo(int Value) {
  // The flag spans both branches, since either may change the index. ASC is not among the items:
  // the selection is cleared and the placeholder shows its name; any other kind without an item
  // shows blank.
  fComboByCode = true;
  if (Value >= 0 && Value < cbGETypeEx->Items().Count()) {
    cbGETypeEx->SetItemIndex(Value);
  } else {
    cbGETypeEx->SetItemIndex(-1);
    cbGETypeEx->Combo()->setPlaceholderText(Value == TGrElementKind::ASC ? "ASC" : "");
  }
  fComboByCode = false;
}

void TGrEForm::CloseSubForm() {
  // Detaches the sub-form and deletes it, unless its Busy count is above zero. A busy form is only
  // hidden and parked in RetiredForms, because deleting it would pull the object from under code
  // that still uses it; FreeRetiredForms removes it later.
  if (!CurrentForm) return;
  TDataForm* form = CurrentForm;
  // Cleared first, so that the calls below no longer see the outgoing form as current.
  CurrentForm = nullptr;
  form->SetDestroying(true);
  // Only the reference sub-form switches the material page off.
  SetColorEnabled(true);
  if (auto* sub = dynamic_cast<TGESubForm*>(form); sub && sub->Busy > 0) {
    form->PanelData->SetVisible(false);
    RetiredForms.push_back(form);
    return;
  }
  delete form;
}

// Called on each SetCurrentData and from the destructor. Forms still busy are kept for a later
// pass, except during destruction, when all are deleted.
void TGrEForm::FreeRetiredForms() {
  for (size_t i = 0; i < RetiredForms.size();) {
    auto* sub = dynamic_cast<TGESubForm*>(RetiredForms[i]);
    if (sub && sub->Busy > 0 && !fDestroying) {
      ++i;
      continue;
    }
    delete RetiredForms[i];
    // Erasing moves the next form into place i, so the index is not advanced here.
    RetiredForms.erase(RetiredForms.begin() + long(i));
  }
}

// Reloads the controls from the current element, for instance after its solid type has changed and
// other edits must be enabled. Does nothing without an element.
void TGrEForm::ShowAgain() {
  TGraphicElement* ge = GE();
  if (!ge) return;
  // The old value is restored instead of false, because this can run inside another load that
  // still needs the handlers quiet.
  const bool was = NewDataInit;
  NewDataInit = true;
  try {
    model::TBasicElement* keep = fData;
    fData = nullptr;  // the list form shows an element only when it is another
    SetCurrentData(keep);
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
}

// Common end of the edit handlers. The control is recorded before the modification is reported,
// and may be null when no single control made the change. The element must already hold the new
// value, since SetDataModification recalculates it.
void TGrEForm::Modified(ui::TControl* Control) {
  SetModifiedControl(Control);
  SetDataModification(true);
}

// ---------------------------------------------------------------- kind

void TGrEForm::SetGEType(int Value) {
  // Brings the combo, the sub-form and the element to one kind, with -1 for none. It serves both
  // loading an element and a change by the user, so it must cope with the element already having
  // the kind while the form still shows another.
  if (Value == fGEType) {
    if (Value == -1 || Value == TGrElementKind::ASC) ShowKindInCombo(Value);
  } else {
    // Closing the old sub-form here leaves CurrentForm null, and that forces a new one below even
    // if the element already carries Value and the comparison with its former kind finds no
    // difference.
    if (fGEType != -1 && CurrentForm) {
      tsParameters->SetVisible(false);
      CloseSubForm();
    }
    fGEType = Value;
    ShowKindInCombo(Value);
  }
  // Puts the combo back after a refused change: with kind 2 shown and item 5 picked, answering No
  // calls SetGEType(2). Value equals fGEType, so nothing above moves the combo, but its index 5
  // differs from 2 and is corrected here.
  if (Value >= 0 && Value != TGrElementKind::ASC && cbGETypeEx->ItemIndex() != Value) ShowKindInCombo(Value);
  pcGE->SetVisible(Value >= 0);
  TGraphicElement* ge = GE();
  if (ge) {
    const int before = ge->GrElementType();
    ge->SetGrElementType(Value);
    // The kind is read back from the element, so an element left without a kind gets no sub-form
    // and never reaches the factory table.
    if (ge->GrElementType() >= 0) {
      if (before != Value || !CurrentForm) {
        tsParameters->SetVisible(false);
        CloseSubForm();
        // Factories are indexed by kind. An empty entry means the kind has no sub-form, and
        // CurrentForm stays null; later code checks for that.
        const TDataFormFactory& make = GEFormFactories()[size_t(Value)];
        if (make) {
          TDataForm* form = make(this);
          // Must precede ReplaceCurrentData: through OwnerForm the sub-form finds the element and
          // passes on its solid types.
          form->OwnerForm = this;
          form->PanelData->SetParent(tsParameters);
          form->PanelData->SetAlign(ui::alClient);
          CurrentForm = form;
        }
      }
      tsTexture->SetTabVisible(Value == TGrElementKind::POLYGON);
      // A kind whose sub-form names no solid types allows all three.
      SetSolidSet(AllSolidTypes);
      if (CurrentForm) CurrentForm->ReplaceCurrentData(ge);
      const int index = DataIndex();
      if (TabsVisible && index >= 0 && index < tcDataList->Tabs().Count())
        tcDataList->Tabs().Put(index, ElementCaption(ge));
      // An element without datelem has not been calculated yet; Modified leads to
      // GetDataGraphElem(true) in SetDataModification. This needs fGEType to be set already, which
      // was done above.
      if (!ge->datelem) Modified(cbGETypeEx);
    }
  } else {
    cbGETypeEx->SetVisible(false);
    if (fGEType == -1)
      cbGETypeEx->Combo()->setPlaceholderText(QString::fromStdString(base::LocalisedStrings(TextNoKind)));
  }
  // Ends the hiding done while sub-forms were exchanged.
  tsParameters->SetVisible(true);
  if (Value >= 0 && CurrentForm) CurrentForm->SetDataHide(false);
}

void TGrEForm::cbGETypeChange(TObject*) {
  TGraphicElement* ge = GE();
  if (!ge) return;
  const int item = cbGETypeEx->ItemIndex();
  // An empty inpelem holds no kind data that could be lost, so no confirmation is asked.
  if (std::holds_alternative<std::monostate>(ge->inpelem)) {
    // A new element takes the kind at once.
    SetModifiedControl(cbGETypeEx);
    SetGEType(item);
    RefreshTabs();
    SetDataIconModified(true);
    return;
  }
  // Picking the kind already shown and stored needs no question; the call only brings the controls
  // into step.
  if (item == fGEType && item == ge->GrElementType()) {
    SetGEType(item);
    return;
  }
  // Asked because the element's existing kind data will be dropped.
  const int answer = base::ShowProgramMessage(base::LocalisedStrings(TextChangeKind), base::mtConfirmation,
                                              {base::mbYes, base::mbNo}, 0, false);
  if (answer != platform::mrYes) {
    // fGEType still holds the old kind, so this returns the combo to it and leaves the element's
    // kind as it was.
    SetGEType(fGEType);
    return;
  }
  // The kind's data goes; the missing mesh makes the change (SetGEType).
  ge->SetGrElementType(item);
  // The element already has the new kind, so the exchange of sub-forms is triggered by fGEType
  // still being the old one.
  SetGEType(item);
  RefreshTabs();
  SetDataIconModified(true);
}

// ---------------------------------------------------------------- binding

void TGrEForm::SetCurrentData(model::TBasicElement* Value) {
  // Parked sub-forms that have finished their work since are deleted at this point.
  FreeRetiredForms();
  // With no element loaded and another graphic object than last time, the tab captions may belong
  // to the former object.
  if (!fData && GO() != geOwner) RefreshTabs();
  // The base call sets fData, which GE() reads, so everything below must follow it. The name
  // controls are hidden again afterwards.
  TDataListForm::SetCurrentData(Value);
  edName->SetVisible(false);
  lbName->SetVisible(false);
  TGraphicElement* ge = GE();
  // While NewDataInit is set, filling the controls does not write back to the element or mark it
  // modified. The former value is restored on both exits, since loads can nest.
  const bool was = NewDataInit;
  NewDataInit = true;
  try {
    if (ge) {
      geOwner = GO();
      cbGETypeEx->SetVisible(true);
      lbElementType->SetVisible(true);
      // Comes before the material controls are filled: it creates the sub-form, and SetSolidSet
      // may alter SolidType to one the kind allows, which the radio buttons below then show.
      SetGEType(ge->GrElementType());
      TGraphicObject* go = ge->GetGrObjectOwner();
      // The normals page is offered only for objects used as a Z surface. Without an owning object
      // its state is left alone.
      if (go) tsExternalNormal->SetTabVisible(go->IsUsedAsZSurface());
      cbInvertedNormal->SetChecked(ge->NegNormal);
      chkHide->SetChecked(ge->Hide);
      SetGeForBilink(go && go->goForBiLink);
      seLineWidth->SetValue(ge->LineWidth);
      rgVisibleSide->SetItemIndex(int(ge->fGLVisibleSide));
      chkWired->SetChecked(ge->fWired);
      tsTexture->SetTabVisible(ge->GrElementType() == TGrElementKind::POLYGON);
      cbTextured->SetChecked(ge->fTextured);
      feTexture->SetEnabled(ge->fTextured);
      // Shown in quotes, which feTextureChange strips again, so the round trip leaves the stored
      // name unchanged: wood.jpg appears as "wood.jpg". An empty name is shown without quotes.
      feTexture->SetText(ge->TextureFileName.empty() ? std::string() : "\"" + ge->TextureFileName + "\"");
      SetColorData();
      ceDensity->SetValue(ge->Density);
      // The material is not stored; it is worked out from the density each time.
      SetCurrentDensityText();
      rbSolid->SetChecked(ge->SolidType == graphics::stSolid);
      rbFlat->SetChecked(ge->SolidType == graphics::stCaved);
      rbWired->SetChecked(ge->SolidType == graphics::stWired);
      ceWidth->SetValue(ge->SurfaceWidth);
      ceWidth->SetEnabled(ge->SolidType == graphics::stCaved);
      ceSection->SetValue(ge->WireSection);
      ceSection->SetEnabled(ge->SolidType == graphics::stWired);
      // Passes a plain pointer to the element's own position; ownership stays with the element.
      if (ge->ElementPosition) PositionForm->SetPosition(ge->ElementPosition.get());
      chkNotStretch->SetChecked(ge->CannotStretch);
      // SetGeForBilink above judged this by the check box before it was updated, so visibility is
      // set again from the element.
      chkTop->SetVisible(ge->CannotStretch);
      chkTop->SetChecked(ge->OnTop);
      CheckColorControls();
      RefreshTabs();
      SetNodeChildren();
      SyncChildNode();
    } else {
      // Without an element the kind becomes -1, which closes the sub-form and hides the pages and
      // the combo.
      SetGEType(-1);
      SetGeForBilink(false);
    }
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
  if (numerics::TOOList* list = DataList()) {
    const int index = ge ? list->IndexOf(ge) : -1;
    // The list's Tag remembers the index of the current element; it is left alone if the element
    // is not in the list.
    if (index >= 0) list->Tag = index;
    // Repaints only on a move from one shown element to another: from index 0 to 2 it does, but on
    // the first load OldPageIndex is -1 and it does not.
    if (list->Tag != OldPageIndex && OldPageIndex >= 0 && GO())
      if (IEditorHost* view = aWindow()) view->RepaintView();
    OldPageIndex = list->Tag;
  }
}

void TGrEForm::ReplaceData(numerics::TOOList* NewDataList) {
  TDataListForm::ReplaceData(NewDataList);
  // The tabs are recaptioned once the base class has taken over the new list.
  RefreshTabs();
}

void TGrEForm::tcDataListChange(TObject* Sender) {
  TDataListForm::tcDataListChange(Sender);
  SetCurrentDensityText();
}

// Recalculates the current element and flags the object's Z surfaces before the base class reports
// the change. Without a kind there is nothing to calculate, and during destruction the step is
// skipped, but the base call is made in every case.
void TGrEForm::SetDataModification(bool Value) {
  TGraphicElement* ge = GE();
  if (Value && ge && fGEType != -1 && !fDestroying) {
    ge->GetDataGraphElem(true);
    if (TGraphicObject* go = GO()) go->SetNeedRecalcZSurfaces(true);
  }
  TDataListForm::SetDataModification(Value);
}

bool TGrEForm::GetCurrentData(model::TBasicElement* Element) {
  // With no kind or no sub-form there is no input to check, so the answer is true; otherwise the
  // sub-form decides.
  if (fGEType == -1 || !CurrentForm) return true;
  return CurrentForm->GetCurrentData(Element);
}

// ---------------------------------------------------------------- list operations

void TGrEForm::btnAddClick(TObject* Sender) {
  // Recorded before the base call, so the change made there is credited to this button; copying
  // and deleting do the same.
  SetModifiedControl(tbtnAdd);
  TDataListForm::btnAddClick(Sender);
  edName->SetVisible(false);
  lbName->SetVisible(false);
}

void TGrEForm::btnCopyClick(TObject* Sender) {
  SetModifiedControl(tbtnCopy);
  TDataListForm::btnCopyClick(Sender);
  RefreshTabs();
}

void TGrEForm::btnDeleteClick(TObject* Sender) {
  SetModifiedControl(tbtnDelete);
  TDataListForm::btnDeleteClick(Sender);
  // With the list empty the kind is reset, so that the next element's kind counts as a change in
  // SetGEType.
  if (!DataList() || DataList()->Count() == 0) fGEType = -1;
}

void TGrEForm::AddElementStart() {
  // SetGEType hides the combo when there is no element, so it must be shown again before one is
  // added.
  cbGETypeEx->SetVisible(true);
  lbElementType->SetVisible(true);
}

// Returns the image index for an element's node, with 0 for a missing element or one without a
// kind. Kinds in the combo use its icons; ASC lies outside the list and has its own.
int TGrEForm::GetChildType(int Index) {
  TGraphicElement* ge = ElementAt(DataList(), Index);
  if (!ge || ge->GrElementType() < 0) return 0;
  if (ge->GrElementType() < cbGETypeEx->Items().Count()) return cbGETypeEx->ItemImageIndex(ge->GrElementType());
  if (ge->GrElementType() == TGrElementKind::ASC) return IconASC;
  return 0;
}

// Also writes the caption into the element as its name, so calling it is not a pure query. A
// negative kind gives the undefined text and a kind past the end of the combo gives ASC.
std::string TGrEForm::ElementCaption(TGraphicElement* Element) {
  std::string caption;
  const int kind = Element->GrElementType();
  if (kind < 0) caption = base::LocalisedStrings(TextUndefined);
  else if (kind >= cbGETypeEx->Items().Count()) caption = "ASC";
  else caption = cbGETypeEx->Items()[kind];
  Element->SetName(caption);
  return caption;
}

void TGrEForm::RefreshTabs() {
  numerics::TOOList* list = DataList();
  // While tabs and list differ in count, tab i need not belong to element i, so nothing is
  // touched.
  if (!TabsVisible || !list || tcDataList->Tabs().Count() != list->Count()) return;
  for (int i = 0; i < list->Count(); ++i)
    if (TGraphicElement* ge = ElementAt(list, i)) {
      const std::string caption = ElementCaption(ge);
      // Only captions that differ are written, which spares needless tab updates.
      if (tcDataList->Tabs()[i] != caption) tcDataList->Tabs().Put(i, caption);
    }
}

// ---------------------------------------------------------------- solid types, two-body pictures

void TGrEForm::SetSolidSet(TSolidTypeSet Value) {
  // Value is a bit mask: bit t allows TSolidType t. If the element's type is no longer allowed,
  // the lowest allowed one replaces it: Value 6 with a solid element disables rbSolid and switches
  // to stCaved. With no bit set the type stays as it is.
  if (Value == FSolidSet) return;
  FSolidSet = Value;
  rbSolid->SetEnabled(Value & 1);
  rbFlat->SetEnabled(Value & 2);
  rbWired->SetEnabled(Value & 4);
  TGraphicElement* ge = GE();
  if (!ge || (Value & (1 << int(ge->SolidType)))) return;
  for (int t = graphics::stSolid; t <= graphics::stWired; ++t)
    if (Value & (1 << t)) {
      ge->SolidType = graphics::TSolidType(t);
      break;
    }
  rbSolid->SetChecked(ge->SolidType == graphics::stSolid);
  rbFlat->SetChecked(ge->SolidType == graphics::stCaved);
  rbWired->SetChecked(ge->SolidType == graphics::stWired);
  ceWidth->SetEnabled(ge->SolidType == graphics::stCaved);
  ceSection->SetEnabled(ge->SolidType == graphics::stWired);
  // During loading the replacement is made without marking the data modified.
  if (!NewDataInit) Modified(gbSolidType);
}

// Controls the material page only; the colour page is not affected.
void TGrEForm::SetColorEnabled(bool Value) {
  fColorEnabled = Value;
  tsMaterial->SetTabVisible(Value);
}

void TGrEForm::SetGeForBilink(bool Value) {
  fGeForBilink = Value;
  // Without an element the panel stays hidden whatever Value is, though the flag is still stored.
  if (!GE()) {
    PanelForStretchKey->SetVisible(false);
    return;
  }
  PanelForStretchKey->SetVisible(Value);
  chkTop->SetVisible(chkNotStretch->Checked());
}

void TGrEForm::chkNotStretchClick(TObject*) {
  TGraphicElement* ge = GE();
  // The comparison with the stored value, used in the other check box handlers too, keeps a click
  // event without a real change from marking the data modified.
  if (NewDataInit || !ge || chkNotStretch->Checked() == ge->CannotStretch) return;
  ge->CannotStretch = chkNotStretch->Checked();
  chkTop->SetVisible(ge->CannotStretch);
  Modified(chkNotStretch);
}

void TGrEForm::chkTopClick(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit || !ge || chkTop->Checked() == ge->OnTop) return;
  ge->OnTop = chkTop->Checked();
  Modified(chkTop);
}

// ---------------------------------------------------------------- colours

void TGrEForm::SetColorData() {
  TGraphicElement* ge = GE();
  if (!ge) return;
  PanelDiffuse->SetColor(PanelColorOf(ge->Material.Diffuse));
  PanelSpecular->SetColor(PanelColorOf(ge->Material.Specular));
  CheckColorControls();
}

void TGrEForm::CheckColorControls() {
  // The colour controls are hidden for an element that includes another graphic object with two or
  // more elements. An included object with a single element, or one that cannot be found, leaves
  // them visible.
  bool visible = true;
  TGraphicElement* ge = GE();
  if (ge && ge->GrElementType() == TGrElementKind::GO) {
    const auto* rec = std::get_if<graphics::IGORec>(&ge->inpelem);
    TGraphicObject* go = GO();
    TGraphicObject* included = go && rec ? go->IncludedObject(*ge) : nullptr;
    // Second way to find the included object, by its index through the element's owner.
    // OwnerGraphicObjectAt is a settable function and may be empty, so it is tested before the
    // call.
    if (!included && rec && rec->Index >= 0 && graphics::OwnerGraphicObjectAt && ge->GetElOwner())
      included = graphics::OwnerGraphicObjectAt(ge->GetElOwner(), rec->Index);
    visible = !(included && included->GEList.Count() >= 2);
  }
  PanelColor->SetVisible(visible);
  rgVisibleSide->SetVisible(visible);
  btnAssignColorToAll->SetVisible(visible);
  // Lays the page out again after the visibility change.
  if (tsColors->OnResize) tsColors->OnResize(tsColors);
}

void TGrEForm::PanelColorClick(TObject* Sender) {
  auto* panel = dynamic_cast<ui::TPanel*>(Sender);
  TGraphicElement* ge = GE();
  if (NewDataInit || !panel || !ge) return;
  ColorDialogCAC->Color = panel->Color();
  // Cancelling leaves both the panel and the material as they were.
  if (!ColorDialogCAC->Execute()) return;
  panel->SetColor(ColorDialogCAC->Color);
  graphics::TGLColor* target = nullptr;
  switch (panel->Tag) {
    case 1: target = &ge->Material.Diffuse; break;
    case 2: target = &ge->Material.Specular; break;
    case 3: target = &ge->Material.Emission; break;
    case 4: target = &ge->Material.Ambient; break;
    default: return;
  }
  const graphics::TGLColor chosen = graphics::ColorToGLColor(uint32_t(ColorDialogCAC->Color));
  // Only red, green and blue are taken over; the fourth component keeps its value, because the
  // dialog offers no opacity.
  for (int i = 0; i < 3; ++i) (*target)[size_t(i)] = chosen[size_t(i)];
  Modified(panel);
}

void TGrEForm::PanelColorMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState, int, int) {
  auto* panel = dynamic_cast<ui::TPanel*>(Sender);
  // The menu appears on a right click only, and only when there is more than one element to assign
  // to.
  if (!panel || Button != ui::mbRight || !DataList() || DataList()->Count() <= 1) return;
  // The menu handler does not learn which panel was clicked, so the tag is kept for
  // miAssignToAllClick.
  AssignTag = panel->Tag;
  const ui::TPoint p = ui::Screen().CursorPos();
  puAssignToAll->Popup(p.X, p.Y);
}

void TGrEForm::miAssignToAllClick(TObject*) {
  numerics::TOOList* list = DataList();
  if (!list) return;
  // The colour comes from the panel, which shows the current element. As above, the fourth
  // component of every target is kept.
  const ui::TColor color = AssignTag == 2 ? PanelSpecular->Color() : PanelDiffuse->Color();
  if (AssignTag != 1 && AssignTag != 2) return;
  const graphics::TGLColor c = graphics::ColorToGLColor(uint32_t(color));
  for (int i = 0; i < list->Count(); ++i)
    if (TGraphicElement* ge = ElementAt(list, i)) {
      graphics::TGLColor& target = AssignTag == 2 ? ge->Material.Specular : ge->Material.Diffuse;
      for (int k = 0; k < 3; ++k) target[size_t(k)] = c[size_t(k)];
    }
  Modified(nullptr);
}

void TGrEForm::btnAssignColorToAllClick(TObject*) {
  // The loop below uses AssignTag as its working value, so the menu's choice is saved and put back
  // at the end.
  const int kept = AssignTag;
  for (int tag = 1; tag <= 5; ++tag) {
    AssignTag = tag;
    numerics::TOOList* list = DataList();
    // Only tags 1 and 2 have a panel; the rest of the range is passed over.
    if (!list || (tag != 1 && tag != 2)) continue;
    const ui::TColor color = tag == 2 ? PanelSpecular->Color() : PanelDiffuse->Color();
    const graphics::TGLColor c = graphics::ColorToGLColor(uint32_t(color));
    for (int i = 0; i < list->Count(); ++i)
      if (TGraphicElement* ge = ElementAt(list, i)) {
        graphics::TGLColor& target = tag == 2 ? ge->Material.Specular : ge->Material.Diffuse;
        for (int k = 0; k < 3; ++k) target[size_t(k)] = c[size_t(k)];
      }
  }
  AssignTag = kept;
  Modified(btnAssignColorToAll);
}

void TGrEForm::StdColor(TObject*) {
  TGraphicElement* ge = GE();
  if (!ge) return;
  const int item = cbStdColors->ItemIndex();
  // With no item selected the diffuse colour stays as it is and only the copy to specular below
  // takes place.
  if (item >= 0 && item <= 13) {
    for (int k = 0; k < 3; ++k) ge->Material.Diffuse[size_t(k)] = kStdColors[item][k];
    // A listed colour is opaque: unlike the colour dialog, this also overwrites the fourth
    // component, and the copy below carries it into the specular colour.
    ge->Material.Diffuse[3] = 1;
  }
  ge->Material.Specular = ge->Material.Diffuse;
  PanelDiffuse->SetColor(PanelColorOf(ge->Material.Diffuse));
  PanelSpecular->SetColor(PanelColorOf(ge->Material.Specular));
  Modified(cbStdColors);
}

void TGrEForm::rgVisibleSideClick(TObject*) {
  TGraphicElement* ge = GE();
  const int item = rgVisibleSide->ItemIndex();
  // The item index is the enum value, so -1, meaning no selection, must be refused before the
  // cast.
  if (NewDataInit || !ge || item < 0 || item == int(ge->fGLVisibleSide)) return;
  ge->fGLVisibleSide = graphics::TGLVisibleSide(item);
  Modified(rgVisibleSide);
}

void TGrEForm::chkWiredClick(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit || !ge || chkWired->Checked() == ge->fWired) return;
  ge->fWired = chkWired->Checked();
  // Switching the wire mode off also clears hWired, except for a spring, which keeps it.
  if (!ge->fWired && ge->GrElementType() != TGrElementKind::SPRING) ge->hWired = false;
  Modified(chkWired);
}

void TGrEForm::SpinEditChanged(TObject* Sender) {
  // Called for spin edits in general, so the sender is checked, and loading is ignored because
  // seLineWidthChange does not test for it.
  if (Sender == seLineWidth && !NewDataInit) seLineWidthChange(Sender);
}

void TGrEForm::seLineWidthChange(TObject*) {
  TGraphicElement* ge = GE();
  if (!ge) return;
  // Values below 1 are corrected in the control as well as in the element. The width is then
  // rounded to a whole number: 2.6 is stored as 3, and 0.4 as 1.
  if (seLineWidth->Value() <= 1 && seLineWidth->Value() != 1) seLineWidth->SetValue(1);
  const int width = int(std::lround(std::max(1.0, seLineWidth->Value())));
  if (width == ge->LineWidth) return;
  ge->LineWidth = width;
  Modified(seLineWidth);
}

void TGrEForm::chkHideClick(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit || !ge || chkHide->Checked() == ge->Hide) return;
  ge->Hide = chkHide->Checked();
  Modified(chkHide);
}

// ---------------------------------------------------------------- material

void TGrEForm::rbSolidTypeClick(TObject* Sender) {
  auto* rb = dynamic_cast<ui::TRadioButton*>(Sender);
  TGraphicElement* ge = GE();
  // Only the button that has become checked acts; an event from one that lost its mark is ignored.
  if (NewDataInit || !rb || !ge || !rb->Checked()) return;
  if (ge->SolidType == graphics::TSolidType(rb->Tag)) return;
  ge->SolidType = graphics::TSolidType(rb->Tag);
  // Reloads the controls so that just the edit matching the new type is enabled. The change is
  // reported afterwards, when NewDataInit is back to its former value.
  ShowAgain();
  Modified(rb);
}

void TGrEForm::ceWidthChange(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit || !ge) return;
  ge->SurfaceWidth = ceWidth->Value();
  Modified(ceWidth);
}

void TGrEForm::ceSectionChange(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit || !ge) return;
  ge->WireSection = ceSection->Value();
  Modified(ceSection);
}

void TGrEForm::cbMaterialChange(TObject*) {
  TGraphicElement* ge = GE();
  if (!ge) return;
  const int item = cbMaterial->ItemIndex();
  const bool was = NewDataInit;
  // Keeps ceDensityChange from running on the value set here, so the change is stored and reported
  // once, below. Item 3, for instance, puts 7800 in the field; item 0 leaves the density already
  // there.
  NewDataInit = true;
  if (item >= 1 && item <= 4) ceDensity->SetValue(kDensities[item]);
  NewDataInit = was;
  ge->Density = ceDensity->Value();
  Modified(cbMaterial);
}

void TGrEForm::ceDensityChange(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit || !ge) return;
  ge->Density = ceDensity->Value();
  // A typed density moves the material with it: 2750 selects aluminium, 5000 the unknown material.
  SetCurrentDensityText();
  Modified(ceDensity);
}

void TGrEForm::SetCurrentDensityText() {
  TGraphicElement* ge = GE();
  if (!ge) return;
  const bool was = NewDataInit;
  // Without this the new selection would run cbMaterialChange, which would replace a typed 2750 by
  // the nominal 2700.
  NewDataInit = true;
  cbMaterial->SetItemIndex(MaterialItemOfDensity(ge->Density));
  NewDataInit = was;
}

// ---------------------------------------------------------------- texture and normals

void TGrEForm::cbTexturedClick(TObject*) {
  TGraphicElement* ge = GE();
  // Done before the NewDataInit test, so the field follows the check box during loading too.
  feTexture->SetEnabled(cbTextured->Checked());
  if (NewDataInit || !ge || ge->fTextured == cbTextured->Checked()) return;
  ge->fTextured = cbTextured->Checked();
  Modified(cbTextured);
}

void TGrEForm::feTextureChange(TObject*) {
  TGraphicElement* ge = GE();
  if (!ge) return;
  // Accepts the name with or without quotes, since loading shows it quoted and the file dialog
  // sets it plain. The size test prevents a lone quote from counting as both the first and the
  // last one.
  std::string name = Trim(feTexture->Text());
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  if (name == ge->TextureFileName) return;
  ge->TextureFileName = name;
  // Must follow the assignment, as the texture is set up for the new file name.
  ge->InitTexture();
  Modified(feTexture);
}

void TGrEForm::SetExternalNormalDisplay(bool Value) {
  // The flag is shared outside the form, so a repaint is requested only if its value really
  // changes, and not while the form is being destroyed.
  if (graphics::ExternalNormalDisplay == Value) return;
  graphics::ExternalNormalDisplay = Value;
  if (!fDestroying)
    if (IEditorHost* view = aWindow()) view->RepaintView();
}

// Normals are displayed exactly while their page is the active one; moving to another page
// switches them off.
void TGrEForm::pcGEChange(TObject*) { SetExternalNormalDisplay(pcGE->ActivePage() == tsExternalNormal); }

void TGrEForm::btnExtNormalUpdateClick(TObject*) {
  TGraphicElement* ge = GE();
  // Renews the normal data of the whole owning object, not just the current element. Nothing is
  // marked modified.
  if (TGraphicObject* go = ge ? ge->GetGrObjectOwner() : nullptr) go->InitNRZSData();
}

void TGrEForm::cbInvertedNormalClick(TObject*) {
  TGraphicElement* ge = GE();
  if (NewDataInit) return;
  // An element without datelem has no calculated data yet, so its flag is left alone. The change
  // is reported through SetSimpleModified rather than Modified.
  if (ge && ge->datelem && ge->NegNormal != cbInvertedNormal->Checked()) {
    ge->NegNormal = cbInvertedNormal->Checked();
    SetSimpleModified(true);
  }
  if (IEditorHost* view = aWindow()) view->RepaintView();
}

// ---------------------------------------------------------------- the active element

void TGrEForm::TActiveElementHook::operator()(TObject* Sender) const {
  // A sender that is not a model element becomes null, which ShowActiveElement passes on to the
  // previous handler.
  Form->ShowActiveElement(dynamic_cast<model::TBasicElement*>(Sender));
}

void TGrEForm::ShowActiveElement(model::TBasicElement* Item) {
  numerics::TOOList* list = DataList();
  const int index = list && Item ? list->IndexOf(Item) : -1;
  // Elements that are already current or not in this form's list go to the handler that was
  // installed before. One that is taken over here is not passed on.
  if (Item == fData || index < 0) {
    if (fOldShowActiveElement) fOldShowActiveElement(Item);
    return;
  }
  // The switch is a load, not an edit, so handlers stay quiet, and the flag is restored even if an
  // exception passes through.
  const bool was = NewDataInit;
  NewDataInit = true;
  try {
    SetActiveData(index);
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
}

// ---------------------------------------------------------------- clipboard

void TGrEForm::miGetPositionOrientationClick(TObject*) {
  TGraphicElement* ge = GE();
  if (!ge || !ge->ElementPosition) return;
  model::TSymbolicPosition& p = *ge->ElementPosition;
  // The vector is indexed from 1: r[1], r[2] and r[3] are X, Y and Z.
  const numerics::TVector3 r = p.Position();
  const numerics::TQuaternion q = *p.Quaternion();
  std::string text = "Положение:\n";
  text += "  X=" + ShortestFloatText(r[1]) + "\n";
  text += "  Y=" + ShortestFloatText(r[2]) + "\n";
  text += "  Z=" + ShortestFloatText(r[3]) + "\n";
  text += "\nКватернион:\n";
  text += "  X=" + ShortestFloatText(q.q1) + "\n";
  text += "  Y=" + ShortestFloatText(q.q2) + "\n";
  text += "  Z=" + ShortestFloatText(q.q3) + "\n";
  // The scalar part q0 is written last, as W, after the vector part q1 to q3, so the order in the
  // text differs from the numbering of the fields.
  text += "  W=" + ShortestFloatText(q.q0);
  ui::Clipboard().SetAsText(text);
}

}  // namespace zq::forms
