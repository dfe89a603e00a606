# Sourced by the CI scripts (tools/ci-*.sh), which run as root on a machine
# that may be fresh, with no terminal: nothing may ask.

# need PACKAGE...: installs from Debian those of the packages that are not
# installed yet, the package lists brought up to date first (once per script).
need() {
    local missing=() package
    for package in "$@"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "installing ${missing[*]}"
    if [ -z "${ci_lists_updated:-}" ]; then
        apt-get update -q </dev/null >/dev/null
        ci_lists_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=300 "${missing[@]}" </dev/null >/dev/null
}

# part NAME COMMAND...: runs one part of a job, which stops at its first
# failing command, and times it; the next part runs whatever became of this
# one. ci_done names the job and exits: failing if any part failed.
ci_parts=()
ci_failed=()
part() {
    local name=$1 begun=$SECONDS status
    shift
    echo "--- $name"
    set +e
    (
        set -e
        "$@"
    )
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
        ci_parts+=("$name $((SECONDS - begun)) s")
    else
        ci_parts+=("$name FAILED after $((SECONDS - begun)) s")
        ci_failed+=("$name")
    fi
}
ci_done() { # JOB STARTED: the job's time (from SECONDS at STARTED) and each part's
    local parts
    printf -v parts '%s, ' "${ci_parts[@]}"
    echo "$1: $((SECONDS - $2)) s (${parts%, })"
    if [ ${#ci_failed[@]} -gt 0 ]; then
        echo "$1: failed: ${ci_failed[*]}" >&2
        exit 1
    fi
}
