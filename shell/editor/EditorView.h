#pragma once
// The editor's 3D view: the input-time view of the model docked in the
// middle of the editor window (inside the view panel, which hands the
// editor's requests on to it), and the host through which every input-time
// view reaches the main window and the editor of the active model.

#include <functional>

namespace zq::views {
class TInpAnimationWindow;
}

namespace zq::shell {

class TMainModels;
class TWizardForm;

// Whether new editor windows make their 3D view (the program turns it on;
// without it the view panel only records what the editor asks of it).
extern bool EditorsMakeViews;
// Makes the editor's view inside its view panel, once; returns it. Make,
// when given, makes the view (an editor of its own kind of view).
views::TInpAnimationWindow* MakeEditorView(
    TWizardForm& Editor, const std::function<views::TInpAnimationWindow*(TWizardForm& Editor)>& Make = {});
// The host of the input-time views: the main window Models and the editors
// of its models (null puts the views' null host back).
void InstallEditorViewHost(TMainModels* Models);

}  // namespace zq::shell
