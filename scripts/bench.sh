#!/usr/bin/env bash
# Builds the benchmark programs in Release in their own build folder, runs each benchmark
# several times and prints one table: every operation of bench/pairs.tsv with the median time
# of the program's way, the median time of the direct way, the median of the single runs'
# ratios (the program's and the direct way's times of the same repetition) and the highest
# of them, then the ratio of every single run in the order of the repetitions. Operations measured at several
# sizes ("..., growth at N benchmarks") get a table of how each way grows from size to size.
#
#   scripts/bench.sh [--program NAME]... [--filter REGEX] [--repetitions N] [--no-build]
#                    [--build-dir DIR] [--keep-json DIR] [--max-ratio R] [--max-run-ratio R]
#
#   --program NAME        run only this program (bench_levelling or levelling); may be repeated
#   --filter REGEX        run only the benchmarks whose names match (Google Benchmark's filter)
#   --repetitions N       run each benchmark N times (3 unless given); the table shows the medians
#   --no-build            use the programs as they are built
#   --build-dir DIR       the build folder (default: build-bench in the source tree)
#   --keep-json DIR       keep each program's JSON results in DIR
#   --max-ratio R         the highest median of a pair's single-run ratios (1.5; a pairs.tsv line may
#                         give its own in a fifth field, as the first-paint lines do: 1.2)
#   --max-run-ratio R     the highest ratio a pair may have in any single run (2)
#
# A pair beyond either limit gets a line "FAIL ..." after the table, and the script exits
# with status 3 (1 when a benchmark program failed). Benchmarks that ran but are not in
# bench/pairs.tsv get a line of their own with direct "-", so that nothing measured goes
# unseen. Set BENCH_JOBS for the build's parallel jobs (4).
# A pairs.tsv line whose references are counters in megabytes ("..._MB") is a memory pair:
# it goes to the peak-memory table after the times (each way measured in a process of its
# own), held to the same limits.
# bench_first_paint (--program first_paint) builds and starts the suite's 15 programs and a
# trivial Qt window offscreen, each to its first painted window and to its filled, idle form;
# its table lines compare each program with the trivial window of its form's size started
# right after it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
programs=()
filter=""
repetitions=3
doBuild=1
keepJson=""
maxRatio=1.5
maxRunRatio=2

while [ $# -gt 0 ]; do
  case "$1" in
    --program) programs+=("${2:?--program needs a name}"); shift 2 ;;
    --program=*) programs+=("${1#*=}"); shift ;;
    --filter) filter="${2:?--filter needs a pattern}"; shift 2 ;;
    --filter=*) filter="${1#*=}"; shift ;;
    --repetitions) repetitions="${2:?--repetitions needs a number}"; shift 2 ;;
    --repetitions=*) repetitions="${1#*=}"; shift ;;
    --no-build) doBuild=0; shift ;;
    --build-dir) build="${2:?--build-dir needs a folder}"; shift 2 ;;
    --build-dir=*) build="${1#*=}"; shift ;;
    --keep-json) keepJson="${2:?--keep-json needs a folder}"; shift 2 ;;
    --keep-json=*) keepJson="${1#*=}"; shift ;;
    --max-ratio) maxRatio="${2:?--max-ratio needs a number}"; shift 2 ;;
    --max-ratio=*) maxRatio="${1#*=}"; shift ;;
    --max-run-ratio) maxRunRatio="${2:?--max-run-ratio needs a number}"; shift 2 ;;
    --max-run-ratio=*) maxRunRatio="${1#*=}"; shift ;;
    -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if ! [[ "$repetitions" =~ ^[1-9][0-9]*$ ]]; then
  echo "bench.sh: --repetitions needs a whole number above 0, not '$repetitions'" >&2
  exit 2
fi
for limit in "$maxRatio" "$maxRunRatio"; do
  if ! [[ "$limit" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
    echo "bench.sh: a ratio limit needs a number such as 1.5, not '$limit'" >&2
    exit 2
  fi
done

# Program names as given: "levelling" stands for bench_levelling.
for i in "${!programs[@]}"; do
  case "${programs[$i]}" in bench_*) ;; *) programs[$i]="bench_${programs[$i]}" ;; esac
done

