#pragma once
// The irregularity generator window: the user builds profiles page by page
// (formula, points, file, single bump, spectrum, two-rail track), looks at
// the current page's profile in a graph and collects scaled copies into the
// resultant profile, which is saved as irregularity files. The state and
// its operations are TTrackGenerator's; the window reads its edits, hands
// their values to the generator and shows what it holds.

#include <functional>
#include <string>

#include "modules/irregularities/TrackGenerator.h"
#include "platform/ui/Forms.h"

namespace zq::ui {
class TEdit;
class TLabel;
class TButton;
class TSpeedButton;
class TCheckBox;
class TRadioGroup;
class TPanel;
class TGroupBox;
class TPageControl;
class TTabSheet;
class TListView;
class TComboBox;
class TComboEdit;
class TRxSpinEdit;
class TPopupMenu;
class TMenuItem;
class TSplitter;
}  // namespace zq::ui

namespace zq::graphs {
class TZQDragDropGraphs;
}

namespace zq::modules::irregularities {

class TTrackForm : public ui::TForm {
  ZQ_CLASS(TTrackForm, ui::TForm)
 public:
  explicit TTrackForm(ui::TComponent* Owner, TVehicleTypeIrr Kind = vtiLoco);
  ~TTrackForm() override;

  TTrackGenerator Generator;

  // ---- properties
  TVehicleTypeIrr VehicleType() const { return Generator.VehicleType; }
  void SetVehicleType(TVehicleTypeIrr Value);
  int SpectrumType() const { return Generator.Settings.SpectrumType; }
  void SetSpectrumType(int Value);
  int NHarmonics1() const { return Generator.Settings.NHarmonics; }
  void SetNHarmonics1(int Value);
  int NHarmonics2() const { return Generator.NHarmonics2; }
  void SetNHarmonics2(int Value);
  // Runs after every resize and move of the window. Nothing in the program
  // follows the window's bounds: left empty on purpose.
  ui::TNotifyEvent OnWindowBoundsChanged;

  // ---- the separate profile
  // The page shown: 0 formula … 6 the ISO page (its realization is the
  // second rail's).
  int ActivePage() const;
  void SetActivePage(int Page);
  // The realization the page shows.
  TTrackRealization& PageRealization(int Page);
  void SetCurrentTrack(TTrackRealization* Realization, bool NeedSetFullView);
  // The start (Tag 1) or finish (Tag 2) edit left or Enter pressed in it;
  // false when its text is no number.
  bool CommitStartFinish(int Tag);
  bool CommitMultiplier();
  bool CommitLimit(ui::TEdit* Edit);
  bool CommitMaglev(int Tag);
  bool CommitFRAFactor();
  bool CommitStep();
  void PageChanged();
  void ClearPage();
  // "Сформировать" of the spectrum page and of the track page; the formula
  // page's formula.
  void GenerateSpectrum();
  void GenerateTrack();
  void GenerateFormula();
  void GenerateBump();
  void BuildFourIrregularities();

  // ---- the resultant profile
  bool AddToResult(bool Checked);
  bool CommitProfileLength();
  void RefreshResultGraph(bool NeedSetFullView);
  void SetResultAxisCaptions();
  // Copies the rows' check boxes and selection into the components.
  void ListChanged();
  void DeleteSelected();
  void ClearResult();
  void ShowAllComponents(bool Visible);
  // The popup items' states for the list as it stands.
  void PopupMenuChange();
  // The save command by its tag (1 resultant, 2 page, 3 selected row,
  // 4 group); false when nothing was written.
  bool SaveCommand(int Tag);
  // The points of the resultant graph (millimetres against metres).
  int ResultPointCount() const;

  // The save dialog: folder and name in, the chosen ones out; false when
  // cancelled. SelectFileToSave unless a test replaces it.
  std::function<bool(std::string& Dir, std::string& Name, const std::string& Filter)> SelectSaveFile;
  // The file page's open dialog as the vehicle kind sets it: default
  // extension, filter and initial folder.
  std::string FileDefaultExt, FileFilter, FileInitialDir;
  // The curve editor on a copy of the curve: true with the curve replaced
  // on OK. Without one the curve boxes do nothing.
  struct TCurveEditCaptions {
    std::string Ordinate, Abscissa, Caption;
    bool SpectrumTypes = false;
  };
  static std::function<bool(curves::TCustomContinuum& Curve, const TCurveEditCaptions& Captions)> EditCurve;

