/*
 * Publishes the recent models in two stages. TRecentModelJumpList turns its paths into tasks of a
 * TJumpList; TJumpList::Commit groups the items by category and hands them as plain TJumpObject
 * records to a backend. The desktop backend only gathers what it gets, in fLinks and fRecentPaths,
 * and writes its files in CommitList, so BeginList has to empty both lists before each new round.
 * The helpers for quoting must mirror each other: the arguments that Rebuild encloses in quotes
 * are taken apart by TaskArguments and quoted again by DesktopExecLine.
 */
#include "platform/ui/JumpList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace zq::ui {

namespace {

const QString BookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString MimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool HasControlCharacter(const std::string& s) {
  // The cast matters where char is signed: the bytes of a UTF-8 letter beyond ASCII would be
  // negative there and count as control characters.
  return std::any_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

// A value of the string type of a desktop file: the backslash escaped (the
// only escape a value without control characters needs).
std::string DesktopString(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\\') r += '\\';
    r += c;
  }
  return r;
}

std::string ProgramOfThisProcess() {
  // With the error code the read does not throw; a failure gives an empty string.
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

void WriteWhole(QSaveFile& f, const QByteArray& Data, const std::string& Name) {
  // Until commit renames the temporary file over the target, the old file stands; the exception
  // leaves before that, or after a commit that failed.
  if (f.write(Data) != Data.size() || !f.commit())
    throw EJumpListError("The file " + Name + " cannot be written: " + f.errorString().toStdString());
}

bool SameCategoryOrder(const std::string& a, const std::string& b) {
  const QString qa = Q(a), qb = Q(b);
  const int c = QString::compare(qa, qb, Qt::CaseInsensitive);
  // Names that differ only in case are ordered by their bytes. Without this, "a", "A", "a" could
  // stay in that order after sorting, and std::unique in Commit, which drops only neighbours,
  // would leave "a" twice.
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string ShortPathTitle(const std::string& Path) {
  if (Path.size() < 4) return Path;
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::vector<std::string> TaskArguments(const std::string& Arguments) {
  std::vector<std::string> args;
  // This is the form that TRecentModelJumpList::Rebuild makes, so a path with blanks, or with a
  // quote inside, comes back as one unchanged argument.
  if (Arguments.size() >= 2 && Arguments.front() == '"' && Arguments.back() == '"') {
    args.push_back(Arguments.substr(1, Arguments.size() - 2));
    return args;
  }
  std::string cur;
  // The flag any tells an empty quoted argument from no argument: a "" b gives three arguments,
  // the second empty, while a run of several blanks adds none. A quote left open groups up to the
  // end of the text.
  bool quoted = false, any = false;
  for (char c : Arguments) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) args.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) args.push_back(cur);
  return args;
}

bool DesktopExecLine(const std::vector<std::string>& Args, std::string& Line) {
  Line.clear();
  for (const std::string& a : Args) {
    // Line may already hold the arguments before this one, so a caller must not use it after
    // false.
    if (HasControlCharacter(a)) return false;
    std::string q = "\"";
    for (char c : a) {
      // Two layers of escapes are applied, this one for the quoted argument and DesktopString
      // below for the value as a whole. The argument a$b becomes "a\$b" here and "a\\$b" in the
      // file; a single backslash ends up as four.
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
      if (c == '%') q += '%';
      q += c;
    }
    q += '"';
    if (!Line.empty()) Line += ' ';
    Line += q;
  }
  Line = DesktopString(Line);
  return true;
}

// ---------------------------------------------------------------- the desktop backend

TDesktopJumpListBackend::TDesktopJumpListBackend(std::string DataHome) : fDataHome(std::move(DataHome)) {}

std::string TDesktopJumpListBackend::DesktopFileName() const {
  std::string home = fDataHome;
  if (home.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over and HOME is used instead, as the XDG base directory
    // rules ask.
    if (xdg && *xdg == '/') home = xdg;
    else if (const char* h = std::getenv("HOME")) home = std::string(h) + "/.local/share";
  }
  return home + "/applications/" + (fAppID.empty() ? std::string("zqrun") : fAppID) + ".desktop";
}

std::string TDesktopJumpListBackend::RecentFileName() const {
  std::string home = fDataHome;
  if (home.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') home = xdg;
    else if (const char* h = std::getenv("HOME")) home = std::string(h) + "/.local/share";
  }
  return home + "/recently-used.xbel";
}

void TDesktopJumpListBackend::SetAppID(const std::string& AppID) {
  // The name of a desktop file: letters, digits, '-', '_' and '.'.
  const bool valid = !AppID.empty() && std::all_of(AppID.begin(), AppID.end(), [](char c) {
    // Without the cast a negative char would be outside the range isalnum accepts. The slash is
    // refused, so the name cannot lead out of the applications folder; after a refusal the former
    // fAppID stays in force.
    return std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == '.';
  });
  if (!valid) throw EJumpListError("\"" + AppID + "\" cannot name a desktop file");
  fAppID = AppID;
}

void TDesktopJumpListBackend::BeginList() {
  // The application ID is kept: SetAppID comes before this call in a commit.
  fLinks.clear();
  fRecentPaths.clear();
}

void TDesktopJumpListBackend::AppendKnownCategory(TKnownCategory Category, const std::vector<std::string>& Documents) {
  if (Category != kcRecent) return;  // frequency has nothing to stand for
  // A path already gathered keeps its first place. CommitList relies on paths being held once: its
  // search marks the first equal entry as found, so a repeated one would be written as a second
  // bookmark.
  for (const std::string& d : Documents)
    if (!d.empty() && std::find(fRecentPaths.begin(), fRecentPaths.end(), d) == fRecentPaths.end())
      fRecentPaths.push_back(d);
}

void TDesktopJumpListBackend::Add(const std::vector<TJumpObject>& Objects) {
  // Separators and links without a title match neither branch and fall away, since neither file
  // can show them.
  for (const TJumpObject& o : Objects) {
    if (o.Kind == TJumpObject::jkLink && !o.Title.empty())
      fLinks.push_back(o);
    else if (o.Kind == TJumpObject::jkPath &&
             std::find(fRecentPaths.begin(), fRecentPaths.end(), o.Path) == fRecentPaths.end())
      fRecentPaths.push_back(o.Path);
  }
}

void TDesktopJumpListBackend::AddUserTasks(const std::vector<TJumpObject>& Objects) { Add(Objects); }

void TDesktopJumpListBackend::AppendCategory(const std::string&, const std::vector<TJumpObject>& Objects) {
  Add(Objects);
}

void TDesktopJumpListBackend::CommitList() {
  const std::string appID = fAppID.empty() ? std::string("zqrun") : fAppID;
  // The program is taken from MainProgram, else from the first link that names one, else from the
  // running executable. Both the desktop file's main entry and the bookmarks use it.
  std::string program = MainProgram;
  if (program.empty())
    for (const TJumpObject& l : fLinks)
      if (!l.ApplicationPath.empty()) {
        program = l.ApplicationPath;
        break;
      }
  if (program.empty()) program = ProgramOfThisProcess();

  // ---- the desktop file
  std::string actions, groups;
  int n = 0;
  for (const TJumpObject& l : fLinks) {
    // A link that cannot be written is left out and the others still go through; only a bad main
    // program makes the commit fail.
    if (HasControlCharacter(l.Title) || HasControlCharacter(l.IconPath)) continue;
    std::vector<std::string> args{l.ApplicationPath};
    for (const std::string& a : TaskArguments(l.Arguments)) args.push_back(a);
    std::string exec;
    if (l.ApplicationPath.empty() || !DesktopExecLine(args, exec)) continue;
    // The number grows only for links that passed the checks: of three links with an unusable
    // second one, the ids are model1 and model2. The same id has to stand in the Actions list and
    // in its group's heading.
    const std::string id = "model" + std::to_string(++n);
    actions += id + ";";
    groups += "\n[Desktop Action " + id + "]\nName=" + DesktopString(l.Title) + "\nExec=" + exec + "\n";
    if (l.IconIndex != -1 && !l.IconPath.empty()) groups += "Icon=" + DesktopString(l.IconPath) + "\n";
  }
  std::string mainExec;
  // This is checked before either file is touched, so a failure here leaves both as they were.
  if (!DesktopExecLine({program}, mainExec)) throw EJumpListError("The program path " + program + " is not usable");
  // The %f is added after the quoting on purpose: DesktopExecLine would double its percent sign
  // and turn the placeholder into plain text.
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.4\nName=" + DesktopString(DisplayName) +
                     "\nExec=" + mainExec + " %f\nMimeType=inode/directory;\nTerminal=false\n" +
                     "Categories=Science;Engineering;\n";
  if (!actions.empty()) text += "Actions=" + actions + "\n";
  text += groups;

  const std::string desktop = DesktopFileName();
  const QString desktopDir = QFileInfo(Q(desktop)).absolutePath();
  if (!QDir().mkpath(desktopDir))
    throw EJumpListError("The folder " + desktopDir.toStdString() + " cannot be made");
  {
    QSaveFile f(Q(desktop));
    if (!f.open(QIODevice::WriteOnly))
      throw EJumpListError("The file " + desktop + " cannot be written: " + f.errorString().toStdString());
    // Set before the commit, so the file has these permissions when it takes its final name.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadOther);
    WriteWhole(f, QByteArray::fromStdString(text), desktop);
  }

  // ---- the recently-used list
  if (fRecentPaths.empty()) return;
  const std::string recent = RecentFileName();
  // The format gives milliseconds and the fixed zeros fill them up to microseconds: 5 ms is
  // written as .005000Z.
  const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz000Z"));
  // The single quotes belong to the attribute's value and enclose the program together with its
  // %u.
  const QString exec = QStringLiteral("'") + Q(program) + QStringLiteral(" %u'");
  std::vector<QString> hrefs;
  for (const std::string& p : fRecentPaths) hrefs.push_back(QUrl::fromLocalFile(Q(p)).toString(QUrl::FullyEncoded));
  std::vector<bool> found(hrefs.size(), false);

  auto writeApplication = [&](QXmlStreamWriter& w) {
    w.writeStartElement(BookmarkNs, QStringLiteral("application"));
    w.writeAttribute(QStringLiteral("name"), Q(appID));
    w.writeAttribute(QStringLiteral("exec"), exec);
    // The entry is always made new; the count of the one it replaces is not carried over.
    w.writeAttribute(QStringLiteral("modified"), now);
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEndElement();
  };
  auto writeBookmark = [&](QXmlStreamWriter& w, size_t i) {
    QMimeDatabase mimes;
    w.writeStartElement(QStringLiteral("bookmark"));
    w.writeAttribute(QStringLiteral("href"), hrefs[i]);
    w.writeAttribute(QStringLiteral("added"), now);
    w.writeAttribute(QStringLiteral("modified"), now);
    w.writeAttribute(QStringLiteral("visited"), now);
    w.writeStartElement(QStringLiteral("info"));
    w.writeStartElement(QStringLiteral("metadata"));
    w.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    w.writeEmptyElement(MimeNs, QStringLiteral("mime-type"));
    // The attribute still goes to the empty mime-type element above, whose tag the writer closes
    // only with the next element.
    w.writeAttribute(QStringLiteral("type"), mimes.mimeTypeForFile(Q(fRecentPaths[i])).name());
    w.writeStartElement(BookmarkNs, QStringLiteral("applications"));
    writeApplication(w);
    w.writeEndElement();  // applications
    w.writeEndElement();  // metadata
    w.writeEndElement();  // info
    w.writeEndElement();  // bookmark
  };

  // The new list is built whole in memory, so an exception on the way leaves the file on disk
  // untouched.
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(2);
  QFile old(Q(recent));
  if (old.exists()) {
    if (!old.open(QIODevice::ReadOnly))
      throw EJumpListError("The recently-used list " + recent + " cannot be read: " + old.errorString().toStdString());
    const QByteArray data = old.readAll();
    old.close();
    // First a whole read: a list that does not parse is left untouched.
    {
      QXmlStreamReader check(data);
      while (!check.atEnd()) check.readNext();
      if (check.hasError() || check.tokenType() != QXmlStreamReader::EndDocument)
        throw EJumpListError("The recently-used list " + recent + " cannot be read: " +
                             check.errorString().toStdString() + " (line " +
                             std::to_string(check.lineNumber()) + ")");
    }
    QXmlStreamReader r(data);
    // The root has depth 1 and its direct children depth 2. Only bookmarks at depth 2 are matched;
    // one nested deeper is copied like any other element.
    int depth = 0;
    int ours = -1;          // the bookmark of ours being copied (its index)
    bool inApps = false;    // within that bookmark's applications
    int skipDepth = -1;     // an application of ours being dropped
    bool sawRoot = false;
    while (!r.atEnd()) {
      r.readNext();
      const auto t = r.tokenType();
      if (t == QXmlStreamReader::StartElement) {
        // Counted before the test for skipping, because the end tags inside a dropped element are
        // counted too.
        ++depth;
        if (skipDepth >= 0) continue;
        if (depth == 1) sawRoot = true;
        if (depth == 2 && r.name() == QLatin1String("bookmark")) {
          const QString href = r.attributes().value(QStringLiteral("href")).toString();
          auto it = std::find(hrefs.begin(), hrefs.end(), href);
          ours = it == hrefs.end() ? -1 : int(it - hrefs.begin());
          if (ours >= 0) found[size_t(ours)] = true;
        }
        if (ours >= 0 && r.namespaceUri() == BookmarkNs && r.name() == QLatin1String("applications")) inApps = true;
        // Only this program's old entry is dropped, with all it contains; the entries of other
        // programs in the same bookmark are copied.
        if (inApps && r.namespaceUri() == BookmarkNs && r.name() == QLatin1String("application") &&
            r.attributes().value(QStringLiteral("name")) == Q(appID)) {
          skipDepth = depth;
          continue;
        }
        w.writeCurrentToken(r);
      } else if (t == QXmlStreamReader::EndElement) {
        // closing is the depth of the element that ends, so it equals the value its start tag had:
        // 2 for a bookmark, 1 for the root.
        const int closing = depth--;
        if (skipDepth >= 0) {
          if (closing == skipDepth) skipDepth = -1;
          continue;
        }
        // The fresh entry goes in just before the end tag, behind the other programs' entries.
        if (inApps && r.namespaceUri() == BookmarkNs && r.name() == QLatin1String("applications")) {
          writeApplication(w);
          inApps = false;
        }
        if (closing == 2 && r.name() == QLatin1String("bookmark")) ours = -1;
        // Paths the old list did not have are added as its last bookmarks; this has to happen
        // before the root's end tag is written below.
        if (closing == 1)
          for (size_t i = 0; i < hrefs.size(); ++i)
            if (!found[i]) writeBookmark(w, i);
        w.writeCurrentToken(r);
      } else if (t == QXmlStreamReader::Characters) {
        // The writer's auto formatting makes its own line breaks and indents, so the old ones are
        // dropped rather than added to them.
        if (skipDepth >= 0 || r.isWhitespace()) continue;
        w.writeCurrentToken(r);
      } else if (t != QXmlStreamReader::Invalid) {
        if (skipDepth >= 0) continue;
        w.writeCurrentToken(r);
      }
    }
    if (!sawRoot) throw EJumpListError("The recently-used list " + recent + " holds no list");
  } else {
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("xbel"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // Declared once on the root, so that the elements of every bookmark can use these prefixes.
    w.writeNamespace(BookmarkNs, QStringLiteral("bookmark"));
    w.writeNamespace(MimeNs, QStringLiteral("mime"));
    for (size_t i = 0; i < hrefs.size(); ++i) writeBookmark(w, i);
    w.writeEndElement();
    w.writeEndDocument();
  }

  const QString recentDir = QFileInfo(Q(recent)).absolutePath();
  if (!QDir().mkpath(recentDir)) throw EJumpListError("The folder " + recentDir.toStdString() + " cannot be made");
  QSaveFile f(Q(recent));
  if (!f.open(QIODevice::WriteOnly))
    throw EJumpListError("The file " + recent + " cannot be written: " + f.errorString().toStdString());
  // Unlike the desktop file, the list of the user's documents is readable by its owner only.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  WriteWhole(f, out, recent);
}

// ---------------------------------------------------------------- the list

TJumpList::TJumpList(std::unique_ptr<TJumpListBackend> Backend) : fBackend(std::move(Backend)) {
  if (!fBackend) fBackend = std::make_unique<TDesktopJumpListBackend>();
}

TJumpList::~TJumpList() = default;

void TJumpList::Clear() { FItems.clear(); }

void TJumpList::Apply() { Commit(); }

void TJumpList::Commit() {
  TJumpListBackend& b = *fBackend;
  // With an empty FAppID the backend keeps the ID it had before.
  if (!FAppID.empty()) b.SetAppID(FAppID);
  b.BeginList();
  if (FShowFrequent) b.AppendKnownCategory(kcFrequent, {});
  if (FShowRecent) b.AppendKnownCategory(kcRecent, FRecentDocuments);
  std::vector<std::string> categories;
  for (const auto& item : FItems) categories.push_back(item->CustomCategory);
  // The empty name sorts first, which is what puts AddUserTasks before every AppendCategory.
  std::sort(categories.begin(), categories.end(), SameCategoryOrder);
  categories.erase(std::unique(categories.begin(), categories.end()), categories.end());
  for (const std::string& category : categories) {
    std::vector<TJumpObject> objects;
    // Going through all items again for each category keeps their order in FItems within it.
    for (const auto& item : FItems) {
      if (item->CustomCategory != category) continue;
      TJumpObject o;
      if (auto* task = dynamic_cast<TJumpTask*>(item.get())) {
        // A task without a title serves as a separator among the user tasks, but is dropped from a
        // named category.
        if (task->Title.empty() && !category.empty()) continue;
        o.Kind = task->Title.empty() ? TJumpObject::jkSeparator : TJumpObject::jkLink;
        o.ApplicationPath = task->ApplicationPath;
        o.WorkingDirectory = task->WorkingDirectory;
        o.Arguments = task->Arguments;
        o.IconIndex = task->IconResourceIndex;
        if (o.IconIndex != -1) o.IconPath = task->IconResourcePath;
        o.Description = task->Description;
        o.Title = task->Title;
      } else if (auto* path = dynamic_cast<TJumpPath*>(item.get())) {
        // A path without an extension names no document.
        if (path->Path.empty() || std::filesystem::path(path->Path).extension().empty()) continue;
        o.Kind = TJumpObject::jkPath;
        o.Path = path->Path;
      } else {
        o.Kind = TJumpObject::jkSeparator;
      }
      objects.push_back(std::move(o));
    }
    // A category whose items were all left out makes no call to the backend.
    if (objects.empty()) continue;
    if (category.empty())
      b.AddUserTasks(objects);
    else
      b.AppendCategory(category, objects);
  }
  b.CommitList();
}

// ---------------------------------------------------------------- recent models

void TRecentModelJumpList::AddRecentPath(std::string Path) {
  // Done before the search, so "/m/arm/" and "/m/arm" count as the same path; it also keeps
  // ShortPathTitle from returning an empty title.
  if (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  if (!FRecentPaths) return;
  // A path already held keeps its place and is not moved to the newest end; nothing is published
  // again.
  if (std::find(FRecentPaths->begin(), FRecentPaths->end(), Path) != FRecentPaths->end()) return;
  FRecentPaths->push_back(Path);
  // Registered before Rebuild, so that the commit it makes already includes the document when
  // FShowRecent is set.
  if (FJumpList && std::find(FJumpList->FRecentDocuments.begin(), FJumpList->FRecentDocuments.end(), Path) ==
                       FJumpList->FRecentDocuments.end())
    FJumpList->FRecentDocuments.push_back(Path);
  Rebuild();
}

void TRecentModelJumpList::Rebuild() {
  if (!FRecentPaths || !FJumpList) return;
  // This frees every item of the jump list, including those put there by other code.
  FJumpList->Clear();
  size_t first = 0;
  // With five paths and a capacity of 3, first is 2 and the tasks are made from indices 2 to 4,
  // the oldest of them first.
  if (FCapacity > 0 && FRecentPaths->size() > size_t(FCapacity)) first = FRecentPaths->size() - size_t(FCapacity);
  for (size_t i = first; i < FRecentPaths->size(); ++i) {
    const std::string& p = (*FRecentPaths)[i];
    auto task = std::make_unique<TJumpTask>();
    task->Title = ShortPathTitle(p);
    task->ApplicationPath = FApplicationPath;
    task->Arguments = "\"" + p + "\"";
    task->CustomCategory = FCategory;
    task->Description = p;
    FJumpList->FItems.push_back(std::move(task));
  }
  try {
    FJumpList->Apply();
  } catch (...) {
    // A jump list that cannot be published never disturbs its owner.
  }
}

}  // namespace zq::ui
