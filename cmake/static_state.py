#!/usr/bin/env python3
"""Lists the mutable variables of static storage in C++ sources.

What lasts from one call to the next belongs in a named block of model/common, or in the one
file where a layer defines its own lasting state, so that it is read from the code what lasts
and when it is reset. This check finds what would last anywhere else: a variable at namespace scope, a static data member, or a function-local static that is
neither const nor constexpr. thread_local variables count as well: they last from call to call
on their thread. References are not reported (what they refer to is reported where it lives),
nor pointers to const data whose pointer is const ("const char* const").

Usage:
  static_state.py [--exclude DIR_OR_FILE]... PATH...
      reports every such variable of the .cpp and .hpp files under PATH (outside each excluded
      folder and file) as "file:line: text" and fails when there is any.
  static_state.py --expect FILE...
      checks the check itself: it must report exactly the lines marked "// HIT" in each FILE.
"""

import os
import re
import sys

TOKEN = re.compile(
    r"""
      (?P<space>\s+)
    | (?P<comment>//[^\n]*|/\*.*?\*/)
    | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
    | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
    | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
    | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
    | (?P<name>[A-Za-z_]\w*)
    | (?P<punct>::|->|&&|\|\||<<=|>>=|[-+*/%&|^!=<>]=|\+\+|--|.)
    """,
    re.VERBOSE | re.DOTALL,
)

CLASS_KEYS = {"struct", "class", "union", "enum"}
TYPE_WORDS = {
    "void", "bool", "char", "short", "int", "long", "float", "double", "signed", "unsigned", "auto",
    "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "size_t",
}
NOT_DECLARATIONS = {"using", "typedef", "friend", "static_assert", "extern", "namespace", "template", "return"}


class Token:
    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def tokens(source):
    """Tokens of a source without comments; preprocessor lines are dropped."""
    out = []
    line = 1
    at_line_start = True
    pos = 0
    while pos < len(source):
        if at_line_start:
            m = re.match(r"[ \t]*#(?:[^\n\\]|\\.)*", source[pos:], re.DOTALL)
            if m:
                line += m.group(0).count("\n")
                pos += len(m.group(0))
                continue
        m = TOKEN.match(source, pos)
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        text = m.group(0)
        if kind in ("raw", "string", "char"):
            out.append(Token("literal", text, line))
        elif kind not in ("space", "comment"):
            out.append(Token(kind, text, line))
        newlines = text.count("\n")
        if newlines:
            at_line_start = kind == "space" and text.endswith("\n") or text.endswith("\n")
        elif kind != "space":
            at_line_start = False
        line += newlines
        pos = m.end()
    return out


def top_level(stmt):
    """The tokens of a statement outside parentheses, brackets and template arguments, with
    the depth of angle brackets left as it stands at each (declarations only: no comparisons)."""
    depth = 0
    angle = 0
    out = []
    for t in stmt:
        if t.text in ("(", "["):
            depth += 1
        elif t.text in (")", "]"):
            depth -= 1
        elif depth == 0 and t.text == "<":
            angle += 1
        elif depth == 0 and t.text == ">" and angle > 0:
            angle -= 1
        elif depth == 0 and t.text == ">>" and angle > 0:
            angle = max(0, angle - 2)
        elif depth == 0 and angle == 0:
            out.append(t)
    return out


def declares_function(stmt):
    """Whether a statement without "=" at its top level declares a function: its first
    parenthesis at the top level holds parameter declarations rather than arguments."""
    depth = 0
    inner = []
    for i, t in enumerate(stmt):
        if t.text == "(":
            if depth == 0 and i > 0 and stmt[i - 1].text == "operator":
                return True
            depth += 1
            if depth == 1:
                continue
        elif t.text == ")":
            depth -= 1
            if depth == 0:
                break
        if depth >= 1:
            inner.append(t)
    if depth != 0 and not inner:
        return False
    if not any(t.text == "(" for t in stmt):
        return False
    if not inner or [t.text for t in inner] == ["void"]:
        return True
    if any(t.kind in ("literal", "number") for t in inner) and not _has_parameter(inner):
        return False
    if len(inner) == 1 and inner[0].text in TYPE_WORDS:
        return True
    return _has_parameter(inner)


