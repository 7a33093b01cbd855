/*
 * Turns straight lines and polylines into a DXF document, a text in which every value follows a
 * line with its group code. The add methods store coordinates already formatted as text. Saving
 * then names the layers, measures the extents from that text, and appends header, tables and
 * entities to one buffer, which is written in the ANSI code page. The buffer is not emptied first,
 * so one writer object serves one save. A second output describes the same items as a component in
 * text form and relies on the file name and layers left by the DXF save.
 */
#include "graphs/office/DxfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QString>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace zq::graphs {

namespace fs = std::filesystem;

void DefaultDxfParameters(TDxfParameters& P) {
  // The whole record is reset first, so fields not named below get their defaults instead of
  // keeping old values. AC1006 is the DXF version code of AutoCAD Release 10.
  P = TDxfParameters{};
  P.CDrawMethod = pldmVertex;
  P.docDescription = "Kinemorph for Linux: curves of a graph window";
  P.showLegend = false;
  P.showGrid = false;
  P.constructHeader = true;
  P.acadVer = "AC1006";
}

// Maps a colour with blue in the high byte and red in the low one to an AutoCAD colour index. Only
// exact matches count: 0x0000FF gives 1, but 0x0000FE, like black, gives 7, which is drawn black
// or white to suit the background.
std::string ColorToDxfColor(TDxfColor Color) {
  switch (uint32_t(Color)) {
    case 0x000080: return "16";   // maroon
    case 0x0000FF: return "1";    // red
    case 0x008000: return "3";    // green
    case 0x008080: return "56";   // olive
    case 0x00FF00: return "90";   // lime
    case 0x00FFFF: return "2";    // yellow
    case 0x800000: return "186";  // navy
    case 0x800080: return "216";  // purple
    case 0x808000: return "126";  // teal
    case 0x808080: return "252";  // gray
    case 0xC0C0C0: return "254";  // silver
    case 0xFF0000: return "5";    // blue
    case 0xFF00FF: return "6";    // fuchsia
    case 0xFFFF00: return "4";    // aqua
    default: return "7";
  }
}

// Builds fixed-point text from a whole number, so the separator is a point whatever the locale.
// With 1 and 4 digits, -2.5 scales to 25000 and gives -2.5000, while 0.05 scales to 500, is padded
// to 00500 and gives 0.0500. IntegerDigits is a minimum, filled with zeros: 12.34 with 3 and 1
// gives 012.3. NaN and infinity are written as zero.
std::string FormatDxfNumber(double Value, int IntegerDigits, int Decimals) {
  if (!std::isfinite(Value)) Value = 0;
  const double scaled = std::round(std::fabs(Value) * std::pow(10.0, Decimals));
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.0f", scaled);
  std::string digits = buf;
  if (int(digits.size()) < IntegerDigits + Decimals)
    digits.insert(0, size_t(IntegerDigits + Decimals) - digits.size(), '0');
  std::string r = digits.substr(0, digits.size() - size_t(Decimals));
  if (Decimals > 0) r += "." + digits.substr(digits.size() - size_t(Decimals));
  // Testing the scaled value avoids a minus sign on a number that rounds to zero, such as -0.00001
  // with four decimals.
  return (Value < 0 && scaled != 0 ? "-" : "") + r;
}

namespace {

std::string Coordinate(float v) { return FormatDxfNumber(double(v), 1, 4); }
std::string Extent(float v) { return FormatDxfNumber(double(v), 3, 1); }

// Readers take lines strictly two by two, so a value must stay on one line; a line break in it
// would shift every pair after it.
void Pair(TStringList& L, const char* Code, const std::string& Value) {
  L.Add(Code);
  L.Add(Value);
}

// The characters of a layer name that readers accept (the rest become '_').
std::string CleanLayerName(const std::string& Name) {
  std::string r;
  for (size_t i = 0; i < Name.size();) {
    const unsigned char c = static_cast<unsigned char>(Name[i]);
    // The first byte tells the length of a UTF-8 character, so a multi-byte character is kept or
    // replaced as a whole. The length is then cut to the bytes left, which handles a name ending
    // in the middle of a character.
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    n = std::min(n, Name.size() - i);
    const std::string ch = Name.substr(i, n);
    i += n;
    if (n == 1) {
      r += std::isalnum(c) || c == '$' || c == '-' || c == '_' ? char(c) : '_';
      continue;
    }
    // Letters beyond ASCII stay when the ANSI code page has them.
    std::string ansi;
    const QString q = QString::fromStdString(ch);
    // The document is saved in the ANSI code page, so a letter must be convertible to it.
    // Characters of four bytes begin with a surrogate in the QString, which is no letter, and
    // become '_'.
    const bool alpha = !q.isEmpty() && q[0].isLetter() && TryUtf8ToAnsi(ch, ansi);
    r += alpha ? ch : "_";
  }
  // An empty name becomes 0, the layer every DXF drawing has.
  return r.empty() ? "0" : r;
}

}  // namespace

