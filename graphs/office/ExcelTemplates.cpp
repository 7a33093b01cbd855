// The template exports: the values go into a new workbook written by
// libxlsxwriter with a chart placeholder at C5, and the placeholder's chart
// part is then replaced by the template's first chart part with its series
// list rebuilt over the new values.
#include <xlsxwriter.h>

#include <QDomDocument>
#include <algorithm>
#include <filesystem>
#include <regex>

#include "base/Messages.h"
#include "graphs/office/OfficeExport.h"
#include "graphs/office/OfficeZip.h"
#include "platform/rtl/Format.h"
#include "results/ui/UiText.h"

namespace zq::graphs {

namespace fs = std::filesystem;
using results::FormatText;
using results::LocalText;

namespace {

// The sheet is created under this name and the series formulas are built from it, so both must use
// the same constant.
const char* const SheetName = "Sheet1";
const QString ChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// Sheet!$C$r1:$C$r2 (rows 1-based), the sheet name quoted when it needs it.
std::string RangeRef(const std::string& Sheet, int Column, int Row1, int Row2) {
  // A name outside this pattern is put in single quotes with its own quotes doubled, as Excel
  // formulas require: It's 1 becomes 'It''s 1', while Sheet1 stays bare.
  const bool plain = std::regex_match(Sheet, std::regex("[A-Za-z_][A-Za-z0-9_.]*"));
  std::string q = Sheet;
  if (!plain) {
    q.clear();
    for (char c : Sheet) q += c == '\'' ? std::string("''") : std::string(1, c);
    q = "'" + q + "'";
  }
  // Column is the same zero-based index that the worksheet calls take, while the rows are
  // one-based.
  const std::string col = "$" + office::ColumnLetters(size_t(Column)) + "$";
  return q + "!" + col + std::to_string(Row1) + ":" + col + std::to_string(Row2);
}

// The limit questions, series first, then points; false when the user
// cancels. Charts may lose its series after the 128th; ThinOut tells the
// choice for long series.
bool AskLimits(TZQChartArray& Charts, bool& ThinOut) {
  const auto question = [](int What, const char* Fallback, int Limit) {
    return zq::Format(LocalText(875, "There are more %s than %d. Cut the rest or thin out?"),
                            {LocalText(What, Fallback), Limit});
  };
  // Thinning out drops points, not series, so the question is asked with false and an answer other
  // than 1 (cut) cancels. Without a question handler the answer counts as 0, so exceeding the
  // limit cancels too.
  if (int(Charts.size()) > ExcelTemplateMaxSeries) {
    const int r = ExcelLimitQuestion ? ExcelLimitQuestion(question(876, "series", ExcelTemplateMaxSeries), false) : 0;
    if (r != 1) return false;
    Charts.resize(ExcelTemplateMaxSeries);
  }
  ThinOut = false;
  // A cut answer (1) leaves ThinOut false and the loop goes on, so the next long series asks
  // again. Thin out (2) ends the questions because the single flag holds for the whole export. No
  // points are removed here: TemplateRows later turns the flag into a row count and a step.
  for (const TZQChartData& s : Charts) {
    if (int(s.x.size()) <= ExcelTemplateMaxPoints) continue;
    const int r = ExcelLimitQuestion ? ExcelLimitQuestion(question(877, "points in a series", 32000), true) : 0;
    if (r == 0) return false;
    if (r == 2) {
      ThinOut = true;
      break;
    }
  }
  return true;
}

// When both files exist the files themselves are compared, so a link or another spelling of the
// path is recognised. An output that is not there yet can only be compared by its normalised path.
// The error_code overloads keep file system errors from being thrown.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

struct TTemplateChart {
  std::string Xml;
};

// The template's first chart part; reports and gives nothing when the file
// cannot be read (file error) or has no chart (183).
std::optional<TTemplateChart> ReadTemplateChart(const std::string& Template) {
  const auto pkg = office::TZipPackage::Load(Template);
  if (!pkg) {
    base::ShowProgramMessage(FormatText(LocalText(19, "Cannot read the file %s."), Template), base::mtError,
                             {base::mbOK});
    return std::nullopt;
  }
  // The whole part name has to match, so relation parts such as xl/charts/_rels/chart1.xml.rels
  // are passed over.
  const std::regex chart("xl/charts/chart([0-9]+)\\.xml");
  int best = -1;
  std::string name;
  for (const std::string& n : pkg->Names()) {
    std::smatch m;
    // The numbers are compared as integers, so chart2 wins over chart10 whatever the order of the
    // names in the package.
    if (std::regex_match(n, m, chart) && (best < 0 || std::stoi(m[1]) < best)) {
      best = std::stoi(m[1]);
      name = n;
    }
  }
  if (best < 0) {
    base::ShowProgramMessage(LocalText(183, "The template workbook has no chart."), base::mtError, {base::mbOK});
    return std::nullopt;
  }
  return TTemplateChart{*pkg->Part(name)};
}

// Matches direct children by local name, so the prefix used in the template does not matter. A
// null parent gives a null element, which lets lookups be chained and checked once at the end.
QDomElement Child(const QDomElement& Parent, const char* LocalName) {
  for (QDomElement e = Parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    if (e.localName() == LocalName) return e;
  return {};
}

// Edits the template's chart XML in memory. The constructor picks the first chart kind in the plot
// area and remembers its series; check Ok() before editing. AddSeries numbers from fNextIndex, so
// PrepareIndices has to run first, and it copies the look of the first remembered series, so after
// DeleteTemplateSeries there is nothing left to copy.
class TChartEditor {
 public:
  explicit TChartEditor(const std::string& Xml) {
    // The true argument turns on namespace processing; without it localName() and prefix() stay
    // empty and the lookups below find nothing.
    fOk = bool(fDoc.setContent(QByteArray::fromStdString(Xml), true));
    if (!fOk) return;
    fChart = Child(fDoc.documentElement(), "chart");
    fPlotArea = Child(fChart, "plotArea");
    for (QDomElement e = fPlotArea.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
      if (e.localName().endsWith("Chart")) {
        fKind = e;
        break;
      }
    // A missing chart or plotArea ends up here as well, since null elements pass through the
    // lookups into a null fKind.
    fOk = !fKind.isNull();
    if (!fOk) return;
    // New elements take over this prefix: c:ser where the template writes c:, plain ser where the
    // chart namespace is the default one.
    fPrefix = fKind.prefix();
    for (QDomElement e = fKind.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
      if (e.localName() == "ser") fTemplateSeries.push_back(e);
    // Parts the template's chart refers to through its relations stay
    // behind: drop the references.
    QDomNodeList all = fDoc.elementsByTagName("*");
    std::vector<QDomElement> withRel;
    for (int i = 0; i < all.count(); ++i) {
      QDomElement e = all.at(i).toElement();
      if (e.hasAttributeNS("http://schemas.openxmlformats.org/officeDocument/2006/relationships", "id"))
        withRel.push_back(e);
    }
    for (QDomElement& e : withRel) e.parentNode().removeChild(e);
  }
  bool Ok() const { return fOk; }
  bool Scatter() const { return fKind.localName() == "scatterChart"; }
  int TemplateSeriesCount() const { return int(fTemplateSeries.size()); }

  QDomElement Make(const QString& Name) {
    return fDoc.createElementNS(ChartNs, fPrefix.isEmpty() ? Name : fPrefix + ":" + Name);
  }
  QDomElement MakeVal(const QString& Name, const QString& Value) {
    QDomElement e = Make(Name);
    e.setAttribute("val", Value);
    return e;
  }
  // The reference holds the formula alone, without cached values, so the numbers have to come from
  // the cells.
  QDomElement NumRef(const QString& Name, const std::string& Ref) {
    QDomElement e = Make(Name), n = Make("numRef"), f = Make("f");
    f.appendChild(fDoc.createTextNode(QString::fromStdString(Ref)));
    n.appendChild(f);
    e.appendChild(n);
    return e;
  }

  // A new series after the last one; XRef may be empty.
  void AddSeries(const std::string& Name, const std::string& XRef, const std::string& YRef) {
    // The children are appended in the order the chart schema prescribes: idx, order, tx, marker,
    // x or category data, y data, smooth. Excel can reject a chart part whose elements are out of
    // order.
    QDomElement s = Make("ser");
    s.appendChild(MakeVal("idx", QString::number(fNextIndex)));
    s.appendChild(MakeVal("order", QString::number(fNextIndex)));
    ++fNextIndex;
    QDomElement tx = Make("tx"), v = Make("v");
    v.appendChild(fDoc.createTextNode(QString::fromStdString(Name)));
    tx.appendChild(v);
    s.appendChild(tx);
    // The look of the template's first series: its marker and smoothing.
    QDomElement model = fTemplateSeries.empty() ? QDomElement() : fTemplateSeries.front();
    // Cloned because appendChild moves an existing node: the template series would lose its marker
    // and the next new series would find none.
    if (!model.isNull() && !Child(model, "marker").isNull()) s.appendChild(Child(model, "marker").cloneNode(true));
    if (Scatter()) {
      if (!XRef.empty()) s.appendChild(NumRef("xVal", XRef));
      s.appendChild(NumRef("yVal", YRef));
    } else {
      if (!XRef.empty()) s.appendChild(NumRef("cat", XRef));
      s.appendChild(NumRef("val", YRef));
    }
    if (!model.isNull() && !Child(model, "smooth").isNull()) s.appendChild(Child(model, "smooth").cloneNode(true));
    // Series come before the chart kind's other children.
    QDomElement after;
    // The last series is looked up again on each call, so new series follow one another in the
    // order of the calls.
    for (QDomElement e = fKind.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
      if (e.localName() == "ser") after = e;
    // Without a series to follow, the place is found from the leading settings. The next call then
    // finds this new series and goes behind it.
    if (after.isNull()) {
      QDomElement first = fKind.firstChildElement();
      // varyColors / scatterStyle / barDir / grouping stay in front.
      while (!first.isNull() && (first.localName() == "scatterStyle" || first.localName() == "varyColors" ||
                                 first.localName() == "barDir" || first.localName() == "grouping" ||
                                 first.localName() == "radarStyle"))
        first = first.nextSiblingElement();
      if (first.isNull())
        fKind.appendChild(s);
      else
        fKind.insertBefore(s, first);
    } else {
      fKind.insertAfter(s, after);
    }
  }
  // Removes the remembered series of fKind; series of other chart kinds in the plot area stay.
  void DeleteTemplateSeries() {
    for (QDomElement& e : fTemplateSeries) fKind.removeChild(e);
    fTemplateSeries.clear();
  }
  // Looks through the children of the whole plot area, since idx has to be unique across the chart
  // and not just within fKind. Series with idx 0 and 4 give 5 as the next index; with no series
  // left numbering starts at 0.
  void PrepareIndices() {
    fNextIndex = 0;
    for (QDomElement e = fPlotArea.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
      for (QDomElement s = e.firstChildElement(); !s.isNull(); s = s.nextSiblingElement())
        if (s.localName() == "ser") {
          const QDomElement i = Child(s, "idx");
          if (!i.isNull()) fNextIndex = std::max(fNextIndex, i.attribute("val").toInt() + 1);
        }
  }
  // A legend the template already has is kept with its own look. A new one goes in front of
  // plotVisOnly, where the schema expects it.
  void SetLegendOn() {
    if (!Child(fChart, "legend").isNull()) return;
    QDomElement l = Make("legend");
    l.appendChild(MakeVal("legendPos", "r"));
    l.appendChild(MakeVal("overlay", "0"));
    QDomElement before = Child(fChart, "plotVisOnly");
    if (before.isNull())
      fChart.appendChild(l);
    else
      fChart.insertBefore(l, before);
  }
  // The template's own title is removed in either case. With On false, autoTitleDeleted becomes 1,
  // because Excel may otherwise title a chart with the name of its single series.
  void SetTitle(bool On, const std::string& Title) {
    QDomElement old = Child(fChart, "title");
    if (!old.isNull()) fChart.removeChild(old);
    QDomElement deleted = Child(fChart, "autoTitleDeleted");
    if (deleted.isNull()) {
      deleted = MakeVal("autoTitleDeleted", "1");
      fChart.insertBefore(deleted, fChart.firstChildElement());
    }
    deleted.setAttribute("val", On ? "0" : "1");
    if (!On) return;
    const QString a = "http://schemas.openxmlformats.org/drawingml/2006/main";
    QDomElement t = Make("title"), tx = Make("tx"), rich = Make("rich");
    QDomElement body = fDoc.createElementNS(a, "a:bodyPr"), p = fDoc.createElementNS(a, "a:p"),
                r = fDoc.createElementNS(a, "a:r"), text = fDoc.createElementNS(a, "a:t");
    text.appendChild(fDoc.createTextNode(QString::fromStdString(Title)));
    r.appendChild(text);
    p.appendChild(r);
    rich.appendChild(body);
    rich.appendChild(p);
    tx.appendChild(rich);
    t.appendChild(tx);
    t.appendChild(MakeVal("overlay", "0"));
    // The schema puts title before autoTitleDeleted, which exists by now because it was created
    // above if missing.
    fChart.insertBefore(t, deleted);
  }
  // An indent of -1 adds no white space between the elements.
  std::string Xml() const { return fDoc.toString(-1).toStdString(); }

 private:
  QDomDocument fDoc;
  QDomElement fChart, fPlotArea, fKind;
  QString fPrefix;
  std::vector<QDomElement> fTemplateSeries;
  int fNextIndex = 0;
  bool fOk = false;
};

// Curves take two columns per series, x then y, and Histogram one column of y values, which is why
// the column arithmetic differs below.
enum class TTemplateKind { Curves, Histogram };

// The questions, the path check and the template's chart all come before the output is created, so
// a cancel or an unusable template leaves an existing file untouched. Charts is a copy, so cutting
// its series does not change the caller's array.
bool WriteTemplateExport(const std::string& FileName, TZQChartArray Charts, const std::string& Title,
                         const sim::TXLSOptions& Options, const std::string& Template, TTemplateKind Kind) {
  bool thin = false;
  if (!AskLimits(Charts, thin)) return false;
  if (SamePath(FileName, Template)) {
    const std::string q = LocalText(182, "The chosen file is the template workbook itself: the values would be written into it.") + "\r\n" +
                          LocalText(6, "They cannot be restored.");
    if (base::ShowProgramMessage(q, base::mtWarning, {base::mbYes, base::mbNo}) != platform::mrYes) return false;
  }
  // The chart has to be in memory before the workbook is written, since the user may have agreed
  // to overwrite the template itself.
  const auto chart = ReadTemplateChart(Template);
  if (!chart) return false;
  TChartEditor ed(chart->Xml);
  if (!ed.Ok()) {
    base::ShowProgramMessage(LocalText(183, "The template workbook has no chart."), base::mtError, {base::mbOK});
    return false;
  }

  const auto fail = [&] {
    office::ReportWriteError(FileName);
    return false;
  };
  lxw_workbook* wb = workbook_new(FileName.c_str());
  if (!wb) return fail();
  lxw_worksheet* ws = workbook_add_worksheet(wb, SheetName);
  lxw_format* head = office::HeadingFormat(wb);
  std::vector<TTemplateRows> rows;
  for (size_t i = 0; i < Charts.size(); ++i) {
    const TZQChartData& s = Charts[i];
    // Count is the number of rows to write and Step the distance between the points taken. The
    // result is kept per series because the chart ranges below must cover exactly these rows.
    const TTemplateRows r = TemplateRows(int(s.x.size()), thin);
    rows.push_back(r);
    if (Kind == TTemplateKind::Curves) {
      worksheet_write_string(ws, 0, lxw_col_t(2 * i), s.TitleX.c_str(), head);
      worksheet_write_string(ws, 0, lxw_col_t(2 * i + 1), s.TitleY.c_str(), head);
    } else {
      worksheet_write_string(ws, 0, lxw_col_t(i), s.TitleY.c_str(), head);
    }
    // With Count 3 and Step 2 the points 0, 2 and 4 go to sheet rows 2, 3 and 4, under the
    // heading. The last index, (Count - 1) * Step, must lie within s.x, which is read unchecked.
    for (int k = 0; k < r.Count; ++k) {
      const size_t p = size_t(k) * size_t(r.Step);
      const double y = p < s.y.size() ? double(s.y[p]) : 0.0;
      if (Kind == TTemplateKind::Curves) {
        worksheet_write_number(ws, lxw_row_t(k + 1), lxw_col_t(2 * i), double(s.x[p]), nullptr);
        // Where y is shorter than x the cell stays empty, so no false zero is plotted.
        if (p < s.y.size()) worksheet_write_number(ws, lxw_row_t(k + 1), lxw_col_t(2 * i + 1), y, nullptr);
      } else if (p < s.y.size()) {
        worksheet_write_number(ws, lxw_row_t(k + 1), lxw_col_t(i), y, nullptr);
      }
    }
  }
  // The placeholder whose chart part the template's takes the place of.
  lxw_chart* placeholder = workbook_add_chart(wb, LXW_CHART_SCATTER);
  // libxlsxwriter refuses to insert a chart without a series, so the placeholder gets one over a
  // single cell.
  const std::string a1 = std::string("=") + SheetName + "!$A$1:$A$1";
  chart_add_series(placeholder, a1.c_str(), a1.c_str());
  worksheet_insert_chart(ws, 4, 2, placeholder);
  // The file is written on closing, which also frees the workbook: wb, ws and placeholder must not
  // be used afterwards.
  if (workbook_close(wb) != LXW_NO_ERROR) return fail();

  if (Options.xlsLegend) ed.SetLegendOn();
  ed.SetTitle(Options.xlsTitle, Title);
  // Histograms drop the template's series before numbering, so the new ones can start at 0 and
  // copy no look. Curves drop them after the loop, so the new series can still copy the marker and
  // smoothing and are numbered after the old ones.
  if (Kind == TTemplateKind::Histogram && Options.xlsDeleteSeries) ed.DeleteTemplateSeries();
  ed.PrepareIndices();
  for (size_t i = 0; i < Charts.size(); ++i) {
    const int last = rows[i].Count - 1;
    if (Kind == TTemplateKind::Curves) {
      // A curve needs at least two points to get a series, a histogram just one value. With Count
      // 3, last is 2 and the range runs over rows 2 to 4.
      if (last > 0)
        ed.AddSeries(Charts[i].SeriesName, RangeRef(SheetName, int(2 * i), 2, last + 2),
                     RangeRef(SheetName, int(2 * i + 1), 2, last + 2));
    } else if (last >= 0) {
      ed.AddSeries(Charts[i].SeriesName, {}, RangeRef(SheetName, int(i), 2, last + 2));
    }
  }
  if (Kind == TTemplateKind::Curves && Options.xlsDeleteSeries) ed.DeleteTemplateSeries();

  // The finished workbook is opened again as a package to exchange the chart; the placeholder is
  // its sole chart, hence chart1.xml.
  auto out = office::TZipPackage::Load(FileName);
  if (!out || !out->Has("xl/charts/chart1.xml")) return fail();
  out->Add("xl/charts/chart1.xml", R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n" + ed.Xml());
  if (!out->Save(FileName)) return fail();
  return true;
}

}  // namespace

bool WriteChartArrayToTemplateFile(const std::string& FileName, const TZQChartArray& Charts, const std::string& Title,
                                   const sim::TXLSOptions& Options) {
  return WriteTemplateExport(FileName, Charts, Title, Options, Options.xlsTemplateFile, TTemplateKind::Curves);
}

bool WriteHistogramToTemplateFile(const std::string& FileName, const TZQChartArray& Charts, const std::string& Title,
                                  const sim::TXLSOptions& Options) {
  return WriteTemplateExport(FileName, Charts, Title, Options, Options.xlsHistTemplateFile, TTemplateKind::Histogram);
}

}  // namespace zq::graphs
