#pragma once
// The savers of plotted variables: a text table (.txt), the first variable's
// values as raw floats (.way), the variable-file pair (.tgr description and
// .sgr values) and a DXF drawing of polylines (.dxf). The caller owns the
// list and the variables.

#include <exception>
#include <string>
#include <vector>

#include "graphs/office/DxfWriter.h"
#include "platform/rtl/FloatFormat.h"
#include "results/CustomVariable.h"

namespace zq::graphs {

class TZQCustomGraphs;

// One table when all variables share their abscissae (and TwoColumnExport
// is off), else a block per variable. Lines are ANSI with CR LF; numbers are
// formatted with Format, Precision and Digits. Raises EInOutError when the
// file cannot be written.
void SaveVarsToTextFile(const std::string& FileName, const std::vector<results::TCustomVariable*>& Vars,
                        const std::string& CommentPrefix, TFloatFormat Format, int Precision, int Digits,
                        int Reserved, bool SkipBlockHeads);
// The first variable's values as 32-bit little-endian floats; nothing for
// an empty list.
void SaveFirstVarValuesBinary(const std::string& FileName, const std::vector<results::TCustomVariable*>& Vars);
// The description (FileName, ".tgr") and the values (the same name with
// ".sgr"): N abscissae of the first variable, then N values of each. A list
// holding anything but variables writes nothing; of several variables only
// the dynamic ones are saved; a variable with fewer values than N refuses
// the save with a message naming it. Window is not read.
void SaveGraphVarsToSgr(const std::string& FileName, const std::vector<TObject*>& Vars, TZQCustomGraphs* Window);
// The text file name and the data file name of a .tgr save.
std::pair<std::string, std::string> SgrFileNames(const std::string& FileName);
// A polyline per variable, on a layer named after its caption.
void SaveVarsToDxf(const std::string& FileName, const std::vector<results::TCustomVariable*>& Vars);
void AddVariablePolyline(const results::TCustomVariable& Variable, TPolyLineCommonList& List,
                         const std::string& Caption, TDxfColor Color);
// The question of a failed DXF save: true for Retry.
bool AskRetryDxfSave(const std::exception& E);

}  // namespace zq::graphs
