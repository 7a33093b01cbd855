/*
 * Turns a data file into an object, chosen by a record in its text or else by its extension, and
 * opens a form for it. Every command first goes through that read, so an unreadable file ends
 * before a window opens. After it there are three routes: air-spring tables and valve or
 * compressor files are read again by windows that do their own saving, while other objects are
 * edited in place and written back here if their saved text changed. A picture file replaces the
 * modal run on each route.
 */
#include "apps/zqrun/DataSetForm.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <fstream>
#include <iostream>
#include <sstream>

#include "apps/zqrun/ProgramStrings.h"
#include "apps/zqrun/ViewModel.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/data/DataSets.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/ui/AirSpringTableForm.h"
#include "modules/pneumatics/ui/PSFileDataForms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "sim/contact/pointsets/BekkerSoil.h"
#include "simshell/ui/CustomDataForm.h"
#include "simshell/ui/TerrainDataForm.h"

namespace zq::apps {

namespace ps = modules::pneumatics;

namespace {

// Binary mode keeps the bytes and line ends as they are. An empty file succeeds with an empty
// Text: inserting no characters sets the fail bit of the string stream, not of the file stream.
bool ReadText(const std::string& FileName, std::string& Text) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  Text = s.str();
  return bool(in) || in.eof();
}

// The statements of a key=value text (a statement ends at a ';' outside
// braces); "with ..." records are left out.
bool ReadStatements(base::TReadWriteElement& Element, const std::string& Text, std::string& Bad) {
  std::string statement;
  int depth = 0;
  // Handles one collected statement and empties the buffer for the next. Blank text and "with "
  // records pass as success. The ';' that the loop dropped is put back for the key and value
  // split. A missing key, a refused parameter or a nonzero err stops the reading, with the
  // statement left in Bad.
  auto take = [&]() -> bool {
    const std::string s = Trim(statement);
    statement.clear();
    if (s.empty() || s.rfind("with ", 0) == 0) return true;
    std::string key, value;
    base::SplitKeyValue(s + ";", key, value);
    int32_t err = 0;
    if (key.empty() || !Element.ReadParameter(key, value, err) || err != 0) {
      Bad = s;
      return false;
    }
    return true;
  };
  // For "a={1;2};b=3" the first ';' is met at depth 1 and stays in the statement, the second at
  // depth 0 and ends "a={1;2}".
  for (char c : Text) {
    if (c == '{') ++depth;
    if (c == '}') --depth;
    if (c == ';' && depth <= 0) {
      if (!take()) return false;
      continue;
    }
    statement += c;
  }
  // The last statement may lack its ';', as "b=3" does above, so what remains in the buffer is
  // taken here.
  return take();
}

// The saved form of an object as one text. It serves both to detect a change and as the content
// written back, so the two cannot differ in format.
std::string Lines(base::TReadWriteElement& Element) {
  TStringList lines;
  Element.Save(lines);
  return lines.Text();
}

}  // namespace

std::unique_ptr<base::TReadWriteElement> ReadDataSetFile(const std::string& FileName, std::string& Error) {
  std::string text;
  if (!ReadText(FileName, text)) {
    Error = Format(base::LocalisedStrings(19), {FileName});
    return nullptr;
  }
  const std::string ext = LowerCase(ExtractFileExt(FileName));
  std::unique_ptr<base::TReadWriteElement> e;
  std::string bad;
  bool ok = true;
  // The record is looked for before the extension, so it decides the kind whatever the file is
  // called. The search runs on a lower-case copy, which makes it ignore case, while the statements
  // are read from the text as it stands.
  if (LowerCase(text).find("with bekker_data;") != std::string::npos) {
    e = std::make_unique<sim::TBekkerData>();
    ok = ReadStatements(*e, text, bad);
  } else if (ext == ".hcv") {
    auto v = std::make_unique<ps::THCValve>();
    ok = v->ReadFile(FileName);
    e = std::move(v);
  } else if (ext == ".cmpr") {
    auto v = std::make_unique<ps::TCompressorData>();
    ok = v->ReadFile(FileName);
    e = std::move(v);
  } else if (ext == ".ast") {
    // The table's own reader names a damaged or cut table's line.
    auto t = std::make_unique<ps::TAirSpringSimTable>();
    t->DataFile.clear();
    ok = t->ReadFromFile(FileName);
    // Without a problem text from the table, the failure falls through to the general message
    // below.
    if (!ok && !t->LoadProblem().empty()) {
      Error = t->LoadProblem();
      return nullptr;
    }
    e = std::move(t);
  } else if (ext == ".cvl") {
    auto l = std::make_unique<simshell::TFileCurveListData>();
    // A list without curves is refused, as nothing could be shown.
    ok = l->ReadFromString(text) && l->CurveList.Count() > 0;
    e = std::move(l);
  } else {
    Error = "The file " + FileName + " holds no data set of a known kind (bekker_data, .ast, .hcv, .cmpr, .cvl)";
    return nullptr;
  }
  if (!ok) {
    // Only the statement reader fills bad, so a refused "k=x" adds " (k=x)" to the message and the
    // other kinds add nothing.
    Error = Format(base::LocalisedStrings(19), {FileName}) + (bad.empty() ? "" : " (" + bad + ")");
    return nullptr;
  }
  return e;
}

