/*
 * Turns a brace list of numbers and quoted expressions into point objects, and writes or copies
 * such lists. ReadPointList filters the point class, lets ReadPointsFromText parse the values and
 * then sets the parents, also after a parse that broke off. Coordinates are kept as texts, so
 * expressions survive reading, copying and writing.
 */
#include "model/elements/PointListReader.h"

#include <exception>

#include "base/ExpressionType.h"
#include "expr/ExpressionVerify.h"
#include "expr/IdentifierNames.h"
#include "curves/ZQParser.h"
#include "model/bodies/Body.h"
#include "model/elements/BasicElement.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

TObject* ModelObjectOf(TObject* Owner) {
  if (auto* model = dynamic_cast<TZQCustomObject*>(Owner)) return model;
  if (auto* element = dynamic_cast<TBasicElement*>(Owner)) return element->ElOwner();
  return nullptr;
}

TZQ3DPoint* NewPoint(const TClass* PointClass, TObject* Model) {
  // The class pointers are compared exactly; any other class gives a plain point.
  if (PointClass == TZQ3dOrientedPoint::StaticClass()) return new TZQ3dOrientedPoint(Model);
  if (PointClass == TZQ3dVector::StaticClass()) return new TZQ3dVector(Model);
  return new TZQ3DPoint(Model);
}

}  // namespace

void ReadPointsFromText(const std::string& Text, TList& List, TObject* Owner, int& Err, const TClass* PointClass,
                        bool WithNames) {
  // An empty text leaves List as it was, whereas "{}" empties it.
  if (Text.empty()) return;
  List.Clear();
  std::string text = Trim(Text);
  if (!text.empty() && text.front() == '{') text.erase(0, 1);
  if (!text.empty() && text.back() == '}') text.pop_back();

  const bool oriented = PointClass == TZQ3dOrientedPoint::StaticClass();
  const bool vector = PointClass == TZQ3dVector::StaticClass();
  // Number of values per point: an oriented point with a name takes 3 + 6 + 1 = 10.
  const int group = 3 + (oriented ? 6 : 0) + (vector ? 3 : 0) + (WithNames ? 1 : 0);
  TObject* model = ModelObjectOf(Owner);

  TStringStream stream(text);
  curves::TZQParser parser(stream, {}, TTextEncoding::Utf8);
  TZQ3DPoint* point = nullptr;
  int c = 0;
  for (char token = parser.Token(); token != curves::toEOF; token = parser.NextToken()) {
    std::string value;
    double number = 0;
    if (token == curves::toString || token == curves::toWString) {
      value = parser.TokenString();
      // The text itself serves as a coordinate or name, the number as an axis, angle or vector
      // component.
      TryTextToFloat(Trim(value), number);
    } else if (token == curves::toInteger) {
      number = double(parser.TokenInt());
      value = IntToStr(parser.TokenInt());
    } else if (token == curves::toFloat) {
      number = parser.TokenFloat();
      // Reals are turned back into text with eight significant digits, so 1.23456789 becomes
      // 1.2345679.
      value = FloatToStrF(number, ffGeneral, 8, 4);
    } else {
      continue;
    }
    // Runs from 1 to group and starts over; with group 3 it goes 1, 2, 3, 1. A text ending inside
    // a group leaves the last point partly filled.
    c = c % group + 1;
    if (c == 1) {
      point = NewPoint(PointClass, model);
      List.Add(point);
    }
    if (c <= 3) {
      int pos = 0;
      // With a model, identifiers are allowed in the expression; without one, only numbers are.
      expr::VerifyExpression(value, model ? base::etAdvancedConst : base::etNumeric, model, pos, false);
      // The coordinate is stored even when the check fails. Err keeps the last failing code and is
      // not cleared by later good values.
      if (expr::IdentifierCheckResult.Code != 0) Err = expr::IdentifierCheckResult.Code;
      point->SetPoint(c, value);
    } else if (c == 4) {
      if (!value.empty()) point->SetName(value);
    } else if (oriented) {
      // Axis and angle alternate from the fifth value on: 5 and 6 belong to rotation 1, 7 and 8 to
      // rotation 2, 9 and 10 to rotation 3.
      const int rotation = (c - 5) / 2 + 1;
      if (c % 2 == 1)
        static_cast<TZQ3dOrientedPoint*>(point)->SetAxis(rotation, int(number));
      else
        static_cast<TZQ3dOrientedPoint*>(point)->SetAngle(rotation, number);
    } else if (vector) {
      // Values 5, 6 and 7 of a named group go to components 1, 2 and 3.
      static_cast<TZQ3dVector*>(point)->Vector[c - 4] = number;
    }
  }
}

void ReadPointList(const std::string& Text, int& Err, const TClass* PointClass, TObject* Owner, TList& List,
                   bool WithNames) {
  List.Clear();
  if (PointClass != TZQ3DPoint::StaticClass() && PointClass != TZQ3dOrientedPoint::StaticClass() &&
      PointClass != TZQ3dVector::StaticClass())
    return;
  // The exception ends here so that the points already in List still get their parent below.
  try {
    ReadPointsFromText(Text, List, Owner, Err, PointClass, WithNames);
  } catch (const std::exception&) {
  }
  auto* parent = dynamic_cast<TBasicElement*>(Owner);
  for (TObject* o : List)
    if (auto* p = dynamic_cast<TZQ3DPoint*>(o)) p->SetParent(parent);
}

void WriteQuotedPointBlock(TStringList& Lines, const numerics::TOOListOf<TZQ3DPoint>& Points) {
  Lines.Add("    points={");
  for (TZQ3DPoint* p : Points) {
    std::string line = "      ";
    // A point with the texts 0, L/2 and 1 gives '0' 'L/2' '1' after the indent.
    for (int c = 1; c <= 3; ++c) line += "'" + p->GetPoint(c) + "' ";
    Lines.Add(line);
  }
  Lines.Add("    };");
}

void CopyPointTexts(numerics::TOOListOf<TZQ3DPoint>& Target, const numerics::TOOListOf<TZQ3DPoint>& Source,
                    TZQCustomObject* Owner, TBasicElement* Parent) {
  // Target is emptied before Source is read, so the two must be different lists.
  Target.Clear();
  for (TZQ3DPoint* from : Source) {
    auto* p = new TZQ3DPoint(Owner);
    p->SetParent(Parent);
    Target.Add(p);
    for (int c = 1; c <= 3; ++c) p->SetPoint(c, from->GetPoint(c));
  }
}

}  // namespace zq::model
