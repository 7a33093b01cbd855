/*
 * Edits a force with three force and three moment components, given either by expressions or by a
 * text file whose bare name is stored, and previews both as curves. Binding copies the force into
 * the controls under NewDataInit; the handlers fetch the force anew through Force(), store the
 * edit in it and mark the data modified. One component index from 0 to 5 links the fields, check
 * boxes, captions and stored values, forces first and moments after. A chosen file is copied into
 * the model's folder before its name is stored. The expression preview uses the shared global
 * parser and clears it on leaving.
 */
#include "forms/forces/AFrcForm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "forms/BodyDropDown.h"
#include "forms/TwoBodyControls.h"
#include "forms/joints/FormControls.h"
#include "forms/joints/JointFormServices.h"
#include "model/elements/DyxInp.h"
#include "model/elements/Identifiers.h"
#include "model/forces/AppliedForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

// The order is that of the component index, since both previews take their captions from here by
// that index.
const char* const AppliedForceComponentNames[6] = {"FX", "FY", "FZ", "MX", "MY", "MZ"};

using controls::Make;
using controls::MakeLabel;

namespace {

constexpr int TextCopyFailed = 1552;
constexpr int TextReplaceFile = 563;
// More points than this per preview curve fall back to a hundred steps.
constexpr long long MaxPreviewPoints = 1000000;

ui::TSpeedButton* MakeSpeedButton(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                                  const std::string& Caption, const std::string& Hint, int Left, int Top) {
  auto* b = controls::MakeCaptioned<ui::TSpeedButton>(Owner, Parent, Name, Caption, Hint, Left, Top, 26, 24);
  return b;
}

// Trims as well as lowering, so " F.TXT" and "f.txt" compare equal.
std::string Lower(const std::string& S) { return LowerCase(Trim(S)); }

// Resolved paths are compared first, which also works for a target that does not exist yet. If
// they differ or cannot be resolved, the expanded names are compared without regard to case, so
// /m/F.txt and /m/f.txt count as one file.
bool SameFile(const std::string& A, const std::string& B) {
  std::error_code e1, e2;
  const auto a = std::filesystem::weakly_canonical(A, e1);
  const auto b = std::filesystem::weakly_canonical(B, e2);
  if (!e1 && !e2 && a == b) return true;
  return Lower(ExpandFileName(A)) == Lower(ExpandFileName(B));
}

bool SameContent(const std::string& A, const std::string& B) {
  std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
  // A file that cannot be opened counts as different, which makes the caller ask before replacing
  // it.
  if (!a || !b) return false;
  return std::string(std::istreambuf_iterator<char>(a), {}) == std::string(std::istreambuf_iterator<char>(b), {});
}

}  // namespace

