#pragma once
// The protocol page of the model editor: the errors and then the warnings
// of the model check, each leading to the element it concerns, and the
// model protocol as RTF text in a rich edit that stays hidden.

#include <memory>
#include <string>

#include "forms/DataForm.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RichEdit.h"

namespace zq::model {
class TZQMBSObject;
}

namespace zq::shell {

class TProtocolForm : public forms::TDataForm {
  ZQ_CLASS(TProtocolForm, forms::TDataForm)
 public:
  explicit TProtocolForm(ui::TComponent* Owner);
  ~TProtocolForm() override;

  // The check's lines: those beginning with text 272 (errors) first, then
  // those beginning with text 271 (warnings), each with its element; other
  // lines are left out. Null hides the list.
  void SetErrorList(const TStringList* List);
  const TStringList& Errors() const { return *fErrors; }
  // What row Row shows: its line, or text 564 when there is nothing.
  std::string RowText(int Row) const;

  void PanelDataResize(TObject* Sender) override;
  void dgErrorsMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void dgErrorsMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void dgErrorsKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void dgErrorsDblClick(TObject* Sender);
  // Leads to the element of the row: the page is left (the editor builds a
  // new one on its next visit) and the element is shown. A row without
  // element, or a sensor of another model, leads nowhere and keeps the page.
  void GoToRow(int Row);

  int NErrors = 0;
  int NWarning = 0;
  int RowOld = -1;
  int ColOld = -1;

  ui::TPanel* PanelForProtocol;
  ui::TRichEdit* RichEdit;
  ui::TSplitter* Splitter;
  ui::TStringGrid* dgErrors;

 private:
  std::unique_ptr<TStringList> fErrors;
};

// Rebuilds the model's tree, gives the form the check's lines and loads the
// model protocol into its rich edit.
void BuildModelProtocol(model::TZQMBSObject& Model, TProtocolForm& Form, const TStringList* ErrorList);

// The page of kind 13 (the protocol) of the multibody editor.
forms::TDataForm* CreateProtocolForm(ui::TComponent* Owner);

}  // namespace zq::shell
