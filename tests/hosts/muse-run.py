#!/usr/bin/env python3
"""MusE with Klev Saturation's LV2, headless: MusE on its JACK driver, under a JACK server of its
own (dummy backend, 48 kHz, 512-sample periods) and an X display (DISPLAY, or an Xvfb of its own),
with a scratch home in WORK.

  muse-run.py WORK INPUT.wav EXPECTED.wav RENDERER
      EXPECTED is RENDERER's output for INPUT with drive 18 dB. One line per check on stdout,
      "PASS|FAIL|NOTE<tab>check<tab>detail" (NOTE: what MusE itself does not do):
        - muse-template.med (Drive 18 among MusE's controls for the plug-in) played from JACK
          transport and recorded with jack_capture from MusE's outputs: EXPECTED;
        - MusE's controls for the plug-in (the <control> entries it saves) are its eight
          parameters, Drive at 18;
        - the song saved (Ctrl+S) holds the plug-in's state; reopened, it plays EXPECTED again
          and is saved with the same values;
        - fixtures/muse-4.1-lv2/song.med, saved with an earlier release whose LV2 had no control
          ports (its values are in the plug-in's state alone), plays and saves them all.
      Exit status 0 when every check passed, 1 when one failed (a server, or MusE, that does not
      come up in its time among the failures), 3 when MusE, JACK's tools or xdotool are not
      installed, or there is no display and no Xvfb (nothing checked; the reason on stdout).

  muse-run.py --make-fixture WORK BUNDLE INPUT.wav
      How fixtures/muse-4.1-lv2 was made, BUNDLE being the Klev Saturation.lv2 built from
      commit fae857b (the last before the LV2's control ports): MusE 4.1.0 opens the template
      with no controls and FIXTURE_SETTINGS as the plug-in's state, then saves the song, with
      the state that build itself gives; WORK/fixture/song.med is the result (it refers to
      cli-in.wav by name, next to it).
"""
import base64
import ctypes
import ctypes.util
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zlib

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # nothing left in the source tree
import ardour_state  # noqa: E402  (JUCE's base64 and the state XML)

URI = os.environ.get("KLEV_LV2_URI", "https://tarnwick.example/plugins/klev-saturation")
RATE = 48000
FRAMES = 4 * RATE             # played from INPUT
COMPARED = FRAMES - 4000      # the end of the part cuts the input off: compared well before it
PARAMETERS = ("Bypass", "Type", "Drive", "Tone", "Flutter", "Auto Gain", "Mix", "Output")  # as MusE names them
FIXTURE = HERE / "fixtures" / "muse-4.1-lv2"
FIXTURE_SETTINGS = {"bypass": 0, "type": 3, "drive": 18, "tone": -40, "flutter": 0, "autogain": 1,
                    "mix": 70, "out": -6}
# The checks, as the host matrix names them.
RENDER = "song's Drive = 18 played equals klev-render"
CONTROLS = "generic controls: the 8 parameters, Drive 18"
REOPEN = "state saved in the song, reopened, saved again"
FIXTURE_CHECK = "song of an earlier release reopens"
FIXTURE_RENDER = ["--type", "Fuzz", "--drive", "18", "--tone", "-40", "--mix", "70", "--out", "-6"]

# MusE's settings: no dialogs at start, no denormal bias added to the signal, JACK transport followed.
CONFIG = """<?xml version="1.0"?>
<muse version="3.3">
  <configuration>
    <didYouKnow>0</didYouKnow>
    <showSplashScreen>0</showSplashScreen>
    <warnIfBadTiming>0</warnIfBadTiming>
    <warnOnFileVersions>0</warnOnFileVersions>
    <denormalProtection>0</denormalProtection>
    <outputLimiter>0</outputLimiter>
    <useJackTransport>1</useJackTransport>
    <timebaseMaster>0</timebaseMaster>
    <autoSave>0</autoSave>
    <useProjectSaveDialog>0</useProjectSaveDialog>
  </configuration>
</muse>
"""


class CannotRun(Exception):
    """What the checks need is not installed: nothing about the plug-in."""


class Failed(Exception):
    pass


# --- MusE's <customData>: qCompress'ed QDataStream of QMap<QString, QPair<QString, QVariant>> ---

def _qstring(data, at):
    size = struct.unpack_from(">I", data, at)[0]
    if size == 0xFFFFFFFF:
        return "", at + 4
    return data[at + 4:at + 4 + size].decode("utf-16-be"), at + 4 + size


