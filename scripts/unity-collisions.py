#!/usr/bin/env python3
"""Finds the sources that cannot share a unity batch and writes cmake/UnityApart.cmake.

Usage: scripts/unity-collisions.py BUILD_DIR [JOBS]
BUILD_DIR is a unity build (-DVN_UNITY_BUILD=ON), configured. Every batch is compiled syntax
only. Each redefinition the compiler reports names a file-local name (an unnamed namespace's or
a static one) that two sources of the target define: the sources that define it go into one set
of VN_UNITY_APART, and the next configure packs them into different batches. A source whose
error names no second source (an earlier source's using-directive that makes a name of a shared
header ambiguous, say) goes into VN_UNITY_ALONE_FOUND and is compiled on its own. The build is
configured again and checked again until every batch compiles.
"""
import collections, concurrent.futures, json, os, re, shlex, subprocess, sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1])
jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
apart_path = os.path.join(root, 'cmake', 'UnityApart.cmake')
diag = re.compile(r'^(/[^:]+):\d+:\d+: (fatal error|error|note): (.*)$')
included = re.compile(r'^(?:In file included|\s+) from (/[^:]+):\d+[:,]')


def read_state():
    sets = collections.OrderedDict()
    alone = []
    if os.path.exists(apart_path):
        text = open(apart_path).read()
        apart = re.search(r'set\(VN_UNITY_APART\n(.*?)\n\)', text, re.S)
        for line in (apart.group(1).splitlines() if apart else []):
            m = re.match(r'\s*"([^"]*)"\s*# (.*)$', line)
            if m:
                sets[m.group(2)] = m.group(1).split()
        lonely = re.search(r'set\(VN_UNITY_ALONE_FOUND\n(.*?)\)', text, re.S)
        alone = lonely.group(1).split() if lonely else []
    return sets, alone


def write_state(sets, alone):
    with open(apart_path, 'w') as out:
        out.write('# Written by scripts/unity-collisions.py.\n')
        out.write('# Each line is a set of sources that define one file-local name (the comment names\n')
        out.write('# the target and the name): no two of them share a unity batch.\n')
        out.write('set(VN_UNITY_APART\n')
        for key in sorted(sets):
            out.write('  "%s"  # %s\n' % (' '.join(sets[key]), key))
        out.write(')\n\n')
        out.write('# Sources whose errors in a batch name no second source: compiled on their own.\n')
        out.write('set(VN_UNITY_ALONE_FOUND\n')
        for p in sorted(set(alone)):
            out.write('  %s\n' % p)
        out.write(')\n')


def syntax_args(entry):
    args = shlex.split(entry['command'])
    args = args[next(i for i, a in enumerate(args) if a.endswith(('cc', 'c++', 'g++', 'gcc', 'clang', 'clang++'))):]
    out, skip = [], 0
    for a in args:
        if skip:
            skip -= 1
        elif a in ('-MT', '-MF', '-o'):
            skip = 1
        elif a in ('-MD', '-c'):
            pass
        else:
            out.append(a)
    limit = '-ferror-limit=0' if 'clang' in os.path.basename(out[0]) else '-fmax-errors=0'
    return out + ['-fsyntax-only', limit]


def check(entry):
    run = subprocess.run(syntax_args(entry), cwd=entry['directory'], capture_output=True,
                         text=True, env=dict(os.environ, LC_ALL='C'))
    return entry, run.returncode, run.stderr


def batch_sources(unity_file):
    return [m.group(1) for m in re.finditer(r'#include "([^"]+)"', open(unity_file).read())]


def parse(target, sources, stderr):
    """Returns ({name: [sources]}, [sources with unexplained errors])."""
    found, unexplained = collections.OrderedDict(), []
    current = None  # [source, name, explained]
    chain = []

    def close():
        if current and not current[2] and current[0] not in unexplained:
            unexplained.append(current[0])

    for line in stderr.splitlines():
        m = included.match(line)
        if m:
            chain.append(m.group(1))
            continue
        m = diag.match(line)
        if not m:
            continue
        path, kind, text = m.groups()
        where = chain + [path]
        chain = []
        if kind != 'note':
            close()
            # The source the error is in, or that included the header it is in.
            src = next((p for p in reversed(where) if p in sources), None)
            name = re.search(r"'([^']*)'", text)
            current = [src, name.group(1) if name else text, False] if src else None
            continue
        if not current:
            continue
        if path in sources and path != current[0] and \
                re.search(r'previous|previously|declared here|defined here', text):
            name = re.sub(r'^(struct|class|enum|union) ', '', current[1])
            key = '%s: %s' % (target, name)
            s = found.setdefault(key, [])
            for p in (path, current[0]):
                if p not in s:
                    s.append(p)
            current[2] = True
    close()
    return found, unexplained


def main():
    for round_ in range(1, 30):
        subprocess.run(['cmake', build], check=True, capture_output=True)
        entries = [e for e in json.load(open(os.path.join(build, 'compile_commands.json')))
                   if '/Unity/unity_' in e['file']]
        sets, alone = read_state()
        changed = False
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for entry, rc, stderr in pool.map(check, entries):
                if rc == 0:
                    continue
                target = re.search(r'CMakeFiles/([^/]+)\.dir/', entry['file']).group(1)
                sources = batch_sources(entry['file'])
                found, lonely = parse(target, sources, stderr)
                for key, members in found.items():
                    members = [os.path.relpath(p, root) for p in members]
                    old = sets.setdefault(key, [])
                    for p in members:
                        if p not in old:
                            old.append(p)
                            changed = True
                if not found and not lonely:
                    print('%s: errors name no source of its batch:\n%s' % (entry['file'], stderr[:3000]))
                    sys.exit(1)
                # Other errors of a batch with a redefinition may follow from it: they are
                # looked at again once the batch is packed anew.
                if not found:
                    for p in lonely:
                        alone.append(os.path.relpath(p, root))
                        changed = True
        write_state(sets, alone)
        print('round %d: %d batches checked, %d sets, %d alone' % (round_, len(entries), len(sets),
                                                                   len(set(alone))), flush=True)
        if not changed:
            return 0
    return 1


sys.exit(main())
