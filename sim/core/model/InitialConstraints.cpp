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

const base::TReadWriteElementClass* VariableInfoClass = TVariableInfoStandIn::StaticClass();

namespace {

// The lines of the text being read, as they stand in the file, while an
// initial-constraint file is read; the stand-in keeps its lines from them.
thread_local const std::vector<std::string>* gRawLines = nullptr;

struct TRawLinesScope {
  explicit TRawLinesScope(const std::vector<std::string>* Lines) : fOld(gRawLines) { gRawLines = Lines; }
  ~TRawLinesScope() { gRawLines = fOld; }
  const std::vector<std::string>* fOld;
};

bool IsBlank(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

std::string LeadingBlanks(const std::string& s) {
  size_t n = 0;
  while (n < s.size() && (s[n] == ' ' || s[n] == '\t')) ++n;
  return s.substr(0, n);
}

// Kind codes of the descriptor type names.
int TypeCode(const std::string& Name) {
  static const struct {
    const char* Name;
    int Code;
  } kinds[] = {{"coor", 0},       {"react", 2},       {"expression", 5}, {"afrc", 7},       {"bfrc", 8},
               {"lfrc", 9},       {"relang", 10},     {"rellin", 11},    {"sfrc", 15},      {"csinglefrc", 17},
               {"bdvectors", 19}, {"strq", 32},       {"curve2dplot", 56}, {"ps", 65},      {"dem", 1000}};
  const std::string lower = LowerCase(Trim(Name));
  for (const auto& k : kinds)
    if (lower == k.Name) return k.Code;
  return -1;
}

model::TZQMBSObject* OpenModel() {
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
    const int expected = ss ? ss->VarCount() : ModelCoordinateCount();
    int32_t err = 0;
    const int32_t n = base::ReadIntegerValue(Value, err);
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
  if (v_type == 0) v_nr += Offset;
}

// --------------------------------------------------------- TVariableInfoStandIn

TVariableInfoStandIn::TVariableInfoStandIn(TObject* Owner) : TVariableDescriptor(Owner) {}

int TVariableInfoStandIn::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  fHeaderRaw.clear();
  fStatements.clear();
  fLines.clear();
  fTracked.clear();
  const std::vector<std::string>* raw = gRawLines;
  // The header stands alone on its line: that line is the record's first.
  if (raw && IsBlank(Reader.line) && Reader.index >= 0 && Reader.index < int(raw->size()))
    fHeaderRaw.push_back((*raw)[size_t(Reader.index)]);
  // Statements that share a line form one line of the record. A line is
  // kept as it was when its first statement begins it and its last one ends
  // it; the text's own lines from after the previous line to the one the
  // last statement ended on (blank lines and comments included) are kept.
  struct TSpan {
    int From = 0, To = 0;
    bool Begins = true;  // the first statement begins its line
    bool Ends = true;    // the last statement ends its line
  };
  std::vector<TSpan> spans;
  const auto finish = [&] {
    for (size_t k = 0; k < fLines.size(); ++k)
      if (raw && spans[k].Begins && spans[k].Ends)
        for (int i = spans[k].From + 1; i <= spans[k].To && i < int(raw->size()); ++i)
          fLines[k].Raw.push_back((*raw)[size_t(i)]);
  };
  for (;;) {
    const int before = Reader.index;
    const bool startsLine = IsBlank(Reader.line);
    std::string statement;
    const int cmd = GetCurrentCommand(Reader, statement);
    if (cmd != 0) {
      if (Reader.LocalEnd) {
        S.clear();
        Reader.LocalEnd = false;
      } else {
        S = statement;
      }
      finish();
      return cmd;
    }
    std::string key, value;
    base::SplitParameter(statement, key, value, Reader);
    if (Reader.FlagEnd) {
      S = statement;
      finish();
      return 0;
    }
    const size_t index = fStatements.size();
    fStatements.push_back({statement, key});
    if (startsLine || fLines.empty()) {
      fLines.push_back({});
      spans.push_back({before, Reader.index, startsLine, true});
    }
    fLines.back().Statements.push_back(index);
    spans.back().To = Reader.index;
    spans.back().Ends = IsBlank(Reader.line);
    int32_t err = 0;
    ReadParameter(key, value, err);
    Track(key, index);
  }
}

void TVariableInfoStandIn::Track(const std::string& Key, size_t Statement) {
  TTracked t;
  t.Key = Key;
  if (Key == "name") {
    t.Str = &v_ident;
  } else if (Key == "subs") {
    t.Int = &v_isubs;
  } else if (Key == "isubs2") {
    t.Int = &v_isubs2;
  } else if (Key == "subref") {
    t.Int = &v_isubsref;
  } else if (Key == "ielem") {
    t.Int = &v_nr;
  } else if (Key == "wset") {
    t.Int = &v_nr;
    t.Absolute = true;
  } else {
    return;
  }
  if (t.Int) t.IntRead = *t.Int;
  if (t.Str) t.StrRead = *t.Str;
  fTracked.emplace_back(Statement, std::move(t));
}

bool TVariableInfoStandIn::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  int32_t err = 0;
  if (Key == "name") {
    v_ident = Value;
  } else if (Key == "comment") {
    v_comment = base::UnquoteValue(Value);
  } else if (Key == "type") {
    v_type = TypeCode(Value);
  } else if (Key == "subs" || Key == "isubs2" || Key == "subref" || Key == "ielem" || Key == "wset") {
    const int32_t n = base::ReadIntegerValue(Value, err);
    if (err == 0) {
      if (Key == "subs") v_isubs = std::abs(n);
      if (Key == "isubs2") v_isubs2 = std::abs(n);
      if (Key == "subref") v_isubsref = std::abs(n);
      if (Key == "ielem") v_nr = std::abs(n);
      if (Key == "wset") v_nr = n;
    }
  } else if (Key == "loctype") {
    const int code = LocTypeCode(Value);
    if (code >= 0) v_loctype = code;
  } else if (Key == "ltype") {
    const int32_t n = base::ReadIntegerValue(Value, err);
    if (err == 0) v_loctype = n;
  }
  // Every other key is kept as it stands.
  (void)Err;
  return true;
}

