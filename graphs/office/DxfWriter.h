#pragma once
// The DXF writer: a two-dimensional drawing of release AC1006 with lines and
// polylines on layers, a header of drawing extents, a line-type table, a
// layer table, an empty block section and the entities. The writer collects
// its entities as texts in three collections, builds the document as a list
// of lines (each group code and each value a line of its own) and saves it
// in the ANSI code page with CR LF line ends. One writer serves one save.
//
// The extents start at zero (so they hold the origin) and are widened by a
// fifth of their size away from it. Layer names are made names that DXF
// readers accept: letters, digits, '$', '-' and '_' stay, other characters
// become '_', an empty name is "0", and names that then collide are
// numbered.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxOArr.h"
#include "platform/rtl/StringList.h"

namespace zq::graphs {

using TDxfColor = int32_t;  // $00BBGGRR

struct TLineRecord {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::string Name;
  TDxfColor Color = 0;
  std::string Layer;
  int32_t Thickness = 0;
};
using TLineCommonList = std::vector<TLineRecord>;

struct TPolyLineRecord {
  numerics::TSingleArray XArray, YArray;
  int32_t testXFrom = 0, testXTo = 0, testXSize = 0, testYMultiplex = 0;
  std::string Title;
  TDxfColor Color = 0;
  int32_t Thickness = 0;
  std::string Layer;
};
using TPolyLineCommonList = std::vector<TPolyLineRecord>;

enum TPolyLinesDrawMethod { pldmUndef, pldmLWPolyline, pldmVertex };

struct TDxfParameters {
  TPolyLinesDrawMethod CDrawMethod = pldmUndef;
  std::string docDescription;
  bool showLegend = false, showGrid = false;  // carried
  bool constructHeader = false;
  std::string acadVer;
};
// Vertex polylines, a built header, version AC1006.
void DefaultDxfParameters(TDxfParameters& Parameters);

struct TDxfDocumentBorders {
  float MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

enum TWriteStage { wsNone, wsHeader, wsTables, wsEntities };

// True asks the writer to try the failed save again.
using TDxfExceptionHandler = std::function<bool(const std::exception& E)>;

// The DXF colour number of a colour: the sixteen standard colours have their
// own, every other value (black and white too) "7".
std::string ColorToDxfColor(TDxfColor Color);
// Numbers in the pictures "000.0" and "0.0000" (at least that many integer
// digits, rounded half away from zero).
std::string FormatDxfNumber(double Value, int IntegerDigits, int Decimals);

// ---- the collections (every value held as text)

struct TDxfLineItem {
  std::string X1, Y1, X2, Y2, Thickness, Description, Color, Layer;
};
struct TDxfPolyLineItem {
  TStringList XList, YList;
  std::string ItemName, Legend, Color, Thickness, Layer;
};
struct TDxfLayerItem {
  std::string LayerName;
  int32_t LayerFlags = 0;
  std::string Color, LinetypeName;
};

template <class TItem>
class TDxfCollection {
 public:
  TItem* Add() {
    fItems.push_back(std::make_unique<TItem>());
    return fItems.back().get();
  }
  TItem* GetItem(int Index) const { return fItems.at(size_t(Index)).get(); }
  void SetItem(int Index, const TItem& Value) { *fItems.at(size_t(Index)) = Value; }
  int Count() const { return int(fItems.size()); }

 private:
  std::vector<std::unique_ptr<TItem>> fItems;
};
using TLineList = TDxfCollection<TDxfLineItem>;
using TPolyLineList = TDxfCollection<TDxfPolyLineItem>;
class TDxfLayerList : public TDxfCollection<TDxfLayerItem> {
 public:
  // An item's LayerName equals the text exactly.
  bool LayerExists(const std::string& LayerName) const;
};

class TDfxWriter {
 public:
  // HeaderIniFile: a header template (lines taken as the header section);
  // empty or missing: the header is built (or left empty). TablesIniFile is
  // kept; the tables are always generated.
  TDfxWriter(const std::string& HeaderIniFile, const std::string& TablesIniFile, const TDxfParameters& DxfPar);

  void AddLines(const TLineCommonList& aLines);
  void AddPolylines(const TPolyLineCommonList& aLines);
  // Builds the document and writes it; a failing save asks OnException.
  void SaveAsDxf(const std::string& aFileName);
  std::string GetLastErrorMessage() const { return fLastErrorMessage; }
  // The collections as a text record in the file named like the DXF file
  // (name part) with ".cmp" added, in the current folder.
  bool SaveAsComponent();

  TLineList& LineList() { return fLineList; }
  TPolyLineList& PolyLineList() { return fPolyLineList; }
  TDxfLayerList& LayerList() { return fLayerList; }
  TDxfExceptionHandler OnException;

  TWriteStage WriteStage() const { return fWriteStage; }
  const TDxfDocumentBorders& Borders() const { return fBorders; }
  const TStringList& Document() const { return fMemoryDxf; }

 private:
  bool BuildHeader();
  void BuildTables();
  void BuildEntities();
  void FindExtents();
  // The DXF name of a layer text.
  std::string LayerName(const std::string& Layer);
  void Append(TStringList& Target, const TStringList& Source);

  std::string fDxfFile, fTxtFullPath, fHeaderIniFile, fTablesIniFile;
  TWriteStage fWriteStage = wsNone;
  bool fEmptyHeader = true;
  TLineList fLineList;
  TPolyLineList fPolyLineList;
  TDxfLayerList fLayerList;
  TStringList fMemoryHeader, fMemoryTables, fMemoryDxf;
  std::string fLastErrorMessage;
  TDxfParameters fDxfPar;
  TDxfDocumentBorders fBorders;
  std::vector<std::pair<std::string, std::string>> fLayerNames;  // layer text, DXF name
};

}  // namespace zq::graphs
