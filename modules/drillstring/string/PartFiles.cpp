// The part's "Component" element, its part files and the import of the
// older part descriptions (a part kind with its block of geometry values).

#include <cstdlib>

#include "base/Messages.h"
#include "modules/drillstring/ModuleState.h"
#include "modules/drillstring/string/Part.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

// Builds the Component element: the part's own values first, then the pipes, links, tool joints
// and HydParameters, which write themselves below the same node. LoadFromXMLNode and the streaming
// hooks find the values by these element names, so a name changed here must be changed there too
// or the value is lost on reading.
TXMLNode TDSPart::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot) {
  TXMLNode n = aDoc.CreateElement("Component");
  // A null root means that the part is a document of its own, as in SaveToFile; the element then
  // becomes the document element. Otherwise it joins the caller's tree as a child.
  if (aRoot)
    aRoot.AppendChild(n);
  else
    aDoc.SetDocumentElement(n);
  AddXMLString(aDoc, n, "Caption", fCaption);
  AddXMLString(aDoc, n, "Description", Description);
  // The order is stored as the number of the enumeration value and cast back on reading.
  // Renumbering TDSPipeSectionOrder would give saved parts another order.
  AddXMLInteger(aDoc, n, "SectionOrder", int32_t(SectionOrder));
  AddXMLInteger(aDoc, n, "Quantity", fQuantity);
  AddXMLExactFloat(aDoc, n, "MaxAllowableTorque", MaxAllowableTorque);
  AddXMLExactFloat(aDoc, n, "MaxAllowableForce", MaxAllowableForce);
  AddXMLExactFloat(aDoc, n, "MaxAllowableAxialGForce", MaxAllowableAxialGForce);
  AddXMLExactFloat(aDoc, n, "MaxAllowableLateralGForce", MaxAllowableLateralGForce);
  // The flag has no element of its own. The presence of the coefficient stands for it, and both
  // readers set the flag from that, so the coefficient must not be written while the flag is off.
  if (UseLocalFrictionCoefficient) AddXMLExactFloat(aDoc, n, "LocalFrictionCoefficient", LocalFrictionCoefficient);
  fPipes.AddToXML(aDoc, n);
  Links.AddToXML(aDoc, n);
  LowerToolJoint->AddToXML(aDoc, n);
  UpperToolJoint->AddToXML(aDoc, n);
  if (!SingularImageFileName.empty()) AddXMLString(aDoc, n, "SingularImage", SingularImageFileName);
  if (!PluralImageFileName.empty()) AddXMLString(aDoc, n, "PluralImage", PluralImageFileName);
  if (!SingularImageFileName_H.empty()) AddXMLString(aDoc, n, "SingularImage_H", SingularImageFileName_H);
  if (!PluralImageFileName_H.empty()) AddXMLString(aDoc, n, "PluralImage_H", PluralImageFileName_H);
  HydParameters.AddToXML(aDoc, n);
  return n;
}

