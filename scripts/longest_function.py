#!/usr/bin/env python3
"""Prints the longest function definitions of C++ files, longest first.

    scripts/longest_function.py [-n COUNT] FILE...

A function's length is counted in lines from its signature's first line to its closing brace.
Namespaces, classes and structs are looked into; lambdas count towards the function they are in;
brace initialisers of data (`x[] = {…};`) are not functions.
"""
import argparse
import re
import sys

SCOPE = re.compile(r'^(?:template\s*<.*>\s*)?(?:namespace|(?:class|struct|union)(?:\s+\w+)*)\b[^()]*$', re.S)
NOT_FUNCTION = re.compile(r'^(?:enum|extern\s+"C")\b|=\s*$|=(?![=])[^()]*$')


def strip(text):
    """Blanks comments, string and character literals, keeping line breaks."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(' ' * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def functions(path):
    text = strip(open(path, encoding='utf-8', errors='replace').read())
    text = re.sub(r'^\s*#.*$', '', text, flags=re.M)
    found = []
    stack = []  # per open brace: 'scope', 'data' or ('function', start line, name)
    stmt_start = 0  # offset where the current statement/declaration began
    line = 1
    for i, c in enumerate(text):
        if c == '\n':
            line += 1
        if stack and stack[-1] != 'scope' and c in '{}':
            # Inside a function or data block only the nesting matters.
            if c == '{':
                stack.append('inner')
            else:
                top = stack.pop()
                if isinstance(top, tuple):
                    found.append((line - top[1] + 1, top[2], path, top[1]))
                if not stack or stack[-1] == 'scope':
                    stmt_start = i + 1
            continue
        if stack and stack[-1] != 'scope':
            continue
        if c in ';}':
            if c == '}' and stack:
                stack.pop()
            stmt_start = i + 1
        elif c == '{':
            head = text[stmt_start:i].strip()
            first = text.count('\n', 0, stmt_start + (len(text[stmt_start:i]) - len(text[stmt_start:i].lstrip()))) + 1
            if SCOPE.match(head) or head.endswith('namespace') or head == '':
                stack.append('scope' if head else 'data')
            elif ')' in head and not NOT_FUNCTION.search(head):
                name = re.sub(r'\s+', ' ', head.split('(')[0]).split(' ')[-1]
                stack.append(('function', first, name))
            else:
                stack.append('data')
            stmt_start = i + 1
        elif c == ':' and text[i - 1:i + 1] != '::' and text[i:i + 2] != '::':
            # access specifiers ("public:") end a declaration of their own
            if re.search(r'\b(public|private|protected)\s*$', text[stmt_start:i]):
                stmt_start = i + 1
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('-n', type=int, default=5, help='how many to print (default 5)')
    ap.add_argument('files', nargs='+')
    args = ap.parse_args()
    allf = []
    for f in args.files:
        allf.extend(functions(f))
    allf.sort(key=lambda t: -t[0])
    for length, name, path, first in allf[:args.n]:
        print(f'{length:5d}  {path}:{first}  {name}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
