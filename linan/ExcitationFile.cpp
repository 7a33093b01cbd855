// The excitation file of the vibration solver: a model text holding the
// frequency list and the excitations' records.

#include "linan/ExcitationForce.h"
#include "linan/VibrationSolver.h"

namespace zq::linan {

namespace {

// The file as an element: "flist" its one key, "with excitation;" its one
// kind of record, each read into a new excitation of the solver's list.
class TExcitationFile : public base::TReadWriteElement {
 public:
  explicit TExcitationFile(TVibrationSolver& Solver) : base::TReadWriteElement(nullptr), fSolver(Solver) {
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("excitation", TExcitationForce::StaticClass());
  }
  void AddClassVariable(base::TReadWriteElement*& Element) override {
    if (auto* e = dynamic_cast<TExcitationForce*>(Element))
      fSolver.ForceList.emplace_back(e);
    else
      Element = nullptr;
  }
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override {
    if (!fSolver.AppendByRead) fSolver.ForceList.clear();
    return base::TReadWriteElement::ReadClassParameters(Reader, S);
  }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t&) override {
    return fSolver.ReadParameter(Key, Value);
  }
  void Save(TStringList& Lines) override { fSolver.Save(Lines); }

 private:
  TVibrationSolver& fSolver;
};

}  // namespace

bool TVibrationSolver::SaveToFile(const std::string& Path) {
  TExcitationFile file(*this);
  return file.SaveToFile(Path);
}

bool TVibrationSolver::ReadFromFile(const std::string& Path) {
  TExcitationFile file(*this);
  return file.ReadFromFile(Path);
}

}  // namespace zq::linan
