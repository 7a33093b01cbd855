#pragma once
// The state that the passes over an Adams/Solver dataset share: the lines
// of the dataset, the cutting of statements and arguments, the units, the
// model name, the three passes and their dispatch by statement name, and
// the sinks of the conversion log and of the progress.

#include <functional>
#include <map>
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
  // The statements and arguments of the dataset that change the motion and
  // were not converted, one message each (file, line, statement, what);
  // every message went to the log as well.
  std::vector<std::string> Refused;
  // The output and picture statements passed over (REQUEST, OUTPUT,
  // GRAPHICS, RESULTS), and the VARIABLE and DIFF statements when variables
  // are not converted, by kind: their names ("GRAPHICS/0101"), in order.
  std::map<std::string, std::vector<std::string>> Skipped;
  // Whether the dataset's END statement has been read; statements after it
  // are not read.
  bool EndRead = false;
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
  // Raises EAdamsConversionError, naming File and the line, when Bytes are
  // no dataset text: empty, or holding a byte that no text holds (a NUL of
  // UTF-16 or of a binary file, another control character).
  static void CheckDatasetText(const std::string& Bytes, const std::string& File);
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
  // value and the rest after the item, a view into the statement (which it
  // may advance, as number lists do, to a later part of the same text). An
  // exception inside Apply ends the reading with an error that names the
  // argument (the pass adds the file, the line and the statement).
  static void ReadArguments(std::string Rest,
                            const std::function<void(const std::string& Key, const std::string& Value,
                                                     std::string_view& Rest)>& Apply);
  // The arguments of Rest that are not among Known: named ones by their
  // name, bare words (not numbers, which continue a list) by themselves; a
  // known "function" ends the look, its value taking the rest.
  static std::vector<std::string> UnknownArguments(std::string_view Rest, std::initializer_list<std::string_view> Known);
  // Refuses every argument of Rest that is not among Known (see above):
  // such an argument would change what the statement does.
  void RefuseUnknownArguments(const std::string& Rest, std::initializer_list<std::string_view> Known);
  // Writes a line to the log.
  void Message(const std::string& Line) const;
  // A statement or argument that changes the motion and is not converted:
  // Where() and What go to the log and to Refused.
  void Refuse(const std::string& What);
  // The statement's name as the dataset writes it ("JOINT/3").
  std::string StatementName() const;
  // A line of the log for every kind of Skipped: the kind and its statements.
  std::vector<std::string> SkippedLines() const;
  // "file:line: statement 'text': " for messages about the current statement.
  std::string Where() const;
  // Lookups the expression translation uses; the model conversion fills them.
  TTranslationLookups Lookups;

 protected:
  void RunPass(const std::vector<std::pair<std::string, TStatementHandler>>& Handlers, bool Elements);
  // Pass 1's account of a statement no handler of pass 1 took: the
  // handlers of the later passes, the output and picture statements, the
  // solver settings and data statements (logged), or a refusal.
  void AccountForStatement(const std::string& Statement);
};

}  // namespace zq::modules::adams
