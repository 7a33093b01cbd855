#include "cad/data/CadTextModel.h"

#include "base/ReadUtil.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

namespace {

// The keys of "with main;".
class TCadMainRecord : public base::TReadWriteElement {
  ZQ_RW_CLASS(TCadMainRecord, base::TReadWriteElement)
 public:
  explicit TCadMainRecord(TObject* Owner) : base::TReadWriteElement(Owner) {}
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    (void)Err;
    if (Key == "scvertices") {
      Model->LocalVertices = Value == "local";
    } else if (Key == "scinertia") {
      Model->LocalSCInertia = Value == "local";
    } else if (Key == "image_minset") {
      Model->ImageMinimalSet = Value == "true";
    } else if (Key == "documenttype") {
      Model->AssemblyDocument = LowerCase(Value) == "assembly";
    } else {
      return false;
    }
    return true;
  }
  TCadTextModel* Model = nullptr;
};

// "with assemblyend;": the current assembly becomes its owner.
class TCadAssemblyEnd : public base::TReadWriteElement {
  ZQ_RW_CLASS(TCadAssemblyEnd, base::TReadWriteElement)
 public:
  explicit TCadAssemblyEnd(TObject* Owner) : base::TReadWriteElement(Owner) {}
};

}  // namespace

// The read's root: creates each record's element with the model as owner
// and files it.
class TCadTextRecords : public base::TReadWriteElement {
 public:
  explicit TCadTextRecords(TCadTextModel& Model) : base::TReadWriteElement(nullptr), fModel(Model), fMain(nullptr), fEnd(nullptr) {
    fMain.Model = &Model;
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("main", TCadMainRecord::StaticClass());
    ClassList->Add("part", TPart::StaticClass());
    ClassList->Add("mate", TMate::StaticClass());
    ClassList->Add("cam", TCadCam::StaticClass());
    ClassList->Add("gear", TCadGear::StaticClass());
    ClassList->Add("cadgear", TCadGear::StaticClass());
    ClassList->Add("assemblyend", TCadAssemblyEnd::StaticClass());
    ClassList->Add("assembly", TAssembly::StaticClass());
  }

  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* Class) override {
    if (Class == TCadMainRecord::StaticClass()) return &fMain;
    if (Class == TCadAssemblyEnd::StaticClass()) return &fEnd;
    if (Class == TPart::StaticClass()) return Kept(fModel.Parts, new TPart(&fModel));
    if (Class == TMate::StaticClass()) return Kept(fModel.Mates, new TMate(&fModel));
    if (Class == TCadCam::StaticClass()) return Kept(fModel.Cams, new TCadCam(&fModel));
    if (Class == TCadGear::StaticClass()) return Kept(fModel.Gears, new TCadGear(&fModel));
    if (Class == TAssembly::StaticClass()) return new TAssembly(fModel.CurrentAssembly);  // owned by its owner's list
    return nullptr;
  }

  void AddClassVariable(base::TReadWriteElement*& Element) override {
    if (Element == &fEnd) {
      TAssembly* current = fModel.CurrentAssembly;
      if (current && dynamic_cast<TAssembly*>(current->Owner)) fModel.CurrentAssembly = static_cast<TAssembly*>(current->Owner);
    } else if (auto* part = dynamic_cast<TPart*>(Element)) {
      if (fModel.CurrentAssembly) fModel.CurrentAssembly->PartList.push_back(part);
    } else if (auto* assembly = dynamic_cast<TAssembly*>(Element)) {
      fModel.CurrentAssembly = assembly;
    }
  }

 private:
  template <class T>
  static T* Kept(numerics::TOOListOf<T>& List, T* Item) {
    List.Add(Item);
    return Item;
  }
  TCadTextModel& fModel;
  TCadMainRecord fMain;
  TCadAssemblyEnd fEnd;
};

TCadTextModel::TCadTextModel() : Assembly(std::make_unique<TAssembly>(nullptr)) {}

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
  LocalSCInertia = LocalVertices = ImageMinimalSet = AssemblyDocument = false;
  TCadTextRecords records(*this);
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  records.ReadClassParameters(*reader, s);
  Assembly->PartNameToList(*this);
  if (LocalSCInertia)
    for (int i = 0; i < Parts.Count(); ++i) Parts[i]->ConvertInertiatoGlobal();
  return reader->Err_Code;
}

void TCadTextModel::PartNameToList(std::unique_ptr<TStringList>& Names, std::vector<TObject*>& List) {
  for (int i = 0; i < Names->Count(); ++i)
    if (TPart* part = PartByName(base::UnquoteValue(Trim((*Names)[i])))) List.push_back(part);
  Names.reset();
}

TPart* TCadTextModel::PartByName(const std::string& Name) const {
  TPart* found = nullptr;
  for (int i = 0; i < Parts.Count(); ++i)
    if (Parts[i]->Name() == Name) found = Parts[i];
  return found;
}

}  // namespace zq::cad
