/*
 * Reads CAD text through the record reader of the multibody model. ReadCadText empties the lists,
 * makes a fresh root assembly and runs ReadClassParameters; for a record that makes an element,
 * UpperClassCase creates it and AddClassVariable gives it its place. CurrentAssembly is the shared
 * cursor: an assembly record moves it down, "assemblyend" moves it up, and parts join the assembly
 * it points at. Names are turned into part pointers only after the records are read, so that a
 * name may come before its part.
 */
#include "cad/data/CadTextModel.h"

#include <cmath>

#include "base/ReadUtil.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

namespace {

// Record numbers of the sections that are not elements.
enum : int { secIntegr = 23, secGraphWindow = 24, secAnimWindow = 30, secGoToIntegrator = 116, secAssemblyEnd = 122 };

std::vector<double> NumberList(const std::string& Value) { return ReadCadNumberList(Value); }

template <class T>
T* Kept(numerics::TOOListOf<T>& List, T* Item) {
  List.Add(Item);
  return Item;
}

}  // namespace

TCadRecordClassesInstalled::TCadRecordClassesInstalled() { InstallCadRecordClasses(); }

TCadTextModel::TCadTextModel() : Assembly(std::make_unique<TAssembly>(nullptr)) {
  // A record's command number is its position in ClassList counted from one, which is why
  // ReadClassParameters looks up entry cmd - 1.
  ClassList->Add("integr", secIntegr);
  ClassList->Add("animwindow", secAnimWindow);
  ClassList->Add("graphwindow", secGraphWindow);
  ClassList->Add("gotointegrator", secGoToIntegrator);
  ClassList->Add("part", TPart::StaticClass());
  ClassList->Add("mate", TMate::StaticClass());
  ClassList->Add("cam", TCadCam::StaticClass());
  ClassList->Add("gear", TCadGear::StaticClass());
  ClassList->Add("assemblyend", secAssemblyEnd);
  ClassList->Add("assembly", TAssembly::StaticClass());
}

bool TCadTextModel::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (model::TZQMBSObject::ReadParameter(Key, Value, Err)) return true;
  // The sign is dropped, and a value that fails to parse leaves the target as it was: "step=-0.01"
  // stores 0.01.
  auto positive = [&](double& Target) {
    const double v = base::ReadRealValue(Trim(Value), Err);
    if (Err == 0) Target = std::fabs(v);
  };
  if (Key == "scvertices") {
    LocalVertices = Value == "local";
  } else if (Key == "scinertia") {
    LocalSCInertia = Value == "local";
  } else if (Key == "image_minset") {
    ImageMinimalSet = Value == "true";
  } else if (Key == "autocalc_inertia") {
    AutoCalcInertia = true;
  } else if (Key == "documenttype") {
    AssemblyDocument = LowerCase(Value) == "assembly";
  } else if (Key == "tout") {
    positive(cTSimulation);
  } else if (Key == "step") {
    positive(cTInterval);
  } else if (Key == "error") {
    positive(cIntError);
  } else if (Key == "coordinates") {
    XInitial = NumberList(Value);
  } else if (Key == "velocities") {
    VInitial = NumberList(Value);
  } else if (Key == "computeedges" || Key == "h" || Key == "wleft" || Key == "wtop" || Key == "wwidth" ||
             Key == "wheight") {
    // accepted, no effect
  } else {
    return false;
  }
  return true;
}

bool TCadTextModel::NestedWindowRecord(const std::string& Keyword) const {
  const std::string key = LowerCase(Trim(Keyword));
  // Taken as nested, the end of the text would be copied into the window record.
  if (key == "end") return false;
  for (int i = 0; i < ClassList->Count(); ++i)
    if (LowerCase((*ClassList)[i].Keyword) == key) return false;
  return true;
}