def _has_parameter(inner):
    """Whether tokens hold "type name": two names in a row, possibly with * or & between."""
    prev_name = False
    for t in inner:
        if t.kind == "name":
            if prev_name:
                return True
            prev_name = True
        elif t.text in ("*", "&", "&&", "::", "<", ">", ","):
            if t.text == ",":
                prev_name = False
            elif t.text == "::":
                prev_name = False
        else:
            prev_name = False
    return False


def is_const(specifiers):
    """Whether the variable whose declaration starts with these top-level tokens (up to its
    name) cannot change."""
    texts = [t.text for t in specifiers]
    if "constexpr" in texts:
        return True
    stars = [i for i, t in enumerate(texts) if t == "*"]
    if stars:
        return stars[-1] + 1 < len(texts) and texts[stars[-1] + 1] == "const"
    return "const" in texts


def declarator_specifiers(stmt):
    """The top-level tokens of a variable declaration up to its first declarator's name, or
    None when the statement declares a reference."""
    top = top_level(stmt)
    end = len(top)
    for i, t in enumerate(top):
        if t.text in ("=", "{", ",", ";", ":"):
            end = i
            break
    head = top[:end]
    if any(t.text in ("&", "&&") for t in head):
        return None
    return head if head else None


def variable_statement(stmt):
    """Whether a statement at namespace or class scope defines a variable (or data member)."""
    texts = [t.text for t in stmt]
    if not texts or texts[0] in NOT_DECLARATIONS:
        return False
    if texts[0] in ("inline", "static", "constexpr", "constinit", "thread_local") and len(texts) > 1 and texts[1] in (
        "namespace",
    ):
        return False
    if texts[0] == "public" or texts[0] == "private" or texts[0] == "protected":
        return False
    top = [t.text for t in top_level(stmt)]
    if "=" in top:
        at = top.index("=")
        if at > 0 and top[at - 1] == "operator":
            return False
        after = top[at + 1] if at + 1 < len(top) else ""
        if after in ("default", "delete") or (after == "0" and ")" in texts[: texts.index("=")]):
            return False
        return True
    if texts[0] in CLASS_KEYS:
        rest = top[2:] if len(top) > 1 and top[1] in CLASS_KEYS else top[1:]
        if len(rest) <= 1 or rest[1] == ":":
            return False  # a declaration of the class alone
    if "operator" in top:
        return False
    return not declares_function(stmt)


class Scope:
    def __init__(self, kind, saved, paren):
        self.kind = kind  # "namespace", "class", "function", "block" or "init"
        self.saved = saved  # the enclosing statement's tokens before the brace
        self.paren = paren  # and its depth of parentheses there


def starts_static(texts):
    """Whether a statement in a body declares a local of static storage."""
    head = texts[:3]
    return texts[:1] in (["static"], ["thread_local"]) or (
        texts[:1] in (["constinit"], ["inline"]) and ("static" in head or "thread_local" in head)
    )


def without_template_head(stmt):
    """The tokens of a statement after its "template <...>", if it has one."""
    if not stmt or stmt[0].text != "template":
        return stmt
    depth = 0
    for i, t in enumerate(stmt[1:], 1):
        if t.text == "<":
            depth += 1
        elif t.text == ">":
            depth -= 1
        elif t.text == ">>":
            depth -= 2
        if depth <= 0:
            return stmt[i + 1 :]
    return []


