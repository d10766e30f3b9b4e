#!/usr/bin/env python3
"""Klev Saturation's LV2 in Audacity 3.2, driven through its mod-script-pipe module, headless (on the
X display in DISPLAY, e.g. Xvfb) and in a scratch home. Renders INPUT three times, each as a 32-bit
float WAV file (comparing them is the caller's):

  OUT/audacity-params.wav   every port's value in the effect command's own parameters, drive DRIVE
                            (Audacity 3.2.4 drops them for an LV2 effect: the generic
                            Effect::VisitSettings claims them and sets nothing, so the effect runs
                            with its current settings, here its defaults)
  OUT/audacity-drive.wav    the same values as an Audacity user preset, Use_Preset="User Preset:..."
                            (which the LV2 effect reads itself, onto its ports)
  OUT/audacity-preset.wav   a factory preset by its label, Use_Preset="Factory Preset:LABEL"

Audacity runs twice: the first run only scans for plug-ins (the scan starts a copy of Audacity that
loads the pipe module too and takes the pipe's name from the first one), the second finds nothing
new and serves the pipe. The scan has a generous time of its own (a first scan can take minutes on
a busy machine), each later step a shorter one; a step out of time is a failure, never a reason to
skip. Audacity is killed at the end.

Exit status: 0 rendered; 3 Audacity (or its script module) is not installed, or there is no X
display (one line on stderr); anything else a failure, one line on stderr.
"""
import argparse
import base64
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

URI = "https://tarnwick.example/plugins/klev-saturation"
# The module's two FIFOs, named per user: commands in, replies out.
PIPE = tuple(Path(f"/tmp/audacity_script_pipe.{way}.{os.getuid()}") for way in ("to", "from"))
USER_PRESET = "klev-check"
# Every input control port by the name Audacity gives it (its LV2 name, spaces as underscores), at
# its default: Audacity's LV2 effect takes a parameter set only when it names every port.
PORTS = {"Free_Wheeling": 0, "Enabled": 1, "Bypass": 0, "Type": 0, "Drive": 9, "Tone": 0,
         "Flutter": 0, "Auto_Gain": 1, "Mix": 100, "Output": 0}


class Skip(Exception):
    pass


class Fail(Exception):
    pass


def seed_config(config, temp, module):
    """audacity.cfg: the script module enabled (with the path and date Audacity checks before loading
    it), no welcome dialog, projects in the scratch home, WAV exports as 32-bit float."""
    stamp = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(module.stat().st_mtime))
    config.mkdir(parents=True, exist_ok=True)
    (config / "audacity.cfg").write_text(f"""[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Update]
UpdateNoticeShown=1
DefaultUpdatesChecking=0
[Directories]
TempDir={temp}
[SamplingRate]
DefaultProjectSampleRate=48000
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe={module}
[ModuleDateTime]
mod-script-pipe={stamp}
""")
    shutil.rmtree(temp, ignore_errors=True)
    temp.mkdir(parents=True)


def start(env, log):
    return subprocess.Popen(["audacity"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True)


def stop(process):
    if process and process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
    if process:
        process.wait()


def wait_for(condition, seconds, process, what):
    """Until condition(): Audacity gone first, or the time out, is a failure."""
    deadline = time.monotonic() + seconds
    while not condition():
        if process.poll() is not None:
            raise Fail(f"Audacity exited (status {process.returncode}) before {what}")
        if time.monotonic() > deadline:
            raise Fail(f"no {what} within {seconds:g} s")
        time.sleep(0.1)


def registry_entry(config):
    """Our plug-in's section of Audacity's plug-in registry, as a dict."""
    entry = None
    for line in (config / "pluginregistry.cfg").read_text().splitlines():
        if line.startswith("["):
            if entry and entry.get("Path") == URI:
                return entry
            entry = {}
        elif entry is not None and "=" in line:
            key, value = line.split("=", 1)
            entry[key] = value
    return entry if entry and entry.get("Path") == URI else None


def add_user_preset(config, entry, values):
    """A user preset, as Audacity saves one: under the plug-in's private settings, whose group is
    base64("Effect_LV2_<vendor>_<symbol>") (wxFileConfig escapes ':' and '=' in a group's name)."""
    group = base64.b64encode(f"Effect_LV2_{entry['Vendor']}_{entry['Symbol']}".encode()).decode()
    parameters = " ".join(f'{key}="{value:g}"' for key, value in sorted(values.items()))
    with open(config / "pluginsettings.cfg", "a") as settings:
        settings.write("[pluginsettings/base64\\:" + group.replace("=", "\\=")
                       + f"/private/UserPresets/{USER_PRESET}]\nParameters={parameters}\n")


class Pipe:
    def __init__(self, seconds, process):
        # The module opens its end for reading first: until then opening ours fails (ENXIO).
        def opened():
            try:
                self.to = os.open(PIPE[0], os.O_WRONLY | os.O_NONBLOCK)
                return True
            except OSError:
                return False
        self.process, self.seconds = process, seconds
        wait_for(opened, seconds, process, "script pipe")
        os.set_blocking(self.to, True)
        self.back = os.open(PIPE[1], os.O_RDONLY)  # it opens its writing end right after
        # Until Audacity has a project, a command gets an empty reply and is not run.
        wait_for(lambda: self.send("Help: Command=Help") is not None, seconds, process, "project to script")

    def send(self, command):
        """The reply's text, None for an empty one (no project yet); a command that fails, or leaves
        a dialog up (no reply), fails."""
        os.write(self.to, (command + "\n").encode())
        reply, deadline = b"", time.monotonic() + self.seconds
        while not (reply.endswith(b"\n\n") and b"BatchCommand finished:" in reply):
            # An empty reply is a lone newline, with nothing after it.
            wait = 0.3 if reply == b"\n" else max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.back], [], [], wait)
            chunk = os.read(self.back, 65536) if ready else b""
            if not chunk and reply == b"\n":
                return None
            if not chunk:
                raise Fail(f"no reply to '{command}' within {self.seconds:g} s (a dialog up?)"
                           if self.process.poll() is None else f"Audacity died on '{command}'")
            reply += chunk
        text = reply.decode(errors="replace").strip()
        if not text.endswith("BatchCommand finished: OK"):
            raise Fail(f"'{command}': {text.splitlines()[-1]}")
        return text


