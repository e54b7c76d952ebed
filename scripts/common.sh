# Sourced by the check scripts: the project's root, a bounded number of
# parallel jobs, and warnings as errors when TICTACTOE_WERROR=ON (as in CI).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=$(nproc 2>/dev/null || echo 4)
werror=(-DTICTACTOE_WERROR="${TICTACTOE_WERROR:-OFF}")
