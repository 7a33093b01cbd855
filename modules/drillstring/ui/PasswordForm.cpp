/*
 * Builds the modal password dialog in code and hooks it into the user-mode switch.
 * InstallPasswordDialog registers a callback that makes a new form for each request, runs it and
 * passes the typed text back. The bullets come from a style set on the edit's own Qt line edit.
 */
#include "modules/drillstring/ui/PasswordForm.h"

#include <QLineEdit>
#include <QProxyStyle>

#include <memory>

#include "modules/drillstring/UserModeAccess.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::drillstring {

namespace {

// The character a password edit shows for each typed one: the style's hint
// decides it, so the edit gets a style of its own that answers a bullet.
class TBulletStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

using ui::NewControl;

}  // namespace

TdsaPasswordForm::TdsaPasswordForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("dsaPasswordForm");
  SetCaption("Enter Password:");
  SetBorderStyle(ui::bsDialog);
  SetFormStyle(ui::fsStayOnTop);
  Position = ui::poMainFormCenter;
  SetClientSize(281, 65);
  edPassword = NewControl<ui::TEdit>(this, this, "edPassword", 8, 8, 265, 21);
  edPassword->SetPasswordChar(U'\u2022');
  auto* style = new TBulletStyle();
  // QWidget::setStyle does not take ownership, so the line edit is made the parent and deletes the
  // style with itself.
  style->setParent(edPassword->LineEdit());
  edPassword->LineEdit()->setStyle(style);
  btOk = NewControl<ui::TButton>(this, this, "btOk", 117, 35, 75, 25);
  btOk->SetCaption("Ok");
  btOk->ModalResult = ui::mrOk;
  btOk->SetDefault(true);
  btCancel = NewControl<ui::TButton>(this, this, "btCancel", 198, 35, 75, 25);
  btCancel->SetCaption("Cancel");
  btCancel->ModalResult = ui::mrCancel;
  btCancel->Cancel = true;
  SetActiveControl(edPassword);
}

void InstallPasswordDialog() {
  SetPasswordPrompt([](const std::string& Caption, std::string& Typed) {
    auto form = std::make_unique<TdsaPasswordForm>(nullptr);
    form->SetCaption(Caption);
    bool ok = form->ShowModal() == ui::mrOk;
    // The form is destroyed when the callback returns, so the text is copied out first; any result
    // other than Ok clears Typed, whatever the caller had in it.
    Typed = ok ? form->Password() : std::string();
    return ok;
  });
}

}  // namespace zq::modules::drillstring