TAFrcForm::TAFrcForm(ui::TComponent* Owner) : TbiBdbiPtForm(Owner, numerics::etAFrc) {
  SetName("AFrcForm");
  StdName = "GFrc";
  DataClass = model::TAFrc::StaticClass();

  // ---- the reference body, below the body row
  PanelBodyRef = MakeTopPanel(this, PanelHeader, "PanelBodyRef", PanelHeader->Height() + 50, 26);
  lbBodyRef = MakeLabel(this, PanelBodyRef, "lbBodyRef", "Задать в СК тела", 6, 5, 140);
  ceBodyRef = Make<ui::TComboEdit>(this, PanelBodyRef, "ceBodyRef");
  // Number 3 stands for the reference body; SelectBody handles that index itself and leaves the
  // others to the inherited form.
  ceBodyRef->Tag = 3;
  ceBodyRef->SetReadOnly(true);
  ceBodyRef->SetHint("Система координат, в которой представлена сила");
  ceBodyRef->ShowHint = true;
  ceBodyRef->SetBounds(150, 2, 140, 21);
  // The reference body can be chosen here (the force's frame).
  ceBodyRef->OnButtonClick = [this](TObject* s) { Guarded([&] { ceBody1ButtonClick(s); }); };
  // The field is read-only, so a click on the text opens the choice just as the button does.
  ceBodyRef->OnClick = [this](TObject* s) { Guarded([&] { ceBody1ButtonClick(s); }); };
  ceBodyRef->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) {
    Guarded([&] { ceBody1KeyDown(s, k, sh); });
  };
  PanelBodyRef->SetVisible(false);

  // ---- the kind of data
  rgFrcType = Make<ui::TRadioGroup>(this, PanelForData, "rgFrcType");
  rgFrcType->SetCaption("Способ задания");
  rgFrcType->Items().Add("Выражение");
  rgFrcType->Items().Add("Файл");
  rgFrcType->SetColumns(2);
  rgFrcType->SetAlign(ui::alTop);
  rgFrcType->SetHeight(44);
  rgFrcType->OnClick = [this](TObject* s) { Guarded([&] { rgFrcTypeClick(s); }); };

  // ---- expressions
  PanelFrc = Make<ui::TPanel>(this, PanelForData, "PanelFrc");
  PanelFrc->SetCaption("");
  PanelFrc->SetBevelOuter(ui::bvNone);
  PanelFrc->SetAlign(ui::alTop);
  // Top-aligned panels stack by their top, so 1000 here and 2000 for the file panel keep both
  // below the type group, in this order.
  PanelFrc->SetTop(1000);
  PanelFrc->SetHeight(226);
  Label3 = MakeLabel(this, PanelFrc, "Label3", "Сила:", 6, 4, 120);
  base::TZqEdit** edits[6] = {&edFX, &edFY, &edFZ, &edMX, &edMY, &edMZ};
  static const char* names[6] = {"edFX", "edFY", "edFZ", "edMX", "edMY", "edMZ"};
  static const char* captions[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
  for (int i = 0; i < 6; ++i) {
    // The moment rows sit 22 lower to leave room for their heading: Fz with i = 2 is at 74, Mx
    // with i = 3 at 122.
    const int top = 22 + i * 26 + (i >= 3 ? 22 : 0);
    MakeLabel(this, PanelFrc, std::string("lb") + captions[i], captions[i], 6, top + 4, 30);
    auto* e = Make<base::TZqEdit>(this, PanelFrc, names[i]);
    // The fields reach the form's right edge and keep their distance to it.
    e->SetBounds(40, top, PanelFrc->ClientWidth() - 48, 22);
    e->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
    // Tags 7 to 12 mark the components; edConstExprExit subtracts 7 to get the index back.
    e->Tag = 7 + i;
    WireExprEdit(e, base::etGeneralExpression);
    *edits[i] = e;
  }
  Label4 = MakeLabel(this, PanelFrc, "Label4", "Момент:", 6, 22 + 3 * 26 + 4, 120);
  const int row = 22 + 6 * 26 + 26;
  btnVisualize = MakeSpeedButton(this, PanelFrc, "btnVisualize", "~", "Отобразить в виде графиков", 6, row);
  btnVisualize->OnClick = [this](TObject* s) { Guarded([&] { btnVisualizeClick(s); }); };
  // The button row starts at 204 and the button is 24 high, so the panel grows from 226 to 230 to
  // hold it.
  PanelFrc->SetHeight(std::max(PanelFrc->Height(), btnVisualize->Top() + btnVisualize->Height() + 2));
  MakeLabel(this, PanelFrc, "Label2", "T=", 40, row + 4, 20);
  edT = controls::MakeCaptioned<ui::TEdit>(this, PanelFrc, "edT", "", "Максимальное время (c) для графиков", 60, row,
                                            70, 22);
  edT->SetText("10");
  edT->OnExit = [this](TObject* s) { Guarded([&] { edTExit(s); }); };
  // Return applies the value through the same handler as leaving the field.
  edT->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { edTExit(s); });
  };
  MakeLabel(this, PanelFrc, "Label5", "dT=", 140, row + 4, 26);
  edDT = controls::MakeCaptioned<ui::TEdit>(this, PanelFrc, "edDT", "", "Шаг точек на графиках", 168, row, 70, 22);
  edDT->SetText("0.01");
  edDT->OnExit = [this](TObject* s) { Guarded([&] { edDTExit(s); }); };
  edDT->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { edDTExit(s); });
  };

  // ---- file
  PanelForFileName = Make<ui::TPanel>(this, PanelForData, "PanelForFileName");
  PanelForFileName->SetCaption("");
  PanelForFileName->SetBevelOuter(ui::bvNone);
  PanelForFileName->SetAlign(ui::alTop);
  PanelForFileName->SetTop(2000);
  PanelForFileName->SetHeight(150);
  FilenameEdit = Make<ui::TComboEdit>(this, PanelForFileName, "FilenameEdit");
  // The field ends 36 short of the right edge and the draw button begins 32 short of it, which
  // leaves a gap of 4.
  FilenameEdit->SetBounds(6, 4, PanelForFileName->ClientWidth() - 42, 22);
  FilenameEdit->SetAnchors({ui::akLeft, ui::akTop, ui::akRight});
  FilenameEdit->HelpContext = 4077;
  FilenameEdit->SetHint("Обзор");
  FilenameEdit->OnButtonClick = [this](TObject* s) { Guarded([&] { FilenameEditButtonClick(s); }); };
  FilenameEdit->OnExit = [this](TObject* s) { Guarded([&] { FilenameEditExit(s); }); };
  FilenameEdit->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { FilenameEditExit(s); });
  };
  btnDrawFile = MakeSpeedButton(this, PanelForFileName, "btnDrawFile", "~", "Отобразить в виде графика",
                                PanelForFileName->ClientWidth() - 32, 3);
  btnDrawFile->SetAnchors({ui::akTop, ui::akRight});
  btnDrawFile->OnClick = [this](TObject* s) { Guarded([&] { btnDrawFileClick(s); }); };
  chklbComponents = Make<ui::TCheckListBox>(this, PanelForFileName, "chklbComponents");
  // The order must match the component index, because check box i is stored in ForceInFile[i].
  for (const char* c : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"}) chklbComponents->Items().Add(c);
  chklbComponents->SetBounds(6, 32, 120, 110);
  chklbComponents->OnClickCheck = [this](TObject* s) { Guarded([&] { chklbComponentsClickCheck(s); }); };
  PanelForFileName->SetVisible(false);
  lbBody1->SetVisible(false);
}