  // ---- controls
  ui::TGroupBox *gbResult, *gbSeparate;
  ui::TLabel *lbProfileLength, *lbStep;
  ui::TEdit *edProfileLength, *edStep;
  ui::TButton *btnSaveResult, *btnResultClear;
  ui::TCheckBox* cbDivide2Pi;
  ui::TListView* lvProfiles;
  ui::TPanel *pResultGraph, *pSeparateTop, *pRight, *pStartFinish, *pLeft, *pGraph;
  ui::TSplitter* Splitter;
  ui::TLabel *lbMultiplier, *lbStart, *lbFinish;
  ui::TEdit *edMultiplier, *edStart, *edFinish;
  ui::TCheckBox* cbAutoCorrect;
  ui::TButton *btnSavePage, *btnClearPage, *btnAdd;
  ui::TRadioGroup* rgOutput;
  ui::TPageControl* pcCurrentProfile;
  ui::TTabSheet *tsFormula, *tsPoints, *tsFile, *tsBump, *tsSpectrum, *tsTrack, *tsISO;
  // formula page
  ui::TLabel *lbFormula1, *lbFormula2, *lbExamples, *lbFunction, *lbMM;
  ui::TComboBox* cbStandardExpr;
  ui::TEdit* edFormula;
  ui::TButton* btnFormula;
  // points, file and bump pages
  ui::TComboEdit *cePoints, *fnOpenProfile;
  ui::TLabel *lbBump;
  ui::TButton* btnSingleCos;
  // spectrum page
  ui::TRadioGroup *rgSpectrum, *rgFRAClass, *rgFRAType, *rgERRICondition, *rgERRIType;
  ui::TPanel *pHarmonics, *pPointsSpectrum, *pFRA, *pERRI, *pLimits, *pFormulaSpectrum, *pFRAFactor, *pMaglev;
  ui::TComboEdit *ceSpectrum, *ceSpectrumExpr;
  ui::TCheckBox *cbCircular1, *cbCircularExpr, *cbCircular2;
  ui::TEdit *edLmin, *edLmax, *edCaption, *edFRAFactor, *edMaglevA, *edMaglevM;
  ui::TLabel *lbWmin, *lbWmax;
  ui::TRxSpinEdit *seHarmonics1, *seHarmonics2;
  ui::TButton *btnGenerate, *btnZYIrr, *btnGenerateTrack;
  // track page
  ui::TComboEdit *ceSpectrumPlus, *ceSpectrumMinus;
  // list popup
  ui::TPopupMenu* PopupMenu1;
  ui::TMenuItem *miDelete, *miClear, *miHideAll, *miShowAll, *miSaveSelected, *miSaveGroup, *miEstimate;

  graphs::TZQDragDropGraphs *GrWindow, *GrWindowResult;

 private:
  graphs::TZQDragDropGraphs* CreateGraphWindow(ui::TPanel* Panel);
  void BuildControls();
  void BuildSpectrumPage();
  void ReadSpectrumEdits();
  void ShowPageValues(const TTrackRealization& R);
  void ApplyStartFinish(TTrackRealization& R);
  void RefreshSpectrumExprLimits();
  void ApplyExpression();
  void EditCurveBox(curves::TCustomContinuum& Curve, const TCurveEditCaptions& Captions, ui::TComboEdit* Box,
                    const std::function<void()>& After);
  void SyncList();
  std::string PageCaption(int Page) const;
  TTrackRealization* fCurrentTrack = nullptr;
  bool fPlotExists[TrackPageCount] = {};
  bool fUpdatingList = false;
  int fHintRow = -1;
};

// Makes the window for simshell's TrackGeneratorWindow (kind vtiNone) and
// unbinds it.
void InstallTrackGeneratorWindow();
void RemoveTrackGeneratorWindow();

}  // namespace zq::modules::irregularities
