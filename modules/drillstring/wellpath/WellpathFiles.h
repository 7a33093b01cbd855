#pragma once
// The wellpath's files. The "Wellpath" element holds, in this order, the
// item's Caption, Version and RealTimeData, InputSettings (MDStep), the
// survey stations, the tortuosity, the detailed survey, the origin, the
// build-and-turn-rate design and the bottom-point design. Stored stations
// keep MD, Inc and Azi (without tortuosity offsets); TVD, NS and EW are
// written for the reader's convenience and recomputed on reading. The older
// files with root "WellpathSections" hold only stations.

#include <string>

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/trajectory/Wellpath.h"

namespace zq::modules::drillstring {

// Appends the wellpath's element to aRoot.
void AddWellpathToXML(const TWellpath& aWellpath, TXMLDocument& aDoc, TXMLNode aRoot);
// Reads a "Wellpath" element; missing children leave their values as they
// are. The survey is recomputed by minimum curvature.
void LoadWellpathFromXMLNode(TWellpath& aWellpath, TXMLNode aRoot);
// The stations of an older "WellpathSections" root, recomputed.
void LoadWellpathSections(TWellpath& aWellpath, TXMLNode aRoot);

// Writes the wellpath alone to its own file (folder made when missing);
// false, with the file error shown, when it cannot be written.
bool SaveWellpathToFile(TWellpath& aWellpath, const std::string& aFileName);
// A missing file does nothing (false); a file that is no XML document shows
// "Cannot load %s!" and changes nothing (false). A root of another name is
// left unread (false).
bool LoadWellpathFromFile(TWellpath& aWellpath, const std::string& aFileName);

// Trajectory aIndex (from 0, every child counted) of a WITSML trajectory
// file: the caption "nameWellbore - name" and its stations. The "uom" of
// "md" ("m", "ft", "usft") and of "incl"/"azi" ("dega", "rad") is honoured,
// metres and degrees without one; an unknown unit refuses the file with
// message 181190 and changes nothing. The survey is recomputed. False when
// nothing was read.
bool LoadWellpathFromWITSMLFile(TWellpath& aWellpath, const std::string& aFileName, int aIndex);

}  // namespace zq::modules::drillstring