// Gives null when nothing is bound or the data is of another kind, so callers test the result
// before use.
model::TAFrc* TAFrcForm::Force() const { return dynamic_cast<model::TAFrc*>(fData); }

base::TZqEdit* TAFrcForm::ComponentEdit(int Index) const {
  base::TZqEdit* const edits[6] = {edFX, edFY, edFZ, edMX, edMY, edMZ};
  return Index >= 0 && Index < 6 ? edits[Index] : nullptr;
}

void TAFrcForm::SetCurrentData(model::TBasicElement* Value) {
  const bool was = NewDataInit;
  NewDataInit = true;
  // Taken from the list and not from Value, so the reference row and the type group stay visible
  // while the list holds a force, even if none is bound.
  const bool any = DataList() && DataList()->Count() > 0;
  PanelBodyRef->SetVisible(any);
  TbiBdbiPtForm::SetCurrentData(Value);
  rgFrcType->SetVisible(any);
  // Follows the inherited call, so these states win over any it has set.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{edX1, edY1, edZ1, btnFromImage1}) c->SetEnabled(false);
  PanelForGO->SetVisible(false);
  // The row goes one unit below the bodies before the header is fitted, so the fitting already
  // sees its final place.
  PanelBodyRef->SetTop(PanelForBodies->Top() + PanelForBodies->Height() + 1);
  FitToTopControls(PanelHeader);
  if (model::TAFrc* f = Force()) {
    for (int i = 0; i < 6; ++i) {
      // Row 0 holds the forces and row 1 the moments: i = 4 gives Force[1][1], shown in edMY.
      ComponentEdit(i)->SetText(f->Force[size_t(i / 3)][size_t(i % 3)]);
      SetCExprHint(ComponentEdit(i));
    }
    ShowBodyRef();
    // Setting the item may raise the click handler; NewDataInit keeps that from storing the kind
    // back.
    rgFrcType->SetItemIndex(f->ForceDataType);
    FilenameEdit->SetText(f->ForceFileName());
    for (int i = 0; i < 6; ++i) chklbComponents->SetChecked(i, f->ForceInFile[size_t(i)]);
    // Called directly, because setting the item that is already chosen need not raise a click.
    ShowDataType();
  }
  NewDataInit = was;
}

void TAFrcForm::ShowBodyRef() {
  model::TAFrc* f = Force();
  if (!f) return;
  if (f->BodyRef()) {
    const std::string name = BodyFullName(f->BodyRef());
    ceBodyRef->SetText(name);
    ceBodyRef->SetHint(base::LocalisedStrings(262) + "(Ref) " + "\n\r" + name);
  } else {
    ceBodyRef->SetText(expr::LocalisedText(334, "(Ref)"));
  }
}

