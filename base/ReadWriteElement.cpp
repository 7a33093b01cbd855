#include "base/ReadWriteElement.h"

#include "base/BadValuePlace.h"

#include "base/FileGroup.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadChecks.h"
#include "base/Startup.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

TBadValuePlace FirstBadValue;
std::string PendingBadValueReason;

namespace {

// Localised text N formatted with one argument; the fallback when the string
// file has no text for N, so that a message never comes out empty.
std::string MessageText(int N, const std::string& Arg, const char* Fallback) {
  std::string fmt = LocalisedStrings(N);
  if (fmt.empty()) fmt = Fallback;
  try {
    return Format(fmt, {Arg});
  } catch (const Exception&) {
    return fmt + " " + Arg;
  }
}

bool IsDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Depth of the nested reads running on this thread. Records nest a few
// levels deep; a text that nests deeper than MaxReadNesting (a record kind
// that may hold itself, repeated) is refused instead of exhausting the stack.
thread_local int gReadNesting = 0;

struct TNestingGuard {
  TNestingGuard() { ++gReadNesting; }
  ~TNestingGuard() { --gReadNesting; }
};

// "Dir" + "/" + "Name", without doubling a final '/' of Dir.
std::string JoinPath(const std::string& Dir, const std::string& Name) {
  if (!Dir.empty() && Dir.back() == PathDelim) return Dir + Name;
  return Dir + PathDelim + Name;
}

}  // namespace

// ---------------------------------------------------------------------------
// TClassList

int TClassList::Add(std::string Keyword, const TReadWriteElementClass* Class) {
  if (!Class) throw EListError("A nested section needs an element class");
  fItems.push_back(TClassListEntry{std::move(Keyword), Class, 0});
  return Count() - 1;
}

int TClassList::Add(std::string Keyword, int Number) {
  if (Number < 1 || Number > 300) throw ERangeError("Section end number out of range: " + std::to_string(Number));
  fItems.push_back(TClassListEntry{std::move(Keyword), nullptr, Number});
  return Count() - 1;
}

const TClassListEntry& TClassList::operator[](int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return fItems[size_t(Index)];
}

// ---------------------------------------------------------------------------
// TReadWriteElement

TReadWriteElement::TReadWriteElement(TObject* Owner) : OwnerPointer(Owner) {}

TReadWriteElement::~TReadWriteElement() = default;

void TReadWriteElement::SetDataPath(const std::string& Value) { fDataPath = Value; }
void TReadWriteElement::AddClassVariable(TReadWriteElement*&) {}
void TReadWriteElement::AfterReadElement(TReadWriteElement*&) {}
void TReadWriteElement::BeforeRewrite(const std::string&) {}
void TReadWriteElement::AddBinaryData() {}
void TReadWriteElement::ReadBinaryData() {}
void TReadWriteElement::EventBeforeRead() {}
void TReadWriteElement::EventAfterRead() { RefreshNumeric(); }
void TReadWriteElement::RefreshNumeric() {}
int TReadWriteElement::ReadClassParametersEx(TReadWriteElement*&, TReadUtil&, std::string&) { return 0; }
bool TReadWriteElement::ReadParameter(const std::string&, const std::string&, int32_t&) { return false; }
void TReadWriteElement::Save(TStringList&) {}
void TReadWriteElement::OnStartRead(TReadUtil&) {}
TReadWriteElement* TReadWriteElement::UpperClassCase(const TReadWriteElementClass*) { return nullptr; }

int TReadWriteElement::GetCurrentCommand(TReadUtil& Reader, std::string& S) {
  S = Trim(Reader.ReadNextStatement());
  if (!StartsStr("with ", S)) return 0;
  int result = -1;
  Reader.ErrStr = S;
  std::string name = LowerCase(RemoveBlanks(std::string_view(S).substr(5)));
  if (ClassList) {
    for (int i = 0; i < ClassList->Count(); ++i) {
      std::string keyword = LowerCase(Trim((*ClassList)[i].Keyword));
      if (!StartsStr(keyword, name)) continue;
      if (IsDigits(std::string_view(name).substr(keyword.size()))) return i + 1;
      result = 0;  // a near miss: "tire" before "tire_fiala"
    }
  }
  if (StartsStr("end", name)) {
    Reader.FlagEnd = true;
  } else if (StartsStr("localend", name)) {
    Reader.LocalEnd = true;
  } else if (result < 0) {
    // Pushed back: the owner reads it again. A near miss (result 0) is not:
    // the caller takes it as a key/value statement, and reading it again
    // would never end when that statement holds an '=' and is skipped.
    Reader.line = S + ";" + Reader.line;
  }
  return result;
}

