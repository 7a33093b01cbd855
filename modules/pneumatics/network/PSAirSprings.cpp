/*
 * Keeps the shared lists of table-model air springs and their table files, and turns the springs'
 * nominal state into the "with ast;" section and back. Saving walks ASTList, while reading fills
 * the vector passed by the caller, so a value finds its spring by position alone and both must
 * hold the springs in the same order. The lists and the model folder are function-local statics
 * handed out by reference, so a change made through one call is seen by the next.
 */
#include "modules/pneumatics/network/PSAirSprings.h"

#include <algorithm>

#include "base/BadValuePlace.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::pneumatics {

std::vector<TPSSimAirSpring*>& ASTList() {
  static std::vector<TPSSimAirSpring*> list;
  return list;
}

std::vector<TPSSimAirSpring*>& DiffAirSprings() {
  static std::vector<TPSSimAirSpring*> list;
  return list;
}

std::vector<std::string>& ASTFileList() {
  static std::vector<std::string> list;
  return list;
}

std::string& AirSpringModelDirectory() {
  static std::string dir;
  return dir;
}

std::string FindAirSpringTableFile(const std::string& Name, const std::string& ModelDir) {
  if (Name.empty()) return std::string();
  if (FileExists(Name)) return Name;
  // From here the folders in Name no longer count: "old/a.ast" is looked for as "a.ast". An unset
  // folder yields an empty candidate, which the loop skips.
  const std::string bare = ExtractFileName(Name);
  if (bare.empty()) return std::string();
  const std::string candidates[] = {
      ModelDir.empty() ? std::string() : IncludeTrailingPathDelimiter(ModelDir) + bare,
      base::DataDirectory.empty()
          ? std::string()
          : IncludeTrailingPathDelimiter(base::DataDirectory) + "AirSpring" + PathDelim + bare,
  };
  for (const std::string& c : candidates)
    if (!c.empty() && FileExists(c)) return c;
  return std::string();
}

TPSSimAirSpring* FindSimAirSpring(const std::string& Name) {
  const std::string name = LowerCase(Trim(Name));
  for (TPSSimAirSpring* s : ASTList())
    if (LowerCase(Trim(s->FullName())) == name) return s;
  return nullptr;
}

namespace {

// Joins one nominal value per spring with commas, in ASTList order. The fixed digits round, so a
// force of 18.456 is saved as 18.46 and reads back as that.
std::string NominalList(int Index) {
  std::string s;
  for (const TPSSimAirSpring* a : ASTList()) {
    const double v = a->Nominal(Index);
    std::string t;
    switch (Index) {
      case 0: t = FloatToStrFixed(v, 2); break;
      case 1:
      case 2: t = FloatToStrFixed(v, 3); break;
      default: t = FloatToStrF(v, ffGeneral, 8, 0); break;
    }
    s += (s.empty() ? "" : ",") + t;
  }
  return s;
}

}  // namespace

std::string SaveASTAsString(bool AndFiles) {
  if (ASTFileList().empty()) return std::string();
  std::vector<std::string> lines;
  if (AndFiles) {
    lines.push_back("with ast;");
    for (const std::string& f : ASTFileList()) lines.push_back("  astfile=\"" + f + "\";");
    // One line per spring, even if its file name is empty; leaving one out would shift the names
    // of the springs after it on reading.
    for (const TPSSimAirSpring* a : ASTList()) lines.push_back("  astdata=\"" + a->TableFileName() + "\";");
  }
  const char* const keys[] = {"ast_f0", "ast_h0", "ast_hmin", "ast_kbump"};
  for (int i = 0; i < 4; ++i) lines.push_back(std::string("  ") + keys[i] + "=" + NominalList(i) + ";");
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

int ReadAST(const std::vector<TPSSimAirSpring*>& Springs, base::TReadUtil& Reader, std::string& S) {
  size_t k = 0;
  for (;;) {
    const int header = base::ReadSectionHeader(Reader, S);
    if (S.size() >= 5 && S.compare(0, 5, "with ") == 0) return header;
    if (Reader.FlagEnd) return 0;
    const size_t eq = S.find('=');
    if (eq == std::string::npos) {
      Reader.Err_Code = 0;
      continue;
    }
    const std::string key = LowerCase(base::RemoveBlanks(S.substr(0, eq)));
    // The split is at the first "=", so a file name may itself contain that character.
    const std::string value = Trim(S.substr(eq + 1));
    if (key == "astfile") {
      const std::string path = FindAirSpringTableFile(base::UnquoteValue(value), AirSpringModelDirectory());
      if (!path.empty()) ASTFileList().push_back(path);
    } else if (key == "astdata") {
      // Lines beyond the last spring are counted but have no effect.
      if (k < Springs.size()) Springs[k]->SetTableFileName(base::UnquoteValue(value));
      ++k;
    } else {
      // The position of a key here is the index passed to SetNominal, and has to agree with the
      // order in SaveASTAsString.
      const char* const keys[] = {"ast_f0", "ast_h0", "ast_hmin", "ast_kbump"};
      for (int i = 0; i < 4; ++i)
        if (key == keys[i]) {
          // A list with an item that is not a finite number is refused
          // whole with its place: every spring keeps its value, and the
          // statements after it are read.
          std::vector<double> list;
          std::string why;
          if (!base::ParseFiniteRealList(value, list, ',', why) && base::FirstBadValue.Line == 0)
            base::FirstBadValue = {Reader.fFilename, Reader.index + 1, key, value, why};
          // A short list leaves the remaining springs unchanged and surplus items are dropped:
          // "20,18.5" for three springs sets the first two.
          for (size_t j = 0; j < list.size() && j < Springs.size(); ++j) Springs[j]->SetNominal(i, list[j]);
        }
    }
  }
}

// Text has to start after the "with ast;" line, since ReadAST returns at the first statement
// beginning with "with ". The checks wait until all statements have been applied.
void ReadASTFromString(const std::vector<TPSSimAirSpring*>& Springs, const std::string& Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  ReadAST(Springs, *reader, s);
  for (TPSSimAirSpring* a : Springs) a->Verify(nullptr);
}

}  // namespace zq::modules::pneumatics
