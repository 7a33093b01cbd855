#pragma once
// zqrun --curve-editor: the curve editor form on the curves of a file (the
// continuum-list text of ".crv" files).

#include <string>

namespace zq::curves {
class TContinuumList;
}

namespace zq::apps {

// Opens the curve editor on the curves of FileName until it closes;
// "Применить" writes them back in the continuum-list text, "Отменить" (or a
// "No" to the question about changes) leaves the file alone. A file that
// cannot be read gives text 754 and opens nothing (exit code 1). With
// PictureFile the editor's picture is written there and it closes at once.
int EditCurvesInCurveEditor(const std::string& FileName, const std::string& PictureFile);

// The curves of a curve file; false, with text 754 naming the file and the
// first line that could not be read in Error, when the file is missing or
// holds no curve.
bool ReadCurveFile(const std::string& FileName, curves::TContinuumList& Curves, std::string& Error);

}  // namespace zq::apps