int TReadWriteElement::ReadClassParameters(TReadUtil& Reader, std::string& S) {
  EventBeforeRead();
  int cmd = 0;
  try {
    for (;;) {
      std::string statement;
      cmd = GetCurrentCommand(Reader, statement);
      if (cmd == 0) {
        std::string key, value;
        SplitParameter(statement, key, value, Reader);
        if (Reader.FlagEnd) break;
        // The code of a key that was taken but failed (a bad number, an
        // expression that fails its check) stays: a later key that reads
        // well must not wipe it, so the read as a whole fails.
        int32_t err = Reader.Err_Code;
        PendingBadValueReason.clear();
        const bool taken = ReadParameter(key, value, err);
        if (taken && err != 0 && Reader.Err_Code == 0 && FirstBadValue.Line == 0)
          FirstBadValue = {Reader.fFilename, Reader.index + 1, key, value, PendingBadValueReason};
        PendingBadValueReason.clear();
        if (Reader.Err_Code == 0) Reader.Err_Code = err;
        if (taken) continue;
        // A key this element does not take. Without IgnoreUnknownParameters
        // the read stops here, and the rest of the text is not read: the
        // read fails, so that a partly read model is never taken for a
        // whole one.
        if (!IgnoreUnknownParameters && Reader.Err_Code == 0) Reader.Err_Code = rcBadStatement;
        if (ReadErrorHook) ReadErrorHook(Reader.Err_Code != 0 ? Reader.Err_Code : rcBadStatement, Reader.ErrStr, true);
        if (IgnoreUnknownParameters) continue;
        EventAfterRead();
        Reader.FlagEnd = true;
        break;
      }
      EventAfterRead();
      const TReadWriteElementClass* cls = nullptr;
      if (cmd > 0 && ClassList && cmd <= ClassList->Count()) cls = (*ClassList)[cmd - 1].Class;
      if (!cls) {
        if (Reader.LocalEnd) {
          S.clear();
          Reader.LocalEnd = false;
        } else {
          S = statement;
        }
        break;
      }
      TNestingGuard nesting;
      TReadWriteElement* element = gReadNesting > MaxReadNesting ? nullptr : UpperClassCase(cls);
      std::unique_ptr<TReadWriteElement> created;  // what the read owns
      if (!element && gReadNesting <= MaxReadNesting) {
        created.reset(cls->Create(this));
        element = created.get();
      }
      if (element) {
        if (cls->IsVariableOnRead()) {
          TReadWriteElement* before = element;
          cmd = element->ReadClassParametersEx(element, Reader, S);
          // A replacement belongs to the read; so the replaced element, when
          // the read created it, is freed.
          if (element != before) created.reset(element);
          if (element) AddClassVariable(element);
        } else {
          AddClassVariable(element);
          if (element) {
            created.release();  // kept by AddClassVariable
            cmd = element->ReadClassParameters(Reader, S);
          }
        }
      }
      if (!element) {
        // Not created, or refused: what the read created is freed.
        Reader.FlagEnd = true;
        Reader.Err_Code = rcElementRefused;
        break;
      }
      created.release();  // kept by AddClassVariable
      AfterReadElement(element);
      if (Reader.FlagEnd) {
        S = statement;
        break;
      }
    }
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    // The element's read ends here; the owner goes on. The read is not
    // taken for a whole one.
    if (Reader.Err_Code == 0) Reader.Err_Code = rcBadStatement;
  }
  return cmd;
}

void RefuseUntakenHeader(int Command, TReadUtil& Reader) {
  if (Command != -1 || Reader.FlagEnd || Reader.Err_Code != 0) return;
  Reader.Err_Code = rcBadStatement;
  if (ReadErrorHook) ReadErrorHook(Reader.Err_Code, Reader.ErrStr, true);
}

