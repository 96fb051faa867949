#!/usr/bin/env bash
# Checks C and C++ files against the project's .clang-format without changing them.
#
#   scripts/check-format.sh                   every tracked file
#   scripts/check-format.sh --changed [BASE]  the files changed against BASE (default: where this
#                                             branch left main), committed or not, and new files
#
# Exits 1 when a file differs from its formatted form; clang-format names the lines. To mend a file:
# clang-format -i FILE. CLANG_FORMAT picks another clang-format (the tree is kept with Debian 12's, 14).
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
patterns=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp')

usage() {
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

mode=all
base=
case "${1:-}" in
"") ;;
--changed)
    mode=changed
    base=${2:-}
    ;;
-h | --help) usage ;;
*) usage ;;
esac

if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
    echo "check-format: $CLANG_FORMAT not found (apt-get install -y clang-format)" >&2
    exit 2
fi

files=()
if [[ $mode == all ]]; then
    mapfile -d '' files < <(git ls-files -z -- "${patterns[@]}")
else
    if [[ -z $base ]]; then
        base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
    fi
    # Changed against the base in the working tree (committed or not), then files not yet added.
    mapfile -d '' files < <({
        git diff -z --name-only --diff-filter=ACMR "$base" -- "${patterns[@]}"
        git ls-files -z --others --exclude-standard -- "${patterns[@]}"
    } | sort -zu)
fi

if ((${#files[@]} == 0)); then
    echo "check-format: no files to check"
    exit 0
fi

status=0
printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P 4 "$CLANG_FORMAT" --dry-run -Werror || status=$?
if ((status != 0)); then
    echo "check-format: files differ from .clang-format (of ${#files[@]} checked)" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
