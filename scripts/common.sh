# Sourced by the check scripts: the project's root, a bounded number of
# parallel jobs (one a core, at most 8, so that a large shared machine is
# not flooded), and warnings as errors when TICTACTOE_WERROR=ON (as in CI).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc 2>/dev/null || echo 4)
if [ "$jobs" -gt 8 ]; then
  jobs=8
fi
werror=(-DTICTACTOE_WERROR="${TICTACTOE_WERROR:-OFF}")
