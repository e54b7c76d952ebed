"""The Windows console under wine, in tmux: the time from a key to the
settled next screen for both forms of the Windows build (virtual-terminal
output, and the console functions of older consoles), each against its own
floor (bench/console_floor.cpp, which answers each key with the game's own
next screen), with keys sent back to back and with a pause before each key;
and the processes the Windows build starts.

bench/run calls measure(); run on its own (`bench/windows_keys.py [SOURCE]`)
it measures the Windows build of another source tree, such as an older
commit's, against the floors of this one.
"""
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import time

bench = pathlib.Path(__file__).resolve().parent
compiler = "x86_64-w64-mingw32-g++-posix"
rounds = 5
pause = 0.25  # before each key, for the "with a pause" figures


class tmux_pane:
    """A tmux session running `command`, driven through one control-mode
    client, so that a look at the screen costs no new process."""
    opened = 0

    def __init__(self, name, command, environment=None):
        tmux_pane.opened += 1
        self.socket = f"tictactoe-bench-{os.getpid()}-{name}-{tmux_pane.opened}"
        assignments = " ".join(f"{key}='{value}'" for key, value in (environment or {}).items())
        subprocess.run(self.tmux_command("new-session", "-d", "-s", "bench", "-x", "100", "-y", "32",
                                         f"{assignments} {command}; sleep 600"), check=True)
        self.client = subprocess.Popen(self.tmux_command("-C", "attach-session", "-t", "bench"),
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.reply()  # to the attach itself

    def tmux_command(self, *arguments):
        return ["tmux", "-L", self.socket, "-f", "/dev/null"] + list(arguments)

    def command(self, *arguments):
        """Runs one tmux command through the control client; gives its output."""
        self.client.stdin.write((" ".join(quote(word) for word in arguments) + "\n").encode())
        self.client.stdin.flush()
        return self.reply()

    def reply(self):
        lines = []
        inside = False
        for line in self.client.stdout:
            if line.startswith(b"%begin"):
                inside, lines = True, []
            elif inside and (line.startswith(b"%end") or line.startswith(b"%error")):
                return b"".join(lines)
            elif inside:
                lines.append(line)
        raise RuntimeError("the tmux control client ended")

    def screen(self):
        return self.command("capture-pane", "-p", "-t", "bench")

    def type(self, keys):
        if keys == "Enter":
            self.command("send-keys", "-t", "bench", "Enter")
        else:
            self.command("send-keys", "-t", "bench", "-l", keys)

    def settled(self, marker=b"", pause=0.3, timeout=60):
        previous = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            current = self.screen()
            if current == previous and marker in current:
                return current
            previous = current
            time.sleep(pause)
        raise RuntimeError(f"no settled screen showing {marker!r}:\n{previous.decode(errors='replace')}")

    def close(self):
        self.client.stdin.close()
        self.client.wait()
        subprocess.run(self.tmux_command("kill-server"), stderr=subprocess.DEVNULL, check=False)


def quote(word):
    return "'" + word.replace("'", "'\\''") + "'"


# The keys of a two-player series in tmux: the names, then timed moves, each
# giving a screen unlike the one before.
tmux_start = ["2", "ana marko", "Enter"]
tmux_timed = list("142531" * 3 + "14253")


def until(pane, done, what):
    """The time until `done(screen)` holds, from now."""
    start = time.perf_counter()
    while not done(pane.screen()):
        if time.perf_counter() - start > 10:
            raise RuntimeError(f"{what} never came")
    return time.perf_counter() - start


def timed_keys(pane, timed, wait, name):
    """Types the timed keys; with `timed`, the time from each key to the
    screen it led to before (given as a list), else the screens themselves."""
    results = []
    for index, key in enumerate(tmux_timed):
        if timed is None:
            pane.type(key)
            results.append(pane.settled())
            continue
        time.sleep(wait)
        pane.type(key)
        results.append(until(pane, lambda screen: screen == timed[index], f"{name}: the screen after {key!r}"))
    return results


def pane_session(name, command, environment, timed, wait=0.0):
    """Plays the series once; with `timed`, the time from each timed key to the
    screen it led to before (given as a list), else the screens themselves."""
    pane = tmux_pane(name, command, environment)
    try:
        pane.settled(b"3. Zatvori")
        for keys in tmux_start:
            pane.type(keys)
        pane.settled(b"Ana          na potezu!")
        results = timed_keys(pane, timed, wait, name)
        pane.type("23")
        return results
    finally:
        pane.close()


def floor_session(command, environment, timed, wait=0.0):
    """Types the timed keys at the floor; with `timed`, the time from each key
    to the screen it led to before, else the screens themselves."""
    pane = tmux_pane("floor", command, environment)
    try:
        pane.settled(b"Ana          na potezu!")
        results = timed_keys(pane, timed, wait, "the console floor")
        pane.type("x")
        return results
    finally:
        pane.close()


def game_screens(source, folder):
    """The screens the game draws from the first move on, through a pipe,
    each ended by a form feed: the floor's screens."""
    posix = folder / "posix"
    subprocess.run(["cmake", "-S", str(source), "-B", str(posix), "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                   stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", str(posix), "-j", str(min(os.cpu_count() or 4, 8)), "--target", "tictactoe"],
                   stdout=subprocess.DEVNULL, check=True)
    keys = ("".join(tmux_start[:2]) + "\n" + "".join(tmux_timed) + "23").encode()
    transcript = subprocess.run([str(posix / "tictactoe")], input=keys, capture_output=True).stdout
    screens = transcript.split(b"\x1b[H\x1b[2J\x1b[3J")
    first = next(index for index, screen in enumerate(screens) if b"Ana          na potezu!" in screen)
    (folder / "screens").write_bytes(b"\f".join(screens[first:first + len(tmux_timed) + 1]))
    return folder / "screens"


def build(source, folder):
    """tictactoe.exe and its build for consoles without virtual-terminal
    output, from `source`, and the floor beside them; None where mingw-w64
    or wine is missing."""
    if not shutil.which(compiler) or not shutil.which("wine"):
        return None
    toolchain = pathlib.Path(source) / "cmake" / "mingw-w64-x86_64.cmake"
    subprocess.run(["cmake", "-S", str(source), "-B", str(folder), "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=ON",
                    f"-DCMAKE_TOOLCHAIN_FILE={toolchain}"], stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "--build", str(folder), "-j", str(min(os.cpu_count() or 4, 8)), "--target", "tictactoe",
                    "tictactoe_no_vt"], stdout=subprocess.DEVNULL, check=True)
    subprocess.run([compiler, "-std=c++20", "-O2", "-static", "-o", str(folder / "console_floor.exe"),
                    str(bench / "console_floor.cpp")], check=True)
    no_vt = next(folder.glob("**/tictactoe_no_vt.exe"))
    return {"virtual terminal": (folder / "tictactoe.exe", ""), "console API": (no_vt, " console-api")}


