/*
 * Reads, writes and applies initial constraints, each pairing a destination variable with an
 * optional source whose value it receives. ReadInitialConstraints parses a file through a
 * temporary TInitialConstraintFile, which appends every constraint to the main object's
 * InitialConstraints list; SetInitialConstraints later walks that list and lets each one write
 * into its subsystem's vectors. WriteInitialConstraints saves the same list behind a coordinate
 * count, which the reader compares with the model. VariableInfoClass has to be set before
 * constraints are created, or their nested variable records have no class to be read into.
 */
#include "sim/core/model/InitialConstraints.h"

#include <cstdlib>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

const base::TReadWriteElementClass* VariableInfoClass = nullptr;

namespace {

model::TZQMBSObject* OpenModel() {
  // Without a multibody model as the simulated object, the owner of subsystem 1 stands in; with no
  // subsystem either the result is null, which callers turn into empty paths and names.
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject)) return m;
  TSimSubsystem* first = GetSimSubsystem(1);
  return first ? first->Owner : nullptr;
}

// The records of an initial-constraint file, read into the model object.
class TInitialConstraintFile : public base::TReadWriteElement {
  ZQ_RW_CLASS(TInitialConstraintFile, base::TReadWriteElement)
 public:
  TInitialConstraintFile(TMainObject& Main, int ISubs) : base::TReadWriteElement(nullptr), fMain(Main), fISubs(ISubs) {
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("iconstraint", TInitialConstraint::StaticClass());
  }
  void AddClassVariable(base::TReadWriteElement*& Element) override {
    if (auto* c = dynamic_cast<TInitialConstraint*>(Element)) fMain.InitialConstraints.Add(c);
  }
  // "coordcount": compared with the coordinate count of subsystem fISubs
  // (of the whole model when fISubs is 0 or names no subsystem); a
  // difference is reported once and the read goes on. Other keys are
  // passed over.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t&) override {
    if (Key != "coordcount" || fReported) return true;
    TSimSubsystem* ss = fISubs != 0 ? GetSimSubsystem(fISubs) : nullptr;
    // With subsystems of 6 and 4 coordinates, fISubs 0 expects 10 and fISubs 2 expects 4.
    const int expected = ss ? ss->VarCount() : ModelCoordinateCount();
    int32_t err = 0;
    const int32_t n = base::ReadIntegerValue(Value, err);
    // A count that cannot be read as a number is treated like a different one and leads to the
    // same warning.
    if (err == 0 && n == expected) return true;
    fReported = true;
    model::TZQMBSObject* owner = ss ? ss->Owner : OpenModel();
    const std::string path = owner ? owner->GetFullPath() : std::string();
    std::string text = base::LocalisedStrings(1814);
    if (text.empty()) text = "The initial constraints of %s were written for another number of coordinates.";
    base::ShowProgramMessage(Format(text, {path}), base::mtWarning, base::TMsgDlgButtons{base::mbOK});
    return true;
  }

 private:
  TMainObject& fMain;
  int fISubs;
  bool fReported = false;
};

}  // namespace

int LocTypeCode(const std::string& Value) {
  // Case and outer blanks do not matter: " Vel " gives 1. Text starting with a digit is taken as
  // the code itself, and empty or unknown text gives -1. Codes are shared between words ("coor",
  // "force" and "r_ang" all give 0), so a code alone cannot be turned back into its word.
  const std::string v = LowerCase(Trim(Value));
  if (v.empty()) return -1;
  if (v[0] >= '0' && v[0] <= '9') return std::atoi(v.c_str());
  static const struct {
    const char* Word;
    int Code;
  } words[] = {{"coor", 0}, {"r", 0},     {"vel", 1},   {"v", 1},    {"acc", 2},   {"a", 2},
               {"force", 0}, {"torque", 1}, {"w", 3},   {"e", 4},    {"r_ang", 0}, {"r_om", 1},
               {"r_e", 2},  {"r_r", 0},   {"r_r12", 3}, {"r_v", 1},  {"r_v12", 4}, {"r_a", 2}, {"r_a12", 5}};
  for (const auto& w : words)
    if (v == w.Word) return w.Code;
  return -1;
}

// ---------------------------------------------------------- TVariableDescriptor