std::string TVariableInfoStandIn::Render(const TStatement& St) const {
  for (const auto& [index, t] : fTracked)
    if (&fStatements[index] == &St && t.Changed()) {
      const size_t eq = St.Text.find('=');
      return St.Text.substr(0, eq) + "=" + t.Value();
    }
  return St.Text;
}

void TVariableInfoStandIn::Save(TStringList& Lines) {
  if (!fHeaderRaw.empty())
    Lines.Add(fHeaderRaw.front());
  else
    Lines.Add(Indent() + "with grvar;");
  if (fStatements.empty()) {
    // A descriptor made in code: its name and comment (the comment line
    // always, empty when there is none; a double quote of its own would end
    // the quoted text early and is written as '), then its coordinate keys.
    Lines.Add(Indent() + "  name=" + v_ident + ";");
    Lines.Add(Indent() + "  comment=\"" + StringReplaceAll(v_comment, "\"", "'") + "\";");
    Lines.Add(Indent() + "  subs=" + std::to_string(v_isubs) + "; ielem=" + std::to_string(v_nr) + ";");
    if (v_type == 0) {
      Lines.Add(Indent() + "  type=coor;");
      static const char* const kinds[] = {"coor; ", "vel; ", "acc; "};
      if (v_loctype >= 0 && v_loctype <= 2) Lines.Add(Indent() + "  loctype=" + kinds[v_loctype]);
    }
    return;
  }
  for (const TLine& line : fLines) {
    bool changed = false;
    for (size_t s : line.Statements)
      for (const auto& [index, t] : fTracked)
        if (index == s && t.Changed()) changed = true;
    if (!changed && !line.Raw.empty()) {
      for (const std::string& r : line.Raw) Lines.Add(r);
      continue;
    }
    std::string text = line.Raw.empty() ? Indent() + "  " : LeadingBlanks(line.Raw.back());
    for (size_t k = 0; k < line.Statements.size(); ++k) {
      if (k > 0) text += " ";
      text += Render(fStatements[line.Statements[k]]) + ";";
    }
    if (!line.Raw.empty()) {
      // The blanks the line ended in.
      const std::string& last = line.Raw.back();
      size_t n = last.size();
      while (n > 0 && (last[n - 1] == ' ' || last[n - 1] == '\t')) --n;
      text += last.substr(n);
    }
    Lines.Add(text);
  }
  // Fields that changed without a statement of their own.
  std::string extra;
  const auto add = [&](const std::string& Key, const std::string& Value) {
    for (const auto& [index, t] : fTracked)
      if (t.Key == Key || (Key == "ielem" && t.Key == "wset")) return;
    extra += Key + "=" + Value + "; ";
  };
  if (v_isubs != 1) add("subs", std::to_string(v_isubs));
  if (v_nr != 1) add("ielem", std::to_string(v_nr));
  if (!v_ident.empty()) add("name", v_ident);
  if (!extra.empty()) {
    extra.pop_back();
    Lines.Add(Indent() + "  " + extra);
  }
}