// Reads back what AddToXML wrote. A null node or one with another tag leaves the part untouched.
void TDSPart::LoadFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "Component")) return;
  ReadXMLString(fCaption, aRoot, "Caption");
  ReadXMLString(Description, aRoot, "Description");
  // The enumeration cannot be passed to the integer reader, so the number goes through a local and
  // is taken over only when the element was read.
  int32_t order = SectionOrder;
  if (ReadXMLInteger(order, aRoot, "SectionOrder")) SectionOrder = TDSPipeSectionOrder(order);
  ReadXMLInteger(fQuantity, aRoot, "Quantity");
  ReadXMLFloat(MaxAllowableTorque, aRoot, "MaxAllowableTorque");
  ReadXMLFloat(MaxAllowableForce, aRoot, "MaxAllowableForce");
  ReadXMLFloat(MaxAllowableAxialGForce, aRoot, "MaxAllowableAxialGForce");
  ReadXMLFloat(MaxAllowableLateralGForce, aRoot, "MaxAllowableLateralGForce");
  // Assigned in both cases: a file without the element switches the local coefficient off, even if
  // the part had it on before the load.
  UseLocalFrictionCoefficient = ReadXMLFloat(LocalFrictionCoefficient, aRoot, "LocalFrictionCoefficient");
  ReadXMLString(SingularImageFileName, aRoot, "SingularImage");
  ReadXMLString(PluralImageFileName, aRoot, "PluralImage");
  ReadXMLString(SingularImageFileName_H, aRoot, "SingularImage_H");
  ReadXMLString(PluralImageFileName_H, aRoot, "PluralImage_H");
  // Pipes come before links because a link points at its pipes, and loading the pipes throws away
  // the old pipe objects and makes new ones. Links read first would refer to pipes that are then
  // destroyed.
  if (TXMLNode c = aRoot.SelectNode("Pipes")) fPipes.LoadFromXMLNode(c);
  if (TXMLNode c = aRoot.SelectNode("Links")) Links.LoadFromXMLNode(c);
  // The two tool joints have the same kind of content and are told apart by their XMLTagName, the
  // same names that the streaming hooks treat as blocks.
  if (TXMLNode c = aRoot.SelectNode(LowerToolJoint->XMLTagName)) LowerToolJoint->LoadFromXMLNode(c);
  if (TXMLNode c = aRoot.SelectNode(UpperToolJoint->XMLTagName)) UpperToolJoint->LoadFromXMLNode(c);
  if (TXMLNode c = aRoot.SelectNode("HydParameters")) HydParameters.LoadFromXMLNode(c);
  // Has to follow the reading of the four image file names above, since the pictures are looked up
  // from them.
  if (!DSSkipSchemeImages) LoadSchemeImages();
}

// Writes the part as a document of its own and remembers the name in FileName. The name is taken
// over before the write, so it stays even when the result is false.
bool TDSPart::SaveToFile(const std::string& aFileName) {
  FileName = aFileName;
  TXMLDocument doc;
  // The empty node makes AddToXML install the element as the document element. The document owns
  // the tree and so has to live until SaveXMLToFile returns.
  TXMLNode root = AddToXML(doc, TXMLNode());
  return SaveXMLToFile(aFileName, root);
}

// Returns false for a missing file, one that does not parse, or one whose document element is not
// Component. In these cases the part's values keep their state, but FileName already holds the new
// name.
bool TDSPart::LoadFromFile(const std::string& aFileName) {
  FileName = aFileName;
  if (!FileExists(aFileName)) return false;
  TXMLDocument doc;
  if (!doc.LoadFromFile(aFileName)) return false;
  TXMLNode root = doc.DocumentElement();
  // LoadFromXMLNode makes the same test but returns nothing, so it is made here as well to report
  // the failure to the caller.
  if (!root || !SameText(root.NodeName(), "Component")) return false;
  LoadFromXMLNode(root);
  return true;
}

// --- Streaming hooks ---

namespace {
// A CR LF pair as the two characters backslash and n, every pair of blanks
// removed, a backslash before every double quote.
std::string NormaliseSAXText(const std::string& aText) {
  // Pairs are taken from the left, so of three blanks in a row the first two vanish and the third
  // stays: "a", three blanks, "b" becomes "a b". A CR or LF without its partner is copied
  // unchanged.
  std::string s;
  for (size_t i = 0; i < aText.size(); ++i) {
    if (aText[i] == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n') {
      s += "\\n";
      ++i;
    } else if (aText[i] == ' ' && i + 1 < aText.size() && aText[i + 1] == ' ') {
      ++i;
    } else {
      if (aText[i] == '"') s += '\\';
      s += aText[i];
    }
  }
  return s;
}
}  // namespace

// Records which element the following text belongs to. A tag that opens one of the nested blocks
// also becomes BlockName, which makes OnCharacters leave the text inside it alone; other tags keep
// the current BlockName.
void TDSPart::OnStartElement(TSAXContext& aContext, const std::string& aName) {
  aContext.ElementName = LowerCase(aName);
  // The names are in lower case because ElementName has just been lowered; a block added here in
  // mixed case would never match.
  for (const std::string& block : {std::string("pipes"), std::string("links"), LowerCase(LowerToolJoint->XMLTagName),
                                   LowerCase(UpperToolJoint->XMLTagName), std::string("hydparameters")})
    if (aContext.ElementName == block) {
      aContext.BlockName = block;
      return;
    }
}

