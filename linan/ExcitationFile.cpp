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
    fKeptCount = Solver.ForceList.size();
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
    // The excitations the read replaces stay aside until it succeeds.
    if (!fSolver.AppendByRead && !fReplaced) {
      fKept = std::move(fSolver.ForceList);
      fSolver.ForceList.clear();
      fKeptCount = 0;
      fReplaced = true;
    }
    return base::TReadWriteElement::ReadClassParameters(Reader, S);
  }
  // After a failed read: the excitations read are dropped and those there
  // before come back.
  void PutBack() {
    fSolver.ForceList.resize(fKeptCount);
    if (fReplaced) fSolver.ForceList = std::move(fKept);
  }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t&) override {
    return fSolver.ReadParameter(Key, Value);
  }
  void Save(TStringList& Lines) override { fSolver.Save(Lines); }

 private:
  TVibrationSolver& fSolver;
  std::vector<std::unique_ptr<TExcitationForce>> fKept;
  size_t fKeptCount = 0;
  bool fReplaced = false;
};

}  // namespace

bool TVibrationSolver::SaveToFile(const std::string& Path) {
  TExcitationFile file(*this);
  return file.SaveToFile(Path);
}

bool TVibrationSolver::ReadFromFile(const std::string& Path) {
  // A failed read leaves the excitations and the frequency list as they were.
  const std::string frequencies = FrequencyList;
  const numerics::TDoubleArray parsed = excFrequencyArray;
  TExcitationFile file(*this);
  if (file.ReadFromFile(Path)) return true;
  file.PutBack();
  FrequencyList = frequencies;
  excFrequencyArray = parsed;
  return false;
}

}  // namespace zq::linan