def render(pipe, command, source, target):
    target.unlink(missing_ok=True)
    for step in ("RemoveTracks:", f'Import2: Filename="{source}"', "SelectAll:", command,
                 f'Export2: Filename="{target}" NumChannels=2'):
        if pipe.send(step) is None:
            raise Fail(f"'{step}': empty reply (Audacity has no project)")
    if not target.exists():
        raise Fail(f"'{command}': nothing exported")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--home", type=Path, required=True, help="scratch home (made afresh)")
    parser.add_argument("--input", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--drive", type=float, required=True)
    parser.add_argument("--preset", required=True, help="a factory preset's label")
    parser.add_argument("--module", type=Path, help="mod-script-pipe.so (default: where Debian puts it)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds for each step but the scan")
    parser.add_argument("--scan-timeout", type=float, default=180, help="seconds for the first run's plug-in scan")
    args = parser.parse_args()
    # Whatever ends this run (a step's time out, SIGTERM from a caller's timeout), Audacity goes too.
    limit = args.scan_timeout + args.timeout * 4
    def interrupted(signum, _):
        raise Fail(f"not done within {limit:g} s" if signum == signal.SIGALRM else "interrupted")
    signal.signal(signal.SIGTERM, interrupted)
    signal.signal(signal.SIGALRM, interrupted)
    signal.alarm(int(limit))
    modules = [*Path("/usr/lib").glob("audacity/modules/mod-script-pipe.so"),
               *Path("/usr/lib").glob("*/audacity/modules/mod-script-pipe.so")]
    args.module = args.module or next(iter(modules), None)
    if not shutil.which("audacity") or not args.module or not args.module.exists():
        raise Skip("no audacity, or no mod-script-pipe.so")
    display = os.environ.get("DISPLAY", "")
    x_socket = Path(f"/tmp/.X11-unix/X{display[1:].split('.')[0]}")
    if not display or (display.startswith(":") and not x_socket.exists()):
        raise Skip(f"no X display ({display or 'DISPLAY unset'})")
    for proc in Path("/proc").glob("[0-9]*"):
        try:
            if proc.stat().st_uid == os.getuid() and os.readlink(proc / "exe").endswith("/audacity"):
                raise Fail(f"Audacity {proc.name} runs for this user: close it first (the script pipe's name is per user)")
        except OSError:
            pass

    home, source, out = args.home.resolve(), args.input.resolve(), args.out.resolve()
    shutil.rmtree(home, ignore_errors=True)
    config, temp = home / ".config/audacity", home / "tmp"
    # lilv's own search path, kept: the home it would read is the scratch one from here on.
    env = dict(os.environ, HOME=str(home),
               LV2_PATH=os.environ.get("LV2_PATH") or f"{Path.home()}/.lv2:/usr/local/lib/lv2:/usr/lib/lv2",
               XDG_CONFIG_HOME=str(home / ".config"), XDG_DATA_HOME=str(home / ".local/share"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_STATE_HOME=str(home / ".local/state"))
    out.mkdir(parents=True, exist_ok=True)
    process = None
    try:
        with open(out / "audacity.log", "w") as log:
            # The scan: done once the first project's file is made (which follows it).
            seed_config(config, temp, args.module)
            process = start(env, log)
            wait_for(lambda: any(temp.glob("*.aup3unsaved")), args.scan_timeout, process,
                     "project after the plug-in scan")
            stop(process)
            entry = registry_entry(config)
            if not entry:
                raise Fail("Audacity's plug-in scan did not find the LV2")
            if entry.get("Enabled") != "1" or entry.get("Valid") != "1":
                raise Fail("Audacity's plug-in scan left the LV2 disabled or invalid "
                           f"(Enabled={entry.get('Enabled')}, Valid={entry.get('Valid')})")

            # Config afresh (the killed run left a project to recover, which would ask).
            seed_config(config, temp, args.module)
            values = dict(PORTS, Drive=args.drive)
            add_user_preset(config, entry, values)
            for path in PIPE:
                path.unlink(missing_ok=True)
            process = start(env, log)
            pipe = Pipe(args.timeout, process)
            # The effect's command by its name in Audacity's list of commands.
            listed = json.loads(pipe.send("GetInfo: Type=Commands Format=JSON").rsplit("\n", 1)[0])
            command = next((c["id"] for c in listed if c["name"] == entry["Name"]), None)
            if not command:
                raise Fail(f"'{entry['Name']}' is not among Audacity's commands")
            # Parameters first: were they ignored, the effect runs with the settings last loaded.
            render(pipe, f"{command}: " + " ".join(f"{k}={v:g}" for k, v in values.items()),
                   source, out / "audacity-params.wav")
            render(pipe, f'{command}: Use_Preset="User Preset:{USER_PRESET}"',
                   source, out / "audacity-drive.wav")
            render(pipe, f'{command}: Use_Preset="Factory Preset:{args.preset}"',
                   source, out / "audacity-preset.wav")
    finally:
        stop(process)
        for path in PIPE:
            path.unlink(missing_ok=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Skip as reason:
        print(reason, file=sys.stderr)
        sys.exit(3)
    except (Fail, OSError) as reason:
        print(reason, file=sys.stderr)
        sys.exit(1)