// Gives a piece of text to the field whose element is open. The readers are tried in turn, and the
// first that accepts the text ends the search.
void TDSPart::OnCharacters(TSAXContext& aContext, const std::string& aText) {
  // A CR LF pair in the text turns into the backslash and n searched for here, so the line breaks
  // and indents between elements are dropped before a reader can take them for a value.
  if (NormaliseSAXText(aText).find("\\n") != std::string::npos) return;
  // Nested blocks have elements with names the part uses too, such as Description in a pipe.
  // Without this test their text would overwrite the part's own values.
  if (aContext.BlockName != "component") return;
  const TSAXContext& c = aContext;
  int32_t order = SectionOrder;
  if (ReadSAXString(c, aText, "Caption", fCaption) || ReadSAXString(c, aText, "Description", Description)) return;
  if (ReadSAXInteger(c, aText, "SectionOrder", order)) {
    SectionOrder = TDSPipeSectionOrder(order);
    return;
  }
  if (ReadSAXInteger(c, aText, "Quantity", fQuantity) || ReadSAXFloat(c, aText, "MaxAllowableTorque", MaxAllowableTorque) ||
      ReadSAXFloat(c, aText, "MaxAllowableForce", MaxAllowableForce) ||
      ReadSAXFloat(c, aText, "MaxAllowableAxialGForce", MaxAllowableAxialGForce) ||
      ReadSAXFloat(c, aText, "MaxAllowableLateralGForce", MaxAllowableLateralGForce))
    return;
  // As in LoadFromXMLNode, finding the coefficient is what switches its use on; here, however,
  // nothing switches it off when the element is missing.
  if (ReadSAXFloat(c, aText, "LocalFrictionCoefficient", LocalFrictionCoefficient)) {
    UseLocalFrictionCoefficient = true;
    return;
  }
  // The results are not needed; the || chain serves to stop at the first reader that takes the
  // text.
  ReadSAXString(c, aText, "SingularImage", SingularImageFileName) ||
      ReadSAXString(c, aText, "PluralImage", PluralImageFileName) ||
      ReadSAXString(c, aText, "SingularImage_H", SingularImageFileName_H) ||
      ReadSAXString(c, aText, "PluralImage_H", PluralImageFileName_H);
}

// The pictures wait for the end of the Component element, when all the image file names have
// passed through OnCharacters.
void TDSPart::OnEndElement(TSAXContext& /*aContext*/, const std::string& aName) {
  if (SameText(aName, "Component") && !DSSkipSchemeImages) LoadSchemeImages();
}

// --- Older part descriptions ---