bool TDxfLayerList::LayerExists(const std::string& LayerName) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->LayerName == LayerName) return true;
  return false;
}

// The header file is only tested for existence here; its content is read when the header is built.
TDfxWriter::TDfxWriter(const std::string& HeaderIniFile, const std::string& TablesIniFile,
                       const TDxfParameters& DxfPar)
    : fHeaderIniFile(HeaderIniFile),
      fTablesIniFile(TablesIniFile),
      fEmptyHeader(HeaderIniFile.empty() || !FileExists(HeaderIniFile)),
      fDxfPar(DxfPar) {}

// Adds to the lines already held, so several calls build up one drawing. Coordinates are rounded
// to four decimals here, and everything later works from that text.
void TDfxWriter::AddLines(const TLineCommonList& aLines) {
  for (const TLineRecord& r : aLines) {
    TDxfLineItem* i = fLineList.Add();
    i->X1 = Coordinate(r.X1);
    i->Y1 = Coordinate(r.Y1);
    i->X2 = Coordinate(r.X2);
    i->Y2 = Coordinate(r.Y2);
    i->Description = r.Name;
    i->Color = ColorToDxfColor(r.Color);
    i->Layer = r.Layer;
    i->Thickness = std::to_string(r.Thickness);
  }
}

void TDfxWriter::AddPolylines(const TPolyLineCommonList& aLines) {
  for (const TPolyLineRecord& r : aLines) {
    TDxfPolyLineItem* i = fPolyLineList.Add();
    i->ItemName = r.Title;
    i->Color = ColorToDxfColor(r.Color);
    i->Thickness = std::to_string(r.Thickness);
    i->Layer = r.Layer;
    for (size_t j = 0; j < r.XArray.size(); ++j) {
      i->XList.Add(Coordinate(r.XArray[j]));
      // X values set the number of vertices: a missing Y becomes 0 and surplus Y values are
      // dropped, so both lists have equal length.
      i->YList.Add(Coordinate(j < r.YArray.size() ? r.YArray[j] : 0.0f));
    }
  }
}

// Gives each layer text one fixed, unique name, so that the layer table and the entities agree.
// The first text keeps its cleaned form and later ones that clean to the same form get a number:
// "a.b" becomes a_b, then "a b" becomes a_b_2. Asking again for a known text returns its earlier
// name.
std::string TDfxWriter::LayerName(const std::string& Layer) {
  for (const auto& [text, name] : fLayerNames)
    if (text == Layer) return name;
  const std::string clean = CleanLayerName(Layer);
  std::string name = clean;
  const auto taken = [this](const std::string& n) {
    return std::any_of(fLayerNames.begin(), fLayerNames.end(), [&](const auto& p) { return p.second == n; });
  };
  for (int k = 2; taken(name); ++k) name = clean + "_" + std::to_string(k);
  fLayerNames.emplace_back(Layer, name);
  return name;
}

void TDfxWriter::FindExtents() {
  // Text that is not a number counts as 0.
  const auto num = [](const std::string& s) { return float(StrToFloatDef(s, 0)); };
  TDxfDocumentBorders& b = fBorders;
  // The borders only grow from what fBorders already holds, so its starting values are part of the
  // result.
  const auto widen = [&b](float x, float y) {
    b.MinX = std::min(b.MinX, x);
    b.MaxX = std::max(b.MaxX, x);
    b.MinY = std::min(b.MinY, y);
    b.MaxY = std::max(b.MaxY, y);
  };
  for (int i = 0; i < fLineList.Count(); ++i) {
    const TDxfLineItem& l = *fLineList.GetItem(i);
    widen(num(l.X1), num(l.Y1));
    widen(num(l.X2), num(l.Y2));
  }
  for (int i = 0; i < fPolyLineList.Count(); ++i) {
    const TDxfPolyLineItem& p = *fPolyLineList.GetItem(i);
    for (int k = 0; k < p.XList.Count() && k < p.YList.Count(); ++k) widen(num(p.XList[k]), num(p.YList[k]));
  }
  // A fifth of each extent's size further from the origin.
  b.MinX = float(double(b.MinX) - 0.2 * std::fabs(double(b.MinX)));
  // Using the absolute value moves a minimum down and a maximum up for either sign: a minimum of
  // 10 becomes 8 and one of -10 becomes -12, while 0 stays.
  b.MinY = float(double(b.MinY) - 0.2 * std::fabs(double(b.MinY)));
  b.MaxX = float(double(b.MaxX) + 0.2 * std::fabs(double(b.MaxX)));
  b.MaxY = float(double(b.MaxY) + 0.2 * std::fabs(double(b.MaxY)));
}

