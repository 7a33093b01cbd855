/*
 * Builds a short RTF report about a model by appending lines of markup to a string list and
 * joining them at the end. ModelProtocolRtf sets the order: header, titles, object block, closing
 * brace. The header leaves the outermost group open, so the brace that closes it has to come after
 * everything else. Captions are numbered localised strings; callers pass plain text, since the
 * title, section and line helpers escape it themselves.
 */
#include "shell/editor/ModelProtocol.h"

#include "base/LocalisedStrings.h"
#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Encoding.h"

namespace zq::shell {

namespace {

std::string Text(int N) { return base::LocalisedStrings(N); }

}  // namespace

std::string RtfEscape(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  bool inRun = false;
  // UTF-16 units: a character beyond the basic plane is its surrogate pair.
  for (char16_t unit : Utf8ToUtf16(Text)) {
    if (unit < 0x80 && inRun) {
      out += '}';
      inRun = false;
    }
    if (unit == u'\\' || unit == u'{' || unit == u'}') {
      out += '\\';
      out += char(unit);
    } else if (unit < 0x80) {
      out += char(unit);
    } else {
      // A run of such characters is a group of its own, so that no reader
      // takes the text after a "?" for part of the control word.
      if (!inRun) out += '{';
      inRun = true;
      // RTF takes a signed 16-bit number.
      const int n = unit > 0x7FFF ? int(unit) - 0x10000 : int(unit);
      out += "\\u" + std::to_string(n) + "?";
    }
  }
  if (inRun) out += '}';
  return out;
}

void AddProtocolHeader(TStringList& List) {
  List.Add("{\\rtf1\\ansi \\deff0");
  List.Add("{\\fonttbl");
  List.Add("{\\f0\\fswiss Times;}}");
  List.Add("{\\colortbl;");
  List.Add("\\red255\\green0\\blue0;");
  List.Add("\\red0\\green0\\blue155;}");
  List.Add("\\fs18");
}

void AddProtocolTitle(TStringList& List, const std::string& Text) {
  List.Add("{\\par\\fs20\\cf1\\b  " + RtfEscape(Text) + "\\b0\\par}\\pard");
}

void AddProtocolSection(TStringList& List, const std::string& LeftText, const std::string& RightText, int N) {
  const std::string n = std::to_string(N);
  // With N = 1400 this gives \li1400\fi-1400\tx1400: the first line starts at the margin, and
  // wrapped lines align with the tab stop.
  const std::string indent = "\\li" + n + "\\fi-" + n + "\\tx" + n;
  List.Add("\\par");
  List.Add(indent);
  List.Add("{\\brdrb{\\b\\cf1  " + RtfEscape(LeftText) + "\\tab  " + RtfEscape(RightText) + "}\\par}\\pard");
  // The heading ended with \pard, which resets paragraph formatting, so the indent is set again
  // for the value lines that follow.
  List.Add(indent);
}

void AddProtocolLine(TStringList& List, const std::string& Caption, const std::string& Value) {
  List.Add("{\\cf2\\b  " + RtfEscape(Caption) + "}\\tab  " + RtfEscape(Value) + "\\par");
}

void AddProtocolParagraph(TStringList& List) { List.Add("\\par"); }

void AddObjectProtocol(TStringList& List, model::TZQMBSObject& Model, int NErrors, int NWarnings) {
  AddProtocolSection(List, Text(589), Text(590), 1400);
  AddProtocolLine(List, Text(591), Model.Name());
  AddProtocolLine(List, Text(598), Text(Model.FObjectType == model::otRailVehicle ? 647 : 668));
  AddProtocolLine(List, Text(592), Model.fPath);
  AddProtocolLine(List, Text(597), Text(Model.EquationType == model::etLinear ? 680 : 681));
  AddProtocolLine(List, Text(594), Model.fEquationsOK ? "OK" : "NONE");
  AddProtocolLine(List, Text(593),
                  Text(599) + std::to_string(NErrors) + "; " + Text(600) + std::to_string(NWarnings));
  static const int methods[3] = {601, 571, 570};
  const int method = Model.fEquationGenerationMethod;
  // A method outside 0 to 2 gets no line; the test also keeps the index inside the array.
  if (method >= 0 && method <= 2) AddProtocolLine(List, Text(595), Text(methods[method]));
  AddProtocolLine(List, Text(596), model::EquationsDllComplete(Model) ? "OK" : "NONE");
  AddProtocolParagraph(List);
}

std::string ModelProtocolRtf(model::TZQMBSObject& Model, int NErrors, int NWarnings) {
  TStringList lines;
  AddProtocolHeader(lines);
  AddProtocolTitle(lines, Text(588));
  AddProtocolTitle(lines, Text(model::EquationsDllComplete(Model) ? 572 : 573));
  AddObjectProtocol(lines, Model, NErrors, NWarnings);
  lines.Add("}");
  lines.LineBreak = "\r\n";
  return lines.Text();
}

}  // namespace zq::shell
