#include "graphs/office/WordExport.h"

#include <xlsxwriter.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Messages.h"
#include "graphs/office/OfficeZip.h"
#include "platform/ui/ComCtrls.h"
#include "results/ui/UiText.h"

namespace zq::graphs {

namespace fs = std::filesystem;
using office::XmlEscape;
using office::XmlNumber;
using results::LocalText;

namespace {

const char* const XmlHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
const char* const WordNs =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart")";

std::string Run(const std::string& Text, bool Bold) {
  std::string r = "<w:r>";
  if (Bold) r += "<w:rPr><w:b/></w:rPr>";
  return r + "<w:t xml:space=\"preserve\">" + XmlEscape(Text) + "</w:t></w:r>";
}

// The parts every document has; Body is the content of <w:body>.
office::TZipPackage Document(const std::string& Body, bool Chart) {
  office::TZipPackage z;
  std::string types = std::string(XmlHead) +
                      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                      R"(<Default Extension="xml" ContentType="application/xml"/>)"
                      R"(<Default Extension="xlsx" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"/>)"
                      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                      R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)";
  if (Chart)
    types += R"(<Override PartName="/word/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>)";
  types += "</Types>";
  z.Add("[Content_Types].xml", types);
  z.Add("_rels/.rels",
        std::string(XmlHead) +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
            "</Relationships>");
  std::string rels = std::string(XmlHead) +
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
  if (Chart)
    rels += R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart" Target="charts/chart1.xml"/>)";
  rels += "</Relationships>";
  z.Add("word/_rels/document.xml.rels", rels);
  // The grid table style of the auto-format: single borders on every cell.
  z.Add("word/styles.xml",
        std::string(XmlHead) + "<w:styles " + WordNs + ">" +
            R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
            R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>)"
            R"(<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:left w:w="108" w:type="dxa"/>)"
            R"(<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
            R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/>)"
            R"(<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
            R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
            R"(<w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
            R"(<w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>)"
            "</w:styles>");
  z.Add("word/document.xml", std::string(XmlHead) + "<w:document " + WordNs + "><w:body>" + Body +
                                 R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
                                 R"(<w:pgMar w:top="1134" w:right="850" w:bottom="1134" w:left="1701" w:header="708" w:footer="708" w:gutter="0"/>)"
                                 "</w:sectPr></w:body></w:document>");
  return z;
}

std::string TableXml(const TWordTable& Table) {
  const size_t cols = Table.front().size();
  // The page's text width (9355 twips) shared by the columns.
  const int width = int(9355 / cols);
  std::string t = R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/>)"
                  R"(<w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
                  R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
                  R"(<w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
                  R"(<w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders>)"
                  R"(<w:tblLook w:firstRow="1" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/></w:tblPr><w:tblGrid>)";
  for (size_t j = 0; j < cols; ++j) t += "<w:gridCol w:w=\"" + std::to_string(width) + "\"/>";
  t += "</w:tblGrid>";
  for (size_t i = 0; i < Table.size(); ++i) {
    t += "<w:tr>";
    if (i == 0) t += "<w:trPr><w:tblHeader/></w:trPr>";
    for (size_t j = 0; j < cols; ++j) {
      const std::string cell = j < Table[i].size() ? Table[i][j] : std::string();
      t += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/></w:tcPr><w:p>" +
           (cell.empty() ? std::string() : Run(cell, i == 0)) + "</w:p></w:tc>";
    }
    t += "</w:tr>";
  }
  return t + "</w:tbl>";
}

std::string TempFileName(const std::string& Tail) {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) dir = ".";
  return (dir / ("zq-office-" + std::to_string(::getpid()) + "-" + Tail)).string();
}

