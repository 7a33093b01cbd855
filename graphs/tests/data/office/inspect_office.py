#!/usr/bin/env python3
"""Reads an office file with an independent reader and prints what the
office-export tests compare as JSON: cells, formats, charts and anchors of
.xlsx (openpyxl), cells of .ods (odfpy), paragraphs and tables of .docx
(python-docx), layers and entities of .dxf (ezdxf, with its audit)."""
import json
import sys


def rich_text(title):
    if title is None:
        return None
    try:
        return "".join(r.t for p in title.tx.rich.p for r in (p.r or []))
    except AttributeError:
        return ""


def ref(v):
    if v is None:
        return None
    if v.numRef is not None:
        return v.numRef.f
    return None


def xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in wb.worksheets:
        cells, bold, align, valign = [], [], [], []
        for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
            cells.append([c.value for c in row])
            bold.append([bool(c.font and c.font.b) for c in row])
            align.append([c.alignment.horizontal for c in row])
            valign.append([c.alignment.vertical for c in row])
        charts = []
        for ch in ws._charts:
            a = ch.anchor
            series = []
            for s in ch.series:
                name = None
                if s.tx is not None:
                    name = s.tx.v if s.tx.v is not None else (s.tx.strRef.f if s.tx.strRef else None)
                series.append({
                    "name": name,
                    "x": ref(getattr(s, "xVal", None)) or ref(getattr(s, "cat", None)),
                    "y": ref(getattr(s, "yVal", None)) or ref(getattr(s, "val", None)),
                    # openpyxl reads the symbol "none" as None
                    "marker": (s.marker.symbol or "none") if s.marker is not None else None,
                    "smooth": bool(s.smooth) if s.smooth is not None else None,
                })
            charts.append({
                "tagname": ch.tagname,
                "scatterStyle": getattr(ch, "scatterStyle", None),
                "series": series,
                "legend": ch.legend is not None,
                "title": rich_text(ch.title),
                "xtitle": rich_text(ch.x_axis.title),
                "ytitle": rich_text(ch.y_axis.title),
                "from": [a._from.col, a._from.colOff, a._from.row, a._from.rowOff],
                "to": [a.to.col, a.to.colOff, a.to.row, a.to.rowOff] if getattr(a, "to", None) is not None else None,
            })
        out["sheets"].append({"name": ws.title, "cells": cells, "bold": bold, "align": align,
                              "valign": valign, "charts": charts})
    return out


def ods(path):
    from odf.opendocument import load
    from odf.table import Table, TableRow, TableCell
    from odf.style import Style, TextProperties
    from odf import teletype
    doc = load(path)
    boldstyles = set()
    for st in doc.automaticstyles.getElementsByType(Style):
        for tp in st.getElementsByType(TextProperties):
            if tp.getAttribute("fontweight") == "bold":
                boldstyles.add(st.getAttribute("name"))
    tables = []
    for t in doc.spreadsheet.getElementsByType(Table):
        rows, bold = [], []
        for r in t.getElementsByType(TableRow):
            cells, b = [], []
            for c in r.getElementsByType(TableCell):
                vt = c.getAttribute("valuetype")
                if vt == "float":
                    cells.append(float(c.getAttribute("value")))
                elif vt == "string":
                    cells.append(teletype.extractText(c))
                else:
                    cells.append(None)
                b.append(c.getAttribute("stylename") in boldstyles)
            rows.append(cells)
            bold.append(b)
        tables.append({"name": t.getAttribute("name"), "cells": rows, "bold": bold})
    return {"tables": tables}


def docx(path):
    import docx as pydocx
    d = pydocx.Document(path)
    paras = [{"text": p.text, "align": (int(p.alignment) if p.alignment is not None else None)}
             for p in d.paragraphs]
    tables = []
    for t in d.tables:
        rows = [[c.text for c in r.cells] for r in t.rows]
        bold = [[any(run.bold for p in c.paragraphs for run in p.runs) for c in r.cells] for r in t.rows]
        tables.append({"cells": rows, "bold": bold, "style": t.style.name if t.style is not None else None})
    parts = sorted(p.partname for p in d.part.package.iter_parts())
    return {"paragraphs": paras, "tables": tables, "parts": [str(p) for p in parts]}


def docxchart(path):
    import io
    import zipfile
    import xml.etree.ElementTree as ET
    import openpyxl
    ns = {"c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
          "a": "http://schemas.openxmlformats.org/drawingml/2006/main"}
    z = zipfile.ZipFile(path)
    root = ET.fromstring(z.read("word/charts/chart1.xml"))
    sc = root.find(".//c:plotArea/c:scatterChart", ns)
    series = []
    for s in sc.findall("c:ser", ns):
        def cache(tag):
            return [float(v.text) for v in s.findall("c:%s/c:numRef/c:numCache/c:pt/c:v" % tag, ns)]
        series.append({"name": s.findtext("c:tx/c:strRef/c:strCache/c:pt/c:v", namespaces=ns),
                       "marker": s.find("c:marker/c:symbol", ns).get("val"),
                       "x": cache("xVal"), "y": cache("yVal"),
                       "xref": s.findtext("c:xVal/c:numRef/c:f", namespaces=ns),
                       "yref": s.findtext("c:yVal/c:numRef/c:f", namespaces=ns)})
    fill = root.find(".//c:plotArea/c:spPr/a:solidFill/a:srgbClr", ns)
    embedded = [n for n in z.namelist() if n.startswith("word/embeddings/")]
    sheet = []
    if embedded:
        wb = openpyxl.load_workbook(io.BytesIO(z.read(embedded[0])))
        sheet = [[c.value for c in row] for row in wb.active.iter_rows()]
    return {"scatterStyle": sc.find("c:scatterStyle", ns).get("val"), "series": series,
            "plotFill": fill.get("val") if fill is not None else None, "sheet": sheet}


def odschart(path):
    """The chart objects of an OpenDocument file: class and series ranges."""
    import zipfile
    import xml.etree.ElementTree as ET
    chart = "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"
    z = zipfile.ZipFile(path)
    charts = []
    for n in sorted(z.namelist()):
        if not n.endswith("/content.xml"):
            continue
        root = ET.fromstring(z.read(n))
        c = root.find(".//{%s}chart" % chart)
        if c is None:
            continue
        charts.append({"class": c.get("{%s}class" % chart),
                       "series": [s.get("{%s}values-cell-range-address" % chart)
                                  for s in root.iter("{%s}series" % chart)]})
    return {"charts": charts}


def dxf(path):
    import ezdxf
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    layers = [{"name": l.dxf.name, "color": l.dxf.color} for l in doc.layers]
    ents = []
    for e in doc.modelspace():
        d = {"type": e.dxftype(), "layer": e.dxf.layer, "color": e.dxf.get("color"),
             "thickness": e.dxf.get("thickness")}
        if e.dxftype() == "POLYLINE":
            d["points"] = [[v.dxf.location.x, v.dxf.location.y] for v in e.vertices]
        if e.dxftype() == "LINE":
            d["points"] = [[e.dxf.start.x, e.dxf.start.y], [e.dxf.end.x, e.dxf.end.y]]
        ents.append(d)
    return {"errors": len(auditor.errors), "version": doc.dxfversion,
            "extmin": list(doc.header.get("$EXTMIN", (0, 0, 0)))[:2],
            "extmax": list(doc.header.get("$EXTMAX", (0, 0, 0)))[:2],
            "layers": layers, "entities": ents}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    print(json.dumps({"xlsx": xlsx, "ods": ods, "docx": docx, "docxchart": docxchart, "odschart": odschart,
                      "dxf": dxf}[kind](path)))