def key_times(forms, floor, environment):
    """Median key-to-screen times of each form and its floor, keys back to
    back and with a pause, in rounds that take turns."""
    screens = {name: pane_session(name, f"wine {exe}", environment, None) for name, (exe, _) in forms.items()}
    floors = {name: f"wine {floor}{floor_form}" for name, (_, floor_form) in forms.items()}
    floor_screens = {name: floor_session(command, environment, None) for name, command in floors.items()}
    times = {(name, who, wait): [] for name in forms for who in ("game", "floor") for wait in (0.0, pause)}
    for _ in range(rounds):
        for wait in (0.0, pause):
            for name, (exe, _) in forms.items():
                times[name, "game", wait] += pane_session(name, f"wine {exe}", environment, screens[name], wait)
                times[name, "floor", wait] += floor_session(floors[name], environment, floor_screens[name], wait)
    return {key: statistics.median(values) for key, values in times.items()}


wine_own = {"wine", "wine64", "wine-preloader", "wine64-preloader", "wineserver", "wineserver64", "conhost.exe",
            "wineboot.exe", "services.exe", "explorer.exe", "winedevice.exe", "plugplay.exe", "svchost.exe",
            "rpcss.exe", "winemenubuilder.exe", "start.exe"}


def programs_started(log):
    """The program each traced process ended up running, from its last execve."""
    last = {}
    for line in log.read_text().splitlines():
        found = re.match(r"^(\d+) +execve\(\"[^\"]*\", \[(.*?)\]", line)
        if found:
            last[found.group(1)] = re.findall(r'"((?:[^"\\]|\\.)*)"', found.group(2))
    programs = []
    for argv in last.values():
        loaders = ("/wine", "/wine64", "/wine-preloader", "/wine64-preloader")
        rest = [word for word in argv if not word.endswith(loaders) and word not in ("wine", "wine64")]
        program = rest[0] if rest and rest[0] != "-p0" else argv[0]
        programs.append(re.split(r"[\\/]+", program)[-1].lower())
    return programs