int DataSetCommand(const std::string& FileName, const std::string& PictureFile) {
  LoadProgramStrings();
  // The terrain list lies in the library folder.
  if (base::LibraryDirectory.empty()) base::LibraryDirectory = ProgramLibraryFolder();
  std::string error;
  // For .ast, .hcv and .cmpr files this object only proves that the file can be read; their
  // windows load their own copy further down.
  std::unique_ptr<base::TReadWriteElement> e = ReadDataSetFile(FileName, error);
  if (!e) {
    std::cerr << "zqrun: " << error << "\n";
    return 1;
  }
  if (!DisplayOrOffscreen(PictureFile, "data set form")) return 1;
  ui::InitWindowingLayer();
  // The valve and compressor forms own their set and save it themselves:
  // they read the file from its folder as an opener would.
  const std::string ext = LowerCase(ExtractFileExt(FileName));
  // An air-spring table opens in the table window, as from the pneumatic
  // editor; the window asks about saving itself.
  if (ext == ".ast") {
    ps::TAirSpringTableForm* w = ps::AirSpringTableWindow();
    // The folder is passed without its closing slash: "/lib/a.ast" gives "/lib", a bare "a.ast"
    // gives ".", and the root "/" is kept because the loop stops at one character.
    std::string dir = ExtractFilePath(FileName);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    w->Path = dir.empty() ? std::string(".") : dir;
    w->SetFromFile(FileName);
    w->SetCaption(w->aCaption + " " + ExtractFileName(FileName));
    QPointer<QWidget> guard = w->Widget();
    int code = 0;
    if (!PictureFile.empty()) {
      w->Show();
      ui::Application().ProcessMessages();
      std::cout << w->Caption() << "\n";
      if (!w->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
        std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
        code = 1;
      }
    } else {
      w->ShowModal();
      // Pending events run before the guard is tested, so a window they destroy is not deleted
      // again.
      ui::Application().ProcessMessages();
    }
    if (guard) delete w;
    return code;
  }
  if (ext == ".hcv" || ext == ".cmpr") {
    ps::TPSFileDataForm* f = nullptr;
    if (ext == ".hcv")
      f = new ps::THCVForm(nullptr);
    else
      f = new ps::TCompressorForm(nullptr);
    std::string dir = ExtractFilePath(FileName);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    f->Path = dir.empty() ? std::string(".") : dir;
    // The form takes folder and name apart, the name without extension: "v1.hcv" is read as "v1".
    const std::string name = ChangeFileExt(ExtractFileName(FileName), "");
    f->ReadFromFile(name);
    f->ModelStart = name;
    QPointer<QWidget> guard = f->Widget();
    int code = 0;
    if (!PictureFile.empty()) {
      f->Show();
      ui::Application().ProcessMessages();
      if (!f->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
        std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
        code = 1;
      }
    } else {
      f->ShowModal();
      ui::Application().ProcessMessages();
    }
    if (guard) delete f;
    return code;
  }
  // Taken before the form exists, because the form edits this same object and no other copy of the
  // old values is kept.
  const std::string before = Lines(*e);
  ui::TForm* form = nullptr;
  if (auto* set = dynamic_cast<model::TCustomDataSet*>(e.get())) {
    form = simshell::CreateDataForm(set, nullptr);
  } else if (auto* tool = dynamic_cast<model::TCustomToolData*>(e.get())) {
    form = simshell::CreateToolDataForm(tool, nullptr);
  }
  // Reached with null when the object is neither a data set nor tool data, or when no form was
  // created for it.
  if (!form) {
    std::cerr << "zqrun: no form edits the data of " << FileName << "\n";
    return 1;
  }
  form->SetCaption(form->Caption() + " - " + FileName);
  QPointer<QWidget> guard = form->Widget();
  int code = 0;
  if (!PictureFile.empty()) {
    form->Show();
    ui::Application().ProcessMessages();
    if (!form->Widget()->grab().save(QString::fromStdString(PictureFile), "PNG")) {
      std::cerr << "zqrun: the picture " << PictureFile << " cannot be written\n";
      code = 1;
    }
  } else {
    form->ShowModal();
    ui::Application().ProcessMessages();
    // Comparing texts rather than tracking edits means that a value changed and then set back
    // writes nothing.
    if (Lines(*e) != before) {
      bool written = false;
      if (auto* v = dynamic_cast<ps::THCValve*>(e.get()))
        written = v->SaveToFile(FileName);
      else if (auto* c = dynamic_cast<ps::TCompressorData*>(e.get()))
        written = c->SaveToFile(FileName);
      else {
        // Through a temporary file renamed over the old one: the file holds
        // the old data or the new, never a part, and the outcome is the
        // write's own.
        try {
          WriteFileAtomic(FileName, Lines(*e));
          written = true;
        } catch (const std::exception& x) {
          std::cerr << "zqrun: " << x.what() << "\n";
        }
      }
      if (!written) {
        std::cerr << "zqrun: the data cannot be written to " << FileName << "\n";
        code = 1;
      } else {
        std::cout << FileName << ": data written\n";
      }
    }
  }
  // The form is deleted while the object it edits still lives; e is released only on return.
  if (guard) delete form;
  return code;
}

}  // namespace zq::apps
