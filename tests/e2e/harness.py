"""Runs the unmodified collector against the feed simulator, and drives it.

Everything of one test environment lives in a network namespace of its own,
where the simulator owns the collector's configured API address on port 80:
an X server (Xvfb), a session bus for the accessibility service (Linux
build), a Wine prefix with its wineserver (Windows build), the simulator and
the program. The program is driven like a user drives it: xdotool clicks and
types at the positions that the window reports. Needs root.
"""

import filecmp
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SIMULATOR = os.path.join(ROOT, "tools", "feed-sim", "feed_sim.py")
sys.path.insert(0, os.path.join(ROOT, "tools", "feed-sim"))

import ground_truth  # noqa: E402

RECORD_FILE = "已去重复.txt"
SEEN_ID_FILE = "去重复文本.txt"
CAPTION_PREFIX = "Quenlo"
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, with python3-gi


class Failure(Exception):
    pass


def wait_until(condition, timeout, what, interval=0.1):
    """Polls |condition| until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (
                timeout, what))
        time.sleep(interval)


def missing_prerequisites(linux_binary=None, windows_binary=None):
    """A reason to skip, or None."""
    if os.geteuid() != 0:
        return "needs root for network namespaces"
    tools = ["ip", "Xvfb", "xdotool"]
    if linux_binary:
        tools += ["dbus-daemon"]
    if windows_binary:
        tools += ["wine", "wineserver"]
    for tool in tools:
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    if linux_binary and subprocess.run(
            [SYSTEM_PYTHON, "-c", "import gi; gi.require_version('Atspi', "
             "'2.0')"], capture_output=True).returncode != 0:
        return "python3-gi and gir1.2-atspi-2.0 are not installed"
    return None


class Environment:
    """A network namespace holding the API address, an X server, and the
    processes started in it. close() ends them all and removes it."""

    _count = 0

    def __init__(self, address, screen="1024x768x24", display=None):
        """|display|: an X display to use instead of a new Xvfb."""
        Environment._count += 1
        self.name = "feed-e2e-%d-%d" % (os.getpid(), Environment._count)
        self.address = address
        self.directory = tempfile.mkdtemp(prefix=self.name + "-")
        self._processes = []
        self._run(["ip", "netns", "add", self.name])
        self._run(["ip", "-n", self.name, "link", "set", "lo", "up"])
        self._run(["ip", "-n", self.name, "addr", "add", address + "/32",
                   "dev", "lo"])
        self.screen = screen
        self.display = display or self.start_x_server()
        self.env = dict(os.environ, DISPLAY=self.display, NO_AT_BRIDGE="0",
                        XDG_RUNTIME_DIR=self.path("runtime"),
                        HOME=self.path("home"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.env["HOME"])

    def path(self, *parts):
        return os.path.join(self.directory, *parts)

    @staticmethod
    def _run(args):
        subprocess.run(args, check=True, capture_output=True)

    def command(self, args):
        return ["ip", "netns", "exec", self.name] + list(args)

    def start(self, args, env=None, **popen):
        """Starts a process inside the namespace; close() ends it."""
        process = subprocess.Popen(self.command(args), env=env or self.env,
                                   **popen)
        self._processes.append(process)
        return process

    def _execute(self, args, env, timeout):
        # Output goes through files, not pipes: Wine leaves helper processes
        # running that would hold a pipe open.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run(self.command(args), env=env or self.env,
                                    stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=err, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return result.returncode, out.read(), err.read()

    def run(self, args, env=None, timeout=60):
        """Runs a command inside the namespace; returns its standard output
        and raises Failure when it fails."""
        code, output, errors = self._execute(args, env, timeout)
        if code != 0:
            raise Failure("%s failed (%d): %s" % (
                " ".join(args), code, errors.decode(errors="replace")[-2000:]))
        return output

    def query(self, args, env=None, timeout=30):
        """As run, but None when the command fails."""
        code, output, _ = self._execute(args, env, timeout)
        return output if code == 0 else None

    def start_x_server(self):
        """Starts an X server of the environment; returns its display."""
        number = 90
        while os.path.exists("/tmp/.X11-unix/X%d" % number) or \
                os.path.exists("/tmp/.X%d-lock" % number):
            number += 1
        self.start(["Xvfb", ":%d" % number, "-screen", "0", self.screen,
                    "-nolisten", "tcp"], env=dict(os.environ),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 20,
                   "the X server")
        return ":%d" % number

    def xdotool(self, *args, env=None):
        return self.run(["xdotool"] + [str(a) for a in args], env=env).decode()

    def screenshot(self, path, extents=None):
        """Saves the screen, or the part of it at |extents|, as PNG."""
        self.run(["import", "-window", "root", path])
        if extents:
            x, y, width, height = extents
            self.run(["/usr/bin/convert", path, "-crop",
                      "%dx%d+%d+%d" % (width, height, x, y), "+repage", path])

    def close(self):
        for process in reversed(self._processes):
            stop_process(process)
        # Helpers that our processes left behind (wineserver, bus daemons).
        pids = subprocess.run(["ip", "netns", "pids", self.name],
                              capture_output=True, text=True).stdout.split()
        for pid in pids:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)
        shutil.rmtree(self.directory, ignore_errors=True)


def stop_process(process, grace=3):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Simulator:
    """The feed simulator on port 80 of the environment's address, or on a
    free port of |address|."""

    _count = 0

    def __init__(self, environment, *arguments, truth=True, address=None):
        """|truth|: whether it writes the ground truth, which costs it more
        than serving a big page (benchmarks leave it out). |address|: listen
        there on any free port instead (see host_and_port)."""
        Simulator._count += 1
        self.truth_path = environment.path("truth-%d.jsonl" % Simulator._count)
        self.log_path = self.truth_path.replace(".jsonl", ".log")
        self._log = open(self.log_path, "w")
        truth_arguments = ["--truth", self.truth_path] if truth else []
        where = ["--address", environment.address]
        if address:
            where = ["--address", address, "--port", "0"]
        self.process = environment.start(
            [sys.executable, SIMULATOR] + where + truth_arguments +
            list(arguments),
            stdout=subprocess.PIPE, stderr=self._log, text=True)
        line = self.process.stdout.readline()
        if "listening" not in line:
            raise Failure("the simulator did not start: " + self.log())
        # "feed-sim listening on http://ADDRESS:PORT/"
        self.host_and_port = line.split("http://", 1)[1].strip().rstrip("/")

    def truth(self):
        if not os.path.exists(self.truth_path):
            return []
        return ground_truth.read(self.truth_path)

    def requests(self):
        return [e for e in self.truth() if e["type"] == "request"]

    def log(self):
        with open(self.log_path) as f:
            return f.read()

    def stop(self):
        stop_process(self.process)
        self.process.stdout.close()
        self._log.close()


class Window:
    """One reading of the program's main window: its controls by role."""

    def __init__(self, description):
        self.title = description["title"]
        self.extents = description["extents"]
        self.controls = description["controls"]
        self.handle = description.get("handle")  # Win32 windows only

    def _with_role(self, role):
        return [c for c in self.controls if c["role"] == role]

    def boxes(self):
        """The edit boxes from top to bottom: the fetch count, the pause,
        the hidden seen-id box."""
        return sorted(self._with_role("text"), key=lambda c: c["extents"][1])

    def seen_id_box(self):
        """The hidden seen-id box: the edit box below the window's area."""
        box = self.boxes()[-1]
        bottom = self.extents[1] + self.extents[3]
        return box if box["extents"][1] >= bottom else None

    def focused(self):
        """The control with the keyboard focus, or None."""
        return next((c for c in self.controls if c.get("focused")), None)

    def button(self):
        return next(c for c in self._with_role("push button")
                    if c["name"] == "采集")

    def check_box(self):
        return self._with_role("check box")[0]

    def status(self):
        """The status line's text, or None while it shows nothing."""
        for label in self._with_role("label"):
            # The GTK window shows a blank as an en space (U+2002), which is
            # as wide as a blank beside Chinese text in the Windows fonts.
            text = label.get("text", "").replace("\u2002", " ")
            if text.startswith("采集到"):
                return text
        return None

    def rows(self):
        return self._with_role("table")[0]["rows"]

    def texts(self):
        """Every name and text the controls show."""
        return {c.get(key) for c in self.controls for key in ("name", "text")
                if c.get(key)}


