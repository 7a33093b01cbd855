#include "apps/zqhost/HostDocument.h"

#include <cstdio>

#include "platform/rtl/Rtl.h"

namespace zq::host {

THostDocument3D::THostDocument3D(const std::string& FileName) : fFileName(ExpandFileName(FileName)) {
  fText = DecodeText(ReadFileBytes(fFileName));
  std::string flat = LowerCase(StringReplaceAll(fText, " ", ""));
  fPart = flat.find("kind=part;") != std::string::npos;
}

bool THostDocument3D::SaveAs(const std::string& FileName) {
  try {
    WriteFileAtomic(FileName, fText);
    fFileName = FileName;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool THost::Open(const std::string& FileName) {
  try {
    fActive = std::make_unique<THostDocument3D>(FileName);
    return true;
  } catch (const Exception& e) {
    std::fprintf(stderr, "zqhost: %s\n", e.Message().c_str());
    return false;
  }
}

void THost::Message(const char* AnsiText) { std::printf("Host message: %s\n", AnsiToUtf8(AnsiText).c_str()); }

int THost::ksOpenHelpFile(const char* AnsiFile, int Command, int Topic) {
  std::printf("Host help: %s (command %d, topic %d)\n", AnsiToUtf8(AnsiFile).c_str(), Command, Topic);
  return 1;
}

int THost::OpenDocument(const char* AnsiPath, int Mode) {
  std::string path = AnsiToUtf8(AnsiPath);
  std::printf("Host opens document: %s\n", path.c_str());
  return Open(path) ? 1 : 0;
}

}  // namespace zq::host
