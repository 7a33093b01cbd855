#pragma once
// zqrun --dataset=FILE: a parameter data set or curve list read from its
// file and shown in the form it names.

#include <memory>
#include <string>

namespace zq::base {
class TReadWriteElement;
}

namespace zq::apps {

// The object FILE holds, by its record ("with bekker_data;") or extension
// (".ast", ".hcv", ".cmpr", ".cvl"), read from the file; null with Error set
// when the file cannot be read or is of no known kind.
std::unique_ptr<base::TReadWriteElement> ReadDataSetFile(const std::string& FileName, std::string& Error);

// Opens the form of the file's object until it closes; a changed object
// is written back into the file. With a picture file the form's picture goes
// there and it closes at once. 0, or 1 when the file cannot be read, the
// form cannot be shown or a file cannot be written.
int DataSetCommand(const std::string& FileName, const std::string& PictureFile);

}  // namespace zq::apps