def centre(control):
    x, y, width, height = control["extents"]
    return x + width // 2, y + height // 2


class Program:
    """One start of the collector in its own directory. Subclasses say how
    it is started and how its window is read."""

    # How long the status line and both files must stay as they are before
    # a run counts as ended.
    settle_seconds = 1.0

    def __init__(self, environment, binary, directory, installed=False):
        """|installed|: the program runs where it is, and |directory| is the
        data folder it chooses and makes itself; otherwise it is copied
        into |directory| and keeps its files there."""
        self.environment = environment
        self.directory = directory
        self.display_env = environment.env  # the display it shows on
        self.process = None
        # What the program (and, under Wine, Wine) writes on standard
        # error goes to a file of the environment, not a pipe: Wine's
        # helper processes may keep it open.
        handle, self._errors_path = tempfile.mkstemp(
            prefix="stderr-", dir=environment.path())
        os.close(handle)
        if installed:
            self.binary = binary
            return
        os.makedirs(directory, exist_ok=True)
        self.binary = os.path.join(directory, os.path.basename(binary))
        # A second copy in the same folder runs the file that is there.
        if os.path.abspath(binary) != self.binary and not (
                os.path.exists(self.binary) and
                filecmp.cmp(binary, self.binary)):
            shutil.copy2(binary, self.binary)

    # Files beside the program.
    def file_bytes(self, name):
        path = os.path.join(self.directory, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def file_stamp(self, name):
        path = os.path.join(self.directory, name)
        try:
            status = os.stat(path)
        except FileNotFoundError:
            return None
        return status.st_ino, status.st_mtime_ns, status.st_size

    def window(self):
        """The current window, or None when it cannot be read (yet)."""
        raise NotImplementedError

    def wait_for_window(self, timeout=60):
        def ready():
            window = self.window()
            if window is not None and len(window.boxes()) >= 2:
                return window
            if self.process.poll() is not None:
                raise Failure("the program ended (%d) before its window "
                              "appeared; it wrote: %r" % (
                                  self.process.returncode,
                                  self.error_output()[-2000:]))
            return None
        return wait_until(ready, timeout, "the main window", interval=0.3)

    def error_output(self):
        """What the program wrote on standard error so far."""
        with open(self._errors_path, "rb") as f:
            return f.read().decode(errors="replace")

    def _errors_file(self):
        """A file to start the program with as its standard error; the
        program has its own copy, so this one is closed at once."""
        return open(self._errors_path, "ab")

    # What a user does.
    def xdotool(self, *args):
        return self.environment.xdotool(*args, env=self.display_env)

    def click(self, control):
        x, y = centre(control)
        self.xdotool("mousemove", x, y, "click", "1")

    def type_into(self, box, text):
        self.click(box)
        self.xdotool("key", "End")
        self.xdotool("key", "--repeat", "12", "BackSpace")
        if text:
            self.xdotool("type", "--delay", "20", text)

    def set_settings(self, fetches, pause):
        window = self.wait_for_window()
        count_box, pause_box = window.boxes()[:2]
        self.type_into(count_box, str(fetches))
        self.type_into(pause_box, str(pause))
        wait_until(lambda: [b.get("text") for b in self.window().boxes()[:2]]
                   == [str(fetches), str(pause)], 10, "the settings typed")

    def set_suppression(self, checked):
        box = self.wait_for_window().check_box()
        if box["checked"] != checked:
            self.click(box)
            wait_until(lambda: self.window().check_box()["checked"] == checked,
                       10, "the check box")

    def collect(self, simulator, fetches, timeout=120):
        """Clicks 采集 and waits for the run to end: the simulator has seen
        the run's requests and the seen-id file has been saved after them."""
        before_requests = len(simulator.requests())
        before_stamp = self.file_stamp(SEEN_ID_FILE)
        self.click(self.wait_for_window().button())
        wait_until(lambda: len(simulator.requests()) >= before_requests +
                   fetches, timeout, "%d requests" % fetches, interval=0.2)
        self.wait_for_seen_id_save(before_stamp, timeout)

    def wait_for_seen_id_save(self, stamp, timeout):
        """Waits for the seen-id file to be saved after |stamp| was taken,
        before the run began. Ids are appended to the file as records are
        stored, which keeps its inode; the save at the end of a run puts a
        new file in its place when the file lacks some of the list (the
        user's edits, another hand's lines), and otherwise only forces it
        to disk. So the wait ends at a new inode, or once the file has
        stayed the same for a while (the run's last append is its last
        change then)."""
        last = [None, time.monotonic()]

        def saved():
            now = self.file_stamp(SEEN_ID_FILE)
            if stamp is not None and now is not None and now[0] != stamp[0]:
                return True
            if now != last[0]:
                last[:] = [now, time.monotonic()]
            return now is not None and time.monotonic() - last[1] > 1.5
        wait_until(saved, timeout, "the seen-id file saved at the run's end",
                   interval=0.1)

    def settle(self, status=None, timeout=60):
        """Waits until the status line reads |status| (None: anything) and
        it and both files have stayed as they are for settle_seconds;
        returns the status line. Raises Failure when that does not come
        within |timeout|, or the status line stays at another text."""
        def snapshot():
            window = self.window()
            return (window and window.status(), self.file_stamp(RECORD_FILE),
                    self.file_stamp(SEEN_ID_FILE))
        deadline = time.monotonic() + timeout
        last, since = snapshot(), time.monotonic()
        while True:
            time.sleep(0.2)
            now = snapshot()
            if now != last:
                last, since = now, time.monotonic()
            elif last[0] and status in (None, last[0]) and \
                    time.monotonic() - since >= self.settle_seconds:
                return last[0]
            if time.monotonic() > deadline or \
                    time.monotonic() - since >= 5 * self.settle_seconds:
                raise Failure("the run did not end with the status line %r; "
                              "it shows %r" % (status, last[0]))

    def close_window(self):
        """Escape in the fetch count box, as a user closes the window."""
        window = self.window()
        self.click(window.boxes()[0])
        self.xdotool("key", "Escape")

    def press(self, *keys):
        """Keys as xdotool names them, to the control with the focus."""
        self.xdotool("key", *keys)

    def kill(self):
        """Ends the program at once, as a crash or a power cut does: no
        handler runs, nothing is flushed or saved."""
        self.process.kill()
        self.process.wait()

    def wait_for_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %.0f s" % timeout)


class LinuxProgram(Program):
    """The native build; its window is read over the accessibility bus.

    |user|: an unprivileged user name to run it as (root ignores file
    permissions); it then gets a session bus, a home and a runtime folder
    of its own, and its folder is made that user's. An |installed| program
    run as a |user| gets that user's own home instead, as a login gives
    it, and no XDG_DATA_HOME: it keeps its files in the default data
    folder there."""

    def __init__(self, environment, binary, directory, user=None,
                 installed=False, arguments=()):
        super().__init__(environment, binary, directory, installed)
        self._as_user = []
        env = dict(environment.env)
        bus = environment.path("session-bus")
        if user:
            entry = pwd.getpwnam(user)
            self._as_user = ["setpriv", "--reuid=%d" % entry.pw_uid,
                             "--regid=%d" % entry.pw_gid, "--clear-groups"]
            # Let the user reach its folders inside the environment's.
            os.chmod(environment.directory, 0o711)
            env["XDG_RUNTIME_DIR"] = self._own_folder(
                environment.path("runtime-" + user), entry)
            env.update(USER=user, LOGNAME=user)
            if installed:
                env["HOME"] = entry.pw_dir
                env.pop("XDG_DATA_HOME", None)
            else:
                env["HOME"] = self._own_folder(
                    environment.path("home-" + user), entry)
                os.chown(directory, entry.pw_uid, entry.pw_gid)
            bus = os.path.join(env["XDG_RUNTIME_DIR"], "session-bus")
            # A display of its own: the first program on a display names
            # its accessibility bus there for every later one, and one
            # user's bus is closed to the others.
            env["DISPLAY"] = environment.start_x_server()
            self.display_env = env
        self._bus = self._session_bus(environment, bus, self._as_user)
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=self._bus,
                        GTK_A11Y="atspi")
        with self._errors_file() as errors:
            self.process = environment.start(
                self._as_user + [self.binary] + list(arguments), env=self.env,
                cwd="/",
                stdout=subprocess.DEVNULL, stderr=errors)

    @staticmethod
    def _own_folder(path, entry):
        os.makedirs(path, mode=0o700, exist_ok=True)
        os.chown(path, entry.pw_uid, entry.pw_gid)
        return path

    @staticmethod
    def _session_bus(environment, path, as_user):
        address = "unix:path=" + path
        if not os.path.exists(path):
            environment.start(list(as_user) + [
                "dbus-daemon", "--session", "--nofork", "--address=" + address],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: os.path.exists(path), 10, "the session bus")
        return address

    def move(self, left, top):
        """Moves the window on the screen (no window manager moves it)."""
        windows = self.xdotool(
            "search", "--onlyvisible", "--pid", self.process.pid).split()
        for window in windows:
            self.xdotool("windowmove", window, left, top)

    def windows_titled(self, prefix):
        """The program's windows whose title starts with |prefix|."""
        output = self.environment.query(
            self._as_user + [SYSTEM_PYTHON,
                             os.path.join(HERE, "atspi_window.py"),
                             str(self.process.pid)], env=self.env)
        if output is None:
            return []
        return [Window(w) for w in json.loads(output)["windows"]
                if w["title"].startswith(prefix)]

    def window(self):
        shown = self.windows_titled(CAPTION_PREFIX)
        return shown[0] if shown else None