// The chart's data sheet as a workbook (row 1: the first series' x from
// column 2; row i + 2: the name of series i and its values from column 2).
std::optional<std::string> DataSheetWorkbook(const TZQChartArray& Charts) {
  const std::string file = TempFileName("chart-data.xlsx");
  lxw_workbook* wb = workbook_new(file.c_str());
  if (!wb) return std::nullopt;
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
  if (!Charts.empty())
    for (size_t k = 0; k < Charts[0].x.size(); ++k)
      worksheet_write_number(ws, 0, lxw_col_t(k + 1), double(Charts[0].x[k]), nullptr);
  for (size_t i = 0; i < Charts.size(); ++i) {
    worksheet_write_string(ws, lxw_row_t(i + 1), 0, Charts[i].SeriesName.c_str(), nullptr);
    for (size_t k = 0; k < Charts[i].x.size() && k < Charts[i].y.size(); ++k)
      worksheet_write_number(ws, lxw_row_t(i + 1), lxw_col_t(k + 1), double(Charts[i].y[k]), nullptr);
  }
  const bool ok = workbook_close(wb) == LXW_NO_ERROR;
  std::ifstream f(file, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::remove(file.c_str());
  if (!ok || !f) return std::nullopt;
  return s.str();
}

// A numeric reference with its cached values.
std::string NumRef(const std::string& Tag, const std::string& Ref, const TSingleArray& Values, size_t Count) {
  std::string r = "<c:" + Tag + "><c:numRef><c:f>" + Ref + "</c:f><c:numCache><c:formatCode>General</c:formatCode>"
                  "<c:ptCount val=\"" + std::to_string(Count) + "\"/>";
  for (size_t k = 0; k < Count && k < Values.size(); ++k)
    r += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + XmlNumber(double(Values[k])) + "</c:v></c:pt>";
  return r + "</c:numCache></c:numRef></c:" + Tag + ">";
}

std::string ChartXml(const TZQChartArray& Charts) {
  std::string c = std::string(XmlHead) +
                  R"(<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" )"
                  R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                  R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                  R"(<c:chart><c:autoTitleDeleted val="1"/><c:plotArea><c:layout/><c:scatterChart>)"
                  R"(<c:scatterStyle val="lineMarker"/><c:varyColors val="0"/>)";
  const TSingleArray none;
  const TSingleArray& categories = Charts.empty() ? none : Charts[0].x;
  for (size_t i = 0; i < Charts.size(); ++i) {
    const TZQChartData& s = Charts[i];
    const size_t n = s.x.size(), row = i + 2;
    const std::string last = office::ColumnLetters(std::max<size_t>(n, 1));
    c += "<c:ser><c:idx val=\"" + std::to_string(i) + "\"/><c:order val=\"" + std::to_string(i) + "\"/>" +
         "<c:tx><c:strRef><c:f>Sheet1!$A$" + std::to_string(row) + "</c:f><c:strCache><c:ptCount val=\"1\"/>"
         "<c:pt idx=\"0\"><c:v>" + XmlEscape(s.SeriesName) + "</c:v></c:pt></c:strCache></c:strRef></c:tx>" +
         R"(<c:spPr><a:ln w="19050"/></c:spPr><c:marker><c:symbol val="none"/></c:marker>)" +
         NumRef("xVal", "Sheet1!$B$1:$" + last + "$1", categories, std::min(n, categories.size())) +
         NumRef("yVal", "Sheet1!$B$" + std::to_string(row) + ":$" + last + "$" + std::to_string(row), s.y, n) +
         R"(<c:smooth val="0"/></c:ser>)";
  }
  c += R"(<c:axId val="1001"/><c:axId val="1002"/></c:scatterChart>)"
       R"(<c:valAx><c:axId val="1001"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>)"
       R"(<c:axPos val="b"/><c:numFmt formatCode="General" sourceLinked="1"/><c:tickLblPos val="nextTo"/>)"
       R"(<c:crossAx val="1002"/><c:crosses val="autoZero"/><c:crossBetween val="midCat"/></c:valAx>)"
       R"(<c:valAx><c:axId val="1002"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/>)"
       R"(<c:axPos val="l"/><c:majorGridlines/><c:numFmt formatCode="General" sourceLinked="1"/>)"
       R"(<c:tickLblPos val="nextTo"/><c:crossAx val="1001"/><c:crosses val="autoZero"/>)"
       R"(<c:crossBetween val="midCat"/></c:valAx>)"
       R"(<c:spPr><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill></c:spPr></c:plotArea>)"
       R"(<c:legend><c:legendPos val="r"/><c:overlay val="0"/></c:legend><c:plotVisOnly val="1"/></c:chart>)"
       R"(<c:externalData r:id="rId1"><c:autoUpdate val="0"/></c:externalData></c:chartSpace>)";
  return c;
}

}  // namespace

