#!/usr/bin/env python3
"""Sums gcov's function data of a --coverage build per source folder.

coverage-report.py ROOT BUILD OUT JOBS

Every object's notes file (.gcno) under BUILD/src, BUILD/tests and BUILD/tools is read by gcov (JSON,
to standard output); only functions of files under src/ are counted. The test programs and the tools'
libraries hold their own copies of the game's inline functions, and the linker may keep theirs: a
game inline function the played sample ran is then counted in a test or tool object. Objects whose
counters were never written count as never run. A function is one place in the
source (file, line, column): its template instances and its copies in several objects count
once, run when any of them ran. Writes OUT/folders.txt, OUT/areas.txt, OUT/unrun-gameplay.txt (each
game function never run, with its reason from scripts/coverage-reasons.txt), OUT/reasons.txt (the
count of each kind of reason, the functions never run that have none, the reasons whose functions
now run or are gone) and OUT/functions.tsv (every function: file, line, run or never, lines, name).
"""
import collections
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def gcov_json(gcno):
    proc = subprocess.run(["gcov", "--json-format", "--stdout", "--demangled-names", gcno],
                          cwd=os.path.dirname(gcno), capture_output=True, text=True)
    docs = []
    for line in proc.stdout.splitlines():
        line = line.strip()
        if line.startswith("{"):
            docs.append(json.loads(line))
    return docs


def folder_of(rel):
    parts = rel.split("/")
    if parts[0] != "src" or len(parts) < 3:
        return None
    if parts[1] == "gameplay":
        return "src/gameplay/" + parts[2] if len(parts) > 3 else "src/gameplay/*.cpp"
    if parts[1] == "libs":
        return "src/" + parts[2]
    return "src/" + parts[1]


def area_of(rel):
    # src/libs/<lib>/{src,include/<lib>}/<area>/...
    parts = rel.split("/")
    if len(parts) < 5 or parts[1] != "libs":
        return None
    lib = parts[2]
    rest = parts[3:]
    if rest[0] == "include" and len(rest) > 2:
        rest = rest[2:]
    elif rest[0] in ("src", "source"):
        rest = rest[1:]
    area = rest[0] if len(rest) > 1 else "(top)"
    return "src/%s/%s" % (lib, area)


def read_reasons(path):
    """(file, function) -> "kind: why", from the reasons file's blocks."""
    reasons = {}
    current_file = current_reason = None
    try:
        fh = open(path)
    except OSError:
        return reasons
    with fh:
        for raw in fh:
            line = raw.rstrip("\n")
            if line.startswith("## "):
                current_file, current_reason = line[3:].strip(), None
            elif not line or line.startswith("#"):
                continue
            elif line.startswith("    "):
                if current_file and current_reason:
                    reasons[(current_file, line.strip())] = current_reason
            else:
                current_reason = line.strip()
    return reasons