def brace_kind(stmt, outer):
    """What the brace that follows the statement's tokens opens."""
    texts = [t.text for t in stmt]
    top = [t.text for t in top_level(stmt)]
    if outer in ("function", "block"):
        return "init" if starts_static(texts) else "block"
    if "namespace" in texts or texts[:1] == ["extern"]:
        return "namespace"
    if "=" in top:
        return "init"
    texts = [t.text for t in without_template_head(stmt)]
    keys = [i for i, x in enumerate(texts) if x in CLASS_KEYS]
    parens = [i for i, x in enumerate(texts) if x == "("]
    if keys and (not parens or keys[0] < parens[0]):
        return "class"
    return "function" if parens else "init"


def findings(source):
    """Lines of every mutable variable of static storage in a source."""
    found = []
    stack = [Scope("namespace", [], 0)]
    stmt = []
    paren = 0

    def end_statement(stmt):
        texts = [t.text for t in stmt]
        kind = stack[-1].kind
        if not texts or stmt[-1].kind == "class end":
            return  # nothing, or a class body without a declarator after it
        if kind in ("function", "block"):
            # A body declares no function static or thread_local: "static T name(args);" there is
            # a variable with its constructor's arguments, whatever the arguments look like.
            if not starts_static(texts):
                return
        elif kind == "class":
            if not ("static" in texts or "thread_local" in texts) or not variable_statement(stmt):
                return
        elif not variable_statement(stmt):
            return
        specs = declarator_specifiers(stmt)
        if specs is not None and not is_const(specs[:-1]):
            found.append(specs[-1].line)

    for t in tokens(source):
        if stack[-1].kind == "init":
            if t.text == "{":
                stack.append(Scope("init", [], 0))
            elif t.text == "}":
                closed = stack.pop()
                if stack[-1].kind != "init":
                    stmt, paren = closed.saved + [t], closed.paren
            continue
        if t.text == "{":
            kind = brace_kind(stmt, stack[-1].kind)
            stack.append(Scope(kind, stmt, paren))
            stmt, paren = [], 0
        elif t.text == "}":
            if len(stack) == 1:
                stmt, paren = [], 0
                continue
            closed = stack.pop()
            paren = closed.paren
            if closed.kind == "class":
                stmt = closed.saved + [Token("class end", "}", t.line)]  # "struct {...} name;" declares a variable
            elif closed.kind == "block" and (paren > 0 or "=" in [x.text for x in top_level(closed.saved)]):
                stmt = closed.saved + [t]  # a lambda inside a statement
            else:
                stmt = []
        elif t.text == ";" and paren == 0:
            end_statement(stmt)
            stmt = []
        elif t.text == ":" and stack[-1].kind == "class" and [x.text for x in stmt] in (
            ["public"], ["private"], ["protected"]
        ):
            stmt = []
        else:
            if t.text == "(":
                paren += 1
            elif t.text == ")":
                paren -= 1
            stmt.append(t)
    return sorted(set(found))


def sources(paths, excluded):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for root, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if os.path.join(root, d) not in excluded)
            for f in sorted(files):
                if f.endswith((".cpp", ".hpp")) and os.path.join(root, f) not in excluded:
                    yield os.path.join(root, f)


def main(argv):
    if argv[:1] == ["--expect"]:
        wrong = 0
        for path in argv[1:]:
            text = open(path, encoding="utf-8").read()
            want = {i + 1 for i, line in enumerate(text.split("\n")) if re.search(r"^\s*[^/\s].*//\s*HIT\b", line)}
            got = set(findings(text))
            for line in sorted(want - got):
                print(f"{path}:{line}: not reported")
            for line in sorted(got - want):
                print(f"{path}:{line}: reported, not marked")
            wrong += len(want ^ got)
        return 1 if wrong else 0
    excluded = set()
    paths = []
    it = iter(argv)
    for a in it:
        if a == "--exclude":
            excluded.add(os.path.normpath(next(it)))
        else:
            paths.append(os.path.normpath(a))
    hits = 0
    for path in sources(paths, excluded):
        lines = open(path, encoding="utf-8").read().split("\n")
        for line in findings("\n".join(lines)):
            print(f"{path}:{line}: {lines[line - 1].strip()}")
            hits += 1
    return 1 if hits else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
