#!/usr/bin/env bash
# The release in clean Debian systems, Debian 12 (bookworm) and Debian 13 (trixie), each in two
# minimal roots without any of the build's -dev packages, checked on a fresh copy each time:
#   a bare root (the base system alone): the Debian package installed with apt, which has to bring
#   every library it needs from that release's archive (ldd finds them all), then removed;
#   a root with Debian's hosts: the package again, then the release archive's install.sh per user
#   (as a user of the root's own) and system-wide (/usr/local), each removed or uninstalled again;
# and with each install: klev-render's version and renders bit-identical to the build's, and in the
# hosts' root the host matrix (scripts/test-hosts.sh with KLEV_HOSTS_INSTALLED: Ardour's headless
# Lua with the LV2 and the VST3, Qtractor with the CLAP, jalv's window, lv2file, ffmpeg, lv2apply
# and PipeWire's filter-chain).
#   bash scripts/test-distros.sh                   both releases
#   bash scripts/test-distros.sh --suite trixie    one (bookworm or trixie)
# Takes the package and the archive from build/packages (KLEV_BUILD_DIR overrides; build them with
# scripts/check-package.sh) and the reference renders from the build's tools/klev-render.
# Needs root (mmdebstrap, chroot, mounts) and Debian's archive. Cost: the roots take about 5
# minutes and 1.2 GB a release to build, once: they are kept in
# ${KLEV_CACHE_DIR:-~/.cache/klev-saturation}/roots and built anew when their list of packages
# below changes; each run works on an overlay of them, dropped at the end. The checks then take
# about 4 minutes a release.
# Prints one line per check and a table per release; exits 1 if any check failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KLEV_BUILD_DIR:-$root/build}"
cache_root="${KLEV_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/klev-saturation}"

# What the roots hold, nothing of the build: a bare one, Debian's base system alone, where the
# package has to bring every library it needs; and one with the hosts the checks run.
BARE_PACKAGES=(ca-certificates)
HOST_PACKAGES=(passwd python3 ardour qtractor jalv lv2file jackd2 xvfb xauth xdotool imagemagick
  ffmpeg lilv-utils pipewire pipewire-bin wireplumber dbus sox)
# Debian 13 moved JACK's command-line clients (jack_lsp) out of jackd2.
declare -A SUITE_PACKAGES=([bookworm]="" [trixie]="jack-example-tools")

# The renders held to the build's, bit for bit: a name, then klev-render's options (';' between).
RENDERS=(
  "demo"
  "fuzz in 32-bit float;--type;Fuzz;--drive;24;--tone;-40;--autogain;Off;--mix;70;--out;-6;--bits;32f"
  "preset Snare Crack;--preset;Snare Crack"
)

suites=(bookworm trixie)
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) [ -n "${SUITE_PACKAGES[${2:-}]+set}" ] || { echo "--suite takes bookworm or trixie" >&2; exit 2; }
      suites=("$2"); shift 2 ;;
    -h | --help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

say() { printf '[distros] %s\n' "$*"; }
die() { printf '[distros] error: %s\n' "$*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "needs root: mmdebstrap, chroot and mounts"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt" 2>/dev/null)"
[ -n "$version" ] || die "no project version in $build_dir/CMakeCache.txt (build first)"
deb="$build_dir/packages/klev-saturation_${version}_$(dpkg --print-architecture).deb"
archive="$build_dir/packages/klev-saturation-${version}-linux-$(uname -m).tar.gz"
renderer="$build_dir/tools/klev-render"
for f in "$deb" "$archive" "$renderer"; do
  [ -e "$f" ] || die "$f is missing (run scripts/check-package.sh)"
done
work="$build_dir/distros-test"
rm -rf "$work"
mkdir -p "$work/reference"
# The build's renders, made first: the roots take a while, and the build may move on meanwhile.
i=0
for line in "${RENDERS[@]}"; do
  IFS=';' read -ra args <<<"$line"
  i=$((i + 1))
  "$renderer" "${args[@]:1}" -o "$work/reference/$i.wav" >/dev/null
done