void TVariableDescriptor::CorrectSubs(int ISubsNew) { v_isubs = v_isubs2 = v_isubsref = ISubsNew; }

void TVariableDescriptor::SetCoordOffset(int Offset) {
  // Only variables of type 0 have their number shifted: with Offset 6, number 3 becomes 9. Other
  // types keep theirs.
  if (v_type == 0) v_nr += Offset;
}

// ------------------------------------------------------------ TInitialConstraint

TInitialConstraint::TInitialConstraint(TObject* Owner) : base::TReadWriteElement(Owner) {
  ClassList = std::make_unique<base::TClassList>();
  if (VariableInfoClass) ClassList->Add("grvar", VariableInfoClass);
}

TInitialConstraint::~TInitialConstraint() = default;

void TInitialConstraint::SetDestVariable(const TVariableDescriptor* Value) {
  // The constraint holds its own copy, so the caller keeps Value; null clears the variable. The
  // copy is made before the old variable is released.
  fDestVariable = Value ? Value->MakeCopy(-1) : nullptr;
}

void TInitialConstraint::SetSourceVariable(const TVariableDescriptor* Value) {
  fSourceVariable = Value ? Value->MakeCopy(-1) : nullptr;
}

void TInitialConstraint::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* v = dynamic_cast<TVariableDescriptor*>(Element);
  if (!v) {
    // Kept until the constraint goes, so that the read goes on.
    fDropped.emplace_back(Element);
    return;
  }
  // The first variable becomes the destination and any later one the source, replacing an earlier
  // source. Save writes them in this order.
  if (!fDestVariable)
    fDestVariable.reset(v);
  else
    fSourceVariable.reset(v);
}

bool TInitialConstraint::ReadParameter(const std::string& Key, const std::string&, int32_t&) { return Key == "dest"; }

void TInitialConstraint::Save(TStringList& Lines) {
  Lines.Add("with iconstraint;");
  if (fDestVariable) fDestVariable->Save(Lines);
  if (fSourceVariable) fSourceVariable->Save(Lines);
}

void TInitialConstraint::SetValue() {
  if (!fDestVariable) return;
  // A constraint without a source sets its destination to 0.
  const double x = fSourceVariable ? fSourceVariable->CurrentValue() : 0.0;
  const int s = fDestVariable->v_isubs, n = fDestVariable->v_nr, t = fDestVariable->v_loctype;
  TSimSubsystem* ss = GetSimSubsystem(s);
  // Numbers run from 1 to VarCount, and only location types 0 and 1 can be set; anything else is
  // skipped silently.
  if (!ss || n < 1 || n > ss->VarCount() || (t != 0 && t != 1)) return;
  // Type 0 goes to xss[1] and type 1 to xss[2]. For example, subsystem 2, number 3, type 1 and a
  // source value of 0.5 store 0.5 in xss[2][3] of subsystem 2.
  numerics::VectRPtr v = ss->xss[t + 1];
  if (v) v[n] = x;
}

void TInitialConstraint::CorrectSubs(int ISubsNew) {
  // The destination changes only its v_isubs, the one subsystem number SetValue uses, while the
  // source has all three of its numbers replaced.
  if (fDestVariable) fDestVariable->v_isubs = ISubsNew;
  if (fSourceVariable) fSourceVariable->CorrectSubs(ISubsNew);
}

void TInitialConstraint::AddPrefix(const std::string& aPrefix) {
  // Prefix "a" turns "b" into "a.b". Each call adds another prefix, so it is to be called once per
  // level.
  for (TVariableDescriptor* v : {fDestVariable.get(), fSourceVariable.get()})
    if (v) v->v_ident = aPrefix + "." + v->v_ident;
}

void TInitialConstraint::CorrectCoordIndex(int Offset) {
  for (TVariableDescriptor* v : {fDestVariable.get(), fSourceVariable.get()})
    if (v) v->SetCoordOffset(Offset);
}

// ------------------------------------------------------------------ helpers

int ModelCoordinateCount() {
  int n = 0;
  // Subsystems are numbered from 1; a number without a subsystem adds nothing.
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) n += ss->VarCount();
  return n;
}

std::string InitialConstraintFileName(const std::string& Name) {
  // "run" becomes "run.ict" and "run.ict" stays, so applying it twice does no harm;
  // WriteInitialConstraints does so after a file request.
  return ExtractFileExt(Name) == ".ict" ? Name : Name + ".ict";
}