def open_wine_environment(address, window_probe):
    """A new Environment for |address| and a WineEnvironment in it, as a
    pair; the Environment is closed again when Wine cannot be set up."""
    environment = Environment(address)
    try:
        return environment, WineEnvironment(environment, window_probe)
    except BaseException:
        environment.close()
        raise


class WineEnvironment:
    """A Wine prefix of the environment, its wineserver running inside the
    namespace (Wine opens sockets in the wineserver's namespace)."""

    def __init__(self, environment, window_probe):
        self.environment = environment
        self.window_probe = window_probe
        self.env = dict(environment.env, WINEPREFIX=environment.path("wine"),
                        WINEDEBUG="-all",
                        WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d")
        # A Chinese Windows, as the program's users have: ANSI code page 936
        # and Chinese fonts for the controls.
        locales = environment.path("locales")
        if subprocess.run(["localedef", "-i", "zh_CN", "-f", "UTF-8",
                           os.path.join(locales, "zh_CN.UTF-8")],
                          capture_output=True).returncode == 0:
            self.env.update(LOCPATH=locales, LANG="zh_CN.UTF-8",
                            LC_ALL="zh_CN.UTF-8")
        # A persistent wineserver inside the namespace, then the prefix.
        os.makedirs(self.env["WINEPREFIX"])
        environment.run(["wineserver", "-p"], env=self.env)
        environment.run(["wine", "wineboot", "-i"], env=self.env, timeout=180)
        for key, name, value in (
                # Chinese text in the controls.
                (r"HKCU\Software\Wine\Fonts\Replacements", "MS Shell Dlg",
                 "WenQuanYi Micro Hei"),
                # Without a window manager Wine draws the caption bar itself.
                (r"HKCU\Software\Wine\X11 Driver", "Decorated", "N")):
            environment.run(["wine", "reg", "add", key, "/v", name, "/d",
                             value, "/f"], env=self.env)


class WindowsProgram(Program):
    """The Windows build under Wine; its window is read by a small Win32
    program in the same prefix."""

    settle_seconds = 1.5

    def __init__(self, wine, binary, directory, extra_env=None, arguments=(),
                 installed=False):
        """|extra_env|: variables set for this program only; |arguments|:
        its command line; |installed| as for Program."""
        super().__init__(wine.environment, binary, directory,
                         installed=installed)
        self.wine = wine
        # The window's handle, once more than one program's window is open.
        self.handle = None
        with self._errors_file() as errors:
            self.process = wine.environment.start(
                ["wine", self.binary] + list(arguments),
                env=dict(wine.env, **(extra_env or {})),
                cwd="/", stdout=subprocess.DEVNULL, stderr=errors)

    def windows_titled(self, prefix):
        """The visible windows whose title starts with |prefix|."""
        output = self.environment.query(
            ["wine", self.wine.window_probe, prefix], env=self.wine.env)
        if output is None:
            return []
        return [Window(w) for w in json.loads(output)["windows"]
                if w["visible"]]

    def windows(self):
        return self.windows_titled(CAPTION_PREFIX)

    def window(self):
        windows = [w for w in self.windows()
                   if self.handle is None or w.handle == self.handle]
        return windows[0] if windows else None

    def claim_window(self, others):
        """Makes this program's window the one that is not one of the
        |others|' (their handles claimed before this program started)."""
        taken = {other.handle for other in others}
        window = wait_until(
            lambda: next((w for w in self.windows() if w.handle not in taken
                          and len(w.boxes()) >= 2), None), 60, "a new window")
        self.handle = window.handle

    def move(self, left, top):
        self.environment.run(["wine", self.wine.window_probe, "--move",
                              str(self.handle), str(left), str(top)],
                             env=self.wine.env)
