/*
 * Turns a wellpath into an XML tree and back, and takes stations from WITSML trajectory files.
 * Writing builds one tree of containers and leaf values from the wellpath and hands it to the file
 * writer. Reading parses the whole document first, picks a reader by the name of the root element,
 * and passes each section to a small reader of its own. The element readers work on the wellpath
 * in place, so a section that is absent keeps what was there. Each complete read ends with a
 * minimum-curvature calculation, because the positions follow from MD, Inc and Azi and stored
 * positions are not taken over.
 */
#include "modules/drillstring/wellpath/WellpathFiles.h"

#include <strings.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The lengths are compared first, so that a name that merely begins with the other does not match
// ("Interval", 8 letters, against "Intervals", 9), and so that strncasecmp needs no terminating
// zero in b.
bool SameName(const std::string& a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The layout between elements of an indented file: text of blanks only. The
// readers pass over it as a document that drops such text would.
bool IsLayout(TXMLNode Node) {
  // Only text can be layout; a node of another type counts as content. A text node with no
  // characters passes the loop below and is layout too.
  if (Node.NodeType() != ntText) return false;
  for (char c : Node.TextContent())
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The child nodes of Node, layout left out.
std::vector<TXMLNode> ChildNodes(TXMLNode Node) {
  // Whatever is not layout is kept, an element of an unknown name included. Callers that make one
  // entry per child therefore make one for such a node too.
  std::vector<TXMLNode> Nodes;
  for (TXMLNode c = Node.FirstChild(); c; c = c.NextSibling())
    if (!IsLayout(c)) Nodes.push_back(c);
  return Nodes;
}

// A container element under Parent, or the document's element when Parent
// is no node.
TXMLNode AddContainer(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name) {
  TXMLNode e = Doc.CreateElement(Name);
  // Without a parent the new element becomes the root, and the node handed back is the one the
  // document reports as its root, so that further children go under it.
  if (!Parent) {
    Doc.SetDocumentElement(e);
    return Doc.DocumentElement();
  }
  return Parent.AppendChild(e);
}

// The values the readers take back (a station's MD, Inc and Azi, the
// intervals' and the origin's numbers) are written with every digit they
// need to read back as themselves, so that a file read and saved again
// computes and writes the same trajectory; the computed TVD, NS and EW are
// only written, in the general format.
void AddSurveyPoint(TXMLDocument& Doc, TXMLNode Parent, const TSurveyPoint& p) {
  TXMLNode e = AddContainer(Doc, Parent, "SurveyPoint");
  AddXMLExactFloat(Doc, e, "MD", p.MD);
  AddXMLExactFloat(Doc, e, "Inc", p.Inc);
  AddXMLExactFloat(Doc, e, "Azi", p.Azi);
  AddXMLFloat(Doc, e, "TVD", p.TVD);
  AddXMLFloat(Doc, e, "NS", p.NS);
  AddXMLFloat(Doc, e, "EW", p.EW);
}

// An empty list still writes its element. On reading, an empty "SurveyPoints" then clears the
// stations, while an absent one would leave them.
void AddSurvey(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, const TSurveyPointList& List) {
  TXMLNode e = AddContainer(Doc, Parent, Name);
  for (int i = 0; i < List.Count(); ++i) AddSurveyPoint(Doc, e, *List.GetPoint(i));
}

// One station from a "SurveyPoint" or "WellpathSection" node; any other
// node gives a station of zeros.
void ReadStation(TSurveyPointList& List, TXMLNode Node) {
  // The point joins the list before the name is looked at, so a node of another name still takes
  // up a place and the stations after it keep their index.
  TSurveyPoint* p = List.NewPoint();
  const std::string Name = Node.NodeName();
  if (!SameName(Name, "SurveyPoint") && !SameName(Name, "WellpathSection")) return;
  ReadXMLFloat(p->MD, Node, "MD");
  ReadXMLFloat(p->Inc, Node, "Inc");
  ReadXMLFloat(p->Azi, Node, "Azi");
}

// Replaces the list by one station per child node. The name is checked before Clear, so a node of
// another name leaves the list untouched. A survey that begins at MD 150 with Inc 5 and Azi 30
// gets a station 0, 5, 30 put before it; one that begins at MD 0 stays as read.
void ReadSurvey(TSurveyPointList& List, TXMLNode Node) {
  const std::string Name = Node.NodeName();
  if (!SameName(Name, "SurveyPoints") && !SameName(Name, "Sections")) return;
  List.Clear();
  for (TXMLNode c : ChildNodes(Node)) ReadStation(List, c);
  if (List.Count() > 0 && List.GetMD(0) > 0) {
    // The survey starts at the surface along the first station's direction.
    TSurveyPoint* First = List.GetPoint(0);
    // Copied before NewPoint, so that nothing is read through First once the list has grown.
    const double Inc = First->Inc, Azi = First->Azi;
    TSurveyPoint* p = List.NewPoint();
    p->Inc = Inc;
    p->Azi = Azi;
    // NewPoint adds at the end, so the surface station has to be moved to the front: with two
    // stations read it goes from index 2 to index 0. Its MD is left at 0.
    List.Move(List.Count() - 1, 0);
  }
}

// Replaces the intervals by those of the node. Interval elements count only under their exact
// name, upper and lower case included, unlike the stations and the build-and-turn intervals.
void ReadTortuosity(TWellpath& W, TXMLNode Node) {
  W.Tortuosity.Clear();
  if (SameName(Node.NodeName(), "Tortuosity")) {
    ReadXMLBoolean(W.Tortuosity.Enabled, Node, "Enabled");
    if (TXMLNode List = Node.SelectNode("TortuosityIntervals")) {
      for (TXMLNode c = List.FirstChild(); c; c = c.NextSibling()) {
        if (c.NodeName() != "TortuosityInterval") continue;
        TWellpath_TortuosityInterval* t = W.Tortuosity.NewInterval();
        ReadXMLFloat(t->MDStart, c, "MDStart");
        ReadXMLFloat(t->MDEnd, c, "MDEnd");
        ReadXMLFloat(t->Amplitude, c, "Amplitude");
        ReadXMLFloat(t->Period, c, "Period");
        std::string Kind;
        // Without an "IntervalType" the new interval keeps the type it was made with.
        if (ReadXMLString(Kind, c, "IntervalType")) t->SetIntervalTypeStringForXML(Kind);
      }
    }
  }
  // Comes after the flag and the whole list are in place, since both decide the offsets. The
  // stations must have been read before, which is why the survey precedes the tortuosity in
  // LoadWellpathFromXMLNode.
  W.ApplyTortuosity();
}

// Unlike ReadSurvey this clears the list before it checks the name.
void ReadBuildTurnRates(TWellpath_btrIntervals& L, TXMLNode Node) {
  L.Clear();
  if (!SameName(Node.NodeName(), "BuildTurnRateIntervals")) return;
  ReadXMLSingle(L.StartInc, Node, "StartInc");
  ReadXMLSingle(L.StartAzi, Node, "StartAzi");
  ReadXMLSingle(L.MDIncrement, Node, "MDIncrement");
  if (TXMLNode List = Node.SelectNode("Intervals")) {
    for (TXMLNode c : ChildNodes(List)) {
      // Made before the name is checked, so that each child takes one place. Children "Interval",
      // "Note", "INTERVAL" give three intervals, the middle one with its initial values.
      TWellpath_btrInterval* i = L.NewInterval(false);
      if (!SameName(c.NodeName(), "Interval")) continue;
      ReadXMLFloat(i->EndPointMD, c, "EndPointMD");
      ReadXMLFloat(i->BuildRate, c, "BuildRate");
      ReadXMLFloat(i->TurnRate, c, "TurnRate");
      ReadXMLFloat(i->EndPointInc, c, "EndPointInc");
      ReadXMLFloat(i->EndPointAzi, c, "EndPointAzi");
    }
  }
}

// Fills the existing interval without resetting it, so a value the node lacks stays as it was.
void ReadBottomPoint(TWellpath_BottomPointInterval& b, TXMLNode Node) {
  if (!SameName(Node.NodeName(), "BottomPointDescription")) return;
  ReadXMLFloat(b.EndPointMD, Node, "EndPointMD");
  ReadXMLFloat(b.EndPointInc, Node, "EndPointInc");
  ReadXMLFloat(b.EndPointAzi, Node, "EndPointAzi");
  ReadXMLFloat(b.BuildRate, Node, "BuildRate");
  ReadXMLFloat(b.TurnRate, Node, "TurnRate");
  ReadXMLFloat(b.Length, Node, "Length");
  ReadXMLFloat(b.MDIncrement, Node, "MDIncrement");
}

}  // namespace

// The order of the calls below is the order of the elements in the file. The wellpath itself is
// not changed or recalculated here: the TVD, NS and EW written are those it holds at the time.
void AddWellpathToXML(const TWellpath& W, TXMLDocument& Doc, TXMLNode aRoot) {
  TXMLNode e = AddContainer(Doc, aRoot, "Wellpath");
  AddXMLString(Doc, e, "Caption", W.Caption);
  AddXMLString(Doc, e, "Version", W.Version);
  // Written only when set. A reader that finds no such element leaves its own flag alone.
  if (W.RealTimeData) AddXMLBoolean(Doc, e, "RealTimeData", true);
  TXMLNode Input = AddContainer(Doc, e, "InputSettings");
  AddXMLSingle(Doc, Input, "MDStep", W.MDIncrement);
  AddSurvey(Doc, e, "SurveyPoints", W.SurveyPoints);

  TXMLNode Tort = AddContainer(Doc, e, "Tortuosity");
  AddXMLBoolean(Doc, Tort, "Enabled", W.Tortuosity.Enabled);
  TXMLNode TortList = AddContainer(Doc, Tort, "TortuosityIntervals");
  for (int i = 0; i < W.Tortuosity.Count(); ++i) {
    const TWellpath_TortuosityInterval* t = W.Tortuosity.GetInterval(i);
    TXMLNode ti = AddContainer(Doc, TortList, "TortuosityInterval");
    AddXMLExactFloat(Doc, ti, "MDStart", t->MDStart);
    AddXMLExactFloat(Doc, ti, "MDEnd", t->MDEnd);
    AddXMLExactFloat(Doc, ti, "Amplitude", t->Amplitude);
    AddXMLExactFloat(Doc, ti, "Period", t->Period);
    AddXMLString(Doc, ti, "IntervalType", t->IntervalTypeStringForXML());
  }

  // LoadWellpathFromXMLNode takes no notice of this element, so what is written here does not come
  // back with the file.
  AddSurvey(Doc, e, "DetailedSurvey", W.DetailedSurvey);

  TXMLNode Origin = AddContainer(Doc, e, "WellOrigine");
  AddXMLExactFloat(Doc, Origin, "NorthSouth", W.WellOrigine.NorthSouth);
  AddXMLExactFloat(Doc, Origin, "EastWest", W.WellOrigine.EastWest);

  const TWellpath_btrIntervals& L = W.btrIntervals;
  TXMLNode Btr = AddContainer(Doc, e, "BuildTurnRateIntervals");
  AddXMLSingle(Doc, Btr, "StartInc", L.StartInc);
  AddXMLSingle(Doc, Btr, "StartAzi", L.StartAzi);
  AddXMLSingle(Doc, Btr, "MDIncrement", L.MDIncrement);
  TXMLNode Intervals = AddContainer(Doc, Btr, "Intervals");
  for (int i = 0; i < L.Count(); ++i) {
    const TWellpath_btrInterval* b = L.GetItem(i);
    TXMLNode bi = AddContainer(Doc, Intervals, "Interval");
    AddXMLExactFloat(Doc, bi, "EndPointMD", b->EndPointMD);
    AddXMLExactFloat(Doc, bi, "BuildRate", b->BuildRate);
    AddXMLExactFloat(Doc, bi, "TurnRate", b->TurnRate);
    AddXMLExactFloat(Doc, bi, "EndPointInc", b->EndPointInc);
    AddXMLExactFloat(Doc, bi, "EndPointAzi", b->EndPointAzi);
  }

  // The bottom-point design, in a wrapper of its own so that it reads back.
  const TWellpath_BottomPointInterval& bp = W.bpInterval;
  // The inner call makes the wrapper and the outer one puts the description into it.
  // LoadWellpathFromXMLNode looks for both levels by these names, so they must change together.
  TXMLNode Bottom = AddContainer(Doc, AddContainer(Doc, e, "BottomPointIntervals"), "BottomPointDescription");
  AddXMLExactFloat(Doc, Bottom, "EndPointMD", bp.EndPointMD);
  AddXMLExactFloat(Doc, Bottom, "EndPointInc", bp.EndPointInc);
  AddXMLExactFloat(Doc, Bottom, "EndPointAzi", bp.EndPointAzi);
  AddXMLExactFloat(Doc, Bottom, "BuildRate", bp.BuildRate);
  AddXMLExactFloat(Doc, Bottom, "TurnRate", bp.TurnRate);
  AddXMLExactFloat(Doc, Bottom, "Length", bp.Length);
  AddXMLExactFloat(Doc, Bottom, "MDIncrement", bp.MDIncrement);
}

// The order matters: first the stations, then the tortuosity that acts on them, and the
// calculation at the end.
void LoadWellpathFromXMLNode(TWellpath& W, TXMLNode aRoot) {
  ReadXMLString(W.Caption, aRoot, "Caption");
  ReadXMLString(W.Version, aRoot, "Version");
  ReadXMLBoolean(W.RealTimeData, aRoot, "RealTimeData");
  if (TXMLNode n = aRoot.SelectNode("InputSettings")) ReadXMLSingle(W.MDIncrement, n, "MDStep");
  TXMLNode Survey = aRoot.SelectNode("SurveyPoints");
  // "Sections" is the second choice, used only when there is no "SurveyPoints". With neither, the
  // stations held before stay and are calculated again.
  if (!Survey) Survey = aRoot.SelectNode("Sections");
  if (Survey) ReadSurvey(W.SurveyPoints, Survey);
  if (TXMLNode n = aRoot.SelectNode("Tortuosity")) ReadTortuosity(W, n);
  if (TXMLNode n = aRoot.SelectNode("WellOrigine")) {
    ReadXMLFloat(W.WellOrigine.NorthSouth, n, "NorthSouth");
    ReadXMLFloat(W.WellOrigine.EastWest, n, "EastWest");
  }
  if (TXMLNode n = aRoot.SelectNode("BuildTurnRateIntervals")) ReadBuildTurnRates(W.btrIntervals, n);
  if (TXMLNode n = aRoot.SelectNode("BottomPointIntervals"))
    if (TXMLNode d = n.SelectNode("BottomPointDescription")) ReadBottomPoint(W.bpInterval, d);
  // Runs last, when a surface station may have been added and the offsets are applied. A stored
  // TVD has no say: a vertical first station at MD 100 gets TVD 100 whatever the file claims.
  W.SurveyPoints.Calculate(0, wctMinCurvature);
}

// Goes to ReadStation directly and not through ReadSurvey, so no surface station is added: a file
// that begins at MD 100 keeps 100 as its first depth. Caption, tortuosity and designs are not
// touched.
void LoadWellpathSections(TWellpath& W, TXMLNode aRoot) {
  W.SurveyPoints.Clear();
  for (TXMLNode c : ChildNodes(aRoot)) ReadStation(W.SurveyPoints, c);
  W.SurveyPoints.Calculate(0, wctMinCurvature);
}

bool SaveWellpathToFile(TWellpath& W, const std::string& aFileName) {
  W.fFileName = aFileName;
  TXMLDocument Doc;
  // The empty node makes "Wellpath" the root element, the name LoadWellpathFromFile looks for.
  AddWellpathToXML(W, Doc, TXMLNode());
  return SaveXMLToFile(aFileName, Doc.DocumentElement());
}

bool LoadWellpathFromFile(TWellpath& W, const std::string& aFileName) {
  std::error_code ec;
  // With the error code, a path that cannot be examined gives false here instead of an exception.
  if (!std::filesystem::exists(aFileName, ec)) return false;
  TXMLDocument Doc;
  if (!LoadXMLDocument(Doc, aFileName)) return false;
  W.fFileName = aFileName;
  TXMLNode Root = Doc.DocumentElement();
  if (!Root) return false;
  const std::string Name = Root.NodeName();
  if (SameName(Name, "Wellpath")) {
    LoadWellpathFromXMLNode(W, Root);
    return true;
  }
  if (SameName(Name, "WellpathSections")) {
    LoadWellpathSections(W, Root);
    return true;
  }
  return false;
}

namespace {

// The factor of a WITSML value to metres or degrees; false for an unknown
// unit. No unit: metres and degrees.
bool WITSMLFactor(const std::string& Unit, bool Length, double& Factor) {
  // Units are compared exactly, upper and lower case included, unlike the element names of the
  // wellpath's own files.
  if (Unit.empty()) {
    Factor = 1;
    return true;
  }
  // Lengths and angles have separate lists, so "ft" on an angle is as unknown as a misspelt unit.
  // The two feet differ slightly: 1000 ft is 304.8 m, 1000 usft is 304.8006 m.
  if (Length) {
    if (Unit == "m") Factor = 1;
    else if (Unit == "ft") Factor = 0.3048;
    else if (Unit == "usft") Factor = 1200.0 / 3937.0;
    else return false;
    return true;
  }
  // For radians the factor is 180/pi, so 0.5 rad becomes about 28.65 degrees.
  if (Unit == "dega") Factor = 1;
  else if (Unit == "rad") Factor = 180 / std::numbers::pi;
  else return false;
  return true;
}

}  // namespace

// Works in two phases: all stations are converted into a local list first, and the wellpath is
// changed only when none of them was refused. Keep new checks that can fail in the first phase.
bool LoadWellpathFromWITSMLFile(TWellpath& W, const std::string& aFileName, int aIndex) {
  std::error_code ec;
  if (!std::filesystem::exists(aFileName, ec)) return false;
  TXMLDocument Doc;
  if (!LoadXMLDocument(Doc, aFileName)) return false;
  TXMLNode Container = Doc.DocumentElement();
  if (!Container) return false;
  // The container may be the root itself or a child of it.
  if (Container.NodeName() != "trajectorys") Container = Container.SelectNode("trajectorys");
  if (!Container) return false;
  const std::vector<TXMLNode> Trajectories = ChildNodes(Container);
  // Checked while still an int, because a negative index would become a huge size_t in the next
  // line.
  if (aIndex < 0 || aIndex >= int(Trajectories.size())) return false;
  TXMLNode Trajectory = Trajectories[size_t(aIndex)];

  struct TStation {
    double MD, Inc, Azi;
  };
  std::vector<TStation> Stations;
  const std::vector<TXMLNode> Children = ChildNodes(Trajectory);
  size_t k = 0;
  while (k < Children.size() && Children[k].NodeName() != "trajectoryStation") ++k;
  // Takes one unbroken run of stations, from the first to the next child of another name. A
  // station after, say, "commonData" is not read.
  for (; k < Children.size() && Children[k].NodeName() == "trajectoryStation"; ++k) {
    TXMLNode Node = Children[k];
    // A station without "md", "incl" or "azi" keeps 0 for it.
    TStation s{0, 0, 0};
    // Ties each element name to the kind of its unit and to its place in s. The table holds
    // pointers into s, so it has to be built anew for each station.
    const struct {
      const char* Name;
      bool Length;
      double* Value;
    } Fields[] = {{"md", true, &s.MD}, {"incl", false, &s.Inc}, {"azi", false, &s.Azi}};
    for (auto& f : Fields) {
      TXMLNode v = Node.SelectNode(f.Name);
      if (!v) continue;
      double Factor = 1;
      const std::string Unit = v.Attribute("uom");
      if (!WITSMLFactor(Unit, f.Length, Factor)) {
        // The file and the line of the value name the place to mend.
        const std::string Place = aFileName + ", line " + std::to_string(v.Line());
        base::ShowProgramMessage(Format(base::LocalisedStrings(181190), {Place, Unit, std::string(f.Name)}),
                                 base::mtError, {base::mbOK}, 0, false);
        // The stations converted so far are in the local list alone, so leaving here drops them
        // and the wellpath keeps its caption and survey.
        return false;
      }
      *f.Value = XMLTextToFloat(v.TextContent()) * Factor;
    }
    Stations.push_back(s);
  }

  // Nothing from here on refuses the file, so the caption and the stations change together.
  W.fFileName = aFileName;
  if (TXMLNode n = Trajectory.SelectNode("nameWellbore")) W.Caption = n.TextContent();
  if (TXMLNode n = Trajectory.SelectNode("name")) W.Caption += " - " + n.TextContent();
  W.SurveyPoints.Clear();
  for (auto& s : Stations) W.SurveyPoints.NewPoint(s.MD, s.Inc, s.Azi);
  W.SurveyPoints.Calculate(0, wctMinCurvature);
  return true;
}

}  // namespace zq::modules::drillstring