def windows_processes(exe, environment, log):
    """The programs started over one series, besides wine's own and the game."""
    command = f"strace -f --seccomp-bpf -qq -s 4096 -e trace=execve -o {log} wine {exe}"
    pane = tmux_pane("processes", command, environment)
    try:
        pane.settled(b"3. Zatvori", timeout=120)
        for keys in tmux_start:
            pane.type(keys)
        pane.settled(b"Ana          na potezu!")
        for key in tmux_timed:
            pane.type(key)
            pane.settled()
        pane.type("23")
        time.sleep(2)
    finally:
        pane.close()
    return [program for program in programs_started(log) if program not in wine_own | {exe.name.lower()}]


def measure(source, folder):
    """Builds the Windows forms of `source` in `folder` and prints their
    figures, each form against its own floor: wine's console decides most of
    a key's time, so only a program on that console is a fair measure."""
    forms = build(source, folder)
    if forms is None or not shutil.which("tmux"):
        print("Windows key to settled screen: not measured (mingw-w64, wine or tmux missing)")
        return
    environment = {"LC_ALL": "C.UTF-8", "WINEDEBUG": "-all", "WINEPREFIX": str(folder / "wine")}
    saved = dict(os.environ)
    os.environ.update(environment)
    try:
        # The prefix made, then one server for every run, stopped below.
        subprocess.run(["wine", str(forms["virtual terminal"][0]), "--version"], stdout=subprocess.DEVNULL, check=False)
        subprocess.run(["wineserver", "-w"], check=False)
        subprocess.run(["wineserver", "-p"], check=False)
        floor = f"{folder / 'console_floor.exe'} {game_screens(source, folder)}"
        times = key_times(forms, floor, environment)
        version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
        print(f"key to settled screen in tmux under {version}, median of {rounds * len(tmux_timed)} keys:")
        for name in forms:
            cells = []
            for wait, label in ((0.0, "back to back"), (pause, f"{pause * 1000:.0f} ms pause before each")):
                game, floor = times[name, "game", wait], times[name, "floor", wait]
                cells.append(f"{label}: {game * 1000:.2f} ms, floor {floor * 1000:.2f} ms, ratio {game / floor:.2f}")
            print(f"  {name + ' build':22} " + "   ".join(cells) + "   (goal 1.1)")
        if shutil.which("strace"):
            exe = forms["virtual terminal"][0]
            others = windows_processes(exe, environment, folder / "execve.log")
            print(f"processes started by the Windows build over a series, besides wine's own: {len(others)}"
                  + (f" ({', '.join(sorted(set(others)))})" if others else "") + " (goal 0)")
    finally:
        subprocess.run(["wineserver", "-k"], check=False)
        os.environ.clear()
        os.environ.update(saved)


if __name__ == "__main__":
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else bench.parent).resolve()
    measure(source, source / "build-bench-windows")
