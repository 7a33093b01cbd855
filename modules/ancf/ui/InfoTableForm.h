#pragma once
// A read-only table of names and values ("name=value" lines), shown
// modally; "OK" closes it.

#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::ancf {

class TInfoTableForm : public ui::TForm {
  ZQ_CLASS(TInfoTableForm, ui::TForm)
 public:
  explicit TInfoTableForm(ui::TComponent* Owner);

  // Row 0 holds the column titles; the lines follow from row 1.
  ui::TStringGrid* vleInfoTable;
  ui::TPanel* PanelButton;
  ui::TButton* btnOK;

  // The rows become the lines, each split at its first '=' (a line without
  // one is a name with no value). No cell can be edited.
  void SetData(const std::vector<std::string>& Data);
  void SetKeyColumnCaption(const std::string& Text);
  void SetValueColumnCaption(const std::string& Text);
  // The name and value of line Index (from 0).
  std::string Key(int Index) const;
  std::string Value(int Index) const;
  int LineCount() const { return vleInfoTable->RowCount() - 1; }
};

}  // namespace zq::modules::ancf
