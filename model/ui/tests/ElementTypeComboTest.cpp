// Filling the kind pickers from the element catalogues.

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "model/ui/ElementTypeCombo.h"
#include "numerics/DyxSt.h"
#include "platform/ui/Forms.h"

using namespace zq;
using namespace zq::model;

TEST(ElementTypeCombo, TheTransformationKinds) {
  ui::TForm form(nullptr);
  auto* box = new ui::TComboBoxEx(&form);
  box->SetParent(&form);
  FillElementTypeCombo(box, 18);
  ASSERT_EQ(box->Items().Count(), 6);
  // Texts and icons run in parallel from their first numbers: i = 5 expects string 1344 and image
  // 112.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(box->Items()[i], base::LocalisedStrings(1339 + i));
    EXPECT_FALSE(box->Items()[i].empty());
    EXPECT_EQ(box->ItemImageIndex(i), 107 + i);
  }
}

TEST(ElementTypeCombo, EntriesWithoutIconTakeIconZeroAndEmptyCategoriesAddNothing) {
  ui::TForm form(nullptr);
  auto* box = new ui::TComboBoxEx(&form);
  FillElementTypeCombo(box, numerics::etSubsystem);
  // An assertion, not an expectation, because the next line reads entry 0 and must not run on an
  // empty box.
  ASSERT_GT(box->Items().Count(), 0);
  EXPECT_EQ(box->ItemImageIndex(0), 0) << "the first subsystem kind has no icon";
  // A second box is used so that the count of 0 is not hidden by the subsystem entries already in
  // the first.
  auto* empty = new ui::TComboBoxEx(&form);
  FillElementTypeCombo(empty, numerics::etBody);
  EXPECT_EQ(empty->Items().Count(), 0);
}
