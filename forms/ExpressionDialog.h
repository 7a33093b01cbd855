#pragma once
// The expression dialog: an editor for one expression, buttons for
// operators and functions, and a tree of the names the expression may use
// (identifiers with their comments, built-in functions, bodies, variables).
// The text is checked before it is accepted.

#include <memory>
#include <string>
#include <vector>

#include "base/ExpressionType.h"
#include "forms/ExpressionInsert.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQMBSObject;
class TIdentifier;
}  // namespace zq::model

namespace zq::forms {

enum TExprListType : int {
  eltIdentifier, eltSTFunction, eltBody, eltVarFunction, eltVariable, eltPoint, eltOrientedPoint, eltJoint
};

class TSimpleEditForm : public ui::TForm {
  ZQ_CLASS(TSimpleEditForm, ui::TForm)
 public:
  explicit TSimpleEditForm(ui::TComponent* Owner);
  ~TSimpleEditForm() override;

  // The text with a line break after every ';'; read back without carriage
  // returns.
  void SetExpression(const std::string& Value);
  std::string Expression() const;
  // The editor's lines joined without separators (what the caller takes).
  std::string JoinedLines() const;
  base::TExpressionType ExpressionType() const { return fExpressionType; }
  // Stores the kind and offers the name lists of that kind.
  void SetExpressionType(base::TExpressionType Value);
  model::TZQMBSObject* ZqSimpleObject() const { return fZqSimpleObject; }
  // Builds the name lists of the model (set after the kind).
  void SetZqSimpleObject(model::TZQMBSObject* Value);
  // Identifiers from this one on are not offered.
  model::TIdentifier* IdentToEdit = nullptr;

  // Inserts the text of the sender's Tag (1 to 16 the buttons, 100 the
  // calculator's value).
  void BtnClick(TObject* Sender);
  // The calculator widens while it is used; leaving it inserts its value.
  void RxCalcEditEnter(TObject* Sender);
  void RxCalcEditExit(TObject* Sender);
  void TreeViewDblClick(TObject* Sender);
  void cbDataTypeChange(TObject* Sender);
  // Checks the text (the checker reports); with a Sender a pass is
  // confirmed by a message. True when it passed.
  bool btnVerifyClick(TObject* Sender);
  // Accepts after a passing check.
  void Button1Click(TObject* Sender);
  void MemoKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  // Inserts Text into the editor by the mode.
  void InsertText(const std::string& Text, TInsertMode Mode, int CaretShift);
  // The editor's selection (0-based characters, line breaks one each).
  TTextEditState EditorState() const;
  void SetEditorState(const TTextEditState& State);
  // The list kind the tree shows.
  TExprListType DataType() const { return fDataType; }
  // The caret position of the last refused check, counted with two
  // characters per line break; -1 before any.
  int LastErrorCaret() const { return fLastErrorCaret; }
  bool CanClose() const { return fCanClose; }

  ui::TPanel* Panel3;
  ui::TRxCalcEdit* RxCalcEdit;
  std::vector<ui::TSpeedButton*> Buttons;  // by Tag 1..16
  ui::TPanel* Panel2;
  ui::TMemo* RichEdit;
  ui::TPanel* Panel4;
  ui::TComboBox* cbDataType;
  ui::TTreeView* TreeView;
  ui::TPanel* Panel1;
  ui::TButton* Button1;
  ui::TButton* btnVerify;
  ui::TButton* Button2;
  ui::TPopupMenu* PopupMenu1;

 private:
  // A name list entry: its text and, for a body, the names below it.
  struct TEntry {
    std::string Text;
    std::vector<std::string> Children;
    const void* Object = nullptr;
  };
  using TEntries = std::vector<TEntry>;
  TEntries* ListOf(TExprListType Kind);
  void ShowList(const TEntries& List);

  base::TExpressionType fExpressionType = base::etConstant;
  model::TZQMBSObject* fZqSimpleObject = nullptr;
  bool fCanClose = false;
  int fLastErrorCaret = -1;
  TEntries IdentList, FunctionList, VarFunctionList, JointList, BodyList, VariableList, PointList, OPointList;
  TExprListType fDataType = eltIdentifier;
  std::vector<TExprListType> TypeIndexArray;
};

// Makes the editor forms' expression edits open this dialog.
void InstallExpressionDialog();

}  // namespace zq::forms