void TAFrcForm::ShowDataType() {
  model::TAFrc* f = Force();
  // Kind 1 means a file and any other value means expressions. Without a force both panels are
  // hidden.
  const bool file = f && f->ForceDataType == 1;
  PanelForFileName->SetVisible(file);
  chklbComponents->SetVisible(file);
  PanelFrc->SetVisible(f && !file);
}

void TAFrcForm::SetBodyNames() {
  TbiBdbiPtForm::SetBodyNames();
  model::TAFrc* f = Force();
  if (!f) return;
  model::TZQMBSObject* m = Model();
  // A null body gives the text with the number passed in; otherwise the model names the body, or
  // the body itself if there is no model.
  auto name = [&](model::TBody* b, int missing) {
    if (!b) return base::LocalisedStrings(missing);
    return m ? m->GetBodyName(b) : b->Name();
  };
  // The caption names body 2, or body 1 when body 2 is the external one. The extra null test keeps
  // an unset body 2 from matching a null ExternalBody; it then shows text 672.
  const std::string carrier = f->Body2() == model::ExternalBody && f->Body2() ? name(f->Body1(), 671)
                                                                              : name(f->Body2(), 672);
  gbAttachmentPoints->SetCaption(base::LocalisedStrings(673) + " : " + carrier);
}

// The inherited handler goes first and the check result is read after it. Only text with code 0
// that differs from OldTextData is stored.
void TAFrcForm::edConstExprExit(TObject* Sender) {
  TbiBdbiPtForm::edConstExprExit(Sender);
  model::TAFrc* f = Force();
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!f || !edit || edit->Tag < 7 || edit->Tag > 12) return;
  if (expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  // Tag 11 gives index 4, which is Force[1][1], the moment My.
  const int i = int(edit->Tag) - 7;
  f->Force[size_t(i / 3)][size_t(i % 3)] = edit->Text();
  SetModifiedControl(edit);
  SetDataModification(true);
}

void TAFrcForm::SelectBody(ui::TTreeView* Sender, bool& ShouldClose) {
  if (sBodyIndex != 3) {
    TbiBdbiPtForm::SelectBody(Sender, ShouldClose);
    return;
  }
  model::TAFrc* f = Force();
  auto* body = Sender ? dynamic_cast<model::TBody*>(TBodyDropDown::NodeElement(Sender->Selected())) : nullptr;
  // Set before the tests, so the list closes even if the node holds no body or the body is the one
  // already used.
  ShouldClose = true;
  if (!f || !body || body == f->BodyRef()) return;
  f->SetBodyRef(body);
  ShowBodyRef();
  SetModifiedControl(ceBodyRef);
  SetDataModification(true);
  cDataModified(nullptr);
}

void TAFrcForm::rgFrcTypeClick(TObject*) {
  model::TAFrc* f = Force();
  if (!f) return;
  const int chosen = rgFrcType->ItemIndex();
  // During a fill, or with no item chosen, nothing is stored, but the panels are still brought in
  // line below.
  if (!NewDataInit && chosen >= 0 && chosen != f->ForceDataType) {
    f->ForceDataType = chosen;
    SetModifiedControl(rgFrcType);
    SetDataModification(true);
  }
  ShowDataType();
}

void TAFrcForm::chklbComponentsClickCheck(TObject*) {
  model::TAFrc* f = Force();
  if (!f || NewDataInit) return;
  // Differences are gathered first, so several changed boxes cause a single report and an
  // unchanged set causes none.
  bool changed = false;
  for (int i = 0; i < 6; ++i)
    if (f->ForceInFile[size_t(i)] != chklbComponents->Checked(i)) {
      f->ForceInFile[size_t(i)] = chklbComponents->Checked(i);
      changed = true;
    }
  if (!changed) return;
  SetModifiedControl(chklbComponents);
  SetDataModification(true);
}

