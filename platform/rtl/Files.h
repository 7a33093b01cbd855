#pragma once
// File and folder helpers. Paths are UTF-8 with '/' as separator.

#include <string>
#include <string_view>

namespace zq {

constexpr char PathDelim = '/';

bool FileExists(const std::string& Path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& Path);
bool ForceDirectories(const std::string& Path);  // creates missing folders; true when it exists afterwards
bool DeleteFile(const std::string& Path);
bool RenameFile(const std::string& From, const std::string& To);

std::string ExtractFilePath(std::string_view Path);  // folder with its trailing '/'
std::string ExtractFileDir(std::string_view Path);   // folder without the trailing '/'
std::string ExtractFileName(std::string_view Path);
std::string ExtractFileExt(std::string_view Path);   // with the dot, or empty
std::string ChangeFileExt(std::string_view Path, std::string_view Ext);
std::string IncludeTrailingPathDelimiter(std::string_view Path);
std::string ExcludeTrailingPathDelimiter(std::string_view Path);
std::string ExpandFileName(std::string_view Path);   // absolute, '.' and '..' resolved
std::string GetCurrentDir();

// Whole-file reads and writes. ReadFileBytes raises EInOutError when the
// file cannot be read.
std::string ReadFileBytes(const std::string& Path);
// Writes through a hidden temporary file in the same folder that is flushed
// to disk and then renamed over Path, so Path holds either its old or its new
// content, never a part; the folder is synced after the rename. Through a
// symbolic link the link's target is written and the link stays. Temporary
// files that killed saves of Path left behind are removed. Raises
// EInOutError on failure (Path untouched).
void WriteFileAtomic(const std::string& Path, std::string_view Bytes);
// Removes the temporary files that writes of Path killed before their rename
// left beside it (those no running write holds).
void RemoveAtomicWriteLeftovers(const std::string& Path);
// Makes the entries of folder Dir (renames, removals) durable; false only
// when the device fails (file systems that cannot sync a folder pass).
bool SyncDirectory(const std::string& Dir);
// Plain write (create or truncate). Raises EInOutError on failure.
void WriteFileBytes(const std::string& Path, std::string_view Bytes);

// Folder for temporary files of this process.
std::string TempDirectory();

}  // namespace zq
