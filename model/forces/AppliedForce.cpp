/*
 * Holds the six force and torque components of an applied force, either as expression texts or as
 * columns of a file, and reads, saves, checks and copies them. ForceDataType picks the source.
 * SetForceFileName counts the file's columns, and Verify and TFileDataArray rely on that stored
 * count, so the owner's folder must be known before the name is set. In the interactive path
 * DragEvent takes the bodies in turn, with EventsCount as its step counter.
 */
#include "model/forces/AppliedForce.h"

#include <fstream>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "model/elements/DyxInp.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

const char* const ComponentKeys[2][3] = {{"fx", "fy", "fz"}, {"tx", "ty", "tz"}};
// Index k is also the flag index in ForceInFile. No name begins with x, y or z, so in a run such
// as "fxmz" a search cannot match across two names.
const char* const FileComponentNames[6] = {"fx", "fy", "fz", "mx", "my", "mz"};

// Inner double quotes become apostrophes so that they do not end the quoted text early; a"b is
// written as "a'b".
std::string QuotedName(const std::string& Name) { return "\"" + StringReplaceAll(Name, "\"", "'") + "\""; }

// The numbers of a force-file line: blanks and tabs separate them, an
// enclosing pair of braces, parentheses or brackets is dropped.
numerics::TDoubleArray LineNumbers(const std::string& Line) {
  numerics::TDoubleArray values;
  base::ParseRealList(Line, values, ' ');
  return values;
}

// A data line: not empty and not beginning with "%" after trimming.
bool IsDataLine(const std::string& Line) {
  std::string t = Trim(StringReplaceAll(Line, "\t", " "));
  return !t.empty() && t[0] != '%';
}

// The body a model text names ("none" none, "External" the external body,
// "Base0" or "0" the base body, else the owner's body of that full name).
TBody* BodyNamed(TZQCustomObject* Owner, const std::string& Name) {
  // The reserved words are tested first and so win over a body of the same name. A null result
  // stands for "none" as well as for an unknown name or a missing owner.
  if (SameText(Name, "none")) return nullptr;
  if (SameText(Name, "External")) return ExternalBody;
  if (SameText(Name, "Base0") || Name == "0") return Base0Body;
  return Owner ? dynamic_cast<TBody*>(Owner->GetElementByFullName(numerics::etBody, Name)) : nullptr;
}

}  // namespace

TAFrc::TAFrc(TObject* Owner) : TBiLinkElement(Owner) {
  CanCopy = true;
  advConst = false;
  BasicElementType = numerics::etAFrc;
  ComponentFileExt = "afc";
  SetNResults(6);
  fCanPointsFromImage = true;
  SetBodyRef(Base0Body);
}

void TAFrc::SetBodyRef(TBody* Value) {
  FBodyRef = Value;
  BodyRefHandle = Value ? BodyHandle(Value) : -2;
}

std::string TAFrc::FullForceFileName() const {
  std::string name = StringReplaceAll(fForceFileName, "\\", "/");
  // The editor keeps the file in the model's own directory.
  TZQCustomObject* top = MainOwner();
  std::string folder = top && !top->fPath.empty() ? top->GetFullPath() : std::string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? name : folder + "/" + name;
}

void TAFrc::SetForceFileName(const std::string& Value) {
  // Reset first, so a missing file or one with no data line leaves 0; the name is stored before
  // FullForceFileName, which reads it.
  ForceInFileCount = 0;
  fForceFileName = Value;
  const std::string path = FullForceFileName();
  if (Value.empty() || !FileExists(path)) return;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!IsDataLine(line)) continue;
    // This first data line may stand above the "%" line. A row "0 0 100 0" gives 4: the time and
    // three components.
    ForceInFileCount = int32_t(LineNumbers(line).size());
    return;
  }
}

int TAFrc::ForceCount() const {
  int n = 0;
  for (bool b : ForceInFile) n += b ? 1 : 0;
  return n;
}

