/*
 * Checks how trees of elements are read from and saved to a text of "key=value;" statements and
 * "with keyword;" headers, as strings and as files. Small element classes override the virtual
 * methods of TReadWriteElement: on a read the base class passes keys to ReadParameter and nested
 * elements to AddClassVariable, and on a save it calls Save to fill a list of lines. The fixture
 * changes process-wide state (code page, message handler, error hook) and puts it back after each
 * test, and its final check of gLive covers the elements a test made. The later tests make saves
 * fail through exceptions, blocked targets and killed child processes.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "base/Startup.h"
#include "base/WriteUtil.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Rtl.h"

using namespace zq;
using namespace zq::base;
using numerics::TOOListOf;

namespace {

// Every test element counts itself, so that a test can see that the read
// freed what it created and nothing else.
int gLive = 0;

class TTestElement : public TReadWriteElement {
  ZQ_RW_CLASS(TTestElement, TReadWriteElement)
 public:
  // Constructor and destructor must stay paired: a derived class that bypassed either would upset
  // the count that TearDown compares with 0.
  explicit TTestElement(TObject* Owner) : TReadWriteElement(Owner) { ++gLive; }
  ~TTestElement() override { --gLive; }
};

// Adds the quotes and escapes nothing, so the names used in these tests contain no quote of their
// own. ReadParameter takes the quotes off again with UnquoteValue.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

class TMarker : public TTestElement {
  ZQ_RW_CLASS(TMarker, TTestElement)
 public:
  using TTestElement::TTestElement;
  std::string Name;
  double X = 0, Y = 0, Z = 0;
  // Returning false means the key is unknown. A known key with a bad number still returns true and
  // reports through Err, so the caller can tell the two failures apart: a bad value lets the read
  // go on, an unknown key stops it unless unknown keys are ignored.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "name") Name = UnquoteValue(Value);
    else if (Key == "x") X = ReadRealValue(Value, Err);
    else if (Key == "y") Y = ReadRealValue(Value, Err);
    else if (Key == "z") Z = ReadRealValue(Value, Err);
    else return false;
    return true;
  }
  void Save(TStringList& Lines) override {
    // Starts a new line that holds just the indent; the Write calls below extend this last line. A
    // marker therefore takes one line, such as "      name="tip"; x= 1.; y=0; z= 2.5; ".
    Lines.Add("      ");
    WriteStringParameter(Lines, Quoted(Name), "name");
    WriteRealParameter(Lines, X, "x");
    WriteRealParameter(Lines, Y, "y");
    WriteRealParameter(Lines, Z, "z");
  }
};

// Nested markers end with "with localend;", after which the body goes on
// with its own comment.
class TBody : public TTestElement {
  ZQ_RW_CLASS(TBody, TTestElement)
 public:
  // The class list names the headers a body takes for itself. Here that is "marker"; a header such
  // as "with joint" is not in the list and goes back to the model.
  explicit TBody(TObject* Owner) : TTestElement(Owner) {
    ClassList = std::make_unique<TClassList>();
    ClassList->Add("marker", TMarker::StaticClass());
  }
  std::string Name, Comment;
  double Mass = 0;
  TOOListOf<TMarker> Markers;
  int Refreshes = 0;
  bool ThrowOnKey = false;  // "boom" raises
  bool FailSave = false;    // Save raises after its first line

  void AddClassVariable(TReadWriteElement*& Element) override {
    if (auto* m = dynamic_cast<TMarker*>(Element)) Markers.Add(m);
  }
  void RefreshNumeric() override { ++Refreshes; }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "name") Name = UnquoteValue(Value);
    else if (Key == "mass") Mass = ReadRealValue(Value, Err);
    else if (Key == "comment") Comment = UnquoteValue(Value);
    else if (Key == "boom" && ThrowOnKey) throw EConvertError("boom");
    else return false;
    return true;
  }
  void Save(TStringList& Lines) override {
    Lines.Add("    ");
    WriteStringParameter(Lines, Quoted(Name), "name");
    WriteRealParameter(Lines, Mass, "mass");
    // Raised after name and mass are in Lines but before the markers, so a failed save leaves a
    // partial text whose exact content a test can compare.
    if (FailSave) throw EInOutError("disk on fire");
    for (TMarker* m : Markers) {
      Lines.Add("with marker;");
      m->Save(Lines);
    }
    // Needed for the comment below: without this header the last marker would still be open and
    // would be handed the key "comment", which it does not know. A body without markers has
    // nothing to close.
    if (!Markers.Empty()) Lines.Add("with localend;");
    if (!Comment.empty()) {
      Lines.Add("    ");
      WriteStringParameter(Lines, Quoted(Comment), "comment");
    }
  }
};

class TJoint : public TTestElement {
  ZQ_RW_CLASS(TJoint, TTestElement)
 public:
  using TTestElement::TTestElement;
  std::string Name;
  int32_t Body1 = 0, Body2 = 0;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "name") Name = UnquoteValue(Value);
    else if (Key == "body1") Body1 = ReadIntegerValue(Value, Err);
    else if (Key == "body2") Body2 = ReadIntegerValue(Value, Err);
    else return false;
    return true;
  }
  void Save(TStringList& Lines) override {
    Lines.Add("    ");
    WriteStringParameter(Lines, Quoted(Name), "name");
    WriteIntegerParameter(Lines, Body1, "body1");
    WriteIntegerParameter(Lines, Body2, "body2");
  }
};

// Settings are read into the model's own element (UpperClassCase).
class TSettings : public TTestElement {
  ZQ_RW_CLASS(TSettings, TTestElement)
 public:
  using TTestElement::TTestElement;
  double Step = 0;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    // A key other than "step" is refused before Step is touched, so an unknown key leaves the old
    // value in place.
    if (Key != "step") return false;
    Step = ReadRealValue(Value, Err);
    return true;
  }
};

// A shape reads itself and then turns into the kind it names.
class TShape : public TTestElement {
  ZQ_RW_CLASS(TShape, TTestElement)
 public:
  using TTestElement::TTestElement;
  // Asked through the class reference, so the answer is known without an object. TCircle inherits
  // it and answers true as well.
  static bool IsVariableOnRead() { return true; }
  std::string Kind;
  double Size = 0;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    // Stored as it comes, without UnquoteValue, because it is compared with the bare word
    // "circle". The test texts write kind=circle without quotes.
    if (Key == "kind") Kind = Value;
    else if (Key == "size") Size = ReadRealValue(Value, Err);
    else return false;
    return true;
  }
  // Defined below TCircle, because the body creates a TCircle and needs its complete type.
  int ReadClassParametersEx(TReadWriteElement*& Element, TReadUtil& Reader, std::string& S) override;
};
class TCircle : public TShape {
  ZQ_RW_CLASS(TCircle, TShape)
 public:
  using TShape::TShape;
};
// Reads the shape's own keys first, since Kind is unknown until then, and afterwards swaps Element
// for an object of the named kind. The result of ReadClassParameters is passed on unchanged, so
// the caller still learns how the record ended.
int TShape::ReadClassParametersEx(TReadWriteElement*& Element, TReadUtil& Reader, std::string& S) {
  int cmd = ReadClassParameters(Reader, S);
  // The second condition keeps an object that already is a circle from replacing itself with
  // another one.
  if (Kind == "circle" && !Is<TCircle>()) {
    auto* c = new TCircle(OwnerPointer);
    // The new object has read nothing, so each value read so far has to be copied by hand. A field
    // added to TShape needs a line here too.
    c->Kind = Kind;
    c->Size = Size;
    // This object is still running and does not delete itself; the caller frees it when Element
    // has changed. The gLive count in NumberedHeadersAndUpperClassCaseAndVariableElements would be
    // one too high otherwise.
    Element = c;
  }
  return cmd;
}

// Has no constructor from an owner, so it has no virtual constructor.
class TNoFactory : public TTestElement {
  ZQ_RW_CLASS(TNoFactory, TTestElement)
 public:
  // With an int in place of an owner, the class reference has nothing to build from and Create
  // answers null. TModel lists the class as "nofactory" to see such a header refused.
  explicit TNoFactory(int) : TTestElement(nullptr) {}
};

// A record kind that holds records of its own kind.
class TNode : public TTestElement {
  ZQ_RW_CLASS(TNode, TTestElement)
 public:
  // Registers a reference to its own class, not an object, so construction does not recurse.
  // Nesting grows only as headers are read.
  explicit TNode(TObject* Owner) : TTestElement(Owner) {
    ClassList = std::make_unique<TClassList>();
    ClassList->Add("node", TNode::StaticClass());
  }
  TOOListOf<TNode> Children;
  // The cast is unchecked, which holds because "node" is the one keyword this class registers.
  // Another class in the list would need a dynamic_cast as in TBody.
  void AddClassVariable(TReadWriteElement*& Element) override { Children.Add(static_cast<TNode*>(Element)); }
  // Follows the first child only, which is enough for the test texts, where each node holds at
  // most one. A leaf gives 0, so a root above 100 nested headers gives 100.
  int Depth() const { return Children.Empty() ? 0 : 1 + Children[0]->Depth(); }
};

class TModel : public TTestElement {
  ZQ_RW_CLASS(TModel, TTestElement)
 public:
  // Settings is a member and not a list entry, so a model adds two to gLive: itself and its
  // settings.
  explicit TModel(TObject* Owner = nullptr) : TTestElement(Owner), Settings(this) {
    // Folder, name and extension combine to "input.dat" in the folder a test passes. Tests that
    // want the path taken as the file itself clear DataFile.
    DataFile = "input";
    DataExt = "dat";
    ClassList = std::make_unique<TClassList>();
    ClassList->Add("body", TBody::StaticClass());
    ClassList->Add("joint", TJoint::StaticClass());
    ClassList->Add("settings", TSettings::StaticClass());
    ClassList->Add("shape", TShape::StaticClass());
    ClassList->Add("nofactory", TNoFactory::StaticClass());
  }
  std::string Name;
  double Gravity = 0;
  TOOListOf<TBody> Bodies;
  TOOListOf<TJoint> Joints;
  TOOListOf<TShape> Shapes;
  TSettings Settings;
  bool RefuseJoints = false;
  bool WriteEnd = true;
  int EventsBefore = 0;
  std::function<void()> OnBeforeRewrite, OnStart, OnBeforeRead;

  // A pointer returned here makes the reader fill that existing object; null lets it create a new
  // element of the class.
  TReadWriteElement* UpperClassCase(const TReadWriteElementClass* ClassRef) override {
    return ClassRef == TSettings::StaticClass() ? &Settings : nullptr;
  }
  // The element arrives by reference so that it can be refused: setting it to null tells the
  // reader to free the element and stop with rcElementRefused. A TCircle passes the TShape cast
  // and lands in Shapes.
  void AddClassVariable(TReadWriteElement*& Element) override {
    if (auto* b = dynamic_cast<TBody*>(Element)) Bodies.Add(b);
    else if (auto* j = dynamic_cast<TJoint*>(Element)) {
      if (RefuseJoints) Element = nullptr;
      else Joints.Add(j);
    } else if (auto* s = dynamic_cast<TShape*>(Element)) Shapes.Add(s);
  }
  // The hooks here and in the next two methods let a test raise or signal at a chosen moment of a
  // read or save without a class of its own. An empty function is skipped.
  void EventBeforeRead() override {
    ++EventsBefore;
    if (OnBeforeRead) OnBeforeRead();
  }
  void OnStartRead(TReadUtil&) override {
    if (OnStart) OnStart();
  }
  void BeforeRewrite(const std::string&) override {
    if (OnBeforeRewrite) OnBeforeRewrite();
  }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "name") Name = UnquoteValue(Value);
    else if (Key == "gravity") Gravity = ReadRealValue(Value, Err);
    else return false;
    return true;
  }
  // Writes bodies before joints, whatever order they were read in, and leaves settings and shapes
  // out. A text therefore comes back byte for byte only if it has this layout, as kModelText does.
  void Save(TStringList& Lines) override {
    Lines.Add("  ");
    WriteStringParameter(Lines, Quoted(Name), "name");
    WriteRealParameter(Lines, Gravity, "gravity");
    for (TBody* b : Bodies) {
      Lines.Add("with body;");
      b->Save(Lines);
    }
    for (TJoint* j : Joints) {
      Lines.Add("with joint;");
      j->Save(Lines);
    }
    if (WriteEnd) Lines.Add("with end;");
  }
};

class TPoint : public TTestElement {
  ZQ_RW_CLASS(TPoint, TTestElement)
 public:
  using TTestElement::TTestElement;
  double X = 0;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key != "x") return false;
    X = ReadRealValue(Value, Err);
    return true;
  }
  void Save(TStringList& Lines) override {
    Lines.Add("  ");
    WriteRealParameter(Lines, X, "x");
  }
};

// The model text as TModel saves it: nested records, a list of markers
// closed by "with localend;", a quoted ';', Cyrillic names.
const char* const kModelText =
    "  name=\"Кран\"; gravity= 9.81; \r\n"
    "with body;\r\n"
    "    name=\"Стрела\"; mass= 1.2E2; \r\n"
    "with marker;\r\n"
    "      name=\"tip\"; x= 1.; y=0; z= 2.5; \r\n"
    "with marker;\r\n"
    "      name=\"root\"; x=-3.E-1; y=0; z=0; \r\n"
    "with localend;\r\n"
    "    comment=\"main boom; welded\"; \r\n"
    "with body;\r\n"
    "    name=\"Base\"; mass= 1.E3; \r\n"
    "with joint;\r\n"
    "    name=\"hinge\"; body1=1; body2=2; \r\n"
    "with end;\r\n";

struct TReadError {
  int32_t Code;
  std::string Text;
};

// Gives each test an empty folder and collects what would otherwise reach the user: dialog texts
// in Messages, read errors in Errors.
class ReadWriteElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from zero so that a leak in one test does not make the following ones fail too.
    gLive = 0;
    fOldCodePage = AnsiCodePage();
    // Fixed to the Windows Cyrillic code page, so the Russian names fit in single bytes whatever
    // the machine's own setting is.
    SetAnsiCodePage(1251);
    // Answers OK at once, so no test waits for a user. The old handler is kept for TearDown.
    fOldHandler = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk, false};
    });
    ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) { Errors.push_back({Code, Text}); };
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zq-rwe-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  // Runs after the test's local objects are gone. The hook and the handler capture this fixture,
  // so they have to be removed before it is destroyed. RunMode and MessageLog are reset here
  // because tests set them and may leave early on a failed ASSERT.
  void TearDown() override {
    ReadErrorHook = nullptr;
    platform::SetMessageHandler(fOldHandler);
    SetAnsiCodePage(fOldCodePage);
    RunMode = 0;
    MessageLog.reset();
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
    // A count above 0 means something was not freed, below 0 that something was destroyed more
    // often than it was created.
    EXPECT_EQ(gLive, 0) << "elements leaked or freed twice";
  }

  std::string Path(const std::string& Name) const { return Dir + "/" + Name; }
  static std::string Read(const std::string& P) { return ReadFileBytes(P); }
  static std::string Ansi(const std::string& s) { return Utf8ToAnsi(s, 1251); }

  std::string Dir;
  std::vector<std::string> Messages;
  std::vector<TReadError> Errors;

 private:
  int fOldCodePage = 0;
  platform::TMessageHandler fOldHandler;
};

// A failed ASSERT leaves just this function, and the calling test goes on. The asserts on Count
// come first because the lines after them index the lists.
void ExpectModel(const TModel& m) {
  EXPECT_EQ(m.Name, "Кран");
  EXPECT_DOUBLE_EQ(m.Gravity, 9.81);
  ASSERT_EQ(m.Bodies.Count(), 2);
  const TBody* b = m.Bodies[0];
  EXPECT_EQ(b->Name, "Стрела");
  // The text holds 1.2E2, so this also covers the exponent form.
  EXPECT_EQ(b->Mass, 120);
  EXPECT_EQ(b->Comment, "main boom; welded");  // read after "with localend;"
  ASSERT_EQ(b->Markers.Count(), 2);
  EXPECT_EQ(b->Markers[0]->Name, "tip");
  EXPECT_EQ(b->Markers[0]->Z, 2.5);
  EXPECT_EQ(b->Markers[1]->X, -0.3);
  EXPECT_EQ(m.Bodies[1]->Name, "Base");
  EXPECT_EQ(m.Bodies[1]->Markers.Count(), 0);
  ASSERT_EQ(m.Joints.Count(), 1);
  EXPECT_EQ(m.Joints[0]->Body2, 2);
  EXPECT_EQ(m.Bodies[0]->OwnerPointer, &m);
}

}  // namespace

TEST_F(ReadWriteElementTest, ClassReferencesCarryConstructorAndClassFunction) {
  const TReadWriteElementClass* body = TBody::StaticClass();
  EXPECT_STREQ(body->Name, "TBody");
  EXPECT_TRUE(body->InheritsFrom(TReadWriteElement::StaticClass()));
  EXPECT_FALSE(body->IsVariableOnRead());
  EXPECT_TRUE(TShape::StaticClass()->IsVariableOnRead());
  EXPECT_TRUE(TCircle::StaticClass()->IsVariableOnRead());  // inherited class function
  EXPECT_EQ(TNoFactory::StaticClass()->Create(nullptr), nullptr);
  TModel owner;
  // Declared after owner and therefore destroyed before it, so OwnerPointer stays valid for the
  // element's whole life.
  std::unique_ptr<TReadWriteElement> e(body->Create(&owner));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ElementClass(), body);
  EXPECT_EQ(e->ClassType(), body);
  EXPECT_EQ(e->OwnerPointer, &owner);
  EXPECT_FALSE(e->IgnoreUnknownParameters);
  TClassList list;
  EXPECT_THROW(list.Add("x", 0), ERangeError);
  EXPECT_THROW(list.Add("x", 301), ERangeError);
  // The cast selects the overload that takes a class reference. A null class raises EListError,
  // whereas the number overload above raises ERangeError for 0 and 301.
  EXPECT_THROW(list.Add("x", static_cast<const TReadWriteElementClass*>(nullptr)), EListError);
}

TEST_F(ReadWriteElementTest, ReadsNestedRecordsFromStringAndSavesBackByteForByte) {
  TModel m;
  EXPECT_TRUE(m.ReadFromString(kModelText));
  ExpectModel(m);
  EXPECT_TRUE(Errors.empty());
  // Works because kModelText already has the writer's number form: 120 is " 1.2E2" with a blank
  // where a minus would stand, -0.3 is "-3.E-1", and zero is a plain "0".
  EXPECT_EQ(m.SaveAsString(), kModelText);
  // Every section header the body meets runs EventAfterRead once.
  EXPECT_EQ(m.Bodies[0]->Refreshes, 3);

  TModel again;
  EXPECT_TRUE(again.ReadFromString(m.SaveAsString()));
  EXPECT_EQ(again.SaveAsString(), kModelText);
}

TEST_F(ReadWriteElementTest, FileRoundTripInTheAnsiCodePage) {
  WriteFileBytes(Path("input.dat"), Ansi(kModelText));
  TModel m;
  EXPECT_TRUE(m.ReadFromFile(Dir + "/"));
  EXPECT_EQ(m.DataPath(), Path("input.dat"));
  ExpectModel(m);
  std::string before = Read(Path("input.dat"));
  EXPECT_TRUE(m.SaveToFile(Dir));  // no final separator: the same file
  // DataPath depends on the last call: the read above left the full file path, while this save
  // leaves the folder just as it was passed, although it wrote the same file.
  EXPECT_EQ(m.DataPath(), Dir);
  EXPECT_EQ(Read(Path("input.dat")), before);
  EXPECT_TRUE(m.SaveToFile(Dir + "/"));
  EXPECT_EQ(Read(Path("input.dat")), before);
  // Only the file itself is in the folder: no temporary file is left.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(Dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(ReadWriteElementTest, WindowsCodePageFileReads) {
  TModel m;
  m.DataFile.clear();  // the path is the file itself
  // The file's bytes are decoded with the code page from SetUp. The quoted ';' in the comment must
  // not end the statement.
  EXPECT_TRUE(m.ReadFromFile(std::string(ZQ_TEST_DATA_DIR) + "/cp1251_model.dat"));
  EXPECT_EQ(m.Name, "Модель");
  ASSERT_EQ(m.Bodies.Count(), 1);
  EXPECT_EQ(m.Bodies[0]->Name, "Рама");
  EXPECT_EQ(m.Bodies[0]->Comment, "сварная; сталь");
  EXPECT_EQ(m.Bodies[0]->Mass, 150);
}

TEST_F(ReadWriteElementTest, TextBeyondTheCodePageIsSavedAsUtf8) {
  TModel m;
  m.Name = "Кран 起重机";
  m.Bodies.Add(new TBody(&m));
  m.Bodies[0]->Name = "Стрела";
  ASSERT_TRUE(m.SaveToFile(Dir));
  std::string bytes = Read(Path("input.dat"));
  // The Chinese characters have no place in code page 1251, so the whole file turns to UTF-8, and
  // these three bytes are its byte-order mark. A later read recognises the encoding and needs no
  // setting.
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3), m.SaveAsString());
  TModel back;
  EXPECT_TRUE(back.ReadFromFile(Dir + "/"));
  EXPECT_EQ(back.Name, "Кран 起重机");
  EXPECT_EQ(back.Bodies[0]->Name, "Стрела");

  // Cyrillic alone fits the code page: no byte-order mark, CR LF.
  m.Name = "Кран";
  ASSERT_TRUE(m.SaveToFile(Dir));
  bytes = Read(Path("input.dat"));
  EXPECT_EQ(bytes, Ansi(m.SaveAsString()));
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
}

TEST_F(ReadWriteElementTest, NumberedHeadersAndUpperClassCaseAndVariableElements) {
  TModel m;
  EXPECT_TRUE(m.ReadFromString(
      "with Body 12; name=a;\n"
      "with settings; step=0.01;\n"
      "with shape; kind=circle; size=2;\n"
      "with shape; kind=square; size=3;\n"
      "with body7; name=b;"));
  // "Body 12" and "body7" both match the keyword "body": letter case does not count, and a number
  // may follow with or without a blank.
  ASSERT_EQ(m.Bodies.Count(), 2);
  EXPECT_EQ(m.Bodies[1]->Name, "b");
  EXPECT_EQ(m.Settings.Step, 0.01);  // read into the model's own element
  ASSERT_EQ(m.Shapes.Count(), 2);
  EXPECT_TRUE(m.Shapes[0]->Is<TCircle>());  // replaced while it read itself
  EXPECT_EQ(m.Shapes[0]->Size, 2);
  EXPECT_FALSE(m.Shapes[1]->Is<TCircle>());
  EXPECT_EQ(m.Shapes[1]->Size, 3);
  // Settings counts once, so the reader made no second object for it. Shapes count two although
  // three were created, because the plain shape that became a circle was freed.
  EXPECT_EQ(gLive, 1 + 1 + 2 + 2);  // model, settings, bodies, shapes
}

TEST_F(ReadWriteElementTest, HowRecordsEnd) {
  // A header that the nested element does not take is left for its owner;
  // "localend" returns to the owner, which reads on.
  TModel m;
  // The first marker does not take "with joint", nor does its body, so the header climbs to the
  // model. In the second body "localend" closes the marker, and "comment=c" reaches the body
  // again.
  EXPECT_TRUE(m.ReadFromString(
      "with body; name=a; with marker; x=1; with joint; name=j; with body; with marker; with localend; "
      "comment=c; with end; name=ignored;"));
  ASSERT_EQ(m.Bodies.Count(), 2);
  EXPECT_EQ(m.Bodies[0]->Markers.Count(), 1);
  EXPECT_EQ(m.Joints.Count(), 1);
  EXPECT_EQ(m.Bodies[1]->Comment, "c");
  EXPECT_EQ(m.Name, "");  // nothing after "with end" is read

  // A number entry ends the element, hands back its header and leaves the
  // rest in the reader.
  TBody group(nullptr);
  group.ClassList->Add("listend", 68);
  auto r = TReadUtil::CreateFromString("with marker; x=1; with marker; x=2; with listend; after=1;");
  std::string s;
  // The result is the entry's position in the class list counted from 1, not its registered
  // number: "marker" is 1 and "listend" is 2, while 68 does not appear.
  EXPECT_EQ(group.ReadClassParameters(*r, s), 2);
  EXPECT_EQ(s, "with listend");
  EXPECT_EQ(group.Markers.Count(), 2);
  EXPECT_EQ(r->ReadNextStatement(), "after=1");
}

TEST_F(ReadWriteElementTest, NearMissKeyword) {
  // The header "tire_fiala" begins with the keyword "tire" but is not that keyword plus a number.
  // With its own entry listed first it matches there and gives 1; without one it is an error, not
  // a "tire" record.
  for (bool fialaFirst : {false, true}) {
    TBody e(nullptr);
    // Replaces the list made by the constructor, so "marker" is gone and positions start again at
    // 1.
    e.ClassList = std::make_unique<TClassList>();
    if (fialaFirst) e.ClassList->Add("tire_fiala", 99);
    e.ClassList->Add("tire", TMarker::StaticClass());
    auto r = TReadUtil::CreateFromString("with tire_fiala; x=1;");
    std::string s;
    int cmd = e.ReadClassParameters(*r, s);
    if (fialaFirst) {
      EXPECT_EQ(cmd, 1);
      EXPECT_EQ(r->Err_Code, 0);
    } else {
      EXPECT_EQ(cmd, 0);
      EXPECT_EQ(r->Err_Code, rcBadStatement);
      // FlagEnd shows that the read is over, so nothing after the bad header, here "x=1", is
      // taken.
      EXPECT_TRUE(r->FlagEnd);
    }
  }
  // A near miss holding '=' is read once as a key/value statement, also
  // when unknown keys are skipped (it is not pushed back to be read again).
  TModel m;
  m.IgnoreUnknownParameters = true;
  EXPECT_TRUE(m.ReadFromString("with bodyx=1; name=after;"));
  EXPECT_EQ(m.Name, "after");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, "with bodyx=1");
}

TEST_F(ReadWriteElementTest, UnknownKeyFailsTheReadAndKeepsWhatWasRead) {
  TModel m;
  EXPECT_FALSE(m.ReadFromString(
      "name=m; with body; name=a; with body; name=b; colour=red; mass=5; with body; name=c;"));
  // The third body is missing because its header comes after the unknown key. What was read
  // earlier is kept and not rolled back, so a caller has to look at the result and not at the
  // content.
  ASSERT_EQ(m.Bodies.Count(), 2);
  EXPECT_EQ(m.Bodies[1]->Name, "b");
  EXPECT_EQ(m.Bodies[1]->Mass, 0);  // the read stopped at the unknown key
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, rcBadStatement);
  EXPECT_EQ(Errors[0].Text, "colour=red");

  // From a file: the failure clears DataPath.
  WriteFileBytes(Path("input.dat"), "name=m; bogus=1; gravity=2;");
  TModel f;
  EXPECT_FALSE(f.ReadFromFile(Dir + "/"));
  EXPECT_EQ(f.DataPath(), "");
  // The name read before "bogus" stays, although the read failed and DataPath is empty.
  EXPECT_EQ(f.Name, "m");
}

TEST_F(ReadWriteElementTest, UnknownRecordHeaderFailsTheRead) {
  // No level takes "with gadget": what follows it is never read, so neither
  // a string nor a file read may pass for a whole one.
  const std::string text = "name=m; with body; name=a; with gadget; x=1; with body; name=b;";
  TModel m;
  EXPECT_FALSE(m.ReadFromString(text));
  ASSERT_EQ(m.Bodies.Count(), 1);
  EXPECT_EQ(m.Bodies[0]->Name, "a");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, rcBadStatement);
  EXPECT_EQ(Errors[0].Text, "with gadget");

  WriteFileBytes(Path("input.dat"), text);
  TModel f;
  EXPECT_FALSE(f.ReadFromFile(Dir + "/"));
  EXPECT_EQ(f.DataPath(), "");
  // The string read and the file read report one error each, so a header refused at two levels is
  // still reported once.
  EXPECT_EQ(Errors.size(), 2u);
  // The closing record still ends a text normally.
  TModel g;
  EXPECT_TRUE(g.ReadFromString("name=g; with body; name=a; with end;"));
  EXPECT_EQ(g.Bodies.Count(), 1);
}

TEST_F(ReadWriteElementTest, AOneLineTextEndingInBlanksReadsWhole) {
  TModel m;
  // The blank after the last ';' must not count as a further statement, which would be an error
  // for lacking an equals sign.
  EXPECT_TRUE(m.ReadFromString("name=m; gravity=2; "));
  EXPECT_EQ(m.Gravity, 2);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ReadWriteElementTest, IgnoredUnknownKeyIsReportedAndSkipped) {
  TModel m;
  m.IgnoreUnknownParameters = true;
  // The read succeeds although an error is reported: with unknown keys ignored, the hook is the
  // only sign that something was skipped.
  EXPECT_TRUE(m.ReadFromString("name=m; colour=red; gravity=2;"));
  EXPECT_EQ(m.Gravity, 2);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, rcBadStatement);
}

TEST_F(ReadWriteElementTest, MalformedStatementsAndBadValues) {
  struct Case {
    const char* text;
    int32_t code;
  } cases[] = {
      {"name=m; gravity=1,5; with body; name=b;", rcBadValue},  // the read goes on, and fails
      {"name=m; no equals sign; gravity=2;", rcBadStatement},
      {"name=m; with bodyx; gravity=2;", rcBadStatement},
      {"with nofactory; gravity=2;", rcElementRefused},
  };
  // Each text is read twice: through a reader, to see the exact error code, and through
  // ReadFromString, to see that the caller gets false.
  for (const auto& c : cases) {
    TModel m;
    auto r = TReadUtil::CreateFromString(c.text);
    std::string s;
    m.ReadClassParameters(*r, s);
    EXPECT_EQ(r->Err_Code, c.code) << c.text;
    // The "nofactory" text has no name key, so its model keeps an empty name. The others read
    // "name=m" before their bad statement.
    EXPECT_EQ(m.Name, c.code == rcElementRefused ? "" : "m") << c.text;
    EXPECT_FALSE(m.ReadFromString(c.text)) << c.text;
  }
  TModel m;
  EXPECT_FALSE(m.ReadFromString("name=m; gravity=1,5; with body; name=b;"));
  EXPECT_EQ(m.Bodies.Count(), 1);  // a bad value does not stop the read
}

TEST_F(ReadWriteElementTest, DeepNestingIsRefused) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "with node;\n";
  TNode root(nullptr);
  EXPECT_TRUE(root.ReadFromString(text));
  EXPECT_EQ(root.Depth(), 100);

  text.clear();
  // Far more levels than MaxReadNesting, so the limit has to end the read, not the stack.
  for (int i = 0; i < 200000; ++i) text += "with node;\n";
  TNode deep(nullptr);
  auto r = TReadUtil::CreateFromString(text);
  std::string s;
  deep.ReadClassParameters(*r, s);
  EXPECT_EQ(r->Err_Code, rcElementRefused);
  // The levels up to the limit are kept, and the header one level deeper is the one refused.
  EXPECT_EQ(deep.Depth(), MaxReadNesting);
}

TEST_F(ReadWriteElementTest, RefusedElementIsFreedAndStopsTheRead) {
  TModel m;
  m.RefuseJoints = true;
  auto r = TReadUtil::CreateFromString("with body; name=a; with joint; name=j; with body; name=b;");
  std::string s;
  m.ReadClassParameters(*r, s);
  EXPECT_EQ(r->Err_Code, rcElementRefused);
  EXPECT_TRUE(r->FlagEnd);
  // The second body follows the refused joint and is not read.
  EXPECT_EQ(m.Bodies.Count(), 1);
  EXPECT_EQ(gLive, 1 + 1 + 1);  // model, settings, one body: the joint is gone
}

TEST_F(ReadWriteElementTest, ExceptionInsideTheReadEndsItAsAFailure) {
  // Every body this model reads raises on the key "boom": the body's read
  // ends there, its owner goes on, and the read counts as failed.
  struct TBoomModel : TModel {
    void AddClassVariable(TReadWriteElement*& E) override {
      // The flag takes effect because a body is handed to its owner before its own keys are read.
      // A shape is added later, when it has read itself and may have been replaced.
      if (auto* b = dynamic_cast<TBody*>(E)) b->ThrowOnKey = true;
      // The base method still has to run, as it is what puts the body into Bodies.
      TModel::AddClassVariable(E);
    }
  };
  TBoomModel m;
  auto r = TReadUtil::CreateFromString("with body; name=a; boom=1; with body; name=b;");
  std::string s;
  m.ReadClassParameters(*r, s);
  EXPECT_EQ(r->Err_Code, rcBadStatement);
  ASSERT_EQ(m.Bodies.Count(), 2);
  EXPECT_EQ(m.Bodies[0]->Name, "a");
  EXPECT_EQ(m.Bodies[1]->Name, "b");
  TBoomModel f;
  EXPECT_FALSE(f.ReadFromString("with body; name=a; boom=1;"));
}

TEST_F(ReadWriteElementTest, FileEntryPoints) {
  TModel m;
  m.Name = "kept";
  EXPECT_TRUE(m.ReadFromFile(Dir + "/missing/"));  // a missing file reads as an empty text
  EXPECT_EQ(m.Name, "kept");

  // A failure while reading the file shows message 19 with the path.
  m.OnStart = [] { throw EInOutError("unreadable"); };
  // There is no input.dat in the folder, and a missing file alone reads as empty text, so the
  // failure comes from the hook alone. The hook stays set for the unattended read below.
  EXPECT_FALSE(m.ReadFromFile(Dir + "/"));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find(Path("input.dat")), std::string::npos);
  // ... and raises in unattended runs.
  RunMode = 1;
  // Unattended runs put their messages here and show no dialog.
  MessageLog = std::make_unique<TStringList>();
  EXPECT_THROW(m.ReadFromFile(Dir + "/"), EZQExceptionWithMessage);
  EXPECT_EQ(MessageLog->Count(), 1);

  // A text read that fails before the loop raises.
  m.OnBeforeRead = [] { throw EConvertError("bad"); };
  EXPECT_THROW(m.ReadFromString("name=x;"), EZQExceptionWithMessage);
}

TEST_F(ReadWriteElementTest, WhatIsNoReadableTextFailsTheRead) {
  // UTF-16 characters here take two bytes each, so offsets 6 and 10 fall between characters and 11
  // falls inside one. One byte inserted at 10 shifts the rest out of step; the bytes 3D D8 form a
  // high surrogate with no low one after it.
  std::string utf16 = EncodeText("name=\"Кран\";\r\ngravity=9.81;\r\n", TTextEncoding::Utf16LE);
  struct Case {
    const char* What;
    std::function<void(const std::string&)> Make;
  } cases[] = {
      {"a folder", [](const std::string& P) { ASSERT_TRUE(ForceDirectories(P)); }},
      {"UTF-16 with a stray byte",
       [&](const std::string& P) { WriteFileBytes(P, utf16.substr(0, 10) + "\x01" + utf16.substr(10)); }},
      {"UTF-16 cut inside a character", [&](const std::string& P) { WriteFileBytes(P, utf16.substr(0, 11)); }},
      {"UTF-16 with half a surrogate pair",
       [&](const std::string& P) { WriteFileBytes(P, utf16.substr(0, 6) + std::string("\x3D\xD8", 2) + utf16.substr(6)); }},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    // The first case leaves a folder under this name, so remove_all is used, which takes folders
    // and files alike.
    std::filesystem::remove_all(Path("input.dat"), ec);
    c.Make(Path("input.dat"));
    Messages.clear();
    TModel m;
    m.Name = "kept";
    EXPECT_FALSE(m.ReadFromFile(Dir + "/")) << c.What;
    ASSERT_EQ(Messages.size(), 1u) << c.What;
    EXPECT_NE(Messages[0].find(Path("input.dat")), std::string::npos) << c.What;
    EXPECT_EQ(m.Name, "kept") << c.What;
  }
  // The whole UTF-16 text reads.
  std::filesystem::remove_all(Path("input.dat"));
  WriteFileBytes(Path("input.dat"), utf16);
  TModel m;
  EXPECT_TRUE(m.ReadFromFile(Dir + "/"));
  EXPECT_EQ(m.Name, "Кран");
  EXPECT_DOUBLE_EQ(m.Gravity, 9.81);
  // A model whose path names the folder itself.
  m.DataFile.clear();
  Messages.clear();
  EXPECT_FALSE(m.ReadFromFile(Dir));
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(ReadWriteElementTest, ListReader) {
  // The list reader needs just the element class and its keyword; a list class of its own is not
  // needed for a file of equal records.
  TListReader list(TPoint::StaticClass(), "point");
  EXPECT_EQ(list.OwnerPointer, nullptr);
  list.DataFile = "points";
  list.DataExt = "lst";
  WriteFileBytes(Path("points.lst"), "with point; x=1;\nwith point; x=2;\nwith point; x=3;\nwith end;\n");
  EXPECT_TRUE(list.ReadFromFile(Dir + "/"));
  ASSERT_EQ(list.List.Count(), 3);
  // The unchecked cast holds because this reader creates TPoint elements only.
  EXPECT_EQ(static_cast<TPoint*>(list.List[2])->X, 3);
  // The text has no closing "with end;", although the file had one. The read of such a text below
  // succeeds, so the end of the text closes the last record too.
  EXPECT_EQ(list.SaveAsString(), "with point;\r\n  x= 1.; \r\nwith point;\r\n  x= 2.; \r\nwith point;\r\n  x= 3.; \r\n");
  EXPECT_TRUE(list.ReadFromFile(Dir + "/"));
  EXPECT_EQ(list.List.Count(), 3);  // replaced
  list.AppendByRead = true;
  EXPECT_TRUE(list.ReadFromFile(Dir + "/"));
  EXPECT_EQ(list.List.Count(), 6);  // appended

  // SaveAsString then ReadFromString gives the same statements.
  TListReader copy(TPoint::StaticClass(), "point");
  EXPECT_TRUE(copy.ReadFromString(list.SaveAsString()));
  EXPECT_EQ(copy.SaveAsString(), list.SaveAsString());
}

TEST_F(ReadWriteElementTest, FailedSaveKeepsTheFileAndStoresTheTextBeside) {
  // Runs once over an old file and once with none: a failed save must neither damage the first nor
  // create the second.
  for (bool existing : {true, false}) {
    std::string target = Path("input.dat"), err = Path("input.err");
    DeleteFile(target);
    // Removes the first pass's file, so that the second pass proves it is written again.
    DeleteFile(err);
    if (existing) WriteFileBytes(target, "old text");
    Messages.clear();
    TModel m;
    m.Name = "new";
    m.Bodies.Add(new TBody(&m));
    m.Bodies[0]->Name = "b";
    m.Bodies[0]->FailSave = true;
    EXPECT_FALSE(m.SaveToFile(Dir));
    EXPECT_EQ(existing, FileExists(target));
    if (existing) {
      EXPECT_EQ(Read(target), "old text");
    }
    ASSERT_TRUE(FileExists(err));
    // The text up to the exception: the model's own line, the header and the body's first line.
    // The exception is raised before markers or comment are written.
    EXPECT_EQ(Read(err), "  name=\"new\"; gravity=0; \r\nwith body;\r\n    name=\"b\"; mass=0; \r\n");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Data stored in the file \"" + err + "\"");
  }
}

TEST_F(ReadWriteElementTest, WriteFailureIsReported) {
  ASSERT_TRUE(ForceDirectories(Path("input.dat")));  // the target cannot be replaced
  TModel m;
  m.Name = "x";
  // With a user present, a failed write gives one message and no ".err" file. The unattended run
  // below stores the text as well.
  EXPECT_FALSE(m.SaveToFile(Dir));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "File write error -> \"" + Path("input.dat") + "\"");
  EXPECT_FALSE(FileExists(Path("input.err")));

  // Unattended: both reports are logged, the text goes to the ".err" file
  // and the save answers false.
  RunMode = 1;
  MessageLog = std::make_unique<TStringList>();
  EXPECT_FALSE(m.SaveToFile(Dir));
  // The whole text, because here Save itself succeeded and only writing the target failed.
  EXPECT_EQ(Read(Path("input.err")), m.SaveAsString());
  ASSERT_EQ(MessageLog->Count(), 2);
  EXPECT_EQ((*MessageLog)[0], "File write error -> \"" + Path("input.dat") + "\"");
  EXPECT_EQ((*MessageLog)[1], "Data stored in the file \"" + Path("input.err") + "\"");
  // ... also when the ".err" file cannot be written either.
  MessageLog->Clear();
  EXPECT_FALSE(m.SaveToFile(Dir + "/no/such/folder"));
  ASSERT_EQ(MessageLog->Count(), 2);
  EXPECT_EQ((*MessageLog)[1], "File write error -> \"" + Dir + "/no/such/folder/input.err\"");
  {
    TModel failing;
    failing.Bodies.Add(new TBody(&failing));
    failing.Bodies[0]->FailSave = true;
    MessageLog->Clear();
    EXPECT_FALSE(failing.SaveToFile(Dir + "/no/such/folder"));
    // One entry: the text was not complete, so writing the target was not attempted, and only the
    // failed write of the ".err" file is logged.
    EXPECT_EQ(MessageLog->Count(), 1);
    EXPECT_FALSE(failing.SaveToFile(Dir));  // the old file stays, the text goes beside it
    // Index 1, because the log was not cleared after the previous save and still holds its entry
    // at 0.
    EXPECT_EQ((*MessageLog)[1], "Data stored in the file \"" + Path("input.err") + "\"");
  }
  // The single message is the one from the attended save at the top of the test.
  EXPECT_TRUE(Messages.size() == 1u) << "no dialog in unattended runs";

  // A failed Save with nowhere to store its text: the failure goes to the
  // caller.
  RunMode = 0;
  // Save works for this model and only the write fails, so the answer is false. Once a body raises
  // in Save, the same call passes the exception on.
  EXPECT_FALSE(m.SaveToFile(Dir + "/no/such/folder"));
  m.Bodies.Add(new TBody(&m));
  m.Bodies[0]->FailSave = true;
  EXPECT_THROW(m.SaveToFile(Dir + "/no/such/folder"), EInOutError);
}

namespace {
// A model whose text is a few megabytes.
std::unique_ptr<TModel> BigModel(const std::string& Name) {
  auto m = std::make_unique<TModel>();
  m->Name = Name;
  // A header line of 12 bytes and a comment of 40 characters make 52 bytes a body, so 40000 bodies
  // exceed 2,000,000 bytes before names and masses are counted.
  for (int i = 0; i < 40000; ++i) {
    auto* b = new TBody(m.get());
    b->Name = Name + std::to_string(i);
    b->Mass = i + 0.5;
    b->Comment = std::string(40, 'c');
    m->Bodies.Add(b);
  }
  return m;
}
}  // namespace

TEST_F(ReadWriteElementTest, KilledSaveLeavesTheOldOrTheNewFile) {
  auto oldModel = BigModel("old");
  ASSERT_TRUE(oldModel->SaveToFile(Dir));
  // Taken from the disk, while newText is computed in memory, because a complete new file does not
  // exist yet. The later comparisons are on whole contents.
  const std::string oldText = Read(Path("input.dat"));
  auto newModel = BigModel("new");
  const std::string newText = Ansi(newModel->SaveAsString());
  // Keeps the text well above the 1,000,000 byte limit set in the child, so the limit is certain
  // to be hit.
  ASSERT_GT(newText.size(), 2'000'000u);

  // The child dies inside the write: its file size limit is reached.
  {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // No core file, and a file size limit of 1,000,000 bytes. Writing past it raises SIGXFSZ,
      // whose default action kills the process in the middle of the write.
      rlimit core{0, 0}, size{1'000'000, 1'000'000};
      ::setrlimit(RLIMIT_CORE, &core);
      ::setrlimit(RLIMIT_FSIZE, &size);
      // No exception may escape into the test framework inside the child. Leaving through _exit
      // also skips the fixture's TearDown, which would delete the folder the parent still uses.
      try {
        newModel->SaveToFile(Dir);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_TRUE(Read(Path("input.dat")) == oldText) << "the old file was not kept";
    // The partial temporary file shows the write was cut.
    bool partial = false;
    for (auto& e : std::filesystem::directory_iterator(Dir)) {
      // rfind with position 0 tests for a prefix. The partial file is removed so that it is not
      // left beside the target for the trials below.
      if (e.path().filename().string().rfind(".input.dat.", 0) == 0) {
        partial = e.file_size() > 0 && e.file_size() < newText.size();
        std::filesystem::remove(e.path());
      }
    }
    EXPECT_TRUE(partial);
  }

  // SIGKILL at different moments of the write; -1: after the save returned.
  int sawOld = 0, sawNew = 0;
  for (int delayUs : {0, 200, 1000, 3000, 10000, 30000, -1}) {
    int fds[2];
    // The pipe lets the child tell the parent when the write is about to start, so the delays
    // count from there and not from the fork.
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      // Sends the first byte just before the file is rewritten.
      newModel->OnBeforeRewrite = [&] {
        char c = 1;
        (void)!::write(fds[1], &c, 1);
      };
      try {
        newModel->SaveToFile(Dir);
      } catch (...) {
        ::_exit(2);
      }
      // A second byte after the save returned, which the trial with -1 waits for. The child then
      // stays alive so that the signal is what ends it.
      char done = 2;
      (void)!::write(fds[1], &done, 1);
      ::pause();  // wait for the signal
      ::_exit(0);
    }
    ::close(fds[1]);
    char c;
    // The parent has closed its own write end, so a child that dies early makes this read return 0
    // and the test fails without hanging.
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    if (delayUs < 0)
      ASSERT_EQ(::read(fds[0], &c, 1), 1);
    else
      ::usleep(useconds_t(delayUs));
    ::close(fds[0]);
    // kill treats 0 and negative values as groups of processes, so the pid has to be a real child.
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read after waitpid, when the child is gone and can change the file no more.
    std::string now = Read(Path("input.dat"));
    if (now == oldText) ++sawOld;
    else if (now == newText) ++sawNew;
    else ADD_FAILURE() << "torn file after a kill " << delayUs << " us into the write";
    // Without this the next trial would find the new text already there and could not tell an
    // untouched file from a finished save.
    if (now == newText) {  // back to the old text for the next trial
      ASSERT_TRUE(oldModel->SaveToFile(Dir));
    }
  }
  // One result for each of the seven delays; how they divide depends on the machine's speed, so
  // the split is printed and not fixed.
  EXPECT_EQ(sawOld + sawNew, 7) << sawOld << " old, " << sawNew << " new";
  std::printf("killed saves: %d left the old file, %d the new one\n", sawOld, sawNew);
  EXPECT_GE(sawNew, 1);  // at least the save that returned
}