passed=0 failed=0 skipped=0 notes=0
results=()
suite="" # the root being checked
record() { # status where check detail
  results+=("$suite"$'\t'"$(printf '%-5s %-6s %-58s %s' "$1" "$2" "$3" "$4")")
  case "$1" in
    PASS) passed=$((passed + 1)) ;;
    FAIL) failed=$((failed + 1)) ;;
    NOTE) notes=$((notes + 1)) ;;
    *) skipped=$((skipped + 1)) ;;
  esac
  printf '[distros] %s %s %s: %s %s\n' "$suite" "$1" "$2" "$3" "$4"
}

# The Debian archive's base URL as this machine's apt is configured (as scripts/setup.sh reads it).
debian_archive_url() {
  apt-get indextargets --format '$(REPO_URI) $(ORIGIN)' 2>/dev/null \
    | awk '$2 == "Debian" && $1 !~ /security/ { print $1; exit }'
}

# A cached root, built anew when its list of packages changed.
ensure_root() { # name, suite, packages...
  local name="$1" suite="$2" dir="$cache_root/roots/$1" wanted mirror started=$SECONDS
  shift 2
  local packages=("$@")
  wanted="$(printf '%s\n' "$suite" "${packages[@]}")"
  if [ -d "$dir" ] && [ "$(cat "$dir.packages" 2>/dev/null)" = "$wanted" ]; then
    say "$name: the cached root $dir"
    return
  fi
  command -v mmdebstrap >/dev/null \
    || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null \
    || die "cannot install mmdebstrap"
  mirror="$(debian_archive_url)"
  [ -n "$mirror" ] || die "no Debian archive found in apt's configuration (apt-get indextargets)"
  say "$name: building a root of $suite with ${packages[*]}"
  rm -rf "$dir" "$dir.tmp" "$dir.packages"
  mkdir -p "$(dirname "$dir")"
  # Recommends left out, as scripts/setup.sh installs the hosts; the package lists kept for apt.
  mmdebstrap --mode=root --variant=apt --aptopt='APT::Install-Recommends "false"' \
    --skip=cleanup/apt/lists --include="$(IFS=,; echo "${packages[*]}")" \
    "$suite" "$dir.tmp" "$mirror" >"$dir.log" 2>&1 \
    || { tail -20 "$dir.log" >&2; die "$name: mmdebstrap failed ($dir.log)"; }
  mv "$dir.tmp" "$dir"
  echo "$((SECONDS - started))" >"$dir.seconds"
  printf '%s\n' "$wanted" >"$dir.packages"
  say "$name: root built in $((SECONDS - started)) s"
}

# --- a fresh copy of a root (an overlay on the cached one), its mounts undone on exit ---
mnt="" scratch="" mounts=()
release_root() {
  [ -n "$mnt" ] || return 0
  # Whatever still runs inside (a host left behind by an interrupted check) holds the mounts.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" != "$mnt" ] || kill -9 "${p#/proc/}" 2>/dev/null || true
  done
  sleep 0.5
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  mounts=()
  # Never into a mount still there: the root's /dev is this machine's.
  if grep -qF " $scratch/" /proc/self/mounts; then
    say "left mounted: $(grep -F " $scratch/" /proc/self/mounts | cut -d' ' -f2 | paste -sd' ')"
  else
    rm -rf --one-file-system "$scratch"
  fi
  mnt="" scratch=""
}
trap release_root EXIT
trap 'exit 130' INT TERM

open_root() { # the root's name
  scratch="$(mktemp -d "/tmp/klev-distros-$1.XXXXXX")"
  mnt="$scratch/root"
  mkdir -p "$scratch/upper" "$scratch/overlay-work" "$mnt"
  if mount -t overlay overlay -o "lowerdir=$cache_root/roots/$1,upperdir=$scratch/upper,workdir=$scratch/overlay-work" "$mnt" 2>/dev/null; then
    mounts+=("$mnt")
  else
    cp -a "$cache_root/roots/$1/." "$mnt/"
  fi
  local target
  for target in proc dev dev/pts dev/shm; do
    if [ "$target" = proc ]; then mount -t proc proc "$mnt/proc"; else mount --bind "/$target" "$mnt/$target"; fi
    mounts+=("$mnt/$target")
  done
  rm -f "$mnt/etc/resolv.conf"
  cp -L /etc/resolv.conf "$mnt/etc/resolv.conf"
  install -d -m 1777 "$mnt/tmp/.X11-unix"
}

