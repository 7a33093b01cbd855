// The library law form over the user force libraries of the model tests:
// no library shows only "No libraries found"; a law naming none takes the
// first loaded library; another library reloads the parameters (8 digits),
// the same one keeps them; the table writes changed values back.

#include "forms/forces/ScalarForceForm.h"
#include "forms/tests/ScalarForceFormFixture.h"
#include "model/forces/ExternalInterface.h"
#include "model/forces/LibraryForce.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Grids.h"

namespace zq::testing {
namespace {

std::string Lib(const std::string& Name) { return std::string(ZQ_EXT_FORCE_LIB_DIR) + "/" + Name + ".so"; }

class LibraryLawFormTest : public ScalarForceFormTest {
 protected:
  void TearDown() override {
    ScalarForceFormTest::TearDown();
    model::FreeExternalLibraryList();
  }
  model::TZQExternalInterface* Install(const std::string& Name) {
    auto* lib = new model::TZQExternalInterface;
    EXPECT_TRUE(lib->LoadZQLibrary(Lib(Name))) << Name;
    model::ExternalLibraryList.Add(lib);
    return lib;
  }
  forms::TBFrcLibraryForm* Open() {
    Holder->SetForceType(model::sftLibrary);
    MakeForm();
    Bind(Holder.get());
    return dynamic_cast<forms::TBFrcLibraryForm*>(Form->CurrentForm);
  }
  model::TBFrcLibrary* Law() const { return dynamic_cast<model::TBFrcLibrary*>(Holder->Force()); }
  static std::vector<std::string> Column(ui::TStringGrid* Grid, int Col) {
    std::vector<std::string> out;
    for (int r = 1; r < Grid->RowCount(); ++r) out.push_back(Grid->Cells(Col, r));
    return out;
  }
};

TEST_F(LibraryLawFormTest, WithoutLibrariesOnlyTheNoticeShows) {
  forms::TBFrcLibraryForm* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PanelParameters->Caption(), "No libraries found");
  EXPECT_FALSE(f->PanelCombo->Visible());
  EXPECT_FALSE(f->sgParameters->Visible());
  EXPECT_EQ(f->cbForceType->Items().Count(), 0);
  EXPECT_TRUE(Editor->Steps.empty());
}

TEST_F(LibraryLawFormTest, AnotherLibraryReloadsTheParametersAndTheSameOneKeepsThem) {
  model::TZQExternalInterface* first = Install("ext_force_complete");
  model::TZQExternalInterface* second = Install("ext_force_three_parameters");
  forms::TBFrcLibraryForm* f = Open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PanelParameters->Caption(), base::LocalisedStrings(1793));
  ASSERT_EQ(f->cbForceType->Items().Count(), 2);
  EXPECT_EQ(f->cbForceType->Items()[0], "Leaf spring");
  // A law naming no library takes the first one.
  EXPECT_EQ(f->cbForceType->ItemIndex(), 0);
  EXPECT_EQ(Law()->BFrcInterface(), first);
  EXPECT_EQ(Column(f->sgParameters, 0), (std::vector<std::string>{"k", "d"}));
  EXPECT_EQ(Column(f->sgParameters, 1), (std::vector<std::string>{"1500", "0.125"}));
  // A changed value goes back into the law.
  f->sgParameters->SetCells(1, 2, "kk*2");
  f->ApplyConstStringGridData();
  EXPECT_EQ(Law()->ParameterValues[1], "kk*2");
  const size_t steps = Editor->Steps.size();
  // The same library again keeps the values.
  f->cbForceType->SelectByUser(0);
  EXPECT_EQ(Law()->ParameterValues[1], "kk*2");
  // Another one reloads them from that library.
  f->cbForceType->SelectByUser(1);
  EXPECT_EQ(Law()->BFrcInterface(), second);
  EXPECT_EQ(Column(f->sgParameters, 0), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(Column(f->sgParameters, 1), (std::vector<std::string>{"1", "2.5", "0.001"}));
  // The name column fits its widest text (the title here) and 10.
  EXPECT_EQ(f->sgParameters->ColWidths(0), f->sgParameters->Canvas().TextWidth(base::LocalisedStrings(664)) + 10);
  EXPECT_GT(Editor->Steps.size(), steps);
  // The record reads back whole while the library is loaded.
  const std::string text = Form->ResultAsString();
  TScalarForce fresh(&Model);
  EXPECT_TRUE(fresh.ReadFromString(text)) << text;
  EXPECT_EQ(fresh.SaveAsString(), Holder->SaveAsString());
  ui::testing::RenderToPng(*Form, "law_form_library_loaded");
}

}  // namespace
}  // namespace zq::testing
