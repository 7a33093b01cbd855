#pragma once
// The gradient graph window: a filter graph window that also paints
// coloured areas between two lines (gradient variables), fill figures,
// constant-size figures and limit regions, in the layer order of the base
// drawing pass.

#include <memory>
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
  explicit TZQGradientGraphs(TComponent* Owner);
  // Destroys its variables (sub-variables before their parents), figures,
  // scheme and limits.
  ~TZQGradientGraphs() override;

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
};

// A gradient window owned by Owner, set up as the shell's graph windows are.
TZQGradientGraphs* NewGradientWindow(ui::TComponent* Owner, bool aMDIChild);

}  // namespace zq::graphs
