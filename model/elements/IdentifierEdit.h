#pragma once
// Editing one identifier: the test of the identifier dialog's Apply button
// and TIdentifier::Modify around the dialog.
//
// The test tries the new name and expression on the identifier inside its
// list and leaves the identifier as it found it (name, expression, value,
// enabled state); it answers whether they may be taken and, when not, the
// message, the edit box that gets the focus and where its caret goes. Only
// one thing of a passed test stays: names the expression uses that were not
// defined become new identifiers just above the edited one.
//
// The dialog itself is a window; the model reaches it through
// IdentifierEditDialog, which the identifier windows install. Without a
// dialog Modify changes nothing.

#include <functional>
#include <string>

#include "model/elements/Identifiers.h"

namespace zq::model {

struct TIdentifierEditCheck {
  bool Passed = false;
  // The message of a refusal.
  std::string Message;
  // The localised text of the refusal (0 for the interpreter's texts).
  int TextNumber = 0;
  // The interpreter's error code of a refused expression (0 otherwise).
  int ErrorCode = 0;
  // The edit box that gets the focus and the 0-based caret position in it.
  TIdenModifyActive Focus = maName;
  int Caret = 0;
  // The test placed new identifiers above the edited one.
  bool NewWereAdded = false;
};

// The Apply test of name N and expression E for Iden (which belongs to a
// list). HeldValue takes the identifier's value when a trial of a smaller
// number ran. Nothing raises; messages are not shown (the caller shows
// Message).
TIdentifierEditCheck CheckIdentifierEdit(TIdentifier* Iden, const std::string& N, const std::string& E,
                                         double& HeldValue);

// What the dialog is asked and what it answers.
struct TIdentifierEditRequest {
  TIdentifier* Identifier = nullptr;
  TIdenModifyActive ActiveMode = maName;
  TIdentifierModifyMode ModifyMode = immEdit;
};
struct TIdentifierEditAnswer {
  bool Accepted = false;  // closed with OK (after a passed test)
  std::string Name, Expression, Comment;
  bool NewWereAdded = false;
};
using TIdentifierEditDialog = std::function<TIdentifierEditAnswer(const TIdentifierEditRequest&)>;
// Installs the dialog (empty: none); returns the previous one.
TIdentifierEditDialog SetIdentifierEditDialog(TIdentifierEditDialog Dialog);

// Applies an accepted answer to Ident: nothing when name, expression and
// comment are all equal (case-sensitive); otherwise the name first (renaming
// it throughout the model when it differs), then expression and comment.
TIdentifierModify ApplyIdentifierEdit(TIdentifier* Ident, const TIdentifierEditAnswer& Answer);

}  // namespace zq::model