// Takes the header from the given file, or builds one if there is no such file. Returns false for
// an empty file or an exception, with the reason in fLastErrorMessage; tables and entities are
// then not built.
bool TDfxWriter::BuildHeader() {
  fLastErrorMessage.clear();
  fMemoryHeader.Clear();
  bool ok = true;
  try {
    if (fHeaderIniFile.empty() || !FileExists(fHeaderIniFile)) {
      if (fDxfPar.constructHeader) {
        // Group 999 is a DXF comment, which readers skip.
        if (!fDxfPar.docDescription.empty()) Pair(fMemoryHeader, "999", fDxfPar.docDescription);
        Pair(fMemoryHeader, "0", "SECTION");
        Pair(fMemoryHeader, "2", "HEADER");
        if (!fDxfPar.acadVer.empty()) {
          Pair(fMemoryHeader, "9", "$ACADVER");
          Pair(fMemoryHeader, "1", fDxfPar.acadVer);
        }
        // The borders must have been computed by now, so FindExtents runs before this method.
        Pair(fMemoryHeader, "9", "$EXTMIN");
        Pair(fMemoryHeader, "10", Extent(fBorders.MinX));
        Pair(fMemoryHeader, "20", Extent(fBorders.MinY));
        Pair(fMemoryHeader, "9", "$EXTMAX");
        Pair(fMemoryHeader, "10", Extent(fBorders.MaxX));
        Pair(fMemoryHeader, "20", Extent(fBorders.MaxY));
        Pair(fMemoryHeader, "0", "ENDSEC");
      } else {
        Pair(fMemoryHeader, "0", "SECTION");
        Pair(fMemoryHeader, "2", "HEADER");
        Pair(fMemoryHeader, "0", "ENDSEC");
      }
    } else {
      // A header file is taken over as it stands; the computed extents and version are not put
      // into it.
      fMemoryHeader.LoadFromFile(fHeaderIniFile);
      if (fMemoryHeader.Count() == 0) {
        ok = false;
        fLastErrorMessage = "Header file " + fHeaderIniFile + " is not exists or empty";
      }
    }
    Append(fMemoryDxf, fMemoryHeader);
    fWriteStage = wsHeader;
  } catch (const std::exception& E) {
    ok = false;
    fLastErrorMessage = E.what();
  }
  return ok;
}

void TDfxWriter::Append(TStringList& Target, const TStringList& Source) {
  try {
    Target.AddStrings(Source);
  } catch (const std::exception& E) {
    // A failure is only recorded here; the caller gets no result and goes on.
    fLastErrorMessage = E.what();
  }
}

