#pragma once
// Identifier macros: named tables of identifier values. A macro lists
// identifiers by full name and several named value sets, one value per
// identifier in each set. The macros of a model live in the file "macros"
// of its model directory, in the model text format:
//
//   with macros; 
//     name=<name>;
//     ident={
//       <identifier>,
//       <further name>,
//     };
//     valuename={
//       <value set>,
//     };
//     value={
//       <value>,<value>,
//     };
//   with end;
//
// (one "ident" statement per identifier, one "value" statement per value
// set). A simulation subsystem reads the file of its model when it starts,
// checks the macros against the model and writes the file back when
// identifiers had to be removed.

#include <functional>
#include <string>
#include <vector>

#include "numerics/OOList.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::base {
class TReadUtil;
}

namespace zq::expr {

// The current value of the identifier with that full name; false when
// there is none.
using TIdentifierValueLookUp = std::function<bool(const std::string& Name, double& Value)>;

class TIdentMacros : public TObject {
  ZQ_CLASS(TIdentMacros, TObject)
 public:
  // One name ending in "1", two value sets ending in "1" and "2" (texts
  // 821 and 335), no identifiers.
  TIdentMacros();

  // One record: key/value statements up to the next record header, whose
  // section number is the result (its text left in S). A statement without
  // '=' ends the reading of the file quietly (the reader's end flag); an
  // unknown key or a read error is reported (error 3) and ends it too.
  // Values ends with Count rows of one value per identifier, padded with 0
  // (identifiers or value-set names may follow the first "value").
  int Read(base::TReadUtil& Reader, std::string& S);
  // The record's lines, without the header.
  void Save(TStringList& Lines) const;
  // Checks every identifier against the full names ObjectIdentifiers of the
  // model object (letter case ignored). Absent ones are named in one
  // question (text 824); on Yes they leave the macro with their values and
  // the result is true. Otherwise nothing changes and the result is false.
  bool Verify(const std::vector<std::string>& ObjectIdentifiers);

  // The number of value sets.
  int Count() const { return ValueNames.Count(); }
  // Copies names, value sets, identifiers with their further names, values.
  void Assign(const TIdentMacros& Macros);
  // Removes value set AIndex with its values; the last value set stays.
  void DeleteValueSet(int AIndex);
  // Re-bases the macro on the identifier names of NewList, in its order:
  // a name already there (letter case ignored) keeps its values and further
  // names; another takes, in every value set, the value LookUp gives for it
  // (its identifier's current value), or 0 when LookUp knows no such name.
  void ReInitIdents(const TStringList& NewList, const TIdentifierValueLookUp& LookUp);
  // Count rows of one value per identifier (new places 0).
  void FitValues();

  struct TIdent {
    std::string Name;
    // The further items of its "ident" statement, kept and written back.
    std::vector<std::string> Extra;
  };
  std::string Name;
  TStringList ValueNames;
  std::vector<TIdent> Identifiers;
  // Values[k][j]: identifier j in value set k.
  std::vector<std::vector<double>> Values;
};

// Empties List, then reads the macros file into it; a missing or empty file
// leaves it empty without a message. A statement that is not a record header
// where one is due is reported (error 3) and ends the reading; the macros
// read before it stay.
void LoadIdentMacrosFile(const std::string& FileName, numerics::TOOList& List);
// Writes every macro of List as a "with macros; " record, then "with end;".
// A file that cannot be written is reported as a write error and stays as
// it was; the answer is then false.
bool SaveIdentMacrosFile(const std::string& FileName, const numerics::TOOList& List);

// The part of S after its last '.' (S itself without one): the plain name
// of a macro's identifier.
std::string NameAfterLastDot(const std::string& S);

}  // namespace zq::expr
