#!/usr/bin/env python3
"""Lists the sources that cannot share a unity batch with the rest of their target.

Usage: scripts/unity-collisions.py BUILD_DIR [TARGET...]
BUILD_DIR is a build configured without VN_UNITY_BUILD (its compile_commands.json names each
source). Every target's sources, less those already in cmake/UnityAlone.cmake, are compiled as
one translation unit (syntax only); a source that then fails defines a file-local name another
source defines too, and is printed for the list. Checking the whole target at once keeps the
list right whatever batches a later source shifts the others into. Without TARGETs, every
target but those still on VN_UNITY_OFF is checked; name one of those to check it before taking
it off the list.
"""
import collections, json, os, re, shlex, subprocess, sys, tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1])
wanted = set(sys.argv[2:])
alone_text = open(os.path.join(root, 'cmake', 'UnityAlone.cmake')).read()
alone = set(os.path.join(root, f) for f in
            re.search(r'set\(VN_UNITY_ALONE\n(.*?)\)', alone_text, re.S).group(1).split())

# Targets still compiled source by source are not checked until they are taken off that list.
unity_off = set(re.search(r'set\(VN_UNITY_OFF\n(.*?)\)', alone_text, re.S).group(1).split())

targets = collections.OrderedDict()
for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
    if not entry['file'].endswith('.cpp'):
        continue
    args = shlex.split(entry['command'])
    target = re.search(r'CMakeFiles/([^/]+)\.dir/', args[args.index('-o') + 1]).group(1)
    if (not wanted and target not in unity_off) or target in wanted:
        targets.setdefault(target, []).append(entry)


def compiler_args(entry, unity):
    args = shlex.split(entry['command'])
    args = args[next(i for i, a in enumerate(args) if a.endswith(('c++', 'g++', 'clang++'))):]
    out = []
    skip = 0
    for a in args:
        if skip:
            skip -= 1
        elif a in ('-include', '-MT', '-MF', '-o'):
            skip = 1
        elif a in ('-MD', '-Winvalid-pch', '-c'):
            pass
        elif a == entry['file']:
            pass
        else:
            out.append(a)
    return out + ['-fsyntax-only', unity]


status = 0
for target, entries in targets.items():
    bad = []
    # Each round takes the sources that fail before the first error inside a header (after
    # which the errors are only consequences) and checks the rest again.
    for _ in range(50):
        rest = [e for e in entries if e['file'] not in alone and e['file'] not in bad]
        if len(rest) < 2:
            break
        with tempfile.NamedTemporaryFile('w', suffix='.cpp', delete=False) as f:
            f.write(''.join('#include "%s"\n' % e['file'] for e in rest))
        run = subprocess.run(compiler_args(rest[0], f.name), cwd=rest[0]['directory'],
                             capture_output=True, text=True)
        os.unlink(f.name)
        if run.returncode == 0:
            break
        found, last = [], None
        for line in run.stderr.splitlines():
            m = re.search(r'(%s/[^:]+\.cpp)[:,]' % re.escape(root), line)
            if m:
                last = m.group(1)
            m = re.match(r'(/[^:]+):\d+:\d+: (fatal )?error:', line)
            if m:
                if not m.group(1).endswith('.cpp'):
                    if not found and last:
                        found.append(last)
                    break
                if m.group(1) not in found:
                    found.append(m.group(1))
        if not found:
            print('%s: does not compile as one unit:\n%s' % (target, run.stderr[:3000]))
            status = 1
            break
        bad += found
    for f in bad:
        print(os.path.relpath(f, root))
        status = 1
sys.exit(status)