void TDfxWriter::BuildTables() {
  fMemoryTables.Clear();
  TStringList& t = fMemoryTables;
  Pair(t, "0", "SECTION");
  Pair(t, "2", "TABLES");
  // The tables are gathered in their own list and then placed inside the section. Line types come
  // before the layers, which refer to Continuous by name.
  TStringList w;
  Pair(w, "0", "TABLE");
  Pair(w, "2", "LTYPE");
  Pair(w, "0", "LTYPE");
  Pair(w, "2", "Continuous");
  Pair(w, "70", "0");
  Pair(w, "3", "Solid line");
  Pair(w, "72", "65");
  Pair(w, "73", "0");
  Pair(w, "40", "0.000000");
  Pair(w, "0", "LTYPE");
  Pair(w, "2", "DASHDOT2");
  Pair(w, "70", "0");
  Pair(w, "3", "Dash dot (.5x) _._._._._._._._._._._._._._._.");
  Pair(w, "72", "65");
  // Group 73 announces four pattern elements and 40 their total length: a dash of 0.25, a gap of
  // 0.125, a dot of 0 and another gap of 0.125 make 0.5. Negative values are gaps.
  Pair(w, "73", "4");
  Pair(w, "40", "0.500000");
  Pair(w, "49", "0.250000");
  Pair(w, "49", "-0.125000");
  Pair(w, "49", "0.000000");
  Pair(w, "49", "-0.125000");
  Pair(w, "0", "ENDTAB");
  Pair(w, "0", "TABLE");
  Pair(w, "2", "LAYER");
  Pair(w, "0", "LAYER");
  Pair(w, "2", "LayerDef");
  Pair(w, "70", "0");
  Pair(w, "62", "3");
  Pair(w, "6", "Continuous");
  // The layer list must be filled before this point, as SaveAsDxf does; a fixed LayerDef entry
  // always precedes it.
  for (int i = 0; i < fLayerList.Count(); ++i) {
    const TDxfLayerItem& l = *fLayerList.GetItem(i);
    Pair(w, "0", "LAYER");
    Pair(w, "2", l.LayerName);
    Pair(w, "70", "0");
    Pair(w, "62", l.Color);
    Pair(w, "6", "Continuous");
  }
  Pair(w, "0", "ENDTAB");
  Append(t, w);
  Pair(t, "0", "ENDSEC");
  Append(fMemoryDxf, t);
  // The empty BLOCKS section keeps the usual DXF order of sections, between TABLES and ENTITIES.
  Pair(fMemoryDxf, "0", "SECTION");
  Pair(fMemoryDxf, "2", "BLOCKS");
  Pair(fMemoryDxf, "0", "ENDSEC");
}

void TDfxWriter::BuildEntities() {
  Pair(fMemoryDxf, "0", "SECTION");
  Pair(fMemoryDxf, "2", "ENTITIES");
  // Zero is the default thickness in DXF, so it is left out along with an empty one.
  const auto thick = [](const std::string& t) { return !t.empty() && t != "0"; };
  TStringList w;
  // Polylines are written only with the vertex method; straight lines are written with any method.
  if (fDxfPar.CDrawMethod == pldmVertex)
    for (int i = 0; i < fPolyLineList.Count(); ++i) {
      const TDxfPolyLineItem& p = *fPolyLineList.GetItem(i);
      const std::string layer = LayerName(p.Layer);
      Pair(w, "0", "POLYLINE");
      Pair(w, "8", layer);
      // An entity without group 62 takes the colour of its layer.
      if (!p.Color.empty()) Pair(w, "62", p.Color);
      if (thick(p.Thickness)) Pair(w, "39", p.Thickness);
      Pair(w, "70", "0");
      // Group 66 set to 1 says that vertices follow, and SEQEND below closes them. The 0.0 point
      // that comes next is a placeholder; the real coordinates are in the vertices.
      Pair(w, "66", "1");
      Pair(w, "10", "0.0");
      Pair(w, "20", "0.0");
      for (int k = 0; k < p.XList.Count() && k < p.YList.Count(); ++k) {
        Pair(w, "0", "VERTEX");
        Pair(w, "8", layer);
        Pair(w, "10", p.XList[k]);
        Pair(w, "20", p.YList[k]);
      }
      Pair(w, "0", "SEQEND");
    }
  Append(fMemoryDxf, w);
  TStringList lines;
  for (int i = 0; i < fLineList.Count(); ++i) {
    const TDxfLineItem& l = *fLineList.GetItem(i);
    Pair(lines, "0", "LINE");
    Pair(lines, "8", LayerName(l.Layer));
    Pair(lines, "62", l.Color);
    if (thick(l.Thickness)) Pair(lines, "39", l.Thickness);
    // Groups 10 and 20 hold the start point, 11 and 21 the end point.
    Pair(lines, "10", l.X1);
    Pair(lines, "20", l.Y1);
    Pair(lines, "11", l.X2);
    Pair(lines, "21", l.Y2);
  }
  Append(fMemoryDxf, lines);
  Pair(fMemoryDxf, "0", "ENDSEC");
  // EOF ends the whole document, so this method must be the last to append.
  Pair(fMemoryDxf, "0", "EOF");
}

