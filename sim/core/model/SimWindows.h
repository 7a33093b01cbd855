#pragma once
// The windows the simulation model talks to while it opens, checks and
// frees a model: the simulation window, the result windows (graphs,
// animations, histograms, the variable wizard), the wait window, the
// ballast window and the variable-list window of the inspector. The model
// sees them only through these thin interfaces; every operation of the
// base classes does nothing, so they are also the headless null windows
// used when no window layer is installed (tests, unattended runs).

#include <functional>
#include <string>

namespace zq::sim {

// The walks over the graph and histogram windows of a run, installed by the
// graph windows' layer (nothing happens while none is installed).
struct TResultWindowWalks {
  std::function<void(bool StaticIncluded)> Clear;
  std::function<void(bool Forced)> AddPoints;
};
extern TResultWindowWalks ResultWindowWalks;

class ISimulationWindow {
 public:
  virtual ~ISimulationWindow() = default;
  // The window exists (it is shown or hidden, but created).
  virtual bool Exists() const { return false; }
  virtual void Enable(bool Value) { (void)Value; }
  // Menus and panel for the state with or without an open model.
  virtual void RefreshMenus(bool ModelOpen) { (void)ModelOpen; }
  virtual void RefreshPanel() {}
  // The window's own close-model operation (it ends in FreeObject).
  virtual void CloseModel() {}
  virtual void ClearBusy() {}
  // The last configuration set of the model (last.par, last.blt, ...).
  virtual void LoadLastConfiguration() {}
  // The menu of the model's "*.cp" files.
  virtual void RebuildConfigurationMenu() {}
};

class IResultWindows {
 public:
  virtual ~IResultWindows() = default;
  // Closes the variable wizard and every graph, animation and histogram
  // window, and empties the list of animation windows.
  virtual void CloseAll() {}
  // The animation windows leave their animation mode.
  virtual void LeaveAnimationMode() {}
  // After a long update: animation windows that are MDI children are shown
  // normally, the others become MDI children; graphs and histograms are
  // shown normally.
  virtual void ShowAgain() {}
  // Every animation window draws its frame anew (then the repaint hook).
  virtual void RepaintAnimationWindows() {}
  // Every graph and histogram window draws the points added since its last
  // drawing.
  virtual void AddGraphPoints() {}
  // Every recording animation window records its current frame.
  virtual void RecordAnimationFrames() {}
  // Every recording animation window finishes its recorded animation.
  virtual void FinishRecordedAnimations() {}
  // The windows for a run or a pause, with the simulation window as their
  // owner: Active false unbinds the element picking of the trajectory
  // windows; Active true first clears the curves of the graph, histogram
  // and trajectory windows when Clear is set, then binds their element
  // picking to the simulation window's body information.
  virtual void PrepareWindowsForRun(bool Active, bool Clear) { (void)Active, (void)Clear; }
  // At the start of a run: every graph and histogram window empties its
  // dynamic curves (its static ones too with StaticIncluded).
  virtual void ClearResultWindows(bool StaticIncluded) {
    if (ResultWindowWalks.Clear) ResultWindowWalks.Clear(StaticIncluded);
  }
  // After time 0 and every output point: every graph and histogram window
  // takes the next point of each variable and draws it.
  virtual void AddPointsToResultWindows(bool Forced) {
    if (ResultWindowWalks.AddPoints) ResultWindowWalks.AddPoints(Forced);
  }
};

class IWaitWindow {
 public:
  virtual ~IWaitWindow() = default;
  virtual bool Shown() const { return false; }
  // Closes and frees the window.
  virtual void Close() {}
};

class IBallastWindow {
 public:
  virtual ~IBallastWindow() = default;
  virtual bool IsOpen() const { return false; }
  // Disables the tool buttons for refreshing, opening, adding particles
  // and modelling.
  virtual void DisableModelTools() {}
};

// The list window of the run's variable list (the inspector's automatic
// variables) and the file name the variable list is kept under.
class IVariableListWindow {
 public:
  virtual ~IVariableListWindow() = default;
  virtual bool Exists() const { return false; }
  virtual std::string WindowName() const { return {}; }
  virtual void SetWindowName(const std::string& Value) { (void)Value; }
  virtual void SetCaption(const std::string& Value) { (void)Value; }
  virtual std::string ListFileName() const { return {}; }
  virtual void SetListFileName(const std::string& Value) { (void)Value; }
};

// The windows in use; an entry left null means the null window.
struct TSimWindows {
  ISimulationWindow* Simulation = nullptr;
  IResultWindows* Results = nullptr;
  IWaitWindow* Wait = nullptr;
  IBallastWindow* Ballast = nullptr;
  IVariableListWindow* VariableList = nullptr;
};
extern TSimWindows SimWindows;

// The installed window, or the null window of its kind.
ISimulationWindow& SimulationWindow();
IResultWindows& ResultWindows();
IWaitWindow& WaitWindow();
IBallastWindow& BallastWindow();
IVariableListWindow& VariableListWindow();

}  // namespace zq::sim