TWordTable ListViewTable(const ui::TListView& ListView) {
  const int cols = ListView.ColumnCount();
  TWordTable t;
  std::vector<std::string> head;
  for (int j = 0; j < cols; ++j) head.push_back(ListView.Columns(j).Caption);
  t.push_back(head);
  for (int r = 0; r < ListView.ItemCount(); ++r) {
    ui::TListItem* item = ListView.Items(r);
    std::vector<std::string> row(size_t(std::max(cols, 0)));
    if (cols > 0) row[0] = item->Caption();
    for (int j = 1; j < cols && j - 1 < item->SubItems().Count(); ++j) row[size_t(j)] = item->SubItems()[j - 1];
    t.push_back(std::move(row));
  }
  return t;
}

bool WriteTableToDocx(const std::string& FileName, const TWordTable& Table, const std::string& Title) {
  if (Table.empty() || Table.front().empty()) {
    base::ShowProgramMessage(LocalText(206, "The table is empty: nothing is exported."), base::mtError, {base::mbOK});
    return false;
  }
  std::string body;
  // The title line (or an empty paragraph), the table, the paragraph below
  // it.
  if (!Title.empty())
    body += R"(<w:p><w:pPr><w:jc w:val="right"/></w:pPr>)" + Run(Title, false) + "</w:p>";
  else
    body += "<w:p/>";
  body += TableXml(Table) + "<w:p/>";
  if (!Document(body, false).Save(FileName)) {
    office::ReportWriteError(FileName);
    return false;
  }
  return true;
}

bool WriteChartArrayToDocx(const std::string& FileName, const TZQChartArray& Charts) {
  const auto data = DataSheetWorkbook(Charts);
  if (!data) {
    office::ReportWriteError(FileName);
    return false;
  }
  // 15 by 7.5 cm.
  const std::string body =
      R"(<w:p><w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="5400000" cy="2700000"/>)"
      R"(<wp:docPr id="1" name="Chart 1"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
      R"(<c:chart r:id="rId2"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p><w:p/>)";
  office::TZipPackage z = Document(body, true);
  z.Add("word/charts/chart1.xml", ChartXml(Charts));
  z.Add("word/charts/_rels/chart1.xml.rels",
        std::string(XmlHead) +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/package" Target="../embeddings/Microsoft_Excel_Worksheet.xlsx"/>)"
            "</Relationships>");
  z.Add("word/embeddings/Microsoft_Excel_Worksheet.xlsx", *data);
  if (!z.Save(FileName)) {
    office::ReportWriteError(FileName);
    return false;
  }
  return true;
}

void ExportTableToWord(const TWordTable& Table, const std::string& Title) {
  if (Table.empty() || Table.front().empty()) {
    base::ShowProgramMessage(LocalText(206, "The table is empty: nothing is exported."), base::mtError, {base::mbOK});
    return;
  }
  std::string file;
  if (!office::AskOfficeFile(file, "table.docx", "*.docx", "Word documents (*.docx)|*.docx")) return;
  if (WriteTableToDocx(file, Table, Title)) office::OpenWrittenDocument(file);
}

void ExportListViewToWord(const ui::TListView& ListView) { ExportTableToWord(ListViewTable(ListView), "Title"); }

void ExportChartArrayToWord(const TZQChartArray& Charts, const std::string&, const std::string&,
                            const std::string&) {
  std::string file;
  if (!office::AskOfficeFile(file, "chart.docx", "*.docx", "Word documents (*.docx)|*.docx")) return;
  if (WriteChartArrayToDocx(file, Charts)) office::OpenWrittenDocument(file);
}

}  // namespace zq::graphs