bool TAFrc::TFileDataArray(TForceFileColumns& Columns) const {
  const std::string path = FullForceFileName();
  if (ForceInFileCount <= 1 || fForceFileName.empty() || !FileExists(path)) return false;
  std::string text;
  try {
    text = ReadFileBytes(path);
  } catch (const std::exception&) {
    return false;
  }
  TStringList lines;
  lines.SetText(text);
  // The rows follow the first line that is exactly "%".
  int first = lines.Count();
  // Without a "%" line first stays at the line count, and the result is true with empty columns.
  for (int i = 0; i < lines.Count(); ++i)
    if (Trim(StringReplaceAll(lines[i], "\t", " ")) == "%") {
      first = i;
      break;
    }
  const size_t columns = size_t(ForceInFileCount);
  const size_t remaining = size_t(lines.Count() - first);
  TForceFileColumns result(columns, numerics::TDoubleArray(remaining, 0.0));
  size_t rows = 0;
  for (int i = first; i < lines.Count(); ++i) {
    numerics::TDoubleArray values = LineNumbers(lines[i]);
    // Also drops the "%" line the loop starts on: it cannot give the two or more values needed.
    if (values.size() != columns) continue;
    for (size_t k = 0; k < columns; ++k) result[k][rows] = values[k];
    ++rows;
  }
  for (auto& column : result) column.resize(rows);
  Columns = std::move(result);
  return true;
}

int TAFrc::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  return TBiLinkElement::ReadClassParameters(Reader, S);
}

bool TAFrc::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "bdref" || Key == "bodydref") {
    // A name that is not found yields null, so the bodies have to be in the owner before this line
    // is read.
    SetBodyRef(BodyNamed(ElOwner(), base::UnquoteValue(Value)));
    return true;
  }
  if (Key == "bdpass") return true;
  if (Key == "afrctype") {
    ForceDataType = Value == "file" ? 1 : 0;
    return true;
  }
  if (Key == "filename") {
    SetForceFileName(Value);
    return true;
  }
  if (Key == "forcecomponents") {
    // Sets or clears all six flags, so a later line replaces an earlier one: "fxfz" leaves flags 0
    // and 2 set.
    for (int k = 0; k < 6; ++k) ForceInFile[size_t(k)] = Value.find(FileComponentNames[k]) != std::string::npos;
    return true;
  }
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c)
      if (Key == ComponentKeys[i][c]) {
        Force[size_t(i)][size_t(c)] = Value;
        return true;
      }
  return false;
}

void TAFrc::Save(TStringList& Lines) {
  auto bodyName = [&](TBody* Body) {
    if (!Body) return base::LocalisedStrings(334);
    return ElOwner() ? ElOwner()->GetElementFullName(Body, false) : Body->Name();
  };
  std::string head;
  if (!ComSaveType) {
    const int index = ElOwner() ? ElOwner()->GetElementLocalIndex(numerics::etAFrc, this) : 0;
    head = "with afrc" + (index > 0 ? IntToStr(index) : std::string()) + "; name=" + QuotedName(Name()) + "; ";
  }
  if (fbody1) head += "bd1=" + QuotedName(bodyName(fbody1)) + "; ";
  if (fbody2) head += "bd2=" + QuotedName(bodyName(fbody2)) + "; ";
  head += "bdref=" + QuotedName(bodyName(FBodyRef)) + "; ";
  // The index counts from 0 in memory and from 1 in the text; a negative one is left out.
  if (GOIndex() >= 0) head += "igrobj=" + IntToStr(GOIndex() + 1) + "; ";
  Lines.Add(head);
  TBiLinkElement::Save(Lines);
  // The kind not selected is not written: expressions still held while a file is in use are gone
  // after saving and reading back.
  if (ForceDataType == 1) {
    Lines.Add("  afrctype=file;");
    Lines.Add("  filename=" + fForceFileName + ";");
    std::string components;
    for (int k = 0; k < 6; ++k)
      if (ForceInFile[size_t(k)]) components += FileComponentNames[k];
    Lines.Add("forcecomponents=" + components + ";");
  } else {
    Lines.Add("  afrctype=expression;");
    Lines.Add("  ");
    for (int i = 0; i < 2; ++i)
      for (int c = 0; c < 3; ++c) base::WriteStringParameter(Lines, Force[size_t(i)][size_t(c)], ComponentKeys[i][c]);
  }
  Lines.Add("");
}

