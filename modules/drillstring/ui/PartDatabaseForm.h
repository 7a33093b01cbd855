#pragma once
// A part database (".pdb") in one window: a tree of its categories, each
// with its subcategories and parts, and beside it the selected node's
// description: a category's summary (its parts and subcategories), a part's
// description, quantity, length, mass and its pipes' sections (outer and
// inner diameter, length, material). Open reads another database: one that
// does not load leaves the window as it was and tells why.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/partdb/PartDatabase.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

class TDSPartDatabaseForm : public ui::TForm {
  ZQ_CLASS(TDSPartDatabaseForm, ui::TForm)
 public:
  explicit TDSPartDatabaseForm(ui::TComponent* Owner);
  ~TDSPartDatabaseForm() override;

  ui::TTreeView* tvDatabase;
  ui::TMemo* mItem;
  ui::TButton* btnOpen;
  ui::TButton* btnClose;

  const TDSPartDatabase& Database() const { return *fDatabase; }
  // Reads the database file into the window; false with the reason in
  // Error and the window as it was.
  bool OpenFile(const std::string& aFileName, std::string& Error);
  // The tree from the database: its categories by caption, each with its
  // subcategories and then its parts; the first part is selected.
  void RefreshTree();
  // The part of the selected node; none for a category's node.
  TDSPart* SelectedPart() const;
  // The lines that describe a part.
  static std::vector<std::string> PartLines(const TDSPart& aPart);

  void btnOpenClick(TObject* Sender);

 private:
  void ShowSelected();
  std::unique_ptr<TDSPartDatabase> fDatabase;
  std::vector<TDSPart*> fPartNodes;
};

// The database the "Part database..." item proposes: Standard.pdb of the
// module's parts folder.
std::string DrillingPartDatabaseFile();
// Tools, Drilling, "Part database...": asks for a database file (the
// module's standard one proposed) and shows it; false when none was chosen
// or the chosen one did not load (told).
bool ShowPartDatabaseWindow();

}  // namespace zq::modules::drillstring
