/*
 * Declares a data module whose public fields are image lists, along with the program-wide pointer
 * through which forms reach them. A form borrows a picture by list and index, as TWindowListForm
 * does. The fields have no initializers here, so the constructor has to assign them before
 * anything reads them.
 */
#pragma once
// The data module that holds the program's shared image lists.

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

namespace zq::base {

class TIconsDataModule : public ui::TDataModule {
  ZQ_CLASS(TIconsDataModule, ui::TDataModule)
 public:
  explicit TIconsDataModule(ui::TComponent* Owner);
  ~TIconsDataModule() override;

  // TWindowListForm takes its own icon from index 10 of this list, so adding or removing images
  // before that entry changes that icon.
  ui::TImageList* IconsList;
  ui::TImageList* MenuIconsList;
  ui::TImageList* AWindowBtnList;
  ui::TImageList* GeneralList;
  ui::TImageList* InpWizardList_Old;
  ui::TImageList* InputMainMenuList_Old;
  ui::TImageList* ColorsList;
  ui::TImageList* SaveAnimationColorlessList;
  ui::TImageList* ilIconsAnimationWindowColorless;
  ui::TImageList* ilIconsAnimationWindowColorfull;
  ui::TImageList* ilAnimationWindowLabeledIcons;
  ui::TImageList* ilSaveAnimationColorlessList;
  ui::TImageList* ilIconsCurveEditor16x16;
  ui::TImageList* ilIconsGraphWindowColorless;
  ui::TImageList* ilGeneralColorless;
  ui::TImageList* ilGeneralColorfull;
  ui::TImageList* ilGeneralDisabled;
  ui::TImageList* imDrillingColorfull;
  ui::TImageList* InpWizardList;
  ui::TImageList* InputMainMenuList;
  ui::TImageList* imIntgrForm;
  ui::TImageList* ilGeneralColorless16x16;
  ui::TImageList* ilGeneralColorfull16x16;
  ui::TImageList* NewAnimationWindowColorfullList;
  ui::TImageList* NewAnimationWindowColorlessList;

  void DataModuleCreate(TObject* Sender) {}
};

// The program-wide instance (null while none exists).
extern TIconsDataModule* IconsDataModule;

}  // namespace zq::base
