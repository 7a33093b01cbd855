// The XML form of a graph window's settings.

#include <QDomDocument>
#include <QDomElement>

#include <variant>

#include "graphs/base/CusGrWin.h"
#include "graphs/base/XmlHelpers.h"

namespace zq::graphs {

namespace {

using S = TZQCustomGraphSettings;

// A colour field (TColor is an integer type: the tag tells them apart).
struct TColorField {
  ui::TColor S::*M;
};

// One setting: its element and its field.
struct TXmlField {
  // The same name is used for writing and reading, so changing it cuts the link to settings
  // already saved.
  const char* Name;
  // The member pointer's type selects the reader and writer. A new type needs a handler in both
  // std::visit calls below, or the code does not compile.
  std::variant<std::string S::*, double S::*, bool S::*, int S::*, TColorField, TPrinterOrientation S::*> Field;
};

// Both loading and saving walk this table, so a new setting of a known type needs only one row.
// Elements are written in the order of the rows.
const TXmlField Fields[] = {
    {"GraphCaption", &S::gwsGraphCaption},
    {"XMin", &S::gwsXMin},
    {"XMax", &S::gwsXMax},
    {"Square", &S::gwsSquare},
    {"XAxisLogarithmicScale", &S::gwsXAxisLogarithmicScale},
    {"YAxisLogarithmicScale", &S::gwsYAxisLogarithmicScale},
    {"AutoStepX", &S::gwsAutoStepX},
    {"AutoStepY", &S::gwsAutoStepY},
    {"AutoScaleX", &S::gwsAutoScaleX},
    {"AutoScaleY", &S::gwsAutoScaleY},
    {"ManualStepX", &S::gwsManualStepX},
    {"ManualStepY", &S::gwsManualStepY},
    {"ManualScaleX", &S::gwsManualScaleX},
    {"ManualScaleY", &S::gwsManualScaleY},
    {"AxesWidth", &S::gwsAxesWidth},
    {"FrameWidth", &S::gwsFrameWidth},
    {"NetVisible", &S::gwsNetVisible},
    {"AdditionalGrid", &S::gwsAdditionalGrid},
    {"GridStyleSolid", &S::gwsGridStyleSolid},
    {"HideXValues", &S::gwsHideXValues},
    {"HideYValues", &S::gwsHideYValues},
    {"ScaleFactors", &S::gwsScaleFactors},
    {"FontSize", &S::gwsFontSize},
    {"FontName", &S::gwsFontName},
    {"FontColor", TColorField{&S::gwsFontColor}},
    {"BackColor", TColorField{&S::gwsBackColor}},
    {"GridColor", TColorField{&S::gwsGridColor}},
    {"FrameColor", TColorField{&S::gwsFrameColor}},
    {"OffsetColor", TColorField{&S::gwsOffsetColor}},
    {"AutoSizeOffsets", &S::gwsAutoSizeOffsets},
    {"OfsTop", &S::gwsOfsTop},
    {"OfsBottom", &S::gwsOfsBottom},
    {"OfsLeft", &S::gwsOfsLeft},
    {"OfsRight", &S::gwsOfsRight},
    {"PrnOfsLeft", &S::gwsPrnOfsLeft},
    {"PrnOfsRight", &S::gwsPrnOfsRight},
    {"PrnOfsBottom", &S::gwsPrnOfsBottom},
    {"PrnOfsTop", &S::gwsPrnOfsTop},
    {"PrnOrientation", &S::gwsPrnOrientation},
    {"LegendX", &S::gwsLegendX},
    {"LegendY", &S::gwsLegendY},
    {"AxisLegendOnPlot", &S::gwsAxisLegendOnPlot},
    {"LegendFontSize", &S::gwsLegendFontSize},
    {"AbscissaMirror", &S::gwsAbscissaMirror},
    {"DrillingMode", &S::gwsDrillingMode},
};

// Joins several lambdas into one object with all their call operators, so that std::visit picks
// the one matching the type held.
template <class... F>
struct TOverload : F... {
  using F::operator()...;
};
// Deduction guide: lets TOverload{...} work out its base classes from the lambdas, which C++17
// does not do for an aggregate by itself.
template <class... F>
TOverload(F...) -> TOverload<F...>;

}  // namespace

// Looks only among the direct children of aRoot. If the element is missing, it returns quietly and
// all fields keep their present values.
void TZQCustomGraphSettings::LoadFromXMLNode(const QDomNode& aRoot) {
  const QDomElement e = aRoot.firstChildElement("ZQCustomGraphSettings");
  if (e.isNull()) return;
  for (const TXmlField& f : Fields) {
    const std::string name = f.Name;
    std::visit(TOverload{[&](std::string S::*m) { ReadXmlString(e, name, this->*m); },
                         [&](double S::*m) { ReadXmlDouble(e, name, this->*m); },
                         [&](bool S::*m) { ReadXmlBoolean(e, name, this->*m); },
                         [&](int S::*m) {
                           // The reader works on a local int32_t that starts with the current
                           // value; the field changes only when the reader reports success.
                           int32_t v = this->*m;
                           if (ReadXmlInteger(e, name, v)) this->*m = v;
                         },
                         [&](TColorField m) { ReadXmlColor(e, name, this->*m.M); },
                         [&](TPrinterOrientation S::*m) {
                           int32_t v = this->*m;
                           // Any number but 0 becomes landscape, so a stray value such as 7 cannot
                           // put an undefined value in the field.
                           if (ReadXmlInteger(e, name, v)) this->*m = v == 0 ? poPortrait : poLandscape;
                         }},
               f.Field);
  }
}

// Adds a new element on each call and does not replace an earlier one. After two saves under the
// same aRoot, LoadFromXMLNode would read the first.
QDomElement TZQCustomGraphSettings::SaveToXML(QDomDocument& aDoc, QDomNode& aRoot) const {
  QDomElement e = aDoc.createElement("ZQCustomGraphSettings");
  // A QDomElement is a handle to a shared node, so the children added to e below still appear in
  // the tree although e is attached first.
  aRoot.appendChild(e);
  for (const TXmlField& f : Fields) {
    const std::string name = f.Name;
    // Colours and the orientation are cast to int32_t and stored as plain numbers.
    std::visit(TOverload{[&](std::string S::*m) { WriteXmlString(aDoc, e, name, this->*m); },
                         [&](double S::*m) { WriteXmlDouble(aDoc, e, name, this->*m); },
                         [&](bool S::*m) { WriteXmlBoolean(aDoc, e, name, this->*m); },
                         [&](int S::*m) { WriteXmlInteger(aDoc, e, name, this->*m); },
                         [&](TColorField m) { WriteXmlInteger(aDoc, e, name, int32_t(this->*m.M)); },
                         [&](TPrinterOrientation S::*m) { WriteXmlInteger(aDoc, e, name, int32_t(this->*m)); }},
               f.Field);
  }
  // The handle refers to the element already in the document, so a caller can append further
  // children to it.
  return e;
}

}  // namespace zq::graphs
