#!/usr/bin/env python3
"""Writes bench/README.md from one run of scripts/bench: every benchmark's median beside its
budget and anchor (bench/budgets.txt), and the machine it ran on.

    bench_table.py RESULTS_DIR [OUTPUT]    (OUTPUT defaults to bench/README.md)

RESULTS_DIR holds PROGRAM.json (Google Benchmark's JSON, with repetitions) for each benchmark
program and, when the load test ran, loadtest.txt (server/loadtest's output).
"""
import datetime
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUDGETS = os.path.join(ROOT, "bench", "budgets.txt")
TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
UNITS = {**TIME_UNITS, "MB": 1.0, "": 1.0}
# Keys of a Google Benchmark entry that are not counters.
NOT_COUNTERS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message",
}


class Row:
    """One line of bench/budgets.txt."""

    def __init__(self, line):
        fields = [field.strip() for field in line.split("|")]
        if len(fields) != 5:
            raise ValueError(f"{BUDGETS}: five columns expected: {line}")
        self.pattern, self.figure, budget, self.anchor, self.what = fields
        self.regex = re.compile("^" + ".*".join(map(re.escape, self.pattern.split("*"))).replace(".*", "(.*)") + "$")
        self.op = self.limit = None
        self.unit = ""
        self.relative = False
        if budget != "-":
            match = re.fullmatch(r"(<=|>=)\s*([0-9.]+)\s*(x|ns|us|ms|s|MB)?", budget)
            if not match:
                raise ValueError(f"{BUDGETS}: a budget is <= or >= a number and a unit: {budget}")
            self.op, self.limit = match.group(1), float(match.group(2))
            self.unit = match.group(3) or ""
            self.relative = self.unit == "x"
            if self.relative and self.anchor == "-":
                raise ValueError(f"{BUDGETS}: a ratio budget needs an anchor: {line}")

    def anchor_for(self, key):
        if self.anchor == "-":
            return None
        parts = iter(self.regex.match(key).groups())
        return re.sub(r"\*", lambda _: next(parts, ""), self.anchor)


def read_budgets():
    rows = []
    for line in open(BUDGETS, encoding="utf-8"):
        if line.strip() and not line.startswith("#"):
            rows.append(Row(line))
    return rows


def read_program(path):
    """A program's benchmarks as {key: entry}, medians where there are repetitions."""
    program = os.path.basename(path)[: -len(".json")]
    try:
        data = json.load(open(path))
    except ValueError:
        # The program stopped before it closed its output.
        return {f"{program}:*": {
            "program": program, "name": "*", "label": "", "unit": "", "real_time": None, "cpu_time": None,
            "counters": {}, "repetitions": 1, "error": "the program stopped before its results were whole",
        }}, {}
    entries = data.get("benchmarks", [])
    medians = [e for e in entries if e.get("run_type") == "aggregate" and e.get("aggregate_name") == "median"]
    chosen = medians or [e for e in entries if e.get("run_type", "iteration") == "iteration"]
    # Failed benchmarks report no aggregate: they still show, with their message.
    failed = {e["run_name"]: e for e in entries if e.get("error_occurred")}
    benchmarks = {}
    for entry in chosen + list(failed.values()):
        name = entry.get("run_name", entry["name"])
        key = f"{program}:{name}"
        if key in benchmarks:
            continue
        counters = {k: v for k, v in entry.items() if k not in NOT_COUNTERS and isinstance(v, (int, float))}
        benchmarks[key] = {
            "program": program, "name": name, "label": entry.get("label", ""),
            "unit": entry.get("time_unit", "ns"),
            "real_time": entry.get("real_time"), "cpu_time": entry.get("cpu_time"),
            "counters": counters, "repetitions": entry.get("repetitions", 1),
            "error": entry.get("error_message") if entry.get("error_occurred") else None,
        }
    return benchmarks, data.get("context", {})


def read_loadtest(path):
    """server/loadtest's table: one entry per server and target, requests/s its figure."""
    benchmarks = {}
    header = ""
    for line in open(path, encoding="utf-8"):
        if line.startswith("wrk:"):
            header = line.strip()
        match = re.match(r"^(nginx|tinktink-server|baseline) (.+?)\s+([0-9.]+)\s+([0-9.]+)x\s+([0-9.]+)"
                         r"\s+([0-9]+-[0-9]+)\s+(.*)$", line)
        if not match:
            continue
        server, target, rps, _, p99, spread, errors = match.groups()
        name = f"{server}/{target.replace(', ', '/').replace(' ', '_')}"
        benchmarks[f"loadtest:{name}"] = {
            "program": "loadtest", "name": name,
            "label": f"p99 {p99} ms, runs {spread.replace('-', '–')} requests/s, errors: {errors.strip()}",
            "unit": "", "real_time": None, "cpu_time": None, "counters": {"requests/s": float(rps)},
            "repetitions": 1, "error": None,
        }
    return benchmarks, header


def figure_of(bench, row):
    """(value, unit) of the row's figure, in the budget's unit where it has one."""
    name = row.figure if row else "cpu_time"
    if name in ("cpu_time", "real_time"):
        value, unit = bench[name], bench["unit"]
        if value is None:
            return None, ""
        if row and row.unit in TIME_UNITS:
            return value * TIME_UNITS[unit] / TIME_UNITS[row.unit], row.unit
        return value, unit
    value = bench["counters"].get(name)
    return value, (row.unit if row and not row.relative else "")


def number(value):
    if value is None:
        return "—"
    if value == 0 or abs(value) >= 100:
        return f"{value:,.0f}"
    return f"{value:.3g}"