std::string TAFrcForm::ModelFolder() const {
  model::TAFrc* f = Force();
  model::TZQCustomObject* top = f ? f->MainOwner() : nullptr;
  // An owner without a stored path gives an empty folder, which callers take to mean that there is
  // no folder to copy into. Trailing slashes are then cut, though a lone "/" stays.
  std::string folder = top && !top->fPath.empty() ? top->GetFullPath() : std::string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void TAFrcForm::FilenameEditButtonClick(TObject*) {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  request.Title = "Обзор";
  request.InitialDir = ModelFolder();
  request.Filter = base::LocalisedStrings(886) + " (*.txt)|*.txt";
  request.FileMustExist = true;
  const platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  if (answer.Accepted) FilenameEditAfterDialog(answer.FileName);
}

// Takes over a file name typed or picked and returns true only if it was stored. Declining to
// replace a file or failing to copy puts the stored name back into the field.
bool TAFrcForm::FilenameEditAfterDialog(const std::string& FileName) {
  model::TAFrc* f = Force();
  if (!f) return false;
  // Both kinds of slash are accepted: "data\f.txt" becomes "data/f.txt", and its bare name is
  // "f.txt".
  const std::string path = StringReplaceAll(Trim(FileName), "\\", "/");
  const std::string bare = ExtractFileName(path);
  if (bare.empty() || Lower(bare) == Lower(f->ForceFileName())) return false;
  const std::string folder = ModelFolder();
  // A bare name is a file of the model's folder.
  const std::string source = path.find('/') == std::string::npos && !folder.empty() ? folder + "/" + path : path;
  // Without a model folder no copy is made and only the bare name is stored.
  if (!folder.empty()) {
    const std::string target = folder + "/" + bare;
    // A file already in the model's folder must not be copied onto itself.
    if (!SameFile(source, target)) {
      // The question is asked only when the replacement would lose something; a target with equal
      // content is overwritten silently.
      if (FileExists(target) && !SameContent(source, target)) {
        const int answer = base::ShowProgramMessage(expr::LocalisedText(TextReplaceFile, target),
                                                    base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false);
        if (answer != platform::mrYes) {
          FilenameEdit->SetText(f->ForceFileName());
          return false;
        }
      }
      std::error_code err;
      // A missing source is turned into an error code so that it ends in the same message as a
      // failed copy. The copy also reports through the code and does not throw file system errors.
      if (!FileExists(source)) err = std::make_error_code(std::errc::no_such_file_or_directory);
      else std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, err);
      if (err) {
        base::ShowProgramMessage(
            base::LocalisedStrings(TextCopyFailed) + "\n" + source + "\n" + target + "\n" + err.message(),
            base::mtError, {base::mbOK}, 0, false);
        FilenameEdit->SetText(f->ForceFileName());
        return false;
      }
    }
  }
  // Stored after the copy, so a failed copy leaves the force with its earlier file name.
  f->SetForceFileName(bare);
  FilenameEdit->SetText(bare);
  SetModifiedControl(FilenameEdit);
  SetDataModification(true);
  return true;
}

void TAFrcForm::FilenameEditExit(TObject*) {
  model::TAFrc* f = Force();
  // An emptied field does not clear the stored name, and an unchanged one starts no copying.
  if (!f || Trim(FilenameEdit->Text()).empty() || FilenameEdit->Text() == f->ForceFileName()) return;
  FilenameEditAfterDialog(FilenameEdit->Text());
}

void TAFrcForm::edTExit(TObject*) {
  double v = 0;
  // Accepts times above 0 and up to 1000. Anything else shows the last valid value again: "-3"
  // with 10 in force becomes 10.00.
  if (TryTextToFloat(Trim(edT->Text()), v) && v > 0 && v <= 1000) TMax = v;
  else edT->SetText(FloatToStrFixed(TMax, 2));
}

void TAFrcForm::edDTExit(TObject*) {
  double v = 0;
  // A step has no upper limit here; one that does not suit the time range is replaced when the
  // curves are drawn.
  if (TryTextToFloat(Trim(edDT->Text()), v) && v > 0) dT = v;
  else edDT->SetText(FloatToStrFixed(dT, 4));
}

namespace {

TStaticPlot PreviewWindow() {
  // The list docked at the top 140 high, the y axis following the curves,
  // the abscissa labelled as time in seconds.
  TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(652);
  plot.ContainerSize = 140;
  plot.AutoScaleY = true;
  plot.AbscissaLabel = base::LocalisedStrings(662) + ", " + base::LocalisedStrings(1895);
  return plot;
}

}  // namespace

