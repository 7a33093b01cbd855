// The applied force element: its record, force files, copies, checks,
// result names and its three-step placement.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/AppliedForce.h"
#include "model/forces/ForceElements.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ListText.h"
#include "model/tests/TwoBodyModel.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::model;

namespace {

// Gives each test a two-body model named "rig" whose directory lies in a fresh temporary folder,
// plus helpers that read, save and check one force element. Force files written through WriteFile
// land where the element looks for them, under ModelDir.
class AppliedForceTest : public TwoBodyModel {
 protected:
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // The identifier that the expressions below use, so that "kk*sin(t)" or an attachment
    // coordinate "kk" refers to something the model knows.
    model::testing::Add(*Model.IdentifierList, "kk", "50");
    // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array, and Folder
    // may be taken from it only after the call.
    char tmpl[] = "/tmp/zqafrc.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    Folder = tmpl;
    // fPath names the folder above the model and the name gives the directory inside it, so
    // ModelDir must stay equal to fPath + "/" + name for relative force files to be found.
    Model.SetName("rig");
    Model.fPath = Folder;
    ModelDir = Folder + "/rig";
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    TwoBodyModel::TearDown();
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // Writes a file into the model's own directory.
  void WriteFile(const std::string& Name, const std::string& Text) { WriteAt(ModelDir + "/" + Name, Text); }
  // Binary mode keeps the "\r\n" line ends of the test texts as they are. The temporary stream
  // closes at the end of its statement, so the file is complete before the element reads it.
  static void WriteAt(const std::string& Path, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
  }
  // Reads the statements of a record after its "with afrc" head.
  static int Read(TAFrc& F, const std::string& Text) {
    std::string rest = Text;
    size_t head = rest.find("; ");
    if (rest.rfind("with afrc", 0) == 0) rest.erase(0, head + 2);
    auto reader = base::TReadUtil::CreateFromString(rest);
    std::string s;
    F.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  static std::string Saved(TAFrc& F) {
    TStringList lines;
    F.Save(lines);
    return Joined(lines);
  }
  // Collects the messages of Verify in their order. The path "Push" passed here is what Line puts
  // into the expected text, so the two must change together.
  std::vector<std::string> Checks(TAFrc& F) {
    TStringList list;
    F.Verify(list, "Push", &F);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }
  // Builds the message that Verify is expected to add: the label, the path "Push" and the
  // localised text, joined as "label: Push - text".
  std::string Line(int Label, int Text) {
    return base::LocalisedLabel(Label) + ": Push - " + base::LocalisedStrings(Text);
  }
  // A force between two different bodies, so the same-body check stays quiet, but with no
  // expression yet: in expression mode it fails Verify until one is filled in.
  std::unique_ptr<TAFrc> NewForce() {
    auto f = std::make_unique<TAFrc>(&Model);
    f->SetName("Push");
    f->SetBody1(A);
    f->SetBody2(B);
    return f;
  }

  std::string Folder;    // the folder that holds the model directory
  std::string ModelDir;  // the model directory "rig"
};

// ---------------------------------------------------------------- records

TEST_F(AppliedForceTest, NewElement) {
  // The defaults matter to the reader, as a key missing from a record leaves them standing:
  // reference body Base0 with handle 0, and data type 0, the one saved as afrctype=expression.
  TAFrc f(&Model);
  EXPECT_EQ(f.BodyRef(), &Base0);
  EXPECT_EQ(f.BodyRefHandle, 0);
  EXPECT_EQ(f.ForceDataType, 0);
  EXPECT_EQ(f.ForceInFileCount, 0);
  EXPECT_EQ(f.ForceCount(), 0);
  EXPECT_EQ(f.ComponentFileExt, "afc");
  EXPECT_EQ(f.BasicElementType, numerics::etAFrc);
  EXPECT_EQ(f.NResults(), 6);
  EXPECT_TRUE(f.CanCopy);
  EXPECT_FALSE(f.advConst);
  EXPECT_TRUE(f.fCanPointsFromImage);
}

// The first index of Force picks force or moment and the second the axis, so [0][0] is saved as fx
// and [1][2] as tz. The double quote in the name is saved as a single one, since it would
// otherwise end the quoted text.
TEST_F(AppliedForceTest, ExpressionRecordReadsBackByteForByte) {
  auto f = NewForce();
  f->SetName("Pu\"sh");
  f->SetBodyRef(B);
  f->Force[0][0] = "kk*sin(t)";
  f->Force[1][2] = "-3";
  const std::string text = Saved(*f);
  EXPECT_EQ(text,
            "with afrc; name=\"Pu'sh\"; bd1=\"A\"; bd2=\"B\"; bdref=\"B\"; \n"
            "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
            "  afrctype=expression;\n"
            "  fx=kk*sin(t); fy=; fz=; tx=; ty=; tz=-3; \n"
            "\n");
  // The record holds bodies by name, so the reading element must belong to the same model for "B"
  // to give the same body and handle.
  TAFrc back(&Model);
  ASSERT_EQ(Read(back, text), 0);
  EXPECT_EQ(back.BodyRef(), B);
  EXPECT_EQ(back.BodyRefHandle, B->Handle());
  EXPECT_EQ(back.Force[0][0], "kk*sin(t)");
  EXPECT_EQ(Saved(back), text);
}

// The file name keeps its backslash in the record and is turned into a path with "/" only for
// opening, so a record written on Windows is saved unchanged and still finds its file here.
TEST_F(AppliedForceTest, FileRecordReadsBackByteForByte) {
  WriteFile("data/push.txt", "% time fx mz\n%\n0 1 2\n1 2 3\n");
  auto f = NewForce();
  int32_t err = 0;
  // The name as a Windows model wrote it.
  ASSERT_TRUE(f->ReadParameter("filename", "data\\push.txt", err));
  ASSERT_TRUE(f->ReadParameter("afrctype", "file", err));
  ASSERT_TRUE(f->ReadParameter("forcecomponents", "fxmz", err));
  EXPECT_EQ(f->FullForceFileName(), ModelDir + "/data/push.txt");
  // ForceInFileCount counts the columns of the file with the time column, ForceCount the chosen
  // components without it. Here "0 1 2" gives 3 and "fxmz" gives 2, which fit because 3 = 2 + 1.
  EXPECT_EQ(f->ForceInFileCount, 3);
  EXPECT_EQ(f->ForceCount(), 2);
  // The six flags run fx, fy, fz, mx, my, mz, so "fxmz" sets 0 and 5.
  EXPECT_TRUE(f->ForceInFile[0]);
  EXPECT_TRUE(f->ForceInFile[5]);
  EXPECT_TRUE(Checks(*f).empty());
  const std::string text = Saved(*f);
  EXPECT_EQ(text,
            "with afrc; name=\"Push\"; bd1=\"A\"; bd2=\"B\"; bdref=\"Base0\"; \n"
            "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
            "  afrctype=file;\n"
            "  filename=data\\push.txt;\n"
            "forcecomponents=fxmz;\n"
            "\n");
  TAFrc back(&Model);
  ASSERT_EQ(Read(back, text), 0);
  EXPECT_EQ(back.ForceDataType, 1);
  EXPECT_EQ(back.ForceInFileCount, 3);
  EXPECT_EQ(Saved(back), text);
}

// Reference bodies that are not ordinary bodies have fixed handles: 0 for Base0, -1 for External
// and -2 for none. A value of afrctype other than the exact "file" leaves the type at 0.
TEST_F(AppliedForceTest, KeysOfTheRecord) {
  struct Case {
    const char* Record;
    int DataType;
    TBody* Ref;
    int RefHandle;
  };
  const Case cases[] = {
      {"afrctype=FILE;", 0, &Base0, 0},  // compared exactly
      {"afrctype=file; bdref=none;", 1, nullptr, -2},
      {"bodydref=\"A\"; bdpass=1;", 0, nullptr, 0},
      {"bdref=External;", 0, &External, -1},
  };
  for (const Case& c : cases) {
    TAFrc f(&Model);
    ASSERT_EQ(Read(f, c.Record), 0) << c.Record;
    EXPECT_EQ(f.ForceDataType, c.DataType) << c.Record;
    // A null Ref has two meanings in the table: with handle -2 the element must have no reference
    // body, otherwise the row is the one that names body A and is checked against A below.
    if (c.Ref || c.RefHandle == -2) {
      EXPECT_EQ(f.BodyRef(), c.Ref) << c.Record;
      EXPECT_EQ(f.BodyRefHandle, c.RefHandle) << c.Record;
    } else {
      EXPECT_EQ(f.BodyRef(), A) << c.Record;
    }
  }
  // No reference body is saved as a localised word in quotes, not as the key word "none" that was
  // read.
  TAFrc none(&Model);
  Read(none, "bdref=none;");
  EXPECT_NE(Saved(none).find("bdref=\"" + base::LocalisedStrings(334) + "\"; "), std::string::npos);

  TAFrc unknown(&Model);
  // Reading stops at the first unknown key: fx before it is kept, fy after it is never reached.
  EXPECT_EQ(Read(unknown, "fx=1; colour=red; fy=2;"), base::rcBadStatement);
  EXPECT_EQ(unknown.Force[0][0], "1");
  EXPECT_EQ(unknown.Force[0][1], "");
}

// ---------------------------------------------------------------- force files

TEST_F(AppliedForceTest, ForceFilesWithTabsBracesBlankAndPercentLines) {
  WriteFile("f.txt",
            "% A force history\r\n"
            "\r\n"
            "   %  columns: t fx fy\r\n"
            "{0\t10  20}\r\n"  // the first data line gives the columns
            "%\r\n"
            "0\t1\t2\r\n"
            "\r\n"
            "[0.5 3 4]\r\n"
            "1   5\r\n"         // a number is missing: skipped
            "% a remark\r\n"
            "1.5\t\t7   8\r\n"
            "2 9 10 11\r\n");   // one too many: skipped
  // The braced line comes before the line holding a bare "%", so it sets the width to 3 but is not
  // a row. Rows start after that bare mark; the earlier "%" lines with text do not start them, and
  // the later remark does not end them.
  auto f = NewForce();
  f->SetForceFileName("f.txt");
  EXPECT_EQ(f->ForceInFileCount, 3);
  TForceFileColumns columns;
  ASSERT_TRUE(f->TFileDataArray(columns));
  ASSERT_EQ(columns.size(), 3u);
  // The result is stored by column, time first. The lines with two and four numbers are dropped
  // whole, so time goes from 0.5 straight to 1.5 and the columns stay equally long.
  EXPECT_EQ(columns[0], (numerics::TDoubleArray{0, 0.5, 1.5}));
  EXPECT_EQ(columns[1], (numerics::TDoubleArray{1, 3, 7}));
  EXPECT_EQ(columns[2], (numerics::TDoubleArray{2, 4, 8}));
}

// The force file lives in the model's own directory, where the editor puts
// it: a model read from its directory finds it there and never takes a
// file of the same name from the folder that holds the directory.
TEST_F(AppliedForceTest, AModelReadFromItsDirectoryTakesTheForceFileInsideIt) {
  auto f = NewForce();
  int32_t err = 0;
  ASSERT_TRUE(f->ReadParameter("afrctype", "file", err));
  ASSERT_TRUE(f->ReadParameter("forcecomponents", "fx", err));
  ASSERT_TRUE(f->ReadParameter("filename", "push.txt", err));
  // The list takes the released element over, so the model saves it with its other elements.
  Model.AFrcList.Add(f.release());
  std::filesystem::create_directories(ModelDir);
  ASSERT_TRUE(Model.SaveToFile(""));
  // A decoy with a width of its own: were it taken, the count would be 4, which neither case below
  // expects.
  WriteAt(Folder + "/push.txt", "%\n0 1 2 3\n");  // beside the directory: four columns

  struct TCase {
    bool Inside;  // whether the directory holds push.txt
    int Columns;
    std::vector<std::string> Checks;
  };
  // The order counts: the first case writes push.txt into the directory and the second removes it.
  // The second then expects no columns and the missing-file message, although the decoy still lies
  // one folder up.
  const TCase cases[] = {{true, 2, {}}, {false, 0, {Line(272, 1451)}}};
  for (const TCase& c : cases) {
    if (c.Inside)
      WriteFile("push.txt", "% time fx\n%\n0 10\n0.5 20\n");
    else
      std::filesystem::remove(ModelDir + "/push.txt");
    TZQMBSObject opened;
    opened.fPath = Folder;  // the same model: read without asking
    ASSERT_TRUE(opened.ReadFromFile(ModelDir)) << c.Inside;
    ASSERT_EQ(opened.AFrcList.Count(), 1);
    TAFrc& read = *opened.AFrcList[0];
    EXPECT_EQ(read.FullForceFileName(), ModelDir + "/push.txt");
    EXPECT_EQ(read.ForceInFileCount, c.Columns) << c.Inside;
    EXPECT_EQ(Checks(read), c.Checks) << c.Inside;
    TForceFileColumns columns;
    EXPECT_EQ(read.TFileDataArray(columns), c.Inside);
    if (c.Inside) {
      // The time column and the force the file gives.
      EXPECT_EQ(columns, (TForceFileColumns{{0, 0.5}, {10, 20}}));
    }
  }
}

// The width is taken from the first data line even when no "%" line opens the rows. Reading then
// still succeeds, with three columns that are all empty, so success does not mean there is data.
TEST_F(AppliedForceTest, FileWithoutPercentLineHasColumnsButNoRows) {
  WriteFile("f.txt", "0 1 2\n1 2 3\n");
  auto f = NewForce();
  f->SetForceFileName("f.txt");
  EXPECT_EQ(f->ForceInFileCount, 3);
  TForceFileColumns columns;
  ASSERT_TRUE(f->TFileDataArray(columns));
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_TRUE(columns[0].empty());
}

TEST_F(AppliedForceTest, MissingOrNarrowFilesAndColumnChecks) {
  auto f = NewForce();
  int32_t err = 0;
  f->ReadParameter("afrctype", "file", err);
  f->ReadParameter("forcecomponents", "fxfyfz", err);

  f->SetForceFileName("missing.txt");
  EXPECT_EQ(f->ForceInFileCount, 0);
  // Filled beforehand so that a failed read can be seen to leave the caller's columns alone.
  TForceFileColumns columns{{1.0}};
  EXPECT_FALSE(f->TFileDataArray(columns));
  EXPECT_EQ(columns, (TForceFileColumns{{1.0}}));  // untouched
  EXPECT_EQ(Checks(*f), std::vector<std::string>{Line(272, 1451)});

  // A single column would be time without any force, so the file is refused with the same message
  // as a missing one, though its width is still reported as 1.
  WriteFile("one.txt", "%\n5\n6\n");
  f->SetForceFileName("one.txt");
  EXPECT_EQ(f->ForceInFileCount, 1);
  EXPECT_FALSE(f->TFileDataArray(columns));
  EXPECT_EQ(Checks(*f), std::vector<std::string>{Line(272, 1451)});

  // Three components need 3 + 1 = 4 columns and the file has 3, which gives a message of its own.
  WriteFile("three.txt", "%\n0 1 2\n");  // time and two columns for three components
  f->SetForceFileName("three.txt");
  EXPECT_EQ(Checks(*f), std::vector<std::string>{Line(272, 1452)});
  // The new value replaces the earlier choice instead of adding to it. Were fz still set, four
  // columns would be needed and the check would fail again; fx and fy need just the three there
  // are.
  f->ReadParameter("forcecomponents", "fxfy", err);
  EXPECT_TRUE(Checks(*f).empty());

  // A folder of that name is no force file.
  std::filesystem::create_directories(ModelDir + "/dir.txt");
  f->SetForceFileName("dir.txt");
  EXPECT_EQ(f->ForceInFileCount, 0);
}

// One expression among the six is enough. Blanks count as empty, so "  " gives the same message as
// no expression at all, under a different label from that of the file and body checks.
TEST_F(AppliedForceTest, ExpressionChecksAndBodies) {
  auto f = NewForce();
  EXPECT_EQ(Checks(*f), std::vector<std::string>{Line(271, 252)});
  f->Force[1][1] = "  ";
  EXPECT_EQ(Checks(*f), std::vector<std::string>{Line(271, 252)});
  f->Force[1][1] = "kk";
  EXPECT_TRUE(Checks(*f).empty());
  f->SetBody2(A);
  EXPECT_EQ(Checks(*f), std::vector<std::string>{Line(272, 244)});
}

// ---------------------------------------------------------------- copies

TEST_F(AppliedForceTest, CopiesRenamesAndResultNames) {
  WriteFile("f.txt", "%\n0 1\n");
  auto f = NewForce();
  f->SetBodyRef(B);
  f->Force[0][1] = "kk*2";
  f->Force[1][0] = "kk";
  f->ForceInFile[3] = true;
  f->SetForceFileName("f.txt");
  TAFrc copy(&Model);
  // The copy shares the reference body but, without KeepHandle, not the stored handle, so BodyRef
  // and BodyRefHandle do not have to agree after a plain copy.
  copy.ElAssign(f.get(), false);
  EXPECT_EQ(copy.BodyRef(), B);
  EXPECT_EQ(copy.BodyRefHandle, 0);  // the handle only with KeepHandle
  EXPECT_EQ(copy.ForceFileName(), "f.txt");
  EXPECT_EQ(copy.ForceInFileCount, 2);
  EXPECT_TRUE(copy.ForceInFile[3]);
  EXPECT_EQ(copy.Force, f->Force);
  TAFrc kept(&Model);
  kept.ElAssign(f.get(), true);
  EXPECT_EQ(kept.BodyRefHandle, B->Handle());

  // Identifiers match without regard to case: "KK" finds "kk" once in fy and once in tx, hence 2.
  // The copy has expressions of its own and keeps the old name.
  EXPECT_EQ(f->ReplaceIdentifier("KK", "stiff"), 2);
  EXPECT_EQ(f->Force[0][1], "stiff*2");
  EXPECT_EQ(copy.Force[0][1], "kk*2");

  std::unique_ptr<TStringList> results(f->ResultVariableList());
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ((*results)[0], base::LocalisedStrings(970));
  // The inner list hangs on the outer one as an object and is freed separately here, so the test
  // needs an owner for each of the two.
  std::unique_ptr<TObject> names(results->Objects(0));
  auto* list = dynamic_cast<TStringList*>(names.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 6);
  // Both texts are patterns that take the axis name. Entries 0 to 2 are forces and 3 to 5 moments,
  // so entry 4 is My, with the name of the second axis.
  const std::string force = base::LocalisedStrings(138), moment = base::LocalisedStrings(139);
  EXPECT_EQ((*list)[0], "Fx (" + Format(force, {base::LocalisedStrings(449)}) + ")");
  EXPECT_EQ((*list)[2], "Fz (" + Format(force, {base::LocalisedStrings(451)}) + ")");
  EXPECT_EQ((*list)[4], "My (" + Format(moment, {base::LocalisedStrings(450)}) + ")");
}

// ---------------------------------------------------------------- placement

TEST_F(AppliedForceTest, ThreeDrops) {
  // Each accepted drop moves the element one step on: body 1, body 2, then the reference body.
  // EventsCount holds the step, and onSendInfo gets a confirmation followed by the prompt for the
  // next step.
  TAFrc f(&Model);
  std::vector<std::string> info;
  f.onSendInfo = [&](const std::string& s) { info.push_back(s); };
  TStringList hints;
  f.AddDragHints(hints);
  EXPECT_EQ(hints.Count(), 1);
  // Starts non-empty to show that acceptance clears the message.
  std::string message = "x";
  EXPECT_TRUE(f.AcceptElement(nullptr, message));
  EXPECT_EQ(message, "");

  const numerics::TVector3 at(0.0);
  EXPECT_EQ(f.DragEvent(at, A, nullptr, ""), hdeContinue);
  EXPECT_EQ(f.Body1(), A);
  EXPECT_EQ(info, (std::vector<std::string>{"  OK: " + base::LocalisedStrings(671) + " A",
                                            base::LocalisedStrings(30003)}));

  // The second body on the first is refused and the drag stays there.
  info.clear();
  // A refused drop must not raise EventsCount, otherwise the next drop would be taken for the
  // reference body while body 2 is still missing.
  EXPECT_EQ(f.DragEvent(at, A, nullptr, ""), hdeSkip);
  EXPECT_EQ(f.Body2(), nullptr);
  EXPECT_EQ(f.EventsCount, 1);
  EXPECT_EQ(info, std::vector<std::string>{"Error: " + base::LocalisedStrings(244)});

  // A point of body B stands for B and gives attachment point 2.
  info.clear();
  // Coordinates are numbered from 1 and hold expressions, so "kk" has to arrive as text and not as
  // its value 50.
  TZQ3DPoint* p = Model.AddPoint("P", B, numerics::TVector3(0.0));
  p->SetPoint(1, "kk");
  p->SetPoint(3, "0.25");
  EXPECT_EQ(f.DragEvent(at, p, nullptr, ""), hdeContinue);
  EXPECT_EQ(f.Body2(), B);
  EXPECT_EQ(f.GetAttachmentPoint(2, 1), "kk");
  EXPECT_EQ(f.GetAttachmentPoint(2, 3), "0.25");
  EXPECT_EQ(info, (std::vector<std::string>{"  OK: " + base::LocalisedStrings(672) + " B",
                                            base::LocalisedStrings(1114)}));

  // Off every body the reference is the base body.
  f.SetBodyRef(A);
  // A new element already refers to Base0. Setting A first proves that the drop on nothing is what
  // brings Base0 back.
  EXPECT_EQ(f.DragEvent(at, nullptr, nullptr, ""), hdeDrop);
  EXPECT_EQ(f.BodyRef(), &Base0);
  // Four drops were made, but the refused one does not count.
  EXPECT_EQ(f.EventsCount, 3);
}

}  // namespace
