#pragma once
// A thread-safe text log: a list of lines, optionally limited to a number of
// rows, mirrored into a text file and into an attached view (the windows bind
// a memo to it). Add, Clear and Refresh may be called from any thread; they
// hold the object's lock for their whole run. Setting the file name or the
// view belongs on the user-interface thread, as does every use of the view.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zq::modules::drillstring {

// The control that shows a protocol's lines. Add calls AppendLine on the
// thread that adds; a view bound to a window passes it to its own thread.
class IProtocolView {
 public:
  virtual ~IProtocolView() = default;
  virtual void SetLines(const std::vector<std::string>& Lines) = 0;
  virtual void AppendLine(const std::string& Line) = 0;
  virtual void ClearLines() = 0;
  virtual void ScrollToCaret() = 0;
};

class TCustomProtocol {
 public:
  TCustomProtocol() = default;
  virtual ~TCustomProtocol() = default;
  TCustomProtocol(const TCustomProtocol&) = delete;
  TCustomProtocol& operator=(const TCustomProtocol&) = delete;

  void Add(const std::string& aText);
  void AddDate() { Add(GetDate()); }
  void AddTime() { Add(GetTime()); }
  void AddDateTime() { Add(GetDateTime()); }
  // The current date in the user's short date format, the time in the long
  // time format, and both joined by " - ".
  static std::string GetDate();
  static std::string GetTime();
  static std::string GetDateTime();

  // Empties the lines, the file (when it exists) and the view.
  void Clear();
  // Reloads the lines, and the view, from the file.
  void Refresh();

  const std::string& FileName() const { return fFileName; }
  // Stores the name, empties the lines and loads them from the file when it
  // exists; an attached view then shows them.
  void SetFileName(const std::string& aFileName);
  IProtocolView* Memo() const { return fMemo; }
  // The view is not owned; with InitMemoOnAssigned it shows the lines at once.
  void SetMemo(IProtocolView* aMemo);

  bool LimitedRowCount() const { return fLimitedRowCount; }
  void SetLimitedRowCount(bool v) { fLimitedRowCount = v; }
  int MaximumRowCount() const { return fMaximumRowCount; }
  void SetMaximumRowCount(int v) { fMaximumRowCount = v; }
  bool InitMemoOnAssigned() const { return fInitMemoOnAssigned; }
  void SetInitMemoOnAssigned(bool v) { fInitMemoOnAssigned = v; }

  // A copy of the lines, taken under the lock.
  std::vector<std::string> Lines() const;

 private:
  std::string fFileName;
  IProtocolView* fMemo = nullptr;
  bool fLimitedRowCount = false;
  int fMaximumRowCount = 500;
  bool fInitMemoOnAssigned = true;
  std::vector<std::string> fLines;
  mutable std::mutex fCriticalSection;
  void LoadLinesFromFile();
};

}  // namespace zq::modules::drillstring
