#!/usr/bin/env python3
"""Lists the hooks that only tests fill and the windows that only tests make.

The layers are joined by std::function hooks whose empty value does nothing;
a hook that the program's own code never fills is a behaviour a person never
gets, however well its tests (which fill it themselves) pass. The same holds
for a form or window class that only tests create. This developer's tool
reads the sources (it compiles nothing) and prints both lists. It is a
heuristic: read what it prints, and read the code before you believe a line
of it. With --check the test suite runs it as a gate on the hooks: a hook
that no installer fills and whose declaration does not say why fails it.

Usage:
  tools/hook-audit.py [--all] [--forms-only | --hooks-only] [--check] [PATH_PREFIX ...]

  PATH_PREFIX  keep only findings declared below these folders or files
               (e.g. "forms/ shell/editor linan/")
  --check      list the hooks only, and exit with status 1 when one of them
               is listed (the test suite runs it so)
  --all        also list the hooks whose declaration says why they stay
               empty (see "Explained" below), marked "explained"

What counts as a hook: a std::function, or an alias of one ("using TX =
std::function<...>", also a class's own alias), declared in a header as a
data member of a class or struct, as a static member, or as a variable at
namespace scope. Arrays of them (std::array<std::function<...>, N>) count;
other containers of them (queues of scripts, lists of saved handlers) do
not.

What counts as filling a hook, in production code (every folder but
"tests", "testing", "fuzz" and "bench"):
  - an assignment "X.Hook =", "X->Hook =", "C::Hook =", "Hook =",
    "X.Hook[i] =" or std::exchange(X.Hook, ...) in a file that sees the
    hook's header (includes it, directly or through other headers, or is
    its .cpp);
  - for a member, the receiver X is resolved where the file makes that
    possible: a table instance (a variable of the table's type, or a
    function returning a reference to one, e.g. "LinFormHooks()"), "this"
    or a bare name inside a method of the class or of a class derived from
    it, or a variable whose type the same file (or its .h/.cpp pair)
    declares ("TFoo* f", "f = new TFoo", "auto* f = new TFoo",
    "make_unique<TFoo>", "auto& h = LinFormHooks()"). A receiver of another
    class that also has a member of that name does not fill this one; a
    receiver that cannot be resolved fills every class with a member of
    that name that the file sees;
  - a constructor's initialiser list naming the member ("fHeight(Height)");
  - a brace list that makes an object of the class ("TTable t{a, b}",
    "Table() = {a, b}", "TTable{a, b}", "SetTable({a, b})" for a function
    declared to take a TTable): it fills as many members, in their order of
    declaration, as it has items;
  - a default member initialiser or a definition with a value ("= [...]
    {...}", "= SomeFunction") at the declaration or, for a global, in a .cpp.
  A struct without constructors and without a table instance whose name the
  production code uses is taken as filled by aggregate initialisation in
  calls ("v.push_back({e, Field})"), which the tool does not follow.

Explained: a hook whose declaration says why the program leaves it empty is
listed only with --all: the comment lines right above the declaration (the
declaration "T a, b;" shares them), the comment on its own line, or for a
member the comment above its class. The comment must say so in words this
tool finds: "left empty", "leaves it empty", "stays empty", "empty on
purpose", "nothing on purpose", "only tests", "tests fill", "test seam",
"for tests". A comment above a group of declarations on lines of their own
counts only for the first.

Form classes: a class deriving (through any chain) from the windowing
layer's TCustomForm, or whose name ends in "Frame"/"Frm" and that derives
from TWinControl. It counts as created in production by "new TX",
"make_unique<TX>"/"make_shared<TX>", "TX name(...)"/"TX name;" in a
function, a class reference ("TX::StaticClass()", "Factory<TX>()": the
class's virtual constructor makes it), or by the creation of a class derived
from it.

Output: tab-separated lines: kind, file, line, name, what, then the number of
test files that fill or create it:
  hook  forms/DataForm.h  384  TDataListForm::OnAddElement  member  tests=0
  form  linan/ui/Foo.h    20   TFooForm  TForm  tests=2
"""

import bisect
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

EXPLAINED_WORDS = (
    "left empty", "leaves it empty", "leave it empty", "stays empty", "stay empty", "empty on purpose",
    "nothing on purpose", "only tests", "tests fill", "test seam", "for tests",
)
SKIP_STATEMENT = re.compile(r"^\s*(using|typedef|friend|enum|static_assert|template|namespace|class|struct|union)\b")


def is_test_path(path):
    parts = path.split("/")
    return any(p in ("tests", "testing") for p in parts) or parts[0] in ("fuzz", "bench")