def _qvariant(data, at):
    kind = struct.unpack_from(">I", data, at)[0]
    at += 5  # the type, then the null flag
    if kind == 12:  # QByteArray
        size = struct.unpack_from(">I", data, at)[0]
        return data[at + 4:at + 4 + size], at + 4 + size
    if kind == 10:  # QString
        return _qstring(data, at)
    if kind == 6:  # double
        return struct.unpack_from(">d", data, at)[0], at + 8
    raise Failed(f"a QVariant of type {kind} in the plug-in's saved state")


def custom_data_values(text):
    """The state MusE saved for an LV2 plug-in: {key URI: value}."""
    packed = base64.b64decode("".join(text.split()))
    data = zlib.decompress(packed[4:])  # qUncompress: a 4-byte size, then zlib
    count, at, values = struct.unpack_from(">I", data, 0)[0], 4, {}
    for _ in range(count):
        key, at = _qstring(data, at)
        _, at = _qstring(data, at)  # the value's type URI
        values[key], at = _qvariant(data, at)
    return values


def custom_data(state_string):
    """<customData> holding the plug-in's StateString (an atom:String, with its terminating NUL)."""
    def qstring(text):
        raw = text.encode("utf-16-be")
        return struct.pack(">I", len(raw)) + raw
    value = state_string.encode() + b"\0"
    data = (struct.pack(">I", 1) + qstring(URI + ":StateString") + qstring("http://lv2plug.in/ns/ext/atom#String")
            + struct.pack(">IB", 12, 0) + struct.pack(">I", len(value)) + value)
    return base64.b64encode(struct.pack(">I", len(data)) + zlib.compress(data)).decode()


def juce_base64(block):
    """JUCE's MemoryBlock::toBase64Encoding, the form of the plug-in's StateString."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    bits = int.from_bytes(block, "little")
    return f"{len(block)}." + "".join(alphabet[bits >> (6 * i) & 63] for i in range((len(block) * 8 + 5) // 6))


def plugin_in_song(song):
    """MusE's controls for the plug-in ({name: value}) and the parameters in its saved state."""
    for track in ET.parse(song).getroot().iter("wavetrack"):
        plugin = track.find("plugin")
        if track.findtext("name") == "Klev" and plugin is not None and plugin.get("uri") == URI:
            controls = {c.get("name"): float(c.get("val")) for c in plugin.findall("control")}
            saved = custom_data_values(plugin.findtext("customData") or "")
            state = saved.get(URI + ":StateString")
            if state is None:
                raise Failed(f"no state of the plug-in's in {song.name}")
            params = ardour_state.parameters_in(ardour_state.juce_base64_decode(state.rstrip(b"\0").decode()))
            return controls, params
    raise Failed(f"no Klev Saturation on the track Klev in {song.name}")


# --- processes ---