def with_unit(value, unit):
    text = number(value)
    return f"{text} {unit}" if unit and value is not None else text


def describe(bench, row, benchmarks):
    """The table's cells for one benchmark."""
    value, unit = figure_of(bench, row)
    if bench["error"]:
        value = None
    figure_name = row.figure if row else "cpu_time"
    anchor_key = row.anchor_for(f"{bench['program']}:{bench['name']}") if row else None
    anchor_value = None
    if anchor_key and anchor_key in benchmarks:
        anchor_value, _ = figure_of(benchmarks[anchor_key], row)
    vs_anchor = value / anchor_value if value is not None and anchor_value else None
    budget = "—"
    ratio = None
    status = ""
    if bench["error"]:
        status = f"error: {bench['error']}"
    elif row and row.op:
        budget = f"{row.op.replace('<=', '≤').replace('>=', '≥')} {number(row.limit)}{'×' if row.relative else ''}"
        if not row.relative and row.unit:
            budget += f" {row.unit}"
        measured = vs_anchor if row.relative else value
        if measured is None:
            status = "not measured" if value is None else "no anchor"
        else:
            ratio = measured / row.limit
            met = ratio <= 1 if row.op == "<=" else ratio >= 1
            off = abs(ratio - 1) * 100
            status = "met" if met else f"missed by {off:.0f}%"
    anchor_cell = "—"
    if anchor_key:
        anchor_name = anchor_key.split(":", 1)[1]
        anchor_cell = f"{anchor_name}: {with_unit(anchor_value, unit)}" if anchor_value is not None else f"{anchor_name}: not run"
    case = bench["label"]
    return [
        f"`{bench['program']}` {bench['name']}" + (f" ({case})" if case else ""),
        figure_name if figure_name not in ("cpu_time", "real_time") else figure_name.replace("_", " "),
        with_unit(value, unit),
        budget,
        anchor_cell,
        f"{vs_anchor:.2f}×" if vs_anchor is not None else "—",
        f"{ratio:.2f}" if ratio is not None else "—",
        status,
    ]


def main(argv):
    results = argv[1]
    output = argv[2] if len(argv) > 2 else os.path.join(ROOT, "bench", "README.md")
    rows = read_budgets()
    benchmarks, contexts, loadtest_header = {}, [], ""
    for name in sorted(os.listdir(results)):
        path = os.path.join(results, name)
        if name.endswith(".json"):
            found, context = read_program(path)
            benchmarks.update(found)
            contexts.append(context)
        elif name == "loadtest.txt":
            found, loadtest_header = read_loadtest(path)
            benchmarks.update(found)
    if not benchmarks:
        print(f"bench_table: no results in {results}", file=sys.stderr)
        return 1

    table = []
    unknown = []
    for key, bench in benchmarks.items():
        row = next((r for r in rows if r.regex.match(key)), None)
        if row is None:
            unknown.append(key)
        table.append(describe(bench, row, benchmarks))

    loads = [c["load_avg"][0] for c in contexts if c.get("load_avg")]
    cores = next((c["num_cpus"] for c in contexts if "num_cpus" in c), os.cpu_count())
    date = next((c["date"] for c in contexts if "date" in c), datetime.datetime.now().isoformat())
    repetitions = sorted({b["repetitions"] for b in benchmarks.values() if b["program"] != "loadtest"})
    lines = [
        "# Benchmarks",
        "",
        "Written by `make bench` (`scripts/bench` runs every benchmark program of the release tree and",
        "`server/loadtest`, then `scripts/bench_table.py` writes this file); the budgets and anchors",
        "are `bench/budgets.txt`, one row per benchmark. Commit it with the change it measures, so the",
        "next change can be compared with it.",
        "",
        f"- Run: {date}, {cores} cores, load average (1 min) "
        + (f"{min(loads):.1f} to {max(loads):.1f}" if loads else "unknown")
        + " while the programs ran.",
        f"- Figures: the median of {', '.join(map(str, repetitions)) or 'one'} repetitions (Google Benchmark);"
        " times are CPU or wall time as the row says.",
        "- Ratio: the figure over its budget (≤ budgets are met at 1.00 or less, ≥ budgets at 1.00 or"
        " more); × anchor: the figure over its anchor's, measured in the same run.",
    ]
    if loadtest_header:
        lines.append(f"- Load test: {loadtest_header}.")
    else:
        lines.append("- Load test: not run (`server/loadtest` needs the release server, wrk and nginx).")
    lines += [
        "",
        "| benchmark | figure | median | budget | anchor | × anchor | ratio | status |",
        "|---|---|---:|---|---|---:|---:|---|",
    ]
    for cells in table:
        lines.append("| " + " | ".join(cell.replace("|", "\\|") for cell in cells) + " |")
    if unknown:
        lines += ["", "Not in `bench/budgets.txt` yet (shown without a budget): " + ", ".join(f"`{k}`" for k in unknown) + "."]
    lines += ["", "## What each benchmark measures", "", "| benchmark | what |", "|---|---|"]
    lines += [f"| `{row.pattern}` | {row.what} |" for row in rows]
    # The browser build is measured in headless Chromium by tests/web, not by scripts/bench: its
    # rows are kept in bench/browser.md and carried into this file.
    browser = os.path.join(ROOT, "bench", "browser.md")
    if os.path.exists(browser):
        with open(browser, encoding="utf-8") as file:
            lines += [""] + file.read().rstrip().split("\n")
    with open(output, "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")
    print(f"bench_table: {len(table)} benchmarks written to {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
