#include "apps/zqhost/HostDocument.h"

#include <cstdio>

#include "platform/hostapi/HostDocumentFile.h"
#include "platform/rtl/Rtl.h"

namespace zq::host {

THostDocument3D::THostDocument3D(const std::string& FileName) {
  const std::string path = ExpandFileName(FileName);
  fText = DecodeText(ReadFileBytes(path));
  std::unique_ptr<platform::THostModelDocument> parsed = platform::ParseHostDocument(fText, path);
  // The parsed document's objects move into this one.
  static_cast<platform::THostModelDocument&>(*this) = std::move(*parsed);
}

bool THostDocument3D::SaveAs(const std::string& FileName) {
  try {
    WriteFileAtomic(FileName, fText);
    this->FileName = FileName;
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool THost::Open(const std::string& FileName) {
  Document = nullptr;
  fActive.reset();
  try {
    fActive = std::make_unique<THostDocument3D>(FileName);
    Document = fActive.get();
    return true;
  } catch (const platform::EHostDocumentError& e) {
    std::fprintf(stderr, "zqhost: %s, %s\n", FileName.c_str(), e.what());
  } catch (const Exception& e) {
    std::fprintf(stderr, "zqhost: %s\n", e.Message().c_str());
  }
  return false;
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