def list_sources():
    out = subprocess.run(["git", "ls-files", "*.h", "*.hpp", "*.cpp", "*.cc", "*.inc"], cwd=ROOT,
                         capture_output=True, text=True, check=True).stdout.split()
    return [p for p in out if os.path.isfile(os.path.join(ROOT, p))]


STRIP_RE = re.compile(
    r"//[^\n]*"
    r"|/\*.*?\*/"
    r'|(?<![\w])R"([^(\s]{0,16})\(.*?\)\1"'
    r'|"(?:\\.|[^"\\\n])*"'
    r"|(?<![0-9A-Fa-f])'(?:\\.|[^'\\\n])*'"
    r"|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*",
    re.S | re.M)


def strip_code(text):
    """Comments and the contents of literals become spaces; newlines stay, so
    offsets and line numbers are those of the file. Preprocessor lines go too."""
    def blank(m):
        t = m.group(0)
        if t[0] in "\"'R" and len(t) >= 2:
            return t[0] + re.sub(r"[^\n]", " ", t[1:-1]) + t[-1]
        return re.sub(r"[^\n]", " ", t)
    return STRIP_RE.sub(blank, text)


def balanced(code, pos, open_ch, close_ch, stop=""):
    """Offset after the close_ch matching the open_ch at pos, or -1."""
    depth = 0
    for i in range(pos, len(code)):
        c = code[i]
        if c == open_ch:
            depth += 1
        elif c == close_ch:
            depth -= 1
            if depth == 0:
                return i + 1
        elif c in stop:
            return -1
    return -1


def drop_templates(text):
    """The text with every balanced <...> argument list removed."""
    out, depth = [], 0
    for i, c in enumerate(text):
        if c == "<" and not (i + 1 < len(text) and text[i + 1] in "<=") and not (i > 0 and text[i - 1] in "<"):
            depth += 1
            continue
        if c == ">" and depth > 0 and not (i > 0 and text[i - 1] == "-"):
            depth -= 1
            continue
        if depth == 0:
            out.append(c)
    return "".join(out)


def split_top(text, sep=","):
    """The items of text split at sep outside (), [], {} and <>."""
    items, depth, cur = [], 0, []
    for c in text:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == sep and depth == 0:
            items.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    if "".join(cur).strip():
        items.append("".join(cur))
    return [x for x in items if x.strip()]


def split_declarators(text):
    """The declarators of a declaration: its text split at the commas that
    lie outside (), [], {} and template argument lists."""
    items, depth, angle, cur = [], 0, 0, []
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "<" and depth == 0 and not text[i + 1:i + 2] in ("<", "="):
            angle += 1
        elif c == ">" and depth == 0 and angle > 0 and text[i - 1:i] != "-":
            angle -= 1
        if c == "," and depth == 0 and angle == 0:
            items.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    items.append("".join(cur))
    return [x for x in items if x.strip()]