if [ "$doBuild" -eq 1 ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    launcher=()
    if command -v ccache >/dev/null 2>&1; then
      export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
      launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVO_BUILD_BENCH=ON \
      -DRAVO_BUILD_TESTS=OFF "${launcher[@]}" >&2
  fi
  # Every benchmark program the build defines (some depend on optional libraries).
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(bench_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
  if [ ${#programs[@]} -gt 0 ]; then targets=("${programs[@]}"); fi
  if [ ${#targets[@]} -eq 0 ]; then
    echo "bench.sh: the build defines no benchmark programs" >&2
    exit 1
  fi
  cmake --build "$build" -j "${BENCH_JOBS:-4}" --target "${targets[@]}" >&2
fi

# The programs to run: those asked for, else every benchmark program built.
run=()
if [ ${#programs[@]} -gt 0 ]; then
  for p in "${programs[@]}"; do
    if [ ! -x "$build/bench/$p" ]; then
      echo "bench.sh: no benchmark program $build/bench/$p" >&2
      exit 1
    fi
    run+=("$p")
  done
else
  for f in "$build"/bench/bench_*; do
    [ -f "$f" ] && [ -x "$f" ] && run+=("$(basename "$f")")
  done
fi
if [ ${#run[@]} -eq 0 ]; then
  echo "bench.sh: no benchmark programs in $build/bench (build them, or leave out --no-build)" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
args=(--benchmark_out_format=json)
[ -n "$filter" ] && args+=("--benchmark_filter=$filter")
args+=("--benchmark_repetitions=$repetitions")
# The repetitions of a program's benchmarks run in a shuffled order, so that a pair's two
# ways run near each other in time rather than all of one before all of the other.
[ "$repetitions" -gt 1 ] && args+=("--benchmark_enable_random_interleaving=true")

failed=()
for p in "${run[@]}"; do
  echo "running $p" >&2
  if ! QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/$p" "${args[@]}" \
       "--benchmark_out=$out/$p.json" >"$out/$p.log" 2>&1; then
    echo "bench.sh: $p failed; its output:" >&2
    tail -n 20 "$out/$p.log" >&2
    failed+=("$p")
  fi
done
if [ -n "$keepJson" ]; then
  mkdir -p "$keepJson"
  cp "$out"/*.json "$keepJson"/ 2>/dev/null || true
fi

status=0
python3 - "$root/bench/pairs.tsv" "$out" "$([ -n "$filter" ] && echo 1 || echo 0)" "$maxRatio" "$maxRunRatio" \
  "${run[@]}" <<'PY' || status=$?
import json, os, re, statistics, sys

pairs_file, out_dir, filtered = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
max_ratio, max_run_ratio = float(sys.argv[4]), float(sys.argv[5])
programs = sys.argv[6:]
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# Name segments that Google Benchmark adds for run settings rather than arguments.
setting = re.compile(r"^(iterations|repeats|threads|min_time|min_warmup_time):|^(manual_time|real_time|process_time)$")

def plain_name(name):
    return "/".join(s for s in name.split("/") if not setting.match(s))

# results[program][name] = {"ms": [..], "counters": {counter: [..]}, "error": text}
results = {}
for p in programs:
    path = os.path.join(out_dir, p + ".json")
    runs = {}
    results[p] = runs
    if not os.path.exists(path):
        continue
    try:
        with open(path) as f:
            data = json.load(f)
    except ValueError:
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = plain_name(b.get("run_name", b["name"]))
        # Each repetition's values in the order of the repetitions.
        r = runs.setdefault(name, {"ms": [], "counters": {}, "error": None})
        if b.get("error_occurred"):
            r["error"] = b.get("error_message", "error")
            continue
        r["ms"].append(b["real_time"] * to_ms.get(b.get("time_unit", "ns"), 1e-6))
        skip = {"name", "run_name", "run_type", "family_index", "per_family_instance_index", "repetitions",
                "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                "error_occurred", "error_message", "aggregate_name", "aggregate_unit", "label"}
        for k, v in b.items():
            if k not in skip and isinstance(v, (int, float)):
                r["counters"].setdefault(k, []).append(float(v))

used = set()

def ran(program, ref):
    runs = results.get(program, {})
    return ref in runs or (":" in ref and ref.rsplit(":", 1)[0] in runs)

def lookup(program, ref):
    """The milliseconds of a pairs.tsv reference (a benchmark's time, or name:counter):
    their median, a problem text, and the value of each repetition."""
    if ref == "-":
        return None, None, []
    runs = results.get(program)
    if runs is None:
        return None, "not run", []
    if ref in runs:
        name, counter = ref, None
    elif ":" in ref and ref.rsplit(":", 1)[0] in runs:
        name, counter = ref.rsplit(":", 1)
    else:
        return None, "not run", []
    used.add((program, name))
    r = runs[name]
    if r["error"]:
        return None, "error", []
    values = r["ms"] if counter is None else r["counters"].get(counter)
    if not values:
        return None, "missing", []
    return statistics.median(values), None, values

lines = []
limits = {}  # operation -> its highest median ratio
with open(pairs_file, encoding="utf-8") as f:
    for raw in f:
        raw = raw.rstrip("\n")
        if not raw.strip() or raw.startswith("#"):
            continue
        cols = raw.split("\t")
        if len(cols) not in (4, 5):
            print(f"bench.sh: pairs.tsv line not of four or five tab-separated fields: {raw!r}", file=sys.stderr)
            continue
        op, program, mine, direct = cols[:4]
        limits[op] = float(cols[4]) if len(cols) == 5 else max_ratio
        if program not in results:
            continue  # a program not run this time
        if mine.endswith("_MB"):
            # A memory pair: in the memory table below, not among the times.
            for ref in (mine, direct):
                if ref != "-" and ":" in ref:
                    used.add((program, ref.rsplit(":", 1)[0]))
            continue
        if filtered and not ran(program, mine):
            continue  # left out by the filter
        lines.append((op, program, mine, direct) + lookup(program, mine) + lookup(program, direct))

# Benchmarks that ran but that no line names.
for program, runs in results.items():
    for name in runs:
        if (program, name) not in used:
            lines.append((f"{program} {name}", program, name, "-") + lookup(program, name) + (None, None, []))

def fmt(ms, problem):
    if ms is None:
        return problem or "-"
    return f"{ms:.2f}" if ms < 10 else f"{ms:.1f}"

table = [("operation", "program ms", "direct ms", "ratio", "worst run", "single runs")]
failures = []
growth = {}  # operation without its size -> [(size, program ms, direct ms)]
for op, program, mine, direct, m, mp, mine_runs, d, dp, direct_runs in lines:
    ratio = worst = "-"
    singles = ""
    g = re.match(r"^(.*), growth at ([\d,]+) benchmarks$", op)
    if g and m is not None and d:
        growth.setdefault(g.group(1), []).append((int(g.group(2).replace(",", "")), m, d))
    if m is not None and d:
        # The runs of one repetition side by side (a run without its partner has no ratio).
        run_ratios = [a / b for a, b in zip(mine_runs, direct_runs) if b > 0]
        # A pair is judged by the median of its runs' ratios: each ratio divides two times
        # taken under the same load, where the medians of the two ways may come from runs
        # that saw different load.
        judged = statistics.median(run_ratios) if run_ratios else m / d
        ratio = f"{judged:.2f}"
        limit = limits.get(op, max_ratio)
        if judged > limit:
            failures.append(f"FAIL {op}: median ratio {judged:.2f} above {limit:g}")
        singles = " ".join(f"{r:.2f}" for r in run_ratios)
        if run_ratios:
            k = max(range(len(run_ratios)), key=lambda i: run_ratios[i])
            worst = f"{run_ratios[k]:.2f}"
            if run_ratios[k] > max_run_ratio:
                failures.append(f"FAIL {op}: ratio {run_ratios[k]:.2f} in run {k + 1} of {len(run_ratios)}, "
                                f"above {max_run_ratio:g}")
    table.append((op, fmt(m, mp), fmt(d, dp), ratio, worst, singles))
w = [max(len(row[i]) for row in table) for i in range(6)]
for i, row in enumerate(table):
    print(f"{row[0]:<{w[0]}}  {row[1]:>{w[1]}}  {row[2]:>{w[2]}}  {row[3]:>{w[3]}}  {row[4]:>{w[4]}}  {row[5]}".rstrip())
    if i == 0:
        print("  ".join("-" * x for x in w))
# How each way grows with the number of benchmarks: the medians at each size, and each size's
# time over the size before it.
for op, sizes in sorted(growth.items()):
    if len(sizes) < 2:
        continue
    sizes.sort()
    print()
    print(f"{op}: growth")
    print(f"{'benchmarks':>10}  {'program ms':>10}  {'direct ms':>10}  {'program x':>9}  {'direct x':>8}  {'ratio':>5}")
    for i, (n, m, d) in enumerate(sizes):
        px = "-" if i == 0 else f"{m / sizes[i - 1][1]:.2f}"
        dx = "-" if i == 0 else f"{d / sizes[i - 1][2]:.2f}"
        print(f"{n:>10,}  {fmt(m, None):>10}  {fmt(d, None):>10}  {px:>9}  {dx:>8}  {m / d:>5.2f}")
if failures:
    print()
    for f in failures:
        print(f)
    sys.exit(3)
PY

# Peak memory of the report pairs: the pairs.tsv lines whose references are counters in
# megabytes (name:program_peak_MB against name:direct_peak_MB, each way measured in a process
# of its own, bench/PeakMemory.h), with the median of the repetitions, their ratio and the
# highest ratio of a single repetition, held to the same limits as the times.
# Then the pages table of bench_report_memory: the peak at each size and what a page adds.
python3 - "$root/bench/pairs.tsv" "$out" "$maxRatio" "$maxRunRatio" "${run[@]}" <<'PY' || status=$?
import json, os, re, statistics, sys

pairs_file, out_dir = sys.argv[1], sys.argv[2]
max_ratio, max_run_ratio, programs = float(sys.argv[3]), float(sys.argv[4]), sys.argv[5:]
setting = re.compile(r"^(iterations|repeats|threads|min_time|min_warmup_time):|^(manual_time|real_time|process_time)$")
counters = {}  # (program, name) -> {counter: [values]}
for p in programs:
    path = os.path.join(out_dir, p + ".json")
    try:
        with open(path) as f:
            data = json.load(f)
    except (OSError, ValueError):
        continue
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = "/".join(s for s in b.get("run_name", b["name"]).split("/") if not setting.match(s))
        c = counters.setdefault((p, name), {})
        for k, v in b.items():
            if k.endswith("_MB") or k == "pages":
                c.setdefault(k, []).append(float(v))

def values(program, ref):
    if ":" not in ref:
        return []
    name, counter = ref.rsplit(":", 1)
    return counters.get((program, name), {}).get(counter, [])

rows, failures = [], []
with open(pairs_file, encoding="utf-8") as f:
    for raw in f:
        cols = raw.rstrip("\n").split("\t")
        if raw.startswith("#") or len(cols) not in (4, 5) or not cols[2].endswith("_MB") or cols[1] not in programs:
            continue
        op, program, mine, direct = cols[:4]
        m, d = values(program, mine), values(program, direct)
        if not m:
            rows.append((op, "not run", "-", "-", "-", ""))
            continue
        mm = statistics.median(m)
        dm = statistics.median(d) if d else None
        ratio = worst = "-"
        singles = ""
        if dm:
            ratio = f"{mm / dm:.2f}"
            if mm / dm > max_ratio:
                failures.append(f"FAIL {op}: median ratio {mm / dm:.2f} above {max_ratio:g}")
            runs = [a / b for a, b in zip(m, d) if b > 0]
            singles = " ".join(f"{r:.2f}" for r in runs)
            if runs:
                worst = f"{max(runs):.2f}"
                if max(runs) > max_run_ratio:
                    failures.append(f"FAIL {op}: ratio {max(runs):.2f} in a single run, above {max_run_ratio:g}")
        rows.append((op, f"{mm:.1f}", f"{dm:.1f}" if dm else "-", ratio, worst, singles))
if rows:
    table = [("operation", "program MB", "direct MB", "ratio", "worst run", "single runs")] + rows
    w = [max(len(r[i]) for r in table) for i in range(6)]
    print()
    print("peak memory (resident, MB; each way in a process of its own)")
    for i, r in enumerate(table):
        print(f"{r[0]:<{w[0]}}  {r[1]:>{w[1]}}  {r[2]:>{w[2]}}  {r[3]:>{w[3]}}  {r[4]:>{w[4]}}  {r[5]}".rstrip())
        if i == 0:
            print("  ".join("-" * x for x in w))
if failures:
    print()
    for f in failures:
        print(f)

# One table per report the memory bench measures by pages (its benchmarks BM_<Name>PeakMemory).
tables = {}
for (p, name), c in counters.items():
    if p == "bench_report_memory" and "pages" in c and "peak_MB" in c:
        report = name.split("/")[0].removeprefix("BM_").removesuffix("PeakMemory")
        tables.setdefault(report, []).append((statistics.median(c["pages"]), statistics.median(c["peak_MB"])))
titles = {"LandscapeTable": "landscape results table", "PortraitTable": "portrait results table"}
for report, sizes in sorted(tables.items()):
    sizes.sort()
    print()
    print(f"{titles.get(report, report)}: peak memory by pages")
    print(f"{'pages':>6}  {'peak MB':>8}  {'kB/page':>8}  {'kB a page added':>15}")
    for i, (pages, mb) in enumerate(sizes):
        added = "-" if i == 0 or pages == sizes[i - 1][0] else \
            f"{(mb - sizes[i - 1][1]) * 1024 / (pages - sizes[i - 1][0]):.1f}"
        print(f"{pages:>6.0f}  {mb:>8.1f}  {mb * 1024 / pages:>8.1f}  {added:>15}")
if failures:
    sys.exit(3)
PY

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench.sh: failed: ${failed[*]}" >&2
  exit 1
fi
if [ "$status" -eq 3 ]; then
  echo "bench.sh: pairs beyond the limits (median ratio $maxRatio, single run $maxRunRatio): see the FAIL lines" >&2
fi
exit "$status"