bool TReadWriteElement::ReadFromFile(const std::string& DirPath) {
  std::string path = DataFile.empty() ? DirPath : DirPath + DataFile + "." + DataExt;
  try {
    SetDataPath(path);
    TReadUtil reader(path);
    OnStartRead(reader);
    std::string s;
    RefuseUntakenHeader(ReadClassParameters(reader, s), reader);
    bool ok = reader.Err_Code == 0;
    if (!ok) SetDataPath("");
    return ok;
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    ShowProgramMessage(MessageText(19, path, "Cannot read the file \"%s\""), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
}

bool TReadWriteElement::ReadFromString(const std::string& sData) {
  try {
    auto reader = TReadUtil::CreateFromString(sData);
    std::string s;
    RefuseUntakenHeader(ReadClassParameters(*reader, s), *reader);
    return reader->Err_Code == 0;
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    throw EZQExceptionWithMessage(MessageText(1821, "", "The data text cannot be read"));
  }
}

bool TReadWriteElement::SaveToFile(const std::string& DirPath) {
  std::string path = DirPath;
  SetDataPath(DirPath);
  if (!DataFile.empty()) path = JoinPath(DirPath, DataFile + "." + DataExt);
  TStringList lines;
  try {
    Save(lines);
    BeforeRewrite(path);
    std::string failed = path;
    try {
      WriteDataFile(path, lines);
      return true;
    } catch (const EFatalError&) {
      throw;
    } catch (const EFileGroupError& e) {
      failed = e.FileName;
    } catch (...) {
    }
    // Raises in unattended runs; the text then goes to the ".err" file.
    ShowProgramMessage("File write error -> \"" + failed + "\"", mtError, TMsgDlgButtons{mbOK});
    return false;
  } catch (const EFatalError&) {
    throw;
  } catch (...) {
    // Save failed (or the write error was raised): the text produced so far
    // goes next to the target, which keeps what it held.
    std::string errPath;
    if (!DataFile.empty()) {
      errPath = JoinPath(DirPath, DataFile + ".err");
    } else {
      errPath = ChangeFileExt(path, ".err");
      if (errPath == path) errPath = path + ".err";
    }
    // From here on an unattended run logs and the save answers false; an
    // interactive caller gets the failure of the fallback write itself.
    try {
      WriteModelTextFile(errPath, lines);
    } catch (const EFatalError&) {
      throw;
    } catch (...) {
      if (!IsUnattendedRun()) throw;
      ShowProgramMessage("File write error -> \"" + errPath + "\"", mtError, TMsgDlgButtons{mbOK}, 0, false);
      return false;
    }
    ShowProgramMessage("Data stored in the file \"" + errPath + "\"", mtError, TMsgDlgButtons{mbOK}, 0, false);
    return false;
  }
}

std::string TReadWriteElement::SaveAsString() {
  TStringList lines;
  Save(lines);
  lines.LineBreak = "\r\n";
  return lines.Text();
}

// ---------------------------------------------------------------------------
// TListReader

TListReader::TListReader(const TReadWriteElementClass* aClassRef, const std::string& aSaveName)
    : TReadWriteElement(nullptr), ClassRef(aClassRef), fSaveName(aSaveName) {
  ClassList = std::make_unique<TClassList>();
  ClassList->Add(aSaveName, aClassRef);
}

TListReader::~TListReader() { List.Clear(); }

void TListReader::AddClassVariable(TReadWriteElement*& Element) {
  if (Element && ClassRef && Element->InheritsFrom(ClassRef)) List.Add(Element);
}

void TListReader::Save(TStringList& Lines) {
  for (TObject* item : List) {
    auto* element = dynamic_cast<TReadWriteElement*>(item);
    if (!element) continue;
    Lines.Add("with " + fSaveName + ";");
    element->Save(Lines);
  }
}

bool TListReader::ReadFromFile(const std::string& DirPath) {
  if (!AppendByRead) List.Clear();
  return TReadWriteElement::ReadFromFile(DirPath);
}

// ---------------------------------------------------------------------------
// Files

std::string EncodeModelText(std::string_view Utf8Text) {
  std::string ansi;
  if (TryUtf8ToAnsi(Utf8Text, ansi)) return ansi;
  return EncodeText(Utf8Text, TTextEncoding::Utf8);
}

std::string ModelTextBytes(const TStringList& Lines) {
  std::string text;
  for (const auto& item : Lines) {
    text += item.S;
    text += "\r\n";
  }
  return EncodeModelText(text);
}

void WriteModelTextFile(const std::string& Path, const TStringList& Lines) {
  WriteFileAtomic(Path, ModelTextBytes(Lines));
}

void TReadWriteElement::WriteDataFile(const std::string& Path, const TStringList& Lines) {
  WriteModelTextFile(Path, Lines);
}

}  // namespace zq::base