class Source:
    def __init__(self, path):
        self.path = path
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            self.text = f.read()
        self.code = strip_code(self.text)
        self.lines = self.text.split("\n")
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", self.text)]
        self._parse_scopes()

    @property
    def tokens(self):
        if not hasattr(self, "_tokens"):
            self._tokens = set(re.findall(r"\w+", self.code))
        return self._tokens

    def line_of(self, offset):
        return bisect.bisect_right(self.line_starts, offset)

    def _parse_scopes(self):
        """Each brace pair: [open, close, kind, name, head, parent]; kind is
        namespace, class or other; an "other" scope's name is the class of
        the method it is the body of ("C::f(...) {")."""
        code = self.code
        stack, scopes = [], []
        last_stop = 0
        paren = 0
        for m in re.finditer(r"[{};()]", code):
            ch, pos = m.group(), m.start()
            if ch == "(":
                paren += 1
                continue
            if ch == ")":
                paren = max(0, paren - 1)
                continue
            if ch == "{":
                head = code[last_stop:pos].strip()
                kind, name = "other", ""
                if re.search(r'(^|\s)namespace(\s+[\w:]+)?\s*$', head) or re.search(r'\bextern\s+"\s*"\s*$', head):
                    kind = "namespace"
                elif paren == 0:
                    cm = re.search(r"\b(class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(?:alignas\s*\([^)]*\)\s*)?(\w+)\s*(?:final\s*)?(:[^{;()]*)?$", head)
                    if cm and not re.search(r"\benum\s+(class|struct)\s+\w+\s*(:[^{]*)?$", head) and not re.search(r"[=(,]\s*(class|struct)\s", head):
                        kind, name = "class", cm.group(2)
                    else:
                        fm = re.search(r"(\w+)\s*(?:<[^<>]*>)?\s*::\s*~?\w+\s*\([^{]*$", head)
                        if fm:
                            name = fm.group(1)
                parent = stack[-1] if stack else -1
                scopes.append([pos, len(code), kind, name, head, parent])
                stack.append(len(scopes) - 1)
                last_stop = pos + 1
                paren = 0
            elif ch == "}":
                if stack:
                    scopes[stack.pop()][1] = pos
                last_stop = pos + 1
                paren = 0
            elif paren == 0:
                last_stop = pos + 1
        self.scopes = scopes
        self.opens = [s[0] for s in scopes]

    def enclosing(self, offset):
        """The scopes around offset, outermost first."""
        i = bisect.bisect_left(self.opens, offset) - 1
        while i >= 0 and not (self.scopes[i][0] < offset < self.scopes[i][1]):
            i = self.scopes[i][5]
        chain = []
        while i >= 0:
            chain.append(self.scopes[i])
            i = self.scopes[i][5]
        return list(reversed(chain))

    def in_function(self, offset):
        return any(sc[2] == "other" for sc in self.enclosing(offset))

    def method_class(self, offset):
        """The class whose method (or inline method) the offset is in."""
        enc = self.enclosing(offset)
        for sc in enc:  # the outermost function body
            if sc[2] == "other" and sc[3]:
                return sc[3]
        for sc in reversed(enc):
            if sc[2] == "class":
                return sc[3]
        return ""

    def function_name(self, offset):
        """The name of the outermost function whose body holds offset, or ""
        (a constructor's name is its class's: it is made with its class)."""
        for sc in self.enclosing(offset):
            if sc[2] != "other":
                continue
            fm = re.search(r"(\w+)\s*\([^()]*(?:\([^()]*\)[^()]*)*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->[^{]*)?(?::.*)?$", sc[4], re.S)
            if not fm:
                return ""
            name = fm.group(1)
            if name in ("if", "for", "while", "switch", "catch") or name == sc[3]:
                return ""
            return name
        return ""

    def comment_near(self, line):
        """The comment on line (1-based) and the comment block right above
        it."""
        texts = []
        own = self.lines[line - 1]
        if "//" in own:
            texts.append(own.split("//", 1)[1])
        i = line - 2
        while i >= 0:
            t = self.lines[i].strip()
            if t.startswith(("//", "*", "/*")):
                texts.append(t)
                i -= 1
            else:
                break
        return " ".join(texts)

    def class_statements(self, sc):
        """(offset, text) of the statements directly in class scope sc."""
        code = self.code
        start, end = sc[0] + 1, sc[1]
        out = []
        i, stmt_start, depth = start, start, 0
        while i < end:
            c = code[i]
            if c in "({[":
                depth += 1
            elif c in ")}]":
                depth -= 1
                if c == "}" and depth == 0:
                    # An inline function body or a nested class ends here
                    # (a brace initialiser goes on to its ";").
                    rest = code[i + 1:end].lstrip()
                    text = code[stmt_start:i + 1]
                    if not rest.startswith(";") and not re.search(r"=\s*\[|=\s*\{|\w\s*\{", text.split("(")[0] if "(" in text else text):
                        stmt_start = i + 1
            elif c == ";" and depth == 0:
                out.append((stmt_start, code[stmt_start:i]))
                stmt_start = i + 1
            i += 1
        return out


