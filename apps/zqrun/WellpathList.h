#pragma once
// zqrun --wellpath=FILE: opens a wellpath file ("Wellpath" or the older
// "WellpathSections"), the first trajectory of a WITSML file or a survey
// CSV (".csv", in SI units) and writes its computed stations: MD, inclination,
// azimuth, TVD, vertical section, north, east (metres, degrees) and dogleg
// (degrees per 30.48 m).

#include <string>

namespace zq::apps {

// 0 when listed; 1 when the file is missing, no XML document or no
// wellpath (the reason on standard error).
int ListWellpathCommand(const std::string& FileName);

// zqrun --project=FILE [--project-out=OUT]: opens a drill-string project
// (".dsaproj"), lists its seven lists with their items' captions and the
// computed stations of each wellpath; with --project-out the project is
// written to OUT. 0 when read (and written); 1 when the file is missing,
// no XML document or no project, or OUT cannot be written.
int ProjectCommand(const std::string& FileName, int argc, char** argv);
// The project's window (--project-window): shown until it is closed, or
// with a picture file its picture written and nothing more.
int ProjectWindow(const std::string& FileName, const std::string& PictureFile);

}  // namespace zq::apps
