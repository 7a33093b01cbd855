#pragma once
// A rich edit that keeps the RTF text it is given, byte for byte, so that
// the text can be saved, copied or handed on as it was written. It shows
// that text as it stands (the program never shows it to the user).

#include <string>

#include "platform/ui/StdCtrls.h"

class QPlainTextEdit;

namespace zq::ui {

class TRichEdit : public TWinControl {
  ZQ_CLASS(TRichEdit, TWinControl)
 public:
  explicit TRichEdit(TComponent* Owner);
  // Loads an RTF text (as a stream of it would); the text is kept as given.
  void LoadRtf(const std::string& Rtf);
  // The RTF text last loaded (empty after Clear).
  const std::string& Rtf() const { return fRtf; }
  void Clear();
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value);
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return fScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  QPlainTextEdit* TextEdit() const;

 private:
  std::string fRtf;
  bool fReadOnly = false;
  bool fWordWrap = true;
  TScrollStyle fScrollBars = ssNone;
};

}  // namespace zq::ui
