/*
 * Builds the platform's message dialog first, then fits a check box into the finished layout by
 * widening the form, moving the buttons and adding height.
 */
#include "base/ui/MessageForm.h"

#include <QWidget>

namespace zq::base {

using namespace ui;

std::unique_ptr<TzqMessageForm> CreateCheckMessageDialog(const std::string& Msg, platform::TMsgDlgType DlgType,
                                                         platform::TMsgDlgButtons Buttons,
                                                         const std::string& CheckCaption) {
  auto f = std::make_unique<TzqMessageForm>(nullptr);
  BuildMessageDialog(*f, Msg, DlgType, Buttons);
  const int checkHeight = 17;
  f->CheckBox = new TCheckBox(f.get());
  f->CheckBox->SetName("CheckBox");
  f->CheckBox->SetParent(f.get());
  f->CheckBox->SetCaption(CheckCaption);
  // A caption wider than the dialog widens it (the buttons stay centred).
  const int needed = f->CheckBox->Widget()->sizeHint().width() + 12 + 4;
  if (needed > f->ClientWidth()) {
    // With a client width of 340 and 400 needed, grow is 60 and each button moves right by 30.
    const int grow = needed - f->ClientWidth();
    f->SetClientWidth(needed);
    for (TButton* b : f->Buttons) b->SetLeft(b->Left() + grow / 2);
  }
  // Below the text (and the icon beside it).
  f->CheckBox->SetBounds(10, f->IconTextHeight + f->VertMargin + 4, f->ClientWidth() - 12, checkHeight);
  for (TButton* b : f->Buttons) b->SetTop(b->Top() + checkHeight + 4);
  // The 4 + 17 equals the checkHeight + 4 the buttons moved down, which keeps the margin under
  // them; change both together.
  f->SetClientHeight(f->ClientHeight() + 4 + 17);
  return f;
}

}  // namespace zq::base
