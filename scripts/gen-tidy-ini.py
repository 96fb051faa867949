#!/usr/bin/env python3
"""Writes data/Data/tidy.ini (the HTML tidy dialog's option table) from libtidy's own option list
(`tidy -xml-config`, defaults from `tidy -show-config`), and the two shipped configurations
data/Data/tidydef.cfg (library defaults) and data/Data/tidy.cfg (the optimised choice).

Run it again when the system's libtidy changes: python3 scripts/gen-tidy-ini.py"""
import html
import os
import re
import subprocess
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data", "Data")
ENV = dict(os.environ, HTML_TIDY="/dev/null")

# Tab of the dialog per option class.
GROUP_OF_CLASS = {
    "TidyMarkupRepair": "HTML", "TidyMarkupCleanup": "HTML", "TidyMarkupXForm": "HTML",
    "TidyMarkupTeach": "HTML", "TidyDocumentIO": "HTML",
    "TidyPrettyPrint": "PrettyPrint",
    "TidyEncoding": "CharacterEncoding", "TidyMarkupEntities": "CharacterEncoding",
    "TidyDiagnostics": "Miscellaneous", "TidyDisplay": "Miscellaneous",
}
# Options of the command-line program, or ones the dialog sets itself (UTF-8 in and out, no
# byte-order mark, messages collected instead of printed, output always produced).
LEFT_OUT = {"error-file", "output-file", "write-back", "keep-time", "gnu-emacs", "quiet", "markup",
            "char-encoding", "input-encoding", "output-encoding", "output-bom", "mute-id"}
MAXIMA = {"wrap": 10000, "indent-spaces": 16, "tab-size": 16, "show-errors": 1000}
SECTIONS = ["HTML", "PrettyPrint", "CharacterEncoding", "Miscellaneous"]
CFG_GROUPS = ["HTML", "PrettyPrint", "Chars", "Misc"]
# The optimised configuration: readable indented output, no wrapping, no generator mark.
OPTIMISED = {"indent": "auto", "indent-spaces": "2", "wrap": "0", "tidy-mark": "no",
             "vertical-space": "yes"}


def text_of(el):
    s = ET.tostring(el, encoding="unicode", method="xml")
    s = re.sub(r"<br\s*/>", " ", s)
    s = re.sub(r"<[^>]+>", "", s)
    return " ".join(html.unescape(s).split())


def defaults():
    out = {}
    for line in subprocess.run(["tidy", "-show-config"], capture_output=True, text=True, env=ENV).stdout.splitlines():
        m = re.match(r"^([a-z][a-z0-9-]+)\s+(Boolean|Enum|Integer|String|Encoding|Tag Names|Attributes Names)\s*(.*)$", line)
        if m:
            out[m.group(1)] = m.group(3).strip()
    return out


def main():
    cur = defaults()
    root = ET.fromstring(subprocess.run(["tidy", "-xml-config"], capture_output=True, text=True, env=ENV).stdout)
    table = {s: [] for s in SECTIONS}
    for opt in root.findall("option"):
        name = opt.findtext("name")
        group = GROUP_OF_CLASS.get(opt.get("class"))
        if not group or name in LEFT_OUT:
            continue
        typ = opt.findtext("type")
        default = cur.get(name, opt.findtext("default") or "")
        desc = text_of(opt.find("description")).replace("\t", " ")
        if typ in ("Boolean", "Enum", "Encoding"):
            items = [i.strip() for i in (opt.findtext("example") or "").split(",") if i.strip()]
            # "0 (Tidy Classic)" -> "0": the value the library reads.
            items = [re.sub(r"^(\d+) \(.*\)$", r"\1", i) for i in items]
            default = re.sub(r"^(\d+) \(.*\)$", r"\1", default)
            kind = "[" + ",".join(items) + "]"
            if default.lower() == "auto" and "auto" not in items:
                default = ""
        elif typ == "Integer":
            kind = "Integer"
            default = "%s|%d" % (default, MAXIMA.get(name, 256))
        else:
            kind = "String"
        table[group].append((name, kind, default, desc))

    lines = ["; Options of HTML Tidy for the tidy dialog: name=type<TAB>default<TAB>description.",
             "; Generated from the library's own option list by scripts/gen-tidy-ini.py.", ""]
    for s in SECTIONS:
        lines.append("[%s]" % s)
        for name, kind, default, desc in sorted(table[s]):
            lines.append("%s=%s\t%s\t%s" % (name, kind, default, desc))
        lines.append("")
    with open(os.path.join(DATA, "tidy.ini"), "w", encoding="cp1252", newline="\r\n") as f:
        f.write("\n".join(lines))

    def cfg(changes):
        out = ["// Lorvin config file for HTML tidy", ""]
        ini = []
        for s, g in zip(SECTIONS, CFG_GROUPS):
            out.append("// " + g)
            keys = []
            for name, kind, default, desc in sorted(table[s]):
                if name in changes:
                    out.append("%s: %s" % (name, changes[name]))
                    if kind.startswith("["):
                        keys.append("%s=%d" % (name, kind[1:-1].split(",").index(changes[name])))
                    else:
                        keys.append("%s=%s" % (name, changes[name]))
            out.append("")
            if keys:
                ini += ["[LV*%s]" % g] + keys + [""]
        while ini and ini[-1] == "":
            ini.pop()
        out += ["", "// Lorvin Config Format", ""] + ini
        return "\r\n".join(out) + "\r\n"

    with open(os.path.join(DATA, "tidydef.cfg"), "w", encoding="cp1252", newline="") as f:
        f.write(cfg({}))
    with open(os.path.join(DATA, "tidy.cfg"), "w", encoding="cp1252", newline="") as f:
        f.write(cfg(OPTIMISED))


main()