void TAFrcForm::btnVisualizeClick(TObject*) {
  model::TAFrc* f = Force();
  if (!f) return;
  // Rounded, since a quotient such as 10 / 0.01 may fall just beside the whole number 1000 and
  // cutting it off could lose a step.
  const double steps = std::round(TMax / dT);
  // The range is tested before the cast because converting an infinite or too large double to an
  // integer is undefined. Such values become 0 and take the fallback below.
  long long n = std::isfinite(steps) && steps >= 1 && steps < 9e18 ? static_cast<long long>(steps) : 0;
  // A step that would give no point or more than a million points per
  // curve is replaced by a hundredth of the range.
  if (n < 1 || n + 1 > MaxPreviewPoints) {
    // With a range of 10 and a step of 50 the quotient rounds to 0, so the step becomes 0.1 with
    // 100 steps. The new step stays in dT for later previews.
    dT = TMax / 100;
    n = 100;
  }
  // The identifiers let formulas use the model's named values. The form's own data owner comes
  // first, then the owner of the force; with neither, no identifier handler is set.
  model::TZQCustomObject* owner = fDataOwner ? fDataOwner : f->ElOwner();
  model::TIdentifierList* idents = owner ? owner->IdentifierList.get() : nullptr;
  TStaticPlot plot = PreviewWindow();
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  // Clears the parser on every way out, exceptions included, since the parser is shared and has
  // been given the address of a local variable.
  struct TClear {
    ~TClear() { expr::GlobalParser->Clear(); }
  } clear;
  for (int i = 0; i < 6; ++i) {
    const std::string& text = f->Force[size_t(i / 3)][size_t(i % 3)];
    if (Trim(text).empty()) continue;
    double t = 0;
    // Each component starts from a cleared parser, because the t registered in the previous pass
    // no longer exists.
    expr::GlobalParser->Clear();
    if (idents) expr::GlobalParser->OnGetIdentifierReference = idents->ValueReferenceHandler();
    // Registered by address, so the loop below only assigns t and evaluates; the formula is not
    // parsed again for each point.
    expr::GlobalParser->AddVariable("t", &t);
    expr::TEvaluatorList evaluator;
    try {
      evaluator.AddFormula(text);
    } catch (const Exception&) {
      // A value that cannot be evaluated is 0.
    }
    TPlotCurve curve;
    curve.Caption = AppliedForceComponentNames[i];
    // Both ends of the range are drawn, hence one point more than there are steps.
    curve.X.reserve(size_t(n) + 1);
    curve.Y.reserve(size_t(n) + 1);
    for (long long k = 0; k <= n; ++k) {
      // Computed from k and not by repeated adding, so rounding errors do not build up over many
      // points.
      t = double(k) * dT;
      curve.X.push_back(t);
      // An evaluator that holds no formula gives a flat line at zero, so the component still
      // appears among the curves.
      curve.Y.push_back(evaluator.Count() > 0 ? evaluator.GetEvaluate(0) : 0.0);
    }
    plot.Curves.push_back(std::move(curve));
  }
  ShowStaticPlot(this, plot);
}

void TAFrcForm::btnDrawFileClick(TObject*) {
  model::TAFrc* f = Force();
  if (!f || f->ForceInFileCount <= 1) return;
  model::TForceFileColumns columns;
  // Column 0 holds the abscissa, so at least one more column is needed for a curve.
  if (!f->TFileDataArray(columns) || columns.size() < 2) return;
  // Indices of the ticked components in rising order. With Fx and Mz ticked the list is 0 and 5:
  // column 1 is captioned FX, column 2 MZ, and a third column takes index 2, FZ.
  std::vector<int> ticked;
  for (int i = 0; i < 6; ++i)
    if (f->ForceInFile[size_t(i)]) ticked.push_back(i);
  TStaticPlot plot = PreviewWindow();
  for (size_t c = 1; c < columns.size(); ++c) {
    TPlotCurve curve;
    // The c-th ticked component; with fewer ticked, the name at the count
    // of ticked components (at most the last).
    const int name = c <= ticked.size() ? ticked[c - 1] : std::min(int(ticked.size()), 5);
    curve.Caption = AppliedForceComponentNames[name];
    // Every curve gets its own copy of the shared abscissa column.
    curve.X.assign(columns[0].begin(), columns[0].end());
    curve.Y.assign(columns[c].begin(), columns[c].end());
    plot.Curves.push_back(std::move(curve));
  }
  ShowStaticPlot(this, plot);
}

}  // namespace zq::forms
