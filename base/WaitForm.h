#pragma once
// The wait window for long work whose callers do not pump window messages:
// a title, a one-line description and a bar that runs as a marquee or in
// steps. The window lives in the helper program zqwait, started with an
// argument vector and fed through a pipe, so it keeps drawing while the
// caller computes; every property write waits until the helper has applied
// it. One wait-window state exists per process: a second object shares and
// overwrites it. Without a screen (or without the helper) the object keeps
// its state and shows nothing.
//
// Callers: create with a caption, set CurrentWaitForm, Show, work, and in a
// finally step Close, free and clear CurrentWaitForm. Deeper code that finds
// CurrentWaitForm brackets its own progress with PushData / PopData.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq::base {

enum TWaitFormMode : uint8_t { fmMarquee = 0, fmNormal = 1 };

// One saved state of the window.
struct TWaitFormData {
  std::string fFormCaption, fFormDescription;
  TWaitFormMode fFormMode = fmMarquee;
  int32_t fMarqueeTime = 8;
  int32_t fProgressBarMin = 0, fProgressBarMax = 100, fProgressBarPosition = 0;
};

// Texts longer than this many characters reach the window cut to it.
inline constexpr int WaitWindowTextLength = 260;

class TWaitFormUndefinedTime {
 public:
  // Stores caption, description, parent and mode; marquee time 8, range
  // 0..100, position 0. No window yet.
  TWaitFormUndefinedTime(const std::string& aFormCaption, const std::string& aFormDescription,
                         uintptr_t aParentHandle = 0, TWaitFormMode aFormMode = fmMarquee);
  // Ends a window still shown (a caller that forgot Close leaves no helper).
  ~TWaitFormUndefinedTime();
  TWaitFormUndefinedTime(const TWaitFormUndefinedTime&) = delete;
  TWaitFormUndefinedTime& operator=(const TWaitFormUndefinedTime&) = delete;

  // Starts the window; returns at once (the helper comes up on its own).
  void Show();
  // Ends the window and its helper whenever it comes, also before the
  // window has appeared.
  void Close();

  void SetFormMode(bool aSetMarqueeMode, int aMinPBPos, int aMaxPBPos, int aPBPos);
  // Position = min + the percent of the range, rounded half to even.
  void DoShowCurrentPercent(int aPercentDone, const std::string& AMessageCaption);
  // Sets the position; a non-empty text other than the description shown
  // becomes the description.
  void DoShowCurrentPosition(int aCurrentPosition, const std::string& AMessageCaption);
  void PushData();
  // Restores the last pushed state (nothing on an empty stack).
  void PopData();
  size_t StackDepth() const { return fsStack.size(); }

  std::string FormCaption() const;
  void SetFormCaption(const std::string& Value);
  std::string FormDescription() const;
  void SetFormDescription(const std::string& Value);
  TWaitFormMode FormMode() const;
  void SetMarquee(bool Value);
  int MarqueeTime() const;
  void SetMarqueeTime(int Value);
  int ProgressBarMin() const;
  void SetProgressBarMin(int Value);
  int ProgressBarMax() const;
  void SetProgressBarMax(int Value);
  int ProgressBarPosition() const;
  void SetProgressBarPosition(int Value);
  std::string ImageFileName() const;
  void SetImageFileName(const std::string& Value);

  // ---- the helper, for tests and diagnostics
  // The helper's process id while its window runs, else 0.
  static int HelperProcessId();
  // Asks the helper for what its window shows ("state" line: the texts, the
  // mode and the bar as key=value pairs); empty without a window.
  static std::string WindowState();
  // Has the helper save a picture of its window as a PNG file.
  static bool WindowPicture(const std::string& FileName);

 private:
  std::vector<TWaitFormData> fsStack;
};

// The wait window shown now (or null).
extern TWaitFormUndefinedTime* CurrentWaitForm;
// The progress routine handed to workers: sets the position of Form, or of
// CurrentWaitForm when Form is null; nothing without either.
void WaitFormProgressCallback(int Position, TWaitFormUndefinedTime* Form = nullptr);

// The helper program: $ZQ_WAIT_PROGRAM, else this value when set, else
// "<program root>/bin/zqwait" (the root two folders above the library),
// else "zqwait" beside the library or in the host's folder.
extern std::string WaitWindowProgram;
// Whether a window can be shown: a display (DISPLAY, WAYLAND_DISPLAY) or a
// Qt platform (QT_QPA_PLATFORM) is named; tests may replace it.
extern bool (*WaitWindowScreenAvailable)();

}  // namespace zq::base
