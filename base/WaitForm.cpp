/*
 * Shows a wait window that runs in a separate helper process and is driven by one-line commands
 * over a socket pair. The setters first store their value in the shared state and then send it, so
 * without a helper they still record what Show later passes as program arguments. Command waits
 * for an answer to each line and drops the helper when sending fails or no answer comes; later
 * commands then do nothing until Show starts a new one. State and helper belong to the process,
 * not to a form object, and no lock guards them, so calls from several threads must be serialized
 * by the caller.
 */
#include "base/WaitForm.h"

#include "base/Startup.h"
#include "base/WaitWindowProtocol.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Passed to posix_spawn, so the helper inherits this process's environment, including the
// variables that name the screen.
extern char** environ;

namespace zq::base {

// The form WaitFormProgressCallback uses when it is given none. It is not owned here; the
// destructor resets it when it points to the form being destroyed.
TWaitFormUndefinedTime* CurrentWaitForm = nullptr;
// Path of the helper program; it ranks after the environment variable and before the folders
// searched by HelperProgram.
std::string WaitWindowProgram;

namespace {

// Looks at the environment alone and opens no connection, so true means a screen is named, not
// that it can be reached.
bool ScreenNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

// Replaceable check that Show makes before starting the helper; a null pointer counts as no
// screen.
bool (*WaitWindowScreenAvailable)() = ScreenNamed;

namespace {

// The one wait-window state of the process.
struct TSharedState {
  std::string Caption, Description, ImageFileName;
  uintptr_t ParentHandle = 0;
  TWaitFormMode Mode = fmMarquee;
  int32_t MarqueeTime = 8;
  int32_t Min = 0, Max = 100, Position = 0;
};
// A local static is built on first use, so a form constructed during static initialization finds
// it ready.
TSharedState& State() {
  static TSharedState s;
  return s;
}

// The helper's end of the conversation: its process and our socket end.
struct THelper {
  // Pid and Fd are set and reset together. Show and Close take a nonzero Pid as a running helper,
  // Command takes a negative Fd as none.
  pid_t Pid = 0;
  int Fd = -1;
  std::string Pending;  // bytes read beyond the last answer line
  bool Answered = false;  // the helper has answered once (it is up)
};
THelper& Helper() {
  static THelper h;
  return h;
}

constexpr int FirstAnswerTimeoutMs = 20000;  // the helper may still be starting
constexpr int AnswerTimeoutMs = 10000;

// The first WaitWindowTextLength characters (UTF-8 sequences kept whole).
std::string CutText(const std::string& Text) {
  int chars = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so the others mark where one begins. The
    // cut falls just before the first character beyond the limit; a text of exactly that length is
    // returned whole.
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80) {
      if (chars == WaitWindowTextLength) return Text.substr(0, i);
      ++chars;
    }
  }
  return Text;
}

std::string Folder(const std::string& Path) { return std::filesystem::path(Path).parent_path().string(); }

// Tries the places in order of precedence. The first two are returned unchecked; StartHelper tests
// that the program can be executed.
std::string HelperProgram() {
  if (const char* env = std::getenv("ZQ_WAIT_PROGRAM"); env && *env) return env;
  if (!WaitWindowProgram.empty()) return WaitWindowProgram;
  // The library lies in <root>/libs/zq; the helper in <root>/bin.
  Dl_info info{};
  // dladdr names the module that contains this very function, which may be a shared library and
  // not the host program. The name can be relative, so it is made absolute before folders are
  // taken from it.
  if (::dladdr(reinterpret_cast<void*>(&HelperProgram), &info) && info.dli_fname) {
    const std::string module = std::filesystem::absolute(info.dli_fname).string();
    const std::string beside = Folder(module) + "/zqwait";
    // Three steps up from the module: "/r/libs/zq/m.so" gives "/r", hence "/r/bin/zqwait".
    const std::string inRoot = Folder(Folder(Folder(module))) + "/bin/zqwait";
    if (::access(inRoot.c_str(), X_OK) == 0) return inRoot;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  // The host's own folder (<root>/bin in an installation).
  const std::string inProgramFolder = ProgramDirectory + "/zqwait";
  if (!ProgramDirectory.empty() && ::access(inProgramFolder.c_str(), X_OK) == 0) return inProgramFolder;
  return {};
}

// Reaps the helper: waits a moment for it to end, then ends it.
void Reap(pid_t Pid) {
  if (Pid <= 0) return;
  // Polls for about two seconds, 200 times 10 ms. ECHILD means there is no such child left to wait
  // for, for example because it was reaped elsewhere. After that the helper is killed and waited
  // for, so that no zombie remains.
  for (int i = 0; i < 200; ++i) {
    const pid_t r = ::waitpid(Pid, nullptr, WNOHANG);
    if (r == Pid || (r < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(Pid, SIGKILL);
  ::waitpid(Pid, nullptr, 0);
}

void DropHelper() {
  THelper& h = Helper();
  // Closing our end first lets the helper see the end of its input before Reap starts waiting. The
  // pid is copied out because the reset below clears it.
  if (h.Fd >= 0) ::close(h.Fd);
  const pid_t pid = h.Pid;
  h = THelper{};
  Reap(pid);
}

// One line from the helper, or false on its end or after the timeout.
bool ReadLine(std::string& Line, int TimeoutMs) {
  THelper& h = Helper();
  // One fixed deadline for the whole line: data arriving in pieces or interrupted calls do not
  // extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // Checked before the time and the socket, so a line that has already arrived is returned at
    // once and bytes after it wait for the next call.
    if (const size_t nl = h.Pending.find('\n'); nl != std::string::npos) {
      Line = h.Pending.substr(0, nl);
      h.Pending.erase(0, nl + 1);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{h.Fd, POLLIN, 0};
    const int r = ::poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(h.Fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the helper closed its end; both that and an error end the wait early.
    if (n <= 0) return false;
    h.Pending.append(buf, size_t(n));
  }
}

// Sends one command and waits for its answer ("ok ..." or "fail ...");
// a helper that does not answer is ended. The answer's text after the
// first word goes to Reply.
bool Command(const std::string& Line, std::string* Reply = nullptr) {
  // Line must not contain a newline, which would end the command early; callers pass free text
  // through EscapeWaitLine.
  THelper& h = Helper();
  if (h.Fd < 0) return false;
  const std::string data = Line + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns writing to an ended helper into an error return; otherwise SIGPIPE would
    // by default end this process. The loop handles partial sends.
    const ssize_t n = ::send(h.Fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      DropHelper();
      return false;
    }
    sent += size_t(n);
  }
  std::string answer;
  // The helper is dropped after a timeout because a late answer would be taken for the answer to
  // the next command.
  if (!ReadLine(answer, h.Answered ? AnswerTimeoutMs : FirstAnswerTimeoutMs)) {
    DropHelper();
    return false;
  }
  h.Answered = true;
  const size_t space = answer.find(' ');
  const std::string word = answer.substr(0, space);
  // Filled for a "fail" answer as well: "ok 1 2" gives "1 2", a bare "ok" gives an empty text. It
  // stays untouched when no answer came.
  if (Reply) *Reply = space == std::string::npos ? std::string() : answer.substr(space + 1);
  return word == "ok";
}

void SendNumber(const char* Key, long long Value) { Command(std::string(Key) + " " + std::to_string(Value)); }

bool StartHelper() {
  const std::string program = HelperProgram();
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) return false;
  int sv[2];
  // Close-on-exec keeps both ends out of other programs started by this process. The dup2 copies
  // on descriptors 0 and 1 do not carry the flag, so the helper talks through its standard input
  // and output.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  const TSharedState& s = State();
  std::vector<std::string> args = {program,
                                   "--caption", CutText(s.Caption),
                                   "--description", CutText(s.Description),
                                   "--mode", std::to_string(int(s.Mode)),
                                   "--marquee-time", std::to_string(s.MarqueeTime),
                                   "--min", std::to_string(s.Min),
                                   "--max", std::to_string(s.Max),
                                   "--position", std::to_string(s.Position)};
  if (!s.ImageFileName.empty()) {
    args.push_back("--image");
    args.push_back(s.ImageFileName);
  }
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must be complete before this loop; a later
  // push_back could move them.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  // With our copy of the helper's end closed above, a read reports the end once the helper is
  // gone. posix_spawn returns its error as a value, not in errno.
  if (rc != 0) {
    ::close(sv[0]);
    return false;
  }
  // Success means the process was started, not that its window is up; the first command waits for
  // that with the longer timeout.
  Helper() = THelper{pid, sv[0], {}, false};
  return true;
}

}  // namespace

TWaitFormUndefinedTime::TWaitFormUndefinedTime(const std::string& aFormCaption, const std::string& aFormDescription,
                                               uintptr_t aParentHandle, TWaitFormMode aFormMode) {
  // Sets the shared state and sends nothing; the window appears with Show.
  TSharedState& s = State();
  s.ParentHandle = aParentHandle;
  s.Caption = aFormCaption;
  s.Description = aFormDescription;
  s.MarqueeTime = 8;
  s.Min = 0;
  s.Max = 100;
  s.Position = 0;
  s.Mode = aFormMode;
}

TWaitFormUndefinedTime::~TWaitFormUndefinedTime() {
  // Keeps WaitFormProgressCallback from reaching a destroyed form.
  if (CurrentWaitForm == this) CurrentWaitForm = nullptr;
  if (Helper().Pid) Close();
}

void TWaitFormUndefinedTime::Show() {
  if (Helper().Pid) return;  // one wait window at a time
  if (!WaitWindowScreenAvailable || !WaitWindowScreenAvailable()) return;
  // The result is ignored on purpose of the callers' flow: without a helper the form's methods
  // still work on the state.
  StartHelper();
}

void TWaitFormUndefinedTime::Close() {
  if (!Helper().Pid) return;
  // The helper answers and ends; one that has not shown its window yet
  // ends without showing it.
  Command("close");
  DropHelper();
}

void TWaitFormUndefinedTime::SetFormMode(bool aSetMarqueeMode, int aMinPBPos, int aMaxPBPos, int aPBPos) {
  // The range and position go out before the mode, so they are in place when the window switches
  // to the normal bar. In marquee mode the three numbers are ignored.
  if (!aSetMarqueeMode) {
    SetProgressBarMin(aMinPBPos);
    SetProgressBarMax(aMaxPBPos);
    SetProgressBarPosition(aPBPos);
  }
  SetMarquee(aSetMarqueeMode);
}

void TWaitFormUndefinedTime::DoShowCurrentPercent(int aPercentDone, const std::string& AMessageCaption) {
  const TSharedState& s = State();
  // Widened first, since Max - Min may not fit in an int. With a range of 0 to 50, 25 percent is
  // 12.5 and gives position 12, while 35 percent is 17.5 and gives 18. The percentage is not
  // clamped.
  const long long span = (long long)s.Max - s.Min;
  // The default rounding of the floating-point environment: halves to even.
  const double offset = std::nearbyint(double(span) / 100 * aPercentDone);
  DoShowCurrentPosition(int(s.Min + (long long)offset), AMessageCaption);
}

void TWaitFormUndefinedTime::DoShowCurrentPosition(int aCurrentPosition, const std::string& AMessageCaption) {
  SetProgressBarPosition(aCurrentPosition);
  // An empty or unchanged text is not sent, which saves waiting for an answer on each progress
  // step.
  if (!AMessageCaption.empty() && AMessageCaption != State().Description) SetFormDescription(AMessageCaption);
}

void TWaitFormUndefinedTime::PushData() {
  const TSharedState& s = State();
  // The values are given by position, so their order has to match the fields of TWaitFormData. The
  // stack belongs to the form, though the state it saves is shared.
  fsStack.push_back({s.Caption, s.Description, s.Mode, s.MarqueeTime, s.Min, s.Max, s.Position});
}

void TWaitFormUndefinedTime::PopData() {
  if (fsStack.empty()) return;
  // Copied before the pop destroys the entry. Restoring through the setters updates both the state
  // and an open window; without a matching PushData the call does nothing.
  const TWaitFormData d = fsStack.back();
  fsStack.pop_back();
  SetFormCaption(d.fFormCaption);
  SetFormDescription(d.fFormDescription);
  SetMarqueeTime(d.fMarqueeTime);
  SetProgressBarMin(d.fProgressBarMin);
  SetProgressBarMax(d.fProgressBarMax);
  SetProgressBarPosition(d.fProgressBarPosition);
  SetMarquee(d.fFormMode == fmMarquee);
}

std::string TWaitFormUndefinedTime::FormCaption() const { return State().Caption; }
void TWaitFormUndefinedTime::SetFormCaption(const std::string& Value) {
  // The state keeps the full text and the window gets the cut one, so PushData and PopData lose
  // nothing.
  State().Caption = Value;
  Command("caption " + EscapeWaitLine(CutText(Value)));
}

std::string TWaitFormUndefinedTime::FormDescription() const { return State().Description; }
void TWaitFormUndefinedTime::SetFormDescription(const std::string& Value) {
  State().Description = Value;
  Command("description " + EscapeWaitLine(CutText(Value)));
}

TWaitFormMode TWaitFormUndefinedTime::FormMode() const { return State().Mode; }
void TWaitFormUndefinedTime::SetMarquee(bool Value) {
  State().Mode = Value ? fmMarquee : fmNormal;
  // Sends the enumerator's number, the same form StartHelper uses for "--mode".
  SendNumber("mode", int(State().Mode));
}

int TWaitFormUndefinedTime::MarqueeTime() const { return State().MarqueeTime; }
void TWaitFormUndefinedTime::SetMarqueeTime(int Value) {
  State().MarqueeTime = Value;
  SendNumber("marquee-time", Value);
}

// The range travels whole: the window takes 32-bit bounds.
int TWaitFormUndefinedTime::ProgressBarMin() const { return State().Min; }
void TWaitFormUndefinedTime::SetProgressBarMin(int Value) {
  State().Min = Value;
  SendNumber("min", Value);
}

int TWaitFormUndefinedTime::ProgressBarMax() const { return State().Max; }
void TWaitFormUndefinedTime::SetProgressBarMax(int Value) {
  State().Max = Value;
  SendNumber("max", Value);
}

int TWaitFormUndefinedTime::ProgressBarPosition() const { return State().Position; }
void TWaitFormUndefinedTime::SetProgressBarPosition(int Value) {
  State().Position = Value;
  SendNumber("position", Value);
}

std::string TWaitFormUndefinedTime::ImageFileName() const { return State().ImageFileName; }
void TWaitFormUndefinedTime::SetImageFileName(const std::string& Value) {
  State().ImageFileName = Value;
  // Not cut like the caption and the description, since a shortened path would name another file.
  Command("image " + EscapeWaitLine(Value));
}

// Zero when no helper is running.
int TWaitFormUndefinedTime::HelperProcessId() { return int(Helper().Pid); }

std::string TWaitFormUndefinedTime::WindowState() {
  std::string reply;
  // An empty result may mean no helper, a failed command or an "ok" without text.
  if (!Command("state", &reply)) return {};
  return reply;
}

// The helper receives the file name, not data; true means it answered "ok".
bool TWaitFormUndefinedTime::WindowPicture(const std::string& FileName) { return Command("picture " + EscapeWaitLine(FileName)); }

void WaitFormProgressCallback(int Position, TWaitFormUndefinedTime* Form) {
  // Does nothing when neither Form nor CurrentWaitForm is set, so it can be called without a wait
  // window.
  if (!Form) Form = CurrentWaitForm;
  if (Form) Form->SetProgressBarPosition(Position);
}

}  // namespace zq::base