// ------------------------------------------------------- the model's list

bool TMainObject::ReadInitialConstraints(const std::string& FullPath, bool ClearIList, int ISubsNew,
                                         std::vector<TObject*>* LocalList) {
  std::string path = FullPath;
  if (path.empty()) {
    model::TZQMBSObject* m = OpenModel();
    std::string dir = m ? m->GetFullPath() : std::string();
    std::string name = (m ? m->Name() : std::string()) + ".ict";
    // Cancelling the dialog is the one case that returns false, and it comes before the list is
    // touched.
    if (!base::SelectFileToOpen(dir, name, "*.ict", "", false, 0)) return false;
    path = IncludeTrailingPathDelimiter(dir) + name;
  }
  // Constraints from here on are the file's.
  if (ClearIList) InitialConstraints.Clear();
  const int c0 = InitialConstraints.Count();

  std::unique_ptr<base::TReadUtil> reader;
  try {
    reader = std::make_unique<base::TReadUtil>(path);
  } catch (const EFatalError&) {
    // Fatal errors are caught first and passed on, so that the general handler below does not turn
    // them into a message.
    throw;
  } catch (const Exception&) {
    std::string text = base::LocalisedStrings(19);
    if (text.empty()) text = "Cannot read the file \"%s\"";
    base::ShowProgramMessage(Format(text, {path}), base::mtError, base::TMsgDlgButtons{base::mbOK});
    return true;
  }
  {
    TInitialConstraintFile file(*this, ISubsNew);
    std::string s;
    file.ReadClassParameters(*reader, s);
  }

  if (LocalList) {
    std::vector<TObject*> read;
    // Extract closes the gap, so the next constraint read is again at c0. With c0 = 2 and 5 items,
    // three are taken in file order. They leave the model's list for LocalList, ahead of what it
    // already held, and keep the subsystem numbers from the file.
    while (InitialConstraints.Count() > c0) {
      TObject* c = InitialConstraints.Get(c0);
      InitialConstraints.Extract(c);
      read.push_back(c);
    }
    LocalList->insert(LocalList->begin(), read.begin(), read.end());
  } else if (!ClearIList && ISubsNew > 1) {
    // Only the newly appended constraints are moved to ISubsNew; those before c0 keep their
    // numbers. After a clear, or for ISubsNew of 1 or less, the file's own numbers stand.
    for (int i = c0; i < InitialConstraints.Count(); ++i)
      if (auto* c = dynamic_cast<TInitialConstraint*>(InitialConstraints.Get(i))) c->CorrectSubs(ISubsNew);
  }
  return true;
}

bool TMainObject::WriteInitialConstraints(bool FileRequest) {
  model::TZQMBSObject* m = OpenModel();
  std::string dir = m ? m->GetFullPath() : std::string();
  std::string name = m ? m->Name() : std::string();
  if (FileRequest) {
    name = InitialConstraintFileName(name);
    if (!base::SelectFileToSave(dir, name, "*.ict", 0)) return false;
  }
  TStringList lines;
  // Written ahead of the records, so a reader meets the count before any constraint. It covers the
  // whole model, not one subsystem.
  lines.Add("coordcount=" + std::to_string(ModelCoordinateCount()) + ";");
  for (TObject* item : InitialConstraints)
    if (auto* c = dynamic_cast<TInitialConstraint*>(item)) c->Save(lines);
  const std::string path = IncludeTrailingPathDelimiter(dir) + InitialConstraintFileName(name);
  try {
    base::WriteModelTextFile(path, lines);
  } catch (const EFatalError&) {
    throw;
  } catch (const Exception&) {
    base::ShowProgramMessage("File write error -> \"" + path + "\"", base::mtError, base::TMsgDlgButtons{base::mbOK});
    return false;
  }
  return true;
}

void TMainObject::SetInitialConstraints() {
  for (TObject* item : InitialConstraints)
    if (auto* c = dynamic_cast<TInitialConstraint*>(item)) c->SetValue();
  // Called after the whole list has been applied, so the handler runs with those values already in
  // place and can still change them.
  if (onSetInitialConstraints) onSetInitialConstraints(nullptr);
}

}  // namespace zq::sim
