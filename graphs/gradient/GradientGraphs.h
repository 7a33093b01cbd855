#pragma once
// The gradient graph window: a filter graph window that also paints
// coloured areas between two lines (gradient variables), fill figures,
// constant-size figures and limit regions, in the layer order of the base
// drawing pass.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/filter/FilterGraphs.h"
#include "graphs/gradient/ColorScheme.h"
#include "graphs/gradient/FillFigures.h"
#include "graphs/gradient/GradientLimits.h"

namespace zq::graphs {

class TZQGradientGraphs : public TZQFilterGraphs,
                          public IGradientVarOwner,
                          public IFigureOwner,
                          public IGradientLimitsOwner {
  ZQ_CLASS(TZQGradientGraphs, TZQFilterGraphs)
 public:
  // Drilling mode, the gradient dialog as parameter dialog, the four tool
  // buttons (the polar switch hidden until offered).
  explicit TZQGradientGraphs(TComponent* Owner);
  // Destroys its variables (sub-variables before their parents), figures,
  // scheme and limits.
  ~TZQGradientGraphs() override;

  // ---- tool buttons
  ui::TToolButton *tbBHAContourPlot = nullptr, *tb3DView = nullptr, *btnCSMode = nullptr, *tbDisplayMode = nullptr;
  void tbBHAContourPlotClick(TObject* Sender);
  void tb3DViewClick(TObject* Sender);
  void tbDisplayModeClick(TObject* Sender);
  // Cartesian and polar coordinates in turn.
  void btnCSModeClick(TObject* Sender);
  // A new gradient window owned by this one with its settings, areas,
  // figures and variables; shown.
  TZQGradientGraphs* btnDuplicateWithPlotsClick(TObject* Sender);
  // Shows or hides the polar switch.
  void SetPolarCSEvailable(bool Value);
  // The curve window's setter, then the switch's picture and equal scales
  // for polar coordinates.
  void SetCoordinateSystemType(TCoordinateSystemType Value) override;

  // ---- the contour plot of a bottom-hole assembly
  bool BHAContourPlot() const { return fBHAContourPlot; }
  // Areas shown in the mode; the first curve (the second after a marker
  // curve of size 7) hidden and the four contour curves after it shown, the
  // rest the opposite; the abscissa range kept while the ordinate adapts.
  void SetBHAContourPlot(bool Value);
  bool BHADrawEnabled() const { return fBHADrawEnabled; }
  void SetBHADrawEnabled(bool Value);
  // BHACountorLegendY in the contour-plot mode.
  std::string GetDimMarkOrdinate() const override;
  // In the contour-plot mode: the abscissa and the first curve's value at
  // it.
  void SetStatusBar(int X, int Y) override;
  std::string BHACountorDimMarkOrdinate, BHACountorLegendY;
  // The hidden 3-D view and display-mode buttons ask a host module, and the
  // pictures' ordinate label comes from it. No module of the program hosts
  // a gradient window that way: these three are left empty on purpose.
  std::function<void()> Display3DMode;
  // (The ordinate label of pictures: left empty on purpose.)
  std::function<std::string()> OnGetCommonLenegedToPictures;
  // (The display-mode button: left empty on purpose.)
  TNotifyEvent OnDisplayModeChanged;

  // ---- variables
  // An arrow outline in axis units with its tip at (aAbsValue, aOrdValue),
  // drawn in aColor; nothing for a size that is not positive or a filled
  // arrow.
  void AddArrowVar(float aAbsValue, float aOrdValue, float aAbsSize, float aOrdSize, TColor aColor,
                   bool aFillWithColor);
  // One graph variable per result file in file mode, else one (index 100)
  // with the variable's histogram mode; the linear-analysis parameter
  // becomes the abscissa.
  void AddVariableFromDrop(results::TCustomVariable* CustomVariable);
  using TZQDragDropGraphs::AddVariableFromDrop;
  // A copy of the plot (index -1) with a default colour.
  void AddPlotFromDrop(TCustomGraphVar* StaticPlot);
  // The curves' extent widened by the fill figures'.
  void GetFullView(double& minX, double& maxX, double& minY, double& maxY, bool& SetX, bool& SetY) override;
  // The picture an off-screen copy of the window draws with a plot of the
  // given size (the whole window's image with aWithVarsFrm); solid curves
  // aPlotWidth wide when it is positive.
  std::unique_ptr<TBitmap> GetPicture(int aPictureWidth, int aPictureHeight, int aPlotWidth,
                                      ui::TPixelFormat aPixelFormat, bool aWithVarsFrm);

  // ---- the parameter dialog: the filter window's, then the limits
  void InitParamForm(TGeneralGrParamFrm* AForm) override;
  void ReadParamForm(TGeneralGrParamFrm* AForm, bool& NeedEndUpdate, bool& NeedFullView) override;

  // nil is ignored; the window becomes the owner.
  void AddGradVar(TGradientVar* aGradVar);
  void AddCSFigure(TConstantSizeFigure* aCSFigure);
  void AddFillFigure(TFillFigure* aFillFigure);
  // nil (and nothing added) for an unknown kind.
  TFillFigure* NewFillFigure(int aFigureType);
  TGradientVar* GetGradientVar(int aIndex) const;
  TConstantSizeFigure* GetCSFigure(int aIndex) const;
  TFillFigure* GetFillFigure(int aIndex) const;
  int GradientVarIndex(const TGradientVar* aGradVar) const;
  int FillFigureVarIndex(const TFillFigure* aFillFigure) const;
  int GradVarCount() const { return int(fGradientVars.size()); }
  int CSFigureCount() const { return int(fCSFigures.size()); }
  int FillFigureCount() const { return int(fFillFigures.size()); }

  void Clear() override;
  void ClearVars(bool StaticIncluded) override;
  void ClearGradientVars();
  void ClearCSFigureVars();
  void ClearFillFigures();
  void DeleteGradientVars();
  void DeleteCSFigureVars();
  void DeleteFillFigures();
  using TZQFilterGraphs::AssignGr;
  // Copies scheme, limits and, with the plots, areas and figures (fill
  // figures with their geometry).
  void AssignGr(TObject* aSource, bool AWithPlots, bool aAsStatic) override;

  // The plot area as the areas, figures and limits draw into it.
  TGradientPlot PlotGeometry() const;
  void GradientDrawEx(TCanvas* DestCanvas, bool aBeforeMarkingEx) override;
  void LimitsDrawEx(TCanvas* DestCanvas) override;
  void DrawFillFigures(TCanvas* DestCanvas, bool aBeforeMarkingEx) override;
  void DrawCSFigures(TCanvas* DestCanvas) override;
  void DrawOverlapFrames(TCanvas*) override {}

  // IGradientVarOwner, IFigureOwner
  void GradientVarLeaves(TGradientVar* Var) override;
  void RefreshGradients() override { Refresh(); }
  void FillFigureLeaves(TFillFigure* Figure) override;
  void CSFigureLeaves(TConstantSizeFigure* Figure) override;
  void RefreshFigures() override { Refresh(); }

  bool UseGeneralColorScheme = true;
  std::unique_ptr<TColorScheme> GeneralColorScheme;
  std::unique_ptr<TGradientLimits> Limits;

 private:
  void DrawGradientVar(TCanvas& C, TGradientVar& V, const TGradientPlot& P);
  std::vector<TGradientVar*> fGradientVars;
  std::vector<TConstantSizeFigure*> fCSFigures;
  std::vector<TFillFigure*> fFillFigures;
  bool fGradientDestroying = false;
  bool fBHADrawEnabled = false, fBHAContourPlot = false;
};

// A gradient window owned by Owner, set up as the shell's graph windows are.
TZQGradientGraphs* NewGradientWindow(ui::TComponent* Owner, bool aMDIChild);

}  // namespace zq::graphs
