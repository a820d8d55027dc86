#!/usr/bin/env bash
# A fleet of three VMs reached over SSH (vivid's webcam; a USB webcam whose name is markup; a
# USB webcam that stalls in its trial, checked within 8 s) and a host where nothing listens:
# Debian's ansible-core runs the shipped playbook against them, and the fleet's page it builds
# is opened in headless Chromium (the stalled camera first, the unreachable host listed, the
# markup shown as text). Then the tool writes its metrics in the vivid VM, and Debian's node
# exporter, started on a loopback port with its textfile collector on that folder, serves them.
# Usage: fleet.sh RUN_IN_VM TOOL PLAYBOOK
# Exit status 77 means skipped: no VM harness here, not root, or a part missing.
set -euo pipefail
vcam=$1 tool=$2 playbook=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[ -x "$vcam" ] || { echo "skipped: no VM harness at $vcam"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "skipped: the VM harness runs as root"; exit 77; }
for part in ansible-playbook prometheus-node-exporter chromium ssh-keygen; do
    command -v "$part" >/dev/null || { echo "skipped: no $part here"; exit 77; }
done

fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d /var/tmp/webcam-check-fleet.XXXXXX)
vms=() exporter=
declare -A vmPid
finish() {
    local status=$?
    for vm in "${vms[@]}"; do touch "$work/$vm/stop" 2>/dev/null || true; done
    [ -z "$exporter" ] || kill "$exporter" 2>/dev/null || true
    wait || true
    # What a reader looks at afterwards: the page, its screenshot, the documents.
    mkdir -p e2e-reports/fleet
    cp -r "$work/results" "$work/fleet.png" "$work/metrics.txt" "$work/ansible.log" \
        e2e-reports/fleet/ 2>/dev/null || true
    [ "$status" = 0 ] || for vm in "${vms[@]}"; do tail -n 5 "$work/$vm.log" || true; done
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT

# The guest mounts a tmpfs of its own on /tmp, so what it runs must lie elsewhere.
underTmp() { case "$(realpath -m "$1")/" in /tmp/*) return 0 ;; esac; return 1; }
if underTmp "$vcam"; then
    cp -r "$(dirname "$vcam")" "$work/vcam"
    vcam=$work/vcam/$(basename "$vcam")
fi
if underTmp "$tool"; then
    cp "$tool" "$work/"
    tool=$work/$(basename "$tool")
fi

freePort() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
ssh-keygen -q -t ed25519 -N '' -f "$work/key"

# Each VM keeps running until its stop file appears.
startVm() {
    local name=$1 port=$2
    shift 2
    "$vcam" --quiet --ssh "$port:$work/key.pub" --hostname "$name" --out "$work/$name" "$@" \
        -- bash -c 'until [ -e "$VCAM_OUT/stop" ]; do sleep 0.5; done' >"$work/$name.log" 2>&1 &
    vmPid[$name]=$!
    vms+=("$name")
}
vividPort=$(freePort) usbPort=$(freePort) stallPort=$(freePort) gonePort=$(freePort)
hostile='<img src=x onerror=alert(1)>'
startVm lab-vivid "$vividPort" --vivid 'node_types=0x1 num_inputs=1 input_types=0'
startVm lab-usb "$usbPort" --no-vivid --uvc "name:\"$hostile\""
startVm lab-stall "$stallPort" --no-vivid --uvc '' --uvc-stall 1:20:600

echo "--- $(date +%T) three VMs"
# Ready once the harness has started each guest's command, sshd listening before it.
for vm in "${vms[@]}"; do
    until grep -qs cmd_start "$work/$vm/timing"; do
        kill -0 "${vmPid[$vm]}" 2>/dev/null || fail "$vm ended before it was ready: $(cat "$work/$vm.log")"
        sleep 0.2
    done
done

cat >"$work/inventory.yml" <<INVENTORY
all:
  hosts:
    lab-vivid: {ansible_port: $vividPort}
    lab-usb: {ansible_port: $usbPort}
    lab-stall:
      ansible_port: $stallPort
      webcam_check_time_limit: 8s
      webcam_check_cameras: /dev/video0
    lab-gone: {ansible_port: $gonePort}
  vars:
    ansible_host: 127.0.0.1
    ansible_user: root
    ansible_ssh_private_key_file: $work/key
    ansible_ssh_common_args: -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
    ansible_python_interpreter: /usr/bin/python3
    webcam_check: $tool
INVENTORY
status=0
echo "--- $(date +%T) the VMs are up; the playbook"
(cd "$work" && ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LOCALHOST_WARNING=0 \
    ANSIBLE_PIPELINING=1 \
    ansible-playbook -i inventory.yml "$playbook" -e "webcam_check_here=$tool" \
    -e "webcam_check_results=$work/results") >"$work/ansible.log" 2>&1 || status=$?
sed -n '/PLAY RECAP/,$p' "$work/ansible.log"
# Only the host where nothing listens failed; the playbook went on past the cameras that did.
[ "$status" = 2 ] || { cat "$work/ansible.log"; fail "ansible-playbook's exit status $status, not 2"; }
grep -Eq '^lab-gone +: .*failed=1' "$work/ansible.log" || fail "lab-gone not failed in the recap"
for vm in lab-vivid lab-usb lab-stall localhost; do
    grep -Eq "^$vm +: .*unreachable=0 +failed=0" "$work/ansible.log" || fail "$vm failed in the recap"
done

results=$work/results
/usr/bin/python3 - "$results" <<'CHECK' || fail "the documents fetched"
import json, sys
from pathlib import Path
results = Path(sys.argv[1])
vivid = json.loads((results / "lab-vivid/0.json").read_text())
assert vivid["trial"]["compatible"] and vivid["machine"]["hostName"] == "lab-vivid", vivid
usb = json.loads((results / "lab-usb/0.json").read_text())
identity = usb["devices"][0]["identity"]
assert identity["usb"]["vendorId"] == "1d6b" and identity["usb"]["serial"] == "0001", identity
stall = json.loads((results / "lab-stall/_dev_video0.json").read_text())
assert [f["id"] for f in stall["findings"]] == ["devices.named", "run.time-limit"], stall["findings"]
assert "trial" not in stall, stall
gone = (results / "lab-gone/no-document.txt").read_text()
assert gone.startswith("unreachable: "), gone
print("--- documents: lab-vivid compatible, lab-usb", identity["usb"], "lab-stall at its limit")
CHECK
for document in "$results"/*/*.json; do
    /usr/bin/python3 "$here/../validate-json.py" "$here/../../doc/webcam-check-report.schema.json" \
        "$document" || fail "$document is not valid against the schema"
done

echo "--- $(date +%T) the page"
# The page, as a reader sees it: the camera at its limit first, the host that gave nothing
# next, the markup in a camera's name shown as text.
/usr/bin/python3 "$here/check-report.py" "$results/fleet.html" "$work/fleet.png" \
    row "1 ^lab-stall\s+camera 0.*\sstopped at the time limit\s.*time limit of 8 s" \
    row "2 ^lab-gone\s+no document\s.*unreachable: " \
    text "lab-usb\s+camera 0: <img src=x onerror=alert\(1\)>" \
    hostile "$hostile" ||
    fail "the fleet's page"

echo "--- $(date +%T) the metrics"
# The metrics, written in a VM into the folder the node exporter's textfile collector reads.
mkdir "$work/lab-vivid/textfile"
ssh -q -i "$work/key" -p "$vividPort" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
    root@127.0.0.1 "$tool" --device 0 --no-preview --verdict-only \
    --metrics "$work/lab-vivid/textfile/webcam-check.prom" || fail "the check for the metrics"
exporterPort=$(freePort)
prometheus-node-exporter --web.listen-address="127.0.0.1:$exporterPort" \
    --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$work/lab-vivid/textfile" >"$work/exporter.log" 2>&1 &
exporter=$!
until curl -sf "http://127.0.0.1:$exporterPort/metrics" >"$work/metrics.txt"; do
    kill -0 "$exporter" 2>/dev/null || fail "the node exporter ended: $(cat "$work/exporter.log")"
    sleep 0.2
done
grep -E '^webcam_check_camera_compatible\{device="0"\} 1$' "$work/metrics.txt" ||
    fail "no compatible camera in the node exporter's metrics"
grep -E '^webcam_check_camera_frames_read\{device="0"\} 60$' "$work/metrics.txt" ||
    fail "no frames read in the node exporter's metrics"
grep -E '^node_textfile_scrape_error 0$' "$work/metrics.txt" ||
    fail "the textfile collector could not read the file"
echo "PASS: the fleet's playbook, page and metrics"
