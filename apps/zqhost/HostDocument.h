#pragma once
// The stand-in host's documents and programming interface. A document file
// (docs/host-document.md) is read into an in-memory host document whose
// objects the library walks.

#include <functional>
#include <memory>
#include <string>

#include "platform/hostapi/HostModel.h"

namespace zq::host {

// A 3D document read from a host document file.
class THostDocument3D : public platform::THostModelDocument {
 public:
  // Raises zq::EInOutError when the file cannot be read and
  // platform::EHostDocumentError when it is malformed.
  explicit THostDocument3D(const std::string& FileName);
  bool SaveAs(const std::string& FileName) override;

 private:
  std::string fText;
};

class THost : public platform::THostModelApi {
 public:
  // Opens a document and makes it the active one. A document that cannot be
  // read or is malformed gives a message (with its line) and leaves no
  // active document; the result is then false.
  bool Open(const std::string& FileName);
  void Message(const char* AnsiText) override;
  int ksOpenHelpFile(const char* AnsiFile, int Command, int Topic) override;
  int OpenDocument(const char* AnsiPath, int Mode) override;
  // A failure a command reports stays: the host's process ends with the
  // first nonzero code of its session.
  void SetExitCode(int Code) override;
  int ExitCode() const { return fExitCode; }
  // The file of the active document; empty without one.
  std::string ActiveFileName() const;

  // Set while the host's window is open: its messages show there too, and
  // it follows the document the library opens.
  std::function<void(const std::string&)> OnMessage;
  std::function<void()> OnDocumentChanged;

 private:
  int fExitCode = 0;
  std::unique_ptr<THostDocument3D> fActive;
};

}  // namespace zq::host
