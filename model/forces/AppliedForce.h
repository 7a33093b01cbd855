#pragma once
// The applied force element: a force at attachment point 2 of body 2 and a
// torque (the opposite force acting on body 1), given by six components in the axes of a reference body. The
// components are six expressions over time and the model's identifiers, or
// columns of a force file in the model's folder.
//
// Record: "with afrc<n>; name=\"...\"; bd1=\"...\"; bd2=\"...\";
// bdref=\"...\"; igrobj=n; ", the two-body lines, then either
// "  afrctype=expression;" and the pairs fx, fy, fz, tx, ty, tz, or
// "  afrctype=file;", "  filename=...;" and "forcecomponents=...;" (the
// supplied components fx fy fz mx my mz run together), and an empty line.
//
// Force file: a text of number rows, blanks or tabs between the numbers. The
// first line that is neither empty nor begins with "%" gives the number of
// columns; the data rows follow the first line that is exactly "%". Column 1
// is the time, the others the supplied components in the order above.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/elements/BiLinkElement.h"
#include "numerics/DyxOArr.h"
#include "numerics/DyxSt.h"

namespace zq::model {

// The columns of a force file, each a dynamic array of doubles.
using TForceFileColumns = std::vector<numerics::TDoubleArray>;

class TAFrc : public TBiLinkElement {
  ZQ_RW_CLASS(TAFrc, TBiLinkElement)
 public:
  explicit TAFrc(TObject* Owner);

  TBody* BodyRef() const { return FBodyRef; }
  // Stores the body and its handle (-2 for none).
  void SetBodyRef(TBody* Value);
  const std::string& ForceFileName() const { return fForceFileName; }
  // Stores the name and counts the columns of the file's first data line
  // (0 when the file is missing or unreadable).
  void SetForceFileName(const std::string& Value);
  // The top model object's own directory (its folder and name), "/" and the
  // file name ('\' read as '/'); the name alone when the model has no folder.
  std::string FullForceFileName() const;
  // The number of components the file supplies.
  int ForceCount() const;
  // The data rows of the force file, one column per number of its first data
  // line; rows with another number of values are skipped. False (Columns
  // untouched) when the file is missing or has fewer than two columns.
  bool TFileDataArray(TForceFileColumns& Columns) const;

  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  // One entry whose object is the list of the six result names; the caller
  // owns both lists.
  TStringList* ResultVariableList() override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void AddDragHints(TStringList& hList) override;
  // Three drops: body 1, body 2 (not body 1; a dropped point gives
  // attachment point 2), the reference body.
  TZQDragEvents DragEvent(const numerics::TVector3& Position, TObject* Element, TObject* Point,
                          const std::string& Comment) override;
  // Every dropped object is taken.
  bool AcceptElement(TObject* Element, std::string& aMessage) override;

  int32_t BodyRefHandle = 0;
  int32_t ForceDataType = 0;  // 0 expressions, 1 force file
  std::array<std::array<std::string, 3>, 2> Force;  // [0] fx fy fz, [1] tx ty tz
  std::array<bool, 6> ForceInFile{};                 // fx fy fz mx my mz
  int32_t ForceInFileCount = 0;

 private:
  std::string fForceFileName;
  TBody* FBodyRef = nullptr;
};

}  // namespace zq::model
