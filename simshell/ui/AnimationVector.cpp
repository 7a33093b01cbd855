/*
 * Keeps an animation vector's settings, its drawn TAVector and its list item in agreement. The
 * data object decides the kind, and the kind decides the picture: the standard arrow, or for a
 * trajectory an own polygon whose vertices are the point buffer that AppendTrajectoryPoint fills.
 * Colour and visibility go through setters that update the field, the drawing and the list item
 * together. The record reader, Assign and the dialog use the same setters, so values from a file
 * or a user meet the same limits.
 */
#include "simshell/ui/AnimationVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphs/base/GraphUtils.h"
#include "model/elements/VectorPictures.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"
#include "simshell/ui/VectorScaleForm.h"

namespace zq::simshell {

namespace {

// Numbers of the dialog titles in the localised strings; Modify chooses between them by the kind.
enum : int { txtVectorDialog = 142, txtTrajectoryDialog = 143 };

}  // namespace

TAnimationVector::TAnimationVector(TObject* Owner) : results::TCustomVariable(Owner) {
  // The base's own fields start empty (the upper filter bound too).
  fFilter_Max = 0;
  // Created before the colour and visibility are set: SetColor passes the colour on to it, and
  // SetVisible returns at once without it, which would leave fVisible at false.
  Vector = std::make_unique<graphics::TAVector>();
  Vector->Owner = this;
  Vector->GO = model::StandardArrowPicture(false);
  fCaption.clear();
  fWasSetCaption = false;
  SetColor(DefaultVectorColor);
  fMaxTrgPointCount = 1000;
  SetVisible(true);
  ListOfVectors.reset();
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("grvar", results::TVariableInfo::StaticClass());
  DepthTest = true;
  vTag = 0;
}

TAnimationVector::~TAnimationVector() {
  // The list item no longer stands for anything.
  if (ui::TListItem* item = Item()) item->Data = nullptr;
  // Goes before the trajectory picture, because its GO may point into that picture.
  Vector.reset();
  fTrajectory.reset();
  ListOfVectors.reset();
}

// The fallback is built on each call, so it follows later changes of name and comment. An empty
// text given to SetCaption still counts as explicit.
std::string TAnimationVector::Caption() const {
  return fWasSetCaption ? fCaption : GetName() + " - " + GetComment();
}

void TAnimationVector::SetCaption(const std::string& Value) {
  fCaption = Value;
  fWasSetCaption = true;
}

// Searches the list on every call instead of keeping a pointer, so items may be moved or removed
// without leaving a stale one here.
ui::TListItem* TAnimationVector::Item() const {
  if (!ListView) return nullptr;
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (ListView->Items(i)->Data == this) return ListView->Items(i);
  return nullptr;
}

int TAnimationVector::VectorIndex() const {
  ui::TListItem* item = Item();
  return item ? item->Index() : -1;
}

void TAnimationVector::SetColor(uint32_t Value) {
  // Tested before anything is changed, so after a refused colour the field, the drawing and the
  // icon still agree on the old one.
  if (!graphs::IsStdColor(ui::TColor(Value))) return;
  fColor = Value;
  if (Vector) Vector->SetColor(Value);
  if (ui::TListItem* item = Item()) item->SetImageIndex(graphs::StdColorToImageIndex(ui::TColor(Value)));
}

void TAnimationVector::SetVisible(bool Value) {
  if (!Vector) return;
  fVisible = Value;
  Vector->Visible = Value;
  if (ui::TListItem* item = Item()) item->SetChecked(Value);
}

// Choosing vtTrajectory builds a new picture each time, even if the vector is a trajectory
// already, so the points collected so far are lost.
void TAnimationVector::SetvType(TAnimVectorType Value) {
  fvType = Value;
  if (Value == vtTrajectory) {
    // A picture of its own: one polygon whose vertices are the points.
    auto go = std::make_unique<graphics::TGraphicObject>(this);
    auto* polygon = new graphics::TGraphicElement(this);
    polygon->SetGrElementType(graphics::TGrElementKind::POLYGON);
    // An empty record, so the point count starts at 0 and the first append finds a buffer.
    polygon->datelem = std::make_unique<graphics::DsplRec>();
    go->GEList.Add(polygon);
    fTrajectory = std::move(go);
    if (Vector) {
      // GO is a plain pointer and may still refer to the picture that the assignment above has
      // just released, so it is redirected at once.
      Vector->GO = fTrajectory.get();
      // Sets the vector's present colour once more, now that GO is the new picture.
      Vector->SetColor(Vector->Color());
    }
  } else if (fTrajectory) {
    // The drawn vector is given the arrow back before the picture it points to is released.
    if (Vector && Vector->GO == fTrajectory.get()) Vector->GO = model::StandardArrowPicture(false);
    fTrajectory.reset();
  }
}

// Lowering the limit does not shorten the buffer by itself; the next AppendTrajectoryPoint does.
void TAnimationVector::SetMaxTrgPointCount(int Value) { fMaxTrgPointCount = std::max(1, Value); }

// Null for the kinds without a trajectory; the buffer methods then report no points or do nothing.
graphics::TGraphicElement* TAnimationVector::Polygon() const {
  return fTrajectory && fTrajectory->GEList.Count() > 0 ? fTrajectory->GEList[0] : nullptr;
}

int TAnimationVector::TrajectoryPointCount() const {
  graphics::TGraphicElement* p = Polygon();
  return p && p->datelem ? p->datelem->npnt : 0;
}

// The pointer leads into the buffer's own storage, so it holds only until the next append or
// clear.
const TVector3* TAnimationVector::TrajectoryPoints() const {
  graphics::TGraphicElement* p = Polygon();
  return p && p->datelem && p->datelem->npnt > 0 ? p->datelem->apnt.data() : nullptr;
}

namespace {

// The buffer's one face: an open polyline through vertices 1 .. n.
void SetOutline(graphics::DsplRec& D) {
  D.npoly = 1;
  D.apoly.resize(1);
  graphics::DpolyRec& face = D.apoly[0];
  face.seite = 0;
  // Entries that already exist hold the right numbers, so only new ones are filled: growing from 2
  // to 3 points adds just the 3 to 1, 2. Vertex numbers start at 1, and a shrinking buffer simply
  // cuts the end.
  const size_t old = face.d_apntp.size();
  face.d_apntp.resize(size_t(D.npnt));
  for (size_t k = old; k < face.d_apntp.size(); ++k) face.d_apntp[k] = int32_t(k + 1);
  face.d_npntp = D.npnt;
}

}  // namespace

void TAnimationVector::AppendTrajectoryPoint(const TVector3& P) {
  graphics::TGraphicElement* polygon = Polygon();
  if (!polygon) return;
  if (!polygon->datelem) polygon->datelem = std::make_unique<graphics::DsplRec>();
  graphics::DsplRec& d = *polygon->datelem;
  // Takes the smaller of the count and the stored points, so the moves below stay inside the
  // vector even if the two disagree.
  int n = std::max(0, std::min(d.npnt, int(d.apnt.size())));
  const int m = std::max(1, fMaxTrgPointCount);
  // With a limit of 3 and A, B, C stored, adding D moves B, C to the front and writes D third. If
  // the limit was lowered from 5 to 3 with A to E stored, D and E move forward and F follows as
  // the third point.
  if (n < m) {
    ++n;
  } else {
    // The newest m - 1 points to the front, in their order.
    std::move(d.apnt.begin() + (n - (m - 1)), d.apnt.begin() + n, d.apnt.begin());
    // Needed only after the limit was lowered; the resize below then drops the surplus points.
    if (m < n) n = m;
  }
  d.apnt.resize(size_t(n));
  d.npnt = n;
  d.apnt[size_t(n - 1)] = P;
  // Comes last because the outline takes its length from npnt.
  SetOutline(d);
}

void TAnimationVector::ClearTrajectory() {
  graphics::TGraphicElement* polygon = Polygon();
  if (!polygon || !polygon->datelem) return;
  graphics::DsplRec& d = *polygon->datelem;
  d.npnt = 0;
  // Swapping with an empty temporary frees the memory, which clear() alone would keep.
  std::vector<TVector3>().swap(d.apnt);
  // Empties the vertex list and also makes sure that face 0, used on the next line, exists.
  SetOutline(d);
  d.apoly[0].d_apntp.shrink_to_fit();
}

void TAnimationVector::SetData(std::unique_ptr<TObject> Value) {
  results::TCustomVariable::SetData(std::move(Value));
  // Removing the data object leaves the kind as it was.
  if (!Data()) return;
  results::TVariableInfo* info = Info();
  // Data without a descriptor counts as having no type and is drawn as a plain arrow. A point
  // descriptor starts an empty trajectory, since SetvType builds a new picture.
  switch (info ? info->GetVectorType() : results::vtNoType) {
    case results::vtPoint:
      SetvType(vtTrajectory);
      break;
    case results::vtVectorSet:
      SetvType(vtSetOfVectors);
      break;
    case results::vtVectorList:
      SetvType(vtListOfVectors);
      break;
    default:
      SetvType(vtVector);
      break;
  }
}

// From here on the vector owns an accepted descriptor, and SetData derives the kind from it. For
// any other element the caller's pointer is set to null.
void TAnimationVector::AddClassVariable(base::TReadWriteElement*& Element) {
  // The descriptor read as the nested record becomes the data object.
  if (dynamic_cast<results::TVariableInfo*>(Element)) SetData(std::unique_ptr<TObject>(Element));
  else Element = nullptr;
}

void TAnimationVector::AfterReadElement(base::TReadWriteElement*&) {}

void TAnimationVector::Assign(const results::TCustomVariable& Source, int Index) {
  results::TCustomVariable::Assign(Source, Index);
  // A source of another variable class gives only what the base assignment copies.
  if (auto* s = dynamic_cast<const TAnimationVector*>(&Source)) {
    SetVisible(s->fVisible);
    SetColor(s->fColor);
    if (Vector && s->Vector) Vector->WayDraw = s->Vector->WayDraw;
  }
}

void TAnimationVector::SaveVarParameters(TStringList& Lines, int SpaceCount) {
  // A negative indent counts as 0; converted to size_t unchecked, it would ask for a huge string.
  const std::string in(size_t(std::max(0, SpaceCount)), ' ');
  char hex[16];
  // Six hexadecimal digits with leading zeros: silver gives color=C0C0C0, and the value 255 gives
  // color=0000FF. ReadParameter reads the same form back.
  std::snprintf(hex, sizeof hex, "%06X", unsigned(fColor));
  Lines.Add(in + "color=" + hex + ";");
  // Written only for a hidden vector, since a new one starts visible.
  if (!fVisible) Lines.Add(in + "visible=false;");
  Lines.Add(in + "maxtrgpointcount=" + std::to_string(fMaxTrgPointCount) + ";");
  if (Vector) {
    if (Vector->WayDraw == 0) Lines.Add(in + "waydraw=originpoint;");
    if (Vector->WayDraw == 1) Lines.Add(in + "waydraw=endpoint;");
  }
  results::TCustomVariable::SaveVarParameters(Lines, SpaceCount);
}

// False means the key is not one of these four. A known key with a bad number still returns true,
// but sets Err and keeps the old value; Err is not touched on success.
bool TAnimationVector::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "color") {
    int32_t e = 0;
    const int32_t c = base::ReadHexValue(Value, e);
    if (e != 0)
      Err = e;
    else
      SetColor(uint32_t(c));
  } else if (Key == "maxtrgpointcount") {
    int32_t e = 0;
    const int32_t n = base::ReadIntegerValue(Value, e);
    if (e != 0)
      Err = e;
    else
      SetMaxTrgPointCount(n);
  } else if (Key == "waydraw") {
    if (Vector && Value == "originpoint") Vector->WayDraw = 0;
    if (Vector && Value == "endpoint") Vector->WayDraw = 1;
  } else if (Key == "visible") {
    // Any text other than exactly "true" hides the vector.
    SetVisible(Value == "true");
  } else {
    return false;
  }
  return true;
}

