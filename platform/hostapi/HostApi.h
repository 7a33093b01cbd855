#pragma once
// The CAD host's programming interface as the library sees it: the plain
// functions of the host's 2D and 3D API libraries and the objects of its 3D
// model. Texts handed to the host are zero-terminated strings in the ANSI
// code page; the host's objects answer in UTF-8.
//
// Inside a host process the interface is the one the host publishes through
// its exported function zqHostApi; without a host (tests, tools) a null host
// stands in: it has no active document and writes its messages to stderr.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hostapi/HostObjects.h"

namespace zq::platform {

// A 3D document of the host (assembly or part).
class IHostDocument3D {
 public:
  virtual ~IHostDocument3D() = default;
  virtual std::string GetFileName() = 0;  // full path, UTF-8
  virtual bool IsPartDocument() = 0;      // a part, not an assembly
  virtual bool SaveAs(const std::string& FileName) = 0;
  // The top part (-1): the document's own assembly or detail.
  virtual IHostPart* GetPart(int Index) = 0;
  // The collection of parts (1: the components of the top assembly); none
  // for a document without one.
  virtual std::optional<std::vector<IHostPart*>> GetPartCollection(int Mode) = 0;
  // The document's mates; null without.
  virtual IHostMateCollection* GetMateCollection() = 0;
};

class IHostApi {
 public:
  virtual ~IHostApi() = default;

  // kAPI3D5: the active 3D document, or null.
  virtual IHostDocument3D* ksGetActive3dDocument() = 0;

  // kAPI2D5
  virtual void Message(const char* AnsiText) = 0;
  virtual uintptr_t GetHWindow() = 0;
  virtual int ksOpenHelpFile(const char* AnsiFile, int Command, int Topic) = 0;
  virtual int OpenDocument(const char* AnsiPath, int Mode) = 0;
  // Key numbers and type number of an attribute; at least 1 on success.
  virtual int GetAttrKeysInfo(uintptr_t Attribute, int& Key1, int& Key2, int& Key3, int& Key4,
                              double& TypeNumber) = 0;
  // Description (type name) of an attribute type; at least 1 on success.
  virtual int ksGetAttrType(double TypeNumber, const char* AnsiLibraryName, std::string& TypeName) = 0;
  virtual int ResultNULL() = 0;

  // The stand-in host's hook through which a command tells how it ended
  // (0: done; otherwise the export, the conversion, the save or the run
  // failed). The real host has none: there the call does nothing.
  virtual void SetExitCode(int /*Code*/) {}
};

// The name of the function a host exports to hand out its interface:
//   extern "C" zq::platform::IHostApi* zqHostApi();
constexpr const char* HostApiSymbol = "zqHostApi";
using THostApiProc = IHostApi* (*)();

// The host's interface (looked up once in the running process), or the null
// host when the process offers none.
IHostApi& HostApi();
// Replaces the interface (tests); null restores the lookup.
void SetHostApi(IHostApi* Api);

}  // namespace zq::platform
