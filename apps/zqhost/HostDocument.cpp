#include "apps/zqhost/HostDocument.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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

namespace {
void CollectComponents(platform::THostModelFeature* F, std::vector<platform::THostModelPart*>& Out) {
  if (!F) return;
  for (platform::THostModelFeature* sub : F->Subs) {
    if (auto* part = dynamic_cast<platform::THostModelPart*>(sub->Object))
      if (std::find(Out.begin(), Out.end(), part) == Out.end()) Out.push_back(part);
    CollectComponents(sub, Out);
  }
}
}  // namespace

bool THostDocument3D::SaveAs(const std::string& FileName) {
  std::string text;
  if (!platform::HostDocumentTextWithFileNames(fText, *this, text)) return false;
  try {
    WriteFileAtomic(FileName, text);
  } catch (const Exception&) {
    return false;
  }
  // The saved text is the document's from now on: the components learn
  // where their file statements are in it.
  try {
    std::unique_ptr<platform::THostModelDocument> saved = platform::ParseHostDocument(text, FileName);
    std::vector<platform::THostModelPart*> now, then;
    CollectComponents(Top ? Top->Feature : nullptr, now);
    CollectComponents(saved->Top ? saved->Top->Feature : nullptr, then);
    for (size_t i = 0; i < now.size() && i < then.size(); ++i) now[i]->FileSource = then[i]->FileSource;
  } catch (const std::exception&) {
  }
  fText = text;
  this->FileName = FileName;
  Top->FileName = FileName;
  return true;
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

void THost::SetExitCode(int Code) {
  if (Code == 0) return;
  std::printf("Host exit code: %d\n", Code);
  if (fExitCode == 0) fExitCode = Code;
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
