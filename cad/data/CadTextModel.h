#pragma once
// The records of one CAD text read into the classes of the CAD data model:
// the "with main;" switches, the parts, mates, cams and gears, and the
// assembly tree with its root. Parts read after "with assembly;" belong to
// that assembly until its "with assemblyend;". The model object owns what it
// reads; the parts' graphic objects go to its graphic objects.

#include <memory>
#include <string>

#include "cad/CadSketches.h"
#include "cad/data/CadAssembly.h"
#include "cad/data/CadPart.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/OOList.h"

namespace zq::cad {

// Makes the gear sketch records known to multibody models before the
// model object's record table is built.
struct TCadRecordClassesInstalled {
  TCadRecordClassesInstalled();
};

class TCadTextModel : private TCadRecordClassesInstalled,
                      public model::TZQMBSObject,
                      public ICadPartOwner,
                      public ICadPartNames {
 public:
  TCadTextModel();
  ~TCadTextModel() override;

  // The records of the CAD text are read as records of the model text, so
  // that a text holding both (the CAD model file) reads in one pass: the
  // keys of "with main;" and "with integr;", the parts, mates, sketches and
  // gears, the assembly tree, and the window records, which are kept as
  // text (WindowRecords).
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* Class) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;

  // Reads a whole text (the records above, up to "with end;"): empties what
  // an earlier read left and CadPartFiles first; turns the assemblies' part
  // names into parts and, with "scinertia=local", the parts' inertia into
  // assembly axes afterwards. Returns the reader's error code (0 when the
  // read went through).
  int32_t ReadCadText(const std::string& Text);

  bool LocalSCVertices() const override { return LocalVertices; }
  void PartNameToList(std::unique_ptr<TStringList>& Names, std::vector<TObject*>& Parts) override;

  // The part of that name (the last one), else null.
  TPart* PartByName(const std::string& Name) const;

  // "with main;"
  bool LocalSCInertia = false;
  bool LocalVertices = false;
  bool ImageMinimalSet = false;
  bool AssemblyDocument = false;

  numerics::TOOListOf<TPart> Parts;
  numerics::TOOListOf<TMate> Mates;
  numerics::TOOListOf<TCadCam> Cams;
  numerics::TOOListOf<TCadGear> Gears;
  // The root of the assembly tree (no name); the parts outside every
  // sub-assembly are its own.
  std::unique_ptr<TAssembly> Assembly;
  TAssembly* CurrentAssembly = nullptr;
  // "autocalc_inertia" was read, whatever its value.
  bool AutoCalcInertia = false;
  // The animation and graph window records, as read.
  TStringList WindowRecords;
  // A "with" record met inside a window record belongs to it (the window's
  // vectors and their variables) unless it is a record of the model.
  bool NestedWindowRecord(const std::string& Keyword) const;

 private:
  // Set while ReadCadText reads: the parts join the current assembly. Out
  // of it (a saved model read as model text) the first assembly record
  // becomes the root and the assemblies name their parts.
  bool fReadingCadText = false;

};

}  // namespace zq::cad
