#!/usr/bin/env python3
"""Writes the chart templates of the spreadsheet export into data/templates:
template1.xlsx (a smooth scatter chart of one sample series) and
histogram1.xlsx (a column chart of one sample series). The exports take the
first chart of a template, keep its look and rebuild its series over the
exported values. Needs python3-openpyxl."""
import os
import sys

from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference, ScatterChart, Series

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "data", "templates")
os.makedirs(out, exist_ok=True)

wb = Workbook()
ws = wb.active
ws.title = "Template"
ws.append(["x", "y"])
for k in range(11):
    ws.append([k * 0.1, (k * 0.1) ** 2])
ch = ScatterChart()
ch.style = 13
ch.scatterStyle = "smoothMarker"
ch.x_axis.title = "x"
ch.y_axis.title = "y"
s = Series(Reference(ws, min_col=2, min_row=2, max_row=12), Reference(ws, min_col=1, min_row=2, max_row=12),
           title="sample")
s.smooth = True
s.marker.symbol = "none"
s.graphicalProperties.line.width = 28575
ch.series.append(s)
ch.width, ch.height = 21, 10.5
ws.add_chart(ch, "C5")
wb.save(os.path.join(out, "template1.xlsx"))

wb = Workbook()
ws = wb.active
ws.title = "Template"
ws.append(["a", "b", "c"])
ws.append([3, 5, 2])
bar = BarChart()
bar.type = "col"
bar.style = 10
bar.gapWidth = 50
bar.add_data(Reference(ws, min_col=1, max_col=3, min_row=1, max_row=2), titles_from_data=True)
bar.width, bar.height = 21, 10.5
ws.add_chart(bar, "C5")
wb.save(os.path.join(out, "histogram1.xlsx"))
sys.exit(0)
