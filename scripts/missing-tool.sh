# Sourced by the check scripts. missing_tool MESSAGE: a check whose tool is
# not installed is skipped on a developer's machine, with MESSAGE, but fails
# in CI (CI=true), where every check must run. Returns 1 when it fails.
missing_tool() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $1 (CI=true: every check must run; scripts/install-deps.sh installs it)"
    return 1
  fi
  echo "SKIPPED: $1"
}
