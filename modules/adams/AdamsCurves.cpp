// Curves given by points: MATRIX statements as tables of the conversion,
// CURVE statements as 3D point splines of the model, PTCV statements as
// point-curve contacts, each with its own copy of the curve placed at the
// reference marker.

#include <cmath>
#include <vector>

#include "base/TextUtils.h"
#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsText.h"

namespace zq::modules::adams {

using model::TBody;
using model::TZQ3dOrientedPoint;

// MatrixIndexArray and MatrixArray run in parallel, and the first entry with the id wins. The
// pointer leads into MatrixArray, so use it before another matrix is added.
const std::vector<std::vector<double>>* TAdamsModelConversion::FindMatrix(int Id) const {
  for (size_t k = 0; k < MatrixIndexArray.size(); ++k)
    if (MatrixIndexArray[k] == Id) return &MatrixArray[k];
  return nullptr;
}

// ROWS and COLUMNS have to come before VALUES, because the values are cut by both sizes as soon as
// they are met; FULL has to come earlier too, since VALUES takes the rest of the statement.
void TAdamsModelConversion::ReadMatrixStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "matrix/", id);
  // Without FULL the values are in column order.
  bool rowOrder = false;
  // Zero stands for not given; the VALUES branch waits until both are positive.
  int rows = 0, columns = 0;
  bool made = false;
  for (const std::string& a : UnknownArguments(rest, {"full", "rows", "columns", "values"}))
    Message(Where() + "the argument '" + a + "' is not converted");
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    if (Key == "full") {
      rowOrder = Value == "rorder";
    } else if (Key == "rows") {
      rows = AdamsInteger(Value);
    } else if (Key == "columns") {
      columns = AdamsInteger(Value);
    } else if (Key == "values" && rows > 0 && columns > 0) {
      std::string text = Value;
      // Value holds the first number and Rest the others, with or without a leading comma; the two
      // are joined with one comma, so "1" and "2,3,4" become "1,2,3,4".
      if (!Rest.empty()) {
        if (Rest[0] != ',') text += ',';
        text += Rest;
      }
      // Emptying the rest ends ReadArguments, so the numbers are not walked again one at a time.
      Rest = {};
      std::vector<double> v;
      if (!base::ParseRealList(text, v, ',') || v.size() != size_t(rows) * size_t(columns)) {
        Message(Where() + "the matrix holds " + std::to_string(v.size()) + " values, not " + std::to_string(rows) +
                " x " + std::to_string(columns) + "; it is not made");
        made = true;  // said
        return;
      }
      made = true;
      // With 2 rows, 3 columns and the values 1 to 6, column order gives the rows 1 3 5 and 2 4 6:
      // m[0][1] is v[1 * 2 + 0] = 3. Row order gives 1 2 3 and 4 5 6, where m[0][1] is v[0 * 3 +
      // 1] = 2.
      auto m = std::vector<std::vector<double>>(size_t(rows), std::vector<double>(size_t(columns), 0.0));
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
          m[size_t(i)][size_t(j)] = rowOrder ? v[size_t(i * columns + j)] : v[size_t(j * rows + i)];
      // The id and the matrix are added together; FindMatrix relies on equal positions in the two
      // arrays.
      MatrixIndexArray.push_back(id);
      MatrixArray.push_back(std::move(m));
    }
  });
  if (!made) Message(Where() + "the matrix has no ROWS, COLUMNS and VALUES; it is not made");
}

// The curve joins the model before its arguments are read, so it exists even without points.
// CLOSED and ORDER take effect when MATRIX is read and therefore have to precede it, and the
// matrix itself must already have been stored.
void TAdamsModelConversion::ReadCurveStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "curve/", id);
  auto* curve = new model::TZQCurve(ZQObject.get());
  ZQObject->CurveList.Add(curve);
  curve->SetName(ElementName.empty() ? "curve_" + std::to_string(id) : ElementName);
  // The id finds the curve for PTCV statements.
  curve->ZQTag = id;
  int order = 4;
  bool closed = false, filled = false;
  // A curve moves nothing by itself; what uses an empty one says so.
  for (const std::string& a : UnknownArguments(rest, {"closed", "order", "matrix"}))
    Message(Where() + "the argument '" + a + "' is not converted");
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view&) {
    if (Key.empty() && Value == "closed") {
      closed = true;
    } else if (Key == "order") {
      order = AdamsInteger(Value);
    } else if (Key == "matrix") {
      const auto* m = FindMatrix(AdamsInteger(Value));
      // A curve needs two points of three coordinates. The first row speaks for the others, as
      // ReadMatrixStatement makes rows of equal length.
      if (!m || m->size() < 2 || (*m)[0].size() < 3) {
        Message(Where() + "the matrix " + Value + (m ? " has too few rows or columns" : " does not exist") +
                "; the curve stays empty");
        return;
      }
      filled = true;
      // The type is set before CurveData is fetched, because the cast below needs the data object
      // of a point curve.
      curve->SetCurveType(model::ct3DPoints);
      auto* data = dynamic_cast<model::TZQCurve3DPoints*>(curve->CurveData.get());
      if (!data) return;
      data->SetOrder(order);
      // One row is one point: its first three columns are x, y and z, scaled from the dataset's
      // length unit; further columns are ignored.
      for (const auto& row : *m)
        data->AddNumericPoint(numerics::TVector3(row[0], row[1], row[2]) * GUnit.LengthFactor);
      curve->Init();
      if (closed) {
        // A closed curve may repeat its first point at the end. Periodic closes it already, so a
        // last point within 1e-8 of the first is dropped: five points whose last equals the first
        // leave four.
        const int n = data->Points.Count();
        if (n > 1 && (data->Points[n - 1]->NumericValue - data->Points[0]->NumericValue).abs() < 1e-8)
          data->Points.Delete(n - 1);
        data->Periodic = true;
        // The points and Periodic have changed since the first Init, so the curve is set up again.
        curve->Init();
      }
    }
  });
  // ReadPtcvStatement looks in this set and refuses a contact on such a curve.
  if (!filled) fEmptyCurves.insert(curve);
}

