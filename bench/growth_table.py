#!/usr/bin/env python3
"""Runs scale_bench over 1, 3 and 10 years of sales and prints its figures side by side.

Usage: bench/growth_table.py [BUILD_DIR] [--years 1,3,10] [--repetitions N]
The shops are seeded once (under /tmp/velastra-bench-shops) by the benchmark itself.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROWS = [
    ("Launch to first screen (ms)", "BM_LaunchToFirstScreen/0/iterations:5/manual_time", "real_time"),
    ("Launch, box files not cached (ms)", "BM_LaunchToFirstScreen/1/iterations:5/manual_time",
     "real_time"),
    ("Launch, empty shop (ms)", "BM_LaunchToFirstScreen/2/iterations:5/manual_time", "real_time"),
    ("Start-up in process, empty shop (ms)", "BM_StartUpEmptyShop", "real_time"),
    ("Start-up in process to sign-in (ms)", "BM_StartUp/0", "real_time"),
    ("Start-up in process to cashier's home (ms)", "BM_StartUp/1", "real_time"),
    ("Facts gathered after the first screen (ms)", "BM_GatherFacts", "real_time"),
    ("Open Caixa (ms)", "BM_OpenScreen/pos", "real_time"),
    ("Open Produtos (ms)", "BM_OpenScreen/products", "real_time"),
    ("Open Movimentos (ms)", "BM_OpenScreen/stock_log", "real_time"),
    ("Open Despesas (ms)", "BM_OpenScreen/expenses", "real_time"),
    ("Open Relatórios (ms)", "BM_OpenScreen/reports", "real_time"),
    ("Finish a sale (ms)", "BM_FinishSale", "real_time"),
    ("Box files (MB)", "BM_MemoryHeld/iterations:1", "boxes_MB"),
    ("Resident (MB)", "BM_MemoryHeld/iterations:1", "resident_MB"),
    ("Resident / box files", "BM_MemoryHeld/iterations:1", "resident_per_box_byte"),
    ("Anonymous (MB)", "BM_MemoryHeld/iterations:1", "anonymous_MB"),
    ("Anonymous / box files", "BM_MemoryHeld/iterations:1", "anonymous_per_box_byte"),
]


def run(binary, years, repetitions):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    args = [binary, f"--years={years}", f"--benchmark_out={path}",
            "--benchmark_out_format=json"]
    if repetitions > 1:
        args += [f"--benchmark_repetitions={repetitions}",
                 "--benchmark_report_aggregates_only=true"]
    subprocess.run(args, check=True, stdout=sys.stderr)
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    os.unlink(path)
    figures = {}
    for result in results:
        name = result["run_name"]
        if result.get("aggregate_name", "median") != "median":
            continue
        figures[name] = result
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--years", default="1,3,10")
    parser.add_argument("--repetitions", type=int, default=1)
    options = parser.parse_args()
    binary = os.path.join(options.build, "bench", "scale_bench")
    years = [int(y) for y in options.years.split(",")]
    columns = {y: run(binary, y, options.repetitions) for y in years}

    header = "| Figure | " + " | ".join(f"{y} year{'s' if y > 1 else ''}" for y in years) + " |"
    print(header)
    print("|---|" + "---:|" * len(years))
    for label, name, field in ROWS:
        cells = []
        for y in years:
            result = columns[y].get(name)
            value = result.get(field) if result else None
            cells.append("–" if value is None else f"{value:.2f}" if value < 10 else f"{value:.0f}")
        print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
