#pragma once
// The identifier dialog behind TIdentifier::Modify, and the small
// stay-on-top window that hosts a pinned identifier list.

#include <string>

#include "base/ui/ZQComps.h"
#include "model/elements/IdentifierEdit.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {

class TIdenEditForm : public ui::TForm {
  ZQ_CLASS(TIdenEditForm, ui::TForm)
 public:
  explicit TIdenEditForm(ui::TComponent* Owner);

  TIdentifier* Identifier() const { return fIden; }
  // Fills the boxes from the identifier and remembers its value.
  void SetIdentifier(TIdentifier* Value);
  bool NewWereAdded() const { return fNewWereAdded; }
  double HeldValue() const { return hValue; }

  // Apply: the test of the name and the expression; closes with OK when
  // they pass, otherwise shows why and puts the focus and caret there.
  void ChooseIdentifier();

  ui::TLabel* Label1;
  ui::TEdit* EditName;
  ui::TLabel* Label2;
  base::TZqEdit* EditExpr;
  ui::TLabel* Label3;
  ui::TEdit* EditComment;
  ui::TButton* Button1;
  ui::TButton* Button2;

  // The last refusal of Apply (Passed when none).
  TIdentifierEditCheck LastCheck;

 private:
  void FormShow();
  void FormActivate();
  TIdentifier* fIden = nullptr;
  bool fNewWereAdded = false;
  double hValue = 0;
};

// Where the dialog goes when it would stand partly off a screen of
// ScreenW x ScreenH: a top below the screen, or a bottom past it, moves to
// ScreenH - 200; a right edge past the screen moves the left to
// ScreenW - 400.
void KeepIdentifierDialogOnScreen(int& Left, int& Top, int Width, int Height, int ScreenW, int ScreenH);

// The empty stay-on-top window into which the editor docks a pinned
// identifier list; freed when closed.
class TIdentStayOnTopForm : public ui::TForm {
  ZQ_CLASS(TIdentStayOnTopForm, ui::TForm)
 public:
  explicit TIdentStayOnTopForm(ui::TComponent* Owner);
};

// Shows the dialog for Modify: owned by and centred on the list's window
// when it has one.
TIdentifierEditAnswer ShowIdentifierEditDialog(const TIdentifierEditRequest& Request);

// Puts the identifier windows behind the model's hooks (the edit dialog);
// RemoveIdentifierWindows takes them away.
void InstallIdentifierWindows();
void RemoveIdentifierWindows();

}  // namespace zq::model