# A command in the root, as root or as the root's user klev with a home of its own, in a clean
# environment (nothing of this machine's session leaks in).
as_root() { chroot "$mnt" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
as_user() { # home, command...
  local home="$1"
  shift
  chroot --userspec="$uid:$gid" --groups="$gid" "$mnt" /usr/bin/env -i HOME="$home" USER=klev LOGNAME=klev \
    PATH="$home/.local/bin:/usr/local/bin:/usr/bin:/bin" LANG=C.UTF-8 "$@"
}
new_home() { # name: a fresh home for klev, its path printed
  mkdir -p "$mnt/home/$1"
  chown "$uid:$gid" "$mnt/home/$1"
  echo "/home/$1"
}

# --- the checks of one install ---
# klev-render's version and its renders against the build's.
check_renders() { # where, klev's home ("" to run them as root)
  local where="$1" home="$2" line=() run=(as_root) differ=() rounding=() names=() args said by i=0
  local out="$work/$suite/$where"
  [ -n "$home" ] && run=(as_user "$home")
  said="$("${run[@]}" klev-render --version 2>&1)" || true
  if [ "$said" = "klev-render $version" ]; then
    record PASS "$where" "klev-render --version" "($said: $("${run[@]}" sh -c 'command -v klev-render'))"
  else
    record FAIL "$where" "klev-render --version" "($said)"
  fi
  install -d -m 777 "$mnt/tmp/renders-$where"
  for line in "${RENDERS[@]}"; do
    IFS=';' read -ra args <<<"$line"
    names+=("${args[0]}") i=$((i + 1))
    "${run[@]}" klev-render "${args[@]:1}" -o "/tmp/renders-$where/$i.wav" >>"$out/renders.log" 2>&1 || true
    if ! cp "$mnt/tmp/renders-$where/$i.wav" "$out/render-$i.wav" 2>/dev/null; then
      differ+=("${args[0]}: no render")
    elif ! cmp -s "$work/reference/$i.wav" "$out/render-$i.wav"; then
      # By how much: a C library's rounding shows as a tiny difference, a broken build as a large one.
      by="$(python3 "$root/tests/hosts/wavtool.py" compare "$work/reference/$i.wav" "$out/render-$i.wav" || true)"
      by="$(sed -n 's/.*largest difference \([^ ]*\).*/\1/p' <<<"$by")"
      # JUCE designs the filters with the C library's single-precision tangent, whose last bit
      # differs between glibc releases (Debian 13's tanf rounds the Fuzz's 9 kHz low-pass at 48 kHz
      # correctly, Debian 12's one bit high): within -100 dBFS it is that, and said so.
      if python3 -c "import sys; sys.exit(0 if 0 < float('${by:-1}') <= 1e-5 else 1)" 2>/dev/null; then
        rounding+=("${args[0]} by $by")
      else
        differ+=("${args[0]} by ${by:-?}")
      fi
    fi
  done
  if [ ${#differ[@]} -gt 0 ]; then
    record FAIL "$where" "klev-render: renders equal the build's" "(differ: $(printf '%s\n' "${differ[@]}" | paste -sd,); $out)"
  elif [ ${#rounding[@]} -gt 0 ]; then
    record NOTE "$where" "klev-render: renders equal the build's" "(within -100 dBFS, the C library's tanf in the filter design: $(printf '%s\n' "${rounding[@]}" | paste -sd,); the rest bit for bit)"
  else
    record PASS "$where" "klev-render: renders equal the build's" "(bit for bit: $(printf '%s\n' "${names[@]}" | paste -sd,))"
  fi
}

# The host matrix against the installed plug-in, run by klev; its checks recorded here.
check_hosts() { # where, user|system, klev's home
  local where="$1" home="$3" status=0 s host check detail
  as_user "$home" env KLEV_HOSTS_INSTALLED="$2" KLEV_HOSTS_RESULTS="$home/results.tsv" \
    bash /opt/klev-checks/scripts/test-hosts.sh >"$work/$suite/$where/test-hosts.log" 2>&1 || status=$?
  cp -a "$mnt$home/klev-hosts-test" "$work/$suite/$where/hosts-test" 2>/dev/null || true
  touch "$mnt$home/results.tsv"
  while IFS=$'\t' read -r s host check detail; do
    record "$s" "$where" "$host: $check" "$detail"
  done <"$mnt$home/results.tsv"
  if [ "$status" -ne 0 ] && ! grep -q '^FAIL' "$mnt$home/results.tsv"; then
    record FAIL "$where" "host matrix" "(stopped: $(tail -1 "$work/$suite/$where/test-hosts.log"))"
  fi
}

# Every program and plug-in of the package finds its libraries, in a root that holds only what the
# package's Depends brought (JUCE's X11 libraries are opened at run time: the Depends name them).
check_libraries() { # file with the installed files
  local f checked=0 missing=""
  while read -r f; do
    case "$f" in /usr/bin/* | *.so | *.clap) ;; *) continue ;; esac
    checked=$((checked + 1))
    missing+="$(as_root ldd "$f" 2>&1 | sed -n "s|^[[:space:]]*\([^ ]*\) => not found.*|$(basename "$f"): \1 |p")"
  done <"$1"
  if [ "$checked" -ge 5 ] && [ -z "$missing" ]; then
    record PASS bare "every program and plug-in finds its libraries" "(ldd on $checked files)"
  else
    record FAIL bare "every program and plug-in finds its libraries" "(${missing:-only $checked files checked})"
  fi
}

# The files and links under a folder of the root, as the root sees them.
files_under() { (cd "$mnt" && find ".$1" \( -type f -o -type l \) 2>/dev/null | sed 's|^\.||' | sort); }

# One install, the checks with it, and its removal; the three differ in who installs, how, and
# where their files go.
check_install() { # deb, user or system
  local where="$1" home="" run=(as_root) mode=system label removal scope install uninstall
  local log="$work/$suite/$1/install.log" files="$work/$suite/$1/files.txt"
  case "$where" in
    bare | deb)
      label="apt install ./$(basename "$deb")" removal="apt remove klev-saturation" scope=""
      install=(apt-get install -y "/opt/klev-release/$(basename "$deb")") uninstall=(apt-get remove -y klev-saturation) ;;
    user)
      home="$(new_home user)" run=(as_user "$home") mode=user
      label="install.sh --user" removal="install.sh --user --uninstall" scope="$home" install=(sh "$installer" --user) uninstall=(sh "$installer" --user --uninstall) ;;
    system)
      label="install.sh --system" removal="install.sh --system --uninstall" scope=/usr/local install=(sh "$installer" --system) uninstall=(sh "$installer" --system --uninstall) ;;
  esac
  [ -z "$scope" ] || files_under "$scope" >"$work/$suite/$where/before.txt"
  if ! "${run[@]}" "${install[@]}" >"$log" 2>&1; then
    record FAIL "$where" "$label" "($(grep -E '^(E:|install.sh| )' "$log" | tail -3 | tr -s ' \n' ' '); $log)"
    return
  fi
  if [ -n "$scope" ]; then
    files_under "$scope" | comm -13 "$work/$suite/$where/before.txt" - >"$files"
  else
    as_root dpkg-query -L klev-saturation | while read -r f; do [ -d "$mnt$f" ] || echo "$f"; done >"$files"
  fi
  local more=""
  [ -n "$scope" ] || more=", with $(($(grep -c '^Setting up' "$log") - 1)) packages more from $suite"
  record PASS "$where" "$label" "($(wc -l <"$files") files in ${scope:-/usr}$more)"

  check_renders "$where" "$home"
  if [ "$where" = bare ]; then
    check_libraries "$files"
  else
    check_hosts "$where" "$mode" "${home:-$(new_home "hosts-$where")}"
  fi

  local left
  if "${run[@]}" "${uninstall[@]}" >>"$log" 2>&1; then
    left="$(while read -r f; do if [ -e "$mnt$f" ] || [ -L "$mnt$f" ]; then echo "$f"; fi; done <"$files")"
    if [ -z "$left" ]; then
      record PASS "$where" "$removal: its files gone" "($(wc -l <"$files") files)"
    else
      record FAIL "$where" "$removal: its files gone" "($(grep -c . <<<"$left") left: $(head -2 <<<"$left" | paste -sd' '))"
    fi
  else
    record FAIL "$where" "$removal" "($log)"
  fi
}

# --- one root ---
run_suite() {
  local started=$SECONDS built distro hosts dev installer extra
  read -ra extra <<<"${SUITE_PACKAGES[$suite]}"
  ensure_root "$suite-bare" "$suite" "${BARE_PACKAGES[@]}"
  ensure_root "$suite" "$suite" "${BARE_PACKAGES[@]}" "${HOST_PACKAGES[@]}" "${extra[@]}"
  built="$(cat "$cache_root/roots/$suite-bare.seconds" "$cache_root/roots/$suite.seconds" 2>/dev/null | paste -sd+)"
  mkdir -p "$work/$suite"/{bare,deb,user,system}

  # The package alone, with apt: its dependencies come from this release's archive, as it is today.
  open_root "$suite-bare"
  mkdir -p "$mnt/opt/klev-release"
  cp "$deb" "$mnt/opt/klev-release/"
  as_root apt-get update -qq >"$work/$suite/bare/apt-update.log" 2>&1 \
    || record FAIL bare "apt-get update" "($work/$suite/bare/apt-update.log)"
  check_install bare
  release_root

  open_root "$suite"

  # The checks and the release inside the root, and its user.
  mkdir -p "$mnt/opt/klev-checks/scripts" "$mnt/opt/klev-checks/tests" "$mnt/opt/klev-release"
  cp "$root/scripts/test-hosts.sh" "$mnt/opt/klev-checks/scripts/"
  cp -R "$root/tests/hosts" "$mnt/opt/klev-checks/tests/"
  cp "$deb" "$archive" "$mnt/opt/klev-release/"
  tar -xzf "$archive" -C "$mnt/opt/klev-release"
  chmod -R a+rX "$mnt/opt/klev-checks" "$mnt/opt/klev-release"
  installer="/opt/klev-release/$(basename "$archive" .tar.gz)/install.sh"
  as_root useradd --create-home --shell /bin/bash klev
  uid="$(as_root id -u klev)" gid="$(as_root id -g klev)"

  distro="Debian $(cat "$mnt/etc/debian_version") ($suite)"
  hosts="$(as_root dpkg-query -W -f '${Package} ${Version}\n' ardour qtractor jalv lv2file 2>/dev/null \
    | sed 's/ [0-9]*:/ /; s/[-+~][^ ]*$//' | paste -sd, | sed 's/,/, /g')"
  say "$suite: $distro with $hosts"

  dev="$(as_root dpkg-query -W -f '${Package}\n' | grep -E -- '-dev$' | paste -sd' ' || true)"
  if [ -z "$dev" ]; then
    record PASS root "no -dev package in the root" "(run-time libraries only)"
  else
    record FAIL root "no -dev package in the root" "($dev)"
  fi
  as_root apt-get update -qq >"$work/$suite/deb/apt-update.log" 2>&1 \
    || record FAIL root "apt-get update" "($work/$suite/deb/apt-update.log)"

  check_install deb
  check_install user
  check_install system

  release_root
  summaries+=("$suite"$'\t'"$distro: $hosts; roots built in $built s (cached in $cache_root/roots), checks $((SECONDS - started)) s")
}

summaries=()
for suite in "${suites[@]}"; do
  run_suite
done

for suite in "${suites[@]}"; do
  echo
  grep "^$suite"$'\t' <<<"$(printf '%s\n' "${summaries[@]}")" | cut -f2-
  grep "^$suite"$'\t' <<<"$(printf '%s\n' "${results[@]}")" | cut -f2-
done
echo "$passed passed, $failed failed, $skipped skipped, $notes noted (a host's own limit)"
[ "$failed" -eq 0 ]