void TAFrc::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBiLinkElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TAFrc*>(Source);
  if (!src) return;
  Force = src->Force;
  FBodyRef = src->FBodyRef;
  if (KeepHandle) BodyRefHandle = src->BodyRefHandle;
  ForceInFile = src->ForceInFile;
  ForceDataType = src->ForceDataType;
  // The column count is not copied but taken again, since this element may resolve the name under
  // another folder than the source.
  SetForceFileName(src->fForceFileName);
}

int32_t TAFrc::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TBiLinkElement::ReplaceIdentifier(OldSymbol, NewSymbol);
  // Runs over the expressions even when a force file is selected, so they keep up with renamed
  // identifiers if the type is switched back.
  for (auto& part : Force)
    for (auto& text : part) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  return n;
}

TStringList* TAFrc::ResultVariableList() {
  auto* names = new TStringList;
  const char* const prefixes[6] = {"Fx (", "Fy (", "Fz (", "Mx (", "My (", "Mz ("};
  for (int k = 0; k < 6; ++k)
    names->Add(prefixes[k] +
               Format(base::LocalisedStrings(k < 3 ? 138 : 139), {base::LocalisedStrings(449 + k % 3)}) + ")");
  auto* result = new TStringList;
  result->AddObject(base::LocalisedStrings(970), names);
  return result;
}

void TAFrc::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBiLinkElement::Verify(Lists, elName, Element);
  auto add = [&](int Label, int Text) {
    Lists.AddObject(base::LocalisedLabel(Label) + ": " + elName + " - " + base::LocalisedStrings(Text), Element);
  };
  if (ForceDataType == 0) {
    bool empty = true;
    for (auto& part : Force)
      for (auto& text : part)
        if (!Trim(text).empty()) empty = false;
    if (empty) add(271, 252);
  } else if (ForceInFileCount > 1) {
    // One column is the time, so a file of 4 columns needs three selected components.
    if (ForceInFileCount != ForceCount() + 1) add(272, 1452);
  } else {
    add(272, 1451);
  }
}

void TAFrc::AddDragHints(TStringList& hList) { hList.Add(base::LocalisedStrings(30002)); }

bool TAFrc::AcceptElement(TObject*, std::string& aMessage) {
  aMessage.clear();
  return true;
}

TZQDragEvents TAFrc::DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                               const std::string&) {
  auto send = [&](const std::string& Text) {
    if (onSendInfo) onSendInfo(Text);
  };
  auto* point = dynamic_cast<TZQ3DPoint*>(Element);
  if (!point) point = dynamic_cast<TZQ3DPoint*>(Point);
  // A dropped point stands for its parent, while a separate Point supplies coordinates and leaves
  // the picked object as it is.
  TObject* picked = point && dynamic_cast<TZQ3DPoint*>(Element) ? point->Parent() : Element;
  auto* body = dynamic_cast<TBody*>(picked);
  // Whatever is not a body counts as the base body.
  if (!body) body = Base0Body;
  ElementPoint = Position;

  TZQDragEvents result = hdeSkip;
  switch (EventsCount) {
    case 0:
      SetBody1(body);
      send("  OK: " + base::LocalisedStrings(671) + " " + (fbody1 ? fbody1->Name() : std::string()));
      send(base::LocalisedStrings(30003));
      result = hdeContinue;
      break;
    case 1:
      SetBody2(body);
      // Tested after the setter, so the link is taken back; the skip leaves EventsCount at 1 and
      // body 2 can be dropped again.
      if (fbody2 == fbody1) {
        SetBody2(nullptr);
        send("Error: " + base::LocalisedStrings(244));
        result = hdeSkip;
        break;
      }
      // Coordinates are numbered from 1. Without a point, attachment point 2 is not set here.
      if (point)
        for (int c = 1; c <= 3; ++c) SetAttachmentPoint(2, c, point->GetPoint(c));
      send("  OK: " + base::LocalisedStrings(672) + " " + (fbody2 ? fbody2->Name() : std::string()));
      send(base::LocalisedStrings(1114));
      result = hdeContinue;
      break;
    case 2:
      SetBodyRef(body);
      result = hdeDrop;
      break;
    default:
      return hdeSkip;
  }
  // A skipped drop repeats the step; after the third accepted drop the count is 3 and the default
  // branch refuses more.
  if (result != hdeSkip) ++EventsCount;
  return result;
}

}  // namespace zq::model
