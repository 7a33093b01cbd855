/*
 * Reads and writes the text records of CAD sketches as key and value pairs. A caller hands each
 * pair to ReadParameter; the derived records first offer it to TCadSketch, which takes the part
 * name, and then try their own keys, with false meaning that the key is unknown. Coordinate lists
 * pass through ReadCadNumberList and end up in flat x, y, z arrays. Save writes the gear back in
 * the same keys, and InstallCadRecordClasses makes TCadGear the model's class for gear records.
 */
#include "cad/CadSketches.h"

#include "base/ReadUtil.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::cad {

namespace {

// The general number form of the gear record (at most 15 significant
// digits, '.' as decimal separator).
std::string Number(double Value) { return FloatToStrGeneral(Value, 15); }

// Inner double quotes become single ones so that they cannot end the value early; the change is
// not undone on reading.
std::string Quoted(const std::string& Text) { return "\"" + StringReplaceAll(Text, "\"", "'") + "\""; }

}  // namespace

// Points is a flat list counted from 0; with less than one full point the result is the zero
// vector.
numerics::TVector3 TZQEdge::FirstPoint() const {
  if (Points.size() < 3) return numerics::TVector3(0.0);
  return numerics::TVector3(Points[0], Points[1], Points[2]);
}

// Strips one matching outer pair of brackets, splits at commas and drops items that are empty or
// not numbers, so "(1, x, 3)" gives 1 and 3. Callers therefore check the size of the result.
std::vector<double> ReadCadNumberList(const std::string& Value) {
  std::string text = StringReplaceAll(Value, "\t", " ");
  text = Trim(text);
  if (text.size() >= 2) {
    const char open = text.front(), close = text.back();
    if ((open == '{' && close == '}') || (open == '(' && close == ')') || (open == '[' && close == ']'))
      text = text.substr(1, text.size() - 2);
  }
  std::vector<double> items;
  size_t b = 0;
  for (;;) {
    const size_t c = text.find(',', b);
    const std::string item = Trim(std::string_view(text).substr(b, c == std::string::npos ? std::string::npos : c - b));
    double v = 0;
    if (!item.empty() && TryTextToFloat(item, v)) items.push_back(v);
    if (c == std::string::npos) break;
    b = c + 1;
  }
  return items;
}

// ---------------------------------------------------------------- TCadSketch

TCadSketch::TCadSketch(TObject* Owner) : model::TBasicElement(Owner), Parent(Owner) {}

bool TCadSketch::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  (void)Err;
  if (Key != "part") return false;
  PartName = base::UnquoteValue(Value);
  return true;
}

void TCadSketch::Save(TStringList& Lines) { Lines.Add("  part=" + Quoted(PartName) + ";"); }

// ---------------------------------------------------------------- TCadCam

TCadCam::TCadCam(TObject* Owner) : TCadSketch(Owner) {}

bool TCadCam::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TCadSketch::ReadParameter(Key, Value, Err)) return true;
  if (Key != "edge") return false;
  const std::vector<double> v = ReadCadNumberList(Value);
  // An edge needs two points, six numbers; a shorter list adds nothing, yet the key counts as
  // handled.
  if (v.size() <= 5) return true;
  auto edge = std::make_unique<TZQEdge>();
  // The name is copied now, so "part" has to come before the edges it applies to.
  edge->PartName = PartName;
  // Keeps whole points only: 8 numbers give 8 / 3 * 3 = 6.
  edge->Points.assign(v.begin(), v.begin() + long(v.size() / 3 * 3));
  EdgeList.push_back(std::move(edge));
  return true;
}

// ---------------------------------------------------------------- TCadGear

TCadGear::TCadGear(TObject* Owner) : TCadSketch(Owner), Circle(std::make_unique<TZQGear>()) {
  Circle->Points.assign(3, 0.0);
}

bool TCadGear::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TCadSketch::ReadParameter(Key, Value, Err)) {
    Circle->PartName = PartName;
    return true;
  }
  if (Key == "point" || Key == "axis") {
    const std::vector<double> v = ReadCadNumberList(Value);
    // Any other count leaves the previous value in place.
    if (v.size() != 3) return true;
    if (Key == "point") {
      if (Circle->Points.size() < 3) Circle->Points.resize(3, 0.0);
      for (size_t i = 0; i < 3; ++i) Circle->Points[i] = v[i];
    } else {
      Circle->Normal = numerics::TVector3(v[0], v[1], v[2]);
    }
    return true;
  }
  if (Key == "z") {
    const int32_t z = base::ReadIntegerValue(Trim(Value), Err);
    // On a failed read the old value stays and Err carries the failure to the caller, since the
    // return value is still true.
    if (Err == 0) Circle->Z = z;
    return true;
  }
  if (Key == "radius") {
    const double r = base::ReadRealValue(Trim(Value), Err);
    if (Err == 0) Circle->aLength = r;
    return true;
  }
  return false;
}

void TCadGear::Save(TStringList& Lines) {
  Lines.Add("with cadgear;");
  TCadSketch::Save(Lines);
  const numerics::TVector3 p = Circle->FirstPoint();
  const numerics::TVector3& n = Circle->Normal;
  std::string line = "  point=" + Number(p[1]) + "," + Number(p[2]) + "," + Number(p[3]) + "; axis=" + Number(n[1]) +
                     "," + Number(n[2]) + "," + Number(n[3]) + "; radius=" + Number(Circle->aLength) + ";";
  // A zero Z is left out of the record.
  if (Circle->Z != 0) line += " z=" + IntToStr(Circle->Z) + ";";
  Lines.Add(line);
}

void InstallCadRecordClasses() { model::CadGearRecordClass = TCadGear::StaticClass(); }

}  // namespace zq::cad
