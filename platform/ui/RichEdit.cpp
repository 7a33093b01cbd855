#include "platform/ui/RichEdit.h"

#include <QPlainTextEdit>

namespace zq::ui {

TRichEdit::TRichEdit(TComponent* Owner) : TWinControl(Owner, new QPlainTextEdit) {
  SetWordWrap(true);
  SetScrollBars(ssNone);
  SetBounds(0, 0, 185, 89);
}

QPlainTextEdit* TRichEdit::TextEdit() const { return static_cast<QPlainTextEdit*>(Widget()); }

void TRichEdit::LoadRtf(const std::string& Rtf) {
  fRtf = Rtf;
  TextEdit()->setPlainText(QString::fromUtf8(Rtf.data(), qsizetype(Rtf.size())));
}

void TRichEdit::Clear() {
  fRtf.clear();
  TextEdit()->clear();
}

void TRichEdit::SetReadOnly(bool Value) {
  fReadOnly = Value;
  TextEdit()->setReadOnly(Value);
}

void TRichEdit::SetWordWrap(bool Value) {
  fWordWrap = Value;
  TextEdit()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TRichEdit::SetScrollBars(TScrollStyle Value) {
  fScrollBars = Value;
  const bool h = Value == ssHorizontal || Value == ssBoth, v = Value == ssVertical || Value == ssBoth;
  TextEdit()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  TextEdit()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

}  // namespace zq::ui
