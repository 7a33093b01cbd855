#pragma once
// The state that the passes over an Adams/Solver dataset share: the lines
// of the dataset, the cutting of statements and arguments, the units, the
// model name, the three passes and their dispatch by statement name, and
// the sinks of the conversion log and of the progress.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modules/adams/AdamsTranslate.h"
#include "modules/adams/AdamsUnits.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::adams {

// A conversion that cannot go on; the message names the dataset file, the
// line and the statement.
ZQ_EXCEPTION(EAdamsConversionError, Exception);

class TAdamsConversion;

// A statement handler: receives the prepared statement (lower case, no
// white space, name comment taken off).
using TStatementHandler = std::function<void(TAdamsConversion& Conversion, const std::string& Statement)>;

class TAdamsConversion {
 public:
  TAdamsConversion();
  virtual ~TAdamsConversion() = default;

  // ---- Input and sinks
  std::vector<std::string> ADMFile;  // lines of the dataset
  std::string DatasetName;           // the file name the messages give
  std::function<void(const std::string& Line)> Log;
  std::function<void(int Percent)> Progress;

  // ---- State of one conversion
  int ADMIndex = -1;
  TUnit GUnit = DatasetUnits();
  std::string ModelName;
  bool ConvertVariables = true;
  bool VariablesRead = false;
  // Options the window sets: the checked folders searched for the side
  // files of the command file, and the extra turn of LINK shapes.
  std::vector<std::string> SearchFolders;
  bool AdditionalLinkRotation = false;

  // ---- State of one statement
  std::string ElementName;    // from the statement's name comment, else empty
  int StatementLine = 0;      // 1-based line of the statement's first line
  std::string StatementText;  // the statement as prepared

  // Statement names ("part/") with their handlers, by pass, tested in order.
  std::vector<std::pair<std::string, TStatementHandler>> ElementHandlers;
  std::vector<std::pair<std::string, TStatementHandler>> VariableHandlers;
  std::vector<std::pair<std::string, TStatementHandler>> ForceHandlers;
  // Runs after pass 2 (the variables translated once all exist).
  std::function<void(TAdamsConversion&)> AfterVariables;

  // Resets what a conversion reads (units, model name, flags, index).
  void Start();
  // Loads Path's lines into ADMFile; false when it cannot be read.
  bool LoadDataset(const std::string& Path);
  void SetLines(const std::string& Text);

  // The next statement after line Index (raw: trimmed lower-case lines
  // joined, the name comment in front followed by ", "); Index ends at the
  // statement's last line. Empty at the end of the dataset.
  std::string ReadAdmStatement(int& Index);
  // White space removed; a leading name comment becomes ElementName.
  void PrepareStatement(std::string& Statement);

  void ReadAdmElements();
  void ReadAdmVariables();
  void ReadAdmForcesAndMotions();
  // The three passes in order.
  void ReadDataset();

  // ---- Helpers of the handlers
  // Takes Prefix off Statement, reads the id (the value of the first
  // argument, an integer; EConvertError otherwise) and returns the rest.
  static std::string ReadId(const std::string& Statement, std::string_view Prefix, int& Id);
  // Reads the arguments of Rest one by one. Apply receives the key, the
  // value and the rest after the item (which it may advance, as number lists
  // do). An exception inside Apply skips that argument only.
  static void ReadArguments(std::string Rest,
                            const std::function<void(const std::string& Key, const std::string& Value,
                                                     std::string& Rest)>& Apply);
  // Writes a line to the log.
  void Message(const std::string& Line) const;
  // "file:line: statement 'text': " for messages about the current statement.
  std::string Where() const;
  // Lookups the expression translation uses; the model conversion fills them.
  TTranslationLookups Lookups;

 protected:
  void RunPass(const std::vector<std::pair<std::string, TStatementHandler>>& Handlers, bool Elements);
};

}  // namespace zq::modules::adams