std::unique_ptr<TVariableDescriptor> TVariableInfoStandIn::MakeCopy(int Index) const {
  (void)Index;
  auto copy = std::make_unique<TVariableInfoStandIn>(OwnerPointer);
  copy->v_type = v_type;
  copy->v_isubs = v_isubs;
  copy->v_nr = v_nr;
  copy->v_isubs2 = v_isubs2;
  copy->v_isubsref = v_isubsref;
  copy->v_loctype = v_loctype;
  copy->v_ident = v_ident;
  copy->v_comment = v_comment;
  copy->SpaceCount = SpaceCount;
  copy->OnGetRealValue = OnGetRealValue;
  copy->fHeaderRaw = fHeaderRaw;
  copy->fStatements = fStatements;
  copy->fLines = fLines;
  copy->fTracked = fTracked;
  // The copy's tracked entries refer to its own fields.
  for (auto& [index, t] : copy->fTracked) {
    if (t.Int == &v_isubs) t.Int = &copy->v_isubs;
    if (t.Int == &v_isubs2) t.Int = &copy->v_isubs2;
    if (t.Int == &v_isubsref) t.Int = &copy->v_isubsref;
    if (t.Int == &v_nr) t.Int = &copy->v_nr;
    if (t.Str == &v_ident) t.Str = &copy->v_ident;
  }
  return copy;
}

double TVariableInfoStandIn::CurrentValue() const {
  if (OnGetRealValue) return OnGetRealValue();
  if (v_type != 0) return 0;
  TSimSubsystem* ss = GetSimSubsystem(v_isubs);
  if (!ss || v_nr < 1 || v_nr > ss->VarCount()) return 0;
  numerics::VectRPtr v;
  if (v_loctype == 0) v = ss->xss[1];
  if (v_loctype == 1) v = ss->xss[2];
  if (v_loctype == 2) v = ss->IntegrSet.dx[3];
  return v ? v[v_nr] : 0.0;
}

// ------------------------------------------------------------ TInitialConstraint

TInitialConstraint::TInitialConstraint(TObject* Owner) : base::TReadWriteElement(Owner) {
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("grvar", VariableInfoClass);
}

TInitialConstraint::~TInitialConstraint() = default;

void TInitialConstraint::SetDestVariable(const TVariableDescriptor* Value) {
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
  const double x = fSourceVariable ? fSourceVariable->CurrentValue() : 0.0;
  const int s = fDestVariable->v_isubs, n = fDestVariable->v_nr, t = fDestVariable->v_loctype;
  TSimSubsystem* ss = GetSimSubsystem(s);
  if (!ss || n < 1 || n > ss->VarCount() || (t != 0 && t != 1)) return;
  numerics::VectRPtr v = ss->xss[t + 1];
  if (v) v[n] = x;
}

void TInitialConstraint::CorrectSubs(int ISubsNew) {
  if (fDestVariable) fDestVariable->v_isubs = ISubsNew;
  if (fSourceVariable) fSourceVariable->CorrectSubs(ISubsNew);
}

void TInitialConstraint::AddPrefix(const std::string& aPrefix) {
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
  for (int s = 1; s <= SimSubsystemCount(); ++s)
    if (TSimSubsystem* ss = GetSimSubsystem(s)) n += ss->VarCount();
  return n;
}

std::string InitialConstraintFileName(const std::string& Name) {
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
    throw;
  } catch (const Exception&) {
    std::string text = base::LocalisedStrings(19);
    if (text.empty()) text = "Cannot read the file \"%s\"";
    base::ShowProgramMessage(Format(text, {path}), base::mtError, base::TMsgDlgButtons{base::mbOK});
    return true;
  }
  std::vector<std::string> raw;
  raw.reserve(size_t(reader->Lines->Count()));
  for (int i = 0; i < reader->Lines->Count(); ++i) raw.emplace_back(reader->Lines->View(i));
  {
    TRawLinesScope scope(&raw);
    TInitialConstraintFile file(*this, ISubsNew);
    std::string s;
    file.ReadClassParameters(*reader, s);
  }

  if (LocalList) {
    std::vector<TObject*> read;
    while (InitialConstraints.Count() > c0) {
      TObject* c = InitialConstraints.Get(c0);
      InitialConstraints.Extract(c);
      read.push_back(c);
    }
    LocalList->insert(LocalList->begin(), read.begin(), read.end());
  } else if (!ClearIList && ISubsNew > 1) {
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
  if (onSetInitialConstraints) onSetInitialConstraints(nullptr);
}

}  // namespace zq::sim
