#!/usr/bin/env python3
"""The program on the real Linux kernel: Debian's own kernel image booted in
QEMU, its parport, parport_pc, ppdev and lp modules loaded, and scenario
scripts run inside the guest on one of two rigs:

  plain  QEMU's ISA printer port at 0x378 with nothing behind it; parport_pc
         finds PCSPP,TRISTATE (no EPP), so ppdev emulates EPP in software.
  epp    the same port passed by QEMU to a host ppdev device
         (-chardev parallel), which the ppdev driver model answers with the
         simulated board behind it; the guest finds PCSPP,TRISTATE,EPP (the
         model's data lines read as the lines when reversed) and its real
         EPP code drives the board.

  vm_bench.py run --rig RIG --program PPITERM [--model SO] [--tool BINARY]...
                 --results FILE [--scenario NAME]...
      boots once with the program, the tools (ppdev_port_holder,
      screen_capture) and their libraries in the initramfs, runs the rig's
      scenarios (all, or the ones named) and writes what each printed, its
      status, its time, the kernel's messages while it ran, its share of
      QEMU's port trace and, for the scenarios compared with the model, what
      the same script printed on the host under tools/with-ppdev-model, to
      FILE (JSON)
  vm_bench.py check --results FILE NAME
      prints one scenario's result and exits 0 when it passed
  vm_bench.py fetch
      fills the kernel cache and prints where it is

The kernel cache ($PPITERM_KERNEL_CACHE, default ~/.cache/ppiterm/kernel)
holds the package linux-image-amd64 depends on, fetched with apt-get download
and unpacked with dpkg-deb -x (nothing is installed), and the vmlinux taken
out of its vmlinuz. A scenario is a shell script run by busybox sh in the
guest; its exit status is its verdict. A line "# compare-with-model [ENV...]"
in it runs it on the host's model too (with those environment settings) and
asks for the same output.
"""

import argparse
import difflib
import fcntl
import json
import lzma
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
MODULES = [
    ("drivers/parport/parport.ko", ""),
    ("drivers/parport/parport_pc.ko", "io=0x378 irq=none"),
    ("drivers/char/ppdev.ko", ""),
    ("drivers/char/lp.ko", ""),
]
# TCG, QEMU's own emulation, unless PPITERM_KERNEL_ACCEL names another (kvm
# where /dev/kvm really runs a guest: a nested hypervisor may offer the device
# and still fail the boot).
QEMU_BASE = ["qemu-system-x86_64", "-accel", os.environ.get("PPITERM_KERNEL_ACCEL", "tcg"), "-machine",
             "pc", "-m", "512", "-nographic", "-no-reboot", "-nic", "none", "-parallel", "none"]
RIG_PORT = {
    "plain": ["-chardev", "null,id=lpt"],
    "epp": ["-chardev", "parallel,path=/dev/parport0,id=lpt"],
}
RIG_DIRS = {"plain": "plain_port", "epp": "epp_rig"}
XZ_MAGIC = b"\xfd7zXZ\x00"
# Boot and every scenario together; a scenario has its own limit in the guest.
BOOT_LIMIT_S = 600
SCENARIO_LIMIT_S = 90


def fail(message):
    print(f"vm_bench: {message}", file=sys.stderr)
    sys.exit(1)


def cache_dir():
    configured = os.environ.get("PPITERM_KERNEL_CACHE")
    if configured:
        return Path(configured)
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "ppiterm" / "kernel"


def kernel_package():
    """The versioned image package linux-image-amd64 depends on."""
    try:
        out = subprocess.run(["apt-cache", "depends", "linux-image-amd64"], capture_output=True,
                             text=True, check=False).stdout
    except FileNotFoundError:
        return None
    match = re.search(r"Depends: (linux-image-[0-9][^\s]*-amd64)\b", out)
    return match.group(1) if match else None