// The order is fixed: layers feed the tables and borders feed the header, so both are prepared
// before anything is built.
void TDfxWriter::SaveAsDxf(const std::string& aFileName) {
  fDxfFile = aFileName;
  // Layers: the first item naming a layer gives its colour.
  const auto addLayer = [this](const std::string& Layer, const std::string& Color) {
    const std::string name = LayerName(Layer);
    if (fLayerList.LayerExists(name)) return;
    TDxfLayerItem* l = fLayerList.Add();
    l->LayerName = name;
    l->Color = Color;
  };
  // Lines are scanned before polylines, so where both use a layer, the line's colour becomes the
  // layer's.
  for (int i = 0; i < fLineList.Count(); ++i) addLayer(fLineList.GetItem(i)->Layer, fLineList.GetItem(i)->Color);
  for (int i = 0; i < fPolyLineList.Count(); ++i)
    addLayer(fPolyLineList.GetItem(i)->Layer, fPolyLineList.GetItem(i)->Color);
  FindExtents();
  if (BuildHeader()) {
    BuildTables();
    BuildEntities();
  }
  // A failed write is repeated as long as OnException returns true, for instance after the user
  // has freed the file. Without a handler, or when it returns false, the method returns without
  // the file being saved.
  for (;;) {
    try {
      fMemoryDxf.SaveToFile(aFileName, TTextEncoding::Ansi);
      return;
    } catch (const std::exception& E) {
      if (!OnException || !OnException(E)) return;
    }
  }
}

bool TDfxWriter::SaveAsComponent() {
  try {
    // Only the file name is kept, so the result goes to the current directory: /tmp/a.dxf gives
    // a.dxf.cmp there.
    fTxtFullPath = fs::path(fDxfFile).filename().string() + ".cmp";
    TStringList t;
    // Strings stand in single quotes, with quotes inside doubled: it's becomes 'it''s'.
    const auto q = [](const std::string& s) {
      std::string r = "'";
      for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
      return r + "'";
    };
    t.Add("object DfxWriter: TDfxWriter");
    t.Add("  LineList = <");
    for (int i = 0; i < fLineList.Count(); ++i) {
      const TDxfLineItem& l = *fLineList.GetItem(i);
      t.Add("    item");
      // The table holds pointers to the item's own strings, which outlive the loop, so no text is
      // copied.
      for (const auto& [k, v] : {std::pair<const char*, const std::string*>{"X1", &l.X1}, {"Y1", &l.Y1},
                                 {"X2", &l.X2}, {"Y2", &l.Y2}, {"Description", &l.Description},
                                 {"Thickness", &l.Thickness}, {"Color", &l.Color}, {"Layer", &l.Layer}})
        t.Add(std::string("      ") + k + " = " + q(*v));
      t.Add("    end");
    }
    t.Add("  >");
    t.Add("  PolyLineList = <");
    for (int i = 0; i < fPolyLineList.Count(); ++i) {
      const TDxfPolyLineItem& p = *fPolyLineList.GetItem(i);
      t.Add("    item");
      // Each coordinate list becomes a bracketed block with one quoted string per line.
      for (const auto& [k, list] : {std::pair<const char*, const TStringList*>{"XList.Strings", &p.XList},
                                    {"YList.Strings", &p.YList}}) {
        t.Add(std::string("      ") + k + " = (");
        for (int j = 0; j < list->Count(); ++j) t.Add("        " + q((*list)[j]));
        t.Add("      )");
      }
      for (const auto& [k, v] : {std::pair<const char*, const std::string*>{"ItemName", &p.ItemName},
                                 {"Legend", &p.Legend}, {"Color", &p.Color}, {"Thickness", &p.Thickness},
                                 {"Layer", &p.Layer}})
        t.Add(std::string("      ") + k + " = " + q(*v));
      t.Add("    end");
    }
    t.Add("  >");
    t.Add("  LayerList = <");
    for (int i = 0; i < fLayerList.Count(); ++i) {
      const TDxfLayerItem& l = *fLayerList.GetItem(i);
      t.Add("    item");
      t.Add("      LayerName = " + q(l.LayerName));
      t.Add("      LayerFlags = " + std::to_string(l.LayerFlags));
      t.Add("      Color = " + q(l.Color));
      t.Add("      LinetypeName = " + q(l.LinetypeName));
      t.Add("    end");
    }
    t.Add("  >");
    t.Add("end");
    // This text is saved as UTF-8, unlike the DXF file, so layer names and titles are not limited
    // to the ANSI code page.
    t.SaveToFile(fTxtFullPath, TTextEncoding::Utf8);
    return true;
  } catch (const std::exception& E) {
    fLastErrorMessage = E.what();
    return false;
  }
}

}  // namespace zq::graphs
