#pragma once
// Curves from files for a graph window: text tables (".txt"), road
// irregularity files (".irr"), raw-float irregularity files (".way"), groups
// of those (".tig"), RPC III time histories (".rsp") and CSV files. Every
// curve read becomes a static variable handed to the window (the sink),
// which shows it at once.
//
// Text, two-column layout: lines trimmed; a data line is non-empty and
// starts with neither '%' nor the comment prefix; every other line separates
// blocks, and a block of data lines is one variable. x is the text before
// the first blank (else TAB), y the rest up to a TAB. Separator lines before
// a block name it: " - " (the text after it), "name=", "comment=".
//
// Text, table layout: field 0 the abscissa, fields 1..N the variables,
// split at blanks (else TABs); separator lines holding " - " give the
// captions, caption 0 the abscissa's.
//
// CSV: header lines begin with "X"; fields are split at ';' (else ',').
//
// A file that is not there gives false and no message; a number that does
// not convert or a file error stops the reading with message 462 and keeps
// what was finished. Long files show a progress window.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/VariableInfo.h"

namespace zq::results {

// A curve read from a file.
struct TStaticGraphVar {
  std::string Name, Comment;
  TSingleArray X, Y;
  // The variable may be dropped on graph windows.
  bool GraphTarget = false;
};

// The graph window that receives the curves.
class TValuesSink {
 public:
  virtual ~TValuesSink() = default;
  virtual std::string CommentPrefix() const { return "%"; }
  // A static variable, shown at once.
  virtual void AddVariable(TStaticGraphVar Variable) = 0;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // Fits the view to the curves.
  virtual void SetFullView() {}
  // The window may use logarithmic axes from now on.
  virtual void SetLogarithmicEnabled() {}
};

// The value columns of a text table: 0 for a missing or unreadable file,
// 1 for ".wpf" and ".rpf" files (not opened), else the separators of the
// first data line.
int GetTextFileNumberOfVariables(const std::string& FileName, const std::string& CommentPrefix);
// By the column count: nothing, the two-column or the table reader. Always
// false.
bool LoadVarsFromTXTfile(TValuesSink& Sink, const std::string& FileName);
bool DoReadTwoColumnTextFile(TValuesSink& Sink, const std::string& FileName);
// The same layout read into Variable (named after its blocks; the last
// block's values).
bool DoReadTwoColumnTextFile(TValuesSink& Sink, TStaticGraphVar& Variable, const std::string& FileName);
bool DoReadMultiColumnTextFile(TValuesSink& Sink, const std::string& FileName, int NumberOfVariables);
// A ".way" file: little-endian singles y[i] at x = 0.1 i.
bool DoReadTwoColumnBinaryFile(TValuesSink& Sink, const std::string& FileName);
// A ".tig" file: its first four lines name ".way" files, found as named,
// else by their name in ModelFolder, else in the library's "rw" folder
// (message 389 with the last path tried when none is there).
void DoReadIrregularityGroupFile(TValuesSink& Sink, const std::string& FileName, const std::string& ModelFolder);

// The separators of the first data line of a CSV file (0 when it is
// missing or unreadable).
int GetCSVFileNumberOfVariables(const std::string& FileName, const std::string& CommentPrefix);
bool LoadVarsFromCSVfile(TValuesSink& Sink, const std::string& FileName);
bool DoReadTwoColumnCSVFile(TValuesSink& Sink, const std::string& FileName);
bool DoReadMultiColumnCSVFile(TValuesSink& Sink, const std::string& FileName, int NumberOfVariables);

// ---- RPC III time histories

enum TRPCDataType { SHORT_INTEGER, FLOATING_POINT };
enum TRPCFileType { Time_History, Configuration, Matrix, Fatigue, Road_Surface, Spectral, Start };
enum TRPCConvSIType { NoConv = 0 };

struct TRPCChannel {
  std::string FDescription, FUnitDescription, FSIUnit;
  int FConvSIType = NoConv;
  double FScale = 1, FSIMultiplier = 1, FDelta_t = 0;
  std::vector<double> SIYArray;  // the raw values
};

// A reader's refusal of a file whose kind or layout it cannot read (the
// import's message 1470); other exceptions of a reader are read errors (its
// message 462 with the file name).
class TRPCRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the import needs of an RPC III reader.
class TRPCReader {
 public:
  virtual ~TRPCReader() = default;
  virtual void SetSIConversion(bool Value) = 0;
  virtual bool SIConversion() const = 0;
  virtual void ParseHeader() = 0;
  virtual void ParseAll() = 0;
  virtual TRPCDataType DataType() const = 0;
  virtual TRPCFileType FileType() const = 0;
  virtual const std::vector<TRPCChannel>& Channels() const = 0;
};
// Makes the reader of a file (the program's RPC III reader once it is
// installed).
extern std::function<std::unique_ptr<TRPCReader>(const std::string& FileName)> RPCReaderFactory;
// The conversion question on a read header: mrOk converts into SI units,
// mrNo keeps the file's units, mrCancel loads nothing.
using TRPCConversionQuestion = std::function<int(TRPCReader& Reader)>;
// The question the variable list asks a person (the conversion window once
// it is installed; empty: the file is converted without asking).
extern TRPCConversionQuestion RPCConversionQuestion;
// Each channel with its own point count and time step. False when nothing
// was loaded.
bool DoReadRPCFile(TValuesSink& Sink, const std::string& FileName, const TRPCConversionQuestion& Ask);

}  // namespace zq::results
