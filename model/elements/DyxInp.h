#pragma once
// Start-up and shut-down of the model element framework, and what it sets
// up once for the whole library: the global bodies, the pick markers, the
// track templates, the component-library lists, the compiler counts and the
// readers of the manuals.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/ReadUtil.h"
#include "model/bodies/Body.h"
#include "platform/rtl/List.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

// The start-up, in this order: the tag counter of non-regular Z-surface
// cells; the global expression parser when there is none; the counters of
// the model reader and tree builder; the object and window lists, the
// global bodies "Base0", "External" and the all-bodies entry, the pick
// markers; the compiler counts; Handler as the routine that reports model
// text read errors; the component-library lists; the readers of the
// manuals (the registered ones, else a viewer on the search path); the
// track templates and the texts of the flexible-body editor.
void InitDyxInp(base::TReadErrorProc Handler);
// The shut-down: the lists, bodies and markers; then, when the model editor
// ran (ProgramMode 1) and its options exist, the options are saved (not in
// a batch run) and freed with the list of recent models; then the
// component-library lists and the unit's texts.
void DoneDyxInp();

// Told the name of each step of the start-up and shut-down (a test seam).
extern std::function<void(const std::string& Step)> OnDyxInpStep;

// The PDF readers found at start-up (empty when none).
extern std::string AcrobatReaderPath;
extern std::string FoxitReaderPath;
// The viewer found on the search path when the registry names no reader.
extern std::string PathPdfReaderPath;

// The body outside a model through which a sub-model's elements attach to
// its parent, and the entry standing for all bodies at the head of body
// trees; null outside start-up and shut-down.
extern TBody* ExternalBody;
extern TBody* AllBodiesBody;
// What the 3D views' picking returns for the pick names 100001 to 100003.
extern std::array<TObject*, 3> PickMarkers;
// The lists pairing model objects with their wizard windows.
extern TList* ObjectWizardObjects;
extern TList* ObjectWizardWindows;
// The counters of the model reader; the last three are shared with the
// tree builder.
extern std::array<int32_t, 4> ModelReaderCounters;
// Track template number of rail-wheel subsystems -> template file (0 none),
// and the names of the track types.
extern TStringList TrackTemplateFiles;
extern TStringList TrackTypeNames;
// Texts of the editor form of flexible-body subsystems.
extern std::array<std::string, 6> FlexibleBodyTexts;
// The component-library lists, one per kind of library (null outside
// start-up and shut-down).
extern std::array<TStringList*, 3> ComponentLibraryLists;
TStringList* FirstComponentLibraryList();
// The numbers of installed Delphi, C++Builder and Visual C++ versions.
extern std::array<int32_t, 3> CompilerCounts;

}  // namespace zq::model
