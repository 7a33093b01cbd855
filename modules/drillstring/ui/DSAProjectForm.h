#pragma once
// A whole drill-string project in one window: a tree of the project's seven
// lists (each with its count) holding their items by caption, and the
// selected item's description beside it (its kind and caption; a
// wellpath's stations and the last one's depth and place, a string's or
// BHA's parts, length and mass, a fluid case's density and viscosity, a
// wellbore's intervals). Open reads another ".dsaproj": one that does not
// load leaves the window as it was and tells why. Save writes the project
// through its own writer.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/project/Project.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

class TDSAProjectForm : public ui::TForm {
  ZQ_CLASS(TDSAProjectForm, ui::TForm)
 public:
  explicit TDSAProjectForm(ui::TComponent* Owner);
  ~TDSAProjectForm() override;

  ui::TTreeView* tvProject;
  ui::TMemo* mItem;
  ui::TButton* btnOpen;
  ui::TButton* btnSave;
  ui::TButton* btnClose;

  const TDSAProject& Project() const { return *fProject; }
  // Reads the project file into the window; false with the reason in Error
  // and the window as it was.
  bool OpenFile(const std::string& aFileName, std::string& Error);
  // Writes the project; false when it cannot be written.
  bool SaveFile(const std::string& aFileName);
  // The tree from the project: one node per list ("<caption> (<count>)"),
  // its items' captions below; the first item is selected.
  void RefreshTree();
  // The item of the selected node; none for a list's node.
  TDSAInfoItem* SelectedItem() const;
  // The lines that describe an item.
  static std::vector<std::string> ItemLines(const TDSAInfoItem& aItem);

  void btnOpenClick(TObject* Sender);
  void btnSaveClick(TObject* Sender);

 private:
  void ShowItem();
  std::unique_ptr<TDSAProject> fProject;
};

// The project the "Project..." item proposes: Sample.dsaproj of the
// module's samples folder.
std::string DrillingSampleProjectFile();
// Tools, Drilling, "Project...": asks for a project file (the module's
// sample proposed) and shows it;
// false when none was chosen or the chosen one did not load (told).
bool ShowDSAProjectWindow();

}  // namespace zq::modules::drillstring