namespace {

// The older builders read their numbers whether or not the element is
// there; a missing one stands for 0.
double Real(TXMLNode aNode, std::string_view aName) {
  double v = 0;
  if (aNode) ReadXMLFloat(v, aNode, aName);
  return v;
}

// A null node gives 0 too, so the RSS branch can read from a Steering element that is not there.
float Single(TXMLNode aNode, std::string_view aName) {
  float v = 0;
  if (aNode) ReadXMLSingle(v, aNode, aName);
  return v;
}

std::string Text(TXMLNode aNode, std::string_view aName) {
  std::string v;
  if (aNode) ReadXMLString(v, aNode, aName);
  return v;
}

// Tells what an import walk may pass over: comments, and other non-element nodes whose text is
// empty or blank. Without it the line breaks of an indented file would each become a pipe section.
bool IsLayoutNode(TXMLNode Node) {
  if (Node.NodeType() == ntElement) return false;
  if (Node.NodeType() == ntComment) return true;
  for (char c : Node.TextContent())
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Calls f for each child that is not layout, in document order. A null parent counts as having no
// children, so callers can pass the result of SelectNode without a test.
template <class F>
void EachChildElement(TXMLNode aNode, F f) {
  if (!aNode) return;
  for (TXMLNode c = aNode.FirstChild(); c; c = c.NextSibling())
    if (!IsLayoutNode(c)) f(c);
}

// Fills a joint from the older Connection and Contact elements. Each is optional, and a missing
// one leaves that side of the joint as it was.
void ImportJoint(TDSAJoint& aJoint, TXMLNode aJointNode) {
  if (TXMLNode c = aJointNode.SelectNode("Connection")) {
    const std::string t = Text(c, "ConnectionType");
    // A missing or unknown type word falls back to the plain joint. The words are compared
    // exactly, letter case included.
    TDSAConnectionType type = cntJoint;
    if (t == "Hinge") type = cntHinge;
    else if (t == "CVJoint") type = cntCVJoint;
    else if (t == "Bend") type = cntBend;
    else if (t == "Bushing") type = cntBushing;
    TDSAConnection& k = aJoint.Connection();
    k.SetConnectionType(type);
    // Pairs each element name with the parameter it fills. The pointers are borrowed from the
    // connection, which keeps ownership; a new value needs only a new row here.
    const std::pair<const char*, TDSParameter*> values[] = {
        {"Toolface", k.ToolFace.get()},
        {"BendAngle", k.BendAngle.get()},
        {"AxialStiffness", k.UserDef_AxialStiffness.get()},
        {"JointStiffness", k.UserDef_JointStiffness.get()},
        {"BendStiffness", k.UserDef_BendStiffness.get()},
        {"TorsionStiffness", k.UserDef_TorsionStiffness.get()},
        {"AxialDampingRatio", k.UserDef_AxialDampingRatio.get()},
        {"JointDampingRatio", k.UserDef_JointDampingRatio.get()},
        {"BendDampingRatio", k.UserDef_BendDampingRatio.get()},
        {"TorsionDampingRatio", k.UserDef_TorsionDampingRatio.get()}};
    for (const auto& [name, p] : values) ReadXMLSingle(p->Value, c, name);
  }
  if (TXMLNode c = aJointNode.SelectNode("Contact")) {
    const std::string t = Text(c, "ContactType");
    TDSAPipeContact& k = aJoint.Contact();
    // As with the connection, a default covers unknown words: what is not None, Offset, Pad or
    // Fixation becomes cttContact.
    TDSAPipeContactType type = cttContact;
    if (t == "None") type = cttNone;
    else if (t == "Offset") type = cttOffset;
    else if (t == "Pad") type = cttPad;
    else if (t == "Fixation") type = cttFixation;
    k.ContactType = type;
    const std::pair<const char*, TDSParameter*> values[] = {{"ContactRadius", k.ContactRadius.get()},
                                                            {"Toolface", k.Toolface.get()},
                                                            {"Pad", k.Pad.get()},
                                                            {"Offset", k.Offset.get()},
                                                            {"Shift", k.Shift.get()}};
    for (const auto& [name, p] : values) ReadXMLSingle(p->Value, c, name);
  }
}

}  // namespace

// Reads the common values under their older names (Count for the quantity, Picture for the image)
// and then builds pipe sections according to PartType. Sections are appended from the bit end
// upwards, so the order of the calls below is the order in the shaft. Nothing here empties the
// shaft first: a second import adds to the first. An unknown kind adds no sections.
void TDSPart::ImportFromXMLNode(TXMLNode aRoot) {
  if (!aRoot || !SameText(aRoot.NodeName(), "Component")) return;
  ReadXMLString(fCaption, aRoot, "Caption");
  ReadXMLString(Description, aRoot, "Description");
  ReadXMLInteger(fQuantity, aRoot, "Count");
  ReadXMLFloat(MaxAllowableTorque, aRoot, "MaxAllowableTorque");
  ReadXMLFloat(MaxAllowableForce, aRoot, "MaxAllowableForce");
  bool autoWeight = false;
  if (ReadXMLBoolean(autoWeight, aRoot, "AutoCalculatedWeight")) SetAutoCalculateLinearMass(autoWeight);
  ReadXMLString(SingularImageFileName, aRoot, "Picture");
  ReadXMLString(PluralImageFileName, aRoot, "PluralPicture");
  std::string kind;
  ReadXMLString(kind, aRoot, "PartType");
  // The pointer stays good while the RSS branch adds more pipes, because the list holds its pipes
  // through owning pointers and only those move when it grows.
  TDSPipe* shaft = Shaft();

  if (kind == "Common") {
    EachChildElement(aRoot.SelectNode("Sections"), [&](TXMLNode e) {
      TDSPipeSection* s = shaft->NewSection();
      ReadXMLString(s->Caption, e, "SectionType");
      // Two spellings of the diameters occur; the short one is tried only when the long one could
      // not be read.
      if (!ReadXMLFloat(s->OD, e, "OuterDiameter")) ReadXMLFloat(s->OD, e, "OD");
      if (!ReadXMLFloat(s->ID, e, "InnerDiameter")) ReadXMLFloat(s->ID, e, "ID");
      ReadXMLFloat(s->Length, e, "Length");
      std::string material;
      if (ReadXMLString(material, e, "Material")) s->SetMaterialCaption(material);
      double d = 0;
      // Weight is taken as mass per unit of length, not as the mass of the section. The automatic
      // flag follows it, so the file's own flag is the setting that stays.
      if (ReadXMLFloat(d, e, "Weight")) s->SetLinearMass(d);
      bool b = false;
      if (ReadXMLBoolean(b, e, "AutoCalculatedWeight")) s->SetAutoLinearMass(b);
      ReadXMLString(s->Description, e, "Description");
      ReadXMLFloat(s->MaxAllowableTorque, e, "MaxAllowableTorque");
      ReadXMLFloat(s->MaxAllowableForce, e, "MaxAllowableForce");
      if (ReadXMLFloat(d, e, "LinearBendingStiffness")) s->SetLinearBendingStiffness(d);
    });
    // The older format has one joint for the whole part, and it goes to the upper end of the
    // topmost section. The count is tested because GetSection throws for index -1.
    if (shaft->Count() > 0)
      if (TXMLNode j = aRoot.SelectNode("Joint")) ImportJoint(shaft->GetSection(shaft->Count() - 1)->UpperJoint(), j);

  } else if (kind == "Stabilizer") {
    if (TXMLNode d = aRoot.SelectNode("StabilizerData")) {
      const std::string material = Text(d, "Material");
      bool autoMass = false;
      ReadXMLBoolean(autoMass, d, "AutoCalculatedMass");
      const float L1 = Single(d, "L1"), L2 = Single(d, "L2"), L3 = Single(d, "L3");
      const float ID = Single(d, "ID"), OD = Single(d, "OD"), CD = Single(d, "CD");
      int32_t blades = 0;
      ReadXMLInteger(blades, d, "BladeCount");
      // The three sections differ in length only; inner and outer diameter, material and mass
      // setting are shared.
      auto add = [&](float L) {
        TDSPipeSection* s = shaft->NewSection();
        s->Length = L;
        s->ID = ID;
        s->OD = OD;
        s->SetMaterialCaption(material);
        s->SetAutoLinearMass(autoMass);
        return s;
      };
      // A missing length reads as 0 and means there is no such end piece, whereas the blade
      // section is added in any case. With L1 = 0.5, L2 = 1.2 and L3 = 0 the shaft gets two
      // sections, 0.5 and 1.2 long.
      if (L1 > 0) add(L1);
      TDSPipeSection* blade = add(L2);
      blade->SetSectionType(pstBlade);
      blade->BladeGeometry().MaxDiameter = CD;
      blade->BladeGeometry().BladeCount = blades;
      if (L3 > 0) add(L3);
    }

  } else if (kind == "PivotStabilizer") {
    if (TXMLNode d = aRoot.SelectNode("PivotStabilizerData")) {
      const std::string material = Text(d, "Material");
      // Makes one section from a geometry element and names it after that element. A null element
      // adds nothing and returns null, which is why the middle section is tested before its blade
      // values are read.
      auto body = [&](TXMLNode e) -> TDSPipeSection* {
        if (!e) return nullptr;
        TDSPipeSection* s = shaft->NewSection();
        s->Caption = e.NodeName();
        s->SetMaterialCaption(material);
        ReadXMLFloat(s->Length, e, "Length");
        ReadXMLFloat(s->OD, e, "OD");
        ReadXMLFloat(s->ID, e, "ID");
        return s;
      };
      // Body, blade and fishneck are handled in this order because it is their order along the
      // shaft, from the bottom up.
      if (TXMLNode b = d.SelectNode("Body")) EachChildElement(b.SelectNode("Body_Geometry"), body);
      if (TXMLNode b = d.SelectNode("Blade")) {
        body(b.SelectNode("Bottom_Section"));
        if (TDSPipeSection* m = body(b.SelectNode("Middle_Section"))) {
          ReadXMLInteger(m->BladeGeometry().BladeCount, b, "Blade_Count");
          ReadXMLSingle(m->BladeGeometry().BladeWidth, b, "Blade_Width");
          ReadXMLSingle(m->BladeGeometry().TwistRate, b, "Blade_Twist");
        }
        body(b.SelectNode("Top_Section"));
      }
      if (TXMLNode f = d.SelectNode("Fishneck")) EachChildElement(f.SelectNode("Fishneck_Geometry"), body);
    }

  } else if (kind == "MudMotor") {
    if (TXMLNode d = aRoot.SelectNode("MudMotorData")) {
      const std::string material = Text(d, "Material");
      const float angle = Single(d, "Angle"), toolFace = Single(d, "MotorToolFace");
      // Makes a section from the named child of a group, or returns null without a message if
      // either is missing. The motor's common material is set first, so that a Material element in
      // the section can replace it.
      auto motor = [&](TXMLNode g, const char* n) -> TDSPipeSection* {
        TXMLNode e = g ? g.SelectNode(n) : TXMLNode();
        if (!e) return nullptr;
        TDSPipeSection* s = shaft->NewSection();
        s->Caption = n;
        s->SetMaterialCaption(material);
        ReadXMLFloat(s->OD, e, "OD");
        ReadXMLFloat(s->ID, e, "ID");
        ReadXMLFloat(s->Length, e, "Length");
        double w = 0;
        if (ReadXMLFloat(w, e, "Weight")) s->SetLinearMass(w);
        std::string own;
        if (ReadXMLString(own, e, "Material")) s->SetMaterialCaption(own);
        return s;
      };
      // Like motor, but for a section that can carry blades. A missing one is reported to the user
      // with the part, group and section names, and the import then goes on with the next section.
      auto bladed = [&](TXMLNode g, const char* n) {
        TDSPipeSection* s = motor(g, n);
        if (!s) {
          base::ShowProgramMessage("String Part Database loading error!Part = [" + fCaption + "]; ElementNode = [" +
                                       (g ? g.NodeName() : std::string()) + "]; SectionNode = [" + n + "]",
                                   base::mtError, {base::mbOK}, 0, false);
          return;
        }
        TXMLNode e = g.SelectNode(n);
        TDSABladeSectionGeometry& b = s->BladeGeometry();
        float f = 0;
        // The blade diameter counts only when it exceeds the body's. With a body OD of 6.75, a
        // Blade_OD of 8.5 is taken and one of 6.5 is ignored.
        if (ReadXMLSingle(f, e, "Blade_OD") && f > s->OD) b.MaxDiameter = f;
        if (ReadXMLSingle(f, e, "Blade_Length") && f > 0) s->Length = f;
        ReadXMLSingle(b.BladeWidth, e, "Blade_Width");
        ReadXMLSingle(b.TwistRate, e, "Blade_Twist");
        ReadXMLInteger(b.BladeCount, e, "Blade_Count");
        // A blade count above 0 makes this a blade section unless Stab_Key says otherwise: 3
        // blades without the key give one, 3 blades with a false key do not.
        bool stab = b.BladeCount > 0;
        ReadXMLBoolean(stab, e, "Stab_Key");
        if (stab) s->SetSectionType(pstBlade);
      };
      TXMLNode groups = d.SelectNode("Motor_Sections");
      TXMLNode g;
      TDSPipeSection* neck = nullptr;
      int lobes = 0;
      bool haveLobes = false;
      if (groups && (g = groups.SelectNode("Bit_Box"))) {
        motor(g, "Lower_Bit_Box");
        motor(g, "Middle_Bit_Box");
        motor(g, "Upper_Bit_Box");
        // The neck is remembered because its upper joint stands for the motor, and the lobe count
        // for that joint is only found later, in the power section.
        if ((neck = motor(g, "Neck"))) {
          neck->UpperJoint().SetConnectionType(cntMudMotor);
          neck->UpperJoint().Connection().MudMotorParameters.MudMotorInputType = mitMMRPM;
        }
      }
      if (groups && (g = groups.SelectNode("BearingSection"))) {
        motor(g, "Lower_Bearing");
        bladed(g, "Middle_Bearing");
        motor(g, "Upper_Bearing");
      }
      if (groups && (g = groups.SelectNode("BearingPack"))) {
        motor(g, "Bearing_Adaptor");
        // The bend of the motor sits at the upper joint of this section. Its angle and tool face
        // come from the motor's own data, not from the section, and both are marked as steering
        // parameters.
        if (TDSPipeSection* s = motor(g, "Lower_Adjustable")) {
          TDSAConnection& k = s->UpperJoint().Connection();
          k.SetConnectionType(cntBend);
          k.BendAngle->Value = angle;
          k.BendAngle->Steering = true;
          k.ToolFace->Value = toolFace;
          k.ToolFace->Steering = true;
        }
        motor(g, "Upper_Adjustable");
        if (TXMLNode st = g.SelectNode("StatorAdaptor")) {
          motor(st, "Lower_Stator");
          bladed(st, "Middle_Stator");
          motor(st, "Upper_Stator");
        }
      }
      if (groups && (g = groups.SelectNode("PowerSection")))
        if (TXMLNode e = g.SelectNode("PowerSection_Data")) {
          TDSPipeSection* s = shaft->NewSection();
          s->Caption = "Power_Section";
          s->SetMaterialCaption(material);
          ReadXMLFloat(s->OD, e, "OD");
          ReadXMLFloat(s->ID, e, "ID");
          ReadXMLFloat(s->Length, e, "Length");
          double w = 0;
          if (ReadXMLFloat(w, e, "Weight")) s->SetLinearMass(w);
          std::string own;
          if (ReadXMLString(own, e, "Material")) s->SetMaterialCaption(own);
          const double stiff = Real(e, "Equiv_Stiff");
          // The automatic calculation is switched off before the given stiffness is set. A missing
          // or zero value leaves the section's own setting alone.
          if (stiff > 0) {
            s->SetAutoBendingStiffness(false);
            s->SetLinearBendingStiffness(stiff);
          }
          std::string lobe;
          if (ReadXMLString(lobe, e, "Lobe_Config")) {
            // The number before the colon is the rotor's lobe count: "5:6" gives 5, and "5"
            // without a colon also gives 5. An empty or not fully numeric head, as in ":6" or
            // "x:6", gives 1.
            const std::string head = lobe.substr(0, lobe.find(':'));
            char* end = nullptr;
            const long v = head.empty() ? 0 : std::strtol(head.c_str(), &end, 10);
            lobes = (!head.empty() && end && *end == '\0') ? int(v) : 1;
            haveLobes = true;
          }
        }
      if (groups && (g = groups.SelectNode("TopSub"))) {
        motor(g, "Lower_Top_Sub");
        bladed(g, "Middle_Top_Sub");
        motor(g, "Upper_Top_Sub");
      }
      // Done last because the neck and the lobe count come from different groups. If either is
      // missing, the parameter keeps its value.
      if (neck && haveLobes)
        neck->UpperJoint().Connection().MudMotorParameters.RotorLobeCount->Value = float(lobes);
    }

  } else if (kind == "RSS") {
    if (TXMLNode d = aRoot.SelectNode("RSSElementData")) {
      const std::string material = Text(d, "Material");
      // Appends the sections of element N to pipe P and returns the element's alignment datum, or
      // 0 if there is no such element. The names of the child elements are built from N, as in
      // Shaft_Mass and Shaft_Geometry.
      auto fill = [&](TDSPipe* P, const std::string& N) {
        double datum = 0;
        TXMLNode e = d.SelectNode(N);
        if (!e) return datum;
        const double mass = Real(e, N + "_Mass");
        datum = Real(e, N + "_Alignment_Datum");
        if (TXMLNode geo = e.SelectNode(N + "_Geometry")) {
          EachChildElement(geo, [&](TXMLNode c) {
            TDSPipeSection* s = P->NewSection();
            s->SetMaterialCaption(material);
            ReadXMLFloat(s->Length, c, "Length");
            ReadXMLFloat(s->OD, c, "OD");
            ReadXMLFloat(s->ID, c, "ID");
          });
          // The order matters: TDSPipe::SetMass shares the mass by volume among the sections that
          // exist and are not automatic. Called before the sections are read or with the flag
          // still on, it would have nothing to give the mass to.
          P->SetAutoLinearMass(false);
          P->SetMass(mass);
        }
        return datum;
      };
      const double shaftDatum = fill(shaft, "Shaft");
      // The pipe is made before its element is looked up, so the links below have a pipe to join
      // even when the element is missing.
      TDSPipe* manifold = fPipes.NewPipe();
      const double manifoldDatum = fill(manifold, "Manifold");
      manifold->SetModelType(pmtRigid);
      // Shifts the pipe so that its datum falls on the shaft's. With a shaft datum of 2.0 and a
      // manifold datum of 0.5 the manifold starts at 1.5, and 1.5 + 0.5 is 2.0 again. The sleeve
      // is placed the same way.
      manifold->Alignment = shaftDatum - manifoldDatum;
      TDSPipe* sleeve = fPipes.NewPipe();
      const double sleeveDatum = fill(sleeve, "OuterSleeve");
      sleeve->SetModelType(pmtRigid);
      sleeve->Alignment = shaftDatum - sleeveDatum;
      // Without bearing data both stay 0, and the two bearing links then sit at the shaft datum
      // itself.
      double upper = 0, lower = 0;
      if (TXMLNode b = d.SelectNode("Bearing"))
        if (TXMLNode t = b.SelectNode("ToolSize_Bias_Bearing_Locaton")) {
          upper = Real(t.SelectNode("Manifold_Upperbearing"), "Upper_Bearing_Alignment_Datum");
          lower = Real(t.SelectNode("Manifold_Lowerbearing"), "Lower_Bearing_Alignment_Datum");
        }
      TXMLNode steering = d.SelectNode("Steering");
      const float maxDefl = Single(steering, "MaxDeflection");
      const float deflPercent = Single(steering, "DeflPercent");
      const float deflAngle = Single(steering, "DeflAngle");
      auto link = [&](TDSPipeLinkType t, TDSPipe* p1, TDSPipe* p2, double align) {
        TDSPipeLink* l = Links.NewLink();
        l->LinkType = t;
        l->Pipe1 = p1;
        l->Pipe2 = p2;
        l->Alignment = align;
        return l;
      };
      // Bearing data are measured back from the shaft datum: with a datum of 2.0 and a lower
      // bearing at 0.8 the link sits at 1.2. The lower bearing holds radially only, the upper one
      // axially as well.
      link(pltRadialBearing, shaft, manifold, shaftDatum - lower);
      link(pltRadialAxialBearing, shaft, manifold, shaftDatum - upper);
      // The third link joins manifold and sleeve at the datum and carries the steering values,
      // with DeflAngle becoming its tool face.
      TDSPipeLink* m = link(pltManifold, manifold, sleeve, shaftDatum);
      m->MaxDeflection->Value = maxDefl;
      m->DeflectionPercent->Value = deflPercent;
      m->Toolface->Value = deflAngle;
    }
  }
  LoadSchemeImages();
}

}  // namespace zq::modules::drillstring