class Session:
    def __init__(self, work, lv2_path):
        self.work = work
        self.procs = []
        self.jack = self.client = None
        home = work / "home"
        (home / ".config" / "MusE" / "MusE").mkdir(parents=True, exist_ok=True)
        (home / ".config" / "MusE" / "MusE" / "MusE-seq.cfg").write_text(CONFIG)
        (work / "runtime").mkdir(mode=0o700, exist_ok=True)
        (work / "none").mkdir(exist_ok=True)
        none = str(work / "none")
        # Only the plug-in: an empty folder for the other formats keeps MusE's scan short.
        self.env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        XDG_CACHE_HOME=str(home / ".cache"), XDG_RUNTIME_DIR=str(work / "runtime"),
                        LV2_PATH=lv2_path, LADSPA_PATH=none, DSSI_PATH=none, VST_PATH=none,
                        LXVST_PATH=none, JACK_DEFAULT_SERVER=f"klev-muse-{os.getpid()}")

    def start(self, args, log):
        proc = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, stdout=open(log, "w"),
                                stderr=subprocess.STDOUT, cwd=self.work)
        self.procs.append(proc)
        return proc

    def run(self, args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)

    def stop(self, proc):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if proc in self.procs:
            self.procs.remove(proc)

    def close(self):
        if self.client:
            self.jack.jack_client_close(self.client)
            self.client = None
        for proc in reversed(self.procs[:]):
            self.stop(proc)

    def up(self):
        if "DISPLAY" not in self.env:
            if not shutil.which("Xvfb"):
                raise CannotRun("no DISPLAY and no Xvfb")
            for n in range(130, 160):
                if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                    break
            self.start(["Xvfb", f":{n}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], self.work / "xvfb.log")
            self.env["DISPLAY"] = f":{n}"
            if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{n}"), 30):
                raise Failed("Xvfb did not start in 30 s")
        for tool in ("jackd", "jack_capture", "jack_lsp", "xdotool"):
            if not shutil.which(tool):
                raise CannotRun(f"{tool} is not installed")
        self.start(["jackd", "-n", self.env["JACK_DEFAULT_SERVER"], "-d", "dummy", "-r", str(RATE), "-p", "512"],
                   self.work / "jackd.log")
        if not wait_for(lambda: self.run(["jack_lsp"]).returncode == 0, 30):
            raise Failed(f"jackd (dummy backend) did not start in 30 s ({self.work / 'jackd.log'})")

    def ports(self):
        return self.run(["jack_lsp", "-c"]).stdout

    def transport(self):
        """A JACK client of the driver's own, for the transport (what jack_transport does)."""
        if self.jack is None:
            os.environ["JACK_DEFAULT_SERVER"] = self.env["JACK_DEFAULT_SERVER"]
            self.jack = ctypes.CDLL(ctypes.util.find_library("jack") or "libjack.so.0")
            self.jack.jack_client_open.restype = ctypes.c_void_p
            self.jack.jack_get_current_transport_frame.restype = ctypes.c_uint32
            for f in ("jack_activate", "jack_transport_start", "jack_transport_stop", "jack_transport_locate",
                      "jack_get_current_transport_frame", "jack_client_close"):
                getattr(self.jack, f).argtypes = [ctypes.c_void_p] + ([ctypes.c_uint32] if f.endswith("locate") else [])
            self.client = self.jack.jack_client_open(b"klev-transport", 1, None)  # JackNoStartServer
            if not self.client or self.jack.jack_activate(self.client):
                raise Failed("no JACK client for the transport")
        return self.jack, self.client


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return False


class Muse:
    """MusE with one song open, until close()."""

    def __init__(self, session, song, name):
        self.session, self.song, self.log = session, song, session.work / f"muse-{name}.log"
        # JACK, never a server of its own (-J); the song by its full path, as MusE reads a relative
        # one from the song's folder once it has moved there.
        self.proc = session.start(["muse", "-j", "-J", str(song.resolve())], self.log)
        # Ready: its output ports (made once the song is read), the plug-in's binary mapped,
        # the song's name in the window title. A slow start on a busy machine gets its time; out of
        # it, the check fails.
        binary = "libKlev Saturation.so"
        if not wait_for(lambda: self.proc.poll() is not None or (
                "MusE:Out 1-1" in session.ports() and binary in self.maps() and self.window()), 90):
            self.fail_start("no output ports, plug-in or window after 90 s")
        if self.proc.poll() is not None:
            self.fail_start(f"MusE stopped (status {self.proc.returncode})")
        time.sleep(1)

    def fail_start(self, what):
        log = self.log.read_text(errors="replace")
        self.close()
        on_jack = "" if "Using Jack" in log else ", and it never said it was using JACK"
        raise Failed(f"{self.song.name}: {what}{on_jack} ({self.log})")

    def maps(self):
        try:
            return pathlib.Path(f"/proc/{self.proc.pid}/maps").read_text()
        except OSError:
            return ""

    def window(self):
        out = self.session.run(["xdotool", "search", "--name", f"MusE Project: {self.song.stem}"]).stdout.split()
        return out[0] if out else None

    def render(self, output):
        """The part played from frame 0 by JACK transport, MusE's outputs recorded while it rolls."""
        session = self.session
        jack, client = session.transport()
        jack.jack_transport_locate(client, 0)
        output.unlink(missing_ok=True)
        capture = session.start(["jack_capture", "-jt", "-ns", "-dc", "-p", "MusE:Out 1-0", "-p", "MusE:Out 1-1",
                                 str(output)], output.with_suffix(".log"))
        if not wait_for(lambda: "jack_capture" in session.ports(), 10):
            raise Failed(f"jack_capture did not connect ({output.with_suffix('.log')})")
        time.sleep(0.5)
        jack.jack_transport_start(client)
        # Until the part has played and the plug-in's latency passed, however slowly the
        # (real-time) dummy backend gets there on a loaded machine.
        if not wait_for(lambda: jack.jack_get_current_transport_frame(client) > FRAMES + RATE // 4, 60):
            raise Failed(f"JACK transport stuck at frame {jack.jack_get_current_transport_frame(client)}")
        jack.jack_transport_stop(client)
        try:
            capture.wait(15)
        except subprocess.TimeoutExpired:
            raise Failed(f"jack_capture did not finish ({output.with_suffix('.log')})")
        if self.proc.poll() is not None:
            raise Failed(f"MusE stopped while playing (status {self.proc.returncode}; {self.log})")
        return output

    def save(self):
        """Ctrl+S in MusE's window: the song saved where it was read from."""
        before = self.song.stat().st_mtime_ns
        window = self.window()
        if window is None:
            raise Failed(f"MusE's window for {self.song.name} is gone ({self.log})")
        done = lambda: (self.song.exists() and self.song.stat().st_mtime_ns != before
                        and self.song.read_text(errors="replace").rstrip().endswith("</muse>"))
        for _ in range(3):  # a key press can be lost while MusE is busy
            self.session.run(["xdotool", "windowfocus", "--sync", window])
            self.session.run(["xdotool", "key", "ctrl+s"])
            if wait_for(done, 5):
                time.sleep(0.5)
                return
        raise Failed(f"{self.song.name} was not saved on Ctrl+S ({self.log})")

    def close(self):
        self.session.stop(self.proc)


def compare(expected, actual):
    """Bit for bit at the lag found (MusE does not compensate the plug-in's latency)."""
    out = subprocess.run([sys.executable, str(HERE / "wavtool.py"), "compare", str(expected), str(actual),
                          "--find-lag", "--frames", str(COMPARED)], capture_output=True, text=True)
    return out.returncode == 0, (out.stdout + out.stderr).strip().splitlines()[-1:] or ["no output"]


def without_recorder(song):
    """The song without the routes MusE saved to the recorder's ports: on reopening, MusE would
    connect them again itself while jack_capture connects too, which sometimes records the wrong
    mix. They belong to the check, not to the project."""
    text = song.read_text()
    cleaned = re.sub(r'\n *<Route[^>]*>\n *<source track="\d+"/>\n *<dest type="1" name="jack_capture:[^"]*"/>\n *</Route>',
                     "", text)
    song.write_text(cleaned)


def played(muse, expected, name):
    """A render against EXPECTED, tried up to five times: a real-time graph on a loaded machine can
    drop out (an xrun leaves a gap in the recording, or shifts its start), and on a busy shared
    machine three tries in a row have been seen to fail that way."""
    for attempt in range(1, 6):
        ok, (line,) = compare(expected, muse.render(muse.session.work / f"{name}-{attempt}.wav"))
        if ok:
            lag = re.search(r"at lag (\d+)", line).group(1)
            return f"bit for bit, {lag} samples later" + ("" if attempt == 1 else f", try {attempt}")
    raise Failed(f"{name}: {line}")


def checks(session, input_wav, expected, renderer):
    work = session.work
    song = work / "song" / "klev.med"
    song.parent.mkdir()
    template = (HERE / "muse-template.med").read_text()
    song.write_text(template.replace("@URI@", URI).replace("@WAV@", str(input_wav.resolve()))
                    .replace("@FRAMES@", str(FRAMES)))
    results, notes = [], []

    def check(name, run):
        try:
            results.append(("PASS", name, run()))
        except Failed as failure:
            results.append(("FAIL", name, str(failure)))

    # The song as written: Drive 18 set among MusE's own controls. Then saved.
    muse = Muse(session, song, "template")
    try:
        check(RENDER, lambda: played(muse, expected, "template"))
        try:
            muse.save()
            shutil.copy(song, work / "saved-1.med")
            without_recorder(song)
            saved = plugin_in_song(song)
        except Failed as failure:
            saved = failure
    finally:
        muse.close()

    def first_save():
        if isinstance(saved, Failed):
            raise saved
        return saved

    def shown():
        controls, _ = first_save()
        if [n for n in PARAMETERS if n not in controls] or controls["Drive"] != 18:
            raise Failed(f"controls {sorted(controls)}, Drive {controls.get('Drive')}")
        return f"{', '.join(PARAMETERS)}: the song's <control> entries"
    check(CONTROLS, shown)

    # Reopened: the saved state (and controls) play the same, and are saved again as they were.
    def reopened():
        controls, params = first_save()
        if params.get("drive") != 18:
            raise Failed(f"the saved state has drive {params.get('drive')}")
        again = Muse(session, song, "reopen")
        try:
            detail = played(again, expected, "reopen")
            again.save()
        finally:
            again.close()
        controls2, params2 = plugin_in_song(song)
        if params2 != params or controls2 != controls:
            raise Failed(f"saved again with {params2}; controls {controls2}")
        return f"state with drive 18; reopened: {detail}, saved again unchanged"
    check(REOPEN, reopened)

    def fixture():
        if not (FIXTURE / "song.med").exists():
            raise Failed(f"no {FIXTURE}/song.med")
        folder = work / "fixture"
        shutil.copytree(FIXTURE, folder)
        shutil.copy(input_wav, folder / "cli-in.wav")
        fixture_expected = work / "fixture-expected.wav"
        if subprocess.run([renderer, str(input_wav), *FIXTURE_RENDER, "--bits", "32f", "-o", str(fixture_expected)],
                          capture_output=True).returncode:
            raise Failed(f"{renderer} could not render the expected output")
        muse = Muse(session, folder / "song.med", "fixture")
        try:
            detail = played(muse, fixture_expected, "fixture")
            muse.save()
        finally:
            muse.close()
        controls, params = plugin_in_song(folder / "song.med")
        wrong = {k: params.get(k) for k, v in FIXTURE_SETTINGS.items() if params.get(k) != v}
        if wrong:
            raise Failed(f"saved again with {wrong}, expected {FIXTURE_SETTINGS}")
        # MusE's controls for the new ports start at their defaults: it has no use for the values
        # the plug-in reports (patch:Set), and the restored state wins over ports at defaults.
        if "Drive" in controls and controls["Drive"] != FIXTURE_SETTINGS["drive"]:
            notes.append(("NOTE", "generic controls after an earlier release's song",
                          f"at their defaults, Drive {controls['Drive']:g}: MusE 4.1 has no use for the values"
                          " the plug-in reports; its state and sound have every value"))
        return f"{detail}; saved again with every value"
    check(FIXTURE_CHECK, fixture)
    return results + notes


def make_fixture(session, input_wav):
    """The template, no controls, the FIXTURE_SETTINGS as the plug-in's state, saved by MusE with
    the build in LV2_PATH."""
    folder = session.work / "fixture"
    folder.mkdir()
    shutil.copy(input_wav, folder / "cli-in.wav")
    # Written here in an order and number format of its own, so that the state saved is visibly
    # the plug-in's (JUCE's copyXmlToBinary: "VC2!", the length, the XML, a NUL).
    xml = ("<KlevSaturation>" + "".join(f'<PARAM id="{k}" value="{v}"/>' for k, v in FIXTURE_SETTINGS.items())
           + "</KlevSaturation>").encode()
    seed = juce_base64(b"VC2!" + struct.pack("<I", len(xml)) + xml + b"\0")
    song = folder / "song.med"
    song.write_text((HERE / "muse-template.med").read_text()
                    .replace('<control name="Drive" val="18" />', f"<customData>{custom_data(seed)}</customData>")
                    .replace("@URI@", URI).replace("@WAV@", "cli-in.wav").replace("@FRAMES@", str(FRAMES)))
    muse = Muse(session, song, "make-fixture")
    try:
        muse.save()
    finally:
        muse.close()
    controls, params = plugin_in_song(song)
    state = custom_data_values(re.search(r"<customData>(.*?)</customData>", song.read_text(), re.S).group(1))
    rewritten = state[URI + ":StateString"].rstrip(b"\0").decode() != seed
    print(f"saved: controls {controls}; state {params}, {'rewritten' if rewritten else 'as seeded'}")
    # Only the song: not the signal, MusE's backup of the song or its waveform cache.
    for made in [folder / "cli-in.wav", *folder.glob("*.backup"), *folder.glob("*.wca")]:
        made.unlink()


def main():
    # Stopped (a timeout), MusE, jack_capture and the servers go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(124))
    make = sys.argv[1:2] == ["--make-fixture"]
    args = sys.argv[2:] if make else sys.argv[1:]
    if len(args) != (3 if make else 4):
        print(__doc__, file=sys.stderr)
        return 2
    work = pathlib.Path(args[0]).resolve()
    missing = [a for a in (args[2:3] if make else args[1:3]) if not pathlib.Path(a).is_file()]
    if missing:
        print(f"FAIL\tsong opened, played and saved\tno {missing[0]}")
        return 2
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    home = os.environ.get("HOME", "")
    lv2_path = os.environ.get("LV2_PATH") or f"{home}/.lv2:/usr/local/lib/lv2:/usr/lib/lv2"
    if make:
        lv2_path = str(pathlib.Path(args[1]).resolve().parent)
    if not shutil.which("muse"):
        print("MusE is not installed")
        return 3
    session = Session(work, lv2_path)
    try:
        session.up()
        if make:
            make_fixture(session, pathlib.Path(args[2]).resolve())
            return 0
        results = checks(session, pathlib.Path(args[1]).resolve(), pathlib.Path(args[2]).resolve(), args[3])
    except CannotRun as reason:
        print(reason)
        return 3
    except Failed as failure:
        print(f"FAIL\tsong opened, played and saved\t{failure}")
        return 1
    finally:
        session.close()
    for line in results:
        print("\t".join(line))
    return 1 if any(status == "FAIL" for status, _, _ in results) else 0


if __name__ == "__main__":
    sys.exit(main())
