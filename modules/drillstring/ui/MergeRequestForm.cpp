/*
 * Asks the user how to settle one conflict between a project's item and the database item, and
 * reports the choice as a modal result. AskItemDataMerge builds a form, has Init put the names
 * into its texts, and shows it; each of the three button handlers sets its own result, which ends
 * the modal loop. InstallItemDataMergeForm registers AskItemDataMerge as the function to call for
 * such a question.
 */
#include "modules/drillstring/ui/MergeRequestForm.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <memory>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/db/DBLists.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::drillstring {

namespace {

using ui::NewControl;

}  // namespace

TDBItemDataMergeRequestForm::TDBItemDataMergeRequestForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("DBItemDataMergeRequestForm");
  SetCaption(platform::DialogTypeCaption(platform::mtWarning));
  SetBorderStyle(ui::bsDialog);
  Position = ui::poMainFormCenter;
  SetClientSize(520, 190);
  Image1 = NewControl<ui::TImage>(this, this, "Image1", 8, 8, 48, 48);
  Image1->Center = true;
  if (QApplication::style()) {
    // The warning picture comes from the current Qt style, so it follows the look of the desktop.
    // Without a style the image stays empty and the form still works.
    Image1->Picture().Image() =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48).toImage();
    Image1->PictureChanged();
  }
  lHeader = NewControl<ui::TLabel>(this, this, "lHeader", 64, 8, 448, 64);
  // A fixed box in which the text wraps (an auto-sized label would take the
  // width of its empty text).
  lHeader->SetAutoSize(false);
  lHeader->SetWordWrap(true);
  lHeader->SetBounds(64, 8, 448, 64);
  // The <> mark the places of the names. Init replaces this text and those of the three buttons,
  // so they show only if the form is opened without Init.
  lHeader->SetCaption(
      "Описание <> из базы данных не соответствует данным из файла проекта <>! Пожалуйста, выберите вариант "
      "исправления несоответствия.");
  btnRefineDatabaseWithProjectData = NewControl<ui::TButton>(this, this, "btnRefineDatabaseWithProjectData", 8, 84, 504, 28);
  btnRefineDatabaseWithProjectData->SetCaption("Обновить описание одноименного элемента в базе данных");
  btnRefineDatabaseWithProjectData->OnClick = [this](TObject* s) { btnRefineDatabaseWithProjectDataClick(s); };
  btnUseDataFromCurrentDatabase = NewControl<ui::TButton>(this, this, "btnUseDataFromCurrentDatabase", 8, 118, 504, 28);
  btnUseDataFromCurrentDatabase->SetCaption("Использовать описание элемента из текущей базы данных");
  btnUseDataFromCurrentDatabase->OnClick = [this](TObject* s) { btnUseDataFromCurrentDatabaseClick(s); };
  btnAddNewItemFromProjectData = NewControl<ui::TButton>(this, this, "btnAddNewItemFromProjectData", 8, 152, 504, 28);
  btnAddNewItemFromProjectData->SetCaption("Добавить элемент из проекта в базу данных под именем <>");
  btnAddNewItemFromProjectData->OnClick = [this](TObject* s) { btnAddNewItemFromProjectDataClick(s); };
}

// Call it before ShowModal. The patterns come from the localised strings, and the order of the
// arguments must fit the placeholders there: the header takes the item name first, then the
// project name.
void TDBItemDataMergeRequestForm::Init(const std::string& aItemName, const std::string& aNewItemName,
                                       const std::string& aProjectName) {
  lHeader->SetCaption(Format(base::LocalisedStrings(180068), {aItemName, aProjectName}));
  btnRefineDatabaseWithProjectData->SetCaption(Format(base::LocalisedStrings(180069), {aProjectName}));
  btnAddNewItemFromProjectData->SetCaption(Format(base::LocalisedStrings(180070), {aNewItemName}));
  btnUseDataFromCurrentDatabase->SetCaption(base::LocalisedStrings(180071));
}

void TDBItemDataMergeRequestForm::btnRefineDatabaseWithProjectDataClick(TObject*) { SetModalResult(ui::mrYes); }
void TDBItemDataMergeRequestForm::btnUseDataFromCurrentDatabaseClick(TObject*) { SetModalResult(ui::mrCancel); }
// Here mrNo does not mean a refusal: callers must read it as the wish to add the item under its
// new name.
void TDBItemDataMergeRequestForm::btnAddNewItemFromProjectDataClick(TObject*) { SetModalResult(ui::mrNo); }

int AskItemDataMerge(const std::string& aItemName, const std::string& aNewItemName, const std::string& aProjectName) {
  // A new form for each question, released on return, so no text of an earlier conflict can
  // remain.
  auto form = std::make_unique<TDBItemDataMergeRequestForm>(nullptr);
  form->Init(aItemName, aNewItemName, aProjectName);
  return form->ShowModal();
}

// The database lists receive a plain function, so their side needs to know only the two item
// names, the project name and the modal result.
void InstallItemDataMergeForm() { SetItemDataMergeAsker(AskItemDataMerge); }

}  // namespace zq::modules::drillstring
