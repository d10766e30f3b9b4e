#!/usr/bin/env bash
# Checks the documents (README.md, CONTRIBUTING.md, ARCHITECTURE.md, CHANGELOG.md, and docs/*.md:
# install.md, hosts.md, renderer.md, measurements.md and any other there) against the repository: relative links and pictures point at files that exist, #anchors at
# headings; repository paths written as code exist; `bash scripts/X.sh` names a script; and
# klev-render, klev-editor-shot and klev-demo-panel commands use only options their --help lists
# (when they are built). One line per problem (file:line), a summary, exit status 1 on a problem.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac

python3 - "$root" "$build_dir" <<'PY'
import glob, os, re, shlex, subprocess, sys, urllib.parse

root, build_dir = sys.argv[1], sys.argv[2]
# The README's detail lives in docs/: those pages must be there, and any other page there is read too.
docs = ["README.md", "CONTRIBUTING.md", "ARCHITECTURE.md", "CHANGELOG.md",
        "docs/install.md", "docs/hosts.md", "docs/renderer.md", "docs/measurements.md"]
docs += sorted(set(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md"))) - set(docs))

# Top folders whose paths, written as code, must exist.
path_roots = "scripts|tools|tests|bench|cmake|packaging|presets|docs|engine|plugin|editor|klev|build|out"
path_pattern = re.compile(r"(?<![\w./~$-])(?:%s)/(?:\{[^{}\s]*\}|[^\s`'\"()\[\]{},;|])*" % path_roots)
# Outputs that may not be there when the documents are checked (after the tests, before the
# package): each is checked only when the folder named here exists.
made_later = (
    "out/",  # written by the run command
    "build/packages/",  # written by the package step
    "build/hosts-test/",  # written by the host checks
    "build/KlevSaturation_artefacts/Release/CLAP/",  # built only with the CLAP source
    "build/KlevSaturation_artefacts/Release/AU/",  # built only on macOS
)
# Programs whose options are checked against their --help; the run command passes its
# arguments to the renderer.
tools = {"klev-render": "klev-render", "klev-editor-shot": "klev-editor-shot",
         "klev-demo-panel": "klev-demo-panel", "scripts/run.sh": "klev-render"}

problems, reported = [], set()
counts = {"links": 0, "paths": 0, "commands": 0}
notes = []


def problem(doc, line, message, subject=None):
    """One line per problem: a script named in a command is reported once, as a script."""
    key = (doc, line, subject or message)
    if key not in reported:
        reported.add(key)
        problems.append((doc, line, message))


# --- Reading a document: its code blocks, inline code and prose, with line numbers ---------------
fence = re.compile(r"^ {0,3}(`{3,}|~{3,})(.*)$")
inline_code = re.compile(r"(?<!`)(`+)(?!`)((?:(?!\n[ \t]*\n).)+?)(?<!`)\1(?!`)", re.S)


def read_doc(doc):
    """The lines of code blocks as (line, text), inline code as (line, text), and the prose with
    code blanked out (newlines kept, so offsets still give line numbers)."""
    lines = open(os.path.join(root, doc), encoding="utf-8").read().split("\n")
    block_lines, prose = [], []
    open_fence = None
    for number, line in enumerate(lines, 1):
        match = fence.match(line)
        if open_fence is None and match:
            open_fence = match.group(1)
            prose.append("")
        elif open_fence is not None:
            if match and match.group(1)[0] == open_fence[0] and len(match.group(1)) >= len(open_fence) \
                    and not match.group(2).strip():
                open_fence = None
            else:
                block_lines.append((number, line))
            prose.append("")
        else:
            prose.append(line)
    text = "\n".join(prose)
    spans = []
    for match in inline_code.finditer(text):
        spans.append((text.count("\n", 0, match.start()) + 1, match.group(2).replace("\n", " ").strip()))
    blanked = inline_code.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    return block_lines, spans, blanked


def slug(heading):
    """GitHub's anchor for a heading: the rendered text in lower case, punctuation removed,
    spaces to hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text)
    return re.sub(r"[^\w\- ]", "", text.strip().lower()).replace(" ", "-")


anchor_cache = {}


def anchors_of(doc):
    if doc not in anchor_cache:
        _, _, prose = read_doc(doc)
        lines = prose.split("\n")
        found, seen = set(), {}
        for i, line in enumerate(lines):
            heading = None
            match = re.match(r"^ {0,3}#{1,6}\s+(.*?)(?:\s+#+)?\s*$", line)
            if match:
                heading = match.group(1)
            elif i + 1 < len(lines) and line.strip() and re.match(r"^ {0,3}(=+|-+)\s*$", lines[i + 1]) \
                    and not re.match(r"^\s*([-*+]|\d+\.)\s", line):
                heading = line
            if heading is not None:
                base = slug(heading)
                n = seen.get(base, 0)
                seen[base] = n + 1
                found.add(base if n == 0 else "%s-%d" % (base, n))
        for match in re.finditer(r"""(?:id|name)=["']([^"']+)["']""", prose):
            found.add(match.group(1))
        anchor_cache[doc] = found
    return anchor_cache[doc]


# --- Links and pictures -----------------------------------------------------------------------------
link = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+[\"'][^\"']*[\"'])?\s*\)")
reference = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$", re.M)
html = re.compile(r"""<(?:img|a)\s[^>]*?(?:src|href)=["']([^"']+)["']""")


def check_link(doc, line, target):
    counts["links"] += 1
    if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("//"):
        return  # a web address
    path, _, anchor = target.partition("#")
    path = urllib.parse.unquote(path)
    if path:
        full = os.path.normpath(os.path.join(root, os.path.dirname(doc), path))
        if not (full + os.sep).startswith(root + os.sep) and full != root:
            problem(doc, line, "link leaves the repository: %s" % target)
            return
        if not os.path.exists(full):
            problem(doc, line, "link to a missing file: %s" % target)
            return
        linked = os.path.relpath(full, root)
    else:
        linked = doc
    if anchor and linked.endswith(".md") and anchor not in anchors_of(linked):
        problem(doc, line, "no heading for #%s in %s" % (anchor, linked))


# --- Paths and commands in code ---------------------------------------------------------------------
def expand_braces(path):
    match = re.search(r"\{([^{}]*,[^{}]*)\}", path)
    if not match:
        return [path]
    return [p for part in match.group(1).split(",")
            for p in expand_braces(path[:match.start()] + part + path[match.end():])]


def exists(path):
    full = os.path.join(root, path)
    if path.startswith("build/"):
        full = os.path.join(build_dir, path[len("build/"):])
    # A source named without its extension (`engine/ThiranDelay`) stands for its .h and .cpp.
    return os.path.exists(full) or bool(glob.glob(glob.escape(full.rstrip("/")) + ".*"))


def check_paths(doc, line, code):
    for match in path_pattern.finditer(code):
        path = match.group(0).rstrip(".:")
        if re.search(r"[<>*?…]|\.\.\.|\$|x\.y\.z", path):
            continue  # a placeholder or a pattern
        if path.startswith("build/") and not os.path.isdir(build_dir):
            continue
        later = next((p for p in made_later if path.startswith(p)), None)
        if later and not exists(later):
            continue
        counts["paths"] += 1
        if all(exists(p) for p in expand_braces(path)):
            continue
        # A name with spaces ("Klev Saturation.vst3"): try the words that follow it.
        words = code[match.end():].split()
        if any(exists((path + " " + " ".join(words[:n])).rstrip(".:,;)\"'")) for n in range(1, min(len(words), 3) + 1)):
            continue
        problem(doc, line, "no such path: %s" % path, path)


help_cache = {}


def help_of(tool):
    """What a built tool's --help prints, or None (with a note) when it is not built."""
    if tool not in help_cache:
        binary = os.path.join(build_dir, "tools", tool)
        help_cache[tool] = None
        if not os.access(binary, os.X_OK):
            notes.append("%s is not built (%s); its options are not checked" % (tool, binary))
            return None
        try:
            run = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=5)
            text = run.stdout + run.stderr
        except (OSError, subprocess.TimeoutExpired) as error:
            text = str(error)
        if "usage" in text.lower():
            help_cache[tool] = text
        else:
            notes.append("%s --help printed no usage (%s); its options are not checked" % (tool, text.strip()[:80]))
    return help_cache[tool]


def options_of(tool):
    """The options a tool's --help lists, or None when that cannot be known."""
    text = help_of(tool)
    if text is None:
        return None
    options = set(re.findall(r"(?<![\w-])(--[A-Za-z][\w-]*|-[A-Za-z])(?![\w-])", text))
    if tool != "klev-render" and "klev-render --help" in text:
        # It takes "the parameters of klev-render --help": the options of that list.
        section = re.search(r"^Parameters.*?\n(.*?)\n\s*\n", help_of("klev-render") or "", re.S | re.M)
        if section is None:
            return None
        options |= set(re.findall(r"^\s*(--[\w-]+)", section.group(1), re.M))
    return options


def tool_of(word):
    for name, tool in tools.items():
        if word == name or word.endswith("/" + name):
            return tool
    return None


def check_commands(doc, line, code):
    try:
        lexer = shlex.shlex(code, posix=True, punctuation_chars=True)
        lexer.whitespace_split = True
        words = list(lexer)
    except ValueError:
        words = code.split()
    tool = None
    for i, word in enumerate(words):
        if word and set(word) <= set("&|;()<>"):
            tool = None  # the next command
            continue
        script = words[i + 1] if i + 1 < len(words) else ""
        if word in ("bash", "sh") and script.startswith("scripts/") and not re.search(r"[<>*?…]", script):
            counts["commands"] += 1
            if not os.path.isfile(os.path.join(root, script)):
                problem(doc, line, "no such script: %s" % script, script)
        if tool_of(word):
            tool = tool_of(word)
            counts["commands"] += 1
            continue
        if tool and re.match(r"^--?[A-Za-z]", word):
            options = options_of(tool)
            option = word.split("=", 1)[0]
            if options is not None and option not in options:
                problem(doc, line, "%s has no option %s (see its --help)" % (tool, option))


def code_lines(block_lines):
    """Code block lines with continuations joined, prompts dropped; comment lines are kept for
    the path check only."""
    pending, start = "", 0
    for number, text in block_lines:
        if not pending:
            start = number
        if text.rstrip().endswith("\\"):
            pending += text.rstrip()[:-1] + " "
            continue
        yield start, re.sub(r"^\s*\$\s+", "", pending + text)
        pending = ""
    if pending:
        yield start, pending


for doc in docs:
    if not os.path.isfile(os.path.join(root, doc)):
        problem(doc, 0, "the document is missing")
        continue
    block_lines, spans, prose = read_doc(doc)
    for match in list(link.finditer(prose)) + list(reference.finditer(prose)) + list(html.finditer(prose)):
        check_link(doc, prose.count("\n", 0, match.start()) + 1, match.group(1))
    for number, code in list(code_lines(block_lines)) + spans:
        if not code.lstrip().startswith("#"):
            check_commands(doc, number, code)
        check_paths(doc, number, code)

for note in dict.fromkeys(notes):
    print("check-docs: note: " + note)
for doc, line, message in sorted(problems, key=lambda p: (docs.index(p[0]), p[1])):
    print("%s:%d: %s" % (doc, line, message))
print("check-docs: %d documents, %d links, %d paths, %d commands checked; %d problem%s"
      % (len(docs), counts["links"], counts["paths"], counts["commands"], len(problems),
         "" if len(problems) == 1 else "s"))
sys.exit(1 if problems else 0)
PY
