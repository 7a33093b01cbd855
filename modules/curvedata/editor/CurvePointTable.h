#pragma once
// The curve editor's table of curves and nodes, without the window: the
// rows of its tree (a curve row per curve, a node row per node below it),
// their cell texts, the cell edits with the rules of segment kinds, and the
// commands that add, insert and delete nodes and curves or change the kind
// of the selected segments.
//
// Kinds are the indices of the registered node classes (curves::TCurveType):
// a node's kind is the kind of the segment that ends at it, so node 0 is
// always a straight line, and a curve whose last node is a B-spline stays
// a B-spline curve.
//
// Every edit that the editor keeps as an undo step calls OnChanged. Nodes
// whose kind changes are replaced by new objects, so rows taken before such
// an edit must be rebuilt (Rows) afterwards.

#include <functional>
#include <string>
#include <vector>

#include "curves/ContinuumList.h"

namespace zq::curvedata {

enum TPointColumn : int { pcNumber = 0, pcX = 1, pcY = 2, pcKind = 3, pcSmooth = 4, pcLength = 5 };
constexpr int PointColumnCount = 6;

struct TPointRow {
  curves::TCustomContinuum* Curve = nullptr;
  // Null for a curve row.
  curves::TCurve* Node = nullptr;
  bool IsCurveRow() const { return Node == nullptr; }
  bool operator==(const TPointRow&) const = default;
};

enum class TCellEdit { Unchanged, Changed, Refused };

// Texts of the string file the table uses.
namespace texts {
constexpr int Smooth = 109, Corner = 110, NotANumber = 682, CurveName = 750, BSplineQuestion = 2093,
              ReplaceCurveQuestion = 1202;
}  // namespace texts

class TCurvePointTable {
 public:
  explicit TCurvePointTable(curves::TContinuumList& Curves);

  curves::TContinuumList& Curves() const { return fCurves; }
  // The current curve (one of Curves, or null).
  curves::TCustomContinuum* Current = nullptr;

  // The kinds the user may choose ({line, spline, B-spline, arc} at first).
  curves::TCurveSet CurveSet() const { return fCurveSet; }
  void SetCurveSet(curves::TCurveSet Value) { fCurveSet = Value; }
  // The allowed kinds in kind order, and their names.
  std::vector<int> AllowedKinds() const;
  std::vector<std::string> AllowedKindNames() const;
  // The kind index of a kind name (any of the five), −1 for another text.
  static int KindOfName(const std::string& Name);

  // Fired by every edit that makes an undo step.
  std::function<void()> OnChanged;
  // Asks the question of a text number with OK and Cancel; true for OK.
  // Unset: the program's message dialog asks (a test seam: the program leaves it empty).
  std::function<bool(int Text)> Confirm;

  // ---- rows
  // The rows in tree order. Only while a current curve exists (else none);
  // the current curve becomes the last curve of the list.
  std::vector<TPointRow> Rows();
  std::string CellText(const TPointRow& Row, int Column) const;
  // Column 0 never; curve rows only the kind and smoothness columns; the
  // length column never.
  bool CanEdit(const TPointRow& Row, int Column) const;
  // The texts a drop-down list offers in a column (the allowed kinds' names
  // in kind order; texts 109 and 110), empty for free text.
  std::vector<std::string> CellChoices(int Column) const;
  // A new cell text. X or Y: in a list with expression coordinates the
  // text is the node's expression; otherwise a number ('.' decimal mark),
  // else text 682 is shown and the node stays. Kind and smoothness take the
  // names CellChoices offers.
  TCellEdit SetCellText(const TPointRow& Row, int Column, const std::string& Text);

  // ---- selection and kinds
  void SelectAll();
  // The combo box position for the selected nodes: the position of their
  // common kind among the allowed kinds, −1 when their kinds differ (or the
  // kind is not allowed), Present when none is selected.
  int ComboIndexForSelection(int Present) const;
  // Gives the selected segments the kind (outside 0..4: a line); Hovered,
  // when it is converted, follows its new node. False when nothing changed
  // (also when the B-spline question was cancelled).
  bool ApplyKind(int Kind, curves::TCurve** Hovered = nullptr);

  // ---- commands
  // Appends a node to the current curve (a new curve when there is none):
  // the last node's kind at (last X + 0.1, last Y ± 0.1, away from zero for
  // negative Y), a line at (0, 0) in an empty curve.
  curves::TCurve* AddNode();
  // Inserts before a node row's node: its kind at (X − 0.05, Y − 0.05).
  // Null for a curve row.
  curves::TCurve* InsertNode(const TPointRow& Focused);
  // Deletes the rows' curves and nodes (a node of a deleted curve goes with
  // it). A curve whose nodes all go stays empty. True when anything was
  // deleted; CurveRemoved tells whether a whole curve went.
  bool DeleteRows(const std::vector<TPointRow>& Selected, bool* CurveRemoved = nullptr);
  // A new empty curve, made current.
  curves::TCustomContinuum* NewCurve();
  // A copy of the current curve appended (null without one).
  curves::TCustomContinuum* CopyCurve();

  // ---- the clipboard's text
  // The text of selected rows (of one level): node rows give the one-curve
  // text of copies of their nodes, curve rows the curve-list text of
  // copies of their curves. Empty for no rows.
  static std::string CopyText(const std::vector<TPointRow>& Selected);
  enum class TPaste { Added, Nothing, NotCurves };
  // Pasted text, trimmed and lower-cased: without the word "continuum" the
  // nodes of one curve, inserted after the focused node of the current
  // curve (at its start for its curve row; B-splines in a B-spline curve)
  // or appended; with it a curve list, appended with MultiCurves, else
  // taken by an empty list or, after the OK of question 1202, put in place
  // of curve 0 (which becomes current). NotCurves: the text holds no
  // curves (the caller shows 755). Added fires OnChanged.
  TPaste PasteText(const std::string& Text, const TPointRow& Focused, bool MultiCurves);

 private:
  bool Ask(int Text) const;
  // Converts every node of Curve whose kind differs: node 0 to a line, the
  // others to Kind. True when any was converted.
  bool ConvertCurve(curves::TCustomContinuum* Curve, int Kind);

  curves::TContinuumList& fCurves;
  curves::TCurveSet fCurveSet;
};

}  // namespace zq::curvedata
