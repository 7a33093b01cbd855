#pragma once
// The stand-in host's documents and programming interface.

#include <memory>
#include <string>

#include "platform/hostapi/HostApi.h"

namespace zq::host {

// A 3D document read from a host document file: a text whose first record
// gives the document's kind ("with document; kind=assembly;" or
// "kind=part;").
class THostDocument3D : public platform::IHostDocument3D {
 public:
  // Raises zq::EInOutError when the file cannot be read.
  explicit THostDocument3D(const std::string& FileName);
  std::string GetFileName() override { return fFileName; }
  bool IsPartDocument() override { return fPart; }
  bool SaveAs(const std::string& FileName) override;

 private:
  std::string fFileName;
  std::string fText;
  bool fPart = false;
};

class THost : public platform::IHostApi {
 public:
  // Opens a document and makes it the active one; false when it cannot be read.
  bool Open(const std::string& FileName);

  platform::IHostDocument3D* ksGetActive3dDocument() override { return fActive.get(); }
  void Message(const char* AnsiText) override;
  uintptr_t GetHWindow() override { return 1; }
  int ksOpenHelpFile(const char* AnsiFile, int Command, int Topic) override;
  int OpenDocument(const char* AnsiPath, int Mode) override;
  int GetAttrKeysInfo(uintptr_t, int&, int&, int&, int&, double&) override { return 0; }
  int ksGetAttrType(double, const char*, std::string&) override { return 0; }
  int ResultNULL() override { return 1; }

 private:
  std::unique_ptr<THostDocument3D> fActive;
};

}  // namespace zq::host
