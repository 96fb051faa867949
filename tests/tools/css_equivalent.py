#!/usr/bin/env python3
"""Exit 0 when two CSS files hold the same rules and declarations (whitespace and comments aside)."""
import re
import sys
import tinycss2


def norm(tokens):
    # White space counts only as a single separator, and not at all around list commas and
    # combinators (where it means nothing to CSS).
    text = " ".join(tinycss2.serialize(tokens).split())
    return re.sub(r"\s*([,>+~])\s*", r"\1", text)


def rules(css):
    out = []
    for r in tinycss2.parse_stylesheet(css, skip_comments=True, skip_whitespace=True):
        if r.type == "error":
            out.append(("error", r.kind))
        elif r.type == "at-rule":
            content = None
            if r.content is not None:
                inner = tinycss2.serialize(r.content)
                content = rules(inner) if r.lower_at_keyword in ("media", "supports") else decls(inner)
            out.append(("at", r.lower_at_keyword, norm(r.prelude), content))
        else:
            out.append(("rule", norm(r.prelude), decls(tinycss2.serialize(r.content))))
    return out


def decls(text):
    out = []
    for d in tinycss2.parse_declaration_list(text, skip_comments=True, skip_whitespace=True):
        if d.type == "declaration":
            out.append((d.lower_name, norm(d.value), d.important))
        else:
            out.append((d.type,))
    return out


a = rules(open(sys.argv[1], encoding="utf-8").read())
b = rules(open(sys.argv[2], encoding="utf-8").read())
if a != b:
    print(a)
    print(b)
    sys.exit(1)