// The three flags decide only which fields are shown; the values are read from and written to this
// vector alone. Cancel changes nothing.
bool TAnimationVector::Modify(ui::TComponent* Owner, bool MultiSelection, bool VectorsInSelection,
                              bool TrajectoriesInSelection) {
  std::unique_ptr<TVectorParamForm> form(new TVectorParamForm(Owner));
  switch (fvType) {
    case vtTrajectory:
      form->SetCaption(base::LocalisedStrings(txtTrajectoryDialog));
      form->edPointNumber->SetValue(fMaxTrgPointCount);
      form->cbWayDraw->SetVisible(MultiSelection && VectorsInSelection);
      break;
    case vtVector:
    case vtSetOfVectors:
    case vtListOfVectors:
      form->SetCaption(base::LocalisedStrings(txtVectorDialog));
      form->Label2->SetVisible(false);
      form->edPointNumber->SetVisible(MultiSelection && TrajectoriesInSelection);
      if (form->edPointNumber->Visible()) form->edPointNumber->SetValue(fMaxTrgPointCount);
      break;
    default:
      break;
  }
  form->SetSelectedColor(fColor);
  form->cbWayDraw->SetChecked(Vector && Vector->WayDraw == 1);
  const bool ok = form->ShowModal() == ui::mrOk;
  if (ok) {
    SetColor(form->SelectedColor());
    // Only visible fields are read back, so a setting the user could not see keeps its value.
    if (form->edPointNumber->Visible()) SetMaxTrgPointCount(int(std::lround(form->edPointNumber->Value())));
    if (form->cbWayDraw->Visible() && Vector) Vector->WayDraw = form->cbWayDraw->Checked() ? 1 : 0;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The settings dialog

TVectorParamForm::TVectorParamForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("VectorParamForm");
  SetCaption("Настройки");
  SetBorderStyle(ui::bsDialog);
  Position = ui::poOwnerFormCenter;
  SetClientSize(300, 150);
  Panel = new ui::TPanel(this);
  Panel->SetName("Panel");
  Panel->SetParent(this);
  Panel->SetAlign(ui::alTop);
  Panel->SetHeight(104);
  Panel->SetCaption("");
  auto label = [this](const char* Name, const char* Caption, int Top) {
    auto* l = new ui::TLabel(this);
    l->SetName(Name);
    l->SetParent(Panel);
    l->SetCaption(Caption);
    l->SetBounds(10, Top, 170, 16);
    return l;
  };
  Label1 = label("Label1", "Цвет", 14);
  ColorComboBox = new ui::TComboBoxEx(this);
  ColorComboBox->SetName("ColorComboBox");
  ColorComboBox->SetParent(Panel);
  ColorComboBox->SetBounds(190, 10, 100, 22);
  fImages = new ui::TImageList(this, 16, 16);
  ColorComboBox->SetImages(fImages);
  // Images, box entries and fColors grow together in one order, so the index of an entry is also
  // the index of its colour; SelectedColor relies on this.
  for (ui::TColor c : graphs::StdColors()) {
    ui::TBitmap b(16, 16);
    b.Canvas().Brush.Color = c;
    b.Canvas().Brush.Style = ui::bsSolid;
    b.Canvas().FillRect({0, 0, 16, 16});
    ColorComboBox->AddItem("", fImages->Add(b));
    fColors.push_back(uint32_t(c));
  }
  Label2 = label("Label2", "Число точек в траектории", 44);
  edPointNumber = new ui::TRxSpinEdit(this);
  edPointNumber->SetName("edPointNumber");
  edPointNumber->SetParent(Panel);
  edPointNumber->SetBounds(190, 40, 100, 22);
  edPointNumber->SetValueType(ui::vtInteger);
  edPointNumber->SetDecimal(0);
  edPointNumber->SetMinValue(10);
  edPointNumber->SetMaxValue(10000);
  cbWayDraw = new ui::TCheckBox(this);
  cbWayDraw->SetName("cbWayDraw");
  cbWayDraw->SetParent(Panel);
  cbWayDraw->SetCaption("Стрелка вектора в точке приложения");
  cbWayDraw->SetAlign(ui::alBottom);
  cbWayDraw->SetHeight(24);
  ButtonOk = DialogButton(*this, "ButtonOk", "OK", ui::mrOk, 124, 116);
  btnCancel = DialogButton(*this, "btnCancel", "Отменить", ui::mrCancel, 210, 116);
}

// Without a selection the index is -1 and the default silver is returned.
uint32_t TVectorParamForm::SelectedColor() const {
  const int i = ColorComboBox->ItemIndex();
  return i >= 0 && size_t(i) < fColors.size() ? fColors[size_t(i)] : DefaultVectorColor;
}

void TVectorParamForm::SetSelectedColor(uint32_t Value) {
  auto it = std::find(fColors.begin(), fColors.end(), Value);
  if (it == fColors.end()) {
    ui::TBitmap b(16, 16);
    b.Canvas().Brush.Color = ui::TColor(Value);
    b.Canvas().FillRect({0, 0, 16, 16});
    ColorComboBox->AddItem("", fImages->Add(b));
    fColors.push_back(Value);
    // push_back may have moved the storage, so the iterator from the search can no longer be used
    // and is taken anew.
    it = fColors.end() - 1;
  }
  ColorComboBox->SetItemIndex(int(it - fColors.begin()));
}

}  // namespace zq::simshell