// The contact is added first and filled as far as the arguments allow; what is wrong or absent is
// refused, and the contact stays in the model.
void TAdamsModelConversion::ReadPtcvStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "ptcv/", id);
  auto* contact = new model::TContFrc(ZQObject.get());
  ZQObject->CFrcList.Add(contact);
  contact->SetName(ElementName.empty() ? ZQObject->GetStdName(numerics::etCFrc, "CFrc", -1) : ElementName);
  contact->SetElementType(7);
  auto* data = dynamic_cast<model::TContPointCurve*>(contact->CFrcData());
  if (auto* c = contact->ContactData()) {
    c->f.clear();
    c->F0.clear();
  }
  TZQ3dOrientedPoint *mi = nullptr, *rm = nullptr;
  model::TZQCurve* copy = nullptr;
  RefuseUnknownArguments(rest, {"i", "jfloat", "curve", "rm"});
  // These flags tell an absent argument from one that names something not found, so that a marker
  // that does not exist is refused once and not also reported as not given.
  bool curveGiven = false, iGiven = false, rmGiven = false;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view&) {
    if (Key == "i") {
      iGiven = true;
      mi = Marker(AdamsInteger(Value));
      if (!mi) Refuse("the I marker " + Value + " does not exist");
    } else if (Key == "rm") {
      rmGiven = true;
      rm = Marker(AdamsInteger(Value));
      if (!rm) Refuse("the RM marker " + Value + " does not exist");
    } else if (Key == "curve" && data) {
      curveGiven = true;
      // The curve with the id; by its place in the list only when no curve
      // carries the id.
      const int n = AdamsInteger(Value);
      model::TZQCurve* source = nullptr;
      for (int k = 0; k < ZQObject->CurveList.Count() && !source; ++k)
        if (ZQObject->CurveList[k]->ZQTag == n) source = ZQObject->CurveList[k];
      // Ids count from 1 here, so curve 3 falls back to index 2. Copies are appended to the list,
      // which leaves the places of earlier curves unchanged.
      if (!source && n - 1 >= 0 && n - 1 < ZQObject->CurveList.Count()) source = ZQObject->CurveList[n - 1];
      if (!source || fEmptyCurves.count(source)) {
        Refuse("the curve " + Value + (source ? " is empty" : " does not exist") + "; the contact has no curve");
        return;
      }
      // The copy is moved to this contact's RM marker below; sharing the source would move the
      // curve for other contacts too.
      copy = new model::TZQCurve(ZQObject.get());
      copy->ElAssign(source, false);
      // The tag is cleared so that the copy does not carry the id of the source's CURVE statement.
      copy->ZQTag = 0;
      copy->SetName(source->Name() + "_" + contact->Name());
      ZQObject->CurveList.Add(copy);
      data->Curve = copy;
    }
  });
  if (!curveGiven) Refuse("no CURVE; the contact has no curve");
  if (!iGiven) Refuse("no I marker");
  if (!rmGiven) Refuse("no RM marker");
  if (mi) {
    if (data)
      for (int c = 1; c <= 3; ++c) {
        // The marker's coordinates are passed on as text, and an empty one is written as 0.
        const std::string t = mi->GetPoint(c);
        data->SetPoint(c, t.empty() ? std::string("0") : t);
      }
    contact->SetBody1(static_cast<TBody*>(mi->Parent()));
  }
  if (rm) {
    // Done after the arguments have been read, since RM and CURVE may come in either order and
    // both are needed here.
    if (copy && copy->sPosition) {
      copy->sPosition->SetPosition(rm->Value());
      copy->sPosition->SetOrientation(rm->Orientation);
    }
    // The curve's side of the contact is the body that holds RM, as the point's side is the body
    // that holds I; both casts expect a marker's parent to be a body.
    contact->SetBody2(static_cast<TBody*>(rm->Parent()));
  }
}

}  // namespace zq::modules::adams