int TCadTextModel::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  // The number returned tells which record was met. Records without an element are dealt with in
  // the loop and reading goes on; a zero or negative number, an error or the end of the text stops
  // it.
  int cmd = model::TZQMBSObject::ReadClassParameters(Reader, S);
  while (!Reader.FlagEnd && Reader.Err_Code == 0 && cmd > 0 && cmd <= ClassList->Count()) {
    const int number = (*ClassList)[cmd - 1].Number;
    if (number == secAssemblyEnd) {
      // The root has no owner, so a surplus "assemblyend" leaves it current instead of making the
      // cursor null.
      if (CurrentAssembly && dynamic_cast<TAssembly*>(CurrentAssembly->Owner))
        CurrentAssembly = static_cast<TAssembly*>(CurrentAssembly->Owner);
    } else if (number == secAnimWindow || number == secGraphWindow) {
      // Kept as read, up to the next record.
      WindowRecords.Add(Reader.ErrStr + ";");
      for (;;) {
        const std::string statement = Trim(Reader.ReadNextStatement());
        if (Reader.FlagEnd && statement.empty()) break;
        if (StartsStr("with ", statement) && !NestedWindowRecord(statement.substr(5))) {
          // The statement opens a record of the model, so it goes back in front of the unread
          // line, with its semicolon restored, for the base call below to meet.
          Reader.line = statement + ";" + Reader.line;
          break;
        }
        if (!statement.empty()) WindowRecords.Add("  " + statement + ";");
        if (Reader.FlagEnd) break;
      }
      // Cleared so that the loop goes on to the record put back, even when that was the last
      // statement of the text.
      Reader.FlagEnd = false;
    } else if (number != secIntegr && number != secGoToIntegrator) {
      break;
    }
    cmd = model::TZQMBSObject::ReadClassParameters(Reader, S);
  }
  // Bodies of a saved CAD model name their parts.
  for (model::TBody* body : BodyList) {
    if (body->PartNameList.Count() == 0) continue;
    body->Parts.clear();
    for (int i = 0; i < body->PartNameList.Count(); ++i)
      if (TPart* part = PartByName(base::UnquoteValue(Trim(body->PartNameList[i])))) body->Parts.push_back(part);
  }
  Assembly->PartNameToList(*this);
  return cmd;
}

base::TReadWriteElement* TCadTextModel::UpperClassCase(const base::TReadWriteElementClass* Class) {
  if (Class == TPart::StaticClass()) return Kept(Parts, new TPart(this));
  if (Class == TMate::StaticClass()) return Kept(Mates, new TMate(this));
  if (Class == TCadCam::StaticClass()) return Kept(Cams, new TCadCam(this));
  if (Class == TCadGear::StaticClass()) return Kept(Gears, new TCadGear(this));
  // With no current assembly the new one has no owner, which AddClassVariable takes as the sign of
  // a root.
  if (Class == TAssembly::StaticClass()) return new TAssembly(CurrentAssembly);  // owned by its owner's list
  return model::TZQMBSObject::UpperClassCase(Class);
}

void TCadTextModel::AddClassVariable(base::TReadWriteElement*& Element) {
  if (auto* part = dynamic_cast<TPart*>(Element)) {
    // A saved model names the parts of its assemblies instead.
    if (fReadingCadText && CurrentAssembly) CurrentAssembly->PartList.push_back(part);
  } else if (auto* assembly = dynamic_cast<TAssembly*>(Element)) {
    if (!assembly->Owner) {
      Assembly.reset(assembly);
    }
    CurrentAssembly = assembly;
  } else if (dynamic_cast<TMate*>(Element) || dynamic_cast<TCadCam*>(Element) || dynamic_cast<TCadGear*>(Element)) {
    // kept by UpperClassCase
  } else {
    model::TZQMBSObject::AddClassVariable(Element);
  }
}

TCadTextModel::~TCadTextModel() {
  // The parts' graphic objects and the sketches go before the lists that
  // point at them.
  Assembly.reset();
  Mates.Clear();
  Cams.Clear();
  Gears.Clear();
  Parts.Clear();
}

int32_t TCadTextModel::ReadCadText(const std::string& Text) {
  Assembly = std::make_unique<TAssembly>(nullptr);
  CurrentAssembly = Assembly.get();
  Mates.Clear();
  Cams.Clear();
  Gears.Clear();
  Parts.Clear();
  GOList.Clear();
  CadPartFiles.Clear();
  LocalSCInertia = LocalVertices = ImageMinimalSet = AssemblyDocument = AutoCalcInertia = false;
  WindowRecords.Clear();
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  fReadingCadText = true;
  ReadClassParameters(*reader, s);
  fReadingCadText = false;
  CurrentAssembly = nullptr;
  // The conversion also runs after a read error, on the parts read up to then.
  if (LocalSCInertia)
    for (int i = 0; i < Parts.Count(); ++i) Parts[i]->ConvertInertiatoGlobal();
  return reader->Err_Code;
}

// Names must not be null on entry and is null afterwards. Parts are appended to List in the order
// of the names; an unknown name adds nothing.
void TCadTextModel::PartNameToList(std::unique_ptr<TStringList>& Names, std::vector<TObject*>& List) {
  for (int i = 0; i < Names->Count(); ++i)
    if (TPart* part = PartByName(base::UnquoteValue(Trim((*Names)[i])))) List.push_back(part);
  Names.reset();
}

// The comparison is exact in case and blanks, unlike one by CadNameKey, so "bolt" does not find
// "Bolt".
TPart* TCadTextModel::PartByName(const std::string& Name) const {
  TPart* found = nullptr;
  for (int i = 0; i < Parts.Count(); ++i)
    if (Parts[i]->Name() == Name) found = Parts[i];
  return found;
}

}  // namespace zq::cad