def fetch_kernel():
    """The cached kernel: (vmlinux, modules directory). Fetched on first use."""
    cache = cache_dir()
    cache.mkdir(parents=True, exist_ok=True)
    with open(cache / "lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        package = kernel_package()
        if package is None and os.geteuid() == 0:
            # A fresh machine whose package lists were never read.
            subprocess.run(["apt-get", "update", "-qq"], check=False)
            package = kernel_package()
        if package is None:
            cached = sorted(p.name for p in cache.iterdir() if (p / "vmlinux").is_file())
            if not cached:
                fail("apt-cache knows no linux-image-amd64 and the cache "
                     f"{cache} is empty: run 'apt-get update' (the archive must be reachable once)")
            package = cached[-1]
        unpacked = cache / package
        if (unpacked / "vmlinux").is_file():
            return unpacked / "vmlinux", modules_dir(unpacked)
        work = Path(tempfile.mkdtemp(dir=cache))
        try:
            got = subprocess.run(["apt-get", "download", package], cwd=work, capture_output=True,
                                 text=True, check=False)
            debs = list(work.glob("*.deb"))
            if not debs:
                fail(f"apt-get download {package} failed: {got.stderr.strip()}")
            subprocess.run(["dpkg-deb", "-x", str(debs[0]), str(work / "root")], check=True)
            vmlinuz = next((work / "root" / "boot").glob("vmlinuz-*"))
            data = vmlinuz.read_bytes()
            start = data.find(XZ_MAGIC)
            if start < 0:
                fail(f"{vmlinuz.name} holds no xz stream")
            # The decompressor stops at the end of the stream; what follows is padding.
            (work / "root" / "vmlinux").write_bytes(lzma.LZMADecompressor().decompress(data[start:]))
            staging = work / "root"
            modules = modules_dir(staging)
            keep = cache / (package + ".new")
            shutil.rmtree(keep, ignore_errors=True)
            (keep / "modules").mkdir(parents=True)
            for module, _ in MODULES:
                shutil.copy(modules / module, keep / "modules" / Path(module).name)
            shutil.move(str(staging / "vmlinux"), str(keep / "vmlinux"))
            keep.rename(unpacked)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return unpacked / "vmlinux", modules_dir(unpacked)


def modules_dir(unpacked):
    """Where the .ko files are: the package's tree while unpacking, flat in the cache."""
    if (unpacked / "modules").is_dir():
        return unpacked / "modules"
    return next((unpacked / "lib" / "modules").iterdir()) / "kernel"


def libraries(binary):
    """The shared libraries the dynamic linker loads for binary, as ldd names them."""
    out = subprocess.run(["ldd", str(binary)], capture_output=True, text=True, check=False).stdout
    found = []
    for line in out.splitlines():
        match = re.search(r"(/\S+) \(0x", line)
        if match:
            found.append(match.group(1))
    return found


def copy_binary(binary, root, name):
    target = root / "bin" / name
    shutil.copy(binary, target)
    subprocess.run(["strip", "--strip-debug", str(target)], check=False)
    for library in libraries(binary):
        dest = root / library.lstrip("/")
        if not dest.exists():
            dest.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(os.path.realpath(library), dest)


def build_initramfs(rig, args, modules, scenarios, out):
    root = Path(tempfile.mkdtemp(prefix="initramfs-", dir=out.parent))
    try:
        for folder in ("bin", "etc", "proc", "sys", "dev", "tmp", "lib/modules", "scenarios"):
            (root / folder).mkdir(parents=True, exist_ok=True)
        busybox = shutil.which("busybox")
        if not busybox:
            fail("busybox not found (package busybox-static)")
        shutil.copy(busybox, root / "bin" / "busybox")
        copy_binary(args.program, root, "ppiterm")
        for tool in args.tool:
            copy_binary(tool, root, Path(tool).name)
        for terminfo in ("/usr/share/terminfo/x/xterm-256color", "/lib/terminfo/x/xterm-256color",
                         "/lib/terminfo/l/linux"):
            if os.path.exists(terminfo):
                dest = root / terminfo.lstrip("/")
                dest.parent.mkdir(parents=True, exist_ok=True)
                shutil.copy(os.path.realpath(terminfo), dest)
        load = []
        for module, arguments in MODULES:
            name = Path(module).name
            shutil.copy(modules / module if (modules / module).exists() else modules / name,
                        root / "lib" / "modules" / name)
            load.append(f"{name} {arguments}".strip())
        (root / "modules").write_text("\n".join(load) + "\n")
        shutil.copy(HERE / "guest_init.sh", root / "init")
        shutil.copy(HERE / "scenario_lib.sh", root / "scenarios" / "lib.sh")
        (root / "init").chmod(0o755)
        order = []
        for index, scenario in enumerate(scenarios, start=1):
            shutil.copy(scenario, root / "scenarios" / scenario.name)
            order.append(f"{index} {scenario.stem}")
        (root / "scenarios" / "order").write_text("\n".join(order) + "\n")
        (root / "rig").write_text(rig + "\n")
        files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
        with open(out, "wb") as image:
            cpio = subprocess.Popen(["cpio", "-o", "-H", "newc", "--quiet"], cwd=root,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            gzip = subprocess.Popen(["gzip", "-1"], stdin=cpio.stdout, stdout=image)
            cpio.stdout.close()
            cpio.communicate(files)
            gzip.wait()
            if cpio.returncode or gzip.returncode:
                fail("the initramfs could not be packed")
    finally:
        shutil.rmtree(root, ignore_errors=True)


def scenario_files(rig, names):
    folder = HERE / RIG_DIRS[rig]
    # The ones compared with the model first: they meet the board fresh from
    # power-on, as the host's run does.
    found = sorted(folder.glob("*.sh"), key=lambda p: (model_settings(p) is None, p.name))
    if names:
        by_name = {p.stem: p for p in found}
        missing = [n for n in names if n not in by_name]
        if missing:
            fail(f"no scenario {', '.join(missing)} on the {rig} rig")
        found = [by_name[n] for n in names]
    return found


def model_settings(script):
    """The environment of the host run, or None when the script is not compared."""
    for line in script.read_text().splitlines():
        match = re.match(r"#\s*compare-with-model\b(.*)", line)
        if match:
            return dict(word.split("=", 1) for word in match.group(1).split())
    return None


def run_on_model(script, settings, args, work):
    """The scenario on the host: the same script, the program under the ppdev model."""
    # The scenario's files in a folder of its own, as in the guest's /tmp.
    scratch = work / f"model-{script.stem}"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    state = scratch / "ppdev-model.state"
    env = dict(os.environ)
    env.update(settings)
    env.update({
        "PATH": f"{args.program.parent}:{env.get('PATH', '/usr/bin:/bin')}",
        "PPDEV_MODEL_STATE": str(state),
        "PPDEV_MODEL_LIBRARY": str(args.model),
        "SCENARIO_LIB": str(HERE / "scenario_lib.sh"),
        "TMPDIR": str(scratch),
    })
    env.pop("LD_PRELOAD", None)
    wrapper = ROOT / "tools" / "with-ppdev-model"
    done = subprocess.run([str(wrapper), "sh", str(script)], cwd=scratch, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=SCENARIO_LIMIT_S, check=False)
    return {"status": done.returncode, "output": done.stdout}


def parse_results(text):
    """The framed scenario reports from the guest's results port."""
    results = {}
    ready = None
    log_of = None
    current = None
    lines = []
    for raw in text.replace("\r", "").splitlines():
        match = re.fullmatch(r"@@ready (\d+) ?(.*)", raw)
        if match and current is None:
            ready = {"ready_ms": int(match.group(1)), "modes": match.group(2)}
            continue
        kernel = re.fullmatch(r"@@kernel (\S+)", raw)
        if kernel and kernel.group(1) in results:
            current, lines, log_of = None, [], kernel.group(1)
            continue
        if re.fullmatch(r"@@kernel-end (\S+)", raw) and log_of:
            results[log_of]["kernel_log"] = lines
            log_of, lines = None, []
            continue
        if log_of:
            lines.append(raw)
            continue
        begin = re.fullmatch(r"@@begin (\S+)", raw)
        end = re.fullmatch(r"@@end (\S+) (\d+) (\d+)", raw)
        if begin:
            current, lines = begin.group(1), []
        elif end and end.group(1) == current:
            results[current] = {"status": int(end.group(2)), "guest_ms": int(end.group(3)),
                                "output": "\n".join(lines) + ("\n" if lines else "")}
            current = None
        elif current is not None:
            lines.append(raw)
    return ready, results


def split_trace(trace_lines):
    """QEMU's port trace cut at the marks the guest writes to base+7 around each scenario."""
    segments = {}
    current = None
    for line in trace_lines:
        mark = re.search(r"write \[\w+\] addr 0x07 val (0x[0-9a-f]+)", line)
        if mark:
            value = int(mark.group(1), 16)
            current = None if current == value else value
            if current is not None:
                segments[current] = []
        elif current is not None:
            segments[current].append(line)
    return segments


def command_run(args):
    results_file = Path(args.results).resolve()
    args.program = Path(args.program).resolve()
    if args.program.name != "ppiterm" or not args.program.is_file():
        fail(f"{args.program}: not the program (build it first)")
    args.model = Path(args.model).resolve() if args.model else None
    for needed in [args.model] + [Path(t) for t in args.tool]:
        if needed is not None and not needed.is_file():
            fail(f"{needed} not found: build it first")
    if not shutil.which("qemu-system-x86_64"):
        fail("qemu-system-x86_64 not found (package qemu-system-x86)")
    started = time.monotonic()
    vmlinux, modules = fetch_kernel()
    fetched = time.monotonic()
    scenarios = scenario_files(args.rig, args.scenario)
    results_file.parent.mkdir(parents=True, exist_ok=True)
    # The last run's files, kept until the next run of the same rig and results.
    work = results_file.parent / f"{results_file.stem}.work"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    initramfs = work / "initramfs.gz"
    build_initramfs(args.rig, args, modules, scenarios, initramfs)
    trace = work / "port.trace"
    reports = work / "results.txt"
    console = work / "console.txt"
    command = QEMU_BASE + RIG_PORT[args.rig] + [
        "-device", "isa-parallel,chardev=lpt,iobase=0x378,irq=7",
        # ttyS0 the console on standard output, ttyS1 the scenarios' reports.
        "-serial", "mon:stdio", "-serial", f"file:{reports}",
        "-trace", f"enable=parallel*,file={trace}",
        "-kernel", str(vmlinux), "-initrd", str(initramfs),
        "-append", f"console=ttyS0 quiet panic=-1 scenario_limit={SCENARIO_LIMIT_S}",
    ]
    env = dict(os.environ)
    model_state = work / "model.state"
    if args.rig == "epp":
        if args.model is None:
            fail("the EPP rig needs the ppdev model (--model)")
        env.update({"PPDEV_MODEL_LIBRARY": str(args.model), "PPDEV_MODEL_STATE": str(model_state),
                    "PPDEV_MODEL_LOG": str(work / "model.log")})
        command = [str(ROOT / "tools" / "with-ppdev-model")] + command
    booted = time.monotonic()
    with open(console, "wb") as out:
        try:
            qemu = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, env=env, timeout=BOOT_LIMIT_S,
                                  check=False)
            qemu_status = qemu.returncode
        except subprocess.TimeoutExpired:
            qemu_status = "timeout"
    ended = time.monotonic()
    ready, results = parse_results(reports.read_text(errors="replace") if reports.exists() else "")
    trace_lines = trace.read_text(errors="replace").splitlines() if trace.exists() else []
    segments = split_trace(trace_lines)
    order = {s.stem: index for index, s in enumerate(scenarios, start=1)}
    for script in scenarios:
        entry = results.setdefault(script.stem, {"status": None, "output": "", "guest_ms": None})
        entry["port_trace"] = segments.get(order[script.stem], [])
        settings = model_settings(script)
        # Without the model (make bench) the scenario runs on the kernel alone.
        if settings is not None and args.model is not None:
            entry["model"] = run_on_model(script, settings, args, work)
    summary = {
        "rig": args.rig,
        "qemu_status": qemu_status,
        "fetch_s": round(fetched - started, 2),
        "boot_and_run_s": round(ended - booted, 2),
        "guest_ready_s": ready and ready["ready_ms"] / 1000,
        "modes": ready and ready["modes"],
        "console": console.read_text(errors="replace"),
        "scenarios": results,
    }
    results_file.write_text(json.dumps(summary, indent=1, ensure_ascii=False))
    print(f"{args.rig} rig (port modes {summary['modes']}): QEMU ran {summary['boot_and_run_s']} s "
          f"(status {qemu_status}), the guest was ready after {summary['guest_ready_s']} s; "
          f"work files in {work}")
    for name, entry in results.items():
        print(f"  {name}: status {entry['status']} after {entry['guest_ms']} ms")
    print(json.dumps({"kernel_rig": args.rig, "fetch_s": summary["fetch_s"],
                      "qemu_s": summary["boot_and_run_s"], "guest_ready_s": summary["guest_ready_s"],
                      "scenario_ms": {n: e["guest_ms"] for n, e in results.items()}}))
    missing = [s.stem for s in scenarios if results[s.stem]["status"] is None]
    if missing:
        print(summary["console"][-3000:])
        fail(f"no report from {', '.join(missing)}")


TRACE_LINE = re.compile(r"([RW]) (37[89A-F]) ([0-9A-F]{2})")
QEMU_LINE = re.compile(r"parallel_ioport_(read|write) \w+ \[\w+\] addr 0x0([0-7]) val 0x([0-9a-f]+)")


def port_accesses(qemu_lines):
    out = []
    for line in qemu_lines:
        match = QEMU_LINE.search(line)
        if match:
            kind = "R" if match.group(1) == "read" else "W"
            out.append(f"{kind} {0x378 + int(match.group(2)):03X} {int(match.group(3), 16):02X}")
    return out


def check_direct_trace(entry):
    """Our --trace lines (after the line '--- trace ---') against QEMU's record of
    the port: each of ours at the port, in order, with its value; between them
    only the status reads of the time-out check that follows each EPP cycle."""
    output = entry["output"]
    if "--- trace ---\n" not in output:
        return "the scenario printed no trace"
    ours = [line for line in output.split("--- trace ---\n", 1)[1].splitlines()
            if TRACE_LINE.fullmatch(line)]
    seen = port_accesses(entry["port_trace"])
    if not ours:
        return "our trace is empty"
    at = 0
    for step, line in enumerate(ours, start=1):
        while at < len(seen) and seen[at] != line:
            if not seen[at].startswith("R 379 "):
                return f"step {step} ({line}): the port saw {seen[at]} first, which we did not trace"
            at += 1
        if at == len(seen):
            return f"step {step} ({line}) never reached the port"
        at += 1
    rest = [access for access in seen[at:] if not access.startswith("R 379 ")]
    if rest:
        return f"after our last step the port saw {rest[0]}, which we did not trace"
    return None


HOST_CHECKS = {"direct_trace": check_direct_trace}


def command_check(args):
    summary = json.loads(Path(args.results).read_text())
    entry = summary["scenarios"].get(args.name)
    if entry is None:
        fail(f"no scenario {args.name} in {args.results}")
    print(entry["output"], end="")
    problems = []
    if entry["status"] != 0:
        problems.append(f"the scenario ended with status {entry['status']} in the guest")
    # An interrupted claim left on the kernel's wait list is handed the port
    # later; ppdev names it when that device closes.
    stale = [line for line in entry.get("kernel_log", []) if "forgot to release" in line]
    if stale:
        print("\n".join(stale))
        problems.append("a claim given up was handed the port afterwards (kernel log above)")
    check = HOST_CHECKS.get(args.name)
    if check:
        problem = check(entry)
        if problem:
            problems.append(problem)
    model = entry.get("model")
    if model is not None:
        if model["output"] != entry["output"] or model["status"] != entry["status"]:
            print(f"--- the kernel (status {entry['status']}) / +++ the ppdev model "
                  f"(status {model['status']}):")
            diff = difflib.unified_diff(entry["output"].splitlines(), model["output"].splitlines(),
                                        "kernel", "model", lineterm="", n=2)
            print("\n".join(list(diff)[2:]))
            problems.append("the model reports otherwise than the kernel (difference above)")
    if problems:
        for problem in problems:
            print(f"FAILED: {problem}")
        sys.exit(1)
    print(f"passed ({entry['guest_ms']} ms in the guest)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    run = sub.add_parser("run")
    run.add_argument("--rig", choices=sorted(RIG_PORT), required=True)
    run.add_argument("--program", required=True)
    run.add_argument("--model")
    run.add_argument("--tool", action="append", default=[])
    run.add_argument("--results", required=True)
    run.add_argument("--scenario", action="append", default=[])
    check = sub.add_parser("check")
    check.add_argument("--results", required=True)
    check.add_argument("name")
    sub.add_parser("fetch")
    args = parser.parse_args()
    if args.command == "run":
        command_run(args)
    elif args.command == "check":
        command_check(args)
    else:
        vmlinux, _ = fetch_kernel()
        print(vmlinux.parent)


if __name__ == "__main__":
    main()