def main():
    root, build, out, jobs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    root = os.path.realpath(root)
    gcnos = []
    for top in ("src", "tests", "tools"):
        for d, _, files in os.walk(os.path.join(build, top)):
            gcnos += [os.path.realpath(os.path.join(d, f)) for f in files if f.endswith(".gcno")]
    if not gcnos:
        sys.exit("coverage: no .gcno files under %s/src: build first" % build)

    funcs = {}  # (file, line, column) -> [name, ran, lines]
    lines = collections.defaultdict(dict)  # file -> line -> ran
    with ThreadPoolExecutor(max(1, jobs)) as pool:
        for docs in pool.map(gcov_json, gcnos):
            for doc in docs:
                cwd = doc.get("current_working_directory", "")
                for f in doc["files"]:
                    path = f["file"]
                    if not os.path.isabs(path):
                        path = os.path.join(cwd, path)
                    rel = os.path.relpath(os.path.realpath(path), root)
                    if folder_of(rel) is None:
                        continue
                    for fn in f["functions"]:
                        key = (rel, fn["start_line"], fn["start_column"])
                        ran = fn["execution_count"] > 0
                        span = fn["end_line"] - fn["start_line"] + 1
                        entry = funcs.get(key)
                        if entry is None:
                            funcs[key] = [fn.get("demangled_name", fn["name"]), ran, span]
                        elif ran:
                            entry[1] = True
                    per_file = lines[rel]
                    for ln in f["lines"]:
                        n = ln["line_number"]
                        per_file[n] = per_file.get(n, False) or ln["count"] > 0

    def table(group_of, title):
        count = collections.defaultdict(lambda: [0, 0, 0, 0])
        for (rel, _, _), (_, ran, _) in funcs.items():
            g = group_of(rel)
            if g:
                count[g][0] += 1
                count[g][1] += ran
        for rel, per_file in lines.items():
            g = group_of(rel)
            if g:
                count[g][2] += len(per_file)
                count[g][3] += sum(per_file.values())
        rows = ["%-34s %9s %9s %6s %9s" % (title, "functions", "run", "share", "lines run")]
        totals = [0, 0, 0, 0]
        game = [0, 0, 0, 0]
        for g in sorted(count):
            t, r, lt, lr = count[g]
            rows.append("%-34s %9d %9d %5.0f%% %8.0f%%" % (g, t, r, 100.0 * r / t if t else 0,
                                                           100.0 * lr / lt if lt else 0))
            totals = [a + b for a, b in zip(totals, count[g])]
            if g.startswith("src/gameplay"):
                game = [a + b for a, b in zip(game, count[g])]
        for name, (t, r, lt, lr) in (("all of src/gameplay", game), ("all of src", totals)):
            if t:
                rows.append("%-34s %9d %9d %5.0f%% %8.0f%%" % (name, t, r, 100.0 * r / t,
                                                               100.0 * lr / lt if lt else 0))
        return "\n".join(rows) + "\n"

    with open(os.path.join(out, "folders.txt"), "w") as fh:
        fh.write(table(folder_of, "folder"))
    with open(os.path.join(out, "areas.txt"), "w") as fh:
        fh.write(table(area_of, "library area"))
    unrun = sorted((folder_of(rel), rel, line, name, span)
                   for (rel, line, _), (name, ran, span) in funcs.items()
                   if not ran and rel.startswith("src/gameplay/"))
    reasons = read_reasons(os.path.join(root, "scripts", "coverage-reasons.txt"))
    kinds = collections.Counter()
    unexplained = []
    with open(os.path.join(out, "unrun-gameplay.txt"), "w") as fh:
        current = None
        for folder, rel, line, name, span in unrun:
            if folder != current:
                fh.write("\n## %s\n" % folder)
                current = folder
            reason = reasons.get((rel, name))
            if reason:
                kinds[reason.split(":", 1)[0]] += 1
            else:
                unexplained.append("%s:%d %s" % (rel, line, name))
            fh.write("%s:%d %s (%d lines)%s\n" % (rel, line, name, span, " -- " + reason if reason else ""))
    never = {(rel, name) for _, rel, _, name, _ in unrun}
    stale = sorted("%s %s" % key for key in reasons if key not in never)
    with open(os.path.join(out, "reasons.txt"), "w") as fh:
        for kind, n in kinds.most_common():
            fh.write("%-10s %5d\n" % (kind, n))
        fh.write("\nnever run, no reason in scripts/coverage-reasons.txt: %d\n" % len(unexplained))
        fh.writelines(u + "\n" for u in unexplained)
        fh.write("\nreasons of functions that now run or are gone: %d\n" % len(stale))
        fh.writelines(u + "\n" for u in stale)
    # Every function with its state, for questions the tables do not answer.
    with open(os.path.join(out, "functions.tsv"), "w") as fh:
        for (rel, line, _), (name, ran, span) in sorted(funcs.items()):
            fh.write("%s\t%d\t%s\t%d\t%s\n" % (rel, line, "run" if ran else "never", span, name))
    sys.stdout.write(open(os.path.join(out, "folders.txt")).read())
    print("coverage: %d game functions never run: %s" % (len(unrun), os.path.join(out, "unrun-gameplay.txt")))
    print("coverage: %d of them without a reason, %d reasons of functions that now run: %s" %
          (len(unexplained), len(stale), os.path.join(out, "reasons.txt")))


if __name__ == "__main__":
    main()