def main(argv):
    show_all = "--all" in argv
    forms_only = "--forms-only" in argv
    hooks_only = "--hooks-only" in argv
    check = "--check" in argv
    if check:
        hooks_only, show_all = True, False
    unexplained = 0
    prefixes = [a for a in argv if not a.startswith("--")]

    paths = list_sources()
    sources = {p: Source(p) for p in paths}
    pathset = set(paths)
    production = [p for p in paths if not is_test_path(p)]

    # --- includes and what each file sees -------------------------------
    includes = {}
    for p, s in sources.items():
        inc = []
        for m in re.finditer(r'^\s*#\s*include\s*"([^"]+)"', s.text, re.M):
            name = m.group(1)
            cand = os.path.normpath(os.path.join(os.path.dirname(p), name))
            if cand in pathset:
                inc.append(cand)
            elif name in pathset:
                inc.append(name)
        includes[p] = inc
    closure = {}

    def sees(p):
        if p not in closure:
            result, stack = set(), [p]
            while stack:
                q = stack.pop()
                if q in result:
                    continue
                result.add(q)
                stack.extend(includes.get(q, []))
            closure[p] = result
        return closure[p]

    def stem(p):
        return os.path.splitext(p)[0]

    def file_sees(p, header):
        return stem(p) == stem(header) or header in sees(p)

    # --- std::function aliases: namespace-wide ones, and a class's own --------
    ns_aliases, class_aliases = set(), defaultdict(set)
    for s in sources.values():
        for m in re.finditer(r"\busing\s+(\w+)\s*=\s*std::function\s*<|\btypedef\s+std::function\s*<", s.code):
            name = m.group(1)
            if not name:
                end = balanced(s.code, s.code.index("<", m.start()), "<", ">", ";{}")
                am = re.match(r"\s*(\w+)\s*;", s.code[end:]) if end > 0 else None
                if not am:
                    continue
                name = am.group(1)
            owner = next((sc[3] for sc in reversed(s.enclosing(m.start())) if sc[2] == "class"), "")
            (class_aliases[owner] if owner else ns_aliases).add(name)
    changed = True
    while changed:
        changed = False
        for s in sources.values():
            for m in re.finditer(r"\busing\s+(\w+)\s*=\s*(?:\w+::)*(\w+)\s*;", s.code):
                if m.group(2) in ns_aliases and m.group(1) not in ns_aliases:
                    ns_aliases.add(m.group(1))
                    changed = True

    # --- classes, their bases, members and hooks --------------------------------
    bases = defaultdict(set)
    class_header = {}
    members = defaultdict(list)  # class -> member names in order
    has_ctor = defaultdict(bool)
    has_method = defaultdict(bool)
    is_struct = set()
    hooks = []
    hook_re_ns = None

    def is_hook_type(type_text, owner):
        """Whether a declaration's type is a hook: a std::function, an alias
        of one, or a std::array of them. A function inside another container
        (a queue of scripts, a list of saved handlers, a map) is filled by
        that container's calls, not by an assignment: not a hook."""
        t = re.sub(r"^\s*((static|inline|mutable|const|constexpr|thread_local|extern)\s+)*", "", type_text or "")
        am = re.match(r"(?:std::)?array\s*<(.*)$", t, re.S)
        if am:
            t = am.group(1).strip()
        if re.match(r"std::function\s*<", t):
            return True
        wm = re.match(r"(?:\w+::)*(\w+)\b", t)
        return bool(wm) and (wm.group(1) in ns_aliases or wm.group(1) in class_aliases.get(owner, set()))

    for p in production:
        s = sources[p]
        if not p.endswith((".h", ".hpp")):
            continue
        for sc in s.scopes:
            if sc[2] != "class":
                continue
            cname = sc[3]
            class_header.setdefault(cname, p)
            if re.search(r"\bstruct\s+" + re.escape(cname) + r"\b", sc[4]):
                is_struct.add(cname)
            bm = re.search(r"\b" + re.escape(cname) + r"\s*(?:final\s*)?:(.*)$", sc[4], re.S)
            if bm:
                for b in split_top(bm.group(1)):
                    b = re.sub(r"<.*", "", b, flags=re.S)
                    b = re.sub(r"\b(public|protected|private|virtual)\b", "", b).strip()
                    if b:
                        bases[cname].add(b.split("::")[-1].strip())
            for off, stmt in s.class_statements(sc):
                text = re.sub(r"\b(public|protected|private)\s*:", " ", stmt)
                text = re.sub(r"\b(ZQ_\w+|Q_OBJECT)\s*(\([^()]*\))?", " ", text).strip()
                if not text or SKIP_STATEMENT.match(text):
                    continue
                plain = drop_templates(text)
                head = re.split(r"=|\{", plain, 1)[0]
                if "(" in head:
                    if re.match(r"^(explicit\s+|constexpr\s+)*" + re.escape(cname) + r"\s*\(", head.strip()):
                        has_ctor[cname] = True
                    else:
                        has_method[cname] = True
                    continue
                # "T a, b = x, c;" declares three members of type T.
                declarators = split_declarators(text)
                first_type = None
                for k, item in enumerate(declarators):
                    item_head = re.split(r"=|\{", drop_templates(item), 1)[0]
                    nm = re.search(r"(\w+)\s*(\[[^\]]*\])?\s*$", item_head)
                    if not nm or nm.group(1) in ("override", "const", "default", "delete"):
                        break
                    name = nm.group(1)
                    members[cname].append(name)
                    nm_text = None
                    for nm_text in re.finditer(r"\b" + name + r"\b", item):
                        if re.match(r"\s*(\[[^\]]*\]\s*)?(=|\{|$)", item[nm_text.end():]):
                            break
                    if nm_text is None:
                        break
                    if k == 0:
                        first_type = item[:nm_text.start()]
                    if not is_hook_type(first_type, cname):
                        break
                    init = ""
                    rest = item[nm_text.end():].strip()
                    if rest.startswith("[") and "]" in rest:
                        rest = rest[rest.index("]") + 1:].strip()
                    if rest.startswith(("=", "{")):
                        init = rest.lstrip("={").rstrip("}").strip()
                    name_in_stmt = list(re.finditer(r"\b" + name + r"\b", stmt))
                    decl_off = off + name_in_stmt[-1].start() if name_in_stmt else off
                    line = s.line_of(decl_off)
                    hooks.append({
                        "file": p, "line": line, "name": name, "owner": cname,
                        "static": bool(re.match(r"^(inline\s+)?static\b", text)),
                        "filled_at_decl": bool(init) and init not in ("nullptr", "NULL", "0", ""),
                        # The member's own comment (above its statement, or
                        # on its name's line), and the class's.
                        "comment": " ".join([s.comment_near(s.line_of(off + len(stmt) - len(stmt.lstrip()))),
                                             s.comment_near(line), s.comment_near(s.line_of(sc[0]))]),
                    })
        # Namespace-scope hooks.
        type_alt = r"std::function\s*<"
        if ns_aliases:
            type_alt += r"|(?:\w+::)*(?:" + "|".join(sorted(ns_aliases, key=len, reverse=True)) + r")\b"
        for m in re.finditer(r"(?:^|(?<=[;{}]))\s*((?:(?:static|inline|extern|const|thread_local)\s+)*)(" + type_alt + r")", s.code):
            start = m.start(2)
            enc = s.enclosing(start)
            if any(sc[2] != "namespace" for sc in enc):
                continue
            end = balanced(s.code, s.code.index("<", start), "<", ">", ";{}") if s.code[start:].startswith("std::function") else m.end(2)
            if end < 0:
                continue
            dm = re.match(r"\s*(\w+)\s*(=|\{|;|\[)", s.code[end:])
            if not dm or dm.group(1) == "operator":
                continue
            init = ""
            if dm.group(2) in "={":
                stop = s.code.find(";", end + dm.end())
                init = s.code[end + dm.end() - 1:stop].strip().lstrip("={").rstrip("}").strip()
            line = s.line_of(start)
            hooks.append({
                "file": p, "line": line, "name": dm.group(1), "owner": "", "static": False,
                "filled_at_decl": bool(init) and init not in ("nullptr", "NULL", "0"),
                "comment": s.comment_near(line),
            })

    def derives(t, owner, seen=None):
        if t == owner:
            return True
        seen = seen if seen is not None else set()
        if t in seen:
            return False
        seen.add(t)
        return any(derives(b, owner, seen) for b in bases.get(t, ()))

    # Table instances: variables of a class that holds hooks, and functions
    # returning a reference to one.
    hook_classes = {h["owner"] for h in hooks if h["owner"]}
    instance_of = {}
    for p in production:
        s = sources[p]
        for m in re.finditer(r"(?:^|[;{}])\s*(?:(?:extern|inline|static|const)\s+)*(?:\w+::)*(\w+)\s*(&?)\s*(?:\w+::)*(\w+)\s*(\(\s*\)|;|\{|=)", s.code):
            t, ref, name, tail = m.group(1), m.group(2), m.group(3), m.group(4)
            if t not in hook_classes:
                continue
            if any(sc[2] != "namespace" for sc in s.enclosing(m.start(3))):
                continue  # a member or a local: its name says nothing elsewhere
            if tail.startswith("("):
                if ref:
                    instance_of[name + "()"] = t
            else:
                instance_of[name] = t

    by_name = defaultdict(list)
    for h in hooks:
        by_name[h["name"]].append(h)
    by_owner = defaultdict(list)
    for h in hooks:
        if h["owner"]:
            by_owner[h["owner"]].append(h)

    filled = defaultdict(lambda: {"prod": set(), "test": set()})

    debug = os.environ.get("HOOK_AUDIT_DEBUG", "")

    def fill(h, p, why=""):
        filled[id(h)]["test" if is_test_path(p) else "prod"].add(p)
        if debug and debug in (h["name"], h["owner"] + "::" + h["name"]):
            print("debug: %s::%s filled in %s by %s" % (h["owner"], h["name"], p, why), file=sys.stderr)

    # --- assignments -------------------------------------------------------------
    def receiver_before(code, pos):
        """The receiver and its operator before offset pos: ("x", "."),
        ("Table()", "."), ("C", "::"), or ("", "")."""
        i = pos - 1
        while i >= 0 and code[i] in " \t\n":
            i -= 1
        if code[i - 1:i + 1] == "->":
            op, i = "->", i - 2
        elif code[i] == ".":
            op, i = ".", i - 1
        elif code[i - 1:i + 1] == "::":
            op, i = "::", i - 2
        else:
            return "", ""
        while i >= 0 and code[i] in " \t\n":
            i -= 1
        call = ""
        if code[i] in ")]":
            close = code[i]
            opener = "(" if close == ")" else "["
            depth = 0
            while i >= 0:
                if code[i] == close:
                    depth += 1
                elif code[i] == opener:
                    depth -= 1
                    if depth == 0:
                        break
                i -= 1
            call = "()" if close == ")" else ""
            i -= 1
            while i >= 0 and code[i] in " \t\n":
                i -= 1
        j = i
        while j >= 0 and (code[j].isalnum() or code[j] == "_"):
            j -= 1
        ident = code[j + 1:i + 1]
        return ident + call, op

    decl_type_cache = {}

    def declared_types(p, ident):
        key = (p, ident)
        if key in decl_type_cache:
            return decl_type_cache[key]
        types = set()
        files = [p] + [stem(p) + e for e in (".h", ".cpp") if stem(p) + e in sources and stem(p) + e != p]
        e = re.escape(ident)
        pats = [
            r"\b([A-Z]\w*)\s*(?:<[^;(){}]*>)?\s*[*&]+\s*(?:const\s+)?" + e + r"\b\s*[;=,)({\[]",
            r"\b([A-Z]\w*)\s+" + e + r"\b\s*[;=,)({\[]",
            r"\b" + e + r"\s*=\s*new\s+(?:\w+::)*(\w+)",
            r"\b" + e + r"\s*[({=]\s*(?:std::)?make_(?:unique|shared)\s*<\s*(?:\w+::)*(\w+)",
            r"(?:unique_ptr|shared_ptr|QPointer)\s*<\s*(?:\w+::)*(\w+)\s*>\s*" + e + r"\b",
            r"\b" + e + r"\s*=\s*(?:dynamic|static)_cast\s*<\s*(?:\w+::)*(\w+)",
            r"\b" + e + r"\s*=\s*(?:\w+::)*(\w+\s*\(\s*\))",
        ]
        pats = [re.compile(x) for x in pats]
        word = re.compile(r"\b" + e + r"\b")
        for q in files:
            code = sources[q].code
            for w in word.finditer(code):
                window = code[max(0, w.start() - 160):w.end() + 160]
                for pat in pats:
                    for m in pat.finditer(window):
                        t = re.sub(r"\s", "", m.group(1))
                        if t in instance_of:
                            types.add(instance_of[t])
                        elif not t.endswith("()"):
                            types.add(t)
        decl_type_cache[key] = types
        return types

    names = sorted(by_name, key=len, reverse=True)
    if names:
        name_set = set(names)
        assign_re = re.compile(r"\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?=(?!=)")
        exch_re = re.compile(r"\bexchange\s*\(\s*[^,;]*?\b(\w+)\s*,")
        for p, s in sources.items():
            code = s.code
            if not (s.tokens & name_set):
                continue
            matches = [(m.group(1), m.start(1)) for m in assign_re.finditer(code) if m.group(1) in name_set]
            matches += [(m.group(1), m.start(1)) for m in exch_re.finditer(code) if m.group(1) in name_set]
            for name, pos in matches:
                cands = [h for h in by_name[name] if file_sees(p, h["file"])]
                if not cands:
                    continue
                recv, op = receiver_before(code, pos)
                if not op:
                    before = code[max(0, pos - 120):pos]
                    if re.search(r"(?:[\w>*&])\s+$", before) and not re.search(r"\b(return|else|do|case)\s+$", before):
                        # "Type Name = value": a definition. It gives a
                        # global its value; a member's only at its declaration.
                        value = re.match(r"\s*(?:\[[^\]]*\]\s*)?=\s*([^;]*)", code[pos + len(name):])
                        if value and value.group(1).strip() not in ("nullptr", "NULL", "{}", ""):
                            for h in cands:
                                if not h["owner"] and p != h["file"] and not s.in_function(pos):
                                    fill(h, p, "definition")
                        continue
                    cls = s.method_class(pos)
                    for h in cands:
                        if not h["owner"] or (cls and derives(cls, h["owner"])):
                            fill(h, p, "bare assignment")
                    continue
                if op == "::":
                    for h in cands:
                        if not h["owner"] or derives(recv, h["owner"]):
                            fill(h, p, "qualified assignment")
                    continue
                types = set()
                if recv in instance_of:
                    types = {instance_of[recv]}
                elif recv == "this":
                    c = s.method_class(pos)
                    types = {c} if c else set()
                elif recv:
                    types = declared_types(p, recv[:-2] if recv.endswith("()") else recv)
                owners = [h for h in cands if h["owner"] and any(derives(t, h["owner"]) for t in types)]
                if not owners and not recv:
                    # ".Hook = value" in a designated brace list.
                    owners = [h for h in cands if h["owner"]]
                if not owners:
                    owners = [h for h in cands if h["owner"] and not any(t in hook_classes and not derives(t, h["owner"]) for t in types)]
                for h in owners:
                    fill(h, p, "assignment through " + recv)

    # Constructor initialiser lists.
    for p, s in sources.items():
        for sc in s.scopes:
            if sc[2] != "other":
                continue
            hm = re.search(r"(?:\b(\w+)\s*::\s*)?(\w+)\s*\(", sc[4])
            if not hm:
                continue
            cname = hm.group(2)
            if hm.group(1) and hm.group(1) != cname:
                continue
            if not hm.group(1):
                owner = next((x[3] for x in reversed(s.enclosing(sc[0])) if x[2] == "class"), "")
                if owner != cname:
                    continue
            if cname not in by_owner:
                continue
            close = balanced(sc[4], hm.end() - 1, "(", ")")
            if close < 0:
                continue
            init_list = sc[4][close:]
            if not re.match(r"\s*(noexcept\s*)?:", init_list):
                continue
            for h in by_owner[cname]:
                if re.search(r"\b" + re.escape(h["name"]) + r"\s*[({]", init_list):
                    fill(h, p, "initialiser list")

    # Brace lists that make an object of a class with hooks.
    if hook_classes:
        brace_res = [
            re.compile(r"(?:^|[;{}(,=]|return)\s*(?:(?:static|inline|const|constexpr)\s+)*(?:\w+::)*(\w+)\s+\w+\s*=?\s*(\{)"),
            re.compile(r"(?<![\w:])(?:\w+::)*(\w+)\s*(\{)"),
        ]
        # Functions that take a table whole ("SetHeldInputServices(
        # THeldInputServices Services)"): a brace list as their argument makes
        # the table.
        takes_table = {}
        param_re = re.compile(r"\b(\w+)\s*\(\s*(?:const\s+)?(?:\w+::)*(\w+)\s*(?:&&?)?\s*\w*\s*\)\s*;")
        for p in production:
            if p.endswith((".h", ".hpp")):
                for m in param_re.finditer(sources[p].code):
                    if m.group(2) in hook_classes:
                        takes_table[m.group(1)] = m.group(2)
        call_re = re.compile(r"\b(" + "|".join(map(re.escape, takes_table)) + r")\s*\(\s*(\{)") if takes_table else None
        inst_alt = "|".join(re.escape(i.replace("()", "")) for i in instance_of)
        inst_re = re.compile(r"\b(" + inst_alt + r")\s*(\(\s*\))?\s*=\s*(\{)") if inst_alt else None
        for p, s in sources.items():
            code = s.code
            found = []
            if not (s.tokens & hook_classes) and not (s.tokens & set(takes_table)):
                continue
            for rx in brace_res:
                for m in rx.finditer(code):
                    if m.group(1) in hook_classes:
                        found.append((m.group(1), m.start(2)))
            if call_re:
                for m in call_re.finditer(code):
                    found.append((takes_table[m.group(1)], m.start(2)))
            if inst_re:
                for m in inst_re.finditer(code):
                    key = m.group(1) + ("()" if m.group(2) else "")
                    if key in instance_of:
                        found.append((instance_of[key], m.start(3)))
            class_braces = {sc[0] for sc in s.scopes if sc[2] != "other"}
            for cname, brace in found:
                if brace in class_braces:
                    continue  # a class head naming its base
                end = balanced(code, brace, "{", "}")
                if end < 0:
                    continue
                items = split_top(code[brace + 1:end - 1])
                if not items or any(re.match(r"\s*\.\w+\s*=", x) for x in items):
                    continue
                order = members.get(cname, [])
                for h in by_owner[cname]:
                    if h["name"] in order and order.index(h["name"]) < len(items) and file_sees(p, h["file"]):
                        fill(h, p, "brace list")

    # Aggregates without a table instance, made in calls.
    aggregate_made = set()
    for cname in hook_classes:
        if cname not in is_struct or has_ctor[cname] or has_method[cname] or cname in instance_of.values():
            continue
        header = class_header.get(cname)
        for p in production:
            if p == header or not file_sees(p, header):
                continue
            if re.search(r"\b" + re.escape(cname) + r"\b", sources[p].code):
                aggregate_made.add(cname)
                break
        else:
            # Used only in its own header (a nested struct of a form).
            if header and len(re.findall(r"\b" + re.escape(cname) + r"\b", sources[header].code)) > 1:
                aggregate_made.add(cname)

    # --- forms -------------------------------------------------------------------
    form_decl = {}
    for p in production:
        if not p.endswith((".h", ".hpp")):
            continue
        s = sources[p]
        for sc in s.scopes:
            if sc[2] != "class":
                continue
            n = sc[3]
            is_form = n not in ("TCustomForm", "TForm") and derives(n, "TCustomForm")
            if not is_form and re.search(r"(Frame|Frm)$", n) and derives(n, "TWinControl"):
                is_form = True
            if is_form and n not in form_decl:
                form_decl[n] = (p, s.line_of(sc[0]))
    created = defaultdict(lambda: {"prod": set(), "test": set()})
    if form_decl:
        alt = r"\w+"
        create_res = [
            (re.compile(r"\bnew\s+(?:\w+::)*(" + alt + r")\b"), False),
            (re.compile(r"make_(?:unique|shared)\s*<\s*(?:\w+::)*(" + alt + r")\s*>"), False),
            (re.compile(r"(?:^|[;{}(])\s*(?:\w+::)*(" + alt + r")\s+\w+\s*(?:\(|\{|;)"), True),
            (re.compile(r"(?<!InheritsFrom\()(?:\w+::)*\b(" + alt + r")::StaticClass\s*\("), False),
            (re.compile(r"\b(?!Is\b|As\b|dynamic_cast\b|static_cast\b|FindForm\b|FindWindow\b)\w+\s*<\s*(?:\w+::)*(" + alt + r")\s*>\s*\("), False),
        ]
        form_names = set(form_decl)
        created_in = defaultdict(list)
        call_cache = {}

        def called_in_production(p, fname):
            """Whether production code outside fname's own definition names
            it (a call, or the function handed on as a value)."""
            key = (stem(p), fname)
            if key not in call_cache:
                word = re.compile(r"\b" + re.escape(fname) + r"\b")
                pair = {stem(p) + e for e in (".h", ".cpp")}
                count = 0
                for q in production:
                    if fname not in sources[q].tokens:
                        continue
                    n_here = len(word.findall(sources[q].code))
                    if q in pair:
                        n_here -= 1  # its declaration or its definition
                    count += n_here
                call_cache[key] = count > 0
            return call_cache[key]

        for p, s in sources.items():
            where = "test" if is_test_path(p) else "prod"
            if not (s.tokens & form_names):
                continue
            for rx, in_function_only in create_res:
                for m in rx.finditer(s.code):
                    n = m.group(1)
                    if n not in form_decl:
                        continue
                    if in_function_only and not s.in_function(m.start(1)):
                        continue
                    if where == "prod" and m.re is create_res[3][0] and stem(p) == stem(form_decl[n][0]):
                        continue  # the class's own use of its reference
                    if where == "prod":
                        fname = s.function_name(m.start(1))
                        created_in[n].append((p, fname))
                        if fname and not called_in_production(p, fname):
                            continue
                    created[n][where].add(p)
        for n in form_decl:
            for d in form_decl:
                if d != n and derives(d, n):
                    created[n]["prod"] |= created[d]["prod"]

    # --- report --------------------------------------------------------------------------
    def wanted(path):
        return not prefixes or any(path == x or path.startswith(x.rstrip("/") + "/") for x in prefixes)

    if not forms_only:
        rows = []
        for h in hooks:
            if h["filled_at_decl"] or filled[id(h)]["prod"] or not wanted(h["file"]):
                continue
            if h["owner"] in aggregate_made:
                continue
            explained = any(w in h["comment"].lower() for w in EXPLAINED_WORDS)
            if explained and not show_all:
                continue
            what = "static" if h["static"] else ("member" if h["owner"] else "global")
            full = (h["owner"] + "::" if h["owner"] else "") + h["name"]
            rows.append((h["file"], h["line"], full, what, len(filled[id(h)]["test"]), explained))
        rows.sort()
        unexplained = sum(1 for r in rows if not r[5])
        print("# hooks that no production code fills: %d" % len(rows))
        for r in rows:
            print("hook\t%s\t%d\t%s\t%s\ttests=%d%s" % (r[0], r[1], r[2], r[3], r[4], "\texplained" if r[5] else ""))
    if not hooks_only:
        rows = []
        for n, (p, line) in form_decl.items():
            if created[n]["prod"] or not wanted(p):
                continue
            base = ",".join(sorted(bases.get(n, ())))
            only = sorted({f for q, f in created_in[n] if f})
            note = ("\tmade only in " + ", ".join(f + "()" for f in only) + ", which no production code calls") if only else ""
            rows.append((p, line, n, base, len(created[n]["test"]), note))
        rows.sort()
        print("# form and window classes that no production code creates: %d" % len(rows))
        for r in rows:
            print("form\t%s\t%d\t%s\t%s\ttests=%d%s" % r)
    if check and unexplained:
        print("# a hook above has no installer in the program: fill it from the program's start-up, or say at its\n"
              "# declaration why it stays empty (\"left empty on purpose\", \"a test seam\")")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
