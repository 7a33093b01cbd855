#pragma once
// The question of one conflict when a project's database item differs from
// the database's item of the same name: refine the database item with the
// project's data (Yes), keep the database item (Cancel, also when the frame
// is closed) or add the project's item under a new name (No).

#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

class TDBItemDataMergeRequestForm : public ui::TForm {
  ZQ_CLASS(TDBItemDataMergeRequestForm, ui::TForm)
 public:
  explicit TDBItemDataMergeRequestForm(ui::TComponent* Owner);
  // The texts of one conflict.
  void Init(const std::string& aItemName, const std::string& aNewItemName, const std::string& aProjectName);

  ui::TLabel* lHeader;
  ui::TImage* Image1;
  ui::TButton* btnRefineDatabaseWithProjectData;
  ui::TButton* btnUseDataFromCurrentDatabase;
  ui::TButton* btnAddNewItemFromProjectData;

  void btnRefineDatabaseWithProjectDataClick(TObject* Sender);
  void btnUseDataFromCurrentDatabaseClick(TObject* Sender);
  void btnAddNewItemFromProjectDataClick(TObject* Sender);
};

// Shows the form for one conflict and returns its modal result (mrYes,
// mrNo or mrCancel).
int AskItemDataMerge(const std::string& aItemName, const std::string& aNewItemName, const std::string& aProjectName);

// Makes the form the merge request of a project's database items.
void InstallItemDataMergeForm();

}  // namespace zq::modules::drillstring
