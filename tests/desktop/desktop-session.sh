# Sourced by the desktop checks: a private X desktop, a 1280 x 1024 Xvfb screen with the
# openbox window manager, that goes away with the script. The pointer rests in the screen's
# top-left corner, away from any window: a window opened under it would get the real
# pointer's events, at times of the X server's choosing, among the ones a test sends.
#   start_desktop          starts it and exports DISPLAY
#   wait_for T command...  waits up to T tenths of a second for the command to succeed
#   patience               a generous T for wait_for: a busy machine may take many seconds
#                          for what an idle one does at once
# Every process started is listed in `pids` and ended on exit.

desktop_work=$(mktemp -d)
pids=()
# A home of its own for what the desktop's libraries remember (Qt's and GTK's picker state,
# recently used files), so that two desktops never share it and the user's is left alone.
export XDG_CONFIG_HOME="$desktop_work/config" XDG_DATA_HOME="$desktop_work/data" \
    XDG_CACHE_HOME="$desktop_work/cache" XDG_STATE_HOME="$desktop_work/state"
end_desktop() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$desktop_work"
}
trap end_desktop EXIT

patience=600

wait_for() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

start_desktop() {
    for tool in Xvfb openbox xprop xdotool; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is missing (scripts/install-deps installs it)" >&2
            exit 1
        fi
    done
    # A busy machine has been seen to give an Xvfb that names its display and then never
    # answers on it; such a desktop is started again.
    for attempt in 1 2 3; do
        start_desktop_once && return 0
        echo "the private desktop did not come up (try $attempt); starting it again" >&2
    done
    echo "Xvfb with openbox did not start" >&2
    exit 1
}

start_desktop_once() {
    rm -f "$desktop_work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$desktop_work/display" 2>/dev/null &
    local server=$!
    pids+=("$server")
    if ! wait_for "$patience" test -s "$desktop_work/display"; then
        kill "$server" 2>/dev/null || true
        return 1
    fi
    export DISPLAY=":$(head -n 1 "$desktop_work/display")"
    if ! wait_for 100 timeout 10 xprop -root; then
        kill "$server" 2>/dev/null || true
        return 1
    fi
    openbox >/dev/null 2>&1 &
    local manager=$!
    pids+=("$manager")
    if ! wait_for "$patience" sh -c 'timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
        kill "$manager" "$server" 2>/dev/null || true
        return 1
    fi
    xdotool mousemove 0 0
}
